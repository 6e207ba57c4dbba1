// Claiming the output: the engine creates the output file itself, exclusively, and lets
// ffmpeg write into it through a link in a private folder; it never overwrites
// anything and removes only the file it created.
#pragma once

#include "Ending.h"

#include <string>
#include <sys/types.h>

namespace cfengine {

// The output file the engine created exclusively; removed on failure only while the
// path still names that very file.
struct ClaimedOutput {
    std::string path;
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;

    // Creates the file at `at`; fails with kExitOutputExists when anything is there.
    Ending Claim(const std::string& at);
    bool StillOurs() const;
    void Remove();
    ~ClaimedOutput();
};

// The engine's private folder (the link ffmpeg writes through), removed on every way
// out. The folder is locked for the engine's life; a killed engine cannot remove it, so
// each start removes the unlocked folders that earlier engines of this user left behind.
struct TempLink {
    std::string dir;
    std::string link;
    int lockFd = -1;

    static constexpr const char* kPrefix = "cfengine-";

    bool Make(const std::string& base, std::string& error);
    // Where ffmpeg is told to write: in the private folder, named like the output (its
    // muxer guess and its log use the name).
    std::string PathFor(const std::string& outputPath) const;
    // Makes `at` a link to descriptor `fd` as the ffmpeg run that writes sees it.
    bool LinkTo(const std::string& at, int fd, std::string& error);
    // Starts a small process of its own that empties and removes the folder once the
    // engine is gone, however it ends (a kill included), and removes `output` too
    // unless KeepOutput came first. For runs that leave files of their own in the
    // folder (pass statistics).
    bool StartSweeper(const ClaimedOutput& output, std::string& error);
    // The output is being written for good: it stays whatever becomes of the engine.
    void KeepOutput();
    ~TempLink();

private:
    static void RemoveStale(const std::string& base);

    int sweeperFd_ = -1;   // write end of the pipe the sweeper waits on
    pid_t sweeper_ = -1;
};

}  // namespace cfengine
