/*
 * Delivers one encoded message over a Unix stream socket and reports whether the single byte that
 * comes back is the accepting one. Connecting is repeated for a short while; sending and reading
 * then share one overall deadline, which is already running during those attempts.
 */
#include "platform/qt/HandOverClient.h"

#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {

// Waits until `fd` is ready for `events` or the deadline has passed.
bool WaitFor(int fd, short events, const QDeadlineTimer& deadline)
{
    // The remaining time is worked out anew on each pass, so a signal that interrupts the poll
    // does not lengthen the wait.
    for (;;) {
        pollfd watched{fd, events, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
        // An error or hang-up also counts as ready; the caller's next send or read then reports
        // it.
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

class Socket {
public:
    Socket() : fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd;
};

}  // namespace

bool HandOverClient::Send(const QString& path, const HandOverMessage& message, int timeoutMs)
{
    const std::string bytes = message.Encode();
    const QByteArray encoded = path.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that exactly fills sun_path is refused too, which leaves room for the closing zero
    // byte.
    if (path.isEmpty() || bytes.empty() || static_cast<std::size_t>(encoded.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, encoded.constData(), static_cast<std::size_t>(encoded.size()));
    const QDeadlineTimer deadline(timeoutMs);
    const QDeadlineTimer retryDeadline(std::min(timeoutMs, kConnectRetryMs));
    for (;;) {
        // A fresh socket for each attempt; leaving the loop body by any route closes it.
        Socket socket;
        if (socket.fd < 0)
            return false;
        if (::connect(socket.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            // The running copy may be between taking the lock and serving.
            const bool notYet = errno == ENOENT || errno == ECONNREFUSED || errno == EAGAIN;
            if (!notYet || retryDeadline.hasExpired())
                return false;
            QThread::msleep(50);
            continue;
        }
        ::fcntl(socket.fd, F_SETFL, ::fcntl(socket.fd, F_GETFL) | O_NONBLOCK);
        std::size_t written = 0;
        while (written < bytes.size()) {
            // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that would
            // end the process. A send may take only part of the bytes, so `written` marks where
            // the next one resumes.
            const ssize_t now = ::send(socket.fd, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
            if (now > 0) {
                written += static_cast<std::size_t>(now);
            } else if (now < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                return false;
            } else if (!WaitFor(socket.fd, POLLOUT, deadline)) {
                return false;
            }
        }
        for (;;) {
            char answer = 0;
            const ssize_t got = ::read(socket.fd, &answer, 1);
            if (got == 1)
                return answer == HandOverMessage::kAccepted;
            // Zero means the server closed the connection without answering, which counts as a
            // refusal.
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                return false;
            if (!WaitFor(socket.fd, POLLIN, deadline))
                return false;
        }
    }
}

}  // namespace platform
