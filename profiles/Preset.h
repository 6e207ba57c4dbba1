#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "profiles/StreamChoice.h"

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
    AtMost1080,  // the source's frame, scaled down into 1920x1080 (-vf)
    Size,        // -s WxH: the frame the editor fixes
    MaxHeight,   // the source's frame, scaled down to at most `height` lines (-vf)
};

// How the size of an output is estimated.
enum class SizeRule {
    Bitrates,  // the preset's bitrates plus a tenth; DV frames and PCM sound at their fixed rates
    Quality,   // constant quality: a bits-per-pixel figure of the codec, and the sound's bitrate
    Lossless,  // lossless sound: the source's sound at the codec's usual compression
    FitSize,   // a size the output must fit in
};

// How the video's rate is controlled.
enum class RateKind {
    Encoder,  // not given: the encoder's (or the target's) own
    Bitrate,  // value: bit/s
    Quality,  // value: the encoder's quality number (-crf or -q:v, see engine/CodecFacts)
    FitSize,  // value: the bytes the output must fit in
};
struct RateControl {
    RateKind kind = RateKind::Encoder;
    double value = 0;
};

// How the arguments are spelled: the built-ins keep the words and order they have always
// had (-f first, -vb 1200000, -r 30.000000, -vcodec, -acodec aac -strict experimental);
// every other preset is written as ffmpeg spells it today (-c:v, -b:v 800k, -c:a, -f last).
enum class Spelling { Classic, Modern };

// One output preset: its typed facts. Its engine arguments and its size estimate are
// derived from them (Arguments, EstimateOutputSize). A value: copied into the window's
// choice and into every job.
struct Preset {
    int id = -1;  // stable: the built-ins keep their index 0..123, the shelf its table's ids
    std::string name;
    std::string extension;  // leading dot included
    MenuPlace menu;
    Spelling spelling = Spelling::Modern;

    std::string format;  // the container (-f); empty lets ffmpeg choose by the extension
    std::string target;  // the -target of a disc or DV preset, e.g. "pal-dv"; it implies the
                         // classic preset's codecs and rates, which are then not written

    // Pictures. Left out ("-vn") when soundOnly, and when videoNeedsPicture for a source
    // without pictures (a song, also one with cover art). The built-ins keep every option
    // whatever the source.
    bool soundOnly = false;
    bool videoNeedsPicture = false;
    std::string videoCodec;  // empty: the container's default encoder
    RateControl rate;
    FrameRule frame = FrameRule::None;
    uint32_t width = 0;  // Scaled, Fixed, Size; MaxHeight keeps only the height
    uint32_t height = 0;
    float frameRate = 0.0f;  // 0: the source's

    // Sound ("-an" when noSound).
    bool noSound = false;
    std::string audioCodec;     // empty: the container's default encoder
    float audioBitrate = 0.0f;  // bit/s given (-b:a); 0: none given
    double audioQuality = -1;   // the encoder's variable-rate quality (-q:a); below 0: none given
    uint32_t sampleRate = 0;    // 0: the source's
    int32_t channels = 0;       // 0: the source's

    // The options no field models, as words, in their order: those about the pictures
    // (dropped with them), the video's other rate options (dropped when fitting a size too),
    // and the rest (sound and container).
    std::vector<std::string> videoOptions;
    std::vector<std::string> rateOptions;
    std::vector<std::string> options;

    SizeRule size = SizeRule::Bitrates;

    // The loudness the sound is brought to, in LUFS (below 0); 0: its level as it comes.
    // A choice made for a batch, not kept in a preset file.
    double loudness = 0;

    bool IsValid() const { return id >= 0; }

    // Facts derived from the rate control and the codec table.
    float VideoBitrate() const;   // bit/s; 0 unless the rate is a bitrate
    double BitsPerPixel() const;  // the quality's figure for SizeRule::Quality; 0 otherwise
    int64_t FitBytes() const;     // 0 unless the rate is a size to fit in
    // The sound's bit/s the estimate counts: the given bitrate, else what the encoder is
    // known to write (0 for lossless and PCM sound, and for a target's own).
    float EstimatedAudioBitrate() const;

    // The arguments for one source, keeping the tracks the choice asks for.
    std::vector<std::string> Arguments(const MediaFile& source, const StreamChoice& streams = {}) const;
    // The same as text: each argument followed by one blank.
    std::string OptionText(const MediaFile& source, const StreamChoice& streams = {}) const;
    // Estimated output bytes for one source.
    int64_t EstimateOutputSize(const MediaFile& source) const;
    // Why a "fit in N MB" preset cannot fit this source, as the engine will say it; empty
    // when it fits, when the length is unknown (the engine then decides) or for any
    // other preset.
    std::string FitProblem(const MediaFile& source) const;
    // The bitrate estimate for a length alone: (video + audio bit/s) x 1.1 x seconds / 8.
    int64_t EstimateForLength(float durationSeconds) const;
};

// The engine words that pick and shape a file's streams for the preset: the maps, the
// subtitles' form, the attachments. Empty for a file of one picture and one sound
// without subtitles or attachments, and for a file whose streams are not known.
// `picture`: the output carries the picture.
std::vector<std::string> StreamWords(const Preset& preset, const MediaFile& source, const StreamChoice& choice,
                                     bool picture);
// The filter that draws the chosen subtitle track into the picture; empty when none is
// to be drawn.
std::string BurnInFilter(const MediaFile& source, const StreamChoice& choice);
// What of the file the output cannot keep, one sentence per kind ("2 subtitle tracks
// left out: AVI cannot hold them"); empty when everything the choice asks for is kept.
std::string StreamsLeftOut(const Preset& preset, const MediaFile& source, const StreamChoice& choice);

// A number as the arguments and the editor write it: at most three decimals, no
// trailing zeros (800, 800.5, 29.97).
std::string DecimalText(double value);

// The filter of FrameRule::AtMost1080 (an upright picture: its long side into 1920 and its
// short side into 1080) and of FrameRule::MaxHeight.
extern const char* const kAtMost1080Filter;
extern const char* const kAtMost1080UprightFilter;
std::string MaxHeightFilter(uint32_t height);

// The picture's frame as the filters get it: the first video stream's frame after its
// rotation (1080x1920 for a 1920x1080 frame turned by 90), in stored pixels; the file's
// width and height when the probe found no such stream.
void TurnedFrame(const MediaFile& source, int& width, int& height);
// The size the picture is shown at: the turned frame, its width widened by the pixel aspect.
struct ShownSize {
    double width = 0;
    double height = 0;
};
ShownSize DisplaySize(const MediaFile& source);

// A source is wide when its shown width/height, as a float, exceeds 1.5556.
bool IsWide(const MediaFile& source);
// The frame height that goes with `width` on a 16:9 frame, rounded up to even.
uint32_t WideHeight(uint32_t width);

// The frame a shelf preset writes for a source: its own, scaled down keeping the shape
// until its long side is at most 1920 and its short side at most 1080, to even sizes.
void FrameAtMost1080(int width, int height, int& outWidth, int& outHeight);

// The frame the output of `source` has, in pixels: the device's frame, the editor's size,
// or the source's turned frame after the preset's scaling. False when the output has no
// pictures or the frame is not known.
bool OutputFrame(const Preset& preset, const MediaFile& source, int& width, int& height);

// Bytes of 1,000,000 ("MB" as the size is read wherever it is shared).
inline constexpr int64_t kMegabyte = 1000000;

}  // namespace profiles
