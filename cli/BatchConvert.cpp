#include "cli/BatchConvert.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <pthread.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

#include "cli/LineText.h"
#include "conversion/BatchHost.h"
#include "conversion/JobQueue.h"
#include "conversion/JobCommandLine.h"
#include "conversion/JobProgress.h"
#include "base/TimeSizeText.h"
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

// Standard error as the batch uses it. On a terminal the running files' progress lines
// form a block that is redrawn in place and put aside for any other line; elsewhere
// every progress line is a line of its own.
class Terminal {
public:
    Terminal() : interactive(::isatty(STDERR_FILENO) == 1) {}

    // The progress of the file `key` (its place in the batch).
    void Progress(size_t key, const std::string& name, const std::string& figures)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!interactive) {
            std::fprintf(stderr, "%s  %s\n", name.c_str(), figures.c_str());
            std::fflush(stderr);
            return;
        }
        block[key] = {name, figures};
        Erase();
        Draw();
        std::fflush(stderr);
    }

    // The file `key` is over: its progress leaves the block (at the next drawing).
    void Drop(size_t key)
    {
        std::lock_guard<std::mutex> guard(lock);
        block.erase(key);
    }

    void Line(const std::string& text)
    {
        std::lock_guard<std::mutex> guard(lock);
        Erase();
        std::fprintf(stderr, "%s\n", text.c_str());
        Draw();
        std::fflush(stderr);
    }

private:
    // A line wider than the terminal would wrap and could no longer be redrawn: the
    // name is shortened (never below kNameRoom), then the figures' end.
    static std::string Fit(const std::string& name, const std::string& figures, size_t width)
    {
        std::string line = name + "  " + figures;
        if (CodePoints(line) < width)
            return line;
        constexpr size_t kNameRoom = 24;
        const size_t figureRoom = CodePoints(figures) + 5;
        const size_t room = width > figureRoom + kNameRoom ? width - figureRoom : kNameRoom;
        if (CodePoints(name) > room)
            line = CutCodePoints(name, room - 3) + "...  " + figures;
        return CutCodePoints(line, width - 1);
    }

    // Clears the block's lines; the cursor ends where its first line was.
    void Erase()
    {
        for (size_t i = 1; i < drawn; ++i)
            std::fputs("\r\033[K\033[A", stderr);
        if (drawn > 0)
            std::fputs("\r\033[K", stderr);
        drawn = 0;
    }

    // The block, the cursor left at the end of its last line. A block taller than the
    // terminal could not be redrawn either: the rest is counted.
    void Draw()
    {
        winsize size{};
        const bool known = ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0;
        const size_t width = known && size.ws_col > 20 ? size.ws_col : 80;
        const size_t rows = known && size.ws_row > 2 ? size.ws_row - 1u : 23;
        const size_t shown = block.size() <= rows ? block.size() : rows - 1;
        size_t i = 0;
        for (const auto& [key, line] : block) {
            if (i == shown)
                break;
            std::fprintf(stderr, "%s%s", i++ > 0 ? "\n" : "", Fit(line.first, line.second, width).c_str());
        }
        if (shown < block.size())
            std::fprintf(stderr, "\n... and %zu more running", block.size() - shown);
        drawn = i + (shown < block.size() ? 1 : 0);
    }

    std::mutex lock;
    const bool interactive;
    std::map<size_t, std::pair<std::string, std::string>> block;  // name and figures of the running files
    size_t drawn = 0;                                             // lines of the block on the screen
};

std::string FileName(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}


// The batch as standard error shows it: the figures of every running file once a second,
// a line for each file as it ends, and the summary.
class BatchLines {
public:
    using Clock = std::chrono::steady_clock;

    BatchLines(JobQueue& queue, const CMediaProfile& profile, int notProbed)
        : queue(queue), profile(profile), failed(notProbed)
    {
        QObject::connect(&queue, &JobQueue::jobStarted, &queue, [this](int id) { Started(id); });
        QObject::connect(&queue, &JobQueue::startRefused, &queue, [this](int id) {
            terminal.Line(NameOf(id) + ": failed: the job could not be started");
            ++failed;
        });
        QObject::connect(&queue, &JobQueue::jobEnded, &queue, [this](int id) { Ended(id); });
    }

