#pragma once

// A stand-in for a desktop or system service on a private bus: it takes every call made
// to its objects, records it with its sender and answers as the real service would
// (Inhibit of the portal, the session manager, the screen saver and logind; logind's
// Suspend and PowerOff). logind's inhibition is a pipe whose write end goes to the
// caller, so the stand-in sees when the caller's last copy of it closes.
#include <QDBusConnection>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QString>
#include <atomic>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testsupport {

class StandInService : public QDBusVirtualObject {
public:
    struct Call {
        QString path, interface, member, sender;
        QVariantList arguments;
    };

    StandInService(const QString& address, const QString& service, const QString& path)
    {
        static std::atomic<int> count{0};
        name = QStringLiteral("stand-in-service-%1").arg(++count);
        QDBusConnection connection = QDBusConnection::connectToBus(address, name);
        if (!connection.isConnected() ||
            !connection.registerVirtualObject(path, this, QDBusConnection::SubPath) ||
            !connection.registerService(service))
            throw std::runtime_error("the stand-in " + service.toStdString() + " cannot be put on the bus");
    }
    ~StandInService() override
    {
        QDBusConnection::disconnectFromBus(name);
        for (int fd : readEnds)
            ::close(fd);
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        QVariantList arguments = message.arguments();
        for (QVariant& argument : arguments)
            if (argument.canConvert<QDBusArgument>())
                argument = qdbus_cast<QVariantMap>(argument.value<QDBusArgument>());  // the only kind sent here
        calls.push_back({message.path(), message.interface(), message.member(), message.service(), arguments});
        if (holdInhibit && message.member() == QLatin1String("Inhibit")) {
            held.push_back(message);
            return true;
        }
        connection.send(Answer(message));
        return true;
    }
    // Answers the Inhibit calls held back (holdInhibit).
    void AnswerHeld()
    {
        for (const QDBusMessage& message : std::exchange(held, {}))
            QDBusConnection(name).send(Answer(message));
    }

    // The calls of `member`, in order.
    std::vector<Call> Calls(const char* member) const
    {
        std::vector<Call> found;
        for (const Call& call : calls)
            if (call.member == QLatin1String(member))
                found.push_back(call);
        return found;
    }
    // logind: whether every copy of the descriptor handed out by the `index`th Inhibit is closed.
    bool DescriptorClosed(size_t index) const
    {
        pollfd wait{readEnds.at(index), POLLIN, 0};
        return ::poll(&wait, 1, 0) == 1 && (wait.revents & POLLHUP);
    }
    size_t Descriptors() const { return readEnds.size(); }
    bool IsOnBus(const QString& uniqueName) const
    {
        return QDBusConnection(name).interface()->isServiceRegistered(uniqueName);
    }

    // The error name that Suspend and PowerOff answer with; empty: they succeed.
    QString powerError;
    bool holdInhibit = false;
    std::vector<Call> calls;

private:
    QDBusMessage Answer(const QDBusMessage& message)
    {
        const QString member = message.member();
        const QString interface = message.interface();
        if ((member == QLatin1String("Suspend") || member == QLatin1String("PowerOff")) && !powerError.isEmpty())
            return message.createErrorReply(powerError, QStringLiteral("refused by the stand-in"));
        if (member != QLatin1String("Inhibit"))
            return message.createReply();
        ++inhibits;
        if (interface == QLatin1String("org.freedesktop.portal.Inhibit"))
            return message.createReply(QVariant::fromValue(QDBusObjectPath(
                QStringLiteral("/org/freedesktop/portal/desktop/request/1/clipforge%1").arg(inhibits))));
        if (interface == QLatin1String("org.freedesktop.login1.Manager")) {
            int ends[2];
            if (::pipe(ends) != 0)
                return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"), QStringLiteral("pipe"));
            readEnds.push_back(ends[0]);
            QDBusUnixFileDescriptor writeEnd(ends[1]);  // a copy
            ::close(ends[1]);
            return message.createReply(QVariant::fromValue(writeEnd));
        }
        return message.createReply(QVariant::fromValue(40u + static_cast<uint>(inhibits)));
    }

    QString name;
    int inhibits = 0;
    std::vector<int> readEnds;
    std::vector<QDBusMessage> held;
};

}  // namespace testsupport
