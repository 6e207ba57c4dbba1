// "-fit_size BYTES": an output that never exceeds a size and fills most of it. The
// engine picks the rates and frame size (FitPlan), encodes in two passes with its pass
// files in its private folder, and encodes again at a lower rate while the file is over.
#pragma once

#include "CommandLine.h"
#include "FitPlan.h"
#include "Translation.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cfengine {

struct FitRequest {
    bool requested = false;
    int64_t targetBytes = 0;
    std::string videoCodec;    // the encoder named; empty with -vn
    int64_t audioBitrate = 0;  // from -b:a or -ab, 0 when not given
    std::string videoFilter;   // the caller's -vf, the scaling comes after it
    std::string x265Params;    // the caller's -x265-params, the pass settings come after
};

// Takes -fit_size, and the options whose job it takes over (the video rate and quality,
// the audio rate, the video filter), out of the output options. False with a reason
// when the request cannot be met as given.
bool ReadFitRequest(CommandLine& cmd, FitRequest& fit, std::vector<std::string>& notes, std::string& error);

// The length to convert (the input's, less what -ss/-t cut off) and its picture.
FitSource FitSourceOf(const CommandLine& cmd, const MediaFacts& facts);

// Whether the encoder keeps a first pass's statistics through ffmpeg. This ffmpeg's
// SVT-AV1 wrapper does not: its first pass is a trial at the planned rate whose size
// sets the rate of the second (MeasuredVideoBitrate).
bool KeepsPassStatistics(const std::string& videoCodec);

// The arguments of one run from the translated main run: pass 1 (analysis, nothing
// written but the pass files under passBase), pass 2, or 0 for the only pass (sound).
std::vector<std::string> FitRunArguments(const std::vector<std::string>& main, const FitRequest& fit,
                                         const FitChoice& choice, int64_t videoBitrate, int pass,
                                         const std::string& passBase);

}  // namespace cfengine
