#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Process.h"
#include "sources/MediaFile.h"

class CMediaProfile;
namespace platform { class IMessages; }

// The running job: the source record, the output path chosen at its start, and how
// its engine run went.
struct EngineJob : MediaFile {
    enum class State {
        None,         // no job started yet
        Launching,    // the worker finds the engine and builds the command line
        Running,      // the engine runs
        Converted,    // the engine exited with status 0
        Failed,       // the engine ran and failed (exit status or signal below)
        NotLaunched,  // the engine could not be found or started (messages were shown)
        Aborted,      // AbortConversion stopped the job
    };
    State state = State::None;
    platform::ProcessEnd engineEnd;  // how the engine process ended, when it ran
    std::string lastErrorLine;       // the engine's last line on standard error
    int launchError = 0;             // errno of a failed start
    std::string failureReason;       // Failed: why, in a few words (the engine's own line when it gave one)
    std::string warning;             // Converted: what the engine warned of (a source cut short), or empty
    int outputNameTries = 0;         // engine runs of the job; more than one when names were taken meanwhile

    bool Ended() const { return state != State::None && state != State::Launching && state != State::Running; }
};

inline constexpr const char* kEngineLoadFailedText =
    "Failed to load engine, error code -1009. Installation may be corrupted, please try to re-install the program";
inline constexpr const char* kEngineLoadFailedCaption = "Converter";
inline constexpr const char* kEngineStartFailedFormat =
    "Fail to start converter engine, please contact support. Error code: %d";

// Exit statuses of the engine that the runner and its users act on.
inline constexpr int kEngineOutputExists = 3;  // the output name was taken; nothing touched
inline constexpr int kEngineNoFfmpeg = 5;      // ffmpeg is missing or does not work

// Runs one conversion job at a time: StartJob makes a source the running job and starts
// a worker that finds the engine in the data folder, builds the job's command line,
// starts the engine and waits for it. The main window owns one; the CLI too.
//
// Threads: StartJob, AbortConversion and the readers run on the caller's (GUI) thread;
// the worker's messages go through IMessages::ShowMessageAsync and the worker waits for
// their dismissal, which an abort cuts short, so AbortConversion never waits for a
// message box. The sources, profile and output folder are read by the worker without
// a lock; they must not change while a job runs.
class CEngineRunner {
public:
    // When the engine finds the chosen output name taken (another conversion took it
    // meanwhile), the job tries the next free name, at most this many times in all.
    static constexpr int kOutputNameTries = 20;

    CEngineRunner(const std::vector<MediaFile>& sources, const CMediaProfile& profile,
                  const std::string& outputFolder, platform::IMessages& messages);
    // Aborts a running job and waits for its worker.
    ~CEngineRunner();
    CEngineRunner(const CEngineRunner&) = delete;
    CEngineRunner& operator=(const CEngineRunner&) = delete;

    // Makes source `index` the running job and starts its worker. False, with nothing
    // started, for an index outside the sources or while the previous job has not ended.
    bool StartJob(int index);
    // Stops the running job: the engine's process group is terminated at once, no engine
    // is started for the job afterwards, and the worker is gone when this returns (it
    // no longer waits for an open message box). Both handles are none afterwards.
    void AbortConversion();

    // True from a successful StartJob until the job has ended. Lock-free.
    bool IsEngineBusy() const { return engineBusy.load(); }
    // A copy of the running (or last) job.
    EngineJob RunningJob() const;
    // Waits until the running job has ended and its result is recorded, or the
    // deadline passes. True when no job is running.
    bool WaitForJobEnd(std::chrono::steady_clock::time_point deadline);
    // Whether the handle fields hold anything (for checks).
    bool HasEngineProcess() const;
    bool HasWaitThread() const;

    // Runs on the worker right before the engine is started; lets tests hold a worker
    // in the middle of its launch.
    void SetLaunchObserver(std::function<void()> observer);

private:
    struct JobControl;
    class WorkerMessages;

    static void EngineWaitThread(CEngineRunner* runner, std::shared_ptr<JobControl> control);
    bool LaunchEngine(JobControl& control, WorkerMessages& messages, std::shared_ptr<platform::Process>& process);
    void FinishJob(EngineJob::State state, const platform::Process* process);
    static void ExplainEnd(EngineJob& job);

    const std::vector<MediaFile>& sources;
    const CMediaProfile& profile;
    const std::string& outputFolder;
    platform::IMessages& messages;
    std::function<void()> launchObserver;

    EngineJob runningJob;                              // guarded by runnerLock
    mutable std::mutex runnerLock;
    std::atomic<bool> engineBusy{false};               // written under runnerLock
    std::shared_ptr<platform::Process> engineProcess;  // none = empty
    std::thread waitThread;                            // none = not joinable
    std::shared_ptr<JobControl> currentJob;            // set from StartJob until the worker ends
    std::condition_variable jobEnded;
    int liveWorkers = 0;
};
