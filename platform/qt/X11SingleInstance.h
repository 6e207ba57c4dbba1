#pragma once

#include "platform/SingleInstance.h"

namespace platform {

// The lock is a file in the user's runtime folder held with flock for the life of the
// process (the kernel drops it when the process ends, however it ends). Windows are
// searched on the X display; on other platforms ActivateWindow finds nothing.
class X11SingleInstance : public ISingleInstance {
public:
    X11SingleInstance() = default;
    ~X11SingleInstance() override;
    X11SingleInstance(const X11SingleInstance&) = delete;
    X11SingleInstance& operator=(const X11SingleInstance&) = delete;

    bool TryLock(const std::string& name) override;
    bool ActivateWindow(const std::string& title) override;

private:
    int lockFd = -1;
};

}  // namespace platform
