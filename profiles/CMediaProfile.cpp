/*
 * Holds one chosen output preset and copies its values into plain fields. SetPreset by id looks
 * the preset up in a catalogue and passes it to the overload that does the copying. The name,
 * extension, estimates and arguments come from `selected`, so changing a public field alone does
 * not affect them.
 */
#include "profiles/CMediaProfile.h"

#include "profiles/Catalogue.h"
#include "sources/MediaFile.h"

CMediaProfile::CMediaProfile()
{
    SetPreset(0);
}

// Leaves `preset` alone; both SetPreset forms set it themselves after this call.
void CMediaProfile::Clear()
{
    videoBitrate = frameRate = audioBitrate = 0.0f;
    width = height = sampleRate = 0;
    channels = fixedFrame = audioOnly = 0;
    format.clear();
    videoCodec.clear();
    audioCodec.clear();
    targetOptions.clear();
    selected = {};
}

void CMediaProfile::SetPreset(int32_t index)
{
    // A built-in needs none of the user's files, which may not have been read yet.
    const profiles::Catalogue& catalogue = index < profiles::Catalogue::kUserFirstId
                                               ? profiles::Catalogue::BuiltIns()
                                               : profiles::Catalogue::Instance();
    const profiles::Preset* found = catalogue.Find(index);
    // The unknown id is kept in `preset`, so the caller can still see what was asked for.
    if (found == nullptr) {
        Clear();
        preset = index;
        return;
    }
    SetPreset(*found);
}

void CMediaProfile::SetPreset(const profiles::Preset& chosen)
{
    Clear();
    // A copy, so later changes to the catalogue's entry do not reach this object.
    selected = chosen;
    preset = chosen.id;
    fixedFrame = chosen.frame == profiles::FrameRule::Fixed ? 1 : 0;
    format = chosen.format;
    width = chosen.width;
    height = chosen.height;
    videoBitrate = chosen.videoBitrate;
    frameRate = chosen.frameRate;
    audioBitrate = chosen.audioBitrate;
    sampleRate = chosen.sampleRate;
    channels = chosen.channels;
    videoCodec = chosen.videoCodec;
    audioCodec = chosen.audioCodec;
    // The closing blank lets further options follow directly: "dvd" gives "-target dvd ".
    targetOptions = chosen.target.empty() ? std::string() : "-target " + chosen.target + " ";
    audioOnly = chosen.soundOnly ? 1 : 0;
}

std::string CMediaProfile::GetPresetName() const
{
    return selected.IsValid() ? selected.name : "invalid format";
}

std::string CMediaProfile::GetExtension() const
{
    // The fallback still gives a usable file ending when no valid preset is selected.
    return selected.IsValid() ? selected.extension : ".mp4";
}

int64_t CMediaProfile::EstimateOutputSize(float durationSeconds) const
{
    return selected.EstimateForLength(durationSeconds);
}

int64_t CMediaProfile::EstimateOutputSize(const MediaFile& source) const
{
    return selected.EstimateOutputSize(source);
}

bool CMediaProfile::IsWide(const MediaFile& source)
{
    return profiles::IsWide(source);
}

// A width of 720 gives 405 on a 16:9 frame, which becomes 406.
uint32_t CMediaProfile::WideHeight(uint32_t frameWidth)
{
    return profiles::WideHeight(frameWidth);
}

std::vector<std::string> CMediaProfile::BuildArguments(const MediaFile& source) const
{
    return selected.Arguments(source);
}

std::string CMediaProfile::BuildOptions(const MediaFile& source) const
{
    return selected.OptionText(source);
}
