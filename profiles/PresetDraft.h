#pragma once

#include <map>
#include <string>
#include <vector>

#include "profiles/EncoderList.h"
#include "profiles/Preset.h"

namespace profiles {

// The fields of the preset editor as the user types them, and the preset they make.
// Each field is checked on its own, so the window can put the reason beside it.
enum class DraftField {
    Name,
    Extension,
    Container,
    VideoCodec,
    FrameSize,  // the fixed width and height, or the largest height
    Rate,       // the bitrate, the quality or the size to fit in
    FrameRate,
    AudioCodec,
    AudioBitrate,
    SampleRate,
    Channels,
    Extra,  // the line of further encoder options
};

struct PresetDraft {
    enum class Frame { Source, Fixed, MaxHeight };
    enum class Rate { Bitrate, Quality, FitSize };

    std::string name;
    std::string extension;  // with its dot
    std::string container;  // the muxer for -f; empty lets ffmpeg choose by the extension

    bool video = true;       // false: sound only (-vn)
    std::string videoCodec;  // empty: the container's default encoder
    Frame frame = Frame::Source;
    std::string width, height;  // Frame::Fixed
    std::string maxHeight;      // Frame::MaxHeight
    Rate rate = Rate::Quality;
    std::string rateValue;  // kbit/s, a quality number, or MB
    std::string frameRate;  // empty: the source's

    bool audio = true;       // false: no sound (-an)
    std::string audioCodec;  // empty: the container's default encoder
    std::string audioBitrate;  // kbit/s; empty: the encoder's default
    std::string sampleRate;    // Hz; empty: the source's
    std::string channels;      // empty: the source's

    std::string extra;  // further options, split into words at blanks outside quotes

    // The fields of `preset`'s facts; what no field shows (its further options, and the
    // words of a frame or target the editor has no field for) stays in `extra`.
    static PresetDraft From(const Preset& preset);

    struct Outcome {
        Preset preset;  // no id or menu place
        std::map<DraftField, std::string> errors;
        bool Sound() const { return errors.empty(); }
    };
    // The preset, or why each wrong field is wrong. Codecs are checked against `encoders`.
    Outcome Build(const EncoderSet& encoders) const;
};

// Splits a line of options into words at blanks; '...' and "..." keep blanks and each
// other's quote. Nothing else is special: no variables, escapes or globs, and no shell.
bool SplitOptionWords(const std::string& text, std::vector<std::string>& words, std::string& reason);
// Words back into a line SplitOptionWords reads as the same words.
std::string JoinOptionWords(const std::vector<std::string>& words);

// The muxers the editor offers (the allow-list takes these and a few more).
const std::vector<std::string>& DraftContainers();

}  // namespace profiles
