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

int64_t CMediaProfile::EstimateOutputSize(const MediaFile& source) const
{
    return EstimateOutputSize(source.durationSeconds);
}
