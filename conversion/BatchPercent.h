#pragma once

#include <QObject>
#include <string>
#include <vector>

#include "conversion/JobQueue.h"

namespace platform {
class ILauncherEntry;
}

// The media time of a batch: what is converted so far, of what there is to convert (a
// failed or stopped file has nothing more to do and counts for neither).
struct BatchMedia {
    double done = 0;
    double all = 0;
};
// One job's part: its length (0 while unknown) and the seconds of it converted.
BatchMedia JobMedia(const QueuedJob& job);
BatchMedia MediaOf(const std::vector<QueuedJob>& jobs);

// The share of a batch that is done, as a whole percent, for the window's title and the
// launcher's bar: from the first file's start until the batch ends or is stopped.
class BatchPercent : public QObject {
    Q_OBJECT
public:
    // `launcher` may be null.
    BatchPercent(JobQueue& queue, platform::ILauncherEntry* launcher);
    // Takes the bar away.
    ~BatchPercent() override;

    // 0 to 100, or -1 while nothing converts.
    int Percent() const { return percent; }
    // "37% - Clipforge", or "Clipforge" for -1.
    static std::string Title(int percent);
    // Looks at the queue again (its signals call it).
    void Update();

signals:
    void percentChanged(int percent);

private:
    void Show(int now, double share);

    JobQueue& queue;
    platform::ILauncherEntry* launcher;
    bool started = false;
    int percent = -1;
};
