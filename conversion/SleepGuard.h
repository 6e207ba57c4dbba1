#pragma once

#include <QObject>

class JobQueue;
namespace platform {
class ISleepInhibitor;
}

// Keeps the computer awake while a batch converts: from its first file's start to its
// end, across the moments between files, but not while it is paused, stalled or being
// stopped. One inhibition for the whole batch however many files run at once.
class SleepGuard : public QObject {
    Q_OBJECT
public:
    // `inhibitor` may be null (nothing is held).
    SleepGuard(JobQueue& queue, platform::ISleepInhibitor* inhibitor);
    // Lets go of what is held.
    ~SleepGuard() override;

    bool IsHolding() const { return holding; }
    // Looks at the queue again (its signals call it).
    void Update();

private:
    JobQueue& queue;
    platform::ISleepInhibitor* inhibitor;
    bool started = false;
    bool ended = false;
    bool holding = false;
};
