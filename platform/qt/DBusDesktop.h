#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

#include "platform/Desktop.h"

namespace platform {

// The desktop's services over D-Bus. Every call is asynchronous (kCallTimeoutMs each), so
// a service that is slow to answer never holds up the window. A bus is connected to
// when it is first needed, after it has answered a client's greeting
// (DBusNotifications::BusAnswers); an empty address means the user's session bus, or
// the system bus, as the variables name them.
class DBusBuses {
public:
    static constexpr int kCallTimeoutMs = 5000;
    static constexpr int kGreetingTimeoutMs = 2000;

    DBusBuses(QString sessionAddress, QString systemAddress);
    ~DBusBuses();
    // Not connected when there is no such bus or it does not answer.
    QDBusConnection Session();
    QDBusConnection System();
    // DBUS_SYSTEM_BUS_ADDRESS, else the system bus's usual socket.
    static QString SystemBusAddress();

private:
    QDBusConnection Open(const QString& address, const QString& name, bool& tried);

    QString sessionAddress, systemAddress;
    QString sessionName, systemName;
    bool sessionTried = false, systemTried = false;
};

// Holds one inhibition of sleep and idle through the first service that takes it: the
// desktop portal (org.freedesktop.portal.Inhibit), the GNOME session manager or the
// screen saver service on the session bus, else logind on the system bus, whose answer
// is a file descriptor kept open while held. The session's services drop an inhibition
// when its caller's connection goes, logind when the descriptor closes: either way it
// ends with the process.
class DBusSleepInhibitor : public QObject, public ISleepInhibitor {
    Q_OBJECT
public:
    static constexpr const char* kWho = "Clipforge";
    static constexpr const char* kWhy = "Converting";
    enum class Service { None, Portal, SessionManager, ScreenSaver, Logind };

    explicit DBusSleepInhibitor(DBusBuses& buses, QObject* parent = nullptr);
    ~DBusSleepInhibitor() override;

    void Hold() override;
    void Release() override;
    // The service that holds the inhibition now (None while nothing is held).
    Service Holder() const { return holder; }

signals:
    // An inhibition was taken by `service`, or (None) none of them would take it.
    void held(platform::DBusSleepInhibitor::Service service);
    void released();

private:
    void Settle();
    void Try(Service service);
    void Drop();

    DBusBuses& buses;
    bool wanted = false;
    bool pending = false;   // an Inhibit call is under way
    bool gaveUp = false;    // no service took it; tried again after the next Release
    Service holder = Service::None;
    Service first = Service::Portal;  // the first to ask
    uint cookie = 0;                  // SessionManager, ScreenSaver
    QString request;                  // Portal: the request object to close
    QDBusUnixFileDescriptor lock;     // Logind
};

// The launcher entry's progress bar (com.canonical.Unity.LauncherEntry, read by the
// docks of GNOME, KDE and others): an Update signal on the session bus.
class DBusLauncherEntry : public ILauncherEntry {
public:
    static constexpr const char* kAppUri = "application://clipforge.desktop";
    static constexpr const char* kPath = "/com/canonical/unity/launcherentry/clipforge";
    static constexpr const char* kInterface = "com.canonical.Unity.LauncherEntry";

    explicit DBusLauncherEntry(DBusBuses& buses) : buses(buses) {}
    void ShowProgress(double share) override;
    void HideProgress() override;

private:
    void Send(const QVariantMap& properties);
    DBusBuses& buses;
};

// Suspend and PowerOff of logind, with interactive false: when the action fires nobody
// may be there to answer a password question, so one that would need it is refused
// (and said) instead of waiting for ever.
class DBusPower : public QObject, public IPower {
    Q_OBJECT
public:
    explicit DBusPower(DBusBuses& buses, QObject* parent = nullptr) : QObject(parent), buses(buses) {}
    void Act(Action action, std::function<void(const std::string& error)> done) override;

private:
    DBusBuses& buses;
};

}  // namespace platform
