#pragma once

#include "controls/CBkDialogST.h"

class CLabel;

// The small window that says files are being loaded. Modeless; Enter and Escape do not
// close it, only its owner does.
class CLoadingDialog : public CBkDialogST {
    Q_OBJECT
public:
    static constexpr const char* kCaption = QT_TRANSLATE_NOOP("CLoadingDialog", "Loading Media Files....");
    static constexpr const char* kProgressText = QT_TRANSLATE_NOOP("CLoadingDialog", "%1 of %2 files read");
    static constexpr const char* kLookingText = QT_TRANSLATE_NOOP("CLoadingDialog", "%1 of %2 files read, looking for more");

    explicit CLoadingDialog(QWidget* owner);
    CLabel* Caption() const { return caption; }
    // While folders are read: how many of the files found so far have been read, below
    // the caption.
    void ShowProgress(int read, int found, bool looking);
    CLabel* Progress() const { return progress; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override {}
    void accept() override {}

private:
    CLabel* caption;
    CLabel* progress = nullptr;
};
