#pragma once

#include "controls/CBkDialogST.h"

class CLabel;

// The small window that says files are being loaded. Modeless; Enter and Escape do not
// close it, only its owner does.
class CLoadingDialog : public CBkDialogST {
    Q_OBJECT
public:
    static constexpr const char* kCaption = QT_TRANSLATE_NOOP("CLoadingDialog", "Loading Media Files....");

    explicit CLoadingDialog(QWidget* owner);
    CLabel* Caption() const { return caption; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override {}
    void accept() override {}

private:
    CLabel* caption;
};
