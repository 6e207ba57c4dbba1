#pragma once

#include <QObject>
#include <QString>

#include "platform/Notifications.h"

namespace platform {

// Notices through the desktop's notification service (org.freedesktop.Notifications on
// the session bus). Every call is asynchronous: the service is asked for its
// capabilities, then the notice is sent, the body escaped where the service reads
// markup. Without a session bus, or without a service on it, nothing is shown and
// nothing waits long; the bus is only connected to when the first notice is due.
class DBusNotifications : public QObject, public INotifications {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr int kCallTimeoutMs = 5000;

    // `busAddress` names the bus; empty: the user's session bus (SessionBusAddress()).
    explicit DBusNotifications(QString busAddress = {}, QObject* parent = nullptr);
    ~DBusNotifications() override;

    void Notify(const std::string& summary, const std::string& body) override;

    // DBUS_SESSION_BUS_ADDRESS, else the user bus socket in the runtime folder when there
    // is one; empty when there is no session bus. Never starts a bus.
    static QString SessionBusAddress();

signals:
    // How a notice ended: the service's id for it, or 0 with the reason it was not shown
    // (no bus, no service, an error from the service).
    void finished(uint id, const QString& error);

private:
    void Send(const QString& summary, const QString& body, bool markup);

    QString address;
    QString connectionName;
};

}  // namespace platform
