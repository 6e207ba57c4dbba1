/*
 * Checks the encoder and muxer arguments of a preset against fixed lists and turns them into
 * PresetOption records. ParsePresetOptions walks the arguments in order: it looks each name up in
 * kAllowed, lets ReadSpecifier settle the kind, and hands a following value to CheckValue, which
 * picks a check by the row's Value. For filter graphs, CheckFilters has FilterNames pull out the
 * names and then compares them with its own list. Anything not listed is refused, and the first
 * refusal ends the parse with its cause in `reason`. Length and control-character tests come
 * before the value checks, which count on them. The tables are constant, so calls share no state.
 */
#include "profiles/PresetOptions.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace profiles {
namespace {

// The shape of value an option takes, which decides the check CheckValue runs on it. None also
// tells ParsePresetOptions not to consume the next argument. A new shape needs its own case in
// CheckValue, or its values are refused.
enum class Value {
    None,     // a flag
    Word,     // a codec, preset, tune, profile, pixel format, number or rate: letters, digits, . : + - / _
    Flags,    // -movflags: +faststart-frag_keyframe
    Params,   // an encoder's parameter string: key=value:key=value
    Filters,  // a filter graph
    Muxer,    // -f
    Target,   // -target
    Digits,   // -fit_size
};

// One row of the table of permitted options. An option without a row here is refused, so allowing
// a new one means adding a row with the narrowest Value that fits it.
struct Allowed {
    // Written without the leading dash and without a specifier: "-b:v" is looked up as "b". The
    // comparison is exact and case-sensitive.
    const char* name;
    OptionKind kind;  // for the option without a stream specifier
    Value value;
    bool perStream;   // takes :v / :a, which then decides the kind
};

// Encoder and format options, by what they set.
constexpr Allowed kAllowed[] = {
    // codecs and stream selection
    {"c", OptionKind::Other, Value::Word, true},
    {"codec", OptionKind::Other, Value::Word, true},
    {"vcodec", OptionKind::Video, Value::Word, false},
    {"acodec", OptionKind::Other, Value::Word, false},
    {"vn", OptionKind::Other, Value::None, false},
    {"an", OptionKind::Other, Value::None, false},
    {"sn", OptionKind::Other, Value::None, false},
    {"dn", OptionKind::Other, Value::None, false},
    // bitrates, quality and rate control
    {"b", OptionKind::Other, Value::Word, true},
    {"vb", OptionKind::Rate, Value::Word, false},
    {"ab", OptionKind::Other, Value::Word, false},
    {"crf", OptionKind::Rate, Value::Word, false},
    {"qp", OptionKind::Rate, Value::Word, false},
    {"cq", OptionKind::Rate, Value::Word, false},
    {"q", OptionKind::Other, Value::Word, true},
    {"qscale", OptionKind::Other, Value::Word, true},
    {"aq", OptionKind::Other, Value::Word, false},
    {"global_quality", OptionKind::Rate, Value::Word, true},
    {"maxrate", OptionKind::Rate, Value::Word, true},
    {"minrate", OptionKind::Rate, Value::Word, true},
    {"bufsize", OptionKind::Rate, Value::Word, true},
    {"qmin", OptionKind::Rate, Value::Word, true},
    {"qmax", OptionKind::Rate, Value::Word, true},
    {"rc", OptionKind::Rate, Value::Word, true},
    {"vbr", OptionKind::Other, Value::Word, false},
    {"compression_level", OptionKind::Other, Value::Word, true},
    // frame size and rate, pixel format, profile and level
    {"s", OptionKind::Video, Value::Word, false},
    {"aspect", OptionKind::Video, Value::Word, false},
    {"r", OptionKind::Video, Value::Word, false},
    {"pix_fmt", OptionKind::Video, Value::Word, false},
    {"profile", OptionKind::Other, Value::Word, true},
    {"level", OptionKind::Other, Value::Word, true},
    // key frames, B-frames and the encoders' own settings
    {"g", OptionKind::Video, Value::Word, false},
    {"keyint_min", OptionKind::Video, Value::Word, false},
    {"sc_threshold", OptionKind::Video, Value::Word, false},
    {"bf", OptionKind::Video, Value::Word, false},
    {"refs", OptionKind::Video, Value::Word, false},
    {"preset", OptionKind::Video, Value::Word, true},
    {"tune", OptionKind::Video, Value::Word, true},
    {"deadline", OptionKind::Video, Value::Word, false},
    {"quality", OptionKind::Video, Value::Word, false},
    {"cpu-used", OptionKind::Video, Value::Word, false},
    {"row-mt", OptionKind::Video, Value::Word, false},
    {"tile-columns", OptionKind::Video, Value::Word, false},
    {"tile-rows", OptionKind::Video, Value::Word, false},
    {"frame-parallel", OptionKind::Video, Value::Word, false},
    {"lag-in-frames", OptionKind::Video, Value::Word, false},
    {"auto-alt-ref", OptionKind::Video, Value::Word, false},
    {"x264-params", OptionKind::Video, Value::Params, false},
    {"x264opts", OptionKind::Video, Value::Params, false},
    {"x265-params", OptionKind::Video, Value::Params, false},
    {"svtav1-params", OptionKind::Video, Value::Params, false},
    {"application", OptionKind::Other, Value::Word, false},
    {"frame_duration", OptionKind::Other, Value::Word, false},
    {"cutoff", OptionKind::Other, Value::Word, false},
    // sound
    {"ar", OptionKind::Other, Value::Word, true},
    {"ac", OptionKind::Other, Value::Word, true},
    // filters
    {"vf", OptionKind::Video, Value::Filters, false},
    {"af", OptionKind::Other, Value::Filters, false},
    {"filter", OptionKind::Other, Value::Filters, true},
    // container
    {"f", OptionKind::Other, Value::Muxer, false},
    {"movflags", OptionKind::Other, Value::Flags, false},
    {"tag", OptionKind::Other, Value::Word, true},
    {"vtag", OptionKind::Video, Value::Word, false},
    {"atag", OptionKind::Other, Value::Word, false},
    {"strict", OptionKind::Other, Value::Word, true},
    {"target", OptionKind::Other, Value::Target, false},
    {"ps", OptionKind::Other, Value::Digits, false},
    {"fit_size", OptionKind::Other, Value::Digits, false},
};

// Muxers that write one file and nothing else.
constexpr const char* kMuxers[] = {
    "3g2", "3gp", "aac", "ac3", "adts", "aiff", "amr", "asf", "asf_stream", "au", "avi", "dv", "dvd", "eac3", "f4v",
    "flac", "flv", "h264", "hevc", "ipod", "ismv", "m4v", "matroska", "m4a", "mjpeg", "mkv", "mov", "mp2", "mp3", "mp4",
    "mpeg", "mpeg1video", "mpeg2video", "mpegts", "mka", "nut", "oga", "ogg", "ogv", "opus", "psp", "rm", "spx",
    "svcd", "swf", "vcd", "vob", "w64", "wav", "webm", "wma", "wmv", "wv",
};

// Formats that open a device or make their own input; named as such when refused.
constexpr const char* kDevices[] = {
    "alsa", "android_camera", "audiotoolbox", "avfoundation", "caca", "decklink", "dshow", "fbdev", "gdigrab",
    "iec61883", "jack", "kmsgrab", "lavfi", "libcdio", "libdc1394", "openal", "opengl", "oss", "pulse", "sdl",
    "sdl2", "sndio", "v4l2", "video4linux2", "vfwcap", "x11grab", "xcbgrab", "xv",
};

// The part of a -target value after its first dash, such as "dvd" in "pal-dvd"; the part before it
// is tested in CheckValue.
constexpr const char* kTargets[] = {"vcd", "svcd", "dvd", "dv", "dv50"};

// Filters that work on the frames or the sound they are given and read nothing else:
// no files, devices, network or commands from outside.
constexpr const char* kFilters[] = {
    // pictures
    "bwdif", "boxblur", "colorchannelmixer", "colorspace", "crop", "deband", "deblock", "dejudder", "drawbox",
    "drawtext", "eq", "fade", "fieldorder", "format", "fps", "framerate", "gblur", "hflip", "hqdn3d", "hue",
    "idet", "il", "kerndeint", "lut", "lutrgb", "lutyuv", "mpdecimate", "negate", "nlmeans", "noformat", "null",
    "pad", "pp7", "removegrain", "rotate", "scale", "setdar", "setfield", "setparams", "setpts", "setsar",
    "settb", "smartblur", "tonemap", "tpad", "transpose", "trim", "unsharp", "vflip", "w3fdif", "yadif", "zscale",
    // sound
    "acompressor", "adelay", "aecho", "afade", "aformat", "alimiter", "anull", "apad", "aresample", "asetpts",
    "asetrate", "atempo", "atrim", "bandpass", "bass", "compand", "dynaudnorm", "equalizer", "extrastereo",
    "highpass", "loudnorm", "lowpass", "pan", "silenceremove", "speechnorm", "stereotools", "treble", "volume",
};

// Keys of an encoder's parameter string that name a file to read or write.
constexpr const char* kFileParameterWords[] = {
    "file", "stats", "csv", "dump", "analysis", "recon", "qpfile", "zone", "cqm", "tcfile", "input", "output",
    "lambda", "scaling-list", "fgs-table", "hist",
};

// Looks for a whole, case-sensitive match, so "mp4" is found among the muxers and "MP4" is not.
// The array is taken by reference to keep its length N, which lets the lists grow without a
// separate count.
template <size_t N>
bool Listed(const char* const (&list)[N], const std::string& word)
{
    return std::any_of(std::begin(list), std::end(list), [&](const char* w) { return word == w; });
}

// True if the text holds an ASCII control character: a byte below 0x20, which includes NUL, tab
// and line breaks, or 0x7f.
bool HasControl(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Where plain char is signed, the bytes of a non-ASCII UTF-8 character are negative and
        // would compare as less than 0x20. The cast keeps such text from being taken for control
        // characters.
        const unsigned char u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

// True if the text is not empty and holds nothing but ASCII letters, digits and the given extra
// characters. The ranges are spelled out so that the locale has no say in what counts as a letter.
bool OnlyOf(const std::string& text, const char* characters)
{
    // strchr also finds the terminating NUL of `characters`, so a NUL byte in the text would pass
    // here. The HasControl test in ParsePresetOptions has to come first for that reason.
    return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::strchr(characters, c) != nullptr;
    });
}

