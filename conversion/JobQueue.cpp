/*
 * Runs a batch of conversion jobs over a fixed set of engine runners, one job per slot at a time.
 * Runner signals arrive on worker threads and are only queued in a locked inbox. Pump, on the
 * queue's side, drains that inbox, updates job and slot state, fills free slots and tells when the
 * batch is over. Before a job starts, its output name is chosen and, where needed, claimed with a
 * marker, so that existing files are refused or skipped rather than overwritten. Pause and stop
 * are atomic flags that Pump turns into job states, so after either of them a Pump must still
 * follow.
 */
#include "conversion/JobQueue.h"

#include <QMetaObject>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "base/CoreText.h"
#include "conversion/JobCommandLine.h"
#include "profiles/CMediaProfile.h"

namespace {

// One decimal is enough to tell lengths apart in a refusal: 12.34 gives "12.3 s".
std::string SecondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

}  // namespace

// The pair by which Restore recognises an unchanged source. Seconds and nanoseconds are joined
// into one number, so 5 s and 250 ns become 5000000250. On failure both outputs keep what they
// held, so the caller has to set them beforehand.
bool SourceStamp(const std::string& path, int64_t& size, int64_t& modifiedNs)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return false;
    size = static_cast<int64_t>(info.st_size);
    modifiedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}

// Words a refusal for display. `name` and `text` let the caller format paths and free texts its
// own way, and `otherName` is used for SharedName alone. With no refusal the result is the job's
// own reason.
std::string RefusalText(const QueuedJob& job, const std::function<std::string(const std::string&)>& name,
                        const std::function<std::string(const std::string&)>& text, const std::string& otherName)
{
    using Refusal = QueuedJob::Refusal;
    const std::string shown = name(job.outputPath);
    const std::string removeIt = "; left alone (remove it to convert again)";
    switch (job.refusal) {
    case Refusal::None:
        return text(job.reason);
    case Refusal::SharedName:
        return "its output " + shown + " is also that of " + otherName + "; give one of them an output folder of its own";
    case Refusal::Busy:
        return "another run is converting it into " + shown + " right now";
    case Refusal::Foreign:
        return name(OutputMarker::PathFor(job.outputPath)) +
               " is in the way and is not a marker of clipforge-cli; nothing was touched";
    case Refusal::MarkerFailed:
        return text(job.detail);
    case Refusal::NotProvablyOurs:
        return shown + " may be the partial output of an interrupted run, but not one that is provably this program's" +
               removeIt;
    case Refusal::CannotReplace:
        return "cannot replace the partial output an interrupted run left at " + shown + ": " + job.detail;
    case Refusal::NoMedia:
        return shown + " is there, but the media library finds no media in it" + removeIt;
    case Refusal::Partial:
        return shown + " is there, but holds only " + SecondsText(job.length) + " of the source's " +
               SecondsText(TrimmedSeconds(job.source)) + " (not a finished conversion)" + removeIt;
    case Refusal::Gone:
        return "the source is gone since the batch was saved: " + name(job.source.sourcePath);
    case Refusal::Changed:
        return "the source changed since the batch was saved, so it was not converted: " + name(job.source.sourcePath);
    }
    // Reached only if refusal holds a value outside the cases above; the switch has no default, so
    // a compiler can warn when a new Refusal lacks its wording.
    return text(job.reason);
}

namespace {

// The refusal as the job's own reason: names and texts as they are.
std::string PlainRefusalText(const QueuedJob& job)
{
    // The formatters hand their input back. The other job's name is left empty here, so a
    // SharedName reason stored in the job does not name that job; otherId is what identifies it.
    const auto same = [](const std::string& text) { return text; };
    return RefusalText(job, same, same, {});
}

}  // namespace

