#include "FitPlan.h"

#include "CodecFacts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace cfengine {

namespace {

// Each frame thread of a two-pass encode starts its frame before the ones ahead of it
// are done, so the rate control lags by about that many frames: on a short clip many
// threads overshoot the rate (x264: +3 % at 4 threads on 100 frames, +15 % at 8, +114 %
// at 11). A count from the clip, never from the machine, keeps the lag under a 25th of
// the frames and the bytes the same on any machine; 8 costs a long 720p clip 1.35x of
// the time 15 cores would take unbounded.
constexpr int kMostFitThreads = 8;
constexpr double kFramesPerThread = 25;

// The frame-size ladder (long side x short side) and the sound's rate on each rung.
struct Rung {
    int longSide, shortSide;
    int64_t audioBitrate;
};
const Rung kLadder[] = {
    {1920, 1080, 128000},
    {1280, 720, 96000},
    {854, 480, 64000},
    {640, 360, 48000},
};

constexpr int64_t kDefaultAudioBitrate = 128000;
constexpr int64_t kLowestAudioBitrate = 32000;
// What is aimed at of the room the streams have without a video encoder's own figure:
// two-pass rate control lands within a percent or two on all but the shortest clips,
// and a file over the size costs a whole new pass.
constexpr double kAim = 0.965;
// A second attempt aims lower: the first already missed.
constexpr double kRetryAim = 0.95;
constexpr double kAssumedFrameRate = 30;

// The encoder's row when a size can be fitted with it.
const VideoCodecFacts* RatesOf(const std::string& encoder)
{
    const VideoCodecFacts* c = VideoCodec(encoder);
    return c && c->fitMinBitsPerPixel > 0 ? c : nullptr;
}

double FrameRateOf(const FitSource& s)
{
    return s.frameRate > 0 && s.frameRate < 1000 ? s.frameRate : kAssumedFrameRate;
}

int Even(double v)
{
    return std::max(2, static_cast<int>(std::lround(v / 2)) * 2);
}

// The source's frame scaled into the box (turned to the frame's own orientation),
// keeping its shape; never enlarged.
void FitInBox(int width, int height, int longSide, int shortSide, int& w, int& h)
{
    const bool portrait = height > width;
    const double boxW = portrait ? shortSide : longSide;
    const double boxH = portrait ? longSide : shortSide;
    const double f = std::min({1.0, boxW / width, boxH / height});
    if (f >= 1.0) {
        w = Even(width);
        h = Even(height);
        if (w > width && width > 1)
            w -= 2;
        if (h > height && height > 1)
            h -= 2;
        return;
    }
    w = Even(width * f);
    h = Even(height * f);
}

std::string SecondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, seconds >= 10 ? "%.0f s" : "%.1f s", seconds);
    return text;
}

FitChoice CannotFit(int64_t targetBytes, const FitSource& source, int64_t neededBytes)
{
    FitChoice c;
    c.neededBytes = neededBytes;
    c.reason = "cannot fit " + SecondsText(source.seconds) + " into " + MegabytesText(targetBytes, false) +
               "; it needs at least " + MegabytesText(neededBytes, true);
    return c;
}

// The target whose room at `aim` holds `streamBits` over the source's length.
int64_t NeededFor(double streamBitsPerSecond, const FitSource& source, double aim = kAim)
{
    const double bytes = streamBitsPerSecond * source.seconds / 8 / aim + static_cast<double>(ContainerBytes(source));
    return static_cast<int64_t>(std::ceil(bytes));
}

FitChoice SoundOnly(int64_t targetBytes, const FitSource& source, int64_t audioBitrate, double roomBits)
{
    const double fitting = roomBits / source.seconds;
    if (fitting < kLowestAudioBitrate)
        return CannotFit(targetBytes, source, NeededFor(kLowestAudioBitrate, source));
    FitChoice c;
    c.fits = true;
    c.audioBitrate = std::min<int64_t>(audioBitrate, static_cast<int64_t>(fitting) / 1000 * 1000);
    c.expectedBytes = static_cast<int64_t>(c.audioBitrate * source.seconds / 8) + ContainerBytes(source);
    c.neededBytes = NeededFor(kLowestAudioBitrate, source);
    return c;
}

}  // namespace

bool CanFitVideoCodec(const std::string& videoCodec)
{
    return RatesOf(videoCodec) != nullptr;
}

int64_t ContainerBytes(const FitSource& source)
{
    // Headers and the index: a dozen bytes for each video frame and audio packet
    // (about 50 a second), a kilobyte or two besides.
    const double packetsPerSecond = (source.hasVideo ? FrameRateOf(source) : 0) + (source.hasAudio ? 50 : 0);
    return 2048 + static_cast<int64_t>(std::ceil(source.seconds * packetsPerSecond * 12));
}

