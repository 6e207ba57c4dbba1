/*
 * Stores presets as JSON text and reads them back. A preset is written as the option words it
 * gives for one fixed reference source, with its name, its frame rule and an estimate block
 * derived from the same facts. Reading goes from ReadPresetFile through ReadPresetText to
 * FromObject, whose steps each fill part of the preset or stop with a reason; a failed read leaves
 * a default preset. The words are turned back into facts, preferably in the spelling that
 * reproduces them exactly, and the estimate must agree with the result. WritePresetFile either
 * replaces a file or creates one without touching an existing name.
 */
#include "profiles/PresetFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>
#include <map>
#include <set>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/CoreText.h"
#include "engine/CodecFacts.h"
#include "profiles/PresetOptions.h"
#include "sources/MediaFile.h"

namespace profiles {
namespace {

// The writer and ReadFrame both use these names, so changing one makes files that hold the old
// name unreadable.
const char* RuleName(FrameRule rule)
{
    switch (rule) {
    case FrameRule::None: return "none";
    case FrameRule::Scaled: return "scaled";
    case FrameRule::Fixed: return "fixed";
    case FrameRule::DiscAspect: return "disc";
    case FrameRule::AtMost1080: return "at-most-1080";
    // Written as their options alone (-s, -vf), which give them back.
    case FrameRule::Size:
    case FrameRule::MaxHeight: return "none";
    }
    // Reached only by a value outside the enumerators.
    return "none";
}

// Like the frame names, these are part of the file format: ReadEstimate finds a rule by comparing
// with them.
const char* RuleName(SizeRule rule)
{
    switch (rule) {
    case SizeRule::Bitrates: return "bitrates";
    case SizeRule::Quality: return "quality";
    case SizeRule::Lossless: return "lossless";
    case SizeRule::FitSize: return "fit-size";
    }
    return "bitrates";
}

// A value that is not a string gives an empty text. Callers that must tell the two apart ask
// isString themselves.
std::string Text(const QJsonValue& value) { return value.toString().toStdString(); }

// A number of the estimate: absent is 0; anything but a number in range is refused.
bool ReadNumber(const QJsonObject& object, const char* key, double maximum, double& value, std::string& reason)
{
    // Absent and 0 give the same value; a caller that needs the difference asks the object whether
    // it contains the key.
    value = 0;
    const QJsonValue v = object.value(QLatin1String(key));
    if (v.isUndefined())
        return true;
    // Anything but a number turns into -1, which is out of range. The range is tested in its
    // positive form and then negated, so a NaN would be refused too.
    value = v.toDouble(-1);
    if (!v.isDouble() || !(value >= 0 && value <= maximum)) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "\"%1\" must be a number from 0 to %2"),
                          {key, QByteArray::number(maximum).toStdString()});
        return false;
    }
    return true;
}

bool ReadWord(const QJsonObject& object, const char* key, std::string& value, std::string& reason)
{
    // An absent key gives an empty word and passes, and so does an empty string.
    value.clear();
    const QJsonValue v = object.value(QLatin1String(key));
    if (v.isUndefined())
        return true;
    value = Text(v);
    // The limit of 64 is in bytes, and blanks, quotes and non-ASCII letters are refused.
    const bool word = v.isString() && value.size() <= 64 &&
                      value.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.:+/-") ==
                          std::string::npos;
    if (!word)
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "\"%1\" must be a short word"), {key});
    return word;
}

bool StartsWith(const std::vector<std::string>& all, const std::vector<std::string>& head)
{
    // The size is compared first, since std::equal would otherwise read past a shorter list.
    return all.size() >= head.size() && std::equal(head.begin(), head.end(), all.begin());
}

bool ReadFrame(const QJsonValue& value, Preset& preset, std::string& reason)
{
    // Without a frame object the preset keeps its default rule; a size or a largest height is
    // found later from -s or -vf.
    if (value.isUndefined())
        return true;
    // A value that is not an object becomes an empty one, matches no rule and ends at the reason
    // below.
    const QJsonObject frame = value.toObject();
    const std::string rule = Text(frame.value(QLatin1String("rule")));
    // Size and MaxHeight are left out because they share the name "none"; their options alone tell
    // them.
    for (FrameRule r : {FrameRule::None, FrameRule::Scaled, FrameRule::Fixed, FrameRule::DiscAspect,
                        FrameRule::AtMost1080})
        if (rule == RuleName(r)) {
            preset.frame = r;
            double width = 0, height = 0;
            if (!ReadNumber(frame, "width", 16384, width, reason) || !ReadNumber(frame, "height", 16384, height, reason))
                return false;
            // ReadNumber has limited both to 16384, so the casts stay in range.
            preset.width = static_cast<uint32_t>(width);
            preset.height = static_cast<uint32_t>(height);
            // A fraction shows as a difference after the cast: 640.5 becomes 640 and is refused.
            if (preset.width != width || preset.height != height) {
                reason = CoreText(QT_TRANSLATE_NOOP("Core", "the frame's width and height must be whole numbers"));
                return false;
            }
            return true;
        }
    reason = CoreText(
        QT_TRANSLATE_NOOP("Core", "\"frame\" must be an object whose \"rule\" is none, scaled, fixed, disc or at-most-1080"));
    return false;
}

// The upgrade chain: step i reads a file of version i + 1 as one of version i + 2, so
// that a file of any earlier version reaches today's form step by step. Version 1 is
// today's form and the chain is empty; a new version appends its step.
using UpgradeStep = QJsonObject (*)(const QJsonObject&);
// The array's length follows the version number. Raising the version without adding a step leaves
// a null entry, which ReadVersion would call.
const std::array<UpgradeStep, kPresetFileVersion - 1> kUpgradeSteps = {};

// The numbers and words an estimate block states; an absent key states nothing.
struct EstimateBlock {
    // Set when the file has the block at all; CheckSize derives the rule from the facts otherwise.
    bool given = false;
    SizeRule rule = SizeRule::Bitrates;
    // Holds just the keys the file has, so a stated 0 is compared with the options while an absent
    // key is not.
    std::map<std::string, double> numbers;
    std::map<std::string, std::string> words;
};

