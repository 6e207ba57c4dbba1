#include "platform/qt/DBusNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>
#include <QVariantMap>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>


namespace platform {
namespace {

constexpr const char* kInterface = "org.freedesktop.Notifications";
// How long the destructor waits for the notice thread before leaving it behind.
constexpr unsigned long kStopWaitMs = 200;

QDBusMessage Call(const char* method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(DBusNotifications::kService),
                                          QString::fromLatin1(DBusNotifications::kPath),
                                          QString::fromLatin1(kInterface), QString::fromLatin1(method));
}

// A D-Bus address value with its %XX escapes undone.
QByteArray Unescaped(const QString& value)
{
    return QByteArray::fromPercentEncoding(value.toUtf8());
}

// The socket addresses of the local entries of a D-Bus address list, in order.
std::vector<std::pair<sockaddr_un, socklen_t>> LocalSockets(const QString& addresses)
{
    std::vector<std::pair<sockaddr_un, socklen_t>> sockets;
    for (const QString& entry : addresses.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int colon = entry.indexOf(QLatin1Char(':'));
        if (colon < 0 || entry.left(colon) != QLatin1String("unix"))
            continue;
        for (const QString& pair : entry.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const int equals = pair.indexOf(QLatin1Char('='));
            const QString key = pair.left(equals);
            if (equals < 0 || (key != QLatin1String("path") && key != QLatin1String("abstract")))
                continue;
            const QByteArray name = Unescaped(pair.mid(equals + 1));
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // An abstract name starts with a NUL byte in place of a path.
            const std::size_t offset = key == QLatin1String("abstract") ? 1 : 0;
            if (name.isEmpty() || static_cast<std::size_t>(name.size()) + offset >= sizeof address.sun_path)
                continue;
            std::memcpy(address.sun_path + offset, name.constData(), static_cast<std::size_t>(name.size()));
            sockets.emplace_back(address, static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                                                 static_cast<std::size_t>(name.size())));
        }
    }
    return sockets;
}

enum class Greeting { Answered, Unreachable, Silent };

// Connects to `address` and says the first words of the authentication, as a client
// does; Answered once a line comes back before the deadline.
Greeting Greet(const sockaddr_un& address, socklen_t length, const QDeadlineTimer& deadline, QString& why)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        return Greeting::Unreachable;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        // EAGAIN: its queue of connections not yet taken is full, as a bus that hangs leaves it.
        const int error = errno;
        ::close(fd);
        why = error == EAGAIN ? QStringLiteral("the session bus takes no more connections")
                              : QStringLiteral("the session bus cannot be reached: ") +
                                    QString::fromLocal8Bit(std::strerror(error));
        return error == EAGAIN ? Greeting::Silent : Greeting::Unreachable;
    }
    const std::string hello = std::string(1, '\0') + "AUTH EXTERNAL " +
                              QByteArray::number(static_cast<qulonglong>(::getuid())).toHex().toStdString() + "\r\n";
    std::string reply;
    bool written = ::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(hello.size());
    while (written && reply.find("\r\n") == std::string::npos) {
        pollfd wait{fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[256];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (reply.find("\r\n") != std::string::npos)
        return Greeting::Answered;
    why = deadline.hasExpired() ? QStringLiteral("the session bus does not answer") : QStringLiteral("the session bus closed the connection");
    return Greeting::Silent;
}

}  // namespace

// Lives on the notice thread: everything that touches the bus runs here. The
// connection has a name of its own, so nothing else in the process shares it.
class NoticeWorker : public QObject {
    Q_OBJECT
public:
    NoticeWorker(QString appTitle, QString address, QString connectionName)
        : appTitle(std::move(appTitle)), address(std::move(address)), connectionName(std::move(connectionName))
    {
    }