// What a runner said, on its worker, for Pump.
struct JobQueue::Inbox {
    struct Event {
        enum class Kind { Started, Progress, Ended, PauseChanged } kind = Kind::Progress;
        size_t slot = 0;
        int id = -1;
        std::string path;
        double done = -1, total = 0;
        std::chrono::steady_clock::time_point at;
        EngineJob job;
    };
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<Event> events;
    // Read by the progress handler on a worker and replaced by SetMarker and Finish, so it is
    // touched only under lock, unlike Slot::marker, which belongs to the queue's side.
    std::vector<std::shared_ptr<OutputMarker>> markers;  // per slot: the running job's marker
    std::function<void()> wake;                          // posts a Pump; cleared when the queue goes
    bool pumpPosted = false;

    // The pause or the stop changed: Pump looks at them.
    void Nudge()
    {
        Event event;
        event.kind = Event::Kind::PauseChanged;
        Add(std::move(event));
    }

    // Called from workers and from the queue's own methods. Notifying serves WaitForEvents, wake
    // serves a queue that pumps itself. pumpPosted folds a burst into one post: ten progress
    // events before the next Pump cause a single call. wake runs with the lock held, so the
    // destructor, which clears it under the same lock, cannot overlap with it.
    void Add(Event event)
    {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(std::move(event));
        arrived.notify_all();
        if (wake && !pumpPosted) {
            pumpPosted = true;
            wake();
        }
    }
};

// One runner with the job it is working on. `own` is set only for a runner created here; `runner`
// is the pointer to use in either case.
struct JobQueue::Slot {
    size_t index = 0;  // its place among the slots and in the inbox's markers
    std::unique_ptr<CEngineRunner> own;
    CEngineRunner* runner = nullptr;
    int job = -1;                   // the running job's id; -1: free
    bool waitingForEnd = false;     // the runner still ends a job that is not ours
    std::shared_ptr<OutputMarker> marker;
    std::vector<QMetaObject::Connection> connections;
};

JobQueue::JobQueue(QueuePolicy policy, std::vector<CEngineRunner*> runners)
    : policy(std::move(policy)), inbox(std::make_shared<Inbox>())
{
    // The member is meant, hence this->: the parameter of the same name has already been moved
    // from. A count of 0 or less still gives one slot, since without a slot no job could ever run.
    const size_t count = static_cast<size_t>(std::max(1, this->policy.jobs));
    inbox->markers.resize(count);
    for (size_t i = 0; i < count; ++i) {
        auto slot = std::make_unique<Slot>();
        slot->index = i;
        // A missing or null entry gets a runner of the queue's own, while entries beyond the count
        // are ignored. With 3 jobs and one runner given, slots 1 and 2 create theirs.
        if (i < runners.size() && runners[i]) {
            slot->runner = runners[i];
        } else {
            slot->own = std::make_unique<CEngineRunner>();
            slot->runner = slot->own.get();
        }
        // The handlers capture the inbox and the slot's index, not the queue. A handler still
        // running on a worker while the queue is destroyed therefore writes into an inbox that its
        // shared pointer keeps alive.
        std::shared_ptr<Inbox> box = inbox;
        CEngineRunner* runner = slot->runner;
        using Kind = Inbox::Event::Kind;
        // Direct: on the runner's worker, which never waits for this thread.
        slot->connections.push_back(connect(runner, &CEngineRunner::JobStarted, runner,
                                            [box, i](int id, const QString& path) {
                                                Inbox::Event event;
                                                event.kind = Kind::Started;
                                                event.slot = i;
                                                event.id = id;
                                                event.path = path.toLocal8Bit().toStdString();
                                                box->Add(std::move(event));
                                            }, Qt::DirectConnection));
        slot->connections.push_back(connect(runner, &CEngineRunner::JobProgress, runner,
                                            [box, i](int id, double done, double total) {
                                                {
                                                    // The engine made the output before ffmpeg could
                                                    // report: the file at its name is this run's.
                                                    std::lock_guard<std::mutex> guard(box->lock);
                                                    if (box->markers[i])
                                                        box->markers[i]->RecordOutput();
                                                }
                                                Inbox::Event event;
                                                event.kind = Kind::Progress;
                                                event.slot = i;
                                                event.id = id;
                                                event.done = done;
                                                event.total = total;
                                                // Stamped on the worker, so that the wait until Pump
                                                // handles the event does not distort the pace worked
                                                // out from it.
                                                event.at = std::chrono::steady_clock::now();
                                                box->Add(std::move(event));
                                            }, Qt::DirectConnection));
        slot->connections.push_back(connect(runner, &CEngineRunner::JobEnded, runner,
                                            [box, i](const EngineJob& job) {
                                                Inbox::Event event;
                                                event.kind = Kind::Ended;
                                                event.slot = i;
                                                event.id = job.index;
                                                event.job = job;
                                                box->Add(std::move(event));
                                            }, Qt::DirectConnection));
        runnerSlots.push_back(std::move(slot));
    }
    if (this->policy.autoPump) {
        // The queued connection makes Pump run in the thread the queue lives in, not on the worker
        // that added the event. Without autoPump the owner has to call Pump itself, for instance
        // after WaitForEvents.
        inbox->wake = [this] { QMetaObject::invokeMethod(this, [this] { Pump(); }, Qt::QueuedConnection); };
    }
}

