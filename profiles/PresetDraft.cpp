/*
 * Turns a Preset into the text fields of an editor and back again. PresetDraft::From spreads the
 * preset's facts over the fields and joins the words no field shows into the extra line.
 * PresetDraft::Build runs a DraftBuilder over the same fields; its steps share one Outcome, the
 * preset being filled and the errors by field. The order of the steps counts, since the rate, the
 * size rule and the extra options depend on codecs read earlier. As a last step, a draft without
 * errors is written as preset file text and read back, so it meets the rules of a file.
 */
#include "profiles/PresetDraft.h"

#include <QByteArray>
#include <charconv>
#include <cmath>
#include <optional>
#include <set>

#include "base/TextFormat.h"
#include "engine/CodecFacts.h"
#include "engine/FitPlan.h"
#include "profiles/Catalogue.h"
#include "profiles/PresetFile.h"
#include "profiles/PresetOptions.h"
#include "sources/MediaFile.h"

namespace profiles {
namespace {

// A number of the field: digits with at most one point, between the bounds.
bool Number(const std::string& text, double minimum, double maximum, bool whole, double& value)
{
    // Blanks, signs and exponents fail the character test, so callers trim first. With whole set,
    // even "25.0" is refused for its point.
    const size_t point = text.find('.');
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos || text == "." ||
        (point != std::string::npos && (whole || text.find('.', point + 1) != std::string::npos)))
        return false;
    // A text beyond a double's range reads as no number.
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
        return false;
    // Both bounds are allowed values. The value is already written when the range test fails, so
    // use it only after a true result.
    return value >= minimum && value <= maximum;
}

std::string Trimmed(const std::string& text)
{
    // Blanks and tabs count as trimmable here, line breaks do not.
    const size_t first = text.find_first_not_of(" \t");
    // A text of blanks alone gives an empty string; without this test substr would throw on a
    // start of npos.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& from)
{
    // The two lists must be different objects: inserting a vector's own range into itself is
    // undefined.
    to.insert(to.end(), from.begin(), from.end());
}

// Options a field of the editor writes; in the line of further options they would
// fight with it.
const std::set<std::string>& FieldOptions()
{
    // Every spelling of an option has to be listed, since the lookup compares whole names.
    // -target, -aspect, -strict, -q:a and -vf are absent because From puts them in the extra line,
    // and Build has to take them back from there.
    static const std::set<std::string> options = {
        "-f",  "-c:v", "-vcodec", "-codec:v", "-c:a", "-acodec", "-codec:a", "-b:v", "-vb", "-crf", "-q:v",
        "-fit_size", "-r", "-s", "-vn", "-an", "-ar", "-ac", "-b:a", "-ab"};
    return options;
}

std::string Sentence(std::string reason)
{
    // Only an ASCII small letter is raised, so a reason that starts with an option, such as "-vf:
    // ...", keeps its first character.
    if (!reason.empty() && reason[0] >= 'a' && reason[0] <= 'z')
        reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
    // A reason that already ends in a point gets no second one, so text from SplitOptionWords
    // passes through as it is.
    if (!reason.empty() && reason.back() != '.')
        reason += '.';
    return reason;
}

// The frame fields of `preset`'s frame rule; the words of a frame the editor has no field
// for go to `rest`.
void ShowFrame(const Preset& preset, PresetDraft& d, std::vector<std::string>& rest)
{
    // The frame field starts as Source, and each case that leaves it so shows empty size fields.
    switch (preset.frame) {
    case FrameRule::Scaled:
    case FrameRule::Fixed:
        // A rule without a full size has no numbers to show, so the frame field stays at Source.
        if (preset.width == 0 || preset.height == 0)
            break;
        // The frame the reference source gets, with its shape.
        Append(rest, {"-aspect", "4:3"});
        // The size goes into the same fields as a Size rule. A scaled 640x480 shows as "640" and
        // "480" with -aspect 4:3 in the extra line, and Build makes a Size rule of it.
        [[fallthrough]];
    case FrameRule::Size:
        d.frame = PresetDraft::Frame::Fixed;
        d.width = std::to_string(preset.width);
        d.height = std::to_string(preset.height);
        break;
    // This rule has one number, so the width field stays empty.
    case FrameRule::MaxHeight:
        d.frame = PresetDraft::Frame::MaxHeight;
        d.maxHeight = std::to_string(preset.height);
        break;
    // The filter goes to the extra line while the frame field stays at Source; ExtraOptions
    // refuses -vf only beside a largest height.
    case FrameRule::AtMost1080: Append(rest, {"-vf", kAtMost1080Filter}); break;
    // The words of DiscAspect are added by From itself, because they must come after all other
    // options.
    case FrameRule::None:
    case FrameRule::DiscAspect: break;
    }
}

// The rate fields of `preset`'s video rate.
void ShowRate(const Preset& preset, PresetDraft& d)
{
    // From has set the rate field to Bitrate before this call. An encoder's own rate therefore
    // shows as a bitrate left empty, which VideoRate reads back as no rate given.
    switch (preset.rate.kind) {
    case RateKind::Encoder: break;
    // The preset holds bit/s and the field kbit/s: 800000 is shown as 800.
    case RateKind::Bitrate: d.rateValue = DecimalText(preset.rate.value / 1000.0); break;
    case RateKind::Quality:
        d.rate = PresetDraft::Rate::Quality;
        d.rateValue = DecimalText(preset.rate.value);
        break;
    case RateKind::FitSize:
        d.rate = PresetDraft::Rate::FitSize;
        // The preset holds bytes and the field megabytes; VideoRate turns them back with
        // ParseMegabytes.
        d.rateValue = FormatText("%g", preset.rate.value / static_cast<double>(kMegabyte));
        break;
    }
}

// The sound fields of `preset`; the sound's words no field shows go to `rest`.
void ShowSound(const Preset& preset, PresetDraft& d, std::vector<std::string>& rest)
{
    d.audioCodec = preset.audioCodec;
    // Zero means that the preset states no bitrate, and an empty field says the same.
    if (preset.audioBitrate > 0)
        d.audioBitrate = DecimalText(preset.audioBitrate / 1000.0);
    // Zero is a real quality here, so a negative number marks the absent one.
    if (preset.audioQuality >= 0)
        Append(rest, {"-q:a", DecimalText(preset.audioQuality)});
    if (preset.sampleRate != 0)
        d.sampleRate = std::to_string(preset.sampleRate);
    if (preset.channels > 0)
        d.channels = std::to_string(preset.channels);
    // ReadFacts drops these two words from a classic aac preset without storing them, so they are
    // put back here from the codec.
    if (preset.spelling == Spelling::Classic && preset.audioCodec == "aac")
        Append(rest, {"-strict", "experimental"});
}

// Builds the preset of a draft into `out` one group of fields at a time; a wrong field
// keeps the first error found for it.
class DraftBuilder {
public:
    // Only references are kept: the draft, the encoder set and the outcome must all outlive the
    // builder.
    DraftBuilder(const PresetDraft& draft, const EncoderSet& encoders, PresetDraft::Outcome& out)
        : d(draft), encoders(encoders), out(out), p(out.preset)
    {
    }

    // emplace leaves an entry that is already there, which is how the first reason for a field
    // survives.
    void Fail(DraftField field, const std::string& why) { out.errors.emplace(field, Sentence(why)); }
    std::string Naming();  // the name, the extension and the container; gives the muxer
    // Runs when the draft has pictures, and settles the preset's size rule along with the rate.
    void Video();
    // Must run before ExtraOptions, which needs the sound's codec to place -q:a.
    void Sound();
    void ExtraOptions();
    void WholeCheck();

private:
    // The bounds of a number field.
    struct Range {
        // Both ends belong to the range; whole refuses any decimal point.
        double minimum, maximum;
        bool whole;
    };
    bool Allowed(DraftField field, std::vector<std::string> option);
    std::optional<double> OptionalNumber(const std::string& given, DraftField field, Range range,
                                         const char* error);
    void VideoCodec();
    void FrameSize();
    void VideoRate();
    void TakeExtraOption(const PresetOption& o);

    const PresetDraft& d;
    const EncoderSet& encoders;
    PresetDraft::Outcome& out;
    // The same object as out.preset, so filling it fills the outcome.
    Preset& p;
    // Holds a meaningful text just after a check has failed; the next failing check overwrites it.
    std::string reason;  // why the last check that tells why failed
    // Shared by the largest height, the video rate and -q:a, so each must use it before the next
    // check reads into it.
    double number = 0;  // the number the field checks read into
};

// One option through the allow-list, for a field whose text becomes its value.
bool DraftBuilder::Allowed(DraftField field, std::vector<std::string> option)
{
    // The parsed result is dropped, as only the verdict matters. A field's name and value, such as
    // -c:v with its codec, thus meet the same rules as words typed in the extra line.
    std::vector<PresetOption> checked;
    std::string why;
    if (ParsePresetOptions(option, checked, why))
        return true;
    Fail(field, why);
    return false;
}

// A field that may stay empty (the encoder's own value): a number in range, else its
// error.
std::optional<double> DraftBuilder::OptionalNumber(const std::string& given, DraftField field, Range range,
                                                   const char* error)
{
    // Both an empty and a wrong field give nullopt; they differ in the error recorded. The caller
    // leaves the preset's own default in either case.
    const std::string text = Trimmed(given);
    double value = 0;
    if (text.empty())
        return std::nullopt;
    if (!Number(text, range.minimum, range.maximum, range.whole, value)) {
        Fail(field, error);
        return std::nullopt;
    }
    return value;
}

std::string DraftBuilder::Naming()
{
    // The trimmed text is stored even when it is refused; the error in the outcome marks the
    // preset as unusable.
    p.name = Trimmed(d.name);
    if (!IsSanePresetName(p.name, reason))
        Fail(DraftField::Name, reason);
    p.extension = Trimmed(d.extension);
    if (!IsSaneExtension(p.extension))
        Fail(DraftField::Extension, "the extension is a dot and 1 to 8 letters or digits, such as .mp4");
    // The muxer is returned, not stored; Build puts it into the preset's format.
    const std::string muxer = Trimmed(d.container);
    // A container given by name goes through the allow-list. Without one ffmpeg chooses by the
    // extension, so the extension itself must stand for an output that is one file, and this is
    // asked only once its form is right.
    if (!muxer.empty())
        Allowed(DraftField::Container, {"-f", muxer});
    else if (std::string why; IsSaneExtension(p.extension) && !WritesOneFile(p.extension, {}, why))
        Fail(DraftField::Extension, why);
    return muxer;
}

void DraftBuilder::Video()
{
    p.videoNeedsPicture = true;
    // Comes before VideoRate, which reads the codec to know the range and the option of a quality.
    VideoCodec();
    FrameSize();
    // The bounds are checked on the double, then the value is narrowed to the float the preset
    // holds.
    if (const auto fps = OptionalNumber(d.frameRate, DraftField::FrameRate, {1, 1000, false},
                                        "the frame rate is a number of frames per second from 1 to 1000, such as 25 or 29.97"))
        p.frameRate = static_cast<float>(*fps);
    VideoRate();
}

void DraftBuilder::VideoCodec()
{
    p.videoCodec = Trimmed(d.videoCodec);
    // An empty codec skips both checks and leaves the choice to the container. The allow-list is
    // asked first, then whether this machine's ffmpeg has the encoder, so one field gets one
    // reason.
    if (!p.videoCodec.empty() && Allowed(DraftField::VideoCodec, {"-c:v", p.videoCodec})) {
        if (!encoders.Has('V', p.videoCodec))
            Fail(DraftField::VideoCodec, "this machine's ffmpeg has no video encoder " + p.videoCodec);
    }
}

void DraftBuilder::FrameSize()
{
    switch (d.frame) {
    case PresetDraft::Frame::Source: break;
    case PresetDraft::Frame::Fixed: {
        // Two numbers are needed at once, so the shared one cannot serve here.
        double w = 0, h = 0;
        // Number has already refused fractions, so the remainder by 2 is exact: 1280 leaves 0 and
        // passes, 1279 leaves 1 and fails.
        if (!Number(Trimmed(d.width), 16, 16384, true, w) || !Number(Trimmed(d.height), 16, 16384, true, h) ||
            std::fmod(w, 2) != 0 || std::fmod(h, 2) != 0) {
            Fail(DraftField::FrameSize, "width and height are even whole numbers from 16 to 16384");
            break;
        }
        // The rule and its size are set together once both numbers have passed, so a wrong height
        // leaves no half-set frame.
        p.frame = FrameRule::Size;
        p.width = static_cast<uint32_t>(w);
        p.height = static_cast<uint32_t>(h);
        break;
    }
    case PresetDraft::Frame::MaxHeight:
        if (!Number(Trimmed(d.maxHeight), 16, 16384, true, number) || std::fmod(number, 2) != 0) {
            Fail(DraftField::FrameSize, "the largest height is an even whole number from 16 to 16384");
            break;
        }
        // The height alone is set; the width follows from the source through the filter of this
        // rule.
        p.frame = FrameRule::MaxHeight;
        p.height = static_cast<uint32_t>(number);
        break;
    }
}

void DraftBuilder::VideoRate()
{
    const std::string value = Trimmed(d.rateValue);
    switch (d.rate) {
    case PresetDraft::Rate::Bitrate:
        // The size rule is set before the value is judged, so an empty bitrate still has one.
        p.size = SizeRule::Bitrates;
        // Empty is allowed: the preset's rate stays as it was, the encoder's own.
        if (value.empty())
            break;
        if (!Number(value, 1, 1000000, false, number)) {
            Fail(DraftField::Rate, "the bitrate is a number of kbit/s from 1 to 1000000");
            break;
        }
        // From kbit/s to bit/s: 1.5 typed becomes 1500.
        p.rate = {RateKind::Bitrate, number * 1000};
        break;
    case PresetDraft::Rate::Quality:
        p.size = SizeRule::Quality;
        // The quality option and its range belong to a codec, so neither can be known without one.
        if (p.videoCodec.empty()) {
            Fail(DraftField::Rate, "constant quality needs a video encoder chosen above");
            break;
        }
        // 0 to 63 is the outer frame; QualityInRange then narrows it to the chosen codec's own
        // range.
        if (!Number(value, 0, 63, false, number) || !cfengine::QualityInRange(p.videoCodec, number)) {
            Fail(DraftField::Rate, std::string(cfengine::QualityOption(p.videoCodec)) == "-crf"
                                       ? "the quality of " + p.videoCodec + " is a number from 0 (best) to 63"
                                       : "the quality of " + p.videoCodec + " is a number from 1 (best) to 31");
            break;
        }
        p.rate = {RateKind::Quality, number};
        break;
    case PresetDraft::Rate::FitSize: {
        p.size = SizeRule::FitSize;
        int64_t bytes = 0;
        if (!cfengine::CanFitVideoCodec(p.videoCodec)) {
            Fail(DraftField::Rate, "fitting a size works with the H.264, HEVC, AV1 and VP9 encoders only");
            break;
        }
        // On success bytes holds the size, on failure reason says why.
        if (!ParseMegabytes(value, bytes, reason)) {
            Fail(DraftField::Rate, reason);
            break;
        }
        p.rate = {RateKind::FitSize, static_cast<double>(bytes)};
        break;
    }
    }
}

void DraftBuilder::Sound()
{
    p.audioCodec = Trimmed(d.audioCodec);
    if (!p.audioCodec.empty() && Allowed(DraftField::AudioCodec, {"-c:a", p.audioCodec})) {
        if (!encoders.Has('A', p.audioCodec))
            Fail(DraftField::AudioCodec, "this machine's ffmpeg has no sound encoder " + p.audioCodec);
    }
    // From kbit/s to bit/s: 128 typed becomes 128000.
    if (const auto kbit = OptionalNumber(d.audioBitrate, DraftField::AudioBitrate, {1, 10000, false},
                                         "the sound's bitrate is a number of kbit/s from 1 to 10000"))
        p.audioBitrate = static_cast<float>(*kbit * 1000);
    // Whole numbers within these bounds fit the integer, so the cast loses nothing.
    if (const auto hz = OptionalNumber(d.sampleRate, DraftField::SampleRate, {1000, 384000, true},
                                       "the sample rate is a whole number of Hz from 1000 to 384000"))
        p.sampleRate = static_cast<uint32_t>(*hz);
    if (const auto count = OptionalNumber(d.channels, DraftField::Channels, {1, 8, true},
                                          "channels are a whole number from 1 to 8"))
        p.channels = static_cast<int32_t>(*count);
}

void DraftBuilder::ExtraOptions()
{
    std::vector<std::string> words;
    std::vector<PresetOption> options;
    // Each stage runs only if the one before it passed, so the line gives one reason: quotes
    // first, then the allow-list, then clashes with the fields.
    if (!SplitOptionWords(d.extra, words, reason)) {
        Fail(DraftField::Extra, reason);
    } else if (!ParsePresetOptions(words, options, reason)) {
        Fail(DraftField::Extra, reason);
    } else {
        for (const PresetOption& o : options) {
            if (FieldOptions().count(o.name) != 0) {
                Fail(DraftField::Extra, o.name + " is set in its own field above");
                break;
            }
            // The largest height is itself written as a -vf, so a second one would compete with
            // it. Without pictures no frame is built, so the test is left out.
            if (o.name == "-vf" && d.frame == PresetDraft::Frame::MaxHeight && d.video) {
                Fail(DraftField::Extra, "-vf: the frame size above already writes the picture filter");
                break;
            }
            // Options before a refused one have been taken by then; this does no harm, as the
            // recorded error stops WholeCheck.
            TakeExtraOption(o);
        }
    }
}

// A further option that no field writes, into the preset's facts or word lists.
void DraftBuilder::TakeExtraOption(const PresetOption& o)
{
    // The variable-rate quality of a sound encoder that takes one is a fact of the sound.
    if (o.name == "-q:a" && d.audio && cfengine::TakesSoundQuality(p.audioCodec) &&
        Number(o.value, 0, 9, false, number) && p.audioQuality < 0) {
        // A negative audioQuality means none is taken yet; a second -q:a goes on to the word
        // lists.
        p.audioQuality = number;
        return;
    }
    // With pictures the kind of the option picks the list, which keeps video and rate words apart
    // from the rest.
    std::vector<std::string>* to = &p.options;
    if (d.video)
        to = o.kind == OptionKind::Video ? &p.videoOptions
             : o.kind == OptionKind::Rate ? &p.rateOptions
                                          : &p.options;
    // Without pictures the video options would only be refused by ffmpeg.
    if (!d.video && o.kind != OptionKind::Other)
        return;
    // The name and its value are two separate words, as in an argument list.
    to->push_back(o.name);
    if (o.hasValue)
        to->push_back(o.value);
}

// The last word: the preset as a whole passes the checks every preset file passes.
void DraftBuilder::WholeCheck()
{
    // With an error recorded the preset is half filled, and a second reason would only repeat or
    // hide the first.
    if (!out.errors.empty())
        return;
    Preset again;
    // The text is made and read in memory, and the copy read back is dropped. This finds clashes
    // that no single field can see, such as a fact given twice.
    const PresetFileOutcome read = ReadPresetText(PresetFileText(p), again);
    // The reason concerns the preset as a whole, so it is shown at the last field.
    if (!read.ok)
        Fail(DraftField::Extra, read.reason);
}

}  // namespace

bool SplitOptionWords(const std::string& text, std::vector<std::string>& words, std::string& reason)
{
    words.clear();
    std::string word;
    // Tells an empty quoted word from no word: '' gives one empty word, a run of blanks gives
    // none.
    bool inWord = false;
    // The quote that is open, or 0 outside quotes; the other kind of quote is then plain text.
    char quote = 0;
    for (char c : text) {
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            // A quote neither ends nor starts a new word by itself: a'b c'd is the single word "ab
            // cd".
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The words found before the open quote stay in the list, so callers must go by the result.
    if (quote != 0) {
        reason = std::string("A quote (") + quote + ") is not closed.";
        return false;
    }
    // The last word has no blank after it to push it.
    if (inWord)
        words.push_back(word);
    return true;
}

std::string JoinOptionWords(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& word : words) {
        // An empty word is written as '', so the line is empty only before the first word.
        if (!line.empty())
            line += ' ';
        if (!word.empty() && word.find_first_of(" \t'\"") == std::string::npos) {
            line += word;
            continue;
        }
        // Runs without ' go in '...'; each ' goes in "...".
        line += '\'';
        // A ' closes the quotes, stands in "..." and opens them again: it's becomes 'it'"'"'s',
        // which SplitOptionWords joins into one word.
        for (char c : word) {
            if (c == '\'')
                line += "'\"'\"'";
            else
                line += c;
        }
        line += '\'';
    }
    return line;
}

const std::vector<std::string>& DraftContainers()
{
    // Build does not consult this list; it accepts any muxer that ParsePresetOptions lets through.
    static const std::vector<std::string> containers = {"mp4",  "matroska", "webm", "mov", "avi", "mpegts",
                                                        "mpeg", "ogg",      "flv",  "3gp", "asf", "mp3",
                                                        "ipod", "adts",     "flac", "wav", "opus"};
    return containers;
}

PresetDraft PresetDraft::From(const Preset& preset)
{
    PresetDraft d;
    d.name = preset.name;
    d.extension = preset.extension;
    // A new draft starts at Quality, which has no meaning when left empty. Bitrate does, so it is
    // the start for a preset without a stated rate.
    d.rate = Rate::Bitrate;
    std::vector<std::string> rest;  // what no field shows, as words of the further options
    // A classic target writes its own codecs and rates: the editor shows the target alone.
    if (preset.spelling == Spelling::Classic && !preset.target.empty()) {
        // The container, codec and rate fields stay empty, and pictures and sound stay on as in a
        // new draft.
        rest = {"-target", preset.target};
        Append(rest, preset.options);
        // These words close the line, because a disc preset read from a file must end with them.
        if (preset.frame == FrameRule::DiscAspect)
            Append(rest, {"-aspect", "4:3"});
        d.extra = JoinOptionWords(rest);
        return d;
    }
    d.container = preset.format;
    d.video = !preset.soundOnly;
    if (d.video) {
        d.videoCodec = preset.videoCodec;
        ShowFrame(preset, d, rest);
        ShowRate(preset, d);
        if (preset.frameRate > 0)
            d.frameRate = DecimalText(preset.frameRate);
        // The order of the groups is kept in the extra line: video words, rate words, sound words,
        // the target, then the rest.
        Append(rest, preset.videoOptions);
        Append(rest, preset.rateOptions);
    }
    d.audio = !preset.noSound;
    if (d.audio)
        ShowSound(preset, d, rest);
    if (!preset.target.empty())
        Append(rest, {"-target", preset.target});
    Append(rest, preset.options);
    // Added after every other word, for the same reason as in the classic case above.
    if (preset.frame == FrameRule::DiscAspect)
        Append(rest, {"-aspect", "4:3"});
    d.extra = JoinOptionWords(rest);
    return d;
}

PresetDraft::Outcome PresetDraft::Build(const EncoderSet& encoders) const
{
    Outcome out;
    Preset& p = out.preset;
    // The builder writes into out by reference, so out has to exist first.
    DraftBuilder builder(*this, encoders, out);
    const std::string muxer = builder.Naming();
    // The steps below still run, so errors in the other fields are found in the same pass.
    if (!video && !audio)
        builder.Fail(DraftField::AudioCodec, "a preset needs pictures or sound");
    if (video)
        builder.Video();
    else
        p.soundOnly = true;
    if (audio)
        builder.Sound();
    else
        p.noSound = true;
    // With pictures VideoRate has chosen the size rule. For sound alone it follows from the codec,
    // so this must come after Sound.
    if (p.soundOnly)
        p.size = audio && cfengine::LosslessSound(p.audioCodec) ? SizeRule::Lossless : SizeRule::Bitrates;
    p.format = muxer;
    // Needs the sound's codec and quality as Sound left them.
    builder.ExtraOptions();
    // Must be last, as it judges the finished preset, with its container and all its words.
    builder.WholeCheck();
    return out;
}

}  // namespace profiles