const char* const kEstimateNumbers[] = {"videoBitrate", "audioBitrate", "frameRate", "sampleRate",
                                        "channels",     "bitsPerPixel", "fitBytes"};
// Entry i is the largest value for entry i of the names above, so frameRate goes to 1000 and
// channels to 64. The two lists must keep the same order and length, as the loop takes its count
// from the names.
const double kEstimateMaxima[] = {1e10, 1e10, 1000, 1e6, 64, 100, 1e15};
const char* const kEstimateWords[] = {"format", "videoCodec", "audioCodec", "target"};

bool ReadEstimate(const QJsonValue& value, EstimateBlock& block, std::string& reason)
{
    if (value.isUndefined())
        return true;
    if (!value.isObject()) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "\"estimate\" must be an object"));
        return false;
    }
    // From here on the rule is required: a block without one gives an empty name, which matches
    // nothing.
    block.given = true;
    const QJsonObject estimate = value.toObject();
    const std::string rule = Text(estimate.value(QLatin1String("rule")));
    bool known = false;
    for (SizeRule r : {SizeRule::Bitrates, SizeRule::Quality, SizeRule::Lossless, SizeRule::FitSize})
        if (rule == RuleName(r)) {
            block.rule = r;
            known = true;
        }
    if (!known) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "the estimate's \"rule\" must be bitrates, quality, lossless or fit-size"));
        return false;
    }
    for (size_t i = 0; i < std::size(kEstimateNumbers); ++i) {
        double number = 0;
        if (!ReadNumber(estimate, kEstimateNumbers[i], kEstimateMaxima[i], number, reason))
            return false;
        // ReadNumber has made an absent key 0, so the object is asked again before the number is
        // recorded.
        if (estimate.contains(QLatin1String(kEstimateNumbers[i])))
            block.numbers[kEstimateNumbers[i]] = number;
    }
    for (const char* key : kEstimateWords) {
        std::string word;
        if (!ReadWord(estimate, key, word, reason))
            return false;
        // As with the numbers, an empty word that is present counts as stated.
        if (estimate.contains(QLatin1String(key)))
            block.words[key] = word;
    }
    return true;
}

// A plain decimal (digits with at most one point), as a field of a preset holds it.
bool PlainDecimal(const std::string& text, double& value)
{
    // Signs, exponents and more than 20 characters are refused, so such an option stays a word as
    // the file gives it.
    const size_t point = text.find('.');
    if (text.empty() || text == "." || text.size() > 20 || text.find_first_not_of("0123456789.") != std::string::npos ||
        (point != std::string::npos && text.find('.', point + 1) != std::string::npos))
        return false;
    value = std::strtod(text.c_str(), nullptr);
    return true;
}

// "800k", "1.5M" or "800000" as bit/s.
bool Bitrate(const std::string& text, double& value)
{
    // Only k, K and M are units; any other last letter stays in the text and makes PlainDecimal
    // fail.
    const char unit = text.empty() ? 0 : text.back();
    const double scale = unit == 'k' || unit == 'K' ? 1e3 : unit == 'M' ? 1e6 : 1;
    // "1.5M" is cut to "1.5" and becomes 1500000. A unit alone leaves an empty text, which is
    // refused.
    if (!PlainDecimal(scale == 1 ? text : text.substr(0, text.size() - 1), value))
        return false;
    value *= scale;
    // Zero is not a bitrate here, so VideoFact handles the zero that goes with a quality before it
    // calls this.
    return value > 0;
}