// The order matters: wake is cleared first, so that no new Pump is posted to a dying object, then
// the handlers are disconnected, and only then do the slots and their runners go.
JobQueue::~JobQueue()
{
    {
        std::lock_guard<std::mutex> guard(inbox->lock);
        inbox->wake = nullptr;
    }
    for (auto& slot : runnerSlots)
        for (const QMetaObject::Connection& connection : slot->connections)
            disconnect(connection);
    // A paused engine of a runner that outlives the queue must not stay stopped.
    if (paused)
        for (auto& slot : runnerSlots)
            slot->runner->Suspend(false);
    // Own runners abort their jobs and wait for them as they go.
    runnerSlots.clear();
}

// The id is the job's index in jobs, and the rest of the queue looks jobs up by it, so jobs must
// never be removed or reordered. The name counter starts at 1: the job with id 0 gets counter 1.
// The source's stamp is taken now, for a later Restore to compare with.
int JobQueue::Add(const MediaFile& source, const profiles::Preset& preset, const std::string& outputFolder,
                  OutputNaming naming, const profiles::StreamChoice& streams)
{
    QueuedJob job;
    job.id = static_cast<int>(jobs.size());
    job.source = source;
    job.preset = preset;
    job.outputFolder = outputFolder;
    naming.counter = job.id + 1;
    job.naming = std::move(naming);
    job.streams = streams;
    SourceStamp(source.sourcePath, job.sourceSize, job.sourceModified);
    jobs.push_back(std::move(job));
    return jobs.back().id;
}

// Takes in a job of a saved batch under a new id. One that had not ended goes back to Waiting, but
// only if its source still has the saved size and modification time; otherwise it is entered as
// Failed and StartMore passes over it. Ended jobs keep their state and merely hold their place and
// name.
int JobQueue::Restore(QueuedJob job)
{
    job.id = static_cast<int>(jobs.size());
    job.engine = EngineJob();
    if (!job.Ended()) {
        job.state = QueuedJob::State::Waiting;
        job.doneSeconds = -1;
        job.totalSeconds = 0;
        int64_t size = -1, modified = -1;
        if (!SourceStamp(job.source.sourcePath, size, modified)) {
            job.state = QueuedJob::State::Failed;
            job.refusal = QueuedJob::Refusal::Gone;
            job.neverTried = true;
        } else if (size != job.sourceSize || modified != job.sourceModified) {
            job.state = QueuedJob::State::Failed;
            job.refusal = QueuedJob::Refusal::Changed;
            job.neverTried = true;
        }
        if (job.refusal != QueuedJob::Refusal::None)
            job.reason = PlainRefusalText(job);
    }
    // A name handed out before stays this job's, finished or not.
    if (!job.outputPath.empty())
        namedFor.emplace(job.outputPath, job.id);
    // The emplace above does not replace an entry, so when two restored jobs carry the same path
    // the first one holds it, and NameOutput refuses the second as SharedName.
    jobs.push_back(std::move(job));
    return jobs.back().id;
}

void JobQueue::Start()
{
    started = true;
    Pump();
}

