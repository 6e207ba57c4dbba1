/*
 * Checks the ffmpeg arguments a preset may carry against fixed lists, so that a name found in no
 * list is refused along with a reason. ParsePresetOptions walks the arguments once: it finds the
 * option in kAllowed, ReadSpecifier settles its kind from the stream specifier, and CheckValue
 * judges the value by the row's Value class. Encoder parameter strings and filter graphs are split
 * into names first, then each name is looked up in a table of its own. The tables are constant and
 * nothing is kept between calls. WritesOneFile relies on options that have already been through
 * ParsePresetOptions, because it takes a -f among them as checked.
 */
#include "profiles/PresetOptions.h"

#include "base/CoreText.h"
#include "profiles/FilterGraph.h"

#include "profiles/Libav.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace profiles {
namespace {

// The shape an option's value must have. CheckValue has one case for each class; None also tells
// ParsePresetOptions that the next argument is not this option's value but an option of its own.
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

// One row of the option table. The name is written without the leading dash and without a stream
// specifier, since ParsePresetOptions cuts off both before it compares.
struct Allowed {
    const char* name;
    OptionKind kind;  // for the option without a stream specifier
    // Also decides how many arguments the option uses up: one for None, two for the rest.
    Value value;
    // Where this is false, a specifier makes the whole option refused: -b:v is taken, -crf:v is
    // not.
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

// The second half of a -target value, after the standard and a dash: pal-dvd is looked up here as
// dvd. The first half is compared in CheckValue.
constexpr const char* kTargets[] = {"vcd", "svcd", "dvd", "dv", "dv50"};

// Filters that work on the frames or the sound they are given and read nothing else (no
// files, devices, network or commands from outside), each with the options a preset may
// set: every option of the filter but those that name a file (drawtext's fontfile and
// textfile, and reload, which rereads that file). "enable" (when the filter acts) goes
// with every filter. Listed from this ffmpeg's own option tables (libavfilter 8).
struct AllowedFilter {
    // Compared whole and with case by FindFilter, as the splitter reports it.
    const char* name;
    // OptionListed takes one blank between words and none at the end. Where a list runs over
    // several string literals, each but the last ends in a blank; without it the words on both
    // sides of the join would fuse into one name that matches nothing.
    const char* options;  // separated by blanks
};
// Long and short names of the same option are separate words here, as in crop's "out_w w", because
// the key is compared in the spelling it arrives in. Leaving out an alias refuses that spelling
// only. The order of the rows does not matter, since the search goes through them one by one.
constexpr AllowedFilter kFilters[] = {
    {"bwdif", "mode parity deint"},
    {"boxblur", "luma_radius lr luma_power lp chroma_radius cr chroma_power cp alpha_radius ar alpha_power ap"},
    {"colorchannelmixer", "rr rg rb ra gr gg gb ga br bg bb ba ar ag ab aa pc pa"},
    {"colorspace", "all space range primaries trc format fast dither wpadapt iall ispace irange iprimaries itrc"},
    {"crop", "out_w w out_h h x y keep_aspect exact"},
    {"deband", "1thr 2thr 3thr 4thr range r direction d blur b coupling c"},
    {"deblock", "filter block alpha beta gamma delta planes"},
    {"dejudder", "cycle"},
    {"drawbox", "x y width w height h color c thickness t replace box_source"},
    {"drawtext", "text fontcolor fontcolor_expr boxcolor bordercolor shadowcolor box boxborderw line_spacing "
     "fontsize x y shadowx shadowy borderw tabsize basetime font expansion timecode tc24hmax "
     "timecode_rate r rate alpha fix_bounds start_number text_source text_shaping ft_load_flags"},
    {"eq", "contrast brightness saturation gamma gamma_r gamma_g gamma_b gamma_weight eval"},
    {"fade", "type t start_frame s nb_frames n alpha start_time st duration d color c"},
    {"fieldorder", "order"},
    {"format", "pix_fmts"},
    {"fps", "fps start_time round eof_action"},
    {"framerate", "fps interp_start interp_end scene flags"},
    {"gblur", "sigma steps planes sigmaV"},
    {"hflip", ""},
    {"hqdn3d", "luma_spatial chroma_spatial luma_tmp chroma_tmp"},
    {"hue", "h s H b"},
    {"idet", "intl_thres prog_thres rep_thres half_life analyze_interlaced_flag"},
    {"il", "luma_mode l chroma_mode c alpha_mode a luma_swap ls chroma_swap cs alpha_swap as"},
    {"kerndeint", "thresh map order sharp twoway"},
    {"lut", "c0 c1 c2 c3 y u v r g b a"},
    {"lutrgb", "c0 c1 c2 c3 y u v r g b a"},
    {"lutyuv", "c0 c1 c2 c3 y u v r g b a"},
    {"mpdecimate", "max hi lo frac"},
    {"negate", "components negate_alpha"},
    {"nlmeans", "s p pc r rc"},
    {"noformat", "pix_fmts"},
    {"null", ""},
    {"pad", "width w height h x y color eval aspect"},
    {"pp7", "qp mode"},
    {"removegrain", "m0 m1 m2 m3"},
    {"rotate", "angle a out_w ow out_h oh fillcolor c bilinear"},
    {"scale", "w width h height flags interl size s in_color_matrix out_color_matrix in_range out_range "
     "in_v_chr_pos in_h_chr_pos out_v_chr_pos out_h_chr_pos force_original_aspect_ratio "
     "force_divisible_by param0 param1 eval"},
    {"setdar", "dar ratio r max"},
    {"setfield", "mode"},
    {"setparams", "field_mode range color_primaries color_trc colorspace"},
    {"setpts", "expr"},
    {"setsar", "sar ratio r max"},
    {"settb", "expr tb"},
    {"smartblur", "luma_radius lr luma_strength ls luma_threshold lt chroma_radius cr chroma_strength cs "
     "chroma_threshold ct"},
    {"tonemap", "tonemap param desat peak"},
    {"tpad", "start stop start_mode stop_mode start_duration stop_duration color"},
    {"transpose", "dir passthrough"},
    {"trim", "start starti end endi start_pts end_pts duration durationi start_frame end_frame"},
    {"unsharp", "luma_msize_x lx luma_msize_y ly luma_amount la chroma_msize_x cx chroma_msize_y cy chroma_amount "
     "ca alpha_msize_x ax alpha_msize_y ay alpha_amount aa"},
    {"vflip", ""},
    {"w3fdif", "filter mode parity deint"},
    {"yadif", "mode parity deint"},
    {"zscale", "w width h height size s dither d filter f out_range range r primaries p transfer t matrix m "
     "in_range rangein rin primariesin pin transferin tin matrixin min chromal c chromalin cin npl "
     "agamma param_a param_b"},
    {"acompressor", "level_in mode threshold ratio attack release makeup knee link detection level_sc mix"},
    {"adelay", "delays all"},
    {"aecho", "in_gain out_gain delays decays"},
    {"afade", "type t start_sample ss nb_samples ns start_time st duration d curve c"},
    {"aformat", "sample_fmts f sample_rates r channel_layouts cl"},
    {"alimiter", "level_in level_out limit attack release asc asc_level level latency"},
    {"anull", ""},
    {"apad", "packet_size pad_len whole_len pad_dur whole_dur"},
    {"aresample", "sample_rate"},
    {"asetpts", "expr"},
    {"asetrate", "sample_rate r"},
    {"atempo", "tempo"},
    {"atrim", "start starti end endi start_pts end_pts duration durationi start_sample end_sample"},
    {"bandpass", "frequency f width_type t width w csg mix m channels c normalize n transform a precision r "
     "blocksize b"},
    {"bass", "frequency f width_type t width w gain g poles p mix m channels c normalize n transform a "
     "precision r blocksize b"},
    {"compand", "attacks decays points soft-knee gain volume delay"},
    {"dynaudnorm", "framelen f gausssize g peak p maxgain m targetrms r coupling n correctdc c altboundary b "
     "compress s threshold t channels h overlap o"},
    {"equalizer", "frequency f width_type t width w gain g mix m channels c normalize n transform a precision r "
     "blocksize b"},
    {"extrastereo", "m c"},
    {"highpass", "frequency f width_type t width w poles p mix m channels c normalize n transform a precision r "
     "blocksize b"},
    {"loudnorm", "I i LRA lra TP tp measured_I measured_i measured_LRA measured_lra measured_TP measured_tp "
     "measured_thresh offset linear dual_mono print_format"},
    {"lowpass", "frequency f width_type t width w poles p mix m channels c normalize n transform a precision r "
     "blocksize b"},
    {"pan", "args"},
    {"silenceremove", "start_periods start_duration start_threshold start_silence start_mode stop_periods stop_duration "
     "stop_threshold stop_silence stop_mode detection window"},
    {"speechnorm", "peak p expansion e compression c threshold t raise r fall f channels h invert i link l"},
    {"stereotools", "level_in level_out balance_in balance_out softclip mutel muter phasel phaser mode slev sbal mlev "
     "mpan base delay sclevel phase bmode_in bmode_out"},
    {"treble", "frequency f width_type t width w gain g poles p mix m channels c normalize n transform a "
     "precision r blocksize b"},
    {"volume", "volume precision eval replaygain replaygain_preamp replaygain_noclip"},
};

// The keys an encoder's parameter string may set: rate control, analysis, structure and
// signalling. Nothing that reads or writes a file (pass, stats, csv, analysis, recon,
// qpfile, zones and scaling lists from files, dumps) is listed. Each encoder reads "_" as
// "-" and a "no-" in front as the switch turned off; keys are compared after both.
constexpr const char* kX264Keys[] = {
    "8x8dct", "aq-mode", "aq-strength", "aud", "b-adapt", "b-bias", "b-pyramid", "bff", "bframes", "bitrate",
    "bluray-compat", "cabac", "chroma-me", "chroma-qp-offset", "chromaloc", "colormatrix", "colorprim", "constrained-intra",
    "crf", "crf-max", "deadzone-inter", "deadzone-intra", "deblock", "direct", "fast-pskip", "filter", "force-cfr",
    "frame-packing", "fullrange", "input-range", "interlaced", "ipratio", "keyint", "level", "lookahead-threads",
    "mbtree", "me", "merange", "min-keyint", "mixed-refs", "nal-hrd", "nr", "open-gop", "overscan", "partitions",
    "pbratio", "profile", "psy", "psy-rd", "qcomp", "qp", "qpmax", "qpmin", "qpstep", "range", "rc-lookahead", "ref",
    "scenecut", "sliced-threads", "slices", "subme", "sync-lookahead", "tff", "threads", "transfer", "trellis",
    "vbv-bufsize", "vbv-init", "vbv-maxrate", "videoformat", "weightb", "weightp",
};
// Entries must be spelled with "-": CheckParameters turns each "_" of a key into "-" before the
// lookup, so an entry with an underscore would never match.
constexpr const char* kX265Keys[] = {
    "amp", "aq-mode", "aq-strength", "aud", "b-adapt", "b-intra", "b-pyramid", "bframes", "bitrate", "cbqpoffs",
    "chromaloc", "colormatrix", "colorprim", "constrained-intra", "crf", "crqpoffs", "ctu", "cutree", "deblock",
    "early-skip", "frame-threads", "hdr-opt", "hdr10", "hdr10-opt", "hrd", "info", "ipratio", "keyint", "level-idc",
    "limit-modes", "limit-refs", "limit-tu", "log-level", "lookahead-slices", "master-display", "max-cll",
    "max-merge", "max-tu-size", "me", "merange", "min-cu-size", "min-keyint", "open-gop", "overscan", "pbratio",
    "pme", "pmode", "pools", "profile", "psy-rd", "psy-rdoq", "qcomp", "qp", "qpmax", "qpmin", "qpstep", "range",
    "rc-lookahead", "rd", "rdoq-level", "rect", "ref", "repeat-headers", "rskip", "sao", "scenecut", "signhide",
    "strong-intra-smoothing", "subme", "temporal-layers", "transfer", "tskip", "tu-inter-depth", "tu-intra-depth",
    "vbv-bufsize", "vbv-init", "vbv-maxrate", "videoformat", "weightb", "weightp", "wpp",
};
// For this encoder CheckParameters does not take a leading "no" off, so a key has to be listed in
// full; only "_" and "-" are interchangeable.
constexpr const char* kSvtAv1Keys[] = {
    "aq-mode", "color-primaries", "color-range", "content-light", "crf", "enable-overlays", "enable-qm", "enable-tf",
    "fast-decode", "film-grain", "film-grain-denoise", "irefresh-type", "keyint", "lookahead", "lp", "mastering-display",
    "matrix-coefficients", "mbr", "pin", "preset", "qm-max", "qm-min", "rc", "scd", "sharpness", "tbr", "tile-columns",
    "tile-rows", "transfer-characteristics", "tune",
};
// The array is taken by reference so that its length is known from its type and the tables need no
// end marker. The comparison is of the whole word and minds case: "mp4" is found among the muxers,
// "MP4" is not.
template <size_t N>
bool Listed(const char* const (&list)[N], const std::string& word)
{
    // Builds no copies, but the word itself must be a real string: a null pointer passed as the
    // word would be turned into a std::string first, which is undefined. Callers test for null
    // before.
    return std::any_of(std::begin(list), std::end(list), [&](const char* w) { return word == w; });
}

// Looks at single bytes, so text in UTF-8 passes: the bytes of a character beyond ASCII are all
// 0x80 or above. Tabs and line breaks count as control characters.
bool HasControl(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, a byte such as 0xC3 would be negative and so less than 0x20; the
        // cast keeps accented letters from being taken for control characters.
        const unsigned char u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

// True if the text holds nothing but ASCII letters, digits and the characters given. Empty text is
// false, so callers need no test of their own for a missing value.
bool OnlyOf(const std::string& text, const char* characters)
{
    // The ranges are written out instead of using isalnum, whose answer depends on the locale.
    // strchr also finds the terminating zero, so a zero byte would count as listed;
    // ParsePresetOptions has refused control characters before a value gets here.
    return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::strchr(characters, c) != nullptr;
    });
}

// "v", "a", "v:0", "a:1" or a stream index; the kind follows the letter.
bool ReadSpecifier(const std::string& specifier, const Allowed& allowed, OptionKind& kind)
{
    // Without a specifier the row alone decides: -maxrate is Rate, -c is Other.
    if (specifier.empty()) {
        kind = allowed.kind;
        return true;
    }
    // Comes before the specifier is read, so an option that takes none is refused whatever follows
    // its colon.
    if (!allowed.perStream)
        return false;
    // Splits at the first colon: "v:0" gives the letter "v" and the rest "0", plain "v" gives an
    // empty rest. A second colon ends up in the rest, where the digit test refuses it.
    const std::string letter = specifier.substr(0, specifier.find(':'));
    const std::string rest = letter.size() < specifier.size() ? specifier.substr(letter.size() + 1) : "";
    if (!rest.empty() && rest.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // The letter overrides the kind of the row. Rows that are Rate stay Rate, and so do b, q and
    // qscale, which are Other in the table only because without a letter they do not say which
    // stream they mean. Thus -b:v is Rate, while -c:v and -profile:v become Video.
    if (letter == "v") {
        kind = allowed.kind == OptionKind::Rate || (allowed.kind == OptionKind::Other &&
                                                    (std::strcmp(allowed.name, "b") == 0 ||
                                                     std::strcmp(allowed.name, "q") == 0 ||
                                                     std::strcmp(allowed.name, "qscale") == 0))
                   ? OptionKind::Rate
                   : OptionKind::Video;
        return true;
    }
    // Sound is Other even where the row says Rate or Video, so -maxrate:a does not count as the
    // picture's rate.
    if (letter == "a") {
        kind = OptionKind::Other;
        return true;
    }
    // A bare index such as -c:1 does not tell whether the stream is picture or sound, so it is
    // Other whatever the row says. An index with something after it, as in "1:0", is refused.
    if (rest.empty() && letter.find_first_not_of("0123456789") == std::string::npos) {
        kind = OptionKind::Other;
        return true;
    }
    // Other letters, such as "s" for subtitles, and longer words end here.
    return false;
}

// The string is split into keys as ffmpeg's own dictionary options read it
// (av_dict_parse_string with "=" and ":"), and every key must be listed.
bool CheckParameters(const std::string& option, const std::string& text, std::string& reason)
{
    // This runs before the split. Quotes and backslashes, which the dictionary parser reads as
    // escapes, are not among the characters, so what is split below is the plain text; nor is a
    // slash, so no value can hold a path with directories.
    if (!OnlyOf(text, "=:._,+-()")) {
        reason = CoreText(
            QT_TRANSLATE_NOOP("Core", "%1 %2: an encoder parameter string holds only letters, digits and = : . _ , + - ( )"),
            {option, text});
        return false;
    }
    // The option still has its dash here. What is neither of these two is checked against the x264
    // list, which serves both -x264-params and -x264opts.
    const bool x265 = option == "-x265-params";
    const bool svt = option == "-svtav1-params";
    // The parser belongs to ffmpeg's library, reached through a table of functions. If the table
    // cannot be had, the string cannot be split as ffmpeg would do it, and it is refused instead
    // of being let through unchecked.
    const libav::Functions* av = libav::Get(reason);
    if (!av)
        return false;
    // Must start as null: the parser allocates the dictionary on the first entry. From here on
    // this function owns it and frees it on both ways out.
    AVDictionary* parsed = nullptr;
    if (av->dict_parse_string(&parsed, text.c_str(), "=", ":", 0) < 0) {
        // The entries read before the error are still in the dictionary, so it has to be freed
        // after a failure too.
        av->dict_free(&parsed);
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "%1 %2: not a list of key=value"), {option, text});
        return false;
    }
    bool allowed = true;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the last one back
    // moves on to the next; this is how a dictionary is walked. The test of allowed comes first so
    // that the walk stops at the first key refused and its reason is kept.
    for (const AVDictionaryEntry* e = nullptr; allowed && (e = av->dict_get(parsed, "", e, AV_DICT_IGNORE_SUFFIX));) {
        std::string key = e->key;
        std::replace(key.begin(), key.end(), '_', '-');
        // Worked through for x264: "no_mbtree" becomes "no-mbtree", three characters come off and
        // "mbtree" is listed; "nocabac" loses two and leaves "cabac".
        std::string bare = key;
        if (!svt && bare.compare(0, 2, "no") == 0)
            bare = bare.substr(bare.compare(0, 3, "no-") == 0 ? 3 : 2);
        const auto listed = [&](const std::string& k) {
            return x265 ? Listed(kX265Keys, k) : svt ? Listed(kSvtAv1Keys, k) : Listed(kX264Keys, k);
        };
        // The key as written is tried as well as the shortened one, so a listed name that itself
        // began with "no" would still be found.
        if (!listed(key) && !listed(bare)) {
            // The message shows the key as the user wrote it, not the form with dashes. The text
            // is built before the dictionary is freed, since e->key points into it.
            reason = CoreText(QT_TRANSLATE_NOOP("Core", "%1 %2: not an encoder parameter a preset may set"), {option, e->key});
            allowed = false;
        }
    }
    // Reached whether the keys passed or not, so leave the loop by the flag and not by a return,
    // or the dictionary leaks.
    av->dict_free(&parsed);
    return allowed;
}

