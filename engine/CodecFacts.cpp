#include "CodecFacts.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace cfengine {
namespace {

// clang-format off
const VideoCodecFacts kVideoCodecs[] = {
//   encoder       crf   bpp    at  zeroRate  fit floor ceiling aim  fixedThreads passStatistics
    {"libx264",    true, 0.096, 23, false,    0.035,    0.16,  0.965, true,  true},
    {"libx264rgb", true, 0.096, 23, false,    0,        0,     0,     false, true},
    {"libx265",    true, 0.039, 28, false,    0.022,    0.10,  0.965, true,  true},
    // Fitted once at a rate measured by a trial run: it strays a little further. Its
    // bytes vary a little from run to run at any thread count but one (five times
    // slower), so it keeps the machine's count; the trial measures on the same machine.
    {"libsvtav1",  true, 0.079, 35, false,    0.018,    0.085, 0.955, false, false},
    {"libvpx-vp9", true, 0.13,  32, true,     0.022,    0.10,  0.965, true,  true},
    {"libvpx",     true, 0.13,  10, false,    0,        0,     0,     false, true},
    {"libaom-av1", true, 0.079, 35, false,    0,        0,     0,     false, true},
};
// clang-format on

// LAME's average bitrates of its VBR qualities 0 to 9, in kbit/s, on music.
constexpr double kLameVbrKilobits[] = {245, 225, 190, 175, 165, 130, 115, 100, 85, 65};
// The rate those averages are for (with two channels).
constexpr double kLameVbrSampleRate = 44100;

// What a lossy encoder writes when no bitrate is given, near enough for an estimate.
constexpr double kUsualSoundBitrate = 128000;

}  // namespace

const VideoCodecFacts* VideoCodec(const std::string& encoder)
{
    for (const VideoCodecFacts& c : kVideoCodecs)
        if (encoder == c.encoder)
            return &c;
    return nullptr;
}

std::string FitVideoCodecNames(const char* lastJoin)
{
    std::vector<const char*> names;
    for (const VideoCodecFacts& c : kVideoCodecs)
        if (c.fitMinBitsPerPixel > 0)
            names.push_back(c.encoder);
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? std::string(" ") + lastJoin + " " : ", ") + names[i];
    return text;
}

const char* QualityOption(const std::string& encoder)
{
    const VideoCodecFacts* c = VideoCodec(encoder);
    return c && c->takesCrf ? "-crf" : "-q:v";
}

bool QualityInRange(const std::string& encoder, double quality)
{
    const VideoCodecFacts* c = VideoCodec(encoder);
    return c && c->takesCrf ? quality >= 0 && quality <= 63 : quality >= 1 && quality <= 31;
}

double BitsPerPixelAt(const std::string& encoder, double quality)
{
    const VideoCodecFacts* c = VideoCodec(encoder);
    if (c && c->bitsPerPixel > 0)
        return c->bitsPerPixel * std::pow(2.0, (c->atQuality - quality) / 6.0);
    // -q:v scales: 2 is near transparent, 31 the coarsest.
    return 0.6 / std::max(quality, 1.0);
}

bool LosslessSound(const std::string& encoder)
{
    return encoder == "flac" || encoder == "alac" || encoder == "wavpack" || encoder == "tta";
}

int PcmBits(const std::string& encoder)
{
    if (encoder.compare(0, 4, "pcm_") != 0)
        return 0;
    int bits = 0;
    for (size_t i = 4; i < encoder.size(); ++i) {
        if (encoder[i] >= '0' && encoder[i] <= '9')
            bits = bits * 10 + (encoder[i] - '0');
        else if (bits > 0)
            break;
    }
    return bits > 0 ? bits : 8;
}

bool TakesSoundQuality(const std::string& encoder)
{
    return encoder == "libmp3lame";
}

double AssumedSoundBitrate(const std::string& encoder, double quality, int channels, int sampleRate)
{
    if (LosslessSound(encoder) || PcmBits(encoder) > 0)
        return 0;
    if (quality >= 0 && TakesSoundQuality(encoder)) {
        const int step = std::clamp(static_cast<int>(std::lround(quality)), 0, 9);
        // LAME spends its bits on the bandwidth a rate holds (its 22.05 kHz mono gets a
        // quarter of 44.1 kHz stereo); above 44.1 kHz it spends no more.
        const double rateShare = sampleRate > 0 ? std::min(1.0, sampleRate / kLameVbrSampleRate) : 1.0;
        const double channelShare = channels == 1 ? 0.5 : 1.0;
        return kLameVbrKilobits[step] * 1000 * rateShare * channelShare;
    }
    return kUsualSoundBitrate;
}

}  // namespace cfengine