int JobQueue::Running() const
{
    int running = 0;
    for (const auto& slot : runnerSlots)
        running += slot->job >= 0;
    return running;
}

// Blocks until an event is there or the deadline passes, and takes nothing out; Pump has to
// follow. The predicate is checked before waiting, so an event that came earlier is not missed.
void JobQueue::WaitForEvents(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> guard(inbox->lock);
    inbox->arrived.wait_until(guard, deadline, [&] { return !inbox->events.empty(); });
}

// Holding keeps new jobs from starting and the end of the batch from being announced, while
// running jobs go on. Letting go pumps at once, because no event need be pending that would do it.
void JobQueue::SetHeld(bool hold)
{
    held = hold;
    if (!held)
        Pump();
}

// Suspends the engines at once but leaves the job states alone; ApplyPause sets those when Pump
// reaches the nudge. The exchange makes a second Pause do nothing.
void JobQueue::Pause()
{
    if (paused.exchange(true))
        return;
    for (auto& slot : runnerSlots)
        slot->runner->Suspend(true);
    inbox->Nudge();
}

void JobQueue::Resume()
{
    if (!paused.exchange(false))
        return;
    for (auto& slot : runnerSlots)
        slot->runner->Suspend(false);
    inbox->Nudge();
}

// Asks for the stop and returns without waiting; the jobs end later through their JobEnded events.
// The abort is requested before a paused engine is resumed, so that it does not go on converting
// first. batchStopped is emitted for the first stop only, while a repeated call still asks the
// runners again.
void JobQueue::Cancel()
{
    const bool first = !stopping.exchange(true);
    for (auto& slot : runnerSlots)
        slot->runner->RequestAbort();
    // A stopped engine must run to end its file properly.
    if (paused.exchange(false))
        for (auto& slot : runnerSlots)
            slot->runner->Suspend(false);
    inbox->Nudge();
    if (first)
        emit batchStopped();
}

// The waiting counterpart of Cancel: it returns once the aborts are through. Engines are resumed
// first, because a suspended one could not finish and the wait would not end. The resulting events
// are still in the inbox afterwards, so the job states change only with the next Pump.
void JobQueue::Abort()
{
    const bool first = !stopping.exchange(true);
    if (paused.exchange(false))
        for (auto& slot : runnerSlots)
            slot->runner->Suspend(false);
    // Every engine is told at once; each abort waits for its engine to finish the file.
    std::vector<std::thread> aborts;
    // One thread per slot keeps the waits parallel, so the total is about the longest of them
    // rather than their sum. If the system gives no more threads, that runner is aborted on this
    // one instead.
    for (auto& slot : runnerSlots) {
        CEngineRunner* runner = slot->runner;
        try {
            aborts.emplace_back([runner] { runner->AbortConversion(); });
        } catch (const std::system_error&) {
            runner->AbortConversion();
        }
    }
    for (std::thread& abort : aborts)
        abort.join();
    inbox->Nudge();
    if (first)
        emit batchStopped();
}

void JobQueue::ApplyPause()
{
    // The current flag counts, not what it was when the nudge was posted. After a quick Pause and
    // Resume both nudges see false, and the jobs simply stay Converting.
    const bool now = paused.load();
    for (auto& slot : runnerSlots) {
        if (slot->job < 0)
            continue;
        QueuedJob& job = jobs[static_cast<size_t>(slot->job)];
        if (job.state == QueuedJob::State::Converting && now)
            job.state = QueuedJob::State::Paused;
        else if (job.state == QueuedJob::State::Paused && !now)
            job.state = QueuedJob::State::Converting;
    }
    emit changed();
}

