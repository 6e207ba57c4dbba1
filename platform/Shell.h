#pragma once

#include <string>
#include <vector>

namespace platform {

// The desktop's file dialogs and file browser.
class IShell {
public:
    virtual ~IShell() = default;

    // The open-file dialog with several files selectable. `filter` is a list of
    // description and pattern pairs separated by '|' and ending in "||". Returns the
    // chosen files' full paths in the dialog's order; empty when cancelled.
    virtual std::vector<std::string> OpenFiles(const std::string& title, const std::string& folder,
                                               const std::string& filter) = 0;
    // The folder chooser. False when cancelled or no folder was chosen.
    virtual bool ChooseFolder(const std::string& title, std::string& folder) = 0;
    // Opens a folder in the user's file browser. False when no file browser could be
    // started; the caller says so with NoFileBrowserText.
    virtual bool OpenFolder(const std::string& folder) = 0;
    // The save-file dialog, starting at `suggested` (a folder and a file name). It does
    // not ask about a file that exists: the caller never writes over one. False when
    // cancelled; programs without dialogs keep this default.
    virtual bool SaveFile(const std::string& title, const std::string& suggested, const std::string& filter,
                          std::string& path)
    {
        (void)title, (void)suggested, (void)filter, (void)path;
        return false;
    }
};

// What is said when OpenFolder found no file browser.
std::string NoFileBrowserText(const std::string& folder);

// A filter of description and pattern pairs ("Videos|*.avi;*.mpg|All Files|*.*||") in
// Qt's notation ("Videos (*.avi *.mpg);;All Files (*)").
std::string QtFileFilter(const std::string& filter);

}  // namespace platform