// Looks for one word in a list separated by blanks without copying it. Only whole words match: in
// "width w" the name "w" skips "width", because the lengths differ, and matches the second word.
bool OptionListed(const char* options, const std::string& name)
{
    // An empty list, as hflip has, ends the loop at once, so such a filter takes no option from
    // its row.
    for (const char* at = options; *at;) {
        const char* end = std::strchr(at, ' ');
        const size_t length = end ? static_cast<size_t>(end - at) : std::strlen(at);
        if (name.size() == length && name.compare(0, length, at, length) == 0)
            return true;
        // Steps over the word and the blank behind it. The last word has no blank, so the step
        // lands on the terminating zero and the loop ends; one more would read past the string.
        at += length + (end ? 1 : 0);
    }
    return false;
}

// The pointer returned is into the constant table, so it stays valid and is not to be freed. Null
// means that the filter is not allowed.
const AllowedFilter* FindFilter(const std::string& name)
{
    const auto found = std::find_if(std::begin(kFilters), std::end(kFilters),
                                    [&](const AllowedFilter& f) { return name == f.name; });
    return found == std::end(kFilters) ? nullptr : found;
}

// The graph is checked as ffmpeg will read it, split by ffmpeg's own functions: each
// filter and each option it sets must be listed.
bool CheckFilters(const std::string& option, const std::string& graph, std::string& reason)
{
    std::vector<GraphFilter> filters;
    if (!SplitFilterGraph(graph, filters, reason)) {
        // The splitter's reason is wrapped with the option in front. The new text is complete
        // before it is assigned, so reason can be read and written in the same statement.
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "%1: %2"), {option, reason});
        return false;
    }
    for (const GraphFilter& filter : filters) {
        // Needed beside the option test below: a filter written without options never enters that
        // loop, so its name would otherwise go unchecked. It also lets the message name the filter
        // and not one of its options.
        if (!FindFilter(filter.name)) {
            reason = CoreText(QT_TRANSLATE_NOOP("Core", "%1: the filter %2 is not allowed in a preset"), {option, filter.name});
            return false;
        }
        for (const auto& [key, value] : filter.options)
            if (!PresetFilterAllowed(filter.name, key)) {
                // The three drawtext options that touch a file get a message that says so. Each
                // text stands in a QT_TRANSLATE_NOOP of its own because Qt's translation tools
                // collect literals, not expressions.
                reason = CoreText(key == "textfile" || key == "fontfile" || key == "reload"
                                      ? QT_TRANSLATE_NOOP("Core", "%1: %2 with %3 is not allowed in a preset (it reads a file)")
                                      : QT_TRANSLATE_NOOP("Core", "%1: %2 with %3 is not allowed in a preset"),
                                  {option, filter.name, key});
                return false;
            }
    }
    return true;
}