    // When the next running file's figures are due.
    Clock::time_point NextTick() const
    {
        Clock::time_point next = Clock::time_point::max();
        for (const auto& [id, shown] : running)
            next = std::min(next, shown.nextTick);
        return next;
    }

    // The figures of the running files that are due at `now`.
    void Tick(Clock::time_point now)
    {
        for (auto& [id, shown] : running) {
            if (shown.nextTick > now)
                continue;
            const QueuedJob& job = queue.Job(id);
            JobProgress& progress = shown.progress;
            progress.Media(job.doneSeconds, job.totalSeconds > 0 ? job.totalSeconds : TrimmedSeconds(job.source),
                           job.doneSeconds >= 0 ? std::chrono::duration<double>(job.reportedAt - job.startedAt).count()
                                                : -1);
            progress.Tick(shown.estimate, FileSizeOf(job.outputPath));
            shown.nextTick = job.startedAt + std::chrono::seconds(progress.elapsedSeconds + 1);
            terminal.Progress(static_cast<size_t>(id), NameOf(id), Figures(progress));
        }
    }

    // Says the summary over `filesGiven` files; the exit status.
    int Finish(int filesGiven, bool stopped)
    {
        std::string summary = std::to_string(converted) + " of " + std::to_string(filesGiven) + " files converted";
        if (skipped > 0)
            summary += ", " + std::to_string(skipped) + " skipped";
        if (failed > 0)
            summary += ", " + std::to_string(failed) + " failed";
        if (stopped)
            summary = "Stopped: " + summary;
        terminal.Line(summary + ".");
        if (stopped)
            return kExitInterrupted;
        return failed > 0 ? 1 : 0;
    }

private:
    static std::string Name(const std::string& text) { return ForLine(text, Shown::Name); }
    static std::string Text(const std::string& text) { return ForLine(text, Shown::Text); }
    static std::string Figures(const JobProgress& progress)
    {
        return std::to_string(progress.percent) + "%  elapsed " + progress.elapsedText + "  remaining " +
               progress.remainingText + "  " + progress.convertedText + " of " + progress.estimatedText;
    }

    std::string NameOf(int id) const
    {
        return "[" + std::to_string(id + 1) + "/" + std::to_string(queue.Jobs().size()) + "] " +
               Name(FileName(queue.Job(id).source.sourcePath));
    }

    void Started(int id)
    {
        const QueuedJob& job = queue.Job(id);
        if (job.replacesPartial)
            terminal.Line(NameOf(id) + ": replacing the partial output an interrupted run left at " +
                          Name(job.outputPath));
        Running& shown = running[id];
        shown.estimate = static_cast<double>(profile.EstimateOutputSize(job.source));
        shown.progress.Update(shown.estimate, -1);
        shown.nextTick = job.startedAt + std::chrono::seconds(1);
        terminal.Progress(static_cast<size_t>(id), NameOf(id), Figures(shown.progress));
    }

    void Ended(int id)
    {
        const QueuedJob& job = queue.Job(id);
        if (running.erase(id) > 0)
            terminal.Drop(static_cast<size_t>(id));
        if (job.neverTried) {
            EndedUntried(job);
            return;
        }
        const std::string line = NameOf(id);
        const std::string output = Name(job.engine.outputPath);
        if (job.state == QueuedJob::State::Converted || job.state == QueuedJob::State::Warned) {
            ++converted;
            terminal.Line(line + ": done, " + FormatByteSize(FileSizeOf(job.engine.outputPath)) + " -> " + output +
                          (job.engine.warning.empty() ? "" : "; warning: " + Text(job.engine.warning)));
            return;
        }
        if (job.state == QueuedJob::State::Stopped) {
            terminal.Line(line + ": aborted" +
                          (job.engine.outputPath.empty() ? "" : ", partial output left at " + output));
            return;
        }
        ++failed;
        // Nothing can convert without the engine or ffmpeg: said once, not for every
        // file, and no further file is started.
        if (job.engine.nothingCanConvert) {
            if (!halted)
                terminal.Line("clipforge-cli: nothing can be converted: " + Text(job.engine.failureReason));
            halted = true;
            return;
        }
        terminal.Line(line + ": failed: " + Text(job.engine.failureReason));
    }

