#pragma once

#include <functional>
#include <string>

namespace platform {

// Keeps the computer from sleeping, and the screen from blanking, while held. Hold and
// Release return at once and may be called any number of times: what counts is the last
// call. An inhibition also goes when the process ends, however it ends.
class ISleepInhibitor {
public:
    virtual ~ISleepInhibitor() = default;
    virtual void Hold() = 0;
    virtual void Release() = 0;
};

// The program's entry in the desktop's launcher or dock: a progress bar over its icon.
class ILauncherEntry {
public:
    virtual ~ILauncherEntry() = default;
    // `share` from 0 to 1.
    virtual void ShowProgress(double share) = 0;
    virtual void HideProgress() = 0;
};

// Suspends or powers off the computer without asking anyone: nobody may be there to answer.
class IPower {
public:
    enum class Action { Suspend, PowerOff };
    virtual ~IPower() = default;
    // Returns at once; `done` runs later on the calling thread with an empty text, or with
    // why the system would not.
    virtual void Act(Action action, std::function<void(const std::string& error)> done) = 0;
};

// The services a batch uses; a missing one is simply not used.
struct Desktop {
    ISleepInhibitor* inhibitor = nullptr;
    ILauncherEntry* launcher = nullptr;
    IPower* power = nullptr;
    // Ends the program.
    std::function<void()> quit;
};

// The program's own services, set once at its start; none until then (as in tests).
Desktop& InstalledDesktop();

}  // namespace platform