// Judges a value by the class of its row. The option is passed as the user wrote it, specifier
// included, for the messages and for CheckParameters, which picks its key list by it.
bool CheckValue(const Allowed& allowed, const std::string& option, const std::string& value, std::string& reason)
{
    switch (allowed.value) {
    case Value::None: return true;
    case Value::Word:
        // OnlyOf refuses an empty value. The characters cover forms such as 1920x1080, 30000/1001,
        // 16:9 and 2.5M, and the limit is 64 bytes.
        if (OnlyOf(value, "._:+-/") && value.size() <= 64)
            return true;
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "%1 %2: not a value this option takes"), {option, value});
        return false;
    case Value::Flags:
        if (OnlyOf(value, "_+-"))
            return true;
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "%1 %2: not a list of flags"), {option, value});
        return false;
    case Value::Params: return CheckParameters(option, value, reason);
    case Value::Filters: return CheckFilters(option, value, reason);
    case Value::Muxer:
        // A device is not in kMuxers and would be refused anyway; kDevices is consulted only to
        // choose the clearer message.
        if (Listed(kMuxers, value))
            return true;
        reason = CoreText(Listed(kDevices, value)
                              ? QT_TRANSLATE_NOOP("Core",
                                                  "%1 %2: a device or generated input, not a file format; not allowed in a preset")
                              : QT_TRANSLATE_NOOP("Core", "%1 %2: not a file format a preset may write"),
                          {option, value});
        return false;
    case Value::Target: {
        // For "ntsc-dv50" the standard is "ntsc" and "dv50" is looked up in kTargets. Without a
        // dash the standard stays empty and matches none of the three, so a plain "dvd" is
        // refused.
        const size_t dash = value.find('-');
        const std::string standard = dash == std::string::npos ? "" : value.substr(0, dash);
        if ((standard == "pal" || standard == "ntsc" || standard == "film") && Listed(kTargets, value.substr(dash + 1)))
            return true;
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "%1 %2: not a disc or DV target"), {option, value});
        return false;
    }
    case Value::Digits:
        // OnlyOf with no extra characters is there for the empty value, which the digit search
        // alone would accept. At most 15 digits always fit a 64-bit integer.
        if (OnlyOf(value, "") && value.find_first_not_of("0123456789") == std::string::npos && value.size() <= 15)
            return true;
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "%1 %2: not a whole number"), {option, value});
        return false;
    }
    // Not reached by the classes above, which all return in their case. A class added to Value
    // without a case is refused here, not accepted.
    return false;
}

}  // namespace

