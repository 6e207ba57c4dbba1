#include "profiles/Preset.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/TextFormat.h"
#include "engine/FitPlan.h"
#include "sources/MediaFile.h"

namespace profiles {
namespace {

// A byte count through single precision, as the list has always shown it.
int64_t ByteCount(double bytes)
{
    const float rounded = static_cast<float>(bytes);
    // A nonsense duration must not turn into undefined behaviour.
    if (!(rounded == rounded))
        return 0;
    if (rounded >= 9.2e18f)
        return std::numeric_limits<int64_t>::max();
    if (rounded <= -9.2e18f)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(rounded);
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Bits per sample of an uncompressed PCM encoder ("pcm_s16le" 16, "pcm_u8" 8, A-law and
// mu-law 8); 0 for every other encoder.
int PcmBits(const std::string& codec)
{
    if (codec.compare(0, 4, "pcm_") != 0)
        return 0;
    int bits = 0;
    for (size_t i = 4; i < codec.size(); ++i) {
        if (codec[i] >= '0' && codec[i] <= '9')
            bits = bits * 10 + (codec[i] - '0');
        else if (bits > 0)
            break;
    }
    return bits > 0 ? bits : 8;
}

// DV25 frames have one size whatever the picture: 120000 bytes at 30000/1001 frames/s
// (NTSC), 144000 bytes at 25 frames/s (PAL).
constexpr double kNtscDvBytesPerSecond = 120000.0 * 30000.0 / 1001.0;
constexpr double kPalDvBytesPerSecond = 144000.0 * 25.0;

// What the container adds to the streams of a shelf preset (headers, index, packets).
constexpr double kContainerShare = 1.015;
// Assumed when the probe found no frame rate.
constexpr double kUsualFrameRate = 30.0;
// FLAC keeps about 60 % of the PCM it is given, on music and speech alike.
constexpr double kFlacShare = 0.6;

double SourceSeconds(const MediaFile& source)
{
    return static_cast<double>(source.durationSeconds);
}

int64_t BitrateEstimate(const Preset& preset, const MediaFile& source)
{
    // A plain DV stream (the DV targets) is made of pictures: the engine gives a sound-only
    // source a black one, and the sound rides inside the frames.
    const bool plainDv = preset.format == "dv" || EndsWith(preset.target, "-dv");
    const bool dvFrames = plainDv || preset.videoCodec == "dvvideo";
    const bool pal = preset.target.compare(0, 4, "pal-") == 0 || preset.height == 576;
    const int pcmBits = plainDv ? 0 : PcmBits(preset.audioCodec);
    const bool pcm = pcmBits > 0 && preset.sampleRate != 0 && preset.channels > 0;

    // Bitrates follow the bitrate formula; fixed rates are exact bytes per second (the
    // 1.1 allowance is for encoders that overshoot their bitrate).
    double bitrate = 0.0;
    double fixedBytesPerSecond = 0.0;
    if (source.hasVideo || plainDv) {
        if (dvFrames)
            fixedBytesPerSecond += pal ? kPalDvBytesPerSecond : kNtscDvBytesPerSecond;
        else
            bitrate += static_cast<double>(preset.videoBitrate);
    }
    if (pcm)
        fixedBytesPerSecond += static_cast<double>(preset.sampleRate) * preset.channels * pcmBits / 8.0;
    else if (!plainDv)
        bitrate += static_cast<double>(preset.audioBitrate);

    const double seconds = SourceSeconds(source);
    double bytes = bitrate * 1.1 * seconds * 0.125;
    // Added only when there is one, so that every other preset gives the length-only
    // figure exactly, infinite lengths included.
    if (fixedBytesPerSecond > 0.0)
        bytes += fixedBytesPerSecond * seconds;
    return ByteCount(bytes);
}

bool CarriesPicture(const Preset& preset, const MediaFile& source)
{
    return !preset.soundOnly && source.hasVideo;
}

int64_t QualityEstimate(const Preset& preset, const MediaFile& source)
{
    const double seconds = SourceSeconds(source);
    double bits = 0.0;
    if (CarriesPicture(preset, source) && source.width > 0 && source.height > 0) {
        int width = 0, height = 0;
        FrameAtMost1080(source.width, source.height, width, height);
        const double fps = source.frameRate > 0 ? static_cast<double>(source.frameRate) : kUsualFrameRate;
        bits += preset.bitsPerPixel * width * height * fps * seconds;
    }
    if (source.hasAudio)
        bits += static_cast<double>(preset.audioBitrate) * seconds;
    return ByteCount(bits / 8.0 * kContainerShare);
}

int64_t LosslessEstimate(const MediaFile& source)
{
    if (!source.hasAudio)
        return 0;
    const double rate = source.audioSampleRate > 0 ? source.audioSampleRate : 44100.0;
    const double channels = source.audioChannels > 0 ? source.audioChannels : 2.0;
    const double bits = source.audioBitDepth > 0 ? source.audioBitDepth : 16.0;
    return ByteCount(rate * channels * bits / 8.0 * kFlacShare * SourceSeconds(source) * kContainerShare);
}

cfengine::FitChoice FitChoiceFor(const Preset& preset, const MediaFile& source)
{
    cfengine::FitSource fit;
    fit.seconds = SourceSeconds(source);
    fit.width = source.width;
    fit.height = source.height;
    fit.hasVideo = CarriesPicture(preset, source);
    fit.hasAudio = source.hasAudio;
    fit.frameRate = source.frameRate;
    return cfengine::PlanFit(preset.fitBytes, fit, preset.videoCodec, static_cast<int64_t>(preset.audioBitrate));
}

int64_t FitEstimate(const Preset& preset, const MediaFile& source)
{
    const cfengine::FitChoice choice = FitChoiceFor(preset, source);
    return choice.fits ? choice.expectedBytes : preset.fitBytes;
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

std::string Preset::FitProblem(const MediaFile& source) const
{
    if (size != SizeRule::FitSize || SourceSeconds(source) <= 0)
        return {};
    const cfengine::FitChoice choice = FitChoiceFor(*this, source);
    return choice.fits ? std::string() : choice.reason;
}

bool IsWide(const MediaFile& source)
{
    const float ratio = static_cast<float>(static_cast<double>(source.width) / static_cast<double>(source.height));
    return ratio > 1.5556;
}

uint32_t WideHeight(uint32_t frameWidth)
{
    uint32_t derived = (frameWidth * 9u) >> 4;
    if (derived & 1u)
        derived += 1;
    return derived;
}

void FrameAtMost1080(int width, int height, int& outWidth, int& outHeight)
{
    outWidth = width;
    outHeight = height;
    if (width <= 0 || height <= 0)
        return;
    if (width > 1920 || height > 1080) {
        const double scale = std::min(1920.0 / width, 1080.0 / height);
        outWidth = static_cast<int>(width * scale);
        outHeight = static_cast<int>(height * scale);
    }
    outWidth &= ~1;
    outHeight &= ~1;
}

std::vector<std::string> Preset::Arguments(const MediaFile& source) const
{
    std::vector<std::string> out;
    if (soundOnly || (videoNeedsPicture && !source.hasVideo)) {
        out.push_back("-vn");
    } else {
        if (frame == FrameRule::Scaled || frame == FrameRule::Fixed) {
            if (width != 0 && height != 0) {
                const bool wide = frame == FrameRule::Scaled && IsWide(source);
                out.push_back("-s");
                out.push_back(FormatText("%ux%u", width, wide ? WideHeight(width) : height));
                out.push_back("-aspect");
                out.push_back(wide ? "16:9" : "4:3");
            }
        }
        Append(out, videoArguments);
        Append(out, rateArguments);
    }
    Append(out, arguments);
    if (frame == FrameRule::DiscAspect) {
        out.push_back("-aspect");
        out.push_back(IsWide(source) ? "16:9" : "4:3");
    }
    return out;
}

std::string Preset::OptionText(const MediaFile& source) const
{
    std::string text;
    for (const std::string& argument : Arguments(source))
        text += argument + " ";
    return text;
}

int64_t Preset::EstimateOutputSize(const MediaFile& source) const
{
    switch (size) {
    case SizeRule::Bitrates: return BitrateEstimate(*this, source);
    case SizeRule::Quality: return QualityEstimate(*this, source);
    case SizeRule::Lossless: return LosslessEstimate(source);
    case SizeRule::FitSize: return FitEstimate(*this, source);
    }
    return 0;
}

int64_t Preset::EstimateForLength(float durationSeconds) const
{
    double bytes = (static_cast<double>(videoBitrate) + static_cast<double>(audioBitrate));
    bytes = bytes * 1.1 * static_cast<double>(durationSeconds) * 0.125;
    return ByteCount(bytes);
}

}  // namespace profiles
