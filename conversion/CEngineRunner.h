#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "conversion/EngineOutputReader.h"
#include "platform/Process.h"
#include "profiles/CMediaProfile.h"
#include "sources/MediaFile.h"

// Everything one conversion needs, copied: the runner keeps no reference to its
// caller's data.
struct ConversionJob {
    int index = -1;  // the caller's number for the job (its row); handed back in every event
    MediaFile source;
    CMediaProfile profile;
    std::string outputFolder;
    // The output name when the caller chose it (a batch that hands out its names in
    // order); empty: the first free name in outputFolder.
    std::string outputPath;
    // A name taken meanwhile ends the job (Failed, "already exists") instead of moving
    // on to the next free one: for callers whose output name must stay the same.
    bool keepOutputName = false;
    profiles::StreamChoice streams;  // the tracks kept
};

// The running (or last) job: the source record, the output path chosen at its start,
// and how its engine run went.
struct EngineJob : MediaFile {
    enum class State {
        None,         // no job started yet
        Launching,    // the worker finds the engine and builds the command line
        Running,      // the engine runs
        Converted,    // the engine exited with status 0 and left a file
        Failed,       // the engine ran and failed (exit status or signal below)
        NotLaunched,  // the engine could not be found or started
        Aborted,      // AbortConversion stopped the job
    };
    int index = -1;
    State state = State::None;
    platform::ProcessEnd engineEnd;  // how the engine process ended, when it ran
    std::string lastErrorLine;       // the engine's last line on standard error
    int launchError = 0;             // errno of a failed start
    std::string failureReason;       // Failed, NotLaunched: why, in plain words
    std::string warning;             // Converted: what the engine warned of (a source cut short), or empty
    // Failed or NotLaunched for a reason that no other file can escape either: the
    // engine or ffmpeg is missing or broken.
    bool nothingCanConvert = false;
    // Failed by a stop, or Aborted: what became of the partial output.
    enum class PartialOutput {
        None,        // there is none
        Kept,        // left where it was written; it plays as far as it got
        Removed,     // it could not be played and was ours: removed
        Unplayable,  // it cannot be played, and was left (it may not be ours)
    };
    PartialOutput partialOutput = PartialOutput::None;
    int outputNameTries = 0;  // engine runs of the job; more than one when names were taken meanwhile

    bool Ended() const { return state != State::None && state != State::Launching && state != State::Running; }
};
Q_DECLARE_METATYPE(EngineJob)

// False when the file at `path` cannot be played from its start: it is empty, or it is
// an MP4-family file (ISO base media) whose index (the 'moov' box) was never written,
// as when its writer was killed. Other containers play as far as they got.
bool PartialOutputPlayable(const std::string& path);

inline constexpr const char* kEngineLoadFailedText = QT_TRANSLATE_NOOP(
    "Core", "Failed to load engine, error code -1009. Installation may be corrupted, please try to re-install the program");
inline constexpr const char* kEngineLoadFailedCaption = QT_TRANSLATE_NOOP("Core", "Converter");
// How a failure reason starts when the data folder, not the engine, is at fault.
inline constexpr const char* kDataFolderReason = "the data folder cannot be created: ";

// Runs one conversion job at a time: StartJob hands it a job and starts a worker that
// finds the engine in the data folder, builds the job's command line, starts the engine
// and reads what it says until it ends. The progress window owns one; the CLI too.
//
// The runner reports through its signals, which are emitted on the worker's thread:
// connect a receiver that lives on another thread and they arrive queued. It shows no
// message itself; a job that cannot start ends NotLaunched with its reason.
class CEngineRunner : public QObject {
    Q_OBJECT
public:
    // When the engine finds the chosen output name taken (another conversion took it
    // meanwhile), the job tries the next free name, at most this many times in all.
    static constexpr int kOutputNameTries = 20;

    explicit CEngineRunner(QObject* parent = nullptr);
    // Aborts a running job and waits for its worker.
    ~CEngineRunner() override;

    // Makes `job` the running job and starts its worker. False, with nothing started,
    // while the previous job has not ended.
    bool StartJob(ConversionJob job);
    // Stops the running job: the engine's process group is terminated at once, no engine
    // is started for the job afterwards, and the worker is gone when this returns. The
    // job still ends with JobEnded (state Aborted, or Converted when it won the race).
    void AbortConversion();
    // The same stop without waiting: the engine is told to end, and the job ends later
    // with JobEnded like any other. For the GUI thread, which must never wait on an
    // engine that does not answer (the group is killed after Process::kTerminateGrace).
    void RequestAbort();

    // Stops (true) the running engine together with its ffmpeg, by SIGSTOP to its process
    // group, or lets it go on (false); an engine started while stopped starts stopped. An
    // abort lets a stopped engine go on, so that it ends its file properly. Safe from any
    // thread.
    void Suspend(bool stop);

    // A copy of the running (or last) job.
    EngineJob RunningJob() const;
    // Waits until the running job has ended and JobEnded has been emitted, or the
    // deadline passes. True when no job is running.
    bool WaitForJobEnd(std::chrono::steady_clock::time_point deadline);
    // For checks: true from a successful StartJob until the job has ended; whether the
    // handle fields hold anything.
    bool IsEngineBusy() const { return engineBusy.load(); }
    // True from an abort until the aborted job has ended: the runner takes a new job
    // once JobEnded has come.
    bool IsStopping() const;
    bool HasEngineProcess() const;
    bool HasWaitThread() const;

    // Runs on the worker right before the engine is started; lets tests hold a worker
    // in the middle of its launch.
    void SetLaunchObserver(std::function<void()> observer);

signals:
    // The engine runs for job `index`; `outputPath` is the file it writes.
    void JobStarted(int index, const QString& outputPath);
    // How far the engine got: media seconds written of the source's length (0 when the
    // engine does not know it). A few times a second at most.
    void JobProgress(int index, double doneSeconds, double totalSeconds);
    // The job is over; `job` says how. The runner takes a new job from here on.
    void JobEnded(const EngineJob& job);

private:
    struct JobControl;

    static void EngineWaitThread(CEngineRunner* runner, std::shared_ptr<JobControl> control);
    bool LaunchEngine(JobControl& control, EngineOutputReader& reader, std::shared_ptr<platform::Process>& process);
    // `outputClaimed`: the engine got as far as writing, so the output is this run's own.
    void FinishJob(EngineJob::State state, const EngineOutcome& outcome, const platform::Process* process,
                   bool outputClaimed = false);
    static void Explain(EngineJob& job, const EngineOutcome& outcome, bool outputClaimed);

    std::function<void()> launchObserver;

    EngineJob runningJob;                              // guarded by runnerLock
    mutable std::mutex runnerLock;
    std::atomic<bool> engineBusy{false};               // written under runnerLock
    std::shared_ptr<platform::Process> engineProcess;  // none = empty
    std::thread waitThread;                            // none = not joinable
    std::shared_ptr<JobControl> currentJob;            // set from StartJob until the job has ended
    std::condition_variable jobEnded;
    int liveWorkers = 0;
    bool suspended = false;  // under runnerLock
};
