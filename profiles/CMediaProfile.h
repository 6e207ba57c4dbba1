#pragma once

#include <cstdint>
#include <string>

struct MediaFile;

// The selected output preset and its engine parameters. Bitrates are in bit/s.
class CMediaProfile {
public:
    CMediaProfile();
    virtual ~CMediaProfile() = default;

    // Loads catalogue row `index`; an index outside the catalogue leaves every field
    // but `preset` cleared.
    void SetPreset(int32_t index);
    std::string GetPresetName() const;
    std::string GetExtension() const;
    // The bitrate estimate for a length alone: (video + audio bit/s) x 1.1 x seconds / 8.
    int64_t EstimateOutputSize(float durationSeconds) const;
    // The estimate for one probed source: a source without video gets no video bitrate
    // (except on a plain DV stream, which always carries pictures), and formats of a fixed
    // rate (DV frames, uncompressed PCM sound) count that rate instead of the bitrate.
    // Everything else is the length-only estimate, to the byte.
    int64_t EstimateOutputSize(const MediaFile& source) const;

    // Engine option text for one source: empty, or options that each end in one blank.
    std::string BuildOptions(const MediaFile& source) const;

    std::string SizeOption(const MediaFile& source) const;
    std::string FormatOption() const;
    std::string VideoBitrateOption() const;
    std::string FrameRateOption() const;
    std::string VideoCodecOption() const;
    std::string AudioCodecOption() const;
    std::string AudioBitrateOption() const;
    std::string SampleRateOption() const;
    std::string ChannelsOption() const;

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
};
