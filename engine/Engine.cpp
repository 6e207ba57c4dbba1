#include "Engine.h"

#include "AmrEncoder.h"
#include "ChildProcess.h"
#include "CommandLine.h"
#include "Translation.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <dirent.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace cfengine {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kStopGrace{2000};
// The signal the engine asks for when its caller ends (see RunEngine).
constexpr int kCallerEnded = SIGUSR2;

std::string EscapeControls(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b != 0x7f) {
            out += c;
            continue;
        }
        static const char hex[] = "0123456789abcdef";
        switch (b) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case 0x1b: out += "\\e"; break;
        default: out += std::string("\\x") + hex[b >> 4] + hex[b & 15];
        }
    }
    return out;
}

// "00:01:02.50" -> 62.5; negative when the text is no such time.
double ParseClock(const std::string& text)
{
    int h = 0, m = 0;
    double sec = 0;
    char tail = 0;
    if (text.empty() || text[0] == '-' || std::sscanf(text.c_str(), "%d:%d:%lf%c", &h, &m, &sec, &tail) < 3)
        return -1;
    return h * 3600.0 + m * 60.0 + sec;
}

// Standard error: ffmpeg's log passes through unchanged, the engine's own lines start
// with "cfengine: " and always begin on a fresh line.
class Log {
public:
    void Relay(const char* data, size_t n)
    {
        if (n == 0)
            return;
        WriteAll(data, n);
        atLineStart_ = data[n - 1] == '\n';
    }
    // One line whatever the text holds: a file name with a line break or an escape
    // character cannot forge a line or reach the terminal as a control sequence.
    void Line(const std::string& text)
    {
        std::string line = (atLineStart_ ? "" : "\n") + std::string("cfengine: ") + EscapeControls(text) + "\n";
        WriteAll(line.data(), line.size());
        atLineStart_ = true;
    }

private:
    static void WriteAll(const char* data, size_t n)
    {
        while (n > 0) {
            const ssize_t w = ::write(STDERR_FILENO, data, n);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return;  // a closed standard error must not stop the conversion
            data += w;
            n -= static_cast<size_t>(w);
        }
    }
    bool atLineStart_ = true;
};

// The last lines of a child's log, to name the cause of a failure.
class LineTail {
public:
    void Feed(const char* data, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            const char c = data[i];
            if (c == '\n' || c == '\r')
                Flush();
            else if (current_.size() < 1000)
                current_ += c;
        }
    }
    // The line that names the cause: the last one that reads like an error; when that
    // is only ffmpeg's summary ("Error initializing output stream ..."), the component's
    // own message before it.
    std::string Reason()
    {
        Flush();
        std::vector<std::string> lines;
        for (const std::string& l : lines_)
            if (l.compare(0, 6, "frame=") != 0 && l.compare(0, 5, "size=") != 0 &&
                l.compare(0, 6, "video:") != 0 && l != "Conversion failed!" &&
                l.find("Exiting normally") == std::string::npos)
                lines.push_back(l);
        if (lines.empty())
            return {};
        for (size_t i = lines.size(); i-- > 0;) {
            if (!LooksLikeError(lines[i]))
                continue;
            if (IsSummary(lines[i])) {
                for (size_t j = i; j-- > 0 && i - j <= 6;)
                    if (lines[j].size() > 1 && lines[j][0] == '[' && lines[j].find(" @ 0x") != std::string::npos)
                        return WithoutContext(lines[j]);
            }
            return WithoutContext(lines[i]);
        }
        return WithoutContext(lines.back());
    }

private:
    static bool LooksLikeError(const std::string& line)
    {
        static const char* const keys[] = {"error", "invalid", "not valid", "failed", "no such",
                                           "denied", "no space", "too large", "unknown",
                                           "not supported", "unsupported", "could not", "cannot",
                                           "can't", "unable", "not found", "does not contain",
                                           "empty", "matches no streams", "not currently"};
        std::string lower = line;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const char* k : keys)
            if (lower.find(k) != std::string::npos)
                return true;
        return false;
    }
    static bool IsSummary(const std::string& line)
    {
        return line.compare(0, 32, "Error initializing output stream") == 0 ||
               line.compare(0, 22, "Could not write header") == 0 ||
               line.compare(0, 27, "Error while opening encoder") == 0;
    }
    // "[h263 @ 0x55cf...] The specified..." -> "h263: The specified..."
    static std::string WithoutContext(const std::string& line)
    {
        if (line.size() > 2 && line[0] == '[') {
            const auto at = line.find(" @ 0x");
            const auto close = line.find("] ");
            if (at != std::string::npos && close != std::string::npos && at < close)
                return line.substr(1, at - 1) + ": " + line.substr(close + 2);
        }
        return line;
    }
    void Flush()
    {
        const auto first = current_.find_first_not_of(" \t");
        if (first != std::string::npos) {
            ReadTimes(current_.substr(first));
            // ffmpeg 5.1 reports a failed trailer or close (a full disk at the end of the
            // file) but still exits with 0 unless -xerror is given, which would also stop
            // at every damaged source frame; so the engine watches for these itself.
            if (writeError_.empty() && (current_.compare(first, 21, "Error writing trailer") == 0 ||
                                        current_.compare(first, 18, "Error closing file") == 0))
                writeError_ = current_.substr(first);
            lines_.push_back(current_.substr(first));
            if (lines_.size() > 40)
                lines_.pop_front();
        }
        current_.clear();
    }
    // The declared length of each input ("Input #N" ... "Duration: ...") and the
    // last "time=" of the progress lines: how far the output got.
    void ReadTimes(const std::string& line)
    {
        if (line.compare(0, 7, "Input #") == 0)
            currentInput_ = std::atoi(line.c_str() + 7);
        else if (line.compare(0, 10, "Duration: ") == 0 && currentInput_ >= 0 && durations_.count(currentInput_) == 0)
            durations_[currentInput_] = ParseClock(line.substr(10, line.find(',') - 10));
        const auto at = line.rfind("time=");
        if (at != std::string::npos && (line.compare(0, 6, "frame=") == 0 || line.compare(0, 5, "size=") == 0)) {
            const double t = ParseClock(line.substr(at + 5, line.find(' ', at) - at - 5));
            if (t >= 0)
                lastTime_ = t;
        }
    }
    std::string current_;
    std::deque<std::string> lines_;
    std::string writeError_;
    int currentInput_ = -1;
    std::map<int, double> durations_;
    double lastTime_ = -1;