// "v", "a", "v:0", "a:1" or a stream index; the kind follows the letter.
bool ReadSpecifier(const std::string& specifier, const Allowed& allowed, OptionKind& kind)
{
    // A plain option such as "-crf" takes the kind from its row, whether or not the row permits a
    // specifier.
    if (specifier.empty()) {
        kind = allowed.kind;
        return true;
    }
    // A specifier on an option not marked perStream refuses the whole option: "-crf:v" fails
    // although "-crf" passes.
    if (!allowed.perStream)
        return false;
    // "v:0" splits into letter "v" and rest "0", while "v" alone leaves rest empty. The rest may
    // hold digits only, so "v:x" is refused.
    const std::string letter = specifier.substr(0, specifier.find(':'));
    const std::string rest = letter.size() < specifier.size() ? specifier.substr(letter.size() + 1) : "";
    if (!rest.empty() && rest.find_first_not_of("0123456789") != std::string::npos)
        return false;
    if (letter == "v") {
        // For pictures, the rows b, q and qscale turn from Other into Rate, because with :v they
        // set the picture's bitrate or quality. So "-b:v" and "-maxrate:v" are Rate, while "-c:v"
        // and "-filter:v" become Video.
        kind = allowed.kind == OptionKind::Rate || (allowed.kind == OptionKind::Other &&
                                                    (std::strcmp(allowed.name, "b") == 0 ||
                                                     std::strcmp(allowed.name, "q") == 0 ||
                                                     std::strcmp(allowed.name, "qscale") == 0))
                   ? OptionKind::Rate
                   : OptionKind::Video;
        return true;
    }
    // Sound options are Other whatever the row says, so "-maxrate:a" does not count as a Rate
    // option even though "-maxrate" does.
    if (letter == "a") {
        kind = OptionKind::Other;
        return true;
    }
    // A bare index, as in "-c:1", does not tell pictures from sound, so the kind is Other. An
    // index followed by another, as in "0:1", has a non-empty rest and is refused below.
    if (rest.empty() && letter.find_first_not_of("0123456789") == std::string::npos) {
        kind = OptionKind::Other;
        return true;
    }
    return false;
}

