#pragma once

#include <string>

namespace platform {

// One running copy per user: a lock that the first copy holds for its whole life, and
// a way for a later copy to bring the first one's window to the front.
class ISingleInstance {
public:
    virtual ~ISingleInstance() = default;
    // Takes the per-user lock `name` without waiting. True when this is the first copy,
    // and also when no lock can be made at all (then every copy starts).
    virtual bool TryLock(const std::string& name) = 0;
    // Finds the top-level window titled exactly `title`, restores it when minimised,
    // activates and raises it. False when there is none (or this desktop cannot say).
    virtual bool ActivateWindow(const std::string& title) = 0;
};

}  // namespace platform