// Tells whether the output will be a single file of a listed format. An explicit -f settles it,
// since ffmpeg then does not go by the extension; otherwise the muxer guessed from the extension
// must be in kMuxers. Call it with options that ParsePresetOptions accepted.
bool WritesOneFile(const std::string& extension, const std::vector<PresetOption>& options, std::string& reason)
{
    if (std::any_of(options.begin(), options.end(), [](const PresetOption& o) { return o.name == "-f"; }))
        return true;  // the muxer named is one of the list, checked with the option
    const char* guessed = libav::GuessMuxer(extension);
    // Must come before the lookup, which makes a std::string of the pointer.
    if (guessed == nullptr) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "the extension %1 names no file format ffmpeg writes; give one or -f"), {extension});
        return false;
    }
    // The list has neither hls nor image2, for instance, so an extension guessed as one of them is
    // refused even though ffmpeg can write it.
    if (!Listed(kMuxers, guessed)) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "the extension %1 makes ffmpeg write %2, which writes more than one file"),
                          {extension, guessed});
        return false;
    }
    return true;
}

// Answers for one filter and one option; an empty option asks about the filter alone. "enable" is
// accepted here because it is in no row of the table. An unknown filter is refused with any
// option, "enable" included.
bool PresetFilterAllowed(const std::string& filter, const std::string& option)
{
    const AllowedFilter* allowed = FindFilter(filter);
    return allowed && (option.empty() || option == "enable" || OptionListed(allowed->options, option));
}

