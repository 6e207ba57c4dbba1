#include "cli/BatchConvert.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <csignal>
#include <cstdio>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

#include "cli/LineText.h"
#include "conversion/CEngineRunner.h"
#include "conversion/JobProgress.h"
#include "conversion/TimeSizeText.h"
#include "profiles/CMediaProfile.h"

namespace cli {
namespace {

size_t CodePoints(const std::string& text)
{
    size_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

// Keeps the first `keep` code points.
std::string CutCodePoints(const std::string& text, size_t keep)
{
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && count++ == keep)
            return text.substr(0, i);
    }
    return text;
}

// Standard error as the batch uses it: on a terminal the progress line is redrawn in
// place and cleared before any other line; elsewhere every progress line is a line of
// its own.
class Terminal {
public:
    Terminal() : interactive(::isatty(STDERR_FILENO) == 1) {}

    void Progress(const std::string& name, const std::string& figures)
    {
        std::lock_guard<std::mutex> guard(lock);
        std::string line = name + "  " + figures;
        if (!interactive) {
            std::fprintf(stderr, "%s\n", line.c_str());
            std::fflush(stderr);
            return;
        }
        // A line wider than the terminal would wrap and could no longer be redrawn.
        const size_t width = Columns();
        // Too wide: shorten the name (never below kNameRoom) and then the figures' end.
        if (CodePoints(line) >= width) {
            constexpr size_t kNameRoom = 24;
            const size_t figureRoom = CodePoints(figures) + 5;
            const size_t room = width > figureRoom + kNameRoom ? width - figureRoom : kNameRoom;
            if (CodePoints(name) > room)
                line = CutCodePoints(name, room - 3) + "...  " + figures;
            line = CutCodePoints(line, width - 1);
        }
        std::fprintf(stderr, "\r\033[K%s", line.c_str());
        std::fflush(stderr);
        progressShown = true;
    }

    void Line(const std::string& text)
    {
        std::lock_guard<std::mutex> guard(lock);
        ClearProgress();
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
    }

private:
    void ClearProgress()
    {
        if (progressShown)
            std::fputs("\r\033[K", stderr);
        progressShown = false;
    }

    static size_t Columns()
    {
        winsize size{};
        if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 20)
            return size.ws_col;
        return 80;
    }

    std::mutex lock;
    const bool interactive;
    bool progressShown = false;
};

std::string FileName(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The runner's events for the running job, handed from its worker to the batch's
// thread, which waits on them with a deadline.
class JobEvents {
public:
    explicit JobEvents(CEngineRunner& runner)
    {
        QObject::connect(&runner, &CEngineRunner::JobProgress, &runner,
                         [this](int, double done, double total) {
                             std::lock_guard<std::mutex> guard(lock);
                             doneSeconds = done;
                             totalSeconds = total;
                             reportedAt = std::chrono::steady_clock::now();
                         }, Qt::DirectConnection);
        QObject::connect(&runner, &CEngineRunner::JobStarted, &runner,
                         [this](int, const QString& output) {
                             std::lock_guard<std::mutex> guard(lock);
                             outputPath = output.toLocal8Bit().toStdString();
                         }, Qt::DirectConnection);
        QObject::connect(&runner, &CEngineRunner::JobEnded, &runner,
                         [this](const EngineJob& job) {
                             std::lock_guard<std::mutex> guard(lock);
                             ended = std::make_unique<EngineJob>(job);
                             changed.notify_all();
                         }, Qt::DirectConnection);
    }

    void Reset()
    {
        std::lock_guard<std::mutex> guard(lock);
        doneSeconds = -1;
        totalSeconds = 0;
        outputPath.clear();
        ended.reset();
    }

    // The ended job, or null when the deadline came first.
    std::unique_ptr<EngineJob> WaitForEnd(std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait_until(guard, deadline, [&] { return ended != nullptr; });
        return ended ? std::make_unique<EngineJob>(*ended) : nullptr;
    }

    // How far the engine got, and when it said so; the output path it writes.
    void Read(double& done, double& total, std::chrono::steady_clock::time_point& at, std::string& output)
    {
        std::lock_guard<std::mutex> guard(lock);
        done = doneSeconds;
        total = totalSeconds;
        at = reportedAt;
        output = outputPath;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    double doneSeconds = -1;
    double totalSeconds = 0;
    std::chrono::steady_clock::time_point reportedAt;
    std::string outputPath;
    std::unique_ptr<EngineJob> ended;
};

}  // namespace

StopSignals::StopSignals()
{
    sigemptyset(&watched);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1})  // SIGUSR1: our own wake-up at the end
        sigaddset(&watched, signal);
    pthread_sigmask(SIG_BLOCK, &watched, &previous);
    watcher = std::thread([this] { Watch(); });
}