public:
    // Seconds, or a negative value when the log did not say.
    double InputDuration(int index)
    {
        Flush();
        const auto it = durations_.find(index);
        return it == durations_.end() ? -1 : it->second;
    }
    double LastTime()
    {
        Flush();
        return lastTime_;
    }

    const std::string& WriteError()
    {
        Flush();
        return writeError_;
    }
};

// ffmpeg's -progress output: blocks of "key=value" lines, each ending with
// "progress=continue" or, after the last, "progress=end".
class ProgressFeed {
public:
    void Feed(const char* data, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            if (data[i] != '\n') {
                if (line_.size() < 200)
                    line_ += data[i];
                continue;
            }
            if (line_.compare(0, 12, "out_time_us=") == 0) {
                // "N/A" until the first packet is written.
                char* end = nullptr;
                const long long us = std::strtoll(line_.c_str() + 12, &end, 10);
                if (end != line_.c_str() + 12)
                    doneMs_ = std::max<int64_t>(doneMs_, us / 1000);
            } else if (line_.compare(0, 9, "progress=") == 0) {
                news_ = sawBlock_ = true;
                ended_ = line_ == "progress=end";
            }
            line_.clear();
        }
    }
    // Whether a block ended since the last call.
    bool TakeNews() { return std::exchange(news_, false); }
    bool SawBlock() const { return sawBlock_; }
    bool Ended() const { return ended_; }
    int64_t DoneMs() const { return doneMs_; }

private:
    std::string line_;
    int64_t doneMs_ = 0;
    bool news_ = false;
    bool sawBlock_ = false;
    bool ended_ = false;
};

// The engine's progress lines: at most protocol::kProgressPerSecond in any one second.
// The lines while the run goes on leave one place in every second for the last one,
// which always comes, so that the reader learns how far the output got in the end.
class ProgressReport {
public:
    explicit ProgressReport(Log& log) : log_(log) {}

    void Offer(int64_t doneMs, int64_t totalMs)
    {
        if (finished_)
            return;
        const auto now = Clock::now();
        while (!recent_.empty() && now - recent_.front() >= std::chrono::seconds(1))
            recent_.pop_front();
        if (recent_.size() + 1 >= static_cast<size_t>(protocol::kProgressPerSecond))
            return;
        recent_.push_back(now);
        Write(doneMs, totalMs);
    }
    void Finish(int64_t doneMs, int64_t totalMs)
    {
        if (finished_)
            return;
        finished_ = true;
        if (doneMs != lastDone_ || totalMs != lastTotal_)
            Write(doneMs, totalMs);
    }

private:
    void Write(int64_t doneMs, int64_t totalMs)
    {
        lastDone_ = doneMs;
        lastTotal_ = totalMs;
        log_.Line(protocol::ProgressText(doneMs, totalMs));
    }
    Log& log_;
    std::deque<Clock::time_point> recent_;
    int64_t lastDone_ = -1;
    int64_t lastTotal_ = -1;
    bool finished_ = false;
};

struct Running {
    ChildProcess proc;
    std::string label;
    bool relay = true;        // false: the log is kept, not shown
    bool exited = false;
    int status = 0;
    bool stoppedByEngine = false;
    LineTail tail;
    std::string captured;
    int progressFd = -1;                 // the read end of its -progress pipe, if any
    ProgressFeed progress;
    ProgressReport* report = nullptr;    // where its progress goes

    // The source's declared length (input 0), 0 when the log did not say.
    int64_t SourceMs()
    {
        const double seconds = tail.InputDuration(0);
        return seconds > 0 ? std::llround(seconds * 1000) : 0;
    }

