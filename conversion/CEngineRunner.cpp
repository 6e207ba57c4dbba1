#include "conversion/CEngineRunner.h"

#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "base/AppNames.h"
#include "base/PathServices.h"
#include "conversion/EngineOutputReader.h"
#include "conversion/JobCommandLine.h"
#include "conversion/JobProgress.h"
#include "engine/EngineProtocol.h"

namespace {

// What the probe found about the job's source, for the engine, which then need not look
// at the file again. Empty when the probe found no stream or not the file's state, or
// for sound of more than two channels, whose layout the engine reads itself (an empty
// value, so that none from our own environment reaches the engine either).
std::vector<std::string> HandedFacts(const MediaFile& source)
{
    const std::string name = std::string(cfengine::protocol::kInputFactsVariable) + "=";
    // The sound's layout is not among the facts: the engine looks at a surround source itself.
    if ((!source.hasVideo && !source.hasAudio) || source.fileBytes < 0 || source.fileTime < 0 ||
        source.audioChannels > 2)
        return {name};
    cfengine::protocol::InputFacts facts;
    facts.size = source.fileBytes;
    facts.mtime = source.fileTime;
    facts.video = source.hasVideo;
    facts.audio = source.hasAudio;
    facts.cover = source.hasCoverArt;
    facts.ms = source.durationSeconds > 0 ? std::llround(source.durationSeconds * 1000.0) : 0;
    return {name + cfengine::protocol::InputFactsText(facts)};
}

std::string EngineMissingReason(const std::string& said)
{
    const std::string engine = app::JoinPath(app::GetDataFolder(), app::kEngineFileName);
    const std::string folderFailed = app::kDataFolderFailedText;
    if (said.compare(0, folderFailed.size(), folderFailed) == 0)
        return kDataFolderReason + said.substr(said.find('\n') + 1);
    return "the conversion engine is missing: " + engine +
           "; reinstall Brevonix Clipforge, or run scripts/run.sh in its source folder, to put it there";
}

// Keeps a stopped job's partial output when it plays; removes it when it does not and
// the engine had claimed it (it is this run's own file, never a user's).
EngineJob::PartialOutput KeepPartialOutput(const std::string& path, bool ours)
{
    using Partial = EngineJob::PartialOutput;
    if (path.empty() || FileSizeOf(path) < 0)
        return Partial::None;
    if (PartialOutputPlayable(path))
        return Partial::Kept;
    if (ours && ::unlink(path.c_str()) == 0)
        return Partial::Removed;
    return Partial::Unplayable;
}

uint64_t BigEndian(const unsigned char* bytes, int count)
{
    uint64_t value = 0;
    for (int k = 0; k < count; ++k)
        value = value << 8 | bytes[k];
    return value;
}

}  // namespace

bool PartialOutputPlayable(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) {
        ::close(fd);
        return false;
    }
    // The top-level boxes of an ISO base media file: size (32 bits, or 1 and 64 bits
    // after the type, or 0 for "to the end") and type. Only the headers are read.
    const uint64_t fileSize = static_cast<uint64_t>(info.st_size);
    bool isoMedia = false;
    bool index = false;
    uint64_t at = 0;
    for (int boxes = 0; boxes < 4096 && at + 8 <= fileSize; ++boxes) {
        unsigned char header[16];
        const ssize_t got = ::pread(fd, header, sizeof header, static_cast<off_t>(at));
        if (got < 8)
            break;
        const std::string type(reinterpret_cast<const char*>(header + 4), 4);
        if (boxes == 0) {
            isoMedia = type == "ftyp";
            if (!isoMedia)
                break;
        }
        if (type == "moov") {
            index = true;
            break;
        }
        uint64_t size = BigEndian(header, 4);
        if (size == 1 && got >= 16)
            size = BigEndian(header + 8, 8);
        if (size < 8)
            break;  // to the end of the file, or broken: nothing follows
        at += size;
    }
    ::close(fd);
    return !isoMedia || index;
}

// What the runner and one worker share.
struct CEngineRunner::JobControl {
    ConversionJob job;
    std::atomic<bool> aborted{false};
};

