// One engine run: checks, translation, the ffmpeg runs, and the contract around them
// (exclusive output, no input, clean stop, no broken file left behind).
#pragma once

#include <string>
#include <vector>

namespace cfengine {

enum ExitCode {
    kExitOk = 0,
    kExitFailed = 1,         // the conversion failed; nothing is left at the output path
    kExitUsage = 2,          // the arguments do not describe a conversion
    kExitOutputExists = 3,   // something is at the output path; it was not touched
    kExitInputMissing = 4,   // an input file is missing or cannot be read
    kExitNoFfmpeg = 5,       // ffmpeg cannot be found or started
    // A stop by signal N exits with 128 + N and leaves the partial output.
};

// With CLIPFORGE_ENGINE_DRY_RUN=1 in the environment nothing is written: the ffmpeg
// runs are printed to standard output instead, each as its program and arguments
// followed by a NUL byte, and an empty argument after each run (used by benchmarks).
int RunEngine(const std::vector<std::string>& args);

}  // namespace cfengine
