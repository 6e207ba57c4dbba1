#include "platform/qt/HandOverServer.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr qint64 kReadChunk = 64 * 1024;

// The peer's user, as the kernel saw it connect.
bool IsSameUser(QLocalSocket& socket)
{
    struct ucred peer {};
    socklen_t length = sizeof peer;
    return ::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           peer.uid == ::geteuid();
}

// One connection: its bytes so far and its deadline. Ends exactly once.
class Connection : public QObject {
    Q_OBJECT
public:
    Connection(QLocalSocket* socket, QObject* parent) : QObject(parent), socket(socket)
    {
        socket->setParent(this);
    }

    QLocalSocket* socket;
    std::string bytes;
    QTimer deadline;
    std::function<void()> end;
    bool answered = false;
    bool ended = false;
};

}  // namespace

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
    struct stat info;
    return ::stat(folder.toLocal8Bit().constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

bool HandOverServer::Listen(const QString& path)
{
    Close();
    if (path.isEmpty())
        return false;
    // Only a socket of this user is taken for a crashed copy's; any other file stays.
    const QByteArray encoded = path.toLocal8Bit();
    struct stat info;
    if (::lstat(encoded.constData(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid() || ::unlink(encoded.constData()) != 0)
            return false;
    }
    server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        server.reset();
        return false;
    }
    connect(server.get(), &QLocalServer::newConnection, this, &HandOverServer::Accept);
    return true;
}

void HandOverServer::Close()
{
    if (!server)
        return;
    server->disconnect(this);
    for (Connection* connection : findChildren<Connection*>(Qt::FindDirectChildrenOnly)) {
        connection->socket->disconnect(this);
        connection->socket->abort();
        delete connection;
    }
    open = 0;
    server->close();
    server.reset();
}

bool HandOverServer::IsListening() const
{
    return server && server->isListening();
}

void HandOverServer::Accept()
{
    while (server && server->hasPendingConnections()) {
        QLocalSocket* socket = server->nextPendingConnection();
        if (!socket)
            return;
        if (open >= kMaxConnections || !IsSameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++open;
        // Qt reads no more from the kernel than this until the bytes are taken.
        socket->setReadBufferSize(kReadChunk);
        auto* connection = new Connection(socket, this);
        connection->end = [this, connection] {
            if (connection->ended)
                return;
            connection->ended = true;
            connection->deadline.stop();
            --open;
            connection->socket->disconnect(this);
            connection->socket->abort();
            connection->deleteLater();
        };
        connection->deadline.setSingleShot(true);
        connection->deadline.setInterval(deadlineMs);
        connect(&connection->deadline, &QTimer::timeout, this, [connection] { connection->end(); });
        // What arrived before the peer went is still read.
        auto gone = [this, socket, connection] {
            Read(socket);
            connection->end();
        };
        connect(socket, &QLocalSocket::disconnected, this, gone);
        connect(socket, &QLocalSocket::errorOccurred, this, gone);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        connection->deadline.start();
        if (socket->bytesAvailable() > 0)
            Read(socket);
    }
}

void HandOverServer::Read(QLocalSocket* socket)
{
    auto* connection = static_cast<Connection*>(socket->parent());
    // One message per connection; after the answer nothing more is read.
    if (connection->ended || connection->answered)
        return;
    constexpr std::size_t kLimit = HandOverMessage::kHeaderBytes + HandOverMessage::kMaxBodyBytes;
    HandOverMessage message;
    HandOverMessage::Status status = HandOverMessage::Status::Incomplete;
    while (socket->bytesAvailable() > 0 && status == HandOverMessage::Status::Incomplete) {
        // Never more than the frame can hold: whatever lies beyond it makes it malformed.
        const qint64 room = static_cast<qint64>(kLimit + 1 - connection->bytes.size());
        const QByteArray chunk = socket->read(std::min({socket->bytesAvailable(), kReadChunk, room}));
        connection->bytes.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
        status = HandOverMessage::Decode(connection->bytes, message);
    }
    if (status == HandOverMessage::Status::Incomplete)
        return;
    if (status == HandOverMessage::Status::Malformed) {
        connection->end();
        return;
    }
    // The deadline stays: it also ends a peer that never takes the answer.
    connection->answered = true;
    connection->bytes.clear();
    connection->bytes.shrink_to_fit();
    // Answered before the window acts, so the sender never waits on the window's work.
    socket->write(&HandOverMessage::kAccepted, 1);
    socket->flush();
    socket->disconnectFromServer();
    emit handedOver(message);
}

}  // namespace platform

#include "HandOverServer.moc"
