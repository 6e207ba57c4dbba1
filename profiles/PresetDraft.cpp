#include "profiles/PresetDraft.h"

#include <QByteArray>
#include <charconv>
#include <cmath>
#include <optional>
#include <set>

#include "base/TextFormat.h"
#include "engine/FitPlan.h"
#include "profiles/Catalogue.h"
#include "profiles/PresetFile.h"
#include "profiles/PresetOptions.h"
#include "sources/MediaFile.h"

namespace profiles {
namespace {

// Encoders whose quality scale is -crf; the others take -q:v.
bool TakesCrf(const std::string& codec)
{
    for (const char* c : {"libx264", "libx264rgb", "libx265", "libvpx", "libvpx-vp9", "libsvtav1", "libaom-av1"})
        if (codec == c)
            return true;
    return false;
}

// Bits per pixel at a quality number: the shelf's figures at its own settings, halving
// for every 6 steps of -crf (x264's rule, near enough for the others). A model.
double BitsPerPixel(const std::string& codec, double quality)
{
    struct Figure {
        const char* codec;
        double bpp;
        double atCrf;
    };
    const Figure figures[] = {{"libx264", 0.096, 23}, {"libx265", 0.039, 28},    {"libsvtav1", 0.079, 35},
                              {"libaom-av1", 0.079, 35}, {"libvpx-vp9", 0.13, 32}, {"libvpx", 0.13, 10}};
    for (const Figure& f : figures)
        if (codec == f.codec)
            return f.bpp * std::pow(2.0, (f.atCrf - quality) / 6.0);
    // -q:v scales: 2 is near transparent, 31 the coarsest.
    return 0.6 / std::max(quality, 1.0);
}

bool LosslessSound(const std::string& codec)
{
    return codec == "flac" || codec == "alac" || codec == "wavpack" || codec == "tta";
}

// A number of the field: digits with at most one point, between the bounds.
bool Number(const std::string& text, double minimum, double maximum, bool whole, double& value)
{
    const size_t point = text.find('.');
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos || text == "." ||
        (point != std::string::npos && (whole || text.find('.', point + 1) != std::string::npos)))
        return false;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value >= minimum && value <= maximum;
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "800k" or "800000" as kbit/s ("800"); empty when it is no plain rate.
std::string Kilobits(const std::string& value)
{
    double number = 0;
    const char unit = value.empty() ? 0 : value.back();
    const double scale = unit == 'k' || unit == 'K' ? 1e3 : unit == 'M' ? 1e6 : 1;
    const std::string digits = scale == 1 ? value : value.substr(0, value.size() - 1);
    if (!Number(digits, 0, 1e12, false, number))
        return {};
    return FormatText("%g", number * scale / 1000.0);
}

// "29.970000" as "29.97".
std::string ShortNumber(const std::string& value)
{
    double number = 0;
    if (!Number(value, 0, 1e9, false, number))
        return value;
    return FormatText("%g", number);
}

std::string MaxHeightFilter(const std::string& height) { return "scale=-2:'min(" + height + ",ih)'"; }

// Options a field of the editor writes; in the line of further options they would
// fight with it.
const std::set<std::string>& FieldOptions()
{
    static const std::set<std::string> options = {
        "-f",  "-c:v", "-vcodec", "-codec:v", "-c:a", "-acodec", "-codec:a", "-b:v", "-vb", "-crf", "-q:v",
        "-fit_size", "-r", "-s", "-vn", "-an", "-ar", "-ac", "-b:a", "-ab"};
    return options;
}

std::string Sentence(std::string reason)
{
    if (!reason.empty() && reason[0] >= 'a' && reason[0] <= 'z')
        reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
    if (!reason.empty() && reason.back() != '.')
        reason += '.';
    return reason;
}

}  // namespace

bool SplitOptionWords(const std::string& text, std::vector<std::string>& words, std::string& reason)
{
    words.clear();
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (char c : text) {
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '\'' || c == '"') {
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
    if (quote != 0) {
        reason = std::string("A quote (") + quote + ") is not closed.";
        return false;
    }
    if (inWord)
        words.push_back(word);
    return true;
}

std::string JoinOptionWords(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty())
            line += ' ';
        if (!word.empty() && word.find_first_of(" \t'\"") == std::string::npos) {
            line += word;
            continue;
        }
        // Runs without ' go in '...'; each ' goes in "...".
        line += '\'';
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
    d.rate = preset.size == SizeRule::FitSize ? Rate::FitSize
             : preset.size == SizeRule::Quality ? Rate::Quality
                                                : Rate::Bitrate;
    const std::vector<std::string> arguments = preset.Arguments(PresetReferenceSource());
    std::vector<PresetOption> options;
    std::string reason;
    if (!ParsePresetOptions(arguments, options, reason)) {
        d.extra = JoinOptionWords(arguments);
        return d;
    }
    std::set<std::string> seen;
    auto first = [&](const char* key) { return seen.insert(key).second; };
    std::vector<std::string> rest;
    bool crf = false;
    for (const PresetOption& o : options) {
        const std::string& n = o.name;
        const std::string& v = o.value;
        unsigned width = 0, height = 0;
        char x = 0;
        const std::string kbit = Kilobits(v);
        if (n == "-vn" && first("vn")) {
            d.video = false;
        } else if (n == "-an" && first("an")) {
            d.audio = false;
        } else if (n == "-f" && first("f")) {
            d.container = v;
        } else if ((n == "-c:v" || n == "-vcodec" || n == "-codec:v") && first("cv")) {
            d.videoCodec = v;
        } else if ((n == "-c:a" || n == "-acodec" || n == "-codec:a") && first("ca")) {
            d.audioCodec = v;
        } else if (n == "-s" && std::sscanf(v.c_str(), "%ux%u%c", &width, &height, &x) == 2 && first("frame")) {
            d.frame = Frame::Fixed;
            d.width = std::to_string(width);
            d.height = std::to_string(height);
        } else if (n == "-vf" && v.rfind("scale=-2:'min(", 0) == 0 && v.size() > 18 &&
                   v == MaxHeightFilter(v.substr(14, v.find(',') - 14)) && first("frame")) {
            d.frame = Frame::MaxHeight;
            d.maxHeight = v.substr(14, v.find(',') - 14);
        } else if ((n == "-b:v" || n == "-vb") && v == "0" && crf) {
            // VP9's constant quality: written again with its -crf.
        } else if ((n == "-b:v" || n == "-vb") && !kbit.empty() && first("rate")) {
            d.rate = Rate::Bitrate;
            d.rateValue = kbit;
        } else if ((n == "-crf" || n == "-q:v") && first("rate")) {
            d.rate = Rate::Quality;
            d.rateValue = v;
            crf = true;
        } else if (n == "-fit_size" && first("rate")) {
            d.rate = Rate::FitSize;
            d.rateValue = FormatText("%g", std::atof(v.c_str()) / static_cast<double>(kMegabyte));
        } else if (n == "-r" && first("r")) {
            d.frameRate = ShortNumber(v);
        } else if ((n == "-b:a" || n == "-ab") && !kbit.empty() && first("ba")) {
            d.audioBitrate = kbit;
        } else if (n == "-ar" && first("ar")) {
            d.sampleRate = v;
        } else if (n == "-ac" && first("ac")) {
            d.channels = v;
        } else {
            rest.push_back(n);
            if (o.hasValue)
                rest.push_back(v);
        }
    }
    d.extra = JoinOptionWords(rest);
    return d;
}

PresetDraft::Outcome PresetDraft::Build(const EncoderSet& encoders) const
{
    Outcome out;
    Preset& p = out.preset;
    auto fail = [&](DraftField field, const std::string& why) { out.errors.emplace(field, Sentence(why)); };
    std::string reason;
    std::vector<PresetOption> checked;
    // One option through the allow-list, for a field whose text becomes its value.
    auto allowed = [&](DraftField field, std::vector<std::string> option) {
        std::string why;
        if (ParsePresetOptions(option, checked, why))
            return true;
        fail(field, why);
        return false;
    };

    // A field that may stay empty (the encoder's own value). A number in range becomes
    // `flag` with the text as typed (and `unit` after it) and is returned; else its error.
    struct Range {
        double minimum, maximum;
        bool whole;
    };
    auto optionalNumber = [&](const std::string& given, DraftField field, Range range, const char* error,
                              std::vector<std::string>& into, const char* flag,
                              const char* unit = "") -> std::optional<double> {
        const std::string text = Trimmed(given);
        double value = 0;
        if (text.empty())
            return std::nullopt;
        if (!Number(text, range.minimum, range.maximum, range.whole, value)) {
            fail(field, error);
            return std::nullopt;
        }
        into.insert(into.end(), {flag, text + unit});
        return value;
    };

    p.name = Trimmed(name);
    if (!IsSanePresetName(p.name, reason))
        fail(DraftField::Name, reason);
    p.extension = Trimmed(extension);
    if (!IsSaneExtension(p.extension))
        fail(DraftField::Extension, "the extension is a dot and 1 to 8 letters or digits, such as .mp4");
    const std::string muxer = Trimmed(container);
    if (!muxer.empty())
        allowed(DraftField::Container, {"-f", muxer});
    else if (std::string why; IsSaneExtension(p.extension) && !WritesOneFile(p.extension, {}, why))
        fail(DraftField::Extension, why);

    double number = 0;
    if (!video && !audio)
        fail(DraftField::AudioCodec, "a preset needs pictures or sound");
    if (video) {
        p.videoNeedsPicture = true;
        p.videoCodec = Trimmed(videoCodec);
        if (!p.videoCodec.empty() && allowed(DraftField::VideoCodec, {"-c:v", p.videoCodec})) {
            if (!encoders.Has('V', p.videoCodec))
                fail(DraftField::VideoCodec, "this machine's ffmpeg has no video encoder " + p.videoCodec);
        }
        switch (frame) {
        case Frame::Source: break;
        case Frame::Fixed: {
            double w = 0, h = 0;
            if (!Number(Trimmed(width), 16, 16384, true, w) || !Number(Trimmed(height), 16, 16384, true, h) ||
                std::fmod(w, 2) != 0 || std::fmod(h, 2) != 0) {
                fail(DraftField::FrameSize, "width and height are even whole numbers from 16 to 16384");
                break;
            }
            p.width = static_cast<uint32_t>(w);
            p.height = static_cast<uint32_t>(h);
            p.videoArguments.insert(p.videoArguments.end(),
                                    {"-s", std::to_string(p.width) + "x" + std::to_string(p.height)});
            break;
        }
        case Frame::MaxHeight:
            if (!Number(Trimmed(maxHeight), 16, 16384, true, number) || std::fmod(number, 2) != 0) {
                fail(DraftField::FrameSize, "the largest height is an even whole number from 16 to 16384");
                break;
            }
            p.height = static_cast<uint32_t>(number);
            p.videoArguments.insert(p.videoArguments.end(), {"-vf", MaxHeightFilter(std::to_string(p.height))});
            break;
        }
        if (!p.videoCodec.empty())
            p.videoArguments.insert(p.videoArguments.end(), {"-c:v", p.videoCodec});
        if (const auto fps = optionalNumber(frameRate, DraftField::FrameRate, {1, 1000, false},
                                            "the frame rate is a number of frames per second from 1 to 1000, such as 25 or 29.97",
                                            p.videoArguments, "-r"))
            p.frameRate = static_cast<float>(*fps);
        const std::string value = Trimmed(rateValue);
        switch (rate) {
        case Rate::Bitrate:
            p.size = SizeRule::Bitrates;
            if (value.empty())
                break;
            if (!Number(value, 1, 1000000, false, number)) {
                fail(DraftField::Rate, "the bitrate is a number of kbit/s from 1 to 1000000");
                break;
            }
            p.videoBitrate = static_cast<float>(number * 1000);
            p.rateArguments = {"-b:v", value + "k"};
            break;
        case Rate::Quality:
            p.size = SizeRule::Quality;
            if (p.videoCodec.empty()) {
                fail(DraftField::Rate, "constant quality needs a video encoder chosen above");
                break;
            }
            if (TakesCrf(p.videoCodec) ? !Number(value, 0, 63, false, number) : !Number(value, 1, 31, false, number)) {
                fail(DraftField::Rate, TakesCrf(p.videoCodec)
                                           ? "the quality of " + p.videoCodec + " is a number from 0 (best) to 63"
                                           : "the quality of " + p.videoCodec + " is a number from 1 (best) to 31");
                break;
            }
            p.bitsPerPixel = BitsPerPixel(p.videoCodec, number);
            p.rateArguments = {TakesCrf(p.videoCodec) ? "-crf" : "-q:v", value};
            // VP9 reads -crf as a cap unless its bitrate is 0.
            if (p.videoCodec == "libvpx-vp9")
                p.rateArguments.insert(p.rateArguments.end(), {"-b:v", "0"});
            break;
        case Rate::FitSize: {
            p.size = SizeRule::FitSize;
            int64_t bytes = 0;
            if (!cfengine::CanFitVideoCodec(p.videoCodec)) {
                fail(DraftField::Rate, "fitting a size works with the H.264, HEVC, AV1 and VP9 encoders only");
                break;
            }
            if (!ParseMegabytes(value, bytes, reason)) {
                fail(DraftField::Rate, reason);
                break;
            }
            p.fitBytes = bytes;
            break;
        }
        }
    } else {
        p.soundOnly = true;
    }

    if (audio) {
        p.audioCodec = Trimmed(audioCodec);
        if (!p.audioCodec.empty() && allowed(DraftField::AudioCodec, {"-c:a", p.audioCodec})) {
            if (!encoders.Has('A', p.audioCodec))
                fail(DraftField::AudioCodec, "this machine's ffmpeg has no sound encoder " + p.audioCodec);
        }
        if (!p.audioCodec.empty())
            p.arguments.insert(p.arguments.end(), {"-c:a", p.audioCodec});
        if (const auto kbit = optionalNumber(audioBitrate, DraftField::AudioBitrate, {1, 10000, false},
                                             "the sound's bitrate is a number of kbit/s from 1 to 10000", p.arguments,
                                             "-b:a", "k"))
            p.audioBitrate = static_cast<float>(*kbit * 1000);
        if (const auto hz = optionalNumber(sampleRate, DraftField::SampleRate, {1000, 384000, true},
                                           "the sample rate is a whole number of Hz from 1000 to 384000", p.arguments,
                                           "-ar"))
            p.sampleRate = static_cast<uint32_t>(*hz);
        if (const auto count = optionalNumber(channels, DraftField::Channels, {1, 8, true},
                                              "channels are a whole number from 1 to 8", p.arguments, "-ac"))
            p.channels = static_cast<int32_t>(*count);
        // The estimate counts a lossy encoder's own default when no bitrate is given.
        if (p.audioBitrate == 0 && !LosslessSound(p.audioCodec) && p.audioCodec.rfind("pcm_", 0) != 0)
            p.audioBitrate = 128000;
    } else {
        p.arguments.push_back("-an");
    }
    if (p.soundOnly)
        p.size = audio && LosslessSound(p.audioCodec) ? SizeRule::Lossless : SizeRule::Bitrates;
    if (!muxer.empty()) {
        p.format = muxer;
        p.arguments.insert(p.arguments.end(), {"-f", muxer});
    }

    std::vector<std::string> words;
    std::vector<PresetOption> options;
    if (!SplitOptionWords(extra, words, reason)) {
        fail(DraftField::Extra, reason);
    } else if (!ParsePresetOptions(words, options, reason)) {
        fail(DraftField::Extra, reason);
    } else {
        for (const PresetOption& o : options) {
            if (FieldOptions().count(o.name) != 0) {
                fail(DraftField::Extra, o.name + " is set in its own field above");
                break;
            }
            if (o.name == "-vf" && frame == Frame::MaxHeight && video) {
                fail(DraftField::Extra, "-vf: the frame size above already writes the picture filter");
                break;
            }
            std::vector<std::string>* to = &p.arguments;
            if (video)
                to = o.kind == OptionKind::Video ? &p.videoArguments
                     : o.kind == OptionKind::Rate ? &p.rateArguments
                                                  : &p.arguments;
            // Without pictures the video options would only be refused by ffmpeg.
            if (!video && o.kind != OptionKind::Other)
                continue;
            to->push_back(o.name);
            if (o.hasValue)
                to->push_back(o.value);
        }
    }
    if (p.size == SizeRule::FitSize && p.fitBytes > 0)
        p.arguments.insert(p.arguments.end(), {"-fit_size", std::to_string(p.fitBytes)});

    // The last word: the preset as a whole passes the checks every preset file passes.
    if (out.errors.empty()) {
        Preset again;
        const PresetFileOutcome read = ReadPresetText(PresetFileText(p), again);
        if (!read.ok)
            fail(DraftField::Extra, read.reason);
    }
    return out;
}

}  // namespace profiles