// Checks a key=value:key=value string in two passes: first the characters of the whole string,
// then each key against kFileParameterWords. The values after = are held to the character set
// alone.
bool CheckParameters(const std::string& option, const std::string& text, std::string& reason)
{
    // Neither a slash nor a backslash is in the set. Without a backslash no colon can be escaped,
    // so splitting at every colon below finds the same keys as the encoder would.
    if (!OnlyOf(text, "=:._,+-()")) {
        reason = option + " " + text + ": an encoder parameter string holds only letters, digits and = : . _ , + - ( )";
        return false;
    }
    // With "crf=20:stats=x" the first round reads characters 0 to 6 and gets the key "crf"; the
    // next starts at 7, gets "stats" and refuses the string.
    size_t start = 0;
    while (start <= text.size()) {
        // find gives npos for the last pair, and min turns that into the end of the text. The next
        // start is then size + 1, which ends the loop.
        const size_t end = std::min(text.find(':', start), text.size());
        std::string key = text.substr(start, end - start);
        // A key without = is kept whole, because find then returns npos and substr takes
        // everything.
        key = key.substr(0, key.find('='));
        std::string lower = key;
        // Folds the key to lower case with dashes, so that "Scaling_List" meets the listed
        // "scaling-list". Setting bit 0x20 lowers ASCII letters and leaves digits and the
        // punctuation let through above as they are; the underscore is the exception and is mapped
        // first.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return c == '_' ? '-' : c | 0x20; });
        for (const char* word : kFileParameterWords)
            if (lower.find(word) != std::string::npos) {
                // The words are searched for anywhere in the key, so one entry covers longer
                // names: "zone" also refuses "zones", and "dump" refuses "dump-yuv".
                reason = option + " " + key + ": encoder parameters that name a file are not allowed in a preset";
                return false;
            }
        start = end + 1;
    }
    return true;
}

