// The arithmetic of "fit in N bytes": the rates, the frame size and the expected size of
// a conversion whose output must not exceed a given size. Plain C++, no other part of
// the engine: the size estimate of the presets calls the same functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cfengine {

struct FitSource {
    double seconds = 0;  // the length to convert
    int width = 0;       // the picture as stored; 0 when unknown
    int height = 0;
    bool hasVideo = false;
    bool hasAudio = false;
    double frameRate = 0;  // 0: unknown (taken as 30)
};

struct FitChoice {
    bool fits = false;
    int64_t videoBitrate = 0;  // bit/s; 0 without video
    int64_t audioBitrate = 0;  // bit/s; 0 without sound
    int width = 0;             // the frame size to encode (even), 0 without video
    int height = 0;
    bool scaled = false;         // smaller than the source's frame
    bool capped = false;         // the video rate is held at its ceiling: the source needs less room
    int64_t expectedBytes = 0;   // what the file should come to: the target or less
    int64_t neededBytes = 0;     // the smallest target this source fits into
    int64_t ceilingBitrate = 0;  // the highest sensible video rate for the frame
    int threads = 0;             // the video encoder's threads in every run; 0 for the machine's choice
    std::string reason;          // why it does not fit
};

// The encoders that a size can be fitted with.
bool CanFitVideoCodec(const std::string& videoCodec);

// The rates and frame size that fill targetBytes (a little less: the container's own
// bytes and the encoders' error come off) with audio at audioBitrate or less.
// videoCodec is the ffmpeg encoder name (libx264, libx265, libsvtav1, libvpx-vp9).
FitChoice PlanFit(int64_t targetBytes, const FitSource& source, const std::string& videoCodec,
                  int64_t audioBitrate);

// The video rate of a new attempt after one came out at measuredBytes with the choice
// given: scaled by what was measured so that the next lands below the target.
int64_t RetryVideoBitrate(const FitChoice& choice, int64_t targetBytes, int64_t measuredBytes,
                          const FitSource& source);

// One encode of a fit: the video rate it was made at and the bytes it came to.
struct FitAttempt {
    int64_t videoBitrate = 0;
    int64_t bytes = 0;
};

// Below this share of the target an output that fits is encoded again at a higher rate,
// when an attempt over the target shows where the room ends.
inline constexpr double kFitLowestShare = 0.93;

// The rate of the next attempt after those made (in order), or 0 when the last one is
// the file to keep. Over the target, the next aims below it: scaled down by the miss
// while nothing has fitted, else between the closest attempts under and over the
// target, so that the attempts close in on the room instead of overshooting it. An
// attempt that fits but uses little of the room is followed by one between it and the
// closest over; when no rate lies between them, the rate that fitted is made again.
// When the first attempt fits low below the rate's ceiling (the encoder undershot), one
// attempt scaled up towards the room follows; none when the rate is at its ceiling.
int64_t NextFitBitrate(const std::vector<FitAttempt>& attempts, const FitChoice& choice, int64_t targetBytes,
                       const FitSource& source);

// The video rate of the one pass of an encoder without pass statistics, after a trial
// run at the choice's rate wrote measuredVideoBytes of video: scaled to fill the room.
int64_t MeasuredVideoBitrate(const FitChoice& choice, int64_t targetBytes, int64_t measuredVideoBytes,
                             const FitSource& source, const std::string& videoCodec);

// Bytes the container adds besides the streams' own data, for this length.
int64_t ContainerBytes(const FitSource& source);

// "4.2 MB": megabytes of 1,000,000 bytes, one decimal where needed, rounded up when
// roundUp (a size that is enough), else to the nearest.
std::string MegabytesText(int64_t bytes, bool roundUp);

}  // namespace cfengine
