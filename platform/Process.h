#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform {

// How a child process ended.
struct ProcessEnd {
    enum class Kind { NotEnded, Exited, Signaled };
    Kind kind = Kind::NotEnded;
    int exitStatus = 0;  // when Exited
    int signal = 0;      // when Signaled

    bool Succeeded() const { return kind == Kind::Exited && exitStatus == 0; }
};

// One child program, started from an argument vector (never through a shell) with
// standard input and output on /dev/null, standard error kept, in a folder of our
// choice and in a process group of its own, so that stopping it reaches everything it
// started. Every descriptor is close-on-exec, so other children never inherit ours.
//
// One thread waits (Wait); any thread may call Terminate meanwhile. The child stays
// unreaped until Wait has seen it end, so its id (and the group id) cannot be reused
// while Terminate may still signal it. Destroying a Process that still runs terminates
// and reaps it.
class Process {
public:
    // How long a terminated child may take after SIGTERM before its group gets SIGKILL.
    // Longer than the engine's own grace for its ffmpeg, so the engine can finish the
    // partial file.
    static constexpr std::chrono::milliseconds kTerminateGrace{4000};
    // The most standard-error text kept (the tail).
    static constexpr size_t kErrorTailBytes = 4096;

    Process() = default;
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts `program` (a path, not searched on PATH) with `arguments` after argv[0],
    // in `workingFolder`. Returns 0, or the errno of what failed (then nothing runs).
    // Call once.
    int Start(const std::string& program, const std::vector<std::string>& arguments,
              const std::string& workingFolder);

    // Receives each piece of the child's standard error as Wait reads it, on the waiting
    // thread. Set before Start.
    void SetErrorSink(std::function<void(std::string_view)> sink) { errorSink = std::move(sink); }

    // Blocks until the child has ended, collecting its standard error meanwhile, then
    // reaps it and kills whatever is left of its process group. Returns how it ended.
    ProcessEnd Wait();

    // Sends SIGTERM to the child once, at once, and SIGCONT to its group, so that a
    // stopped child handles it; the child stops what it started (a second signal to
    // its ffmpeg would make that skip writing the file's end). The
    // group gets SIGKILL when the child ends, or from the waiting thread when it is
    // still there after kTerminateGrace. Safe from any thread, any number of times,
    // before or after the end.
    void Terminate();

    pid_t Id() const;
    bool Started() const;
    ProcessEnd End() const;
    // The last non-blank line the child wrote to standard error; empty if none.
    std::string LastErrorLine() const;

private:
    void ReadErrors(bool untilEmpty);
    void Release();

    mutable std::mutex lock;
    pid_t pid = -1;
    bool reaped = false;
    int pidFd = -1;   // readable once the child has ended
    int errorFd = -1; // read end of the child's standard error
    int wakeFd = -1;  // eventfd: Terminate wakes the waiting thread
    bool terminating = false;
    bool killed = false;
    std::chrono::steady_clock::time_point killAt;
    std::string errorTail;
    std::function<void(std::string_view)> errorSink;  // used by the waiting thread only
    ProcessEnd end;
};

// The argument vector of a child: `program`, then `arguments`, then the closing null.
// The pointers are into the strings, which must outlive the vector.
std::vector<char*> ArgumentVector(const std::string& program, const std::vector<std::string>& arguments);
// Spawn attributes with `flags` (a group or session of the child's own) plus no blocked
// signals and default handlers in the child, even where the caller blocks or ignores
// some.
void SetSpawnSignals(posix_spawnattr_t& attributes, short flags);

// The last non-blank line of a text; both "\n" and "\r" end a line.
std::string LastLine(const std::string& text);

}  // namespace platform