// The one place where events become state. The sequence is fixed: ended jobs free their slots, a
// stop then empties the waiting list, free slots are filled, and only after that can it be judged
// whether the batch is over.
void JobQueue::Pump()
{
    std::deque<Inbox::Event> events;
    {
        std::lock_guard<std::mutex> guard(inbox->lock);
        // Taking the whole list in one swap lets workers go on adding while signals are emitted
        // here without the lock. pumpPosted is cleared in the same step, so an event arriving from
        // now on posts a new Pump.
        events.swap(inbox->events);
        inbox->pumpPosted = false;
    }
    using Kind = Inbox::Event::Kind;
    for (Inbox::Event& event : events) {
        if (event.kind == Kind::PauseChanged) {
            ApplyPause();
            continue;
        }
        Slot& slot = *runnerSlots[event.slot];
        // A runner given by the caller may still report on a job of an earlier batch. Only events
        // whose id is that of the slot's current job count.
        const bool ours = slot.job >= 0 && event.id == slot.job;
        if (event.kind == Kind::Ended && !ours) {
            // An earlier batch's job on a runner of the caller's: the runner is free now.
            slot.waitingForEnd = false;
            continue;
        }
        if (!ours)
            continue;
        QueuedJob& job = jobs[static_cast<size_t>(slot.job)];
        if (event.kind == Kind::Started) {
            if (event.path != job.outputPath) {
                // The name was taken meanwhile and the engine moved on to the next free one.
                job.outputPath = event.path;
                // The earlier name stays reserved for this job too, so no other job of the batch
                // is given it.
                namedFor.emplace(job.outputPath, job.id);
                if (slot.marker) {
                    // The worker's progress handler may call RecordOutput on this very marker, so
                    // moving it to the new name needs the inbox lock. If the new name cannot be
                    // taken fresh, the marker is released and the job runs on.
                    std::lock_guard<std::mutex> guard(inbox->lock);
                    slot.marker->Remove();
                    std::string error;
                    if (slot.marker->Take(job.outputPath, job.source.sourcePath, error) != OutputMarker::Taken::Fresh)
                        slot.marker->Release();
                }
                emit changed();
            }
            emit jobOutput(job.id);
        } else if (event.kind == Kind::Progress) {
            job.doneSeconds = event.done;
            job.totalSeconds = event.total;
            job.reportedAt = event.at;
            emit jobProgress(job.id);
        } else {
            Finish(slot, event.job);
        }
    }
    if (stopping)
        StopWaiting();
    StartMore();
    Announce();
}

// Ends the jobs not yet tried as Stopped. Pump calls it on each pass once stopping is set, which
// does no harm: a second pass finds nothing Waiting.
void JobQueue::StopWaiting()
{
    for (QueuedJob& job : jobs) {
        if (job.state != QueuedJob::State::Waiting)
            continue;
        job.state = QueuedJob::State::Stopped;
        job.neverTried = true;
        emit jobEnded(job.id);
    }
    next = jobs.size();
}

// Stays silent while a job runs, the queue is held or stalled, or jobs are left that could still
// start. After a stop batchEnded is not emitted, since batchStopped has already told of it;
// finishedTold keeps the rest from being repeated.
void JobQueue::Announce()
{
    if (!started || finishedTold || held || stalled || Running() > 0)
        return;
    if (!stopping && !halted && next < jobs.size())
        return;
    finishedTold = true;
    emit changed();
    if (!stopping)
        emit batchEnded();
}

void JobQueue::StartMore()
{
    for (auto& slot : runnerSlots) {
        // The conditions are tested again for each job, because StartOn may change them through a
        // stall or through code connected to its signals. If a job is refused or skipped, the slot
        // is still free and the loop tries the next one.
        while (started && !held && !paused && !halted && !stalled && !stopping && slot->job < 0 &&
               next < jobs.size()) {
            if (slot->waitingForEnd || slot->runner->IsStopping()) {
                // The job of a batch stopped a moment ago is still ending; its end frees it.
                slot->waitingForEnd = true;
                break;
            }
            // next moves on before the job is looked at, so a job is picked at most once, whether
            // it starts, is refused or had already ended.
            QueuedJob& job = jobs[next++];
            if (job.state != QueuedJob::State::Waiting)
                continue;
            StartOn(*slot, job);
        }
    }
}

