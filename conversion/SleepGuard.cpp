/*
 * Turns the queue's signals into Hold and Release calls in strict turn, by having Update weigh the
 * queue's whole state afresh at each of them and never hold again once the batch has ended.
 */
#include "conversion/SleepGuard.h"

#include "conversion/JobQueue.h"
#include "platform/Desktop.h"

SleepGuard::SleepGuard(JobQueue& queue, platform::ISleepInhibitor* inhibitor) : queue(queue), inhibitor(inhibitor)
{
    connect(&queue, &JobQueue::jobStarted, this, [this] {
        started = true;
        Update();
    });
    connect(&queue, &JobQueue::changed, this, &SleepGuard::Update);
    connect(&queue, &JobQueue::jobEnded, this, &SleepGuard::Update);
    connect(&queue, &JobQueue::startRefused, this, &SleepGuard::Update);
    connect(&queue, &JobQueue::batchEnded, this, [this] {
        ended = true;
        Update();
    });
}

SleepGuard::~SleepGuard()
{
    if (holding && inhibitor)
        inhibitor->Release();
}

void SleepGuard::Update()
{
    const bool want = started && !ended && !queue.IsFinished() && !queue.IsPaused() && !queue.IsStopping() &&
                      !queue.IsStalled() && !queue.IsHalted();
    // Only a change goes further, so repeated signals never send a second Hold or Release in a
    // row.
    if (want == holding)
        return;
    holding = want;
    if (!inhibitor)
        return;
    if (want)
        inhibitor->Hold();
    else
        inhibitor->Release();
}
