#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "profiles/Preset.h"

struct MediaFile;

// The selected output preset: a copy of it, and its engine parameters as fields. Bitrates
// are in bit/s.
class CMediaProfile {
public:
    CMediaProfile();
    virtual ~CMediaProfile() = default;

    // Selects the catalogue's preset of id `index`; an id that is none leaves every field
    // but `preset` cleared.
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
    std::vector<std::string> BuildArguments(const MediaFile& source) const;
    // The same as text: empty, or options that each end in one blank.
    std::string BuildOptions(const MediaFile& source) const;

    // A source is wide when width/height, as a float, exceeds 1.5556.
    static bool IsWide(const MediaFile& source);
    // The frame height that goes with `width` on a 16:9 frame, rounded up to even.
    static uint32_t WideHeight(uint32_t width);

    int32_t preset = 0;
    int32_t fixedFrame = 0;
    std::string format;
    uint32_t width = 0;
    uint32_t height = 0;
    float videoBitrate = 0.0f;
    float frameRate = 0.0f;
    float audioBitrate = 0.0f;
    uint32_t sampleRate = 0;
    int32_t channels = 0;
    std::string videoCodec;
    std::string audioCodec;
    std::string targetOptions;
    int32_t audioOnly = 0;

private:
    void Clear();

    profiles::Preset selected;
};
