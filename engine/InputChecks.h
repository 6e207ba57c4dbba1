// What the engine makes sure of before ffmpeg opens an input: a regular file it may
// read (never standard input, a pipe, a device or a folder), and, where the translation
// needs them, which streams each input holds.
#pragma once

#include "CommandLine.h"
#include "Ending.h"
#include "Supervisor.h"
#include "Translation.h"

#include <vector>

namespace cfengine {

Ending CheckInputs(const CommandLine& cmd);

// One quiet ffmpeg run per input when NeedsProbe(cmd) or `wanted`; facts gets one entry
// per input.
Ending ProbeInputs(const Ffmpeg& ffmpeg, const CommandLine& cmd, std::vector<MediaFacts>& facts, bool wanted = false);

}  // namespace cfengine
