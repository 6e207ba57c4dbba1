#pragma once

#include <QObject>
#include <QString>

#include "platform/Notifications.h"

class QThread;

namespace platform {

class NoticeWorker;

// Notices through the desktop's notification service (org.freedesktop.Notifications on
// the session bus). Everything that touches the bus runs on a thread of its own, so a
// bus that never answers cannot hold up the window: the bus must answer a client's
// greeting within kGreetingTimeoutMs before it is connected to, and every call has
// kCallTimeoutMs. The service is asked for its capabilities, then the notice is sent,
// the body escaped where the service reads markup. Without a session bus, or without a
// service on it, nothing is shown; the bus is only connected to when the first notice
// is due.
class DBusNotifications : public QObject, public INotifications {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr int kCallTimeoutMs = 5000;
    static constexpr int kGreetingTimeoutMs = 2000;

    // `appTitle` is the sender's name shown with each notice; `busAddress` names the bus;
    // empty: the user's session bus (SessionBusAddress()).
    explicit DBusNotifications(QString appTitle, QString busAddress = {}, QObject* parent = nullptr);
    // Returns within a moment; a notice still under way is given up.
    ~DBusNotifications() override;

    // Returns at once; `finished` tells how it went.
    void Notify(const std::string& summary, const std::string& body) override;

    // DBUS_SESSION_BUS_ADDRESS, else the user bus socket in the runtime folder when there
    // is one; empty when there is no session bus. Never starts a bus.
    static QString SessionBusAddress();
    // Whether a bus at `address` (a D-Bus address list) answers the first line of the
    // authentication within `timeoutMs`; otherwise `why` says what happened. Only local
    // (unix:path=, unix:abstract=) addresses can be tried: for any other it is true.
    static bool BusAnswers(const QString& address, int timeoutMs, QString& why);

signals:
    // How a notice ended: the service's id for it, or 0 with the reason it was not shown
    // (no bus, a bus that does not answer, no service, an error from the service).
    void finished(uint id, const QString& error);

private:
    QThread* thread = nullptr;
    NoticeWorker* worker = nullptr;
};

}  // namespace platform
