#include "conversion/CEngineRunner.h"

#include <cstdio>
#include <system_error>

#include "base/AppNames.h"
#include "base/PathServices.h"
#include "conversion/JobCommandLine.h"
#include "conversion/JobProgress.h"
#include "platform/Messages.h"

// What the runner and one worker share. It lives as long as the longer of the two (a
// message box may outlive the worker that raised it).
struct CEngineRunner::JobControl {
    std::atomic<bool> aborted{false};
    std::mutex lock;
    std::condition_variable changed;
    unsigned shown = 0;      // messages raised so far (under lock)
    unsigned dismissed = 0;  // the highest message the user has closed (under lock)
};

// The worker's view of the message seam: each message is handed to the window layer
// and the worker waits until it is dismissed or the job is aborted. After an abort it
// shows nothing more.
class CEngineRunner::WorkerMessages : public platform::IMessages {
public:
    WorkerMessages(platform::IMessages& target, std::shared_ptr<JobControl> control)
        : target(target), control(std::move(control))
    {
    }

    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        if (control->aborted)
            return;
        unsigned ticket;
        {
            std::lock_guard<std::mutex> guard(control->lock);
            ticket = ++control->shown;
        }
        target.ShowMessageAsync(text, caption, [shared = control, ticket] {
            std::lock_guard<std::mutex> guard(shared->lock);
            if (shared->dismissed < ticket)
                shared->dismissed = ticket;
            shared->changed.notify_all();
        });
        std::unique_lock<std::mutex> wait(control->lock);
        control->changed.wait(wait, [&] { return control->dismissed >= ticket || control->aborted; });
    }

private:
    platform::IMessages& target;
    std::shared_ptr<JobControl> control;
};

CEngineRunner::CEngineRunner(const std::vector<MediaFile>& sources, const CMediaProfile& profile,
                             const std::string& outputFolder, platform::IMessages& messages)
    : sources(sources), profile(profile), outputFolder(outputFolder), messages(messages)
{
}

CEngineRunner::~CEngineRunner()
{
    AbortConversion();
    // A worker that ended on its own released its thread handle; wait for it to leave.
    std::unique_lock<std::mutex> guard(runnerLock);
    jobEnded.wait(guard, [&] { return liveWorkers == 0; });
}

void CEngineRunner::SetLaunchObserver(std::function<void()> observer)
{
    std::lock_guard<std::mutex> guard(runnerLock);
    launchObserver = std::move(observer);
}

bool CEngineRunner::StartJob(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= sources.size())
        return false;

    std::lock_guard<std::mutex> guard(runnerLock);
    if (currentJob)
        return false;
    runningJob = EngineJob();
    static_cast<MediaFile&>(runningJob) = sources[static_cast<size_t>(index)];
    runningJob.state = EngineJob::State::Launching;
    auto control = std::make_shared<JobControl>();
    // Busy from here on, so a reader never sees a started job as ended. The worker
    // needs runnerLock for its end, so it cannot clear the flag or its own handle
    // before both are recorded here.
    engineBusy = true;
    try {
        waitThread = std::thread(&CEngineRunner::EngineWaitThread, this, control);
    } catch (const std::system_error&) {
        engineBusy = false;
        runningJob.state = EngineJob::State::NotLaunched;
        return false;
    }
    currentJob = std::move(control);
    ++liveWorkers;
    return true;
}

void CEngineRunner::EngineWaitThread(CEngineRunner* runner, std::shared_ptr<JobControl> control)
{
    if (runner == nullptr)
        return;
    WorkerMessages relay(runner->messages, control);
    std::shared_ptr<platform::Process> process;
    platform::ProcessEnd end;
    for (int tries = 1;; ++tries) {
        if (!runner->LaunchEngine(*control, relay, process)) {
            relay.ShowMessage(kEngineLoadFailedText, kEngineLoadFailedCaption);
            runner->FinishJob(control->aborted ? EngineJob::State::Aborted : EngineJob::State::NotLaunched,
                              nullptr);
            return;
        }
        end = process->Wait();
        std::lock_guard<std::mutex> guard(runner->runnerLock);
        runner->runningJob.outputNameTries = tries;
        // The engine touched nothing (exit 3): a parallel conversion took the name
        // between our choice and the engine's claim. The next free name is chosen anew.
        const bool nameTaken = end.kind == platform::ProcessEnd::Kind::Exited && end.exitStatus == kEngineOutputExists;
        if (!nameTaken || control->aborted || tries >= kOutputNameTries)
            break;
        runner->engineProcess.reset();
        process.reset();
        runner->runningJob.state = EngineJob::State::Launching;
    }
    // An engine that finished before the abort reached it did convert the file.
    const EngineJob::State state = end.Succeeded() ? EngineJob::State::Converted
                                   : control->aborted ? EngineJob::State::Aborted
                                                      : EngineJob::State::Failed;
    runner->FinishJob(state, process.get());
}