bool Named(const std::string& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

// These are all the spellings of one option; each names the same fact, so two of them together
// count as given twice.
const std::initializer_list<const char*> kVideoCodecNames = {"-c:v", "-vcodec", "-codec:v"};
const std::initializer_list<const char*> kAudioCodecNames = {"-c:a", "-acodec", "-codec:a"};

// Whether a value comes back the same from the text it is written as (a bitrate in
// kbit/s when scale is 1000).
bool Keeps(double value, double scale)
{
    // 800000 is written as "800k" and reads back as 800000, so it keeps. A value that the text
    // would round does not, and its option then stays a word.
    double back = 0;
    return Bitrate(DecimalText(value / scale) + (scale == 1000 ? "k" : ""), back) && back == value;
}

bool KeepsFloat(float value, double scale)
{
    // The comparison is made after narrowing to float, the precision of the field. 29.97 as a
    // double and as a float differ, yet both narrow to the same float.
    double back = 0;
    return Bitrate(DecimalText(value / scale) + (scale == 1000 ? "k" : ""), back) && static_cast<float>(back) == value;
}

bool WholeNumber(const std::string& text, double maximum, double& value)
{
    // Zero and an empty text are refused, as is a decimal point, so the callers' casts lose no
    // fraction.
    return text.find_first_not_of("0123456789") == std::string::npos && PlainDecimal(text, value) && value > 0 &&
           value <= maximum;
}

// The fact an option of the sound or the container sets (named for a reason, in English:
// CoreText gives it in the user's language), empty for
// any other option; `taken` when its value was read into `p`.
std::string SoundFact(const PresetOption& o, Preset& p, bool& taken)
{
    const std::string& v = o.value;
    double number = 0;
    // True for the options just below, whose text is taken as it stands; the numeric ones further
    // down start again from false.
    taken = true;
    // The codec itself was read by ReadFacts' first pass. The name is still returned, so that a
    // second codec is noticed.
    if (Named(o.name, kAudioCodecNames))
        return QT_TRANSLATE_NOOP("Core", "the sound's encoder");  // read before the others
    if (o.name == "-f") {
        p.format = v;
        return QT_TRANSLATE_NOOP("Core", "the container");
    }
    if (o.name == "-target") {
        p.target = v;
        return QT_TRANSLATE_NOOP("Core", "the target");
    }
    if (o.name == "-an") {
        p.noSound = true;
        return "-an";
    }
    // From here a value may fail its test. The fact's name is returned all the same, so the option
    // becomes a word but still counts against a second one.
    taken = false;
    if (o.name == "-b:a" || o.name == "-ab") {
        // The assignment takes the result of the whole condition: readable, within 1e10 and the
        // same when written again.
        if ((taken = Bitrate(v, number) && number <= 1e10 && KeepsFloat(static_cast<float>(number), 1000)))
            p.audioBitrate = static_cast<float>(number);
        return QT_TRANSLATE_NOOP("Core", "the sound's bitrate");
    }
    // Depends on the sound's codec being known already. For other encoders -q:a is no fact and
    // stays a word.
    if (o.name == "-q:a" && cfengine::TakesSoundQuality(p.audioCodec)) {
        if ((taken = PlainDecimal(v, number) && number <= 9 && Keeps(number, 1)))
            p.audioQuality = number;
        return QT_TRANSLATE_NOOP("Core", "the sound's quality");
    }
    // The limits here and for -ac and -fit_size equal the maxima of the estimate's keys, so a fact
    // read from the options also fits the block.
    if (o.name == "-ar") {
        if ((taken = WholeNumber(v, 1e6, number)))
            p.sampleRate = static_cast<uint32_t>(number);
        return QT_TRANSLATE_NOOP("Core", "the sample rate");
    }
    if (o.name == "-ac") {
        if ((taken = WholeNumber(v, 64, number)))
            p.channels = static_cast<int32_t>(number);
        return QT_TRANSLATE_NOOP("Core", "the channels");
    }
    // Shares its fact name with the bitrate and the quality in VideoFact, so a file that gives two
    // of the three is refused.
    if (o.name == "-fit_size") {
        if ((taken = WholeNumber(v, 1e15, number)))
            p.rate = {RateKind::FitSize, number};
        return QT_TRANSLATE_NOOP("Core", "the video's rate");
    }
    return {};
}

// The same for an option of the pictures; `quality` when the options hold the codec's
// quality option.
std::string VideoFact(const PresetOption& o, bool quality, Preset& p, bool& taken)
{
    // The codec must be in p before this is called, because the quality option and its range
    // depend on it.
    const std::string& v = o.value;
    double number = 0;
    taken = false;
    if (Named(o.name, kVideoCodecNames)) {
        taken = true;  // read before the others
        return QT_TRANSLATE_NOOP("Core", "the video's encoder");
    }
    if (o.name == "-r") {
        // The value is kept as a float, so the test asks for the same float after writing it
        // again.
        if ((taken = PlainDecimal(v, number) && number > 0 && number <= 1000 &&
                     KeepsFloat(static_cast<float>(number), 1)))
            p.frameRate = static_cast<float>(number);
        return QT_TRANSLATE_NOOP("Core", "the frame rate");
    }
    if (o.name == "-b:v" || o.name == "-vb") {
        const cfengine::VideoCodecFacts* codec = cfengine::VideoCodec(p.videoCodec);
        // With such a codec -crf 30 -b:v 0 is one constant quality. The zero gets a fact name of
        // its own, so it does not clash with the quality as a second rate.
        if (v == "0" && quality && codec && codec->crfNeedsZeroBitrate) {
            taken = true;  // part of the constant quality
            return QT_TRANSLATE_NOOP("Core", "the zero bitrate of a quality");
        }
        // The rate holds a double, so this asks for exact equality where the sound's bitrate asks
        // for the same float.
        if ((taken = Bitrate(v, number) && number <= 1e10 && Keeps(number, 1000)))
            p.rate = {RateKind::Bitrate, number};
        return QT_TRANSLATE_NOOP("Core", "the video's rate");
    }
    // The option's name comes from the codec, so another codec's quality option is no fact and
    // stays a word.
    if (o.name == cfengine::QualityOption(p.videoCodec)) {
        if ((taken = PlainDecimal(v, number) && cfengine::QualityInRange(p.videoCodec, number) && Keeps(number, 1)))
            p.rate = {RateKind::Quality, number};
        return QT_TRANSLATE_NOOP("Core", "the video's rate");
    }
    // One frame rule is enough: once set, further frame options stay words. At-most-1080 is the
    // exception, because its rule comes from the file's frame object and its -vf is still waiting
    // to be read.
    if (p.frame != FrameRule::None && !(p.frame == FrameRule::AtMost1080 && o.name == "-vf"))
        return {};
    unsigned w = 0, h = 0;
    char tail = 0;
    // The third conversion catches a tail: "640x480p" gives 3 and fails. Writing the numbers again
    // and comparing refuses forms such as "0640x480", which would not come back the same.
    if (o.name == "-s" && std::sscanf(v.c_str(), "%ux%u%c", &w, &h, &tail) == 2 &&
        v == std::to_string(w) + "x" + std::to_string(h) && w > 0 && h > 0 && w <= 16384 && h <= 16384) {
        taken = true;
        p.frame = FrameRule::Size;
        p.width = w;
        p.height = h;
        return QT_TRANSLATE_NOOP("Core", "the frame");
    }
    // Also reached when the frame object has set the rule already; the filter is then counted as
    // read and not kept as a word.
    if (o.name == "-vf" && v == kAtMost1080Filter) {
        taken = true;
        p.frame = FrameRule::AtMost1080;
        return QT_TRANSLATE_NOOP("Core", "the frame");
    }
    // The prefix is 14 characters long, so the height's digits run from position 14 to the comma.
    if (o.name == "-vf" && p.frame == FrameRule::None && v.rfind("scale=-2:'min(", 0) == 0) {
        const size_t comma = v.find(',');
        const std::string digits = comma == std::string::npos ? std::string() : v.substr(14, comma - 14);
        // The filter is built again from the number and compared whole. One that merely starts the
        // same way stays a -vf word.
        if ((taken = WholeNumber(digits, 16384, number) && v == MaxHeightFilter(static_cast<uint32_t>(number)))) {
            p.frame = FrameRule::MaxHeight;
            p.height = static_cast<uint32_t>(number);
            return QT_TRANSLATE_NOOP("Core", "the frame");
        }
    }
    // No fact: the caller keeps the option as a word.
    return {};
}

// Reads the options between the frame rule's own into `p`'s facts, each option that a
// fact models into that fact and the others into the word lists. A fact is taken only
// when writing it again gives the same value; else its option stays a word as given.
bool ReadFacts(const std::vector<PresetOption>& options, size_t first, size_t end, bool dropVideo, Preset& p,
               std::string& reason)
{
    const bool classic = p.spelling == Spelling::Classic;
    const bool video = !p.soundOnly;
    // The codecs first: the quality option and VP9's zero bitrate follow from them.
    for (size_t i = first; i < end; ++i) {
        // The first codec counts; a second one is refused by the main loop as given twice.
        if (video && Named(options[i].name, kVideoCodecNames) && p.videoCodec.empty())
            p.videoCodec = options[i].value;
        if (Named(options[i].name, kAudioCodecNames) && p.audioCodec.empty())
            p.audioCodec = options[i].value;
    }
    // Found ahead of the main loop, so that -b:v 0 is understood even when it stands before the
    // quality option.
    bool quality = false;
    for (size_t i = first; i < end; ++i)
        quality = quality || (video && options[i].name == cfengine::QualityOption(p.videoCodec));

    // Holds fact names, not option names, so -b:a and -ab meet as the same fact.
    std::set<std::string> seen;  // the facts read so far
    bool strictRead = false;
    for (size_t i = first; i < end; ++i) {
        const PresetOption& o = options[i];
        // The classic spelling implies these words from aac, so the first pair is dropped. A
        // second pair is kept like any other option.
        if (classic && o.name == "-strict" && o.value == "experimental" && p.audioCodec == "aac" && !strictRead) {
            strictRead = true;
            continue;
        }
        bool taken = false;
        // The sound is asked first, the pictures only if it knows nothing. In a sound-only preset
        // the video options thus become words.
        std::string fact = SoundFact(o, p, taken);
        if (fact.empty() && video)
            fact = VideoFact(o, quality, p, taken);
        if (!fact.empty() && !seen.insert(fact).second) {
            reason = CoreText(QT_TRANSLATE_NOOP("Core", "%1 is given twice (%2)"), {CoreText(fact.c_str()), o.name});
            return false;
        }
        if (taken)
            continue;
        // The lists are split by kind only when the video options may be left out for a source
        // without pictures. Otherwise one list keeps the file's order.
        std::vector<std::string>* to = &p.options;
        if (dropVideo && video)
            to = o.kind == OptionKind::Video ? &p.videoOptions
                 : o.kind == OptionKind::Rate ? &p.rateOptions
                                              : &p.options;
        to->push_back(o.name);
        if (o.hasValue)
            to->push_back(o.value);
    }
    // A classic aac preset would write -strict experimental itself, so words without it cannot be
    // this spelling. ReadSpelledFacts then goes on to the modern one.
    if (classic && p.audioCodec == "aac" && !strictRead) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "-acodec aac without -strict experimental"));
        return false;
    }
    return true;
}

