#include "app/BatchNotifier.h"

#include <QGuiApplication>

#include "platform/Notifications.h"

namespace {

std::string Files(int count)
{
    return std::to_string(count) + (count == 1 ? " file" : " files");
}

}  // namespace

BatchNotifier::BatchNotifier(platform::INotifications& notifications, std::function<bool()> isActive)
    : notifications(notifications), isActive(std::move(isActive))
{
    if (!this->isActive)
        this->isActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
}

void BatchNotifier::OnBatchEnded(int converted, int failed, const std::string& firstFailure, int seconds)
{
    if (seconds <= kLongBatchSeconds && isActive())
        return;
    const Notice notice = Compose(converted, failed, firstFailure);
    notifications.Notify(notice.summary, notice.body);
}

BatchNotifier::Notice BatchNotifier::Compose(int converted, int failed, const std::string& firstFailure)
{
    Notice notice;
    if (converted == 0 && failed > 0) {
        notice.summary = "Conversion failed";
        notice.body = failed == 1 ? "The file was not converted." : "None of the " + Files(failed) + " was converted.";
    } else {
        notice.summary = "Conversion completed";
        notice.body = Files(converted) + " converted" + (failed > 0 ? ", " + std::to_string(failed) + " failed." : ".");
    }
    if (failed > 0 && !firstFailure.empty())
        notice.body += "\nFirst failure: " + firstFailure;
    return notice;
}