StopSignals::~StopSignals()
{
    finished = true;
    pthread_kill(watcher.native_handle(), SIGUSR1);
    watcher.join();
    // A stop that came in after the last job still ends the program as a stop would.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void StopSignals::OnStop(std::function<void()> action)
{
    std::lock_guard<std::mutex> guard(lock);
    onStop = std::move(action);
}

void StopSignals::Watch()
{
    for (;;) {
        int signal = 0;
        if (sigwait(&watched, &signal) != 0)
            continue;
        if (signal == SIGUSR1) {
            if (finished)
                return;
            continue;
        }
        std::lock_guard<std::mutex> guard(lock);
        stopped = true;
        if (onStop)
            onStop();
    }
}

int ConvertBatch(const std::vector<MediaFile>& sources, int filesGiven, int notProbed, const CMediaProfile& profile,
                 const std::string& outputFolder, StopSignals& stop)
{
    Terminal terminal;
    CEngineRunner runner;
    JobEvents events(runner);
    stop.OnStop([&] { runner.AbortConversion(); });
    struct Unhook {
        StopSignals& stop;
        ~Unhook() { stop.OnStop(nullptr); }
    } unhook{stop};

    const size_t total = sources.size();
    int converted = 0;
    int failed = notProbed;
    for (size_t i = 0; i < total && !stop.Stopped(); ++i) {
        const MediaFile& source = sources[i];
        const std::string name = "[" + std::to_string(i + 1) + "/" + std::to_string(total) + "] " +
                                 ForLine(FileName(source.sourcePath), Shown::Name);
        events.Reset();
        if (!runner.StartJob({static_cast<int>(i), source, profile, outputFolder})) {
            terminal.Line(name + ": failed: the job could not be started");
            ++failed;
            continue;
        }
        // A stop between the check above and the start found nothing to abort.
        if (stop.Stopped())
            runner.AbortConversion();

        JobProgress progress;
        const double estimate = static_cast<double>(profile.EstimateOutputSize(source));
        auto figures = [&] {
            return std::to_string(progress.percent) + "%  elapsed " + progress.elapsedText + "  remaining " +
                   progress.remainingText + "  " + progress.convertedText + " of " + progress.estimatedText;
        };
        progress.Update(estimate, -1);
        terminal.Progress(name, figures());
        const auto started = std::chrono::steady_clock::now();
        std::unique_ptr<EngineJob> ended;
        while (!(ended = events.WaitForEnd(started + std::chrono::seconds(progress.elapsedSeconds + 1)))) {
            double done, length;
            std::chrono::steady_clock::time_point at;
            std::string output;
            events.Read(done, length, at, output);
            progress.Media(done, length > 0 ? length : source.durationSeconds,
                           std::chrono::duration<double>(at - started).count());
            progress.Tick(estimate, FileSizeOf(output));
            terminal.Progress(name, figures());
        }

        const EngineJob& job = *ended;
        const std::string output = ForLine(job.outputPath, Shown::Name);
        if (job.state == EngineJob::State::Converted) {
            ++converted;
            terminal.Line(name + ": done, " + FormatByteSize(FileSizeOf(job.outputPath)) + " -> " + output +
                          (job.warning.empty() ? "" : "; warning: " + ForLine(job.warning, Shown::Text)));
            continue;
        }
        if (job.state == EngineJob::State::Aborted) {
            terminal.Line(name + ": aborted" + (job.outputPath.empty() ? "" : ", partial output left at " + output));
            continue;
        }
        ++failed;
        // Nothing can convert without the engine or ffmpeg: said once, not for every file.
        if (job.nothingCanConvert) {
            terminal.Line("clipforge-cli: nothing can be converted: " + ForLine(job.failureReason, Shown::Text));
            failed += static_cast<int>(total - i - 1);
            break;
        }
        terminal.Line(name + ": failed: " + ForLine(job.failureReason, Shown::Text));
    }

    std::string summary = std::to_string(converted) + " of " + std::to_string(filesGiven) + " files converted";
    if (failed > 0)
        summary += ", " + std::to_string(failed) + " failed";
    if (stop.Stopped())
        summary = "Stopped: " + summary;
    terminal.Line(summary + ".");
    if (stop.Stopped())
        return kExitInterrupted;
    return failed > 0 ? 1 : 0;
}

}  // namespace cli
