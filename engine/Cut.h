// The part of the first input a command line converts: what -ss skips and -t or -to
// cut off.
#pragma once

#include "CommandLine.h"

#include <string>

namespace cfengine {

struct Cut {
    double start = 0;    // seconds skipped
    double length = -1;  // seconds kept from there; negative: to the input's end
};

// "12.5", "90" or "00:01:30.5" in seconds; negative when it is neither.
double TimeValue(const std::string& text);

// The cut the input's and the output's -ss, -t and -to make.
Cut CutOf(const CommandLine& cmd);

// The seconds converted of an input of `declared` seconds (0 or less: not known, then
// the cut's own length, or 0 when it has none).
double CutSeconds(const Cut& cut, double declared);

}  // namespace cfengine
