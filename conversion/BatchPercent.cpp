/*
 * Turns the queue's signals into one whole percent, weighing files by media length instead of
 * counting them. Update sums the jobs afresh on each signal and hands the result to Show, which
 * tells the launcher and the listeners only when the whole number changes.
 */
#include "conversion/BatchPercent.h"

#include <algorithm>

#include "platform/Desktop.h"

BatchMedia JobMedia(const QueuedJob& job)
{
    // A known total wins over the trimmed source length, and a negative length counts as 0.
    const double length = std::max(0.0, job.totalSeconds > 0 ? job.totalSeconds : TrimmedSeconds(job.source));
    if (job.state == QueuedJob::State::Converted || job.state == QueuedJob::State::Warned)
        return {length, length};
    if (job.Ended())
        return {};
    if (job.state == QueuedJob::State::Waiting)
        return {0, length};
    return {std::clamp(job.doneSeconds, 0.0, length), length};
}

BatchMedia MediaOf(const std::vector<QueuedJob>& jobs)
{
    BatchMedia media;
    for (const QueuedJob& job : jobs) {
        const BatchMedia part = JobMedia(job);
        media.done += part.done;
        media.all += part.all;
    }
    return media;
}

BatchPercent::BatchPercent(JobQueue& queue, platform::ILauncherEntry* launcher) : queue(queue), launcher(launcher)
{
    connect(&queue, &JobQueue::jobStarted, this, [this] {
        // Until the first start Update gives -1, so filling the queue shows no percent.
        started = true;
        Update();
    });
    connect(&queue, &JobQueue::jobProgress, this, &BatchPercent::Update);
    connect(&queue, &JobQueue::jobEnded, this, &BatchPercent::Update);
    connect(&queue, &JobQueue::changed, this, &BatchPercent::Update);
    connect(&queue, &JobQueue::batchEnded, this, &BatchPercent::Update);
}

BatchPercent::~BatchPercent()
{
    if (percent >= 0 && launcher)
        launcher->HideProgress();
}

std::string BatchPercent::Title(int percent)
{
    return percent < 0 ? "Clipforge" : std::to_string(percent) + "% - Clipforge";
}

void BatchPercent::Update()
{
    if (!started || queue.IsFinished() || queue.IsStopping()) {
        Show(-1, 0);
        return;
    }
    const BatchMedia media = MediaOf(queue.Jobs());
    // A finished 40 s file and 10 s of a 160 s one give 50 / 200 = 0.25, shown as 25. While no
    // length is known the share stays 0, which avoids dividing by zero.
    const double share = media.all > 0 ? std::min(1.0, media.done / media.all) : 0.0;
    Show(static_cast<int>(share * 100), share);
}

void BatchPercent::Show(int now, double share)
{
    if (now == percent)
        return;
    percent = now;
    if (launcher) {
        if (now < 0)
            launcher->HideProgress();
        else
            launcher->ShowProgress(share);
    }
    emit percentChanged(now);
}
