// Supervising ffmpeg runs: their logs (relayed or kept), their progress, the AMR-NB
// pump between two of them, and a clean stop on the engine's signals.
#pragma once

#include "ChildProcess.h"
#include "Cut.h"
#include "LineTail.h"
#include "Log.h"
#include "ProgressReport.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cfengine {

struct AmrPump;

// The signal the engine asks for when its caller ends; it stops the run like SIGTERM.
constexpr int kCallerEnded = SIGUSR2;

// Blocks the signals that stop the engine (and SIGCHLD) and returns a descriptor that
// delivers them, so that stopping is part of the event loop; -1 on failure.
int WatchSignals(std::string& error);

struct Running {
    ChildProcess proc;
    std::string label;
    bool relay = true;  // false: the log is kept, not shown
    bool exited = false;
    int status = 0;
    bool stoppedByEngine = false;
    LineTail tail;
    std::string captured;
    int progressFd = -1;               // the read end of its -progress pipe, if any
    ProgressFeed progress;
    ProgressReport* report = nullptr;  // where its progress goes
    Cut cut;                           // the part of input 0 it converts

    bool Succeeded() const;
    // Why it failed: the signal that killed it, or the cause its log names.
    std::string Failure();
    // The length it converts: the source's declared length (input 0) cut to `cut`, 0
    // when the log did not say.
    int64_t SourceMs();
};

class Supervisor {
public:
    Supervisor(int signalFd, Log& log) : signalFd_(signalFd), log_(log) {}

    // progressFd: the read end of the run's -progress pipe, reported to `report`.
    Running& Add(ChildProcess proc, const std::string& label, bool relay, int progressFd = -1,
                 ProgressReport* report = nullptr);
    void SetPump(AmrPump* pump, Running* decoder, Running* muxer);

    // Runs until every child has ended and its log is read. Returns the signal that
    // stopped the run, or 0.
    int Run();

private:
    using Clock = std::chrono::steady_clock;

    bool AllExited() const;
    bool Finished() const;
    bool Timeout(int& timeout);
    bool PollOnce(int timeout);
    void ReadSignals();
    void Signal(int sig);
    void KillAll(int sig);
    void Reap();
    void StopDecoder();
    void ReadLog(Running& c);
    void ReadProgress(Running& c);
    void WriteAmr();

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

// One ffmpeg run whose log is kept, not shown.
struct QuietRun {
    bool started = false;
    int stopSignal = 0;
    bool succeeded = false;
    std::string captured;
    std::string failure;  // why it could not start or failed
    double lastTime = -1;
};

// The system's ffmpeg as the engine runs it, under its watch of signals.
struct Ffmpeg {
    std::string program;
    int signalFd = -1;
    Log* log = nullptr;

    QuietRun RunQuiet(const std::vector<std::string>& args, const std::vector<FdMapping>& fds = {}) const;
    // Why ffmpeg itself does not work; empty when it does. A failing run is blamed on
    // the input only when ffmpeg works.
    std::string Broken() const;
};

}  // namespace cfengine
