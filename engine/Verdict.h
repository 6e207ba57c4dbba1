// What a conversion came to once its runs ended: whether the output is whole (read
// back when ffmpeg complained at its end), as long as the source (or the source itself
// ends early), and still the file the engine created.
#pragma once

#include "ClaimedOutput.h"
#include "CommandLine.h"
#include "Ending.h"
#include "MainRun.h"
#include "Supervisor.h"
#include "Translation.h"

#include <functional>
#include <string>

namespace cfengine {

struct Conversion {
    const Ffmpeg& ffmpeg;
    const CommandLine& cmd;
    const Plan& plan;
    MainRun& run;
    const ClaimedOutput& output;
    std::string outputArgument;  // the name ffmpeg wrote to
    // A text with the names ffmpeg was given replaced by the caller's.
    std::function<std::string(std::string)> callerNames;
};

struct Verdict {
    Ending ending;        // a failure, or a stop while the output was read back
    std::string warning;  // with success: worth a last line
    long long size = 0;   // of the output, with success
};

Verdict Judge(const Conversion& c);

}  // namespace cfengine