    bool Succeeded() const { return exited && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
    std::string Failure()
    {
        if (exited && WIFSIGNALED(status))
            return label + " was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
                   strsignal(WTERMSIG(status)) + ")";
        std::string reason = tail.Reason();
        if (reason.empty())
            reason = "exit status " + std::to_string(exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return reason;
    }
};

void SetNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Feeds the AMR stream: s16le samples from the audio decoder in, storage-format
// AMR frames out to the muxing ffmpeg.
struct AmrPump {
    int pcmFd = -1;
    int amrFd = -1;
    std::unique_ptr<AmrEncoder> encoder;
    std::string pcm;
    std::string out = AmrEncoder::kStorageHeader;
    size_t outPos = 0;
    bool pcmEnded = false;
    bool failed = false;
    static constexpr size_t kFrameBytes = AmrEncoder::kSamplesPerFrame * 2;
    static constexpr size_t kMaxPending = 256 * 1024;

    size_t Pending() const { return out.size() - outPos; }

    void EncodeWhole()
    {
        size_t used = 0;
        int16_t frame[AmrEncoder::kSamplesPerFrame];
        while (pcm.size() - used >= kFrameBytes) {
            std::memcpy(frame, pcm.data() + used, kFrameBytes);
            if (!encoder->EncodeFrame(frame, out))
                failed = true;
            used += kFrameBytes;
        }
        pcm.erase(0, used);
        if (outPos > 65536) {
            out.erase(0, outPos);
            outPos = 0;
        }
    }
    void FinishPartialFrame()
    {
        if (!pcm.empty()) {
            pcm.resize(kFrameBytes, '\0');
            EncodeWhole();
        }
    }
};

class Supervisor {
public:
    Supervisor(int signalFd, Log& log) : signalFd_(signalFd), log_(log) {}

    // progressFd: the read end of the run's -progress pipe, reported to `report`.
    Running& Add(ChildProcess proc, const std::string& label, bool relay, int progressFd = -1,
                 ProgressReport* report = nullptr)
    {
        auto r = std::make_unique<Running>();
        r->proc = proc;
        r->label = label;
        r->relay = relay;
        r->progressFd = progressFd;
        r->report = report;
        SetNonBlocking(proc.stderrFd);
        if (progressFd >= 0)
            SetNonBlocking(progressFd);
        children_.push_back(std::move(r));
        return *children_.back();
    }

    void SetPump(AmrPump* pump, Running* decoder, Running* muxer)
    {
        pump_ = pump;
        decoder_ = decoder;
        muxer_ = muxer;
        SetNonBlocking(pump->pcmFd);
        SetNonBlocking(pump->amrFd);
    }

    // Runs until every child has ended and its log is read. Returns the signal that
    // stopped the run, or 0.
    int Run()
    {
        while (!Finished()) {
            std::vector<pollfd> fds;
            fds.push_back({signalFd_, POLLIN, 0});
            std::vector<Running*> logOwners;
            for (auto& c : children_)
                if (c->proc.stderrFd >= 0) {
                    fds.push_back({c->proc.stderrFd, POLLIN, 0});
                    logOwners.push_back(c.get());
                }
            // After the logs: a run's log is read before its progress.
            std::vector<Running*> progressOwners;
            for (auto& c : children_)
                if (c->progressFd >= 0) {
                    fds.push_back({c->progressFd, POLLIN, 0});
                    progressOwners.push_back(c.get());
                }
            int pcmIndex = -1, amrIndex = -1;
            if (pump_) {
                if (pump_->pcmFd >= 0 && pump_->Pending() < AmrPump::kMaxPending) {
                    pcmIndex = static_cast<int>(fds.size());
                    fds.push_back({pump_->pcmFd, POLLIN, 0});
                }
                if (pump_->amrFd >= 0 && pump_->Pending() > 0) {
                    amrIndex = static_cast<int>(fds.size());
                    fds.push_back({pump_->amrFd, POLLOUT, 0});
                }
            }

            int timeout = -1;
            const auto now = Clock::now();
            if (stopSignal_ != 0 && !killed_)
                timeout = static_cast<int>(std::max<long long>(
                    0, std::chrono::duration_cast<std::chrono::milliseconds>(killAt_ - now).count()));
            if (AllExited()) {
                // A log pipe that stays open after its writer ended (a grandchild kept
                // it) must not hold the engine.
                if (logGraceUntil_ == Clock::time_point{})
                    logGraceUntil_ = now + std::chrono::milliseconds(200);
                const long long left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(logGraceUntil_ - now).count();
                if (left <= 0) {
                    for (auto& c : children_) {
                        CloseFd(c->proc.stderrFd);
                        CloseFd(c->progressFd);
                    }
                    continue;
                }
                timeout = timeout < 0 ? static_cast<int>(left) : std::min<int>(timeout, static_cast<int>(left));
            }

            const int ready = ::poll(fds.data(), fds.size(), timeout);
            if (ready < 0 && errno != EINTR)
                break;

            if (ready > 0) {
                if (fds[0].revents)
                    ReadSignals();
                for (size_t i = 0; i < logOwners.size(); ++i)
                    if (fds[i + 1].revents)
                        ReadLog(*logOwners[i]);
                for (size_t i = 0; i < progressOwners.size(); ++i)
                    if (fds[i + 1 + logOwners.size()].revents)
                        ReadProgress(*progressOwners[i]);
                if (pcmIndex >= 0 && fds[pcmIndex].revents)
                    ReadPcm();
                if (amrIndex >= 0 && fds[amrIndex].revents)
                    WriteAmr();
            }
            if (pump_ && pump_->pcmEnded && pump_->Pending() == 0)
                CloseFd(pump_->amrFd);
            Reap();
            if (stopSignal_ != 0 && !killed_ && Clock::now() >= killAt_)
                KillAll(SIGKILL);
        }
        if (pump_) {
            CloseFd(pump_->pcmFd);
            CloseFd(pump_->amrFd);
        }
        // A run that ended without its last block (killed, or its pipe closed early)
        // still reports how far it got.
        for (auto& c : children_)
            if (c->report && c->progress.SawBlock())
                c->report->Finish(c->progress.DoneMs(), c->SourceMs());
        return stopSignal_;
    }

    int StopSignal() const { return stopSignal_; }

private:
    bool AllExited() const
    {
        return std::all_of(children_.begin(), children_.end(), [](const auto& c) { return c->exited; });
    }
    bool Finished() const
    {
        return std::all_of(children_.begin(), children_.end(), [](const auto& c) {
            return c->exited && c->proc.stderrFd < 0 && c->progressFd < 0;
        });
    }

    void ReadSignals()
    {
        signalfd_siginfo info;
        while (::read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            const int sig = static_cast<int>(info.ssi_signo);
            if (sig == SIGCHLD)
                continue;  // Reap() runs after every wake-up
            // The caller's end stops the run like SIGTERM. It comes once per thread of
            // the dying caller, so its repeats never count as a second, harder stop.
            if (sig == kCallerEnded && stopSignal_ != 0)
                continue;
            if (stopSignal_ == 0) {
                stopSignal_ = sig == kCallerEnded ? SIGTERM : sig;
                // ffmpeg ends cleanly on one SIGTERM and writes the file's end (its
                // index), so the partial file stays playable; a second signal would make
                // it skip that. What has not ended within the grace time is killed.
                killAt_ = Clock::now() + kStopGrace;
                for (auto& c : children_)
                    c->stoppedByEngine = true;
                Signal(SIGTERM);
                if (pump_) {
                    CloseFd(pump_->pcmFd);
                    CloseFd(pump_->amrFd);
                }
            } else {
                KillAll(SIGKILL);
            }
        }
    }

    void Signal(int sig)
    {
        for (auto& c : children_)
            if (!c->exited)
                ::kill(c->proc.pid, sig);
    }
    void KillAll(int sig)
    {
        Signal(sig);
        killed_ = true;
    }

    void Reap()
    {
        for (auto& c : children_) {
            if (c->exited)
                continue;
            int status = 0;
            const pid_t r = ::waitpid(c->proc.pid, &status, WNOHANG);
            if (r == c->proc.pid) {
                c->exited = true;
                c->status = status;
                if (c.get() == muxer_ && pump_ && (pump_->amrFd >= 0 || pump_->pcmFd >= 0)) {
                    // Nobody reads the AMR stream any more: stop producing it.
                    CloseFd(pump_->amrFd);
                    CloseFd(pump_->pcmFd);
                    StopDecoder();
                }
            }
        }
    }

    void StopDecoder()
    {
        if (decoder_ && !decoder_->exited) {
            decoder_->stoppedByEngine = true;
            ::kill(decoder_->proc.pid, SIGTERM);
        }
    }

    void ReadLog(Running& c)
    {
        char buf[16384];
        for (;;) {
            const ssize_t n = ::read(c.proc.stderrFd, buf, sizeof buf);
            if (n > 0) {
                c.tail.Feed(buf, static_cast<size_t>(n));
                if (c.relay)
                    log_.Relay(buf, static_cast<size_t>(n));
                else if (c.captured.size() < (1u << 20))
                    c.captured.append(buf, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0 || (n < 0 && errno != EAGAIN))
                CloseFd(c.proc.stderrFd);
            return;
        }
    }

    void ReadProgress(Running& c)
    {
        // Whatever the log holds was written before this progress: the source's length.
        if (c.proc.stderrFd >= 0)
            ReadLog(c);
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(c.progressFd, buf, sizeof buf);
            if (n > 0) {
                c.progress.Feed(buf, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0 || (n < 0 && errno != EAGAIN))
                CloseFd(c.progressFd);
            break;
        }
        if (!c.report || !c.progress.TakeNews())
            return;
        if (c.progress.Ended())
            c.report->Finish(c.progress.DoneMs(), c.SourceMs());
        else
            c.report->Offer(c.progress.DoneMs(), c.SourceMs());
    }

    void ReadPcm()
    {
        char buf[65536];
        const ssize_t n = ::read(pump_->pcmFd, buf, sizeof buf);
        if (n > 0) {
            pump_->pcm.append(buf, static_cast<size_t>(n));
            pump_->EncodeWhole();
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            CloseFd(pump_->pcmFd);
            pump_->FinishPartialFrame();
            pump_->pcmEnded = true;
        }
    }

    void WriteAmr()
    {
        while (pump_->Pending() > 0) {
            const ssize_t w = ::write(pump_->amrFd, pump_->out.data() + pump_->outPos, pump_->Pending());
            if (w > 0) {
                pump_->outPos += static_cast<size_t>(w);
                continue;
            }
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0 && errno == EAGAIN)
                return;
            // The muxer has stopped reading (it ended, e.g. at a duration limit).
            CloseFd(pump_->amrFd);
            CloseFd(pump_->pcmFd);
            pump_->pcmEnded = true;
            pump_->out.clear();
            pump_->outPos = 0;
            StopDecoder();
            return;
        }
    }

    int signalFd_;
    Log& log_;
    std::vector<std::unique_ptr<Running>> children_;
    AmrPump* pump_ = nullptr;
    Running* decoder_ = nullptr;
    Running* muxer_ = nullptr;
    int stopSignal_ = 0;
    bool killed_ = false;
    Clock::time_point killAt_{};
    Clock::time_point logGraceUntil_{};
};

// Removes the engine's private folder (the link ffmpeg writes through) on every way out.
// The folder is locked for the engine's life; a killed engine cannot remove it, so each
// start removes the unlocked folders that earlier engines of this user left behind.
struct TempLink {
    std::string dir;
    std::string link;
    int lockFd = -1;

    static constexpr const char* kPrefix = "cfengine-";

    bool Make(const std::string& base, std::string& error)
    {
        RemoveStale(base);
        std::string pattern = base + "/" + kPrefix + "XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            error = "cannot create a private folder in " + base + ": " + std::strerror(errno);
            return false;
        }
        dir = pattern;
        lockFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (lockFd >= 0)
            ::flock(lockFd, LOCK_EX);
        return true;
    }
    ~TempLink()
    {
        if (!link.empty())
            ::unlink(link.c_str());
        if (!dir.empty())
            ::rmdir(dir.c_str());
        if (lockFd >= 0)
            ::close(lockFd);
    }

private:
    static void RemoveStale(const std::string& base)
    {
        DIR* folder = ::opendir(base.c_str());
        if (!folder)
            return;
        const int baseFd = ::dirfd(folder);
        while (dirent* e = ::readdir(folder)) {
            const std::string name = e->d_name;
            if (name.compare(0, std::strlen(kPrefix), kPrefix) != 0 || name.size() != std::strlen(kPrefix) + 6)
                continue;
            const int fd = ::openat(baseFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                continue;
            struct stat st;
            // A folder just made may not be locked yet: only older ones count as left over.
            if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && std::time(nullptr) - st.st_mtime > 10 &&
                ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                if (DIR* inside = ::fdopendir(::dup(fd))) {
                    while (dirent* f = ::readdir(inside))
                        if (f->d_type != DT_DIR)
                            ::unlinkat(::dirfd(inside), f->d_name, 0);
                    ::closedir(inside);
                }
                ::unlinkat(baseFd, name.c_str(), AT_REMOVEDIR);
            }
            ::close(fd);
        }
        ::closedir(folder);
    }
};

// One ffmpeg run whose log is kept, not shown.
struct QuietRun {
    bool started = false;
    int stopSignal = 0;
    bool succeeded = false;
    std::string captured;
    std::string failure;  // why it could not start or failed
    double lastTime = -1;
};

QuietRun RunQuiet(const std::string& ffmpeg, const std::vector<std::string>& args, const std::vector<FdMapping>& fds,
                  int signalFd, Log& log)
{
    QuietRun result;
    ChildProcess proc;
    if (!proc.Start(ffmpeg, args, fds, -1, result.failure))
        return result;
    result.started = true;
    Supervisor sup(signalFd, log);
    Running& r = sup.Add(proc, "ffmpeg", false);
    result.stopSignal = sup.Run();
    result.succeeded = r.Succeeded();
    result.captured = r.captured;
    result.lastTime = r.tail.LastTime();
    if (!result.succeeded)
        result.failure = r.Failure();
    return result;
}

// Whether `length` falls far short of `whole`: more than half a second and a tenth.
bool FarShorter(double length, double whole)
{
    return length < whole - std::max(0.5, whole * 0.1);
}

std::string Seconds(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", s);
    return text;
}

// The log lines of a quiet run other than its progress figures.
bool HasMessages(const std::string& captured)
{
    std::string line;
    for (size_t i = 0; i <= captured.size(); ++i) {
        if (i == captured.size() || captured[i] == '\n' || captured[i] == '\r') {
            const auto first = line.find_first_not_of(" \t");
            if (first != std::string::npos && line.compare(first, 6, "frame=") != 0 &&
                line.compare(first, 5, "size=") != 0 && line.compare(first, 6, "video:") != 0)
                return true;
            line.clear();
        } else {
            line += captured[i];
        }
    }
    return false;
}

// The output file the engine created exclusively; removed on failure only while the
// path still names that very file.
struct ClaimedOutput {
    std::string path;
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;

