#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MediaFile;

namespace profiles {

// Where a preset stands in the format menu.
struct MenuPlace {
    int command = 0;                  // the item's command id; 0 for a preset outside the menu
    std::vector<std::string> groups;  // the group titles from the top, e.g. {"Mobile Device", "Nokia"}
    std::string itemText;             // the item's text, when it differs from the preset's name
};

// How the frame options follow the source.
enum class FrameRule {
    None,        // the preset says nothing of the frame
    Scaled,      // -s WxH -aspect 4:3, or the 16:9 frame of that width for a wide source
    Fixed,       // -s WxH -aspect 4:3 whatever the source
    DiscAspect,  // the disc's own frame; -aspect 16:9 or 4:3 after the other options
    AtMost1080,  // the source's frame, scaled down into 1920x1080 (a filter in the video arguments)
};

// How the size of an output is estimated.
enum class SizeRule {
    Bitrates,  // the preset's bitrates plus a tenth; DV frames and PCM sound at their fixed rates
    Quality,   // constant quality: a bits-per-pixel figure of the codec, and the sound's bitrate
    Lossless,  // lossless sound: the source's sound at the codec's usual compression
    FitSize,   // a size the output must fit in
};

// One output preset. A value: copied into the window's choice and into every job.
struct Preset {
    int id = -1;  // stable: the built-ins keep their index 0..123
    std::string name;
    std::string extension;  // leading dot included
    MenuPlace menu;

    // The engine arguments between the input and the output, in order:
    //   "-vn" when the preset or the source carries no picture, else the video arguments
    //   (frame options of `frame` first) and the rate arguments; then `arguments`.
    FrameRule frame = FrameRule::None;
    bool soundOnly = false;
    // Left out for a source without pictures (a song, also one with cover art), which then
    // gets "-vn" instead. The built-ins keep every option whatever the source.
    bool videoNeedsPicture = false;
    std::vector<std::string> videoArguments;
    std::vector<std::string> rateArguments;  // the video's rate control (-crf N, -vb N)
    std::vector<std::string> arguments;      // sound and container

    // The encoder parameters the estimate and the frame options need. For the built-ins
    // these are the catalogue's row.
    std::string format;
    std::string videoCodec;
    std::string audioCodec;
    uint32_t width = 0;
    uint32_t height = 0;
    float videoBitrate = 0.0f;  // bit/s
    float frameRate = 0.0f;
    float audioBitrate = 0.0f;  // bit/s
    uint32_t sampleRate = 0;
    int32_t channels = 0;
    std::string target;  // the -target of a disc or DV preset, e.g. "pal-dv"

    SizeRule size = SizeRule::Bitrates;
    double bitsPerPixel = 0.0;  // SizeRule::Quality
    int64_t fitBytes = 0;       // SizeRule::FitSize

    bool IsValid() const { return id >= 0; }

    // The arguments for one source.
    std::vector<std::string> Arguments(const MediaFile& source) const;
    // The same as text: each argument followed by one blank.
    std::string OptionText(const MediaFile& source) const;
    // Estimated output bytes for one source.
    int64_t EstimateOutputSize(const MediaFile& source) const;
    // Why a "fit in N MB" preset cannot fit this source, as the engine will say it; empty
    // when it fits, when the length is unknown (the engine then decides) or for any
    // other preset.
    std::string FitProblem(const MediaFile& source) const;
    // The bitrate estimate for a length alone: (video + audio bit/s) x 1.1 x seconds / 8.
    int64_t EstimateForLength(float durationSeconds) const;
};

// A source is wide when width/height, as a float, exceeds 1.5556.
bool IsWide(const MediaFile& source);
// The frame height that goes with `width` on a 16:9 frame, rounded up to even.
uint32_t WideHeight(uint32_t width);

// The frame a shelf preset writes for a source: its own, scaled down into 1920x1080
// keeping the shape, to even sizes.
void FrameAtMost1080(int width, int height, int& outWidth, int& outHeight);

// Bytes of 1,000,000 ("MB" as the size is read wherever it is shared).
inline constexpr int64_t kMegabyte = 1000000;

}  // namespace profiles
