#pragma once

#include <future>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/qt/HandOverServer.h"

namespace platform {
class IMessages;
class INotifications;
class IShell;
class ISingleInstance;
}
class CAppDlg;

// The program's start and end: one copy per user, the engine set up on a new account,
// then the main window until the user closes it. Files named on the command line go to
// the window; a later start hands its files to the running window instead.
class CAppApp {
public:
    static constexpr const char* kInstanceLock = "Brevonix Clipforge Mutex";
    // When set, the window writes its list there after every load (each path ended by a
    // NUL byte), so scripts can see what it holds without reading the screen.
    static constexpr const char* kSourceListVariable = "CLIPFORGE_DEBUG_SOURCE_LIST";

    CAppApp(platform::ISingleInstance& instance, platform::IMessages& messages, platform::IShell& shell,
            platform::INotifications& notifications);

    struct CommandLine {
        std::vector<std::string> files;
        std::string activationToken;
    };
    // The arguments after the program's name (those Qt took are gone) are files; the
    // launcher's activation token goes to the running copy with them.
    static CommandLine ReadCommandLine(const std::vector<std::string>& arguments, std::string activationToken);
    void ParseCommandLine(const std::vector<std::string>& arguments, std::string activationToken);
    void SetCommandLine(CommandLine commandLine);
    const std::vector<std::string>& Files() const { return files; }

    // Needs no QApplication, so a later start hands its files over before it connects to
    // the window system: takes the single-instance lock, or sends the files to the
    // running copy. True when this start holds the lock.
    static bool LockOrHandOver(platform::ISingleInstance& instance, const CommandLine& commandLine);
    // False when another copy runs: it has been handed the files and its window brought
    // to the front, and this process ends without a window of its own.
    bool InitInstance();
    // The same after LockOrHandOver, given what it returned.
    bool InitInstance(bool locked);
    // Runs the main window; returns the process's exit code.
    int Run();
    // What the window does with a later start's message: adds its files and comes to
    // the front with the dialog open over it, if any, keeping the focus.
    static void TakeHandOver(CAppDlg& window, const platform::HandOverMessage& message);

    // The files named by `arguments` (every argument is one; a first "--" is skipped),
    // each made absolute from `workingFolder` when it is relative, as raw bytes. Names that cannot be made absolute (no working folder) or
    // that no file can have are left out, each with a line on `errors`.
    static std::vector<std::string> CommandLineFiles(const std::vector<std::string>& arguments,
                                                     const std::string& workingFolder, std::ostream& errors);
    // The working folder; empty when it cannot be read (deleted, or too deep).

private:
    platform::ISingleInstance& instance;
    platform::IMessages& messages;
    platform::IShell& shell;
    platform::INotifications& notifications;
    platform::HandOverServer handOver;
    std::vector<std::string> files;
    std::string activationToken;
    std::future<void> userPresets;  // reads the user's presets once the window has painted
};
