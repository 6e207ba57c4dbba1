// Starts ffmpeg runs from an argument vector (never through a shell), tied to the
// engine's life: a child dies with the engine even when the engine is killed.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace cfengine {

struct FdMapping {
    int source;  // descriptor in the engine
    int target;  // descriptor number the child sees
};

struct ChildProcess {
    pid_t pid = -1;
    int stderrFd = -1;  // read end of the child's standard error

    // Standard input is /dev/null; standard output goes to stdoutFd, or to /dev/null
    // when it is -1; standard error to a new pipe. The child stays in the engine's
    // process group and gets SIGKILL when the engine ends.
    bool Start(const std::string& program, const std::vector<std::string>& args,
               const std::vector<FdMapping>& extra, int stdoutFd, std::string& error);
};

// Finds ffmpeg: CLIPFORGE_FFMPEG when set, else "ffmpeg" on PATH. Empty on failure,
// with the reason in error.
std::string FindFfmpeg(std::string& error);

// Quotes an argument for a log line so that a reader can tell where it ends.
std::string QuoteForLog(const std::string& arg);

// A run as one log line: the program and its quoted arguments.
std::string JoinForLog(const std::string& program, const std::vector<std::string>& args);

}  // namespace cfengine
