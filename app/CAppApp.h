#pragma once

namespace platform {
class IMessages;
class IShell;
class ISingleInstance;
}

// The program's start and end: one copy per user, the engine set up on a new account,
// then the main window until the user closes it.
class CAppApp {
public:
    static constexpr const char* kInstanceLock = "Brevonix Clipforge Mutex";

    CAppApp(platform::ISingleInstance& instance, platform::IMessages& messages, platform::IShell& shell);

    // False when another copy runs: its window has been brought to the front and this
    // process ends without a window of its own.
    bool InitInstance();
    // Runs the main window; returns the process's exit code.
    int Run();

private:
    platform::ISingleInstance& instance;
    platform::IMessages& messages;
    platform::IShell& shell;
};