// Decides whether a job may write to a name it must keep. True means the name is free and the
// marker is held. False means either a refusal, with its reason in job.refusal, or a finished
// output, with job.skipped set; the caller tells the two apart by skipped.
bool JobQueue::AdmitKeptName(QueuedJob& job, OutputMarker& marker)
{
    // Nothing is removed that is not provably this program's: a partial output is
    // replaced only when the marker of an interrupted run names that very file.
    using Refusal = QueuedJob::Refusal;
    const std::string& output = job.outputPath;
    auto refuse = [&](Refusal why, std::string detail = {}) {
        job.refusal = why;
        job.detail = std::move(detail);
        return false;
    };
    std::string error;
    switch (marker.Take(output, job.source.sourcePath, error)) {
    case OutputMarker::Taken::Busy:
        return refuse(Refusal::Busy);
    case OutputMarker::Taken::Foreign:
        return refuse(Refusal::Foreign);
    case OutputMarker::Taken::Failed:
        return refuse(Refusal::MarkerFailed, error);
    case OutputMarker::Taken::Interrupted:
        if (PathExists(output)) {
            if (!marker.HoldsOutput()) {
                // Kept, so that every later run says the same.
                marker.Release();
                return refuse(Refusal::NotProvablyOurs);
            }
            if (::unlink(output.c_str()) != 0) {
                const std::string why = std::strerror(errno);
                marker.Release();
                return refuse(Refusal::CannotReplace, why);
            }
            // The marker still describes the run that was interrupted, so it is started anew for
            // this one before the engine writes.
            if (!marker.Restart(error))
                return refuse(Refusal::MarkerFailed, error);
            job.replacesPartial = true;
            return true;
        }
        // The interrupted run's output is already gone; there is nothing to replace, only the
        // marker to renew.
        if (!marker.Restart(error))
            return refuse(Refusal::MarkerFailed, error);
        return true;
    case OutputMarker::Taken::Fresh:
        break;
    }
    if (!PathExists(output))
        return true;
    // No marker: left by a finished run, or by someone else. Whole or not, it is never
    // touched; the media length tells which to say.
    marker.Remove();
    const double whole = TrimmedSeconds(job.source);
    // Without a mediaSeconds function the length counts as unreadable, and an existing file is
    // refused as NoMedia rather than taken for finished.
    const double length = policy.mediaSeconds ? policy.mediaSeconds(output) : -1;
    if (length < 0)
        return refuse(Refusal::NoMedia);
    // The output may fall short by 1 % of the source, but by at least one second. For 600 s the
    // allowance is 6 s, so 593 s is partial and 594 s is whole; for 30 s it is 1 s, so anything
    // under 29 s is partial. If the source's length is not known, any readable media counts as
    // finished.
    if (whole > 0 && length < whole - std::max(1.0, whole * 0.01)) {
        job.length = length;
        return refuse(Refusal::Partial);
    }
    job.skipped = true;
    return false;
}

// Takes a job through its steps: name, marker, launch. A failure in the first two ends the job
// untried. An output found to be finished also leaves by that way, but as Converted, because
// nothing remains to be done for it.
bool JobQueue::StartOn(Slot& slot, QueuedJob& job)
{
    // A name kept from a saved batch, or plain names: never "(1)".
    const bool kept = !job.outputPath.empty() || policy.plainNames;
    if (!NameOutput(job, kept))
        return EndUntried(job, QueuedJob::State::Failed);
    std::shared_ptr<OutputMarker> marker;
    if (!MarkOutput(job, kept, marker))
        return EndUntried(job, job.skipped ? QueuedJob::State::Converted : QueuedJob::State::Failed);
    return Launch(slot, job, std::move(marker), kept);
}

// Ends a job no engine has worked on. It returns false whatever the state, so that StartOn can
// pass the result on as "not started". A reason set earlier, such as a folder that cannot be made,
// survives when there is no refusal.
bool JobQueue::EndUntried(QueuedJob& job, QueuedJob::State state)
{
    job.state = state;
    job.neverTried = true;
    if (job.refusal != QueuedJob::Refusal::None)
        job.reason = PlainRefusalText(job);
    emit jobEnded(job.id);
    emit changed();
    return false;
}