// Up to 12 significant digits, for the text of a disagreement; no value is read back from it.
std::string NumberText(double value) { return QByteArray::number(value, 'g', 12).toStdString(); }

// The estimate block against the facts of the options: what both state must agree. What
// only the block states is taken for a classic preset with a target (the target implies
// its codecs and rates, which its options do not write); for any other preset the
// options are its whole truth, and the block may state nothing else.
bool CheckEstimate(const EstimateBlock& block, Preset& p, std::string& reason)
{
    // Both conditions are needed: a modern preset with a target gets no facts from its block.
    const bool targetFacts = p.spelling == Spelling::Classic && !p.target.empty();
    // Sets the reason and gives false, so that a caller can return it directly.
    auto disagree = [&](const std::string& key, const std::string& given, const std::string& options) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "the estimate's \"%1\" (%2) disagrees with the options (%3)"),
                          {key, given, options.empty() ? CoreText(QT_TRANSLATE_NOOP("Core", "none given")) : options});
        return false;
    };
    for (const auto& [key, value] : block.numbers) {
        // fact is what the options say, and takeable tells whether they leave it open for the
        // block to fill.
        double fact = 0;
        bool takeable = false;
        if (key == "videoBitrate") {
            fact = p.VideoBitrate();
            takeable = p.rate.kind == RateKind::Encoder;
        } else if (key == "audioBitrate") {
            fact = p.EstimatedAudioBitrate();
            takeable = p.audioBitrate == 0;
        } else if (key == "frameRate") {
            fact = p.frameRate;
            takeable = p.frameRate == 0;
        } else if (key == "sampleRate") {
            fact = p.sampleRate;
            takeable = p.sampleRate == 0;
        } else if (key == "channels") {
            fact = p.channels;
            takeable = p.channels == 0;
        } else if (key == "bitsPerPixel") {
            // This and fitBytes are computed from other facts and have no field to fill, so a
            // difference is an error even with a target.
            fact = p.BitsPerPixel();
        } else if (key == "fitBytes") {
            fact = static_cast<double>(p.FitBytes());
        }
        // These are compared as floats, so a frame rate of 29.97 typed by hand equals the float
        // the preset holds.
        const bool floatFact = key == "videoBitrate" || key == "audioBitrate" || key == "frameRate";
        // Bits per pixel may differ by one part in 1e9, or by 1e-9 for facts below 1, as a
        // computed fraction need not match to the last bit. The remaining numbers must be equal.
        const bool same = floatFact ? static_cast<float>(value) == static_cast<float>(fact)
                          : key == "bitsPerPixel" ? std::fabs(value - fact) <= 1e-9 * std::max(1.0, fact)
                                                  : value == fact;
        if (same)
            continue;
        if (!(targetFacts && takeable))
            return disagree(key, NumberText(value), fact == 0 ? "" : NumberText(fact));
        // Each value is cast to the type of its field; ReadEstimate has limited them to the
        // maxima, so the integers fit.
        if (key == "videoBitrate")
            p.rate = {RateKind::Bitrate, static_cast<double>(static_cast<float>(value))};
        else if (key == "audioBitrate")
            p.audioBitrate = static_cast<float>(value);
        else if (key == "frameRate")
            p.frameRate = static_cast<float>(value);
        else if (key == "sampleRate")
            p.sampleRate = static_cast<uint32_t>(value);
        else if (key == "channels")
            p.channels = static_cast<int32_t>(value);
    }
    for (const auto& [key, value] : block.words) {
        // A reference to the preset's own field, so the assignment at the end of the loop fills
        // the preset.
        std::string& fact = key == "format" ? p.format : key == "videoCodec" ? p.videoCodec
                          : key == "audioCodec" ? p.audioCodec : p.target;
        if (value == fact)
            continue;
        // A word is taken when the options leave the fact empty; a stated one that differs is
        // refused.
        if (!(targetFacts && fact.empty() && key != "target"))
            return disagree(key, value, fact);
        fact = value;
    }
    return true;
}

