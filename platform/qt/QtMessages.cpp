/*
 * Shows modal message boxes and questions and turns the user's click into a return value. The
 * plain variants forward to the ones with details. Only ShowMessageWithDetails moves itself to the
 * GUI thread, by queueing a call to itself; the Ask methods need their answer at once and run
 * where they are called, so call them on the GUI thread. Texts and captions are taken as local
 * 8-bit strings.
 */
#include "platform/qt/QtMessages.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

namespace platform {
namespace {

bool OnGuiThread()
{
    // Needs an existing application object, whose thread counts as the GUI thread.
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace

QtMessages::QtMessages(QWidget* owner, std::string defaultCaption)
    : owner(owner), defaultCaption(std::move(defaultCaption))
{
}

QWidget* QtMessages::Owner() const
{
    // The owner reads as null once its window is destroyed; the box then goes to the active
    // window, or has no parent if there is none.
    return owner ? owner.data() : QApplication::activeWindow();
}

QString QtMessages::Caption(const std::string& caption) const
{
    return QString::fromLocal8Bit((caption.empty() ? defaultCaption : caption).c_str());
}

void QtMessages::ShowMessage(const std::string& text, const std::string& caption)
{
    // Empty details leave the box without its details button.
    ShowMessageWithDetails(text, caption, {});
}

bool QtMessages::AskYesNo(const std::string& text, const std::string& caption, Icon icon)
{
    return AskYesNoWithDetails(text, caption, icon, {});
}

void QtMessages::ShowMessageWithDetails(const std::string& text, const std::string& caption,
                                        const std::string& details)
{
    if (!OnGuiThread()) {
        // Widgets live on the GUI thread only.
        QMetaObject::invokeMethod(
            this, [this, text, caption, details] { ShowMessageWithDetails(text, caption, details); },
            Qt::QueuedConnection);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, Caption(caption), QString::fromLocal8Bit(text.c_str()), QMessageBox::Ok,
                    Owner());
    box.setDetailedText(QString::fromLocal8Bit(details.c_str()));
    box.exec();
}

bool QtMessages::AskYesNoWithDetails(const std::string& text, const std::string& caption, Icon icon,
                                     const std::string& details)
{
    QMessageBox box(icon == Icon::Question ? QMessageBox::Question : QMessageBox::NoIcon, Caption(caption),
                    QString::fromLocal8Bit(text.c_str()), QMessageBox::Yes | QMessageBox::No, Owner());
    box.setDetailedText(QString::fromLocal8Bit(details.c_str()));
    // Escape or closing the box counts as No.
    return box.exec() == QMessageBox::Yes;
}

int QtMessages::AskChoice(const std::string& text, const std::string& caption, const std::vector<std::string>& buttons)
{
    QMessageBox box(QMessageBox::Question, Caption(caption), QString::fromLocal8Bit(text.c_str()),
                    QMessageBox::NoButton, Owner());
    std::vector<QAbstractButton*> added;
    for (const std::string& button : buttons)
        added.push_back(box.addButton(QString::fromLocal8Bit(button.c_str()), QMessageBox::AcceptRole));
    // Escape and the close box choose the last button, the one that changes nothing.
    if (!added.empty())
        box.setEscapeButton(added.back());
    box.exec();
    // The return value of exec is no index for custom buttons, so the clicked one is looked up.
    // With three buttons, Escape yields 2, the last.
    for (size_t i = 0; i < added.size(); ++i)
        if (box.clickedButton() == added[i])
            return static_cast<int>(i);
    // Reached when `buttons` is empty: Qt then supplies an OK button that is not in the list.
    return -1;
}

bool QtMessages::AskText(const std::string& text, const std::string& caption, std::string& value)
{
    bool ok = false;
    // Unlike the prompt, `value` is UTF-8 both on the way in and on the way out.
    const QString answer = QInputDialog::getText(Owner(), Caption(caption), QString::fromLocal8Bit(text.c_str()),
                                                 QLineEdit::Normal, QString::fromUtf8(value), &ok);
    // Cancelling leaves `value` untouched; accepting an empty text still returns true.
    if (!ok)
        return false;
    value = answer.toUtf8().toStdString();
    return true;
}

void QtMessages::ShowMessageAsync(const std::string& text, const std::string& caption,
                                  std::function<void()> dismissed)
{
    // Queued even on the GUI thread, so the caller goes on before the box opens.
    QMetaObject::invokeMethod(
        this,
        [this, text, caption, dismissed = std::move(dismissed)] {
            // Already on the GUI thread here, so this blocks until the box is closed and
            // `dismissed` runs after that. It must hold a callable, and it never runs if this
            // object is destroyed before the queued call.
            ShowMessage(text, caption);
            dismissed();
        },
        Qt::QueuedConnection);
}

}  // namespace platform
