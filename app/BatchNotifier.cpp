/*
 * Turns the counts of an ended batch into a desktop notification. OnBatchEnded decides whether to
 * speak, Compose builds the texts from its arguments alone, and the result goes to the
 * notifications object, which is held by reference and must outlive the notifier.
 */
#include "app/BatchNotifier.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include "app/ShownText.h"
#include "platform/Notifications.h"

namespace {

QString Files(int count)
{
    return (count == 1 ? QCoreApplication::translate("BatchNotifier", "%1 file") : QCoreApplication::translate("BatchNotifier", "%1 files")).arg(count);
}

}  // namespace

BatchNotifier::BatchNotifier(platform::INotifications& notifications, std::function<bool()> isActive)
    : notifications(notifications), isActive(std::move(isActive))
{
    // Calling an empty std::function throws, so a default is put in. `this->` matters: the plain
    // name is the parameter, already moved from.
    if (!this->isActive)
        this->isActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
}

void BatchNotifier::OnBatchEnded(int converted, int failed, const std::string& firstFailure, int seconds)
{
    // With the program active, 60 seconds stays silent and 61 notifies; a longer batch never asks
    // isActive.
    if (seconds <= kLongBatchSeconds && isActive())
        return;
    const Notice notice = Compose(converted, failed, firstFailure);
    notifications.Notify(notice.summary, notice.body);
}

BatchNotifier::Notice BatchNotifier::Compose(int converted, int failed, const std::string& firstFailure)
{
    Notice notice;
    QString body;
    // A batch of 0 converted and 0 failed takes the other branch and reads "0 files converted."
    if (converted == 0 && failed > 0) {
        notice.summary = ShownText(QCoreApplication::translate("BatchNotifier", "Conversion failed"));
        body = failed == 1 ? QCoreApplication::translate("BatchNotifier", "The file was not converted.") : QCoreApplication::translate("BatchNotifier", "None of the %1 was converted.").arg(Files(failed));
    } else {
        notice.summary = ShownText(QCoreApplication::translate("BatchNotifier", "Conversion completed"));
        body = failed > 0 ? QCoreApplication::translate("BatchNotifier", "%1 converted, %2 failed.").arg(Files(converted), QString::number(failed))
                          : QCoreApplication::translate("BatchNotifier", "%1 converted.").arg(Files(converted));
    }
    notice.body = ShownText(body);
    // The failure text is appended byte for byte; only its label is translated.
    if (failed > 0 && !firstFailure.empty())
        notice.body += "\n" + ShownText(QCoreApplication::translate("BatchNotifier", "First failure: ")) + firstFailure;
    return notice;
}
