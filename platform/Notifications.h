#pragma once

#include <string>

namespace platform {

// Desktop notifications: a short notice the desktop shows outside the program's windows.
class INotifications {
public:
    virtual ~INotifications() = default;
    // Shows `summary` with `body` (plain text, lines separated by '\n'). Returns at once;
    // where the desktop has no notification service nothing is shown and nothing fails.
    virtual void Notify(const std::string& summary, const std::string& body) = 0;
};

}  // namespace platform