// The estimate's rule that the facts give, and whether `rule` fits them.
SizeRule UsualSizeRule(const Preset& p)
{
    // The order counts: a size to fit in decides first, even for sound alone, then a quality with
    // pictures, then a lossless sound.
    if (p.rate.kind == RateKind::FitSize)
        return SizeRule::FitSize;
    if (!p.soundOnly && p.rate.kind == RateKind::Quality)
        return SizeRule::Quality;
    if (p.soundOnly && cfengine::LosslessSound(p.audioCodec))
        return SizeRule::Lossless;
    // What remains, an encoder's own rate included, is estimated by bitrates.
    return SizeRule::Bitrates;
}

bool SizeRuleFits(SizeRule rule, const Preset& p)
{
    // Holds in both directions: the rule needs the rate, and the rate needs the rule.
    if ((rule == SizeRule::FitSize) != (p.rate.kind == RateKind::FitSize))
        return false;
    // For sound alone the quality rule is not tied to the video's rate, so the test is left out.
    if (!p.soundOnly && (rule == SizeRule::Quality) != (p.rate.kind == RateKind::Quality))
        return false;
    // One direction only: a lossless sound may also be stated as bitrates, but the lossless rule
    // needs sound alone and such an encoder.
    return rule != SizeRule::Lossless || (p.soundOnly && cfengine::LosslessSound(p.audioCodec));
}

// Whether the options hold a word only the built-ins' spelling writes.
bool SpelledClassic(const std::vector<std::string>& arguments)
{
    // One such word is enough to try the classic spelling; ReadSpelledFacts still tests whether it
    // fits.
    for (const std::string& a : arguments)
        if (a == "-vb" || a == "-vcodec" || a == "-acodec" || a == "-ab" || a == "-target")
            return true;
    return false;
}

// The file's root: its format and version, read forward into today's form in `current`.
bool ReadVersion(const QJsonObject& file, QJsonObject& current, PresetFileOutcome& outcome)
{
    std::string& reason = outcome.reason;
    // Tested before the version, since a version means nothing in some other kind of JSON.
    if (file.value(QLatin1String("format")).toString() != QLatin1String(kPresetFileFormat)) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "not a preset file (\"format\" is not \"%1\")"), {kPresetFileFormat});
        return false;
    }
    const QJsonValue version = file.value(QLatin1String("version"));
    // A missing or non-numeric version becomes 0 and fails, and 1.5 fails because it differs from
    // its floor.
    const double number = version.toDouble(0);
    if (!version.isDouble() || number < 1 || number != std::floor(number)) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "\"version\" must be a whole number"));
        return false;
    }
    // Marked apart from other failures, so that a caller can tell a file of a later program from a
    // broken one.
    if (number > kPresetFileVersion) {
        outcome.newer = true;
        reason = CoreText(QT_TRANSLATE_NOOP("Core",
                                            "made by a newer version of the program (preset file version %1); left as it is"),
                          {QByteArray::number(number).toStdString()});
        return false;
    }
    // An older version is read forward one step at a time into today's form.
    current = file;
    // The version is a whole number no larger than today's, so it fits the int. The step from
    // version 1 is entry 0, hence the index one lower; a file of today's version runs no step.
    for (int from = static_cast<int>(number); from < kPresetFileVersion; ++from)
        current = kUpgradeSteps[static_cast<size_t>(from - 1)](current);
    return true;
}

bool ReadNaming(const QJsonObject& current, Preset& preset, std::string& reason)
{
    const QJsonValue name = current.value(QLatin1String("name"));
    preset.name = Text(name);
    // The name's own check runs only on text and fills the reason; for any other type it is set
    // below.
    if (!name.isString() || !IsSanePresetName(preset.name, reason)) {
        if (!name.isString())
            reason = CoreText(QT_TRANSLATE_NOOP("Core", "\"name\" must be text"));
        return false;
    }
    // An absent or non-text extension becomes empty and fails the check.
    preset.extension = Text(current.value(QLatin1String("extension")));
    if (!IsSaneExtension(preset.extension)) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "\"extension\" must be a dot and 1 to 8 letters or digits"));
        return false;
    }
    return true;
}

// The list of "options" as the words it holds.
bool ReadArguments(const QJsonValue& optionsValue, std::vector<std::string>& arguments, std::string& reason)
{
    // An absent list fails here as well; a preset without options must still have an empty one.
    if (!optionsValue.isArray()) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "\"options\" must be a list of arguments"));
        return false;
    }
    // The count is checked before the words are copied, so an overlong list costs nothing more.
    const QJsonArray array = optionsValue.toArray();
    if (static_cast<size_t>(array.size()) > kMaxPresetOptions) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "more than %1 options"), {std::to_string(kMaxPresetOptions)});
        return false;
    }
    for (const QJsonValue& a : array) {
        if (!a.isString()) {
            reason = CoreText(QT_TRANSLATE_NOOP("Core", "every element of \"options\" must be text"));
            return false;
        }
        // Added behind what the list already holds, so the caller passes an empty one.
        arguments.push_back(Text(a));
    }
    return true;
}

