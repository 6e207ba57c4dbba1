#include "platform/qt/HandOverClient.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>
#include <algorithm>

namespace platform {

bool HandOverClient::Send(const QString& path, const HandOverMessage& message, int timeoutMs)
{
    const std::string bytes = message.Encode();
    if (path.isEmpty() || bytes.empty())
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    const QDeadlineTimer retryDeadline(std::min(timeoutMs, kConnectRetryMs));
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(path);
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
            break;
        const QLocalSocket::LocalSocketError error = socket.error();
        const bool notYet = error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError;
        socket.abort();
        if (!notYet || retryDeadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    qint64 written = 0;
    while (written < static_cast<qint64>(bytes.size())) {
        const qint64 now = socket.write(bytes.data() + written, static_cast<qint64>(bytes.size()) - written);
        if (now < 0)
            return false;
        written += now;
    }
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return false;
    }
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == HandOverMessage::kAccepted;
}

}  // namespace platform
