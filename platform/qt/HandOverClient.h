#pragma once

#include <QString>

#include "platform/HandOverMessage.h"

namespace platform {

// A later start's end of the hand-over (see HandOverServer). Runs before any window
// exists, so it simply blocks, never longer than its time limit.
class HandOverClient {
public:
    static constexpr int kTimeoutMs = 10000;
    // How long a missing or refusing socket is tried again: the running copy may be
    // between taking the lock and serving.
    static constexpr int kConnectRetryMs = 2000;

    // Sends `message` to the server at `path` and waits for its answer. True when the
    // server took the message; false when there is no server, it refused, or it did not
    // answer in time.
    static bool Send(const QString& path, const HandOverMessage& message, int timeoutMs = kTimeoutMs);
};

}  // namespace platform