bool ReadNeedsPicture(const QJsonValue& needsPicture, bool& dropVideo, std::string& reason)
{
    if (!needsPicture.isUndefined() && !needsPicture.isBool()) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "\"videoNeedsPicture\" must be true or false"));
        return false;
    }
    // An absent key counts as true. SetVideoNeedsPicture later lowers the flag where it makes no
    // difference.
    dropVideo = needsPicture.toBool(true);
    return true;
}

// The frame rule writes its own frame options: the options between [first, end) are
// what remains once they are taken back out.
bool SkipFrameOptions(const std::vector<PresetOption>& options, const std::vector<std::string>& arguments,
                      Preset& preset, size_t& first, size_t& end, std::string& reason)
{
    // -vn has to be the first option to make the preset sound-only. The start of a scaled or fixed
    // frame is then not asked for.
    if (!options.empty() && options[0].name == "-vn") {
        preset.soundOnly = true;
        first = 1;
    } else if ((preset.frame == FrameRule::Scaled || preset.frame == FrameRule::Fixed) && preset.width != 0 &&
               preset.height != 0) {
        const std::string size = std::to_string(preset.width) + "x" + std::to_string(preset.height);
        // Compares raw words, so the size and the aspect must stand first and in this order.
        if (!StartsWith(arguments, {"-s", size, "-aspect", "4:3"})) {
            reason = CoreText(QT_TRANSLATE_NOOP("Core", "a preset with the frame rule \"%1\" must start with -s %2 -aspect 4:3"),
                              {RuleName(preset.frame), size});
            return false;
        }
        // Four words but two options, -s and -aspect, each with its value; first counts options.
        first = 2;
    } else if (preset.frame == FrameRule::AtMost1080 &&
               std::find(arguments.begin(), arguments.end(), kAtMost1080Filter) == arguments.end()) {
        // The filter is only required here, not skipped: it may stand anywhere, and VideoFact
        // reads it.
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "a preset with the frame rule \"at-most-1080\" must have -vf %1"),
                          {kAtMost1080Filter});
        return false;
    }
    if (preset.frame == FrameRule::DiscAspect) {
        // The first part refuses an empty range before options[end - 1] is looked at. With -vn
        // alone, first and end are both 1 and the disc rule fails.
        if (end < first + 1 || options[end - 1].name != "-aspect" || options[end - 1].value != "4:3") {
            reason = CoreText(QT_TRANSLATE_NOOP("Core", "a preset with the frame rule \"disc\" must end with -aspect 4:3"));
            return false;
        }
        // The closing -aspect is taken out of the range, since the rule writes it again.
        --end;
    }
    return true;
}

// The facts in the spelling that gives the options back word for word; a file written
// by hand in neither is read as today's spelling, its options in their usual order.
bool ReadSpelledFacts(const std::vector<PresetOption>& options, const std::vector<std::string>& arguments,
                      size_t first, size_t end, bool dropVideo, Preset& preset, std::string& reason)
{
    // Each spelling starts from this copy, so facts read in a failed attempt do not leak into the
    // next.
    const Preset framed = preset;
    std::vector<Spelling> spellings = {Spelling::Modern};
    // Classic goes first when a word hints at it; modern stays as the second choice.
    if (SpelledClassic(arguments))
        spellings.insert(spellings.begin(), Spelling::Classic);
    bool read = false;
    for (Spelling spelling : spellings) {
        Preset candidate = framed;
        candidate.spelling = spelling;
        std::string why;
        if (!ReadFacts(options, first, end, dropVideo, candidate, why)) {
            reason = why;
            continue;
        }
        // The candidate must give back the file's full word list, frame options included, for the
        // same source the writer uses.
        const bool exact = candidate.Arguments(PresetReferenceSource()) == arguments;
        // The first spelling that can be read is kept as a fallback, and a later one replaces it
        // only with an exact match. If classic reads but differs and modern gives the words back,
        // modern is taken.
        if (!read || exact) {
            preset = candidate;
            read = true;
        }
        if (exact)
            break;
    }
    return read;
}

// Left out for a source without pictures when there are video options to leave out.
void SetVideoNeedsPicture(Preset& preset, bool dropVideo)
{
    // The reference source without its pictures, the one case in which the flag matters.
    MediaFile song = PresetReferenceSource();
    song.hasVideo = false;
    Preset dropping = preset;
    dropping.videoNeedsPicture = true;
    // Cleared first, because the expression below asks this same preset for its words with the
    // flag off.
    preset.videoNeedsPicture = false;
    // The words with and without dropping are compared by number. If the dropping list is exactly
    // one word longer, nothing counts as left out and the flag stays false.
    preset.videoNeedsPicture = dropVideo && !preset.soundOnly &&
                               preset.Arguments(song).size() + 1 != dropping.Arguments(song).size();
}

// The estimate block against the facts, and the size rule it gives.
bool CheckSize(const EstimateBlock& estimate, Preset& preset, std::string& reason)
{
    // Must come first: for a classic target it may fill in the rate and the codec that the size
    // rule is judged by.
    if (!CheckEstimate(estimate, preset, reason))
        return false;
    // Without a block the usual rule is taken; a stated rule need not be the usual one but must
    // fit the facts.
    preset.size = estimate.given ? estimate.rule : UsualSizeRule(preset);
    if (!SizeRuleFits(preset.size, preset)) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "the estimate's \"rule\" (%1) disagrees with the options"),
                          {RuleName(preset.size)});
        return false;
    }
    return true;
}