FitChoice PlanFit(int64_t targetBytes, const FitSource& source, const std::string& videoCodec, int64_t audioBitrate)
{
    FitChoice none;
    if (!(source.seconds > 0)) {
        none.reason = "the source's length is unknown";
        return none;
    }
    if (!source.hasVideo && !source.hasAudio) {
        none.reason = "the source has neither pictures nor sound";
        return none;
    }
    const VideoCodecFacts* rates = RatesOf(videoCodec);
    if (source.hasVideo && !rates) {
        none.reason = "a size can be fitted with " + FitVideoCodecNames("or") + " only";
        return none;
    }
    if (source.hasVideo && (source.width <= 0 || source.height <= 0)) {
        none.reason = "the source's frame size is unknown";
        return none;
    }
    if (audioBitrate <= 0)
        audioBitrate = kDefaultAudioBitrate;
    if (!source.hasAudio)
        audioBitrate = 0;

    const double aim = source.hasVideo ? rates->fitAim : kAim;
    const double roomBits = std::max(0.0, static_cast<double>(targetBytes - ContainerBytes(source)) * 8 * aim);
    if (!source.hasVideo)
        return SoundOnly(targetBytes, source, audioBitrate, roomBits);

    // The candidates: the source's frame (at most 1080p), then each smaller rung.
    struct Candidate {
        int w, h;
        int64_t audio;
    };
    Candidate list[std::size(kLadder) + 1];
    size_t count = 0;
    FitInBox(source.width, source.height, kLadder[0].longSide, kLadder[0].shortSide, list[0].w, list[0].h);
    list[count++].audio = audioBitrate;
    for (const Rung& r : kLadder) {
        int w = 0, h = 0;
        FitInBox(source.width, source.height, r.longSide, r.shortSide, w, h);
        const int64_t audio = std::min(audioBitrate, source.hasAudio ? r.audioBitrate : 0);
        // A rung no smaller than the last candidate still helps when its sound takes less.
        if (static_cast<int64_t>(w) * h < static_cast<int64_t>(list[count - 1].w) * list[count - 1].h ||
            audio < list[count - 1].audio) {
            const Candidate& previous = list[count - 1];
            list[count] = {std::min(w, previous.w), std::min(h, previous.h), audio};
            ++count;
        }
    }

    const double fps = FrameRateOf(source);
    const double available = roomBits / source.seconds;  // bit/s for both streams
    for (size_t i = 0; i < count; ++i) {
        const Candidate& c = list[i];
        const double pixelsPerSecond = static_cast<double>(c.w) * c.h * fps;
        const double video = available - static_cast<double>(c.audio);
        if (video < rates->fitMinBitsPerPixel * pixelsPerSecond)
            continue;
        FitChoice choice;
        choice.fits = true;
        choice.width = c.w;
        choice.height = c.h;
        choice.scaled = static_cast<int64_t>(c.w) * c.h < static_cast<int64_t>(source.width) * source.height;
        choice.audioBitrate = c.audio;
        const double ceiling = rates->fitMaxBitsPerPixel * pixelsPerSecond;
        choice.capped = video > ceiling;
        choice.ceilingBitrate = static_cast<int64_t>(ceiling) / 1000 * 1000;
        choice.videoBitrate = static_cast<int64_t>(std::min(video, ceiling)) / 1000 * 1000;
        if (rates->fitFixedThreads)
            choice.threads = std::clamp(static_cast<int>(source.seconds * fps / kFramesPerThread), 1, kMostFitThreads);
        choice.expectedBytes = std::min<int64_t>(
            targetBytes, static_cast<int64_t>((choice.videoBitrate + choice.audioBitrate) * source.seconds / 8) +
                             ContainerBytes(source));
        const Candidate& last = list[count - 1];
        choice.neededBytes = NeededFor(rates->fitMinBitsPerPixel * last.w * last.h * fps + last.audio, source, aim);
        return choice;
    }
    const Candidate& last = list[count - 1];
    return CannotFit(targetBytes, source,
                     NeededFor(rates->fitMinBitsPerPixel * last.w * last.h * fps + last.audio, source, aim));
}

int64_t RetryVideoBitrate(const FitChoice& choice, int64_t targetBytes, int64_t measuredBytes, const FitSource& source)
{
    const double other = choice.audioBitrate * source.seconds / 8 + static_cast<double>(ContainerBytes(source));
    const double measuredVideo = std::max(1.0, static_cast<double>(measuredBytes) - other);
    const double wantedVideo = std::max(1.0, static_cast<double>(targetBytes) * kRetryAim - other);
    const double scaled = choice.videoBitrate * std::min(0.97, wantedVideo / measuredVideo);
    return std::max<int64_t>(1000, static_cast<int64_t>(scaled) / 1000 * 1000);
}

