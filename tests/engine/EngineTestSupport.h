// Running cfengine and looking at what it wrote, for the engine suites.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

#include "support/TestSupport.h"

namespace enginetest {
using testsupport::WaitUntil;

std::string EnginePath();
std::string CliPath();

struct LaunchOptions {
    std::map<std::string, std::string> env;  // added to (or replacing in) the environment
    std::string cwd;                         // empty: the test's own
    int stdinFd = -1;                        // -1: /dev/null
    long fileSizeLimit = -1;                 // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored
    int processors = 0;                      // > 0: runs on the first this many of the test's processors
};

// A cfengine process started in the background; its standard error goes to a file.
class EngineProcess {
public:
    EngineProcess(const std::vector<std::string>& args, const LaunchOptions& options = {});
    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Waits until the engine ended or the timeout passed; true when it ended.
    bool Wait(std::chrono::milliseconds timeout);
    bool Ended() { return Wait(std::chrono::milliseconds(0)); }
    int exitCode() const { return exitCode_; }  // -1 unless it exited normally
    std::string Stderr() const;

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int exitCode_ = -1;
    std::string errPath_;
};

struct EngineResult {
    int exitCode = -1;
    std::string err;
    std::string lastLine;  // the last non-empty line of standard error
};

// Runs cfengine to its end (at most ten minutes).
EngineResult RunEngine(const std::vector<std::string>& args, const LaunchOptions& options = {});

std::string LastLine(const std::string& text);

// The processes whose parent is pid, and whether a process still runs (a zombie has
// ended).
std::vector<pid_t> ChildrenOf(pid_t pid);
bool IsRunning(pid_t pid);

long long FileSize(const std::string& path);  // -1 when there is no file
// The names in a folder, sorted; empty when there is none.
std::vector<std::string> ListFolder(const std::string& path);

struct StreamInfo {
    std::string type, codec;  // type "cover" for an attached picture
    int width = 0, height = 0;
    double frameRate = 0;
    int sampleRate = 0, channels = 0;
    long frames = 0;
};

struct ProbeInfo {
    bool ok = false;
    std::string error;
    std::string formatName, majorBrand;
    double duration = 0;  // of the whole file, seconds
    std::vector<StreamInfo> streams;
    const StreamInfo* First(const std::string& type) const;
};

// What ffprobe reads from a file, frames counted.
ProbeInfo Probe(const std::string& path);

struct Progress {
    int64_t done, total;
};

// The engine's own lines on standard error, as the runner reads them.
struct EngineLines {
    std::vector<Progress> progress;
    std::vector<std::string> malformed;  // progress lines that do not parse
    bool progressAfterFinal = false;     // after "wrote", "warning:" or "error:"
};

// Standard error split at line feeds only: ffmpeg ends its stats lines with a carriage
// return, so a progress line that does not start on a fresh line shows up here glued
// to one and is not counted.
EngineLines ReadEngineLines(const std::string& err);

// Runs ffmpeg with the given arguments (after "-hide_banner -loglevel error -nostdin -y")
// and fails the test when it fails.
void Ffmpeg(const std::vector<std::string>& args);

// The engine arguments clipforge-cli gives one source for a choice of its options
// ("--preset", "3"), output into outDir; empty (and the test failed) when it gives none.
std::vector<std::string> DryRunArguments(const std::vector<std::string>& choice, const std::string& source,
                                         const std::string& outDir);

}  // namespace enginetest
