/*
 * Accepts local connections and passes one decoded message from each to whoever listens for
 * handedOver. Listen sets up the socket and its notifier; Accept then makes a Connection per peer,
 * and Read collects bytes until HandOverMessage::Decode settles the outcome. Both Read and the
 * deadline finish through End, which keeps the open count right and defers the deletion.
 * Everything runs on the event loop's thread without waiting, so the shared fields need no lock.
 * Close undoes Listen and drops the connections still alive.
 */
#include "platform/qt/HandOverServer.h"

#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {

// Bounds one call of Read, not a message: sixteen full reads of 4096 bytes reach 65536, and the
// rest waits for the notifier's next signal so that other events get their turn.
constexpr std::size_t kReadChunk = 64 * 1024;

// The kernel recorded these credentials when the peer connected, so nothing the peer sends can
// alter them. A failed query counts as another user.
bool IsSameUser(int fd)
{
    struct ucred peer {};
    socklen_t length = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::geteuid();
}

}  // namespace

// One peer: its socket, what it has sent so far and its deadline.
class HandOverServer::Connection : public QObject {
public:
    Connection(int fd, QObject* parent) : QObject(parent), fd(fd), readable(fd, QSocketNotifier::Read) {}
    ~Connection() override
    {
        // The notifier is a member and outlives this body, so it must stop watching before the
        // descriptor is closed and its number can be reused.
        readable.setEnabled(false);
        ::close(fd);
    }

    int fd;
    QSocketNotifier readable;
    std::string bytes;
    QTimer deadline;
    bool answered = false;
    bool ended = false;
};

HandOverServer::HandOverServer(QObject* parent) : QObject(parent) {}

HandOverServer::~HandOverServer()
{
    Close();
}

QString HandOverServer::SocketPath(const std::string& name)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty() || !IsPrivateFolder(folder))
        return {};
    return folder + QLatin1Char('/') + QString::fromLocal8Bit(name.c_str()) + QStringLiteral(".socket");
}

bool HandOverServer::IsPrivateFolder(const QString& folder)
{
    // Any permission bit for group or others disqualifies the folder: 0700 & 077 is 0 and passes,
    // 0750 & 077 is 050 and fails.
    struct stat info;
    return ::stat(folder.toLocal8Bit().constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

bool HandOverServer::Listen(const QString& path)
{
    // An earlier socket is given up even if the new path is then refused.
    Close();
    if (path.isEmpty())
        return false;
    const QByteArray encoded = path.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its terminating zero, which the zeroed address supplies: with
    // the 108 bytes Linux has here, 107 fit and 108 are refused.
    if (static_cast<std::size_t>(encoded.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, encoded.constData(), static_cast<std::size_t>(encoded.size()));
    struct stat info;
    // lstat looks at the entry itself, so a symbolic link is not followed. Only a socket of this
    // user is removed; anything else at the path makes Listen fail and stays untouched.
    if (::lstat(encoded.constData(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid() || ::unlink(encoded.constData()) != 0)
            return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // For this user only; the folder is private as well.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(encoded.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return false;
    }
    // Set only once every step has succeeded, so after a failure IsListening stays false and Close
    // has nothing to undo.
    listener = fd;
    listenPath = path;
    acceptNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(acceptNotifier.get(), &QSocketNotifier::activated, this, &HandOverServer::Accept);
    return true;
}

void HandOverServer::Close()
{
    if (listener < 0)
        return;
    // This includes connections that End has already scheduled for deletion, which is why the
    // count is reset below instead of going through End.
    for (Connection* connection : findChildren<Connection*>(Qt::FindDirectChildrenOnly))
        delete connection;
    open = 0;
    acceptNotifier.reset();
    ::close(listener);
    listener = -1;
    ::unlink(listenPath.toLocal8Bit().constData());
    listenPath.clear();
}

bool HandOverServer::IsListening() const
{
    return listener >= 0;
}

void HandOverServer::Accept()
{
    // Read may emit handedOver, and a handler may call Close, so the listener is checked again
    // each round.
    while (listener >= 0) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;  // none waiting (or a peer that gave up meanwhile)
        // Surplus peers are accepted and closed at once; left in the queue, they would keep the
        // notifier firing.
        if (open >= kMaxConnections || !IsSameUser(fd)) {
            ::close(fd);
            continue;
        }
        ++open;
        auto* connection = new Connection(fd, this);
        connection->deadline.setSingleShot(true);
        // Read when the connection is made, so SetDeadline affects later connections only. Read
        // never restarts the timer: it covers the whole message, however slowly that trickles in.
        connection->deadline.setInterval(deadlineMs);
        connect(&connection->deadline, &QTimer::timeout, this, [this, connection] { End(connection); });
        connect(&connection->readable, &QSocketNotifier::activated, this, [this, connection] { Read(connection); });
        connection->deadline.start();
        // Comes last because it may already End the connection, which stops the deadline started
        // above.
        Read(connection);
    }
}

void HandOverServer::End(Connection* connection)
{
    // A second call must not lower the count again while the object awaits its deletion.
    if (connection->ended)
        return;
    connection->ended = true;
    connection->deadline.stop();
    connection->readable.setEnabled(false);
    --open;
    // End can run inside a signal of the connection's own timer or notifier, so the object has to
    // outlive this call.
    connection->deleteLater();
}

void HandOverServer::Read(Connection* connection)
{
    if (connection->ended || connection->answered)
        return;
    constexpr std::size_t kLimit = HandOverMessage::kHeaderBytes + HandOverMessage::kMaxBodyBytes;
    HandOverMessage message;
    HandOverMessage::Status status = HandOverMessage::Status::Incomplete;
    bool closed = false;
    char chunk[4096];
    // Reads what is there now, never waiting: at most the limit and one byte, so an
    // oversized message shows as one.
    for (std::size_t taken = 0; status == HandOverMessage::Status::Incomplete && taken < kReadChunk;) {
        // With kLimit bytes held, room is 1; that extra byte makes it 0 and marks the message as
        // too long.
        const std::size_t room = kLimit + 1 - connection->bytes.size();
        if (room == 0)
            break;
        const ssize_t got = ::read(connection->fd, chunk, std::min(sizeof chunk, room));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // EAGAIN only means nothing more has arrived yet; end of stream or another error means
            // the peer is gone.
            closed = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            break;
        }
        taken += static_cast<std::size_t>(got);
        connection->bytes.append(chunk, static_cast<std::size_t>(got));
        status = HandOverMessage::Decode(connection->bytes, message);
    }
    if (status == HandOverMessage::Status::Incomplete) {
        // A peer that has gone, or that sent more than any message, is done with.
        if (closed || connection->bytes.size() > kLimit)
            End(connection);
        return;
    }
    if (status == HandOverMessage::Status::Malformed) {
        End(connection);
        return;
    }
    connection->answered = true;
    // The object lives on until the event loop deletes it, and the handlers run before that, so
    // its buffer is freed now.
    connection->bytes.clear();
    connection->bytes.shrink_to_fit();
    ::send(connection->fd, &HandOverMessage::kAccepted, 1, MSG_NOSIGNAL);
    End(connection);
    // Emitted last, when the connection is already counted off; the message is a local and does
    // not depend on it.
    emit handedOver(message);
}

}  // namespace platform
