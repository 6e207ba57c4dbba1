#pragma once

#include <functional>
#include <string>

namespace platform {
class INotifications;
}

// Tells the desktop that a batch has ended, once, when the user is looking elsewhere
// (while the program is active its own boxes say it), or after a long batch, whose end
// the user at the screen may not be waiting for.
class BatchNotifier {
public:
    struct Notice {
        std::string summary;
        std::string body;
    };

    // `isActive` says whether the program has the user's attention now (by default:
    // one of its windows is the active window).
    explicit BatchNotifier(platform::INotifications& notifications, std::function<bool()> isActive = {});

    // A batch longer than this is told even while the program is active.
    static constexpr int kLongBatchSeconds = 60;

    // A batch ended with `converted` and `failed` files after `seconds`; `firstFailure`
    // is the first failed file's name and reason ("trip.avi: ..."), empty when none failed.
    void OnBatchEnded(int converted, int failed, const std::string& firstFailure, int seconds = 0);

    static Notice Compose(int converted, int failed, const std::string& firstFailure);

private:
    platform::INotifications& notifications;
    std::function<bool()> isActive;
};