// A numbered name avoids both files on disk and names promised to other jobs, whose files may not
// exist yet. A kept name is not moved aside for either: a clash with another job is a refusal, and
// a file on disk is left for AdmitKeptName to judge.
bool JobQueue::NameOutput(QueuedJob& job, bool kept)
{
    if (!kept) {
        job.outputPath = ChooseNamedOutput(job.outputFolder, job.naming, job.source, job.preset, [&](const std::string& path) {
            return namedFor.count(path) > 0 || PathExists(path);
        });
        namedFor.emplace(job.outputPath, job.id);
        return MakeOutputFolder(job);
    }
    if (job.outputPath.empty())
        job.outputPath = ChooseNamedOutput(job.outputFolder, job.naming, job.source, job.preset,
                                           [](const std::string&) { return false; });
    const auto holder = namedFor.find(job.outputPath);
    if (holder != namedFor.end() && holder->second != job.id) {
        job.refusal = QueuedJob::Refusal::SharedName;
        job.otherId = holder->second;
        return false;
    }
    namedFor.emplace(job.outputPath, job.id);
    return MakeOutputFolder(job);
}

bool JobQueue::MakeOutputFolder(QueuedJob& job)
{
    // A template's folders, or the tree of an added folder, are made as they are needed.
    std::string error;
    // Only the part before the last slash is made: for /out/a/b.mp4 that is /out/a.
    if (MakeFolders(job.outputPath.substr(0, job.outputPath.rfind('/')), error))
        return true;
    job.reason = CoreText(QT_TRANSLATE_NOOP("Core", "the output folder cannot be made: %1"), {error});
    return false;
}

// Returns false only for a kept name that was not admitted. A numbered name goes ahead even
// without a marker.
bool JobQueue::MarkOutput(QueuedJob& job, bool kept, std::shared_ptr<OutputMarker>& marker)
{
    if (!kept) {
        marker = policy.markOutputs ? MarkNumberedName(job) : nullptr;
        return true;
    }
    // A kept name is always looked at through its marker; it is written under it only
    // when the policy marks outputs or keeps plain names.
    marker = std::make_shared<OutputMarker>();
    if (!AdmitKeptName(job, *marker))
        return false;
    if (!policy.markOutputs && !policy.plainNames) {
        marker->Remove();
        marker.reset();
    }
    return true;
}

std::shared_ptr<OutputMarker> JobQueue::MarkNumberedName(const QueuedJob& job)
{
    auto marker = std::make_shared<OutputMarker>();
    std::string error;
    switch (marker->Take(job.outputPath, job.source.sourcePath, error)) {
    case OutputMarker::Taken::Fresh:
        return marker;
    case OutputMarker::Taken::Interrupted:
        // The name is free: what an interrupted run recorded is gone.
        return marker->Restart(error) ? marker : nullptr;
    default:
        // Not ours to write: the job runs unmarked, as it would without markers.
        return nullptr;
    }
}

// Keeps the inbox's copy and the slot's in step. The worker reads the inbox's, hence the lock; it
// must be set before StartJob, or the first progress report would find no marker in which to
// record the output.
void JobQueue::SetMarker(Slot& slot, std::shared_ptr<OutputMarker> marker)
{
    {
        std::lock_guard<std::mutex> guard(inbox->lock);
        inbox->markers[slot.index] = marker;
    }
    slot.marker = std::move(marker);
}

