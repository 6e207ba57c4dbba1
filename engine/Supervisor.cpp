#include "Supervisor.h"

#include "AmrPump.h"
#include "Descriptors.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/wait.h>

namespace cfengine {

namespace {

constexpr std::chrono::milliseconds kStopGrace{2000};
// How long a log pipe may stay open after every child ended (a grandchild kept it).
constexpr std::chrono::milliseconds kLogGrace{200};

int MillisecondsUntil(std::chrono::steady_clock::time_point when)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

}  // namespace

int WatchSignals(std::string& error)
{
    ::signal(SIGPIPE, SIG_IGN);
    sigset_t mask;
    sigemptyset(&mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGCHLD, kCallerEnded})
        sigaddset(&mask, s);
    ::sigprocmask(SIG_BLOCK, &mask, nullptr);
    const int fd = ::signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd < 0)
        error = std::string("cannot watch signals: ") + std::strerror(errno);
    return fd;
}

// --- Running ------------------------------------------------------------------------

bool Running::Succeeded() const
{
    return exited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Running::Failure()
{
    if (exited && WIFSIGNALED(status))
        return label + " was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    std::string reason = tail.Reason();
    if (reason.empty())
        reason = "exit status " + std::to_string(exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return reason;
}

int64_t Running::SourceMs()
{
    const double declared = tail.InputDuration(0);
    const double seconds = declared > 0 ? CutSeconds(cut, declared) : 0;
    return seconds > 0 ? std::llround(seconds * 1000) : 0;
}

// --- Supervisor ---------------------------------------------------------------------

Running& Supervisor::Add(ChildProcess proc, const std::string& label, bool relay, int progressFd,
                         ProgressReport* report)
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

void Supervisor::SetPump(AmrPump* pump, Running* decoder, Running* muxer)
{
    pump_ = pump;
    decoder_ = decoder;
    muxer_ = muxer;
    SetNonBlocking(pump->pcmFd);
    SetNonBlocking(pump->amrFd);
}

int Supervisor::Run()
{
    while (!Finished()) {
        int timeout = -1;
        if (!Timeout(timeout))
            continue;
        if (!PollOnce(timeout))
            break;
        if (pump_ && pump_->pcmEnded && pump_->Pending() == 0)
            CloseFd(pump_->amrFd);
        Reap();
        if (stopSignal_ != 0 && !killed_ && Clock::now() >= killAt_)
            KillAll(SIGKILL);
    }
    if (pump_)
        pump_->Close();
    // A run that ended without its last block (killed, or its pipe closed early) still
    // reports how far it got.
    for (auto& c : children_)
        if (c->report && c->progress.SawBlock())
            c->report->Finish(c->progress.DoneMs(), c->SourceMs());
    return stopSignal_;
}

bool Supervisor::AllExited() const
{
    return std::all_of(children_.begin(), children_.end(), [](const auto& c) { return c->exited; });
}

bool Supervisor::Finished() const
{
    return std::all_of(children_.begin(), children_.end(), [](const auto& c) {
        return c->exited && c->proc.stderrFd < 0 && c->progressFd < 0;
    });
}

// The wait for the next event: until the kill after a stop, and after every child
// ended, until the end of the log grace. False when the grace is over: the pipes that
// are still open were closed instead.
bool Supervisor::Timeout(int& timeout)
{
    timeout = stopSignal_ != 0 && !killed_ ? MillisecondsUntil(killAt_) : -1;
    if (!AllExited())
        return true;
    if (logGraceUntil_ == Clock::time_point{})
        logGraceUntil_ = Clock::now() + kLogGrace;
    if (Clock::now() >= logGraceUntil_) {
        for (auto& c : children_) {
            CloseFd(c->proc.stderrFd);
            CloseFd(c->progressFd);
        }
        return false;
    }
    const int left = MillisecondsUntil(logGraceUntil_);
    timeout = timeout < 0 ? left : std::min(timeout, left);
    return true;
}

// One wait for signals, logs, progress and the AMR pipes, and what is ready handled in
// that order. False when waiting failed.
bool Supervisor::PollOnce(int timeout)
{
    std::vector<pollfd> fds;
    std::vector<std::function<void()>> handlers;
    const auto watch = [&](int fd, short events, std::function<void()> handler) {
        fds.push_back({fd, events, 0});
        handlers.push_back(std::move(handler));
    };
    watch(signalFd_, POLLIN, [this] { ReadSignals(); });
    for (auto& c : children_)
        if (c->proc.stderrFd >= 0)
            watch(c->proc.stderrFd, POLLIN, [this, r = c.get()] { ReadLog(*r); });
    for (auto& c : children_)
        if (c->progressFd >= 0)
            watch(c->progressFd, POLLIN, [this, r = c.get()] { ReadProgress(*r); });
    if (pump_ && pump_->pcmFd >= 0 && pump_->Pending() < AmrPump::kMaxPending)
        watch(pump_->pcmFd, POLLIN, [this] { pump_->ReadPcm(); });
    if (pump_ && pump_->amrFd >= 0 && pump_->Pending() > 0)
        watch(pump_->amrFd, POLLOUT, [this] { WriteAmr(); });

    const int ready = ::poll(fds.data(), fds.size(), timeout);
    if (ready < 0 && errno != EINTR)
        return false;
    for (size_t i = 0; ready > 0 && i < fds.size(); ++i)
        if (fds[i].revents)
            handlers[i]();
    return true;
}

void Supervisor::ReadSignals()
{
    signalfd_siginfo info;
    while (::read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        const int sig = static_cast<int>(info.ssi_signo);
        if (sig == SIGCHLD)
            continue;  // Reap() runs after every wake-up
        // The caller's end stops the run like SIGTERM. It comes once per thread of the
        // dying caller, so its repeats never count as a second, harder stop.
        if (sig == kCallerEnded && stopSignal_ != 0)
            continue;
        if (stopSignal_ == 0) {
            stopSignal_ = sig == kCallerEnded ? SIGTERM : sig;
            // ffmpeg ends cleanly on one SIGTERM and writes the file's end (its index),
            // so the partial file stays playable; a second signal would make it skip
            // that. What has not ended within the grace time is killed.
            killAt_ = Clock::now() + kStopGrace;
            for (auto& c : children_)
                c->stoppedByEngine = true;
            Signal(SIGTERM);
            if (pump_)
                pump_->Close();
        } else {
            KillAll(SIGKILL);
        }
    }
}

void Supervisor::Signal(int sig)
{
    for (auto& c : children_)
        if (!c->exited)
            ::kill(c->proc.pid, sig);
}

void Supervisor::KillAll(int sig)
{
    Signal(sig);
    killed_ = true;
}

void Supervisor::Reap()
{
    for (auto& c : children_) {
        if (c->exited)
            continue;
        int status = 0;
        if (::waitpid(c->proc.pid, &status, WNOHANG) != c->proc.pid)
            continue;
        c->exited = true;
        c->status = status;
        if (c.get() == muxer_ && pump_ && (pump_->amrFd >= 0 || pump_->pcmFd >= 0)) {
            // Nobody reads the AMR stream any more: stop producing it.
            pump_->Close();
            StopDecoder();
        }
    }
}

void Supervisor::StopDecoder()
{
    if (decoder_ && !decoder_->exited) {
        decoder_->stoppedByEngine = true;
        ::kill(decoder_->proc.pid, SIGTERM);
    }
}

void Supervisor::ReadLog(Running& c)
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

void Supervisor::ReadProgress(Running& c)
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

void Supervisor::WriteAmr()
{
    if (!pump_->WriteAmr())
        StopDecoder();
}

// --- Ffmpeg -------------------------------------------------------------------------

QuietRun Ffmpeg::RunQuiet(const std::vector<std::string>& args, const std::vector<FdMapping>& fds) const
{
    QuietRun result;
    ChildProcess proc;
    if (!proc.Start(program, args, fds, -1, result.failure))
        return result;
    result.started = true;
    Supervisor sup(signalFd, *log);
    Running& r = sup.Add(proc, "ffmpeg", false);
    result.stopSignal = sup.Run();
    result.succeeded = r.Succeeded();
    result.captured = r.captured;
    result.lastTime = r.tail.LastTime();
    if (!result.succeeded)
        result.failure = r.Failure();
    return result;
}

std::string Ffmpeg::Broken() const
{
    const QuietRun check = RunQuiet({"-hide_banner", "-version"});
    if (check.succeeded || check.stopSignal)
        return {};
    return "ffmpeg does not work: " + program + ": " + check.failure;
}

}  // namespace cfengine