bool FromObject(const QJsonObject& file, Preset& preset, PresetFileOutcome& outcome)
{
    std::string& reason = outcome.reason;
    QJsonObject current;
    // The version comes first, so that all later steps see today's form of the file.
    if (!ReadVersion(file, current, outcome) || !ReadNaming(current, preset, reason))
        return false;
    std::vector<std::string> arguments;
    std::vector<PresetOption> options;
    // The allow-list works on the words, and WritesOneFile needs the parsed options besides the
    // extension.
    if (!ReadArguments(current.value(QLatin1String("options")), arguments, reason) ||
        !ParsePresetOptions(arguments, options, reason) || !WritesOneFile(preset.extension, options, reason))
        return false;
    // The rule must be known before SkipFrameOptions can tell which words belong to it.
    if (!ReadFrame(current.value(QLatin1String("frame")), preset, reason))
        return false;
    // Read now but compared at the end, when the options have become facts.
    EstimateBlock estimate;
    if (!ReadEstimate(current.value(QLatin1String("estimate")), estimate, reason))
        return false;
    bool dropVideo = true;
    if (!ReadNeedsPicture(current.value(QLatin1String("videoNeedsPicture")), dropVideo, reason))
        return false;
    // A half-open range over the options, not the words; SkipFrameOptions narrows it from both
    // ends.
    size_t first = 0, end = options.size();
    if (!SkipFrameOptions(options, arguments, preset, first, end, reason) ||
        !ReadSpelledFacts(options, arguments, first, end, dropVideo, preset, reason))
        return false;
    // Needs the facts and the spelling, because it asks the preset for its arguments.
    SetVideoNeedsPicture(preset, dropVideo);
    return CheckSize(estimate, preset, reason);
}

}  // namespace

MediaFile PresetReferenceSource()
{
    // The writer makes its words for this source and the reader compares against the same one.
    // Both must keep using it, or files would no longer match exactly.
    MediaFile source;
    source.hasVideo = true;
    source.hasAudio = true;
    // 640 by 480 has the shape 4:3, the same as the -aspect of the scaled and fixed frames.
    source.width = 640;
    source.height = 480;
    return source;
}

bool IsSanePresetName(const std::string& name, std::string& reason)
{
    // Only the plain blank is tested at the ends; a tab anywhere is refused below as a control
    // character.
    if (name.empty() || name.front() == ' ' || name.back() == ' ') {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "the name must not be empty nor begin or end with a blank"));
        return false;
    }
    // Counted in bytes of UTF-8, so a letter such as é takes two.
    if (name.size() > kMaxPresetNameBytes) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "the name is longer than %1 bytes"), {std::to_string(kMaxPresetNameBytes)});
        return false;
    }
    const QString text = QString::fromUtf8(name);
    // Invalid bytes turn into replacement characters on the way in, so the text coming back
    // differs from the name.
    if (text.toUtf8().toStdString() != name) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "the name is not UTF-8 text"));
        return false;
    }
    // Invisible format characters and the Unicode line and paragraph separators are refused along
    // with the control characters.
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph) {
            reason = CoreText(QT_TRANSLATE_NOOP("Core", "the name holds a control character"));
            return false;
        }
    return true;
}

bool IsSaneExtension(const std::string& extension)
{
    // The length includes the dot: ".mp4" has 4 of at most 9. The search starts behind the dot, so
    // a second one, as in ".tar.gz", is refused, and so is a slash.
    return extension.size() >= 2 && extension.size() <= 9 && extension[0] == '.' &&
           extension.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 1) ==
               std::string::npos;
}

PresetFileOutcome ReadPresetText(const QByteArray& text, Preset& preset)
{
    PresetFileOutcome outcome;
    // Whatever the caller's preset held is gone from here on, even if reading fails.
    preset = Preset{};
    // Tested here as well as in ReadPresetFile, since text can also come straight from memory.
    if (text.size() > kMaxPresetFileBytes) {
        outcome.reason = CoreText(QT_TRANSLATE_NOOP("Core", "larger than a preset file can be"));
        return outcome;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (document.isNull()) {
        outcome.reason = CoreText(QT_TRANSLATE_NOOP("Core", "not JSON: %1 at byte %2"),
                                  {error.errorString().toStdString(), std::to_string(error.offset)});
        return outcome;
    }
    // A JSON array is a valid document too, but has no keys to read.
    if (!document.isObject()) {
        outcome.reason = CoreText(QT_TRANSLATE_NOOP("Core", "not a preset file (no JSON object)"));
        return outcome;
    }
    // FromObject fills the preset as it goes, so after a failure the half-read one is replaced by
    // a default.
    outcome.ok = FromObject(document.object(), preset, outcome);
    if (!outcome.ok)
        preset = Preset{};
    return outcome;
}

PresetFileOutcome ReadPresetFile(const std::string& path, Preset& preset)
{
    PresetFileOutcome outcome;
    // Opened without waiting, so that a FIFO or a device cannot hold the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // The caller's preset is left as it was when the file cannot be opened or read; ReadPresetText
    // resets it later.
    if (fd < 0) {
        outcome.reason = CoreText(QT_TRANSLATE_NOOP("Core", "cannot be read (%1)"), {std::strerror(errno)});
        return outcome;
    }
    struct stat info;
    // Asks the open descriptor and not the path, so the file tested is the one read below.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        outcome.reason = CoreText(QT_TRANSLATE_NOOP("Core", "not a regular file"));
        return outcome;
    }
    // An early refusal, before anything is read; the loop below has its own limit.
    if (info.st_size > kMaxPresetFileBytes) {
        ::close(fd);
        outcome.reason = CoreText(QT_TRANSLATE_NOOP("Core", "larger than a preset file can be"));
        return outcome;
    }
    QByteArray text;
    char buffer[65536];
    ssize_t got = 0;
    // The file may grow after the size was asked. The loop stops once the text passes the limit,
    // and ReadPresetText then refuses it for its size.
    while (text.size() <= kMaxPresetFileBytes && (got = ::read(fd, buffer, sizeof buffer)) != 0) {
        // A signal interrupted the read before any data came; it is simply tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // The reason is made before close, which may change errno.
            outcome.reason = CoreText(QT_TRANSLATE_NOOP("Core", "cannot be read (%1)"), {std::strerror(errno)});
            ::close(fd);
            return outcome;
        }
        text.append(buffer, got);
    }
    ::close(fd);
    return ReadPresetText(text, preset);
}