bool JobQueue::Launch(Slot& slot, QueuedJob& job, std::shared_ptr<OutputMarker> marker, bool kept)
{
    SetMarker(slot, std::move(marker));
    ConversionJob conversion;
    conversion.index = job.id;
    conversion.source = job.source;
    conversion.profile.SetPreset(job.preset);
    conversion.outputFolder = job.outputFolder;
    conversion.streams = job.streams;
    conversion.outputPath = job.outputPath;
    // Tells the runner whether the name is fixed. For a numbered name the path it reports in
    // JobStarted may differ, and Pump then takes that one over.
    conversion.keepOutputName = kept;
    if (!slot.runner->StartJob(std::move(conversion))) {
        if (slot.marker)
            slot.marker->Remove();
        SetMarker(slot, nullptr);
        job.state = QueuedJob::State::Failed;
        job.neverTried = true;
        job.reason = "the job could not be started";
        // With stallOnRefusal the queue starts nothing more and does not announce an end, leaving
        // the next step to whoever receives startRefused. Otherwise the batch goes on with the
        // next job.
        stalled = policy.stallOnRefusal;
        emit startRefused(job.id);
        emit changed();
        return false;
    }
    // A stop between the check before the start and the start found nothing to abort.
    if (stopping)
        slot.runner->RequestAbort();
    // Set only after StartJob, though the worker may have reported already: its events wait in the
    // inbox until a later Pump, which then finds the id in place.
    slot.job = job.id;
    job.state = paused ? QueuedJob::State::Paused : QueuedJob::State::Converting;
    job.doneSeconds = -1;
    job.totalSeconds = 0;
    job.startedAt = std::chrono::steady_clock::now();
    job.reportedAt = job.startedAt;
    emit jobStarted(job.id);
    emit changed();
    return true;
}

// Closes the slot's job with what the engine reported. The slot is freed first, so that StartMore
// can fill it in the same Pump.
void JobQueue::Finish(Slot& slot, const EngineJob& ended)
{
    QueuedJob& job = jobs[static_cast<size_t>(slot.job)];
    slot.job = -1;
    std::shared_ptr<OutputMarker> marker = std::move(slot.marker);
    {
        std::lock_guard<std::mutex> guard(inbox->lock);
        // Clearing the inbox's copy under the lock ensures that no worker is still recording into
        // the marker while it is judged and removed below.
        for (auto& held : inbox->markers)
            if (held == marker)
                held.reset();
    }
    // A partial output that is provably ours keeps its marker, so that a later run
    // replaces it; otherwise the marker has nothing to say. One stopped on purpose in a
    // batch of numbered names (the window's Cancel) is the user's playable file now, and
    // no later run takes it up.
    const bool keptByTheUser = ended.state == EngineJob::State::Aborted && !policy.plainNames;
    if (marker && (ended.state == EngineJob::State::Converted || keptByTheUser || !marker->HoldsOutput()))
        marker->Remove();
    marker.reset();

    job.engine = ended;
    // The engine's path is the one really written; an empty one leaves the name chosen before.
    if (!ended.outputPath.empty())
        job.outputPath = ended.outputPath;
    if (ended.state == EngineJob::State::Converted) {
        // A conversion with a warning still produced its file, so it gets a state of its own
        // instead of Failed, with the warning as its reason.
        job.state = ended.warning.empty() ? QueuedJob::State::Converted : QueuedJob::State::Warned;
        job.reason = ended.warning;
    } else if (ended.state == EngineJob::State::Aborted) {
        job.state = QueuedJob::State::Stopped;
        job.reason = "stopped";
    } else {
        job.state = QueuedJob::State::Failed;
        job.reason = ended.failureReason;
    }
    emit jobEnded(job.id);
    emit changed();
    if (ended.state != EngineJob::State::Converted && ended.nothingCanConvert)
        Halt(job);
}

void JobQueue::Halt(const QueuedJob& cause)
{
    if (halted)
        return;
    halted = true;
    // Copies, because cause is itself an element of jobs and the loop below runs connected code
    // through jobEnded.
    const std::string reason = cause.reason;
    const EngineJob engine = cause.engine;
    // Nothing after it could convert either: every file not tried fails for the same reason.
    for (QueuedJob& job : jobs) {
        if (job.state != QueuedJob::State::Waiting)
            continue;
        job.state = QueuedJob::State::Failed;
        job.neverTried = true;
        job.reason = reason;
        job.engine = engine;
        // The copied result carries the index of the job that failed, so each job gets its own id
        // back.
        job.engine.index = job.id;
        emit jobEnded(job.id);
    }
    // Nothing is left for StartMore to pick. Jobs running in other slots are not touched, and
    // Announce waits for them.
    next = jobs.size();
    emit changed();
}
