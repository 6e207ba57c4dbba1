#include "platform/qt/DBusNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QVariantMap>
#include <atomic>

#include "base/AppNames.h"

namespace platform {
namespace {

constexpr const char* kInterface = "org.freedesktop.Notifications";

QDBusMessage Call(const char* method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(DBusNotifications::kService),
                                          QString::fromLatin1(DBusNotifications::kPath),
                                          QString::fromLatin1(kInterface), QString::fromLatin1(method));
}

}  // namespace

DBusNotifications::DBusNotifications(QString busAddress, QObject* parent)
    : QObject(parent), address(std::move(busAddress))
{
    static std::atomic<int> count{0};
    connectionName = QStringLiteral("clipforge-notices-%1").arg(++count);
}

DBusNotifications::~DBusNotifications()
{
    QDBusConnection::disconnectFromBus(connectionName);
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

void DBusNotifications::Notify(const std::string& summary, const std::string& body)
{
    // Connected when the first notice is due, and again after the bus has gone. The
    // connection has a name of its own, so nothing else in the process shares it.
    QDBusConnection bus(connectionName);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(connectionName);
        const QString busAddress = address.isEmpty() ? SessionBusAddress() : address;
        if (busAddress.isEmpty()) {
            emit finished(0, QStringLiteral("no session bus"));
            return;
        }
        bus = QDBusConnection::connectToBus(busAddress, connectionName);
        if (!bus.isConnected()) {
            emit finished(0, bus.lastError().message());
            return;
        }
    }
    const QString summaryText = QString::fromLocal8Bit(summary.c_str());
    const QString bodyText = QString::fromLocal8Bit(body.c_str());
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(Call("GetCapabilities"), kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, summaryText, bodyText](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QStringList> capabilities = *call;
        if (capabilities.isError()) {
            emit finished(0, capabilities.error().name());
            return;
        }
        Send(summaryText, bodyText, capabilities.value().contains(QStringLiteral("body-markup")));
    });
}

void DBusNotifications::Send(const QString& summary, const QString& body, bool markup)
{
    QDBusMessage call = Call("Notify");
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("clipforge")},
                            {QStringLiteral("urgency"), QVariant::fromValue<uchar>(1)}};
    // A service that reads markup would take a '<' or '&' in a file name for a tag.
    call << QString::fromUtf8(app::kAppTitle) << 0u << QStringLiteral("clipforge") << summary
         << (markup ? body.toHtmlEscaped() : body) << QStringList() << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection(connectionName).asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* sent) {
        sent->deleteLater();
        const QDBusPendingReply<uint> reply = *sent;
        if (reply.isError())
            emit finished(0, reply.error().name());
        else
            emit finished(reply.value(), QString());
    });
}

}  // namespace platform
