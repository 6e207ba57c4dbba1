#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <string>

#include "platform/HandOverMessage.h"

class QSocketNotifier;

namespace platform {

// The running copy's end of the hand-over: a local socket in the user's runtime folder
// that takes one HandOverMessage per connection from a later start. Works on every Qt
// platform (X11, Wayland, offscreen). Plain POSIX sockets watched by the event loop, so
// the window needs no network library. A connection that sends anything but one valid
// message, or takes longer than the deadline, is dropped without a word; nothing a peer sends can block the event loop or grow memory beyond
// the message limit per connection, and at most kMaxConnections are served at once.
class HandOverServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxConnections = 4;
    static constexpr int kDeadlineMs = 5000;

    explicit HandOverServer(QObject* parent = nullptr);
    ~HandOverServer() override;

    // The socket for the lock `name`: beside the lock file in the runtime folder. Empty
    // when there is no runtime folder or it is open to other users.
    static QString SocketPath(const std::string& name);
    // True when `folder` is a real folder owned by this user that nobody else may enter.
    static bool IsPrivateFolder(const QString& folder);

    // Serves at `path` (a full path). Whatever stands there is removed first: the caller
    // holds the single-instance lock, so a socket there is a crashed copy's. The socket
    // is made for this user only. False when it cannot serve; then later starts cannot
    // hand files over.
    bool Listen(const QString& path);
    void Close();
    bool IsListening() const;
    // Connections being served now.
    int OpenConnections() const { return open; }
    // How long a connection may take to deliver its message (tests shorten it).
    void SetDeadline(int milliseconds) { deadlineMs = milliseconds; }

signals:
    // A later start handed over its files (possibly none: then it only asks for the
    // window to come to the front).
    void handedOver(const platform::HandOverMessage& message);

private:
    class Connection;
    void Accept();
    void Read(Connection* connection);
    void End(Connection* connection);

    int listener = -1;
    QString listenPath;
    std::unique_ptr<QSocketNotifier> acceptNotifier;
    int deadlineMs = kDeadlineMs;
    int open = 0;
};

}  // namespace platform
