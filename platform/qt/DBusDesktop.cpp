/*
 * Talks to desktop services over two D-Bus connections, opened on first use: it holds off sleep,
 * shows progress on the launcher entry, and suspends or powers off. The sleep inhibitor is a small
 * state machine in which Hold and Release record what is wanted, Settle compares that with what is
 * held, and Try or Drop makes the change. Replies arrive through the event loop, so a wish may
 * change while a call is under way and is settled when its answer comes. The bus object is held by
 * reference and must outlive its users, since even the inhibitor's destructor may send through it.
 */
#include "platform/qt/DBusDesktop.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#include <atomic>
#include <utility>

#include "platform/qt/DBusNotifications.h"

namespace platform {
namespace {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalInhibit = "org.freedesktop.portal.Inhibit";
constexpr const char* kPortalRequest = "org.freedesktop.portal.Request";
constexpr const char* kSessionManager = "org.gnome.SessionManager";
constexpr const char* kSessionManagerPath = "/org/gnome/SessionManager";
constexpr const char* kScreenSaver = "org.freedesktop.ScreenSaver";
constexpr const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";
// The portal's and the session manager's flags: 4 suspend, 8 idle.
constexpr uint kSuspendAndIdle = 4 | 8;

QDBusMessage Method(const char* service, const char* path, const char* interface, const char* method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                          QString::fromLatin1(interface), QString::fromLatin1(method));
}

// Runs `then` with the reply of `call` on `bus`, on this thread; an unconnected bus
// answers with an error at once.
void CallThen(QObject* owner, QDBusConnection bus, const QDBusMessage& call,
              std::function<void(const QDBusMessage& reply)> then)
{
    // Here `then` runs before CallThen returns, so a caller must have its state in place before
    // the call.
    if (!bus.isConnected()) {
        then(QDBusMessage::createError(QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
                                       QStringLiteral("the bus cannot be reached")));
        return;
    }
    // The owner is the watcher's parent and the connection's context, so `then` does not run once
    // the owner is gone.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, DBusBuses::kCallTimeoutMs), owner);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner,
                     [then = std::move(then)](QDBusPendingCallWatcher* done) {
                         // Deleted later because this runs inside the watcher's own signal.
                         done->deleteLater();
                         then(done->reply());
                     });
}

}  // namespace

// --- buses -------------------------------------------------------------------------------

DBusBuses::DBusBuses(QString sessionAddress, QString systemAddress)
    : sessionAddress(std::move(sessionAddress)), systemAddress(std::move(systemAddress))
{
    // Qt finds connections by name across the whole process. The counter keeps two objects apart
    // (the first gets clipforge-session-1 and clipforge-system-1); with a shared name, one
    // destructor would disconnect the other's bus.
    static std::atomic<int> count{0};
    const int n = ++count;
    sessionName = QStringLiteral("clipforge-session-%1").arg(n);
    systemName = QStringLiteral("clipforge-system-%1").arg(n);
}

DBusBuses::~DBusBuses()
{
    QDBusConnection::disconnectFromBus(sessionName);
    QDBusConnection::disconnectFromBus(systemName);
}

QDBusConnection DBusBuses::Session()
{
    return Open(sessionAddress.isEmpty() ? DBusNotifications::SessionBusAddress() : sessionAddress, sessionName,
                sessionTried);
}

QDBusConnection DBusBuses::System()
{
    return Open(systemAddress.isEmpty() ? SystemBusAddress() : systemAddress, systemName, systemTried);
}

QString DBusBuses::SystemBusAddress()
{
    const QString fromEnvironment = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    return fromEnvironment.isEmpty() ? QStringLiteral("unix:path=/run/dbus/system_bus_socket") : fromEnvironment;
}

// Makes at most one attempt per bus in this object's life. After a failure or a lost connection it
// returns an unconnected bus, which CallThen turns into an error reply. An empty address does not
// use up the attempt.
QDBusConnection DBusBuses::Open(const QString& address, const QString& name, bool& tried)
{
    QDBusConnection bus(name);
    if (bus.isConnected())
        return bus;
    // A bus that was not there, or did not answer, is asked again only after a while
    // of its own: once per program is enough for a session's buses.
    if (tried || address.isEmpty())
        return bus;
    tried = true;
    // connectToBus returns whatever already has this name, so a dead connection must be removed
    // first.
    QDBusConnection::disconnectFromBus(name);
    QString why;
    // Connecting has no time limit of its own; the greeting finds a silent local bus within 2000
    // ms.
    if (!DBusNotifications::BusAnswers(address, kGreetingTimeoutMs, why))
        return QDBusConnection(name);
    return QDBusConnection::connectToBus(address, name);
}

// --- sleep inhibitor ---------------------------------------------------------------------

DBusSleepInhibitor::DBusSleepInhibitor(DBusBuses& buses, QObject* parent) : QObject(parent), buses(buses) {}

DBusSleepInhibitor::~DBusSleepInhibitor()
{
    // Drop is called directly because Settle does nothing while a call is pending. With nothing
    // held it returns without emitting released.
    wanted = false;
    Drop();
}

// Holds are not counted: after Hold, Hold, one Release ends the inhibition.
void DBusSleepInhibitor::Hold()
{
    wanted = true;
    Settle();
}

void DBusSleepInhibitor::Release()
{
    wanted = false;
    gaveUp = false;
    Settle();
}

// Brings what is held in line with `wanted`, one call at a time. For Hold then Release before the
// reply, the second Settle returns at once; the reply then sets holder, emits held, and its own
// Settle drops the inhibition, emitting released.
void DBusSleepInhibitor::Settle()
{
    if (pending)
        return;  // settled again when the answer comes
    if (wanted && holder == Service::None && !gaveUp)
        Try(first);
    else if (!wanted && holder != Service::None)
        Drop();
}