// Accepts a graph if it can be read to its end and each filter in it is listed in kFilters. One
// filter outside the list refuses the graph, wherever it stands in the chain.
bool CheckFilters(const std::string& option, const std::string& graph, std::string& reason)
{
    std::vector<std::string> names;
    if (!FilterNames(graph, names, reason)) {
        // FilterNames leaves the bare cause in `reason`; the option's name is put in front so the
        // message shows which argument it concerns.
        reason = option + ": " + reason;
        return false;
    }
    for (const std::string& name : names)
        if (!Listed(kFilters, name)) {
            reason = option + ": the filter " + name + " is not allowed in a preset";
            return false;
        }
    // drawtext reads a font or a text from a file only when told to.
    if (std::find(names.begin(), names.end(), "drawtext") != names.end())
        for (const char* key : {"textfile", "fontfile", "fontconfig"})
            if (graph.find(key) != std::string::npos) {
                // The search covers the whole graph and not just drawtext's own arguments, so the
                // word also refuses the preset when it stands in the text to be drawn.
                reason = option + ": drawtext with " + key + " reads a file and is not allowed in a preset";
                return false;
            }
    return true;
}

// Tests one value by the shape its row asks for. On refusal it fills `reason` with the option as
// written in the preset; on success `reason` is left alone.
bool CheckValue(const Allowed& allowed, const std::string& option, const std::string& value, std::string& reason)
{
    switch (allowed.value) {
    // ParsePresetOptions does not come here for flags, since they have no value; the case keeps
    // the switch complete.
    case Value::None: return true;
    case Value::Word:
        // The extra characters admit values such as "16:9", "30000/1001" and "yuv420p". Blanks and
        // quotes are not among them, and OnlyOf refuses an empty value.
        if (OnlyOf(value, "._:+-/") && value.size() <= 64)
            return true;
        reason = option + " " + value + ": not a value this option takes";
        return false;
    case Value::Flags:
        if (OnlyOf(value, "_+-"))
            return true;
        reason = option + " " + value + ": not a list of flags";
        return false;
    case Value::Params: return CheckParameters(option, value, reason);
    case Value::Filters: return CheckFilters(option, value, reason);
    case Value::Muxer:
        if (Listed(kMuxers, value))
            return true;
        // kDevices has no part in the decision, only in the wording: "lavfi" is refused because
        // kMuxers lacks it, and the list gives it a clearer message than an unknown name gets.
        reason = option + " " + value +
                 (Listed(kDevices, value) ? ": a device or generated input, not a file format; not allowed in a preset"
                                          : ": not a file format a preset may write");
        return false;
    case Value::Target: {
        // "pal-dvd" gives the standard "pal" and the target "dvd". Without a dash the standard
        // stays empty and matches nothing, so a bare "dvd" is refused. The split is at the first
        // dash only.
        const size_t dash = value.find('-');
        const std::string standard = dash == std::string::npos ? "" : value.substr(0, dash);
        if ((standard == "pal" || standard == "ntsc" || standard == "film") && Listed(kTargets, value.substr(dash + 1)))
            return true;
        reason = option + " " + value + ": not a disc or DV target";
        return false;
    }
    case Value::Digits:
        // OnlyOf is here to refuse an empty value, which find_first_not_of alone would let
        // through; the second test then rules out letters. Fifteen digits stay well within a
        // 64-bit integer.
        if (OnlyOf(value, "") && value.find_first_not_of("0123456789") == std::string::npos && value.size() <= 15)
            return true;
        reason = option + " " + value + ": not a whole number";
        return false;
    }
    // Reached only if a Value has no case above; the answer is then to refuse.
    return false;
}

}  // namespace

