// One engine run: checks, translation, the ffmpeg runs, and the contract around them
// (exclusive output, no input, clean stop, no broken file left behind).
#pragma once

#include "EngineProtocol.h"

#include <string>
#include <vector>

namespace cfengine {

// With CLIPFORGE_ENGINE_DRY_RUN=1 in the environment nothing is written: the ffmpeg
// runs are printed to standard output instead, each as its program and arguments
// followed by a NUL byte, and an empty argument after each run (used by benchmarks).
int RunEngine(const std::vector<std::string>& args);

}  // namespace cfengine
