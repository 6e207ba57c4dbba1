#include "profiles/CMediaProfile.h"

#include <limits>

#include "base/TextFormat.h"
#include "profiles/PresetCatalogue.h"
#include "sources/MediaFile.h"

namespace {

bool InCatalogue(int32_t index)
{
    return static_cast<uint32_t>(index) < static_cast<uint32_t>(profiles::kPresetCount);
}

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

}  // namespace

CMediaProfile::CMediaProfile()
{
    Clear();
    SetPreset(0);
}

void CMediaProfile::Clear()
{
    videoBitrate = frameRate = audioBitrate = 0.0f;
    width = height = sampleRate = 0;
    channels = fixedFrame = audioOnly = 0;
    format.clear();
    videoCodec.clear();
    audioCodec.clear();
    targetOptions.clear();
}

void CMediaProfile::SetPreset(int32_t index)
{
    Clear();
    preset = index;
    if (!InCatalogue(index))
        return;
    const profiles::PresetRow& row = profiles::kPresets[index];
    fixedFrame = row.fixedFrame ? 1 : 0;
    format = row.format ? row.format : "";
    width = row.width;
    height = row.height;
    videoBitrate = row.videoBitrate;
    frameRate = row.frameRate;
    audioBitrate = row.audioBitrate;
    sampleRate = row.sampleRate;
    channels = row.channels;
    videoCodec = row.videoCodec ? row.videoCodec : "";
    audioCodec = row.audioCodec ? row.audioCodec : "";
    targetOptions = row.targetOptions ? row.targetOptions : "";
    audioOnly = row.audioOnly ? 1 : 0;
}

std::string CMediaProfile::GetPresetName() const
{
    return InCatalogue(preset) ? profiles::kPresets[preset].name : "invalid format";
}

std::string CMediaProfile::GetExtension() const
{
    return InCatalogue(preset) ? profiles::kPresets[preset].extension : ".mp4";
}

int64_t CMediaProfile::EstimateOutputSize(float durationSeconds) const
{
    double bytes = (static_cast<double>(videoBitrate) + static_cast<double>(audioBitrate));
    bytes = bytes * 1.1 * static_cast<double>(durationSeconds) * 0.125;
    return ByteCount(bytes);
}

int64_t CMediaProfile::EstimateOutputSize(const MediaFile& source) const
{
    // A plain DV stream (the DV targets) is made of pictures: the engine gives a sound-only
    // source a black one, and the sound rides inside the frames.
    const bool plainDv = format == "dv" || EndsWith(targetOptions, "-dv ");
    const bool dvFrames = plainDv || videoCodec == "dvvideo";
    const bool pal = targetOptions.find("pal-") != std::string::npos || height == 576;
    const int pcmBits = plainDv ? 0 : PcmBits(audioCodec);
    const bool pcm = pcmBits > 0 && sampleRate != 0 && channels > 0;

    // Bitrates follow the bitrate formula; fixed rates are exact bytes per second (the
    // 1.1 allowance is for encoders that overshoot their bitrate).
    double bitrate = 0.0;
    double fixedBytesPerSecond = 0.0;
    if (source.hasVideo || plainDv) {
        if (dvFrames)
            fixedBytesPerSecond += pal ? kPalDvBytesPerSecond : kNtscDvBytesPerSecond;
        else
            bitrate += static_cast<double>(videoBitrate);
    }
    if (pcm)
        fixedBytesPerSecond += static_cast<double>(sampleRate) * channels * pcmBits / 8.0;
    else if (!plainDv)
        bitrate += static_cast<double>(audioBitrate);

    const double seconds = static_cast<double>(source.durationSeconds);
    double bytes = bitrate * 1.1 * seconds * 0.125;
    // Added only when there is one, so that every other preset gives the length-only
    // figure exactly, infinite lengths included.
    if (fixedBytesPerSecond > 0.0)
        bytes += fixedBytesPerSecond * seconds;
    return ByteCount(bytes);
}

bool CMediaProfile::IsWide(const MediaFile& source)
{
    const float ratio = static_cast<float>(static_cast<double>(source.width) / static_cast<double>(source.height));
    return ratio > 1.5556;
}

uint32_t CMediaProfile::WideHeight(uint32_t frameWidth)
{
    uint32_t derived = (frameWidth * 9u) >> 4;
    if (derived & 1u)
        derived += 1;
    return derived;
}

std::string CMediaProfile::SizeOption(const MediaFile& source) const
{
    if (width == 0 || height == 0)
        return {};
    if (fixedFrame == 0 && IsWide(source))
        return FormatText("-s %ux%u -aspect 16:9 ", width, WideHeight(width));
    return FormatText("-s %ux%u -aspect 4:3 ", width, height);
}

std::string CMediaProfile::FormatOption() const
{
    return format.empty() ? std::string() : "-f " + format + " ";
}

std::string CMediaProfile::VideoBitrateOption() const
{
    return videoBitrate > 0 ? FormatText("-vb %.0f ", static_cast<double>(videoBitrate)) : std::string();
}

std::string CMediaProfile::FrameRateOption() const
{
    return frameRate > 0 ? FormatText("-r %f ", static_cast<double>(frameRate)) : std::string();
}

std::string CMediaProfile::VideoCodecOption() const
{
    return videoCodec.empty() ? std::string() : "-vcodec " + videoCodec + " ";
}

std::string CMediaProfile::AudioCodecOption() const
{
    if (audioCodec.empty())
        return {};
    return "-acodec " + audioCodec + (audioCodec == "aac" ? " -strict experimental " : " ");
}

std::string CMediaProfile::AudioBitrateOption() const
{
    return audioBitrate > 0 ? FormatText("-ab %.0f ", static_cast<double>(audioBitrate)) : std::string();
}

std::string CMediaProfile::SampleRateOption() const
{
    return sampleRate != 0 ? FormatText("-ar %u ", sampleRate) : std::string();
}

std::string CMediaProfile::ChannelsOption() const
{
    return channels > 0 ? FormatText("-ac %d ", channels) : std::string();
}

std::string CMediaProfile::BuildOptions(const MediaFile& source) const
{
    if (preset == profiles::kDvdNtscPreset || preset == profiles::kDvdPalPreset) {
        const char* target = preset == profiles::kDvdNtscPreset ? "ntsc-dvd" : "pal-dvd";
        return FormatText("-target %s -ps 2000000000 -aspect %s ", target, IsWide(source) ? "16:9" : "4:3");
    }
    if (!targetOptions.empty())
        return targetOptions;

    std::string options = audioOnly != 0 ? "-vn " : "";
    options += SizeOption(source);
    options += FormatOption();
    options += VideoBitrateOption();
    options += FrameRateOption();
    options += VideoCodecOption();
    options += AudioCodecOption();
    options += AudioBitrateOption();
    options += SampleRateOption();
    options += ChannelsOption();
    return options;
}