// Turns a flat argument list into options with their values, or stops at the first argument
// refused. On failure, options holds those read up to that point, so callers must go by the return
// value and not by the list.
bool ParsePresetOptions(const std::vector<std::string>& arguments, std::vector<PresetOption>& options,
                        std::string& reason)
{
    options.clear();
    // Counts arguments, so a value counts as well as its option: "-c:v libx264" makes two. Checked
    // first, it bounds the work of the loop.
    if (arguments.size() > kMaxPresetOptions) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "more than %1 options"), {std::to_string(kMaxPresetOptions)});
        return false;
    }
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.size() > kMaxPresetArgumentBytes) {
            reason = CoreText(QT_TRANSLATE_NOOP("Core", "an argument is longer than %1 bytes"), {std::to_string(kMaxPresetArgumentBytes)});
            return false;
        }
        if (HasControl(argument)) {
            // Names the argument before the faulty one, so that the control character itself does
            // not get into the message. It is cut to 40 bytes because that argument may be a long
            // filter graph.
            reason = i > 0 ? CoreText(QT_TRANSLATE_NOOP("Core", "the argument after %1 holds a control character"),
                                      {arguments[i - 1].substr(0, 40)})
                           : CoreText(QT_TRANSLATE_NOOP("Core", "the first argument holds a control character"));
            return false;
        }
        // ffmpeg takes a bare word as an output file and a lone "-" as a pipe; the length test
        // catches the second.
        if (argument.size() < 2 || argument[0] != '-') {
            reason = CoreText(QT_TRANSLATE_NOOP("Core", "\"%1\" is not an option; a preset names no input or output"),
                              {argument.substr(0, 60)});
            return false;
        }
        // For "-b:v:0" the name is "b:v:0", the base "b" and the specifier "v:0". Only the first
        // colon splits; ReadSpecifier deals with the others.
        const std::string name = argument.substr(1);
        const std::string base = name.substr(0, name.find(':'));
        const std::string specifier = base.size() < name.size() ? name.substr(base.size() + 1) : "";
        const Allowed* allowed = nullptr;
        // The loop does not stop at a match, so if a name were entered twice the later row would
        // win.
        for (const Allowed& a : kAllowed)
            if (base == a.name)
                allowed = &a;
        PresetOption option;
        // The order matters: the null test guards the dereference, and ReadSpecifier fills in the
        // kind on success.
        if (allowed == nullptr || !ReadSpecifier(specifier, *allowed, option.kind)) {
            reason = CoreText(QT_TRANSLATE_NOOP("Core", "the option %1 is not allowed in a preset"), {argument.substr(0, 60)});
            return false;
        }
        option.name = argument;
        option.hasValue = allowed->value != Value::None;
        if (option.hasValue) {
            if (i + 1 >= arguments.size()) {
                reason = CoreText(QT_TRANSLATE_NOOP("Core", "the option %1 has no value"), {argument});
                return false;
            }
            // Moves past the value, so that the next round starts at the following option. The
            // reference argument was bound before and still names the option.
            option.value = arguments[++i];
            if (option.value.size() > kMaxPresetArgumentBytes) {
                reason = CoreText(QT_TRANSLATE_NOOP("Core", "the value of %1 is longer than %2 bytes"),
                                  {argument, std::to_string(kMaxPresetArgumentBytes)});
                return false;
            }
            if (HasControl(option.value)) {
                reason = CoreText(QT_TRANSLATE_NOOP("Core", "the value of %1 holds a control character"), {argument});
                return false;
            }
            // A value never looks like an option, so that no reader of the arguments can
            // take it for one ("-2" and "-0.5" are numbers).
            if (option.value.size() > 1 && option.value[0] == '-' &&
                !(std::isdigit(static_cast<unsigned char>(option.value[1])) || option.value[1] == '.')) {
                // This comes before CheckValue, so a list of flags that begins with a minus is
                // refused here, while "+faststart-frag_keyframe" goes on to its own check.
                reason = CoreText(QT_TRANSLATE_NOOP("Core", "the value of %1 looks like an option: %2"),
                                  {argument, option.value.substr(0, 60)});
                return false;
            }
            if (!CheckValue(*allowed, argument, option.value, reason))
                return false;
        }
        // Only an option whose name, specifier and value have all passed is added, in the order
        // given.
        options.push_back(std::move(option));
    }
    return true;
}

}  // namespace profiles