QByteArray PresetFileText(const Preset& preset)
{
    QJsonObject file;
    file.insert(QLatin1String("format"), QLatin1String(kPresetFileFormat));
    file.insert(QLatin1String("version"), kPresetFileVersion);
    file.insert(QLatin1String("name"), QString::fromStdString(preset.name));
    file.insert(QLatin1String("extension"), QString::fromStdString(preset.extension));
    QJsonArray options;
    // The full list of words for the reference source, which ReadSpelledFacts later compares word
    // for word.
    for (const std::string& a : preset.Arguments(PresetReferenceSource()))
        options.append(QString::fromStdString(a));
    file.insert(QLatin1String("options"), options);
    file.insert(QLatin1String("videoNeedsPicture"), preset.videoNeedsPicture);
    // The rules the options alone do not show (-s WxH -aspect 4:3 is both scaled and fixed).
    if (preset.frame != FrameRule::None && preset.frame != FrameRule::Size && preset.frame != FrameRule::MaxHeight) {
        QJsonObject frame;
        frame.insert(QLatin1String("rule"), QLatin1String(RuleName(preset.frame)));
        // A rule without a size leaves both keys out, and ReadNumber reads them back as 0.
        if (preset.width != 0 || preset.height != 0) {
            frame.insert(QLatin1String("width"), static_cast<double>(preset.width));
            frame.insert(QLatin1String("height"), static_cast<double>(preset.height));
        }
        file.insert(QLatin1String("frame"), frame);
    }
    QJsonObject estimate;
    // Always written, so a file made here states its size rule instead of leaving it to
    // UsualSizeRule.
    estimate.insert(QLatin1String("rule"), QLatin1String(RuleName(preset.size)));
    // A zero fact is left out, since to CheckEstimate an absent key states nothing.
    auto number = [&](const char* key, double value) {
        if (value != 0)
            estimate.insert(QLatin1String(key), value);
    };
    // Empty words are left out in the same way.
    auto word = [&](const char* key, const std::string& value) {
        if (!value.empty())
            estimate.insert(QLatin1String(key), QString::fromStdString(value));
    };
    // Derived from the same facts as the options: a reader checks that the two agree, and
    // a version that knew no better reads its estimate here.
    number("videoBitrate", preset.VideoBitrate());
    // A fact held as a float is written as a double; CheckEstimate compares it as a float again.
    number("audioBitrate", preset.EstimatedAudioBitrate());
    number("frameRate", preset.frameRate);
    number("sampleRate", preset.sampleRate);
    number("channels", preset.channels);
    number("bitsPerPixel", preset.BitsPerPixel());
    number("fitBytes", static_cast<double>(preset.FitBytes()));
    word("format", preset.format);
    word("videoCodec", preset.videoCodec);
    word("audioCodec", preset.audioCodec);
    word("target", preset.target);
    file.insert(QLatin1String("estimate"), estimate);
    return QJsonDocument(file).toJson(QJsonDocument::Indented);
}

bool WritePresetFile(const Preset& preset, const std::string& path, WriteMode mode, std::string& reason)
{
    // The whole text is made before any file is touched.
    const QByteArray text = PresetFileText(preset);
    // Qt gets the path as a QString, while the system calls below use the bytes as given.
    const QString target = QString::fromLocal8Bit(path);
    if (mode == WriteMode::Replace) {
        QSaveFile file(target);
        // QSaveFile writes to a temporary file and renames it on commit, so a failure before that
        // leaves the old file as it was.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
            reason = file.errorString().toStdString();
            return false;
        }
        return true;
    }
    // Written whole beside it, then linked to its name: the link fails if the name is taken.
    QTemporaryFile temporary(QFileInfo(target).absolutePath() + QLatin1String("/.clipforge-preset-XXXXXX"));
    // fsync brings the content to the disk before the name appears, so a crash does not leave the
    // name on a half-written file.
    if (!temporary.open() || temporary.write(text) != text.size() || !temporary.flush() ||
        ::fsync(temporary.handle()) != 0) {
        reason = temporary.errorString().toStdString();
        return false;
    }
    // link refuses an existing name in one step, with no gap between a test and the creation. The
    // temporary sits in the same directory because hard links cannot cross file systems. Its own
    // name is removed when the object goes, and the new link keeps the content.
    if (::link(QFile::encodeName(temporary.fileName()).constData(), path.c_str()) == 0)
        return true;
    // Saved at once, as later calls may change errno.
    const int error = errno;
    if (error == EEXIST) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "a file of that name exists; it was left as it is"));
        return false;
    }
    // These three codes mean that links are not possible here; any other is a real failure and is
    // reported.
    if (error != EPERM && error != ENOTSUP && error != EOPNOTSUPP) {
        reason = std::strerror(error);
        return false;
    }
    // A file system without links (FAT): create the name exclusively and write it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // O_EXCL keeps the promise of the link: an existing file makes the open fail and stays
    // untouched.
    if (fd < 0) {
        reason = errno == EEXIST ? CoreText(QT_TRANSLATE_NOOP("Core", "a file of that name exists; it was left as it is")) : std::strerror(errno);
        return false;
    }
    // A short write counts as a failure, as does an fsync that fails.
    const bool written = ::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    // The file was created by this call, so removing the incomplete one takes nothing of the
    // user's.
    if (!written) {
        ::unlink(path.c_str());
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "could not be written whole"));
    }
    return written;
}

}  // namespace profiles
