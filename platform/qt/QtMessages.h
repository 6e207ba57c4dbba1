#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "platform/Messages.h"

namespace platform {

// Message boxes as QMessageBox, owned by a window. A box without a caption of its own
// shows `defaultCaption`. A box asked for on another thread is posted to the GUI
// thread; the caller never waits for it there.
class QtMessages : public QObject, public IMessages {
public:
    QtMessages(QWidget* owner, std::string defaultCaption);
    void SetOwner(QWidget* owner) { this->owner = owner; }

    void ShowMessage(const std::string& text, const std::string& caption) override;
    bool AskYesNo(const std::string& text, const std::string& caption, Icon icon) override;
    void ShowMessageWithDetails(const std::string& text, const std::string& caption,
                                const std::string& details) override;
    bool AskYesNoWithDetails(const std::string& text, const std::string& caption, Icon icon,
                             const std::string& details) override;
    int AskChoice(const std::string& text, const std::string& caption,
                  const std::vector<std::string>& buttons) override;
    bool AskText(const std::string& text, const std::string& caption, std::string& value) override;
    void ShowMessageAsync(const std::string& text, const std::string& caption,
                          std::function<void()> dismissed) override;

private:
    QString Caption(const std::string& caption) const;
    QWidget* Owner() const;

    QPointer<QWidget> owner;
    std::string defaultCaption;
};

}  // namespace platform
