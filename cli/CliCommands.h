#pragma once

#include <string>
#include <vector>

namespace cli {

// Exit statuses of clipforge-cli.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // some file failed
inline constexpr int kExitUsage = 2;   // bad command line or input

struct Options {
    enum class Command { None, Help, ListPresets, Probe, DryRun, Convert } command = Command::None;
    std::string preset;        // NAME or INDEX
    std::string outputFolder;
    std::vector<std::string> files;
    int jobs = 1;               // conversions at once; 0 on the command line: one per core
    bool skipExisting = false;
};

// Upper bound of --jobs: each job is an engine and its ffmpeg.
inline constexpr int kMaxJobs = 256;

// Parses argv; on a usage error prints one line on stderr and returns false.
bool ParseOptions(int argc, char** argv, Options& options);
// Preset index of a display name (exact, then ignoring case) or of a decimal index; -1 if none.
int FindPreset(const std::string& nameOrIndex);

int Run(const Options& options);

}  // namespace cli
