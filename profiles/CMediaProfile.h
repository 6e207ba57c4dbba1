#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "profiles/Preset.h"

struct MediaFile;

// The selected output preset: a copy of it, whose facts (Selected()) give the engine's
// arguments and the estimates.
class CMediaProfile {
public:
    CMediaProfile();
    virtual ~CMediaProfile() = default;

    // Selects the catalogue's preset of id `index`; an id that is none selects an invalid,
    // empty preset.
    void SetPreset(int32_t index);
    // Selects a copy of `chosen` (one made here, such as a size to fit in).
    void SetPreset(const profiles::Preset& chosen);
    const profiles::Preset& Selected() const { return selected; }
    std::string GetPresetName() const;
    std::string GetExtension() const;
    // The bitrate estimate for a length alone: (video + audio bit/s) x 1.1 x seconds / 8.
    int64_t EstimateOutputSize(float durationSeconds) const;
    // The estimate for one probed source: a source without video gets no video bitrate
    // (except on a plain DV stream, which always carries pictures), and formats of a fixed
    // rate (DV frames, uncompressed PCM sound) count that rate instead of the bitrate.
    // Everything else is the length-only estimate, to the byte.
    int64_t EstimateOutputSize(const MediaFile& source) const;

    // The engine arguments between the input and the output for one source.
    std::vector<std::string> BuildArguments(const MediaFile& source, const profiles::StreamChoice& streams = {}) const;
    // The same as text: empty, or options that each end in one blank.
    std::string BuildOptions(const MediaFile& source, const profiles::StreamChoice& streams = {}) const;

    // A source is wide when width/height, as a float, exceeds 1.5556.
    static bool IsWide(const MediaFile& source);
    // The frame height that goes with `width` on a 16:9 frame, rounded up to even.
    static uint32_t WideHeight(uint32_t width);

    // The id last given to SetPreset, also one that is none.
    int32_t PresetIndex() const { return preset; }

private:
    int32_t preset = 0;
    profiles::Preset selected;
};