bool CEngineRunner::LaunchEngine(JobControl& control, WorkerMessages& relay, std::shared_ptr<platform::Process>& process)
{
    std::string enginePath;
    if (!app::GetDataFilePath(app::DataFile::Engine, relay, enginePath))
        return false;
    // The engine runs in the data folder, also when it is the build tree's.
    const std::string workingFolder = app::GetDataFolder();

    MediaFile job;
    std::function<void()> observer;
    {
        std::lock_guard<std::mutex> guard(runnerLock);
        job = runningJob;
        observer = launchObserver;
    }
    const JobCommand command = BuildJobCommandLine(profile, outputFolder, job);
    if (observer)
        observer();

    int error;
    {
        // Checked and started under the lock: an abort either comes first and no engine
        // starts, or comes after and finds the engine to terminate.
        std::lock_guard<std::mutex> guard(runnerLock);
        if (control.aborted)
            return false;
        runningJob.outputPath = job.outputPath;
        auto started = std::make_shared<platform::Process>();
        error = started->Start(enginePath, command.arguments, workingFolder);
        if (error == 0) {
            engineProcess = started;
            process = std::move(started);
            runningJob.state = EngineJob::State::Running;
            return true;
        }
        runningJob.launchError = error;
    }
    char text[160];
    std::snprintf(text, sizeof text, kEngineStartFailedFormat, error);
    relay.ShowMessage(text, app::kAppTitle);
    return false;
}

void CEngineRunner::FinishJob(EngineJob::State state, const platform::Process* process)
{
    std::lock_guard<std::mutex> guard(runnerLock);
    runningJob.state = state;
    if (process != nullptr) {
        runningJob.engineEnd = process->End();
        runningJob.lastErrorLine = process->LastErrorLine();
    }
    ExplainEnd(runningJob);
    engineProcess.reset();
    engineBusy = false;
    // Release this worker's own handle, unless an abort has taken it to join it.
    if (waitThread.joinable() && waitThread.get_id() == std::this_thread::get_id())
        waitThread.detach();
    currentJob.reset();
    --liveWorkers;
    // Under the lock: once it is released the runner may be gone.
    jobEnded.notify_all();
}

void CEngineRunner::ExplainEnd(EngineJob& job)
{
    using Kind = platform::ProcessEnd::Kind;
    const std::string engineSays = "cfengine: ";
    const std::string warningPrefix = engineSays + "warning: ";
    if (job.state == EngineJob::State::Converted) {
        // Status 0 alone is not a converted file.
        const int64_t size = FileSizeOf(job.outputPath);
        if (size <= 0) {
            job.state = EngineJob::State::Failed;
            job.failureReason = size < 0 ? "the engine reported success but left no output"
                                         : "the engine reported success but left an empty output";
        } else if (job.lastErrorLine.compare(0, warningPrefix.size(), warningPrefix) == 0) {
            job.warning = job.lastErrorLine.substr(warningPrefix.size());
        }
    } else if (job.state == EngineJob::State::NotLaunched) {
        job.failureReason = "the engine could not be started";
    } else if (job.state == EngineJob::State::Failed && job.engineEnd.kind == Kind::Signaled) {
        // Its last line is then whatever ffmpeg printed last, no reason at all.
        job.failureReason = "the engine was ended by signal " + std::to_string(job.engineEnd.signal);
        if (FileSizeOf(job.outputPath) >= 0)
            job.failureReason += "; partial output left at " + job.outputPath;
    } else if (job.state == EngineJob::State::Failed) {
        job.failureReason = job.lastErrorLine.empty()
                                ? "the engine exited with status " + std::to_string(job.engineEnd.exitStatus)
                                : job.lastErrorLine;
    }
}

void CEngineRunner::AbortConversion()
{
    std::thread worker;
    std::shared_ptr<platform::Process> process;
    std::shared_ptr<JobControl> control;
    {
        std::lock_guard<std::mutex> guard(runnerLock);
        engineBusy = false;
        control = currentJob;
        if (control)
            control->aborted = true;
        process = std::move(engineProcess);
        engineProcess.reset();
        worker = std::move(waitThread);
    }
    if (process)
        process->Terminate();
    if (control) {
        // Taking the lock orders this after a worker's check of the flag, so a worker
        // waiting for a message box cannot miss the wake-up.
        { std::lock_guard<std::mutex> guard(control->lock); }
        control->changed.notify_all();
    }
    if (worker.joinable()) {
        // The worker itself may abort (a message handler on its thread); it ends on its own.
        if (worker.get_id() == std::this_thread::get_id())
            worker.detach();
        else
            worker.join();
    }
}

EngineJob CEngineRunner::RunningJob() const
{
    std::lock_guard<std::mutex> guard(runnerLock);
    return runningJob;
}

bool CEngineRunner::WaitForJobEnd(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> guard(runnerLock);
    return jobEnded.wait_until(guard, deadline, [&] { return !currentJob; });
}

bool CEngineRunner::HasEngineProcess() const
{
    std::lock_guard<std::mutex> guard(runnerLock);
    return engineProcess != nullptr;
}

bool CEngineRunner::HasWaitThread() const
{
    std::lock_guard<std::mutex> guard(runnerLock);
    return waitThread.joinable();
}
