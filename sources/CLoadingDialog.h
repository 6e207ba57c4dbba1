#pragma once

#include <QDialog>

class QLabel;

// The small window that says files are being loaded. Modeless; Enter and Escape do not
// close it, only its owner does.
class CLoadingDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Loading Media Files....";

    explicit CLoadingDialog(QWidget* owner);
    QLabel* Caption() const { return caption; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override {}
    void accept() override {}

private:
    QLabel* caption;
};