    bool StillOurs() const
    {
        struct stat st;
        return ::lstat(path.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino;
    }
    void Remove()
    {
        if (fd >= 0 && StillOurs())
            ::unlink(path.c_str());
    }
    ~ClaimedOutput()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Write errors that mean the data did not reach the disk.
bool IsStorageError(const std::string& line)
{
    static const char* const texts[] = {"No space left", "File too large", "Input/output error", "Disk quota",
                                        "Read-only file system", "Bad file descriptor", "Broken pipe",
                                        "Permission denied"};
    for (const char* t : texts)
        if (line.find(t) != std::string::npos)
            return true;
    return false;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string JoinForLog(const std::string& program, const std::vector<std::string>& args)
{
    std::string line = QuoteForLog(program);
    for (const std::string& a : args)
        line += " " + QuoteForLog(a);
    return line;
}

int StopExit(Log& log, int sig, const std::string& what)
{
    log.Line("stopped by signal " + std::to_string(sig) + " (" + strsignal(sig) + ")" + what);
    return 128 + sig;
}

bool DryRunRequested()
{
    const char* v = std::getenv("CLIPFORGE_ENGINE_DRY_RUN");
    return v && *v && std::strcmp(v, "0") != 0;
}

void PrintCommand(const std::string& program, const std::vector<std::string>& args)
{
    std::string record = program;
    record += '\0';
    for (const std::string& a : args) {
        record += a;
        record += '\0';
    }
    record += '\0';
    (void)!::write(STDOUT_FILENO, record.data(), record.size());
}

}  // namespace

int RunEngine(const std::vector<std::string>& args)
{
    Log log;
    const auto fail = [&log](int code, const std::string& message) {
        log.Line("error: " + message);
        return code;
    };

    // The engine ends with its caller, even one killed outright: kCallerEnded then
    // stops it as SIGTERM would.
    ::prctl(PR_SET_PDEATHSIG, kCallerEnded);
    // ffmpeg would write a report file into the working folder.
    ::unsetenv("FFREPORT");

    // Started with a standard descriptor closed, the engine's own pipes could land on
    // 0, 1 or 2 and be mistaken for them; fill the gaps with /dev/null first.
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && ::open("/dev/null", O_RDWR) < 0)
            return kExitFailed;

    CommandLine cmd;
    std::string error;
    if (!ParseCommandLine(args, cmd, error))
        return fail(kExitUsage, error);
    if (const std::string other = OtherFileWritten(cmd); !other.empty())
        return fail(kExitUsage, other);

    // Signals arrive through a descriptor so that stopping is part of the event loop.
    ::signal(SIGPIPE, SIG_IGN);
    sigset_t mask;
    sigemptyset(&mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGCHLD, kCallerEnded})
        sigaddset(&mask, s);
    ::sigprocmask(SIG_BLOCK, &mask, nullptr);
    const int signalFd = ::signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signalFd < 0)
        return fail(kExitFailed, std::string("cannot watch signals: ") + std::strerror(errno));