// Reads the graph once from left to right and collects the filter names in order, repeats
// included, without judging them. "[0:v]scale@small=640:-2,fps=30[out]" gives "scale" and "fps".
// An empty graph fails, as does one ending in a separator, because a name must follow. After a
// failure `names` may hold those read so far.
bool FilterNames(const std::string& graph, std::vector<std::string>& names, std::string& reason)
{
    names.clear();
    size_t i = 0;
    const size_t n = graph.size();
    // Moves i past blanks and any run of [labels], and returns false if a bracket is not closed.
    // It serves both the input labels before a filter and the output labels after it.
    auto skipLabels = [&]() {
        while (i < n && (graph[i] == ' ' || graph[i] == '[')) {
            if (graph[i] == ' ') {
                ++i;
                continue;
            }
            const size_t close = graph.find(']', i);
            if (close == std::string::npos)
                return false;
            i = close + 1;
        }
        return true;
    };
    while (true) {
        if (!skipLabels()) {
            reason = "a label is not closed with ]";
            return false;
        }
        const size_t start = i;
        while (i < n && (std::isalnum(static_cast<unsigned char>(graph[i])) || graph[i] == '_'))
            ++i;
        // No progress means the next character cannot begin a name. This also catches the end of
        // the text after a trailing comma or semicolon.
        if (i == start) {
            reason = "cannot read a filter name at \"" + graph.substr(start, 20) + "\"";
            return false;
        }
        names.push_back(graph.substr(start, i - start));
        // An instance name: scale@small.
        if (i < n && graph[i] == '@') {
            ++i;
            while (i < n && (std::isalnum(static_cast<unsigned char>(graph[i])) || graph[i] == '_'))
                ++i;
        }
        // The arguments run to the next , ; or [ outside quotes; \ escapes one character.
        if (i < n && graph[i] == '=') {
            // Separators inside quotes belong to the argument: in "drawtext=text='a,b',fps=30" the
            // first comma is skipped and the second ends the arguments, so the names are drawtext
            // and fps.
            bool quoted = false;
            for (++i; i < n; ++i) {
                const char c = graph[i];
                if (c == '\\') {
                    if (++i >= n)
                        break;
                } else if (c == '\'') {
                    quoted = !quoted;
                } else if (!quoted && (c == ',' || c == ';' || c == '[')) {
                    break;
                }
            }
            if (quoted) {
                reason = "a quote is not closed";
                return false;
            }
        }
        if (!skipLabels()) {
            reason = "a label is not closed with ]";
            return false;
        }
        // The end of the text is accepted here alone, after a complete filter with its arguments
        // and labels.
        if (i >= n)
            return true;
        // Something other than a separator follows the filter, such as a second name after a
        // blank. Refusing it keeps text that was not understood from slipping past the name check.
        if (graph[i] != ',' && graph[i] != ';') {
            reason = "cannot read the filter graph at \"" + graph.substr(i, 20) + "\"";
            return false;
        }
        ++i;
    }
}