int64_t NextFitBitrate(const std::vector<FitAttempt>& attempts, const FitChoice& choice, int64_t targetBytes,
                       const FitSource& source)
{
    if (attempts.empty())
        return choice.videoBitrate;
    const FitAttempt& last = attempts.back();
    const FitAttempt* under = nullptr;  // the fullest that fitted
    const FitAttempt* over = nullptr;   // the smallest over the target
    for (const FitAttempt& a : attempts) {
        if (a.bytes <= targetBytes && (!under || a.bytes > under->bytes))
            under = &a;
        if (a.bytes > targetBytes && (!over || a.bytes < over->bytes))
            over = &a;
    }
    if (last.bytes <= targetBytes) {
        const bool fullEnough = last.bytes >= kFitLowestShare * static_cast<double>(targetBytes);
        // A rate made again because nothing lies between it and the closest over.
        const bool madeAgain = std::count_if(attempts.begin(), attempts.end(), [&](const FitAttempt& a) {
                                   return a.videoBitrate == last.videoBitrate;
                               }) > 1;
        if (fullEnough || madeAgain)
            return 0;
        if (!over) {
            if (attempts.size() > 1 || last.videoBitrate >= choice.ceilingBitrate)
                return 0;
            const double other = choice.audioBitrate * source.seconds / 8 + static_cast<double>(ContainerBytes(source));
            const double measuredVideo = std::max(1.0, static_cast<double>(last.bytes) - other);
            const double wantedVideo = std::max(1.0, static_cast<double>(targetBytes) * kRetryAim - other);
            const double scaled = static_cast<double>(last.videoBitrate) * wantedVideo / measuredVideo;
            const int64_t next = std::min<int64_t>(choice.ceilingBitrate, static_cast<int64_t>(scaled) / 1000 * 1000);
            return next > last.videoBitrate ? next : 0;
        }
    }
    if (!under) {
        FitChoice made = choice;
        made.videoBitrate = over->videoBitrate;
        return RetryVideoBitrate(made, targetBytes, over->bytes, source);
    }
    // Where the line through the two lands at the retry's aim.
    const double goal = static_cast<double>(targetBytes) * kRetryAim;
    const double slope = static_cast<double>(over->bytes - under->bytes) /
                         static_cast<double>(std::max<int64_t>(1, over->videoBitrate - under->videoBitrate));
    const double rate = static_cast<double>(under->videoBitrate) +
                        std::max(0.0, goal - static_cast<double>(under->bytes)) / std::max(slope, 1e-9);
    const int64_t next = static_cast<int64_t>(rate) / 1000 * 1000;
    if (next <= under->videoBitrate || next >= over->videoBitrate)
        return under->videoBitrate;
    return next;
}

int64_t MeasuredVideoBitrate(const FitChoice& choice, int64_t targetBytes, int64_t measuredVideoBytes,
                             const FitSource& source, const std::string& videoCodec)
{
    const VideoCodecFacts* rates = RatesOf(videoCodec);
    if (!rates || measuredVideoBytes <= 0 || choice.videoBitrate <= 0)
        return choice.videoBitrate;
    const double room = static_cast<double>(targetBytes - ContainerBytes(source)) * rates->fitAim -
                        choice.audioBitrate * source.seconds / 8;
    double ratio = std::clamp(room / static_cast<double>(measuredVideoBytes), 0.2, 1.5);
    // A rate held at the ceiling stays there.
    const double ceiling = rates->fitMaxBitsPerPixel * choice.width * choice.height * FrameRateOf(source);
    const double rate = std::min(choice.videoBitrate * ratio, std::max<double>(ceiling, choice.videoBitrate));
    return std::max<int64_t>(1000, static_cast<int64_t>(rate) / 1000 * 1000);
}

std::string MegabytesText(int64_t bytes, bool roundUp)
{
    const double tenths = roundUp ? std::ceil(bytes / 100000.0) : std::round(bytes / 100000.0);
    char text[48];
    if (tenths < 1)
        std::snprintf(text, sizeof text, "%.2f MB", bytes / 1e6);
    else if (static_cast<int64_t>(tenths) % 10 == 0)
        std::snprintf(text, sizeof text, "%lld MB", static_cast<long long>(tenths / 10));
    else
        std::snprintf(text, sizeof text, "%.1f MB", tenths / 10);
    return text;
}

}  // namespace cfengine
