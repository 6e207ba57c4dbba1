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
#include "cli/OutputMarker.h"
#include "conversion/CEngineRunner.h"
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

std::string SecondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

// One engine runner and the job it runs.
struct JobSlot {
    // Written by the runner's worker, read by the batch's thread, under `lock`.
    std::mutex lock;
    double doneSeconds = -1;
    double totalSeconds = 0;
    std::chrono::steady_clock::time_point reportedAt;
    std::string outputPath;
    std::unique_ptr<OutputMarker> marker;

    // The batch's thread only.
    bool busy = false;
    size_t source = 0;
    std::string name;  // "[i/n] file"
    double estimate = 0;
    JobProgress progress;
    std::chrono::steady_clock::time_point started, nextTick;

    // Last, so that it goes first: its worker reports into the fields above.
    CEngineRunner runner;
};

// Jobs that ended, handed from the runners' workers to the batch's thread.
class EndedJobs {
public:
    void Add(JobSlot* slot, const EngineJob& job)
    {
        std::lock_guard<std::mutex> guard(lock);
        ended.emplace_back(slot, job);
        changed.notify_all();
    }

    // What ended until the deadline (nothing when it passed first).
    std::deque<std::pair<JobSlot*, EngineJob>> Wait(std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait_until(guard, deadline, [&] { return !ended.empty(); });
        std::deque<std::pair<JobSlot*, EngineJob>> taken;
        taken.swap(ended);
        return taken;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::pair<JobSlot*, EngineJob>> ended;
};

void Connect(JobSlot& slot, EndedJobs& ended)
{
    CEngineRunner& runner = slot.runner;
    QObject::connect(&runner, &CEngineRunner::JobProgress, &runner,
                     [&slot](int, double done, double total) {
                         std::lock_guard<std::mutex> guard(slot.lock);
                         slot.doneSeconds = done;
                         slot.totalSeconds = total;
                         slot.reportedAt = std::chrono::steady_clock::now();
                         // The engine made the output before ffmpeg could report: the file
                         // at its name is this run's from here on.
                         if (slot.marker)
                             slot.marker->RecordOutput();
                     }, Qt::DirectConnection);
    QObject::connect(&runner, &CEngineRunner::JobStarted, &runner,
                     [&slot](int, const QString& output) {
                         std::lock_guard<std::mutex> guard(slot.lock);
                         slot.outputPath = output.toLocal8Bit().toStdString();
                     }, Qt::DirectConnection);
    QObject::connect(&runner, &CEngineRunner::JobEnded, &runner,
                     [&slot, &ended](const EngineJob& job) { ended.Add(&slot, job); }, Qt::DirectConnection);
}

// What --skip-existing makes of a source whose plain output name is known.
struct OutputCheck {
    enum class Verdict { Convert, Skip, Refuse } verdict = Verdict::Convert;
    std::string text;  // Skip, Refuse: why; Convert: a note, or empty
};

// Decides with the output's marker held. Nothing is removed that is not provably this
// program's: a partial output is replaced only when the marker of an interrupted run
// names that very file.
OutputCheck CheckOutput(OutputMarker& marker, const std::string& output, const MediaFile& source,
                        const BatchOptions& options)
{
    using Verdict = OutputCheck::Verdict;
    const std::string shown = ForLine(output, Shown::Name);
    const std::string removeIt = "; left alone (remove it to convert again)";
    std::string error;
    switch (marker.Take(output, source.sourcePath, error)) {
    case OutputMarker::Taken::Busy:
        return {Verdict::Refuse, "another run is converting it into " + shown + " right now"};
    case OutputMarker::Taken::Foreign:
        return {Verdict::Refuse, ForLine(OutputMarker::PathFor(output), Shown::Name) +
                                     " is in the way and is not a marker of clipforge-cli; nothing was touched"};
    case OutputMarker::Taken::Failed:
        return {Verdict::Refuse, ForLine(error, Shown::Text)};
    case OutputMarker::Taken::Interrupted:
        if (PathExists(output)) {
            if (!marker.HoldsOutput()) {
                // Kept, so that every later run says the same.
                marker.Release();
                return {Verdict::Refuse, shown + " may be the partial output of an interrupted run, but not one "
                                                 "that is provably this program's" + removeIt};
            }
            if (::unlink(output.c_str()) != 0) {
                const std::string why = std::strerror(errno);
                marker.Release();
                return {Verdict::Refuse, "cannot replace the partial output an interrupted run left at " + shown +
                                             ": " + why};
            }
            if (!marker.Restart(error))
                return {Verdict::Refuse, ForLine(error, Shown::Text)};
            return {Verdict::Convert, "replacing the partial output an interrupted run left at " + shown};
        }
        if (!marker.Restart(error))
            return {Verdict::Refuse, ForLine(error, Shown::Text)};
        return {};
    case OutputMarker::Taken::Fresh:
        break;
    }
    if (!PathExists(output))
        return {};
    // No marker: left by a finished run, or by someone else. Whole or not, it is never
    // touched; the media length tells which to say.
    marker.Remove();
    const double whole = source.durationSeconds;
    const double length = options.mediaSeconds ? options.mediaSeconds(output) : -1;
    if (length < 0)
        return {Verdict::Refuse, shown + " is there, but the media library finds no media in it" + removeIt};
    if (whole > 0 && length < whole - std::max(1.0, whole * 0.01))
        return {Verdict::Refuse, shown + " is there, but holds only " + SecondsText(length) + " of the source's " +
                                     SecondsText(whole) + " (not a finished conversion)" + removeIt};
    return {Verdict::Skip, "skipped, already converted: " + shown};
}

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
                 const std::string& outputFolder, const BatchOptions& options, StopSignals& stop)
{
    using Clock = std::chrono::steady_clock;
    Terminal terminal;
    const size_t total = sources.size();
    EndedJobs endedJobs;
    std::vector<std::unique_ptr<JobSlot>> jobSlots;
    const size_t jobs = std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(std::max(options.jobs, 1)), total));
    for (size_t i = 0; i < jobs; ++i) {
        jobSlots.push_back(std::make_unique<JobSlot>());
        Connect(*jobSlots.back(), endedJobs);
    }
    // Every engine is told at once; each abort waits for its engine to finish the file.
    stop.OnStop([&] {
        std::vector<std::thread> aborts;
        for (auto& slot : jobSlots) {
            try {
                aborts.emplace_back([&slot] { slot->runner.AbortConversion(); });
            } catch (const std::system_error&) {
                slot->runner.AbortConversion();
            }
        }
        for (std::thread& abort : aborts)
            abort.join();
    });
    struct Unhook {
        StopSignals& stop;
        ~Unhook() { stop.OnStop(nullptr); }
    } unhook{stop};

    // The names handed out so far, with the source each went to. Never handed out twice,
    // not even after a failure freed one: the names do not depend on the timing.
    std::map<std::string, size_t> namedFor;
    const std::string extension = profile.GetExtension();
    size_t next = 0;
    size_t running = 0;
    int converted = 0;
    int skipped = 0;
    int failed = notProbed;
    bool halted = false;  // nothing can convert; said once
    auto nameOf = [&](size_t i) {
        return "[" + std::to_string(i + 1) + "/" + std::to_string(total) + "] " +
               ForLine(FileName(sources[i].sourcePath), Shown::Name);
    };
    auto figures = [](const JobProgress& progress) {
        return std::to_string(progress.percent) + "%  elapsed " + progress.elapsedText + "  remaining " +
               progress.remainingText + "  " + progress.convertedText + " of " + progress.estimatedText;
    };

    auto start = [&](JobSlot& slot, size_t i) {
        const MediaFile& source = sources[i];
        const std::string name = nameOf(i);
        ConversionJob job;
        job.index = static_cast<int>(i);
        job.source = source;
        job.profile = profile;
        job.outputFolder = outputFolder;
        std::unique_ptr<OutputMarker> marker;
        if (options.skipExisting) {
            job.outputPath = ChooseOutputPath(outputFolder, source.sourcePath, extension,
                                              [](const std::string&) { return false; });
            job.keepOutputName = true;
            const auto holder = namedFor.find(job.outputPath);
            if (holder != namedFor.end()) {
                terminal.Line(name + ": failed: its output " + ForLine(job.outputPath, Shown::Name) +
                              " is also that of " + nameOf(holder->second) +
                              "; give one of them an output folder of its own");
                ++failed;
                return;
            }
            namedFor.emplace(job.outputPath, i);
            marker = std::make_unique<OutputMarker>();
            const OutputCheck check = CheckOutput(*marker, job.outputPath, source, options);
            if (check.verdict == OutputCheck::Verdict::Skip) {
                terminal.Line(name + ": " + check.text);
                ++skipped;
                return;
            }
            if (check.verdict == OutputCheck::Verdict::Refuse) {
                terminal.Line(name + ": failed: " + check.text);
                ++failed;
                return;
            }
            if (!check.text.empty())
                terminal.Line(name + ": " + check.text);
        } else {
            job.outputPath = ChooseOutputPath(outputFolder, source.sourcePath, extension, [&](const std::string& path) {
                return namedFor.count(path) > 0 || PathExists(path);
            });
            namedFor.emplace(job.outputPath, i);
        }
        {
            std::lock_guard<std::mutex> guard(slot.lock);
            slot.doneSeconds = -1;
            slot.totalSeconds = 0;
            slot.outputPath.clear();
            slot.marker = std::move(marker);
        }
        if (!slot.runner.StartJob(std::move(job))) {
            terminal.Line(name + ": failed: the job could not be started");
            ++failed;
            std::lock_guard<std::mutex> guard(slot.lock);
            if (slot.marker)
                slot.marker->Remove();
            slot.marker.reset();
            return;
        }
        // A stop between the check before the start and the start found nothing to abort.
        if (stop.Stopped())
            slot.runner.AbortConversion();
        slot.busy = true;
        ++running;
        slot.source = i;
        slot.name = name;
        slot.estimate = static_cast<double>(profile.EstimateOutputSize(source));
        slot.progress = JobProgress();
        slot.progress.Update(slot.estimate, -1);
        slot.started = Clock::now();
        slot.nextTick = slot.started + std::chrono::seconds(1);
        terminal.Progress(i, name, figures(slot.progress));
    };

    auto finish = [&](JobSlot& slot, const EngineJob& job) {
        slot.busy = false;
        --running;
        terminal.Drop(slot.source);
        std::unique_ptr<OutputMarker> marker;
        {
            std::lock_guard<std::mutex> guard(slot.lock);
            marker = std::move(slot.marker);
        }
        // A partial output that is provably ours keeps its marker, so that a later
        // --skip-existing run replaces it; otherwise the marker has nothing to say.
        if (marker && (job.state == EngineJob::State::Converted || !marker->HoldsOutput()))
            marker->Remove();

        const std::string& name = slot.name;
        const std::string output = ForLine(job.outputPath, Shown::Name);
        if (job.state == EngineJob::State::Converted) {
            ++converted;
            terminal.Line(name + ": done, " + FormatByteSize(FileSizeOf(job.outputPath)) + " -> " + output +
                          (job.warning.empty() ? "" : "; warning: " + ForLine(job.warning, Shown::Text)));
            return;
        }
        if (job.state == EngineJob::State::Aborted) {
            terminal.Line(name + ": aborted" + (job.outputPath.empty() ? "" : ", partial output left at " + output));
            return;
        }
        ++failed;
        // Nothing can convert without the engine or ffmpeg: said once, not for every
        // file, and no further file is started.
        if (job.nothingCanConvert) {
            if (!halted)
                terminal.Line("clipforge-cli: nothing can be converted: " + ForLine(job.failureReason, Shown::Text));
            halted = true;
            return;
        }
        terminal.Line(name + ": failed: " + ForLine(job.failureReason, Shown::Text));
    };

    for (;;) {
        for (auto& slot : jobSlots) {
            while (!slot->busy && !halted && !stop.Stopped() && next < total)
                start(*slot, next++);
        }
        if (running == 0)
            break;
        Clock::time_point deadline = Clock::time_point::max();
        for (auto& slot : jobSlots)
            if (slot->busy)
                deadline = std::min(deadline, slot->nextTick);
        for (auto& [slot, job] : endedJobs.Wait(deadline))
            finish(*slot, job);
        const Clock::time_point now = Clock::now();
        for (auto& slot : jobSlots) {
            if (!slot->busy || slot->nextTick > now)
                continue;
            double done, length;
            Clock::time_point at;
            std::string output;
            {
                std::lock_guard<std::mutex> guard(slot->lock);
                done = slot->doneSeconds;
                length = slot->totalSeconds;
                at = slot->reportedAt;
                output = slot->outputPath;
            }
            JobProgress& progress = slot->progress;
            progress.Media(done, length > 0 ? length : sources[slot->source].durationSeconds,
                           std::chrono::duration<double>(at - slot->started).count());
            progress.Tick(slot->estimate, FileSizeOf(output));
            slot->nextTick = slot->started + std::chrono::seconds(progress.elapsedSeconds + 1);
            terminal.Progress(slot->source, slot->name, figures(progress));
        }
    }
    if (halted)
        failed += static_cast<int>(total - next);

    std::string summary = std::to_string(converted) + " of " + std::to_string(filesGiven) + " files converted";
    if (skipped > 0)
        summary += ", " + std::to_string(skipped) + " skipped";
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