bool ParsePresetOptions(const std::vector<std::string>& arguments, std::vector<PresetOption>& options,
                        std::string& reason)
{
    // Options are added as they are read, so after a failure the list may hold those before the
    // bad argument. Callers should use it only when the result is true.
    options.clear();
    if (arguments.size() > kMaxPresetOptions) {
        reason = "more than " + std::to_string(kMaxPresetOptions) + " options";
        return false;
    }
    // Each round starts at an option name; the value, if there is one, is consumed inside the
    // round by a second step of i. A value such as "-2" is therefore not mistaken for the next
    // option.
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.size() > kMaxPresetArgumentBytes) {
            reason = "an argument is longer than " + std::to_string(kMaxPresetArgumentBytes) + " bytes";
            return false;
        }
        if (HasControl(argument)) {
            // The bad argument itself is not put in the message, because it holds the control
            // character. The one before it has already passed the same test and can be quoted.
            reason = (i > 0 ? "the argument after " + arguments[i - 1].substr(0, 40) : std::string("the first argument")) +
                     " holds a control character";
            return false;
        }
        if (argument.size() < 2 || argument[0] != '-') {
            reason = "\"" + argument.substr(0, 60) + "\" is not an option; a preset names no input or output";
            return false;
        }
        const std::string name = argument.substr(1);
        // "-b:v:0" becomes the base "b" and the specifier "v:0". The split is at the first colon,
        // so ReadSpecifier receives the rest in one piece.
        const std::string base = name.substr(0, name.find(':'));
        const std::string specifier = base.size() < name.size() ? name.substr(base.size() + 1) : "";
        const Allowed* allowed = nullptr;
        // The loop runs on after a match, so if a name were listed twice the later row would win.
        // Keep names in the table unique.
        for (const Allowed& a : kAllowed)
            if (base == a.name)
                allowed = &a;
        PresetOption option;
        if (allowed == nullptr || !ReadSpecifier(specifier, *allowed, option.kind)) {
            reason = "the option " + argument.substr(0, 60) + " is not allowed in a preset";
            return false;
        }
        // The name is stored as written, with its dash and specifier, for example "-b:v".
        option.name = argument;
        option.hasValue = allowed->value != Value::None;
        if (option.hasValue) {
            if (i + 1 >= arguments.size()) {
                reason = "the option " + argument + " has no value";
                return false;
            }
            option.value = arguments[++i];
            // The value was taken by stepping i, so the tests at the top of the loop never see it,
            // and both size and control characters have to be tested again here.
            if (option.value.size() > kMaxPresetArgumentBytes) {
                reason = "the value of " + argument + " is longer than " + std::to_string(kMaxPresetArgumentBytes) +
                         " bytes";
                return false;
            }
            if (HasControl(option.value)) {
                reason = "the value of " + argument + " holds a control character";
                return false;
            }
            // A value never looks like an option, so that no reader of the arguments can
            // take it for one ("-2" and "-0.5" are numbers).
            if (option.value.size() > 1 && option.value[0] == '-' &&
                !(std::isdigit(static_cast<unsigned char>(option.value[1])) || option.value[1] == '.')) {
                reason = "the value of " + argument + " looks like an option: " + option.value.substr(0, 60);
                return false;
            }
            // Comes last because CheckValue expects text of limited length without control
            // characters, and because it quotes the value in its messages. It sets `reason`
            // itself.
            if (!CheckValue(*allowed, argument, option.value, reason))
                return false;
        }
        options.push_back(std::move(option));
    }
    return true;
}

}  // namespace profiles