// Asks one service and, on refusal, the next in the order of the Service enum, so that order is
// the order of preference and Logind must stay last.
void DBusSleepInhibitor::Try(Service service)
{
    QDBusMessage call;
    QDBusConnection bus = service == Service::Logind ? buses.System() : buses.Session();
    switch (service) {
    case Service::Portal:
        call = Method(kPortalService, kPortalPath, kPortalInhibit, "Inhibit");
        call << QString() << kSuspendAndIdle
             << QVariantMap{{QStringLiteral("reason"), QString::fromLatin1(kWhy)}};
        break;
    case Service::SessionManager:
        call = Method(kSessionManager, kSessionManagerPath, kSessionManager, "Inhibit");
        // QtDBus takes the wire type from the C++ type: a plain 0 would go out signed and not
        // match the method's signature.
        call << QString::fromLatin1(kWho) << 0u << QString::fromLatin1(kWhy) << kSuspendAndIdle;
        break;
    case Service::ScreenSaver:
        call = Method(kScreenSaver, kScreenSaverPath, kScreenSaver, "Inhibit");
        call << QString::fromLatin1(kWho) << QString::fromLatin1(kWhy);
        break;
    case Service::Logind:
        call = Method(kLogind, kLogindPath, kLogindManager, "Inhibit");
        call << QStringLiteral("sleep:idle") << QString::fromLatin1(kWho) << QString::fromLatin1(kWhy)
             << QStringLiteral("block");
        break;
    case Service::None:
        return;
    }
    // Set before CallThen, which may answer at once and clear it; set afterwards, it would stay
    // true and block every later Settle.
    pending = true;
    CallThen(this, bus, call, [this, service](const QDBusMessage& reply) {
        pending = false;
        // A reply without arguments counts as a refusal, since there would be nothing to release
        // later.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            if (service == Service::Logind) {
                gaveUp = true;
                emit held(Service::None);
            } else {
                Try(static_cast<Service>(static_cast<int>(service) + 1));
            }
            // With no session bus the first three services fail inside one another's Try. If
            // Logind's call is then under way, its reply will settle; if that failed too, gaveUp
            // keeps Settle from starting the round again.
            if (!pending)
                Settle();
            return;
        }
        const QVariant answer = reply.arguments().constFirst();
        if (service == Service::Portal)
            request = answer.value<QDBusObjectPath>().path();
        else if (service == Service::Logind)
            lock = answer.value<QDBusUnixFileDescriptor>();
        else
            cookie = answer.toUInt();
        holder = service;
        first = service;  // those before it are not there: not asked again
        emit held(service);
        Settle();
    });
}

void DBusSleepInhibitor::Drop()
{
    // Cleared before released is emitted, so a slot that calls Hold from there starts a new Try.
    const Service was = std::exchange(holder, Service::None);
    QDBusMessage call;
    switch (was) {
    case Service::None:
        return;
    case Service::Portal:
        // The portal gives no cookie: its inhibition ends when the request object it returned is
        // closed.
        call = QDBusMessage::createMethodCall(QString::fromLatin1(kPortalService), request,
                                              QString::fromLatin1(kPortalRequest), QStringLiteral("Close"));
        break;
    case Service::SessionManager:
        call = Method(kSessionManager, kSessionManagerPath, kSessionManager, "Uninhibit");
        call << cookie;
        break;
    case Service::ScreenSaver:
        call = Method(kScreenSaver, kScreenSaverPath, kScreenSaver, "UnInhibit");
        call << cookie;
        break;
    case Service::Logind:
        // The descriptor held is the inhibition: closing it ends it.
        lock = QDBusUnixFileDescriptor();
        break;
    }
    // For Logind the message was never filled in, so its type is invalid and nothing is sent.
    if (call.type() == QDBusMessage::MethodCallMessage) {
        // Nothing waits for the answer: one that goes astray changes nothing here.
        QDBusConnection bus = buses.Session();
        if (bus.isConnected())
            bus.send(call);
    }
    emit released();
}

// --- launcher entry ----------------------------------------------------------------------

void DBusLauncherEntry::ShowProgress(double share)
{
    // The share goes out as given, on the protocol's scale of 0 to 1: 0.25 is a quarter of the
    // bar.
    Send({{QStringLiteral("progress"), share}, {QStringLiteral("progress-visible"), true}});
}

void DBusLauncherEntry::HideProgress()
{
    Send({{QStringLiteral("progress"), 0.0}, {QStringLiteral("progress-visible"), false}});
}

void DBusLauncherEntry::Send(const QVariantMap& properties)
{
    // Without a bus the update is lost, not queued; each update carries both properties, so the
    // next one restores the full state.
    QDBusConnection bus = buses.Session();
    if (!bus.isConnected())
        return;
    QDBusMessage update = QDBusMessage::createSignal(QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                                                     QStringLiteral("Update"));
    update << QString::fromLatin1(kAppUri) << properties;
    bus.send(update);
}

// --- power -------------------------------------------------------------------------------

void DBusPower::Act(Action action, std::function<void(const std::string& error)> done)
{
    // Every action but Suspend becomes PowerOff, so a new Action value needs its own case here.
    QDBusMessage call = Method(kLogind, kLogindPath, kLogindManager, action == Action::Suspend ? "Suspend" : "PowerOff");
    call << false;
    // With no system bus `done` is called before Act returns. An empty string means success, so a
    // failure without a message passes on the error's name instead.
    CallThen(this, buses.System(), call, [done = std::move(done)](const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ReplyMessage)
            done({});
        else
            done((reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage()).toLocal8Bit().toStdString());
    });
}

}  // namespace platform
