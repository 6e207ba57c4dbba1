#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "conversion/CEngineRunner.h"
#include "conversion/OutputMarker.h"
#include "conversion/OutputName.h"
#include "conversion/QueuePolicy.h"
#include "profiles/Preset.h"
#include "sources/MediaFile.h"

// What to convert: one file of a batch as it was given to the queue.
struct JobRequest {
    profiles::Preset preset;
    MediaFile source;
    int64_t sourceSize = -1;      // bytes, when the job was added
    int64_t sourceModified = -1;  // nanoseconds since the epoch, when the job was added
    std::string outputFolder;
    // How its output is named in (or beside) it; the counter is the job's place.
    OutputNaming naming;
    profiles::StreamChoice streams;  // the sound and subtitle tracks kept
};

// How it went: what the queue and the engine made of a JobRequest so far.
struct JobOutcome {
    enum class State { Waiting, Converting, Paused, Converted, Warned, Failed, Stopped };
    // Why an output with a kept name is not converted (see QueuePolicy::plainNames).
    enum class Refusal {
        None,
        SharedName,       // another job of the batch has the same output; `otherId` names it
        Busy,             // another living run writes it right now
        Foreign,          // something that is no marker of ours stands at the marker's name
        MarkerFailed,     // the marker cannot be made or read; `detail` says why
        NotProvablyOurs,  // an interrupted run left a marker, but the file is not the one it recorded
        CannotReplace,    // our partial output could not be removed; `detail` says why
        NoMedia,          // a file stands at the name, without media
        Partial,          // a file stands at the name, shorter than the source (`length`)
        Gone,             // Continue: the source vanished since the batch was saved
        Changed,          // Continue: the source changed since the batch was saved
    };

    State state = State::Waiting;
    std::string outputPath;  // once claimed; a saved batch's job keeps it
    std::string reason;  // Failed, Stopped: why; Warned: the engine's warning
    bool skipped = false;     // Converted: the output was there already, whole
    bool neverTried = false;  // Failed, Stopped: no engine ran for it
    Refusal refusal = Refusal::None;
    std::string detail;  // of the refusal
    int otherId = -1;    // SharedName: the job that has the name
    double length = -1;  // Partial: the media seconds in the file found
    double doneSeconds = -1;  // media seconds converted, as the engine last said
    double totalSeconds = 0;  // the source's length as the engine knows it; 0 while unknown
    std::chrono::steady_clock::time_point startedAt, reportedAt;
    bool replacesPartial = false;  // it starts by replacing the partial output of an interrupted run of ours
    EngineJob engine;         // how its last engine run ended

    bool Ended() const { return state != State::Waiting && state != State::Converting && state != State::Paused; }
};

// One file of a batch, as the queue keeps it: what to convert and how it went.
struct QueuedJob : JobRequest, JobOutcome {
    int id = -1;  // its place in the batch, from 0; stable for its life
};

// What a refused job's row or line says (the CLI's words). `name` shows a file name,
// `text` a message; `otherName` the job that has the same output.
std::string RefusalText(const QueuedJob& job, const std::function<std::string(const std::string&)>& name,
                        const std::function<std::string(const std::string&)>& text, const std::string& otherName);

// The size and modification time of a source, for telling later whether it changed.
bool SourceStamp(const std::string& path, int64_t& size, int64_t& modifiedNs);

// The batch: jobs in order, run through up to the policy's `jobs` engine runners at once, the
// output names handed out in job order as each starts (so they do not depend on how
// many run at once). The window and the command line are its views.
//
// All its members are for the thread that made it, except where said. The runners'
// events are gathered from their workers and handled in Pump, which emits the signals
// below on that thread. With autoPump (for a thread with an event loop) every event
// posts a Pump of its own; without it the owner calls WaitForEvents and Pump.
class JobQueue : public QObject {
    Q_OBJECT
public:
    // `runners`: the caller's runners, used first (a runner outlives a window that
    // must not wait for its engine to end); the queue makes the rest of the policy's `jobs`.
    explicit JobQueue(QueuePolicy policy, std::vector<CEngineRunner*> runners = {});
    ~JobQueue() override;

    // Adds a file before Start; returns its id. The preset is copied.
    int Add(const MediaFile& source, const profiles::Preset& preset, const std::string& outputFolder,
            OutputNaming naming = {}, const profiles::StreamChoice& streams = {});
    // Adds a job of a saved batch as it was (its id becomes the next one). One that had
    // an output path keeps that very name (no "(1)"); one that had ended stays so.
    int Restore(QueuedJob job);