CEngineRunner::CEngineRunner(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<EngineJob>();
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

bool CEngineRunner::StartJob(ConversionJob job)
{
    std::lock_guard<std::mutex> guard(runnerLock);
    if (currentJob)
        return false;
    runningJob = EngineJob();
    static_cast<MediaFile&>(runningJob) = job.source;
    runningJob.outputPath.clear();
    runningJob.index = job.index;
    runningJob.state = EngineJob::State::Launching;
    auto control = std::make_shared<JobControl>();
    control->job = std::move(job);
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
    const int index = control->job.index;
    std::shared_ptr<platform::Process> process;
    EngineOutcome outcome;
    bool reported = false;  // the last run said how far it got: it had claimed its output
    for (int tries = 1;; ++tries) {
        EngineOutputReader reader([runner, index](const EngineEvent& event) {
            if (event.kind == EngineEvent::Kind::Progress)
                emit runner->JobProgress(index, event.doneSeconds, event.totalSeconds);
        });
        if (!runner->LaunchEngine(*control, reader, process)) {
            runner->FinishJob(control->aborted ? EngineJob::State::Aborted : EngineJob::State::NotLaunched, {}, nullptr);
            return;
        }
        outcome = reader.Finish(process->Wait());
        reported = reader.DoneSeconds() >= 0;
        std::lock_guard<std::mutex> guard(runner->runnerLock);
        runner->runningJob.outputNameTries = tries;
        // The engine touched nothing: a parallel conversion took the name between our
        // choice and the engine's claim. The next free name is chosen anew.
        if (outcome.kind != EngineOutcome::Kind::OutputTaken || control->aborted || tries >= kOutputNameTries ||
            control->job.keepOutputName)
            break;
        control->job.outputPath.clear();
        runner->engineProcess.reset();
        process.reset();
        runner->runningJob.state = EngineJob::State::Launching;
    }
    // An engine that finished before the abort reached it did convert the file.
    const EngineJob::State state = outcome.kind == EngineOutcome::Kind::Converted ? EngineJob::State::Converted
                                   : control->aborted                               ? EngineJob::State::Aborted
                                                                                    : EngineJob::State::Failed;
    runner->FinishJob(state, outcome, process.get(), reported);
}

bool CEngineRunner::LaunchEngine(JobControl& control, EngineOutputReader& reader,
                                 std::shared_ptr<platform::Process>& process)
{
    std::string enginePath;
    // What the path services say becomes the job's reason.
    platform::Notices said;
    if (!app::GetDataFilePath(app::DataFile::Engine, enginePath, said)) {
        std::lock_guard<std::mutex> guard(runnerLock);
        runningJob.failureReason = EngineMissingReason(said.empty() ? std::string() : said.back().text);
        return false;
    }
    // The engine runs in the data folder, also when it is the build tree's.
    const std::string workingFolder = app::GetDataFolder();

    MediaFile job = control.job.source;
    std::function<void()> observer;
    {
        std::lock_guard<std::mutex> guard(runnerLock);
        observer = launchObserver;
    }
    JobCommand command;
    if (control.job.outputPath.empty()) {
        command = BuildJobCommandLine(control.job.profile, control.job.outputFolder, job, PathExists,
                                      control.job.streams);
    } else {
        job.outputPath = control.job.outputPath;
        command = JobCommandFor(control.job.profile, job, control.job.streams);
    }
    if (observer)
        observer();

    // Checked and started under the lock: an abort either comes first and no engine
    // starts, or comes after and finds the engine to terminate.
    std::unique_lock<std::mutex> guard(runnerLock);
    if (control.aborted)
        return false;
    runningJob.outputPath = job.outputPath;
    auto started = std::make_shared<platform::Process>();
    started->SetErrorSink([&reader](std::string_view bytes) { reader.Feed(bytes); });
    started->SetEnvironment(HandedFacts(job));
    const int error = started->Start(enginePath, command.arguments, workingFolder);
    if (error != 0) {
        runningJob.launchError = error;
        runningJob.failureReason =
            "the conversion engine cannot be started: " + enginePath + " (" + std::strerror(error) + ")";
        return false;
    }
    if (suspended)
        ::kill(-started->Id(), SIGSTOP);
    engineProcess = started;
    process = std::move(started);
    runningJob.state = EngineJob::State::Running;
    guard.unlock();
    emit JobStarted(control.job.index, QString::fromLocal8Bit(job.outputPath.c_str()));
    return true;
}

void CEngineRunner::FinishJob(EngineJob::State state, const EngineOutcome& outcome, const platform::Process* process,
                              bool outputClaimed)
{
    EngineJob ended;
    {
        std::lock_guard<std::mutex> guard(runnerLock);
        EngineJob& job = runningJob;
        job.state = state;
        if (process != nullptr) {
            job.engineEnd = process->End();
            job.lastErrorLine = process->LastErrorLine();
        }
        Explain(job, outcome, outputClaimed);
        engineProcess.reset();
        engineBusy = false;
        // Release this worker's own handle, unless an abort has taken it to join it.
        if (waitThread.joinable() && waitThread.get_id() == std::this_thread::get_id())
            waitThread.detach();
        currentJob.reset();
        ended = job;
        jobEnded.notify_all();
    }
    // Outside the lock, so that a receiver may start the next job at once; the runner
    // stays until this worker has left (see the destructor).
    emit JobEnded(ended);
    std::lock_guard<std::mutex> guard(runnerLock);
    --liveWorkers;
    // Under the lock: once it is released the runner may be gone.
    jobEnded.notify_all();
}

void CEngineRunner::Explain(EngineJob& job, const EngineOutcome& outcome, bool outputClaimed)
{
    switch (job.state) {
    case EngineJob::State::Converted: {
        // Status 0 alone is not a converted file.
        const int64_t size = FileSizeOf(job.outputPath);
        if (size <= 0) {
            job.state = EngineJob::State::Failed;
            job.failureReason = size < 0 ? "the engine reported success but left no output"
                                         : "the engine reported success but left an empty output";
        } else {
            job.warning = outcome.warning;
        }
        break;
    }
    case EngineJob::State::NotLaunched:
        job.nothingCanConvert = true;
        if (job.failureReason.empty())
            job.failureReason = "the conversion engine could not be started";
        break;
    case EngineJob::State::Failed:
        job.failureReason = outcome.reason;
        job.nothingCanConvert = outcome.kind == EngineOutcome::Kind::NoFfmpeg;
        // A stopped engine leaves what it wrote; say where, or that it went.
        if (outcome.kind == EngineOutcome::Kind::Stopped) {
            job.partialOutput = KeepPartialOutput(job.outputPath, outputClaimed);
            if (job.partialOutput == EngineJob::PartialOutput::Kept)
                job.failureReason += "; partial output left at " + job.outputPath;
            else if (job.partialOutput == EngineJob::PartialOutput::Removed)
                job.failureReason += "; the partial output could not be played and was removed";
            else if (job.partialOutput == EngineJob::PartialOutput::Unplayable)
                job.failureReason += "; the partial output left at " + job.outputPath + " cannot be played";
        }
        break;
    case EngineJob::State::Aborted:
        job.partialOutput = KeepPartialOutput(job.outputPath, outputClaimed);
        break;
    default:
        break;
    }
}

void CEngineRunner::RequestAbort()
{
    std::shared_ptr<platform::Process> process;
    {
        std::lock_guard<std::mutex> guard(runnerLock);
        if (currentJob)
            currentJob->aborted = true;
        process = engineProcess;
    }
    if (process)
        process->Terminate();
}

void CEngineRunner::Suspend(bool stop)
{
    std::lock_guard<std::mutex> guard(runnerLock);
    suspended = stop;
    // The engine runs in a process group of its own with its ffmpeg: one signal reaches both.
    if (engineProcess && engineProcess->Started() && engineProcess->Id() > 0)
        ::kill(-engineProcess->Id(), stop ? SIGSTOP : SIGCONT);
}

void CEngineRunner::AbortConversion()
{
    std::thread worker;
    std::shared_ptr<platform::Process> process;
    {
        std::lock_guard<std::mutex> guard(runnerLock);
        engineBusy = false;
        if (currentJob)
            currentJob->aborted = true;
        process = std::move(engineProcess);
        engineProcess.reset();
        worker = std::move(waitThread);
    }
    if (process)
        process->Terminate();
    if (worker.joinable()) {
        // The worker itself may abort (a receiver on its thread); it ends on its own.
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
    return jobEnded.wait_until(guard, deadline, [&] { return !currentJob && liveWorkers == 0; });
}

bool CEngineRunner::IsStopping() const
{
    std::lock_guard<std::mutex> guard(runnerLock);
    return currentJob && currentJob->aborted;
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
