/*
 * Declares the file dialogs and folder opening behind IShell, with a replaceable owner window as
 * the only state.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/Shell.h"

namespace platform {

// QFileDialog for the dialogs, QDesktopServices for the file browser.
class QtShell : public IShell {
public:
    explicit QtShell(QWidget* owner = nullptr) : owner(owner) {}
    void SetOwner(QWidget* owner) { this->owner = owner; }

    std::vector<std::string> OpenFiles(const std::string& title, const std::string& folder,
                                       const std::string& filter) override;
    bool ChooseFolder(const std::string& title, std::string& folder) override;
    bool OpenFolder(const std::string& folder) override;
    bool SaveFile(const std::string& title, const std::string& suggested, const std::string& filter,
                  std::string& path) override;

private:
    QWidget* Owner() const;

    // Not owned: the pointer clears itself when the window is destroyed, so a window may go before
    // this object does.
    QPointer<QWidget> owner;
};

}  // namespace platform