    // Starts the batch (the first Pump).
    void Start();
    // Handles what the runners said, then starts what may start.
    void Pump();
    // Without autoPump: waits until a runner said something, or the deadline passed.
    void WaitForEvents(std::chrono::steady_clock::time_point deadline);

    // No new job starts while held (the user is asked something); the batch's end is
    // told only after.
    void SetHeld(bool held);
    // Stops every running engine with its ffmpeg (the process groups get SIGSTOP), and
    // starts nothing new; Resume lets them go on. Both safe from any thread.
    void Pause();
    void Resume();
    bool IsPaused() const { return paused.load(); }
    // Ends the batch: every running engine is told to end and no job starts any more;
    // the running jobs end Stopped as their engines end. Safe from any thread. Abort
    // waits for the engines, Cancel does not.
    void Cancel();
    void Abort();
    bool IsStopping() const { return stopping.load(); }

    const std::vector<QueuedJob>& Jobs() const { return jobs; }
    const QueuedJob& Job(int id) const { return jobs.at(static_cast<size_t>(id)); }
    int Running() const;
    // Files converted at once (the policy's jobs).
    int AtOnce() const { return static_cast<int>(runnerSlots.size()); }
    // Nothing runs and nothing more will start; the batch's end was told.
    bool IsFinished() const { return finishedTold; }
    // Nothing can convert (the engine or ffmpeg is missing): the batch stopped for it.
    bool IsHalted() const { return halted; }
    // A runner refused a job: nothing more starts until the batch is cancelled.
    bool IsStalled() const { return stalled; }

signals:
    // Job `id` runs; its output path is known (jobOutput: the engine took another one).
    void jobStarted(int id);
    void jobOutput(int id);
    void jobProgress(int id);
    // Job `id` ended (converted, warned, failed, stopped or skipped).
    void jobEnded(int id);
    // A runner would not take job `id` (it failed with that reason); the batch stalls.
    void startRefused(int id);
    // Any change of a job's state or of the batch's pause: a moment to save it.
    void changed();
    // Nothing runs and nothing more will start (not sent after Cancel or Abort).
    void batchEnded();
    // Cancel or Abort ended the batch (sent on the thread that called it, once).
    void batchStopped();

private:
    struct Slot;
    struct Inbox;

    void StartMore();
    // Starts `job` on `slot`: names its output, marks it, launches its engine. False when
    // it does not run (it ended untried, or the runner refused it).
    bool StartOn(Slot& slot, QueuedJob& job);
    // Naming: hands out the job's output name, in job order. `kept`: the plain name, or
    // the one a saved batch gave it, never "(1)". False when another job of the batch
    // has that name.
    bool NameOutput(QueuedJob& job, bool kept);
    // Makes the folders above the job's output that are missing; false, with the reason.
    bool MakeOutputFolder(QueuedJob& job);
    // Marking: the marker its output is written under (null: none). False when the job
    // is not to run: refused, or its output is there already, whole (skipped).
    bool MarkOutput(QueuedJob& job, bool kept, std::shared_ptr<OutputMarker>& marker);
    bool AdmitKeptName(QueuedJob& job, OutputMarker& marker);
    std::shared_ptr<OutputMarker> MarkNumberedName(const QueuedJob& job);
    // Launching: hands the job to the slot's runner.
    bool Launch(Slot& slot, QueuedJob& job, std::shared_ptr<OutputMarker> marker, bool kept);
    void SetMarker(Slot& slot, std::shared_ptr<OutputMarker> marker);
    // The job ends without an engine run.
    bool EndUntried(QueuedJob& job, QueuedJob::State state);
    void Finish(Slot& slot, const EngineJob& ended);
    void Halt(const QueuedJob& cause);
    void ApplyPause();
    void StopWaiting();
    void Announce();

    QueuePolicy policy;
    std::vector<QueuedJob> jobs;
    std::vector<std::unique_ptr<Slot>> runnerSlots;  // fixed from construction on
    std::shared_ptr<Inbox> inbox;
    std::map<std::string, int> namedFor;  // output names handed out, with their job
    size_t next = 0;                      // the first job not yet looked at
    bool started = false;
    bool held = false;
    bool halted = false;
    bool stalled = false;
    bool finishedTold = false;
    std::atomic<bool> paused{false};
    std::atomic<bool> stopping{false};
};