    void Notify(const QString& summary, const QString& body)
    {
        // Connected when the first notice is due, and again after the bus has gone.
        QDBusConnection bus(connectionName);
        if (!bus.isConnected()) {
            QDBusConnection::disconnectFromBus(connectionName);
            const QString busAddress = address.isEmpty() ? DBusNotifications::SessionBusAddress() : address;
            if (busAddress.isEmpty()) {
                emit done(0, QStringLiteral("no session bus"));
                return;
            }
            // Connecting waits for the bus without a limit of its own; a bus that would
            // keep it waiting is found out here first.
            QString why;
            if (!DBusNotifications::BusAnswers(busAddress, DBusNotifications::kGreetingTimeoutMs, why)) {
                emit done(0, why);
                return;
            }
            bus = QDBusConnection::connectToBus(busAddress, connectionName);
            if (!bus.isConnected()) {
                emit done(0, bus.lastError().message());
                return;
            }
        }
        auto* watcher =
            new QDBusPendingCallWatcher(bus.asyncCall(Call("GetCapabilities"), DBusNotifications::kCallTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, summary, body](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusPendingReply<QStringList> capabilities = *call;
            if (capabilities.isError()) {
                emit done(0, capabilities.error().name());
                return;
            }
            Send(summary, body, capabilities.value().contains(QStringLiteral("body-markup")));
        });
    }

    void Close() { QDBusConnection::disconnectFromBus(connectionName); }

signals:
    void done(uint id, const QString& error);

private:
    void Send(const QString& summary, const QString& body, bool markup)
    {
        QDBusMessage call = Call("Notify");
        const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("clipforge")},
                                {QStringLiteral("urgency"), QVariant::fromValue<uchar>(1)}};
        // A service that reads markup would take a '<' or '&' in a file name for a tag.
        call << appTitle << 0u << QStringLiteral("clipforge") << summary
             << (markup ? body.toHtmlEscaped() : body) << QStringList() << hints << -1;
        auto* watcher = new QDBusPendingCallWatcher(
            QDBusConnection(connectionName).asyncCall(call, DBusNotifications::kCallTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* sent) {
            sent->deleteLater();
            const QDBusPendingReply<uint> reply = *sent;
            if (reply.isError())
                emit done(0, reply.error().name());
            else
                emit done(reply.value(), QString());
        });
    }

    QString appTitle;
    QString address;
    QString connectionName;
};

DBusNotifications::DBusNotifications(QString appTitle, QString busAddress, QObject* parent) : QObject(parent)
{
    static std::atomic<int> count{0};
    thread = new QThread;
    thread->setObjectName(QStringLiteral("clipforge-notices"));
    worker = new NoticeWorker(std::move(appTitle), std::move(busAddress), QStringLiteral("clipforge-notices-%1").arg(++count));
    worker->moveToThread(thread);
    // Queued: `done` is emitted on the notice thread.
    connect(worker, &NoticeWorker::done, this, &DBusNotifications::finished, Qt::QueuedConnection);
    thread->start();
}

DBusNotifications::~DBusNotifications()
{
    disconnect(worker, nullptr, this, nullptr);
    NoticeWorker* const leaving = worker;
    QMetaObject::invokeMethod(
        worker,
        [leaving] {
            leaving->Close();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    // A thread still waiting on the bus is left to itself: the window does not wait
    // for it.
    if (thread->wait(kStopWaitMs)) {
        delete worker;
        delete thread;
    }
}

void DBusNotifications::Notify(const std::string& summary, const std::string& body)
{
    const QString summaryText = QString::fromLocal8Bit(summary.c_str());
    const QString bodyText = QString::fromLocal8Bit(body.c_str());
    NoticeWorker* const target = worker;
    QMetaObject::invokeMethod(
        worker, [target, summaryText, bodyText] { target->Notify(summaryText, bodyText); }, Qt::QueuedConnection);
}

QString DBusNotifications::SessionBusAddress()
{
    const QString fromEnvironment = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // Where a user bus runs (systemd), its socket is here even without the variable.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString socket = runtime + QStringLiteral("/bus");
    if (!runtime.isEmpty() && QFileInfo(socket).exists() && !QFileInfo(socket).isDir())
        return QStringLiteral("unix:path=") + socket;
    return {};
}

bool DBusNotifications::BusAnswers(const QString& address, int timeoutMs, QString& why)
{
    const auto sockets = LocalSockets(address);
    if (sockets.empty())
        return true;
    const QDeadlineTimer deadline(timeoutMs);
    // As a client does: the first entry that can be connected to is the bus.
    for (const auto& [socket, length] : sockets) {
        const Greeting greeting = Greet(socket, length, deadline, why);
        if (greeting != Greeting::Unreachable)
            return greeting == Greeting::Answered;
    }
    return false;
}

}  // namespace platform

#include "DBusNotifications.moc"
