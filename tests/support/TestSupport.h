#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sources/MediaFile.h"

namespace testsupport {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return root; }
    std::string operator/(const std::string& name) const { return root + "/" + name; }

private:
    std::string root;
};

// A busy loop on every processor for the life of the object: a machine whose cores are
// all taken, as another build or a second batch takes them.
class BusyCores {
public:
    BusyCores();
    ~BusyCores();
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    std::atomic<bool> stop{false};
    std::vector<std::thread> loops;
};

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name;
    bool hadValue;
    std::string oldValue;
};

struct ProgramResult {
    int exitCode = -1;  // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Marks a stretch in which a test blocks its thread on purpose (a child program, a poll
// with a deadline of its own), so that a hang guard does not count it as a hang.
class DeliberateBlock {
public:
    DeliberateBlock();
    ~DeliberateBlock();
    DeliberateBlock(const DeliberateBlock&) = delete;
    DeliberateBlock& operator=(const DeliberateBlock&) = delete;
    // Whether one is under way, and when the last one ended (steady clock, ms).
    static bool Active();
    static int64_t LastEndedMs();
};

// Runs a program from an argument vector (argv[0] is searched on PATH), with standard
// input from /dev/null, and collects both output streams.
ProgramResult RunProgram(const std::vector<std::string>& argv);

// Runs ffmpeg with `args` after "-hide_banner -loglevel error -nostdin -y"; throws when
// it fails.
void RunFfmpeg(const std::vector<std::string>& args);

// Writes a short clip with ffmpeg's test sources. width 0 makes an audio-only file;
// channels 0 makes a file without audio. The container follows the file's extension.
void MakeClip(const std::string& path, int width, int height, double seconds, int channels);

// Writes a 1 s Matroska file with a small picture, two sound tracks ("jpn" titled "Japanese",
// the default; "eng" titled "English"), two subtitle tracks (SubRip "eng", ASS "fra" forced),
// two chapters, the title tag "Multi" and one attached font. Its side files are made next to it.
void MakeMultiTrackMatroska(const std::string& path);

// A probed source as the list holds it: 320x240 video of `seconds`, at `path`.
MediaFile VideoSource(const std::string& path, float seconds);

// Polls `condition` until it holds or `timeout` has passed; true when it held.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(30));

void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
void MakeFolder(const std::string& path);
bool Exists(const std::string& path);

std::vector<std::string> SplitLines(const std::string& text);
std::vector<std::string> Split(const std::string& line, char separator);
inline std::vector<std::string> SplitTabs(const std::string& line) { return Split(line, '\t'); }

}  // namespace testsupport
