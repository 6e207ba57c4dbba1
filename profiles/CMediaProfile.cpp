/*
 * Keeps the chosen output preset as a copy and answers for its name, extension, size estimates and
 * engine arguments. A choice by id goes through a catalogue lookup and ends in the overload that
 * stores the copy, so a later reload of the catalogue leaves the selection as it was. The name,
 * extension and estimate getters fall back to fixed values when the selection is invalid.
 */
#include "profiles/CMediaProfile.h"

#include "profiles/Catalogue.h"
#include "sources/MediaFile.h"

CMediaProfile::CMediaProfile()
{
    SetPreset(0);
}

void CMediaProfile::SetPreset(int32_t index)
{
    // A built-in needs none of the user's files, which may not have been read yet.
    const profiles::Catalogue& catalogue = index < profiles::Catalogue::kUserFirstId
                                               ? profiles::Catalogue::BuiltIns()
                                               : profiles::Catalogue::Instance();
    const profiles::Preset* found = catalogue.Find(index);
    if (found == nullptr) {
        // The unknown id is still remembered, so PresetIndex() returns it while Selected() is an
        // empty preset.
        selected = {};
        preset = index;
        return;
    }
    SetPreset(*found);
}

void CMediaProfile::SetPreset(const profiles::Preset& chosen)
{
    selected = chosen;
    preset = chosen.id;
}

std::string CMediaProfile::GetPresetName() const
{
    return selected.IsValid() ? selected.name : "invalid format";
}

std::string CMediaProfile::GetExtension() const
{
    return selected.IsValid() ? selected.extension : ".mp4";
}

int64_t CMediaProfile::EstimateOutputSize(float durationSeconds) const
{
    return selected.IsValid() ? selected.EstimateForLength(durationSeconds) : 0;
}

int64_t CMediaProfile::EstimateOutputSize(const MediaFile& source) const
{
    return selected.IsValid() ? selected.EstimateOutputSize(source) : 0;
}

bool CMediaProfile::IsWide(const MediaFile& source)
{
    return profiles::IsWide(source);
}

uint32_t CMediaProfile::WideHeight(uint32_t frameWidth)
{
    return profiles::WideHeight(frameWidth);
}

std::vector<std::string> CMediaProfile::BuildArguments(const MediaFile& source,
                                                       const profiles::StreamChoice& streams) const
{
    // Unlike the getters above, this has no fallback for an invalid selection: the preset itself
    // decides.
    return selected.Arguments(source, streams);
}

std::string CMediaProfile::BuildOptions(const MediaFile& source, const profiles::StreamChoice& streams) const
{
    return selected.OptionText(source, streams);
}
