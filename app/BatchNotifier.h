#pragma once

#include <functional>
#include <string>

namespace platform {
class INotifications;
}

// Tells the desktop that a batch has ended, once, when the user is looking elsewhere:
// while the program is active its own boxes say it.
class BatchNotifier {
public:
    struct Notice {
        std::string summary;
        std::string body;
    };

    // `isActive` says whether the program has the user's attention now (by default:
    // one of its windows is the active window).
    explicit BatchNotifier(platform::INotifications& notifications, std::function<bool()> isActive = {});

    // A batch ended with `converted` and `failed` files; `firstFailure` is the first
    // failed file's name and reason ("trip.avi: ..."), empty when none failed.
    void OnBatchEnded(int converted, int failed, const std::string& firstFailure);

    static Notice Compose(int converted, int failed, const std::string& firstFailure);

private:
    platform::INotifications& notifications;
    std::function<bool()> isActive;
};