    const std::string ffmpeg = FindFfmpeg(error);
    if (ffmpeg.empty())
        return fail(kExitNoFfmpeg, error);
    // A failing ffmpeg run is blamed on the input only when ffmpeg itself works.
    const auto ffmpegBroken = [&]() -> std::string {
        const QuietRun check = RunQuiet(ffmpeg, {"-hide_banner", "-version"}, {}, signalFd, log);
        if (check.succeeded || check.stopSignal)
            return {};
        return "ffmpeg does not work: " + ffmpeg + ": " + check.failure;
    };

    for (const InputSpec& in : cmd.inputs) {
        if (ReadsPipe(in))
            return fail(kExitUsage, "the engine never reads standard input or pipes; give an input file");
        if (InputArgument(in).compare(0, 5, "file:") != 0)
            continue;
        struct stat st;
        if (::stat(in.path.c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                return fail(kExitInputMissing, "input file not found: " + in.path);
            return fail(kExitInputMissing, "cannot read input file " + in.path + ": " + std::strerror(errno));
        }
        if (S_ISDIR(st.st_mode))
            return fail(kExitInputMissing, "input is a folder, not a file: " + in.path);
        // A FIFO, device or socket could block ffmpeg for ever.
        if (!S_ISREG(st.st_mode))
            return fail(kExitInputMissing, "input is not a regular file: " + in.path);
        const int probe = ::open(in.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (probe < 0)
            return fail(kExitInputMissing, "cannot read input file " + in.path + ": " + std::strerror(errno));
        ::close(probe);
    }

    const bool dryRun = DryRunRequested();
    struct stat existing;
    if (!dryRun && ::lstat(cmd.outputPath.c_str(), &existing) == 0)
        return fail(kExitOutputExists, "output already exists, not overwriting: " + cmd.outputPath);

    std::vector<MediaFacts> facts;
    if (NeedsProbe(cmd)) {
        for (size_t i = 0; i < cmd.inputs.size(); ++i) {
            const QuietRun probe = RunQuiet(ffmpeg, ProbeArguments(cmd, i), {}, signalFd, log);
            if (!probe.started)
                return fail(kExitNoFfmpeg, probe.failure);
            if (probe.stopSignal)
                return StopExit(log, probe.stopSignal, "");
            MediaFacts f = ParseProbeLog(probe.captured);
            if (!f.opened) {
                if (const std::string broken = ffmpegBroken(); !broken.empty())
                    return fail(kExitNoFfmpeg, broken);
                return fail(kExitFailed, "cannot read input " + cmd.inputs[i].path + ": " + f.error);
            }
            facts.push_back(f);
        }
    }

    TempLink temp;
    std::string outputArgument = "file:" + cmd.outputPath;
    if (!dryRun) {
        const char* tmp = std::getenv("TMPDIR");
        if (!temp.Make(tmp && *tmp ? tmp : "/tmp", error))
            return fail(kExitFailed, error);
        const auto slash = cmd.outputPath.find_last_of('/');
        std::string name = slash == std::string::npos ? cmd.outputPath : cmd.outputPath.substr(slash + 1);
        if (name.empty() || name == "." || name == "..")
            name = "output";
        // ffmpeg writes through a link named like the output (its muxer guess and log
        // use the name) that leads to the file the engine created exclusively.
        outputArgument = "file:" + temp.dir + "/" + name;
    }

    Plan plan;
    if (!Translate(cmd, facts, outputArgument, plan, error))
        return fail(kExitUsage, error);
    for (const std::string& note : plan.notes)
        log.Line(note);

    if (dryRun) {
        if (!plan.audioDecoder.empty())
            PrintCommand(ffmpeg, plan.audioDecoder);
        PrintCommand(ffmpeg, plan.main);
        return kExitOk;
    }

    ClaimedOutput output;
    output.path = cmd.outputPath;
    output.fd = ::open(cmd.outputPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (output.fd < 0) {
        if (errno == EEXIST)
            return fail(kExitOutputExists, "output already exists, not overwriting: " + cmd.outputPath);
        return fail(kExitFailed, "cannot create output file " + cmd.outputPath + ": " + std::strerror(errno));
    }
    struct stat claimed;
    ::fstat(output.fd, &claimed);
    output.dev = claimed.st_dev;
    output.ino = claimed.st_ino;

    temp.link = outputArgument.substr(5);
    const std::string target = "/proc/self/fd/" + std::to_string(Plan::kOutputFd);
    if (::symlink(target.c_str(), temp.link.c_str()) != 0) {
        temp.link.clear();
        output.Remove();
        return fail(kExitFailed, std::string("cannot prepare the output link: ") + std::strerror(errno));
    }

    Supervisor sup(signalFd, log);
    AmrPump pump;
    Running* muxer = nullptr;
    Running* decoder = nullptr;
    ProgressReport report(log);
    int progress[2];
    if (::pipe2(progress, O_CLOEXEC) != 0) {
        output.Remove();
        return fail(kExitFailed, std::string("cannot create pipes: ") + std::strerror(errno));
    }
    std::vector<FdMapping> muxerFds = {{output.fd, Plan::kOutputFd}, {progress[1], Plan::kProgressFd}};
    // The muxer holds the write end; the engine's copy would keep the pipe open for ever.
    const auto startMuxer = [&](ChildProcess& mux) {
        const bool started = mux.Start(ffmpeg, plan.main, muxerFds, -1, error);
        ::close(progress[1]);
        if (!started)
            ::close(progress[0]);
        return started;
    };

    if (plan.kind == Plan::Kind::Amr && !plan.audioDecoder.empty()) {
        int pcm[2], amr[2];
        if (::pipe2(pcm, O_CLOEXEC) != 0 || ::pipe2(amr, O_CLOEXEC) != 0) {
            ::close(progress[0]);
            ::close(progress[1]);
            output.Remove();
            return fail(kExitFailed, std::string("cannot create pipes: ") + std::strerror(errno));
        }
        pump.encoder = std::make_unique<AmrEncoder>(plan.amrMode);
        if (!pump.encoder->ok()) {
            ::close(progress[0]);
            ::close(progress[1]);
            output.Remove();
            return fail(kExitFailed, "cannot start the AMR-NB encoder");
        }
        log.Line("audio: " + JoinForLog(ffmpeg, plan.audioDecoder));
        ChildProcess dec;
        const bool decStarted = dec.Start(ffmpeg, plan.audioDecoder, {}, pcm[1], error);
        ::close(pcm[1]);
        if (!decStarted) {
            ::close(pcm[0]);
            ::close(amr[0]);
            ::close(amr[1]);
            ::close(progress[0]);
            ::close(progress[1]);
            output.Remove();
            return fail(kExitNoFfmpeg, error);
        }
        decoder = &sup.Add(dec, "audio decoder", true);
        pump.pcmFd = pcm[0];
        pump.amrFd = amr[1];
        muxerFds.push_back({amr[0], Plan::kAmrFd});
        log.Line("run: " + JoinForLog(ffmpeg, plan.main));
        ChildProcess mux;
        const bool muxStarted = startMuxer(mux);
        ::close(amr[0]);
        if (!muxStarted) {
            CloseFd(pump.pcmFd);
            CloseFd(pump.amrFd);
            ::kill(dec.pid, SIGKILL);
            sup.Run();
            output.Remove();
            return fail(kExitNoFfmpeg, error);
        }
        muxer = &sup.Add(mux, "ffmpeg", true, progress[0], &report);
        sup.SetPump(&pump, decoder, muxer);
    } else {
        log.Line("run: " + JoinForLog(ffmpeg, plan.main));
        ChildProcess mux;
        if (!startMuxer(mux)) {
            output.Remove();
            return fail(kExitNoFfmpeg, error);
        }
        muxer = &sup.Add(mux, "ffmpeg", true, progress[0], &report);
    }

    if (const int sig = sup.Run())
        return StopExit(log, sig, "; partial output left at " + cmd.outputPath);

    // Name the files as the caller gave them, not as ffmpeg was told to open them.
    const auto callerNames = [&](std::string text) {
        ReplaceAll(text, outputArgument, cmd.outputPath);
        ReplaceAll(text, temp.link, cmd.outputPath);
        for (const InputSpec& in : cmd.inputs)
            ReplaceAll(text, "file:" + in.path, in.path);
        return text;
    };

    std::string failure;
    const std::string writeError = callerNames(muxer->tail.WriteError());
    if (!muxer->Succeeded()) {
        failure = "ffmpeg failed: " + muxer->Failure();
    } else if (!writeError.empty() && IsStorageError(writeError)) {
        failure = "ffmpeg could not finish the output: " + writeError;
    } else if (!writeError.empty()) {
        // A muxer may complain at the end about data it could not place (the DV muxer
        // about sound that outlasts the pictures) after writing a sound file; whether
        // the file is whole is decided by reading it back.
        log.Line("ffmpeg reported \"" + writeError + "\"; reading the output back");
        const QuietRun r = RunQuiet(ffmpeg,
                                    {"-hide_banner", "-nostdin", "-v", "error", "-stats", "-i", outputArgument, "-map",
                                     "0", "-c", "copy", "-f", "null", "-"},
                                    {{output.fd, Plan::kOutputFd}}, signalFd, log);
        if (!r.started)
            failure = r.failure;
        else if (r.stopSignal)
            return StopExit(log, r.stopSignal, "; output left at " + cmd.outputPath);
        else if (!r.succeeded || HasMessages(r.captured))
            failure = "ffmpeg could not finish the output: " + writeError;
        else if (const double converted = muxer->tail.LastTime(); converted > 0 && FarShorter(r.lastTime, converted))
            failure = "ffmpeg could not finish the output: " + writeError + "; it holds " + Seconds(r.lastTime) +
                      " of " + Seconds(converted);
    } else if (decoder && !decoder->Succeeded() && !decoder->stoppedByEngine)
        failure = "audio decoding failed: " + decoder->Failure();
    else if (pump.failed)
        failure = "the AMR-NB encoder rejected a frame";

    // An output far shorter than the source: either the source holds less than it
    // declares (cut short on disk: converted what it has, and said so), or the run fell
    // short, which is a failure. Reading the source's streams through tells the two apart.
    std::string warning;
    if (failure.empty() && LengthIsComparable(cmd)) {
        const double declared = muxer->tail.InputDuration(0);
        const double converted = muxer->tail.LastTime();
        if (declared > 0 && converted >= 0 && FarShorter(converted, declared)) {
            const QuietRun source = RunQuiet(ffmpeg, ReadThroughArguments(cmd, plan), {}, signalFd, log);
            if (source.stopSignal)
                return StopExit(log, source.stopSignal, "; output left at " + cmd.outputPath);
            const double readable = source.succeeded ? source.lastTime : -1;
            if (readable < 0 || FarShorter(converted, readable))
                failure = "the output holds only " + Seconds(converted) + " of the source's " +
                          Seconds(readable < 0 ? declared : readable);
            else
                warning = "the source ends after " + Seconds(readable) + " of its declared " + Seconds(declared) +
                          " (cut short or damaged); converted what it has";
        }
    }

    int failCode = kExitFailed;
    if (!failure.empty() && !muxer->Succeeded()) {
        if (const std::string broken = ffmpegBroken(); !broken.empty()) {
            failure = broken;
            failCode = kExitNoFfmpeg;
        }
    }

    struct stat done;
    if (failure.empty()) {
        if (::fstat(output.fd, &done) != 0 || done.st_size == 0)
            failure = "ffmpeg wrote nothing to the output";
        else if (!output.StillOurs())
            failure = "the output file was moved or replaced while the engine worked";
    }
    if (!failure.empty()) {
        output.Remove();
        return fail(failCode, callerNames(failure));
    }
    log.Line("wrote " + cmd.outputPath + " (" + std::to_string(static_cast<long long>(done.st_size)) + " bytes)");
    if (!warning.empty())
        log.Line("warning: " + warning);
    return kExitOk;
}

}  // namespace cfengine