    // No engine ran for it: skipped, refused, or nothing could convert.
    void EndedUntried(const QueuedJob& job)
    {
        const std::string line = NameOf(job.id);
        if (job.skipped) {
            terminal.Line(line + ": skipped, already converted: " + Name(job.outputPath));
            ++skipped;
        } else if (job.refusal != QueuedJob::Refusal::None) {
            const std::string other = job.otherId >= 0 ? NameOf(job.otherId) : std::string();
            terminal.Line(line + ": failed: " + RefusalText(job, Name, Text, other));
            ++failed;
        } else if (job.state == QueuedJob::State::Failed) {
            ++failed;  // never tried: nothing could convert
        }
    }

    // A running file's figures.
    struct Running {
        double estimate = 0;
        JobProgress progress;
        Clock::time_point nextTick;
    };

    Terminal terminal;
    JobQueue& queue;
    const CMediaProfile& profile;
    std::map<int, Running> running;  // by job
    int converted = 0;
    int skipped = 0;
    int failed = 0;
    bool halted = false;  // nothing can convert; said once
};

}  // namespace

StopSignals::StopSignals()
{
    sigemptyset(&watched);
    // SIGUSR1: our own wake-up at the end. SIGTSTP and SIGCONT: Ctrl-Z and fg, which the
    // engines (in process groups of their own) would not see.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGTSTP, SIGCONT})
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

void StopSignals::OnSuspend(std::function<void(bool)> action)
{
    std::lock_guard<std::mutex> guard(lock);
    onSuspend = std::move(action);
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
        if (signal == SIGTSTP || signal == SIGCONT) {
            {
                std::lock_guard<std::mutex> guard(lock);
                if (onSuspend)
                    onSuspend(signal == SIGTSTP);
            }
            // The engines first, then ourselves, as the terminal asked; fg sends SIGCONT,
            // which wakes us and comes here next.
            if (signal == SIGTSTP)
                ::kill(::getpid(), SIGSTOP);
            continue;
        }
        std::lock_guard<std::mutex> guard(lock);
        stopped = true;
        if (onStop)
            onStop();
    }
}

int ConvertBatch(const std::vector<MediaFile>& sources, int filesGiven, int notProbed, const CMediaProfile& profile,
                 const std::string& outputFolder, const BatchOptions& options, StopSignals& stop)
{
    BatchHost host;
    JobQueue& queue = host.Begin(QueuePolicy::CommandLine(options.skipExisting), options.jobs, sources,
                                 profile.Selected(), outputFolder, options.naming, options.tracks);
    BatchLines lines(queue, profile, notProbed);
    if (options.ended)
        QObject::connect(&queue, &JobQueue::jobEnded, &queue, [&](int id) { options.ended(queue.Job(id)); });
    // Every engine is told at once; each abort waits for its engine to finish the file.
    stop.OnStop([&queue] { queue.Abort(); });
    // A stop that came while the files were probed: nothing starts.
    if (stop.Stopped())
        queue.Abort();
    // Ctrl-Z stops the engines with us; fg lets them go on.
    stop.OnSuspend([&queue](bool suspend) {
        if (suspend)
            queue.Pause();
        else
            queue.Resume();
    });
    struct Unhook {
        StopSignals& stop;
        ~Unhook()
        {
            stop.OnStop(nullptr);
            stop.OnSuspend(nullptr);
        }
    } unhook{stop};

    queue.Start();
    while (!queue.IsFinished()) {
        queue.WaitForEvents(lines.NextTick());
        queue.Pump();
        lines.Tick(std::chrono::steady_clock::now());
    }
    return lines.Finish(filesGiven, stop.Stopped());
}

}  // namespace cli
