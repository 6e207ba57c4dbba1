#include "Translation.h"

#include "LineTail.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <locale>
#include <map>
#include <numeric>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace cfengine {

namespace {

const char* const kVideoCodecNames[] = {"vcodec", "c:v", "codec:v", "c", "codec"};
const char* const kAudioCodecNames[] = {"acodec", "c:a", "codec:a", "c", "codec"};

std::optional<std::string> LastOf(const std::vector<Option>& options, const char* const* names,
                                  size_t count)
{
    for (auto it = options.rbegin(); it != options.rend(); ++it)
        for (size_t i = 0; i < count; ++i)
            if (it->name == names[i])
                return it->value;
    return std::nullopt;
}

Option* LastOption(std::vector<Option>& options, std::initializer_list<const char*> names)
{
    for (auto it = options.rbegin(); it != options.rend(); ++it)
        for (const char* n : names)
            if (it->name == n)
                return &*it;
    return nullptr;
}

void Append(std::vector<Option>& options, const std::string& name, const std::string& value)
{
    options.push_back(Option{name, true, value});
}

void RemoveAll(std::vector<Option>& options, std::initializer_list<const char*> names)
{
    options.erase(std::remove_if(options.begin(), options.end(),
                                 [&](const Option& o) {
                                     for (const char* n : names)
                                         if (o.name == n)
                                             return true;
                                     return false;
                                 }),
                  options.end());
}

bool ParseSize(const std::string& text, int& w, int& h)
{
    const auto x = text.find('x');
    if (x == std::string::npos)
        return false;
    char* end = nullptr;
    const long a = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + x)
        return false;
    const long b = std::strtol(text.c_str() + x + 1, &end, 10);
    if (*end != '\0' || a <= 0 || b <= 0)
        return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

// "16:9", "4/3" or "1.7777" as a fraction; false for anything else.
bool ParseAspect(const std::string& text, long& num, long& den)
{
    const auto sep = text.find_first_of(":/");
    char* end = nullptr;
    if (sep != std::string::npos) {
        num = std::strtol(text.c_str(), &end, 10);
        if (end != text.c_str() + sep)
            return false;
        den = std::strtol(text.c_str() + sep + 1, &end, 10);
        return *end == '\0' && num > 0 && den > 0;
    }
    const double v = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !(v > 0))
        return false;
    num = std::lround(v * 10000);
    den = 10000;
    return true;
}

std::string Fraction(long num, long den)
{
    const long g = std::gcd(num, den);
    return std::to_string(num / g) + "/" + std::to_string(den / g);
}

// Frame rates written as a rounded decimal (29.97, 23.97, 14.98 and friends) mean the
// NTSC-family rates N*1000/1001; the encoders with fixed rate tables (MPEG-1/2, DV)
// accept only those and MPEG-4 needs a time base below 65536.
std::optional<std::string> ExactNtscRate(const std::string& text)
{
    if (text.find_first_of("/:") != std::string::npos)
        return std::nullopt;
    char* end = nullptr;
    const double r = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !(r > 0))
        return std::nullopt;
    for (int n : {15, 24, 30, 48, 60, 120}) {
        const double exact = n * 1000.0 / 1001.0;
        if (std::fabs(r - exact) < 0.01 && std::fabs(r - n) > 0.001)
            return std::to_string(n * 1000) + "/1001";
    }
    return std::nullopt;
}

struct AudioLimits {
    int maxChannels;                  // 0: no limit of concern
    std::vector<int> sampleRates;     // empty: any rate
};

const std::map<std::string, AudioLimits>& AudioEncoderLimits()
{
    static const std::vector<int> mp3 = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    static const std::vector<int> mp2 = {16000, 22050, 24000, 32000, 44100, 48000};
    static const std::vector<int> ac3 = {32000, 44100, 48000};
    static const std::map<std::string, AudioLimits> limits = {
        {"libmp3lame", {2, mp3}}, {"libshine", {2, mp3}},
        {"mp2", {2, mp2}}, {"mp2fixed", {2, mp2}}, {"libtwolame", {2, mp2}},
        {"wmav1", {2, {}}}, {"wmav2", {2, {}}}, {"adpcm_swf", {2, {}}},
        {"ac3", {6, ac3}}, {"ac3_fixed", {6, ac3}}, {"eac3", {6, ac3}},
        {"aac", {8, {}}}, {"libvorbis", {8, {}}}, {"flac", {8, {}}},
    };
    return limits;
}

// Muxer names that ffmpeg once knew and now spells differently.
const std::map<std::string, std::string>& MuxerNames()
{
    static const std::map<std::string, std::string> names = {
        {"m4a", "ipod"}, {"mka", "matroska"}, {"aac", "adts"}, {"wma", "asf"},
    };
    return names;
}

// Experimental native encoders and the library encoders that do the same job.
const std::map<std::string, std::string>& EncoderNames()
{
    static const std::map<std::string, std::string> names = {
        {"vorbis", "libvorbis"}, {"opus", "libopus"},
    };
    return names;
}

bool IsAmrEncoder(const std::string& name)
{
    return name == "libopencore_amrnb" || name == "amr_nb" || name == "libamr_nb";
}

// Whether a file name (not a URL) is meant: anything that exists here, or has no
// "scheme:" prefix of two or more characters.
bool IsUrl(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return false;
    const auto colon = path.find(':');
    if (colon == std::string::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(path[0])))
        return false;
    for (size_t i = 0; i < colon; ++i) {
        const char c = path[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return path.compare(0, 5, "file:") != 0;
}

void AppendOptions(std::vector<std::string>& args, const std::vector<Option>& options)
{
    for (const Option& o : options) {
        args.push_back("-" + o.name);
        if (o.hasValue)
            args.push_back(o.value);
    }
}

// Options the engine owns: it never overwrites and never reads standard input.
void DropOwnedOptions(std::vector<Option>& options, std::vector<std::string>& notes)
{
    for (auto it = options.begin(); it != options.end();) {
        const std::string& n = it->name;
        if (n == "y" || n == "n" || n == "stdin" || n == "nostdin") {
            if (n == "y")
                notes.push_back("-y ignored: the engine never overwrites an existing file");
            else if (n == "stdin")
                notes.push_back("-stdin ignored: the engine never reads standard input");
            it = options.erase(it);
        } else {
            ++it;
        }
    }
}

bool IsVideoOnlyAudioOption(const Option& o)
{
    static const std::set<std::string> audio = {
        "acodec", "ab", "ar", "ac", "af", "aq", "aframes", "sample_fmt", "channel_layout",
        "ch_layout", "atag", "absf", "apre", "vol", "an",
    };
    if (audio.count(o.name))
        return true;
    return StreamTypeOf(o.name) == 'a';
}

struct Standard {
    bool ntsc = true;
};

// NTSC or PAL from a -target name, a frame height or a frame rate.
Standard GuessStandard(const std::vector<Option>& out)
{
    Standard s;
    if (auto t = LastValue(out, {"target"}))
        s.ntsc = t->compare(0, 4, "ntsc") == 0;
    else if (auto size = LastValue(out, {"s", "s:v"})) {
        int w = 0, h = 0;
        if (ParseSize(*size, w, h))
            s.ntsc = h != 576;
    } else if (auto r = LastValue(out, {"r", "r:v"})) {
        s.ntsc = std::strtod(r->c_str(), nullptr) != 25.0;
    }
    return s;
}

bool WritesRawDv(const std::vector<Option>& out)
{
    if (auto f = LastValue(out, {"f"}))
        return *f == "dv";
    if (auto t = LastValue(out, {"target"}))
        return t->size() > 3 && t->compare(t->size() - 3, 3, "-dv") == 0;
    return false;
}

// Whether ffmpeg's own stream choice may pick a video stream for the output; it takes
// an attached picture when the input has nothing else.
bool MayTakeCoverArt(const std::vector<Option>& out)
{
    return !HasOption(out, {"vn"}) && !HasOption(out, {"map"});
}

// A map of one sound track of the first input ("0:a:1"): the track the arguments chose.
bool IsSoundTrackMap(const Option& o)
{
    return o.name == "map" && o.value.compare(0, 4, "0:a:") == 0 && o.value.size() > 4 &&
           o.value.find_first_not_of("0123456789", 4) == std::string::npos;
}

// The sound track the arguments chose, else the first.
std::string ChosenSoundTrack(const std::vector<Option>& out)
{
    const auto chosen = std::find_if(out.begin(), out.end(), IsSoundTrackMap);
    return chosen != out.end() ? chosen->value : "0:a:0";
}

// "m4a" of "/x/Song.M4A"; empty when the name has no ending.
std::string NameEnding(const std::string& path)
{
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return {};
    std::string ending = path.substr(dot + 1);
    for (char& c : ending)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending;
}

// The muxer the output gets: the one -f names, else the one ffmpeg picks by the
// output's ending, for the endings the sound rules care about; empty for others.
std::string OutputMuxer(const std::vector<Option>& out, const std::string& path)
{
    if (auto f = LastValue(out, {"f"}))
        return *f;
    static const std::map<std::string, std::string> byEnding = {
        {"mp3", "mp3"}, {"m4a", "ipod"}, {"m4b", "ipod"}, {"mp4", "mp4"}, {"mov", "mov"}, {"flac", "flac"},
        {"ogg", "ogg"}, {"oga", "oga"}, {"opus", "opus"}, {"spx", "spx"},
    };
    const auto it = byEnding.find(NameEnding(path));
    return it == byEnding.end() ? std::string() : it->second;
}

// Sound files that hold a cover picture (ID3 APIC, MP4 covr, FLAC PICTURE); an MP4
// made by a video preset from a song stays without one. ffmpeg's Ogg muxer writes no
// METADATA_BLOCK_PICTURE, WAV and raw AC-3 have no place for one.
bool HoldsCoverArt(const std::string& muxer, const std::string& path)
{
    const std::string ending = NameEnding(path);
    return muxer == "mp3" || muxer == "ipod" || muxer == "flac" ||
           ((muxer == "mp4" || muxer == "mov") && (ending == "m4a" || ending == "m4b"));
}

bool IsOggMuxer(const std::string& muxer)
{
    return muxer == "ogg" || muxer == "oga" || muxer == "opus" || muxer == "spx";
}

// The channel layouts an encoder takes, as an aformat list, for the encoders that
// refuse the others (libopus) or mislabel them (libvorbis) where ffmpeg would not bring
// the sound to one of them itself; empty for the rest.
std::string LayoutsTaken(const std::string& encoder)
{
    // Opus's channel mapping family 1, in Vorbis order: the layouts ffmpeg passes on.
    static const std::string opus = "mono|stereo|3.0|quad|5.0|5.1|6.1|7.1";
    if (encoder == "libopus")
        return opus;
    // libvorbis takes the side forms by their channel count: side goes to the rear.
    if (encoder == "libvorbis")
        return opus + "|5.0(side)|5.1(side)";
    return {};
}

// The layouts an encoder that writes any layout names in its output, as an aformat
// list: the AAC encoder writes the others by their channel count alone, which readers
// take as no layout at all ("unknown"). Empty for the rest.
std::string LayoutsLabelled(const std::string& encoder)
{
    if (encoder == "aac")
        return "mono|stereo|2.1|3.0|4.0|quad|5.0|5.1|7.1";
    return {};
}

// The output's sound encoder, by its current name, when the output's channels are left
// to the source (no channel count, layout or filter graph given); empty otherwise.
std::string EncoderOfSourceChannels(const std::vector<Option>& out)
{
    if (HasOption(out, {"an"}) || HasOption(out, {"ac", "ac:a", "ch_layout", "ch_layout:a", "channel_layout",
                                                   "channel_layout:a", "filter_complex", "lavfi"}))
        return {};
    const auto acodec = LastOf(out, kAudioCodecNames, std::size(kAudioCodecNames));
    if (!acodec)
        return {};
    const auto renamed = EncoderNames().find(*acodec);
    return renamed == EncoderNames().end() ? *acodec : renamed->second;
}

// Whether the output's sound is encoded by an encoder whose layouts matter, with its
// channels left to the source.
bool SoundLayoutMatters(const std::vector<Option>& out)
{
    return !LayoutsTaken(EncoderOfSourceChannels(out)).empty();
}

// Whether a file begins as an Ogg stream does ("OggS").
bool StartsAsOgg(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    char magic[4] = {};
    return file.read(magic, 4) && std::string(magic, 4) == "OggS";
}

// A sound-only output: no pictures asked for, or a container of sound.
bool SoundOnlyOutput(const std::vector<Option>& out, const std::string& muxer)
{
    // The one sound track the arguments chose is no other stream.
    const bool otherMaps = std::any_of(out.begin(), out.end(),
                                       [](const Option& o) { return o.name == "map" && !IsSoundTrackMap(o); });
    if (HasOption(out, {"an"}) || otherMaps || HasOption(out, {"filter_complex", "lavfi"}))
        return false;
    return HasOption(out, {"vn"}) || muxer == "mp3" || muxer == "ipod" || muxer == "flac";
}

// AMR audio and the raw DV muxer cannot be translated without knowing the inputs'
// streams; the cover-art rule is only applied when they are known.
bool FactsRequired(const CommandLine& cmd)
{
    const auto& out = cmd.outputOptions;
    const auto acodec = LastOf(out, kAudioCodecNames, std::size(kAudioCodecNames));
    return WritesRawDv(out) || (acodec && IsAmrEncoder(*acodec) && !HasOption(out, {"an"}));
}

// Muxer names that ffmpeg now spells differently.
void RenameMuxer(std::vector<Option>& out, std::vector<std::string>& notes)
{
    if (Option* f = LastOption(out, {"f"})) {
        auto it = MuxerNames().find(f->value);
        if (it != MuxerNames().end()) {
            notes.push_back("-f " + f->value + " -> -f " + it->second);
            f->value = it->second;
        }
    }
}

// The frame rate and pixel format DV needs, by the standard the options point to.
void DvDefaults(std::vector<Option>& out, std::vector<std::string>& notes)
{
    const Standard std = GuessStandard(out);
    if (!HasOption(out, {"r", "r:v"})) {
        const std::string rate = std.ntsc ? "30000/1001" : "25";
        Append(out, "r", rate);
        notes.push_back("dvvideo: -r " + rate);
    }
    if (!HasOption(out, {"pix_fmt", "pix_fmt:v"})) {
        const std::string fmt = std.ntsc ? "yuv411p" : "yuv420p";
        Append(out, "pix_fmt", fmt);
        notes.push_back(std::string("dvvideo: -pix_fmt ") + fmt +
                        (std.ntsc ? " (NTSC DV 4:1:1)" : " (PAL DV 4:2:0)"));
    }
}

// Baseline H.263 knows five frame sizes only; other sizes are letterboxed into the
// smallest one that holds them, keeping the picture's shape.
void LetterboxH263(std::vector<Option>& out, std::vector<std::string>& notes)
{
    Option* s = LastOption(out, {"s", "s:v"});
    int w = 0, h = 0;
    if (!s || !ParseSize(s->value, w, h))
        return;
    static const int sizes[][2] = {{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};
    bool standard = false;
    const int* box = nullptr;
    for (const auto& z : sizes) {
        if (z[0] == w && z[1] == h)
            standard = true;
        if (!box && z[0] >= w && z[1] >= h)
            box = z;
    }
    if (standard || !box)
        return;
    long an = w, ad = h;
    if (auto a = LastValue(out, {"aspect", "aspect:v"}))
        ParseAspect(*a, an, ad);
    // Pixel shape of the picture: display aspect over storage aspect.
    const std::string sar = Fraction(an * h, ad * w);
    const std::string chain = "scale=" + std::to_string(w) + ":" + std::to_string(h) + ",setsar=" + sar +
                              ",pad=" + std::to_string(box[0]) + ":" + std::to_string(box[1]) + ":(ow-iw)/2:(oh-ih)/2";
    const std::string padded = std::to_string(box[0]) + "x" + std::to_string(box[1]);
    notes.push_back("h263: -s " + s->value + " letterboxed into " + padded + " (baseline H.263 frame sizes only)");
    s->value = padded;
    RemoveAll(out, {"aspect", "aspect:v"});
    // Appending may move the options; no pointer into them is used after it.
    if (Option* vf = LastOption(out, {"vf", "filter:v"}))
        vf->value += "," + chain;
    else
        Append(out, "vf", chain);
}

// The frame rate a -target name implies: PAL 25, NTSC 30000/1001, film 24000/1001.
std::optional<std::string> TargetRate(const std::vector<Option>& out)
{
    const auto t = LastValue(out, {"target"});
    if (!t)
        return std::nullopt;
    if (t->compare(0, 4, "pal-") == 0)
        return "25";
    if (t->compare(0, 5, "ntsc-") == 0)
        return "30000/1001";
    if (t->compare(0, 5, "film-") == 0)
        return "24000/1001";
    return std::nullopt;
}

// An output rate the encoder gets from -r alone is made by dropping and doubling
// frames as they reach it, which shows each picture up to two output frames after its
// sound (a 15 fps output of 30 fps pictures: 130 ms). An fps filter at the end of the
// chain picks the picture nearest each output frame's time, so sound and picture stay
// within half a frame. A frame-timing choice or a filter graph of the caller's own
// is left as it is.
void RateByFilter(std::vector<Option>& out, std::vector<std::string>& notes)
{
    if (HasOption(out, {"vsync", "fps_mode", "fps_mode:v", "filter_complex", "lavfi", "filter_complex_script"}))
        return;
    std::optional<std::string> rate = LastValue(out, {"r", "r:v"});
    if (!rate)
        rate = TargetRate(out);
    if (!rate || rate->empty())
        return;
    const std::string filter = "fps=" + *rate;
    if (Option* vf = LastOption(out, {"vf", "filter:v"}))
        vf->value += "," + filter;
    else
        Append(out, "vf", filter);
    notes.push_back("-r " + *rate + ": the frame rate is made by -vf " + filter + " (keeps the sound in step)");
}

// The translations of the video options, for an output with pictures.
void TranslateVideo(std::vector<Option>& out, std::vector<std::string>& notes)
{
    const auto vcodec = LastOf(out, kVideoCodecNames, std::size(kVideoCodecNames));
    if (Option* r = LastOption(out, {"r", "r:v"})) {
        if (auto exact = ExactNtscRate(r->value)) {
            notes.push_back("-r " + r->value + " -> -r " + *exact);
            r->value = *exact;
        }
    }
    if (vcodec && *vcodec == "dvvideo")
        DvDefaults(out, notes);
    if (vcodec && (*vcodec == "libx264" || *vcodec == "mpeg2video") && !HasOption(out, {"pix_fmt", "pix_fmt:v"})) {
        Append(out, "pix_fmt", "yuv420p");
        notes.push_back(*vcodec + ": -pix_fmt yuv420p (4:2:0, what players decode)");
    }
    if (vcodec && *vcodec == "h263")
        LetterboxH263(out, notes);
    RateByFilter(out, notes);
}

// The sound's encoder under the name of the library encoder that does the native one's
// experimental job; gives the encoder the output uses.
std::string RenameAudioEncoder(std::vector<Option>& out, std::vector<std::string>& notes)
{
    Option* acodec = nullptr;
    for (auto it = out.rbegin(); it != out.rend() && !acodec; ++it)
        for (const char* n : kAudioCodecNames)
            if (it->name == n)
                acodec = &*it;
    std::string encoder = acodec ? acodec->value : std::string();
    if (acodec) {
        auto it = EncoderNames().find(encoder);
        if (it != EncoderNames().end()) {
            notes.push_back("-" + acodec->name + " " + encoder + " -> " + it->second +
                            " (the native encoder is experimental)");
            if (acodec->name == "c" || acodec->name == "codec")
                Append(out, "c:a", it->second);
            else
                acodec->value = it->second;
            encoder = it->second;
        }
    }
    return encoder;
}

// The channels and the sample rate brought within what `encoder` carries.
void FitAudioLimits(std::vector<Option>& out, const std::string& encoder, std::vector<std::string>& notes)
{
    auto limits = AudioEncoderLimits().find(encoder);
    if (limits == AudioEncoderLimits().end())
        return;
    if (Option* ac = LastOption(out, {"ac", "ac:a"})) {
        const int channels = std::atoi(ac->value.c_str());
        if (limits->second.maxChannels > 0 && channels > limits->second.maxChannels) {
            const std::string max = std::to_string(limits->second.maxChannels);
            notes.push_back("-ac " + ac->value + " -> -ac " + max + ": " + encoder +
                            " carries at most " + max + " channels, down-mixed");
            ac->value = max;
        }
    }
    if (Option* ar = LastOption(out, {"ar", "ar:a"})) {
        const auto& rates = limits->second.sampleRates;
        const int rate = std::atoi(ar->value.c_str());
        if (!rates.empty() && rate > 0 && std::find(rates.begin(), rates.end(), rate) == rates.end()) {
            int best = rates.front();
            for (int r : rates)
                if (std::abs(r - rate) < std::abs(best - rate))
                    best = r;
            notes.push_back("-ar " + ar->value + " -> -ar " + std::to_string(best) + ": nearest rate " +
                            encoder + " supports");
            ar->value = std::to_string(best);
        }
    }
}

// The translations that concern the output options of a run that ffmpeg does alone.
void TranslateOutput(std::vector<Option>& out, bool amr, std::vector<std::string>& notes)
{
    RenameMuxer(out, notes);
    if (!HasOption(out, {"vn"}))
        TranslateVideo(out, notes);
    if (HasOption(out, {"an"}) || amr)
        return;
    const std::string encoder = RenameAudioEncoder(out, notes);
    FitAudioLimits(out, encoder, notes);
}

struct TranslatedInput {
    std::vector<Option> options;
    std::string argument;
};

TranslatedInput TranslateInput(const InputSpec& in, std::vector<std::string>& notes)
{
    TranslatedInput t{in.options, InputArgument(in)};
    DropOwnedOptions(t.options, notes);
    // A negative offset asks for the picture at that time to come first. ffmpeg 5.1
    // keeps the frame just before it, so seek there exactly instead.
    Option* off = LastOption(t.options, {"itsoffset"});
    if (off && off->value.size() > 1 && off->value[0] == '-' && !HasOption(t.options, {"ss"})) {
        const std::string when = off->value.substr(1);
        notes.push_back("-itsoffset " + off->value + " -> -ss " + when);
        off->name = "ss";
        off->value = when;
    }
    return t;
}

// "WxH" and "N fps" of a video stream line.
void ReadPicture(const std::string& line, MediaFacts& facts)
{
    static const std::regex size(R"(, (\d{1,5})x(\d{1,5})[ ,])");
    static const std::regex rate(R"(, (\d+(\.\d+)?k?) fps)");
    std::smatch m;
    if (std::regex_search(line, m, size)) {
        facts.width = std::stoi(m[1]);
        facts.height = std::stoi(m[2]);
    }
    if (std::regex_search(line, m, rate))
        facts.frameRate = ParseBitrate(m[1]);
}

// "ogg" of "Input #0, ogg, from 'x':".
std::string ContainerOf(const std::string& line)
{
    const auto start = line.find(", ");
    const auto end = line.find(", from ");
    return start != std::string::npos && end != std::string::npos && end > start ? line.substr(start + 2, end - start - 2)
                                                                                 : std::string();
}

// Marks *found when the line is one of the tags a listener knows a song by.
void ReadTag(const std::string& line, bool* found)
{
    static const std::regex tag(R"(^ +(title|artist|album|album_artist) *: )", std::regex::icase);
    if (found && std::regex_search(line, tag))
        *found = true;
}

// The layout of a sound stream's line ("Audio: ac3, 48000 Hz, 5.1(side), fltp, ..."):
// the word after the rate, unless ffmpeg gives only a count there ("6 channels").
std::string SoundLayoutOf(const std::string& line)
{
    const auto rate = line.find(" Hz, ");
    if (rate == std::string::npos)
        return {};
    const std::string layout = line.substr(rate + 5, line.find(',', rate + 5) - rate - 5);
    return layout.find(' ') == std::string::npos ? layout : std::string();
}

}  // namespace

MediaFacts ParseProbeLog(const std::string& log)
{
    MediaFacts facts;
    std::istringstream lines(log);
    std::string line, last;
    bool inFirstVideo = false;
    // Whose "Metadata:" block the indented lines belong to.
    enum class Tags { None, File, FirstAudio } tags = Tags::None;
    bool seenAudio = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.compare(0, 6, "Input ") == 0) {
            if (!facts.opened)
                facts.container = ContainerOf(line);
            facts.opened = true;
            tags = Tags::None;
        }
        ReadTag(line, tags == Tags::File ? &facts.fileTags : tags == Tags::FirstAudio ? &facts.audioStreamTags : nullptr);
        if (line == "  Metadata:" && tags == Tags::None && !seenAudio && facts.opened)
            tags = Tags::File;
        else if (line.compare(0, 3, "  S") == 0 || line.compare(0, 3, "  D") == 0)
            tags = Tags::None;
        if (const auto d = line.find("Duration: "); facts.opened && d != std::string::npos && facts.seconds == 0)
            facts.seconds = std::max(0.0, ParseClock(line.substr(d + 10, line.find(',', d) - d - 10)));
        const auto stream = line.find("Stream #");
        if (stream != std::string::npos)
            inFirstVideo = false;
        // ffmpeg turns a picture the file says is turned by a quarter.
        if (inFirstVideo && (line.find("rotation of -90") != std::string::npos ||
                             line.find("rotation of 90") != std::string::npos ||
                             line.find("rotation of 270") != std::string::npos))
            std::swap(facts.width, facts.height);
        if (facts.opened && stream != std::string::npos) {
            if (line.find(": Video: ", stream) != std::string::npos) {
                if (line.find("(attached pic)") != std::string::npos) {
                    facts.hasCoverArt = true;
                } else if (!facts.hasVideo) {
                    facts.hasVideo = inFirstVideo = true;
                    ReadPicture(line, facts);
                }
            }
            if (line.find(": Audio: ", stream) != std::string::npos) {
                if (!seenAudio) {
                    tags = Tags::FirstAudio;
                    facts.soundLayout = SoundLayoutOf(line);
                }
                seenAudio = facts.hasAudio = true;
            }
        }
        if (!line.empty() && line.find("At least one output file") == std::string::npos)
            last = line;
    }
    if (!facts.opened)
        facts.error = last.empty() ? "ffmpeg could not open the input" : last;
    return facts;
}

int AmrModeForBitrate(double bitsPerSecond)
{
    int mode = 0;
    for (int m = 0; m <= 7; ++m)
        if (AmrModeBitrate(m) <= bitsPerSecond)
            mode = m;
    return mode;
}

int AmrModeBitrate(int mode)
{
    static const int rates[] = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};
    return mode >= 0 && mode <= 7 ? rates[mode] : 12200;
}

double ParseBitrate(const std::string& text)
{
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str())
        return -1;
    if (*end == 'k' || *end == 'K')
        v *= 1000, ++end;
    else if (*end == 'M')
        v *= 1000000, ++end;
    return *end == '\0' ? v : -1;
}

bool ReadsPipe(const InputSpec& input)
{
    return input.path == "-" || input.path.compare(0, 5, "pipe:") == 0;
}

std::string InputArgument(const InputSpec& input)
{
    if (HasOption(input.options, {"f"}) || IsUrl(input.path))
        return input.path;
    return "file:" + input.path;
}

bool NeedsProbe(const CommandLine& cmd)
{
    return FactsRequired(cmd) || !LayoutsLabelled(EncoderOfSourceChannels(cmd.outputOptions)).empty();
}

bool NeedsStreamFacts(const CommandLine& cmd)
{
    const auto& out = cmd.outputOptions;
    const auto acodec = LastOf(out, kAudioCodecNames, std::size(kAudioCodecNames));
    if (acodec && IsAmrEncoder(*acodec))
        return false;
    // An Ogg input's tags are on its sound stream: known by the file's first bytes.
    return !HasOption(out, {"an"}) && !HasOption(out, {"map_metadata"}) &&
           !IsOggMuxer(OutputMuxer(out, cmd.outputPath)) &&
           std::any_of(cmd.inputs.begin(), cmd.inputs.end(), [](const InputSpec& in) {
               return InputArgument(in).compare(0, 5, "file:") == 0 && !HasOption(in.options, {"f"}) &&
                      StartsAsOgg(in.path);
           });
}

std::string OtherFileWritten(const CommandLine& cmd)
{
    // Each of these opens a file of its own, which ffmpeg overwrites whatever -y says.
    static const std::set<std::string> options = {"vstats", "vstats_file", "passlogfile", "pass", "report",
                                                  "progress", "sdp_file", "dump_attachment"};
    // Muxers that write further files (segments, playlists, a copy per target).
    static const std::set<std::string> muxers = {"tee", "segment", "ssegment", "stream_segment", "hls",
                                                 "dash", "smoothstreaming", "webm_chunk", "webm_dash_manifest",
                                                 "fifo", "fifo_test"};
    std::vector<const std::vector<Option>*> lists = {&cmd.outputOptions};
    for (const InputSpec& in : cmd.inputs)
        lists.push_back(&in.options);
    for (const auto* list : lists)
        for (const Option& o : *list)
            if (options.count(BaseName(o.name)))
                return "-" + o.name + " writes a file besides the output; the engine writes only its one output";
    if (auto f = LastValue(cmd.outputOptions, {"f"}); f && muxers.count(*f))
        return "-f " + *f + " writes files besides the output; the engine writes only its one output";
    return {};
}

bool LengthIsComparable(const CommandLine& cmd)
{
    if (cmd.inputs.size() != 1)
        return false;
    for (const auto* list : {&cmd.outputOptions, &cmd.inputs[0].options})
        for (const Option& o : *list) {
            const std::string base = BaseName(o.name);
            // A seek in the input and its length cut a known part: held against that.
            if (list == &cmd.inputs[0].options && (o.name == "ss" || o.name == "t"))
                continue;
            if (base == "t" || base == "to" || base == "ss" || base == "sseof" || base == "itsoffset" ||
                base == "frames" || base == "vframes" || base == "aframes" || base == "shortest" ||
                base == "map" || (base == "f" && list != &cmd.outputOptions))
                return false;
        }
    return !IsUrl(cmd.inputs[0].path);
}

std::vector<std::string> ProbeArguments(const CommandLine& cmd, size_t inputIndex)
{
    std::vector<std::string> notes;
    const TranslatedInput in = TranslateInput(cmd.inputs.at(inputIndex), notes);
    std::vector<std::string> args = {"-hide_banner", "-nostdin"};
    AppendOptions(args, in.options);
    args.push_back("-i");
    args.push_back(in.argument);
    return args;
}

std::vector<std::string> ReadThroughArguments(const CommandLine& cmd, const Plan& plan)
{
    std::vector<std::string> args = ProbeArguments(cmd, 0);
    args.insert(args.begin() + 2, {"-v", "error", "-stats"});
    const auto has = [&](const char* flag) { return std::find(plan.main.begin(), plan.main.end(), flag) != plan.main.end(); };
    // A kept cover ("-map -0:V?" takes out the real pictures) is no video either.
    if (!has("-vn") && !has("-0:V?"))
        args.insert(args.end(), {"-map", "0:V?"});
    if (!has("-an"))
        args.insert(args.end(), {"-map", "0:a?"});
    args.insert(args.end(), {"-c", "copy", "-f", "null", "-"});
    return args;
}

namespace {

bool AnyInput(const std::vector<MediaFacts>& facts, bool MediaFacts::*what)
{
    return std::any_of(facts.begin(), facts.end(), [what](const MediaFacts& f) { return f.*what; });
}

// The length of the longest input; 0 when none is known.
double LongestInput(const std::vector<MediaFacts>& facts)
{
    double longest = 0;
    for (const MediaFacts& f : facts)
        longest = std::max(longest, f.seconds);
    return longest;
}

// Seconds as ffmpeg reads them, whatever the locale: "3.000000".
std::string DecimalText(double seconds)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::fixed << std::setprecision(6) << seconds;
    return text.str();
}

// The index of the first input with sound, or facts.size().
size_t FirstWithAudio(const std::vector<MediaFacts>& facts)
{
    for (size_t i = 0; i < facts.size(); ++i)
        if (facts[i].hasAudio)
            return i;
    return facts.size();
}

void AppendInputs(std::vector<std::string>& args, const std::vector<TranslatedInput>& inputs, bool hideCoverArt)
{
    for (const TranslatedInput& in : inputs) {
        // ffmpeg's own choice of streams passes over discarded ones and would otherwise
        // take a picture attached to a sound file (cover art) for its video. Every
        // picture stream is discarded and those that are not attached pictures ("V")
        // taken back, the last matching option winning: real video is chosen as ever,
        // cover art never, and no look at the input is needed for it.
        if (hideCoverArt)
            args.insert(args.end(), {"-discard:v", "all", "-discard:V", "none"});
        AppendOptions(args, in.options);
        args.push_back("-i");
        args.push_back(in.argument);
    }
}

// The rules that depend on which streams the inputs hold, when the facts are known:
// a DV stream from sound gets a black picture, an input whose only picture is cover art
// converts as sound. Returns the number of inputs of the run.
size_t ApplyPictureRules(std::vector<std::string>& args, std::vector<Option>& out,
                         const std::vector<MediaFacts>& facts, std::vector<std::string>& notes)
{
    size_t inputCount = facts.size();
    if (facts.empty() || AnyInput(facts, &MediaFacts::hasVideo))
        return inputCount;
    const bool coverArtOnly = AnyInput(facts, &MediaFacts::hasCoverArt);
    if (WritesRawDv(out)) {
        // A DV stream is made of pictures; audio alone gets a black one.
        const bool ntsc = GuessStandard(out).ntsc;
        std::string source = ntsc ? "color=c=black:s=720x480:r=30000/1001" : "color=c=black:s=720x576:r=25";
        // The DV muxer needs sound for every frame. How far an endless picture runs
        // ahead of the sound before -shortest ends it depends on thread timing, so the
        // picture is as long as the input and the sound is padded out to it. The sound's
        // times are counted from its samples: a container's rounded times (Matroska's
        // milliseconds) made the muxer miss sound for a frame on one core and not on
        // more. So the frames and the sound end together on any machine.
        const double seconds = LongestInput(facts);
        if (seconds > 0) {
            source += ":d=" + DecimalText(seconds);
            if (Option* af = LastOption(out, {"af", "filter:a"}))
                af->value = "asetpts=N/SR/TB," + af->value + ",apad";
            else
                out.push_back(Option{"af", true, "asetpts=N/SR/TB,apad"});
        }
        args.insert(args.end(), {"-f", "lavfi", "-i", source});
        out.push_back(Option{"shortest", false, {}});
        notes.push_back("DV needs pictures and the input has none: black picture added");
        // The picture the arguments chose (the input's first, which it lacks) is the black one.
        const auto chosenPicture =
            std::find_if(out.begin(), out.end(), [](const Option& o) { return o.name == "map" && o.value == "0:V:0?"; });
        if (chosenPicture != out.end())
            chosenPicture->value = std::to_string(inputCount) + ":v:0";
        else if (coverArtOnly && !HasOption(out, {"map"})) {
            // A large cover would win ffmpeg's choice over the black picture.
            out.push_back(Option{"map", true, std::to_string(inputCount) + ":v:0"});
            if (const size_t audio = FirstWithAudio(facts); audio < facts.size())
                out.push_back(Option{"map", true, std::to_string(audio) + ":a:0"});
        }
        return inputCount + 1;
    }
    if (coverArtOnly && MayTakeCoverArt(out)) {
        out.push_back(Option{"vn", false, {}});
        notes.push_back("the input's only picture is cover art: converted as sound only");
    }
    return inputCount;
}

std::string AmrNote(const std::string& encoder, int mode, const std::vector<Option>& out)
{
    std::ostringstream note;
    note << "-acodec " << encoder << ": AMR-NB encoded by cfengine (opencore-amrnb), " << AmrModeBitrate(mode) / 1000.0
         << " kbit/s, 8000 Hz mono";
    if (auto ar = LastValue(out, {"ar", "ar:a"}); ar && *ar != "8000")
        note << ", -ar " << *ar << " -> 8000";
    if (auto ac = LastValue(out, {"ac", "ac:a"}); ac && *ac != "1")
        note << ", -ac " << *ac << " -> 1";
    return note.str();
}

// The run that decodes one input's sound to 8 kHz mono samples on its standard output.
std::vector<std::string> AmrDecoderArguments(const TranslatedInput& input, const std::vector<Option>& out)
{
    std::vector<std::string> dec = {"-hide_banner", "-nostdin", "-v", "error"};
    AppendOptions(dec, input.options);
    dec.insert(dec.end(), {"-i", input.argument});
    for (const Option& o : out)
        if (o.name == "ss" || o.name == "t" || o.name == "to")
            AppendOptions(dec, {o});
    std::string af = "aresample=async=1:first_pts=0";
    if (auto userAf = LastValue(out, {"af", "filter:a"}))
        af = *userAf + "," + af;
    dec.insert(dec.end(), {"-map", ChosenSoundTrack(out), "-vn", "-sn", "-dn", "-af", af, "-ac", "1", "-ar", "8000", "-c:a",
                           "pcm_s16le", "-f", "s16le", "pipe:1"});
    return dec;
}

// AMR-NB sound: the engine encodes it from the decoder's samples and the main run
// takes it from a pipe as one more input, beside the pictures it encodes itself.
void PlanAmr(const std::vector<TranslatedInput>& inputs, const std::vector<Option>& out,
             const std::vector<MediaFacts>& facts, size_t inputCount, const std::string& encoder, Plan& plan)
{
    plan.kind = Plan::Kind::Amr;
    double bitrate = 12200;
    if (auto ab = LastValue(out, {"ab", "b:a"}); ab && ParseBitrate(*ab) > 0)
        bitrate = ParseBitrate(*ab);
    plan.amrMode = AmrModeForBitrate(bitrate);
    plan.notes.push_back(AmrNote(encoder, plan.amrMode, out));

    std::vector<Option> videoOut;
    for (const Option& o : out)
        if (!IsVideoOnlyAudioOption(o) && !IsSoundTrackMap(o))
            videoOut.push_back(o);
    std::vector<std::string>& args = plan.main;
    const size_t audioInput = FirstWithAudio(facts);
    if (audioInput == facts.size()) {
        AppendOptions(args, videoOut);
        args.push_back("-an");
        plan.notes.push_back("the input has no audio: no AMR track");
        return;
    }
    args.insert(args.end(), {"-f", "amr", "-i", "pipe:" + std::to_string(Plan::kAmrFd)});
    AppendOptions(args, videoOut);
    if (!HasOption(out, {"map"}) && !HasOption(out, {"vn"})) {
        for (size_t i = 0; i < facts.size(); ++i)
            if (facts[i].hasVideo) {
                args.insert(args.end(), {"-map", std::to_string(i) + ":V:0"});
                break;
            }
    }
    args.insert(args.end(), {"-map", std::to_string(inputCount) + ":a:0", "-c:a", "copy"});
    plan.audioDecoder = AmrDecoderArguments(inputs[audioInput], out);
}

// A sound-only output into a container that holds a cover keeps the input's attached
// picture: every picture stream is mapped and the real ones ("V") taken out again, so
// no look at the input is needed and a clip's video never becomes a cover. The sound
// is the track the arguments chose, else the input's first: the one stream such a
// container takes.
void KeepCoverArt(std::vector<Option>& out, size_t inputs, const std::string& muxer, const std::string& path,
                  std::vector<std::string>& notes)
{
    if (inputs != 1 || !SoundOnlyOutput(out, muxer) || !HoldsCoverArt(muxer, path))
        return;
    RemoveAll(out, {"vn"});
    if (!HasOption(out, {"map"}))
        Append(out, "map", "0:a:0?");
    for (const char* map : {"0:v?", "-0:V?"})
        Append(out, "map", map);
    Append(out, "c:v", "copy");
    Append(out, "disposition:v", "attached_pic");
    // ID3v2.3 is the version every player reads a picture from.
    if (muxer == "mp3" && !HasOption(out, {"id3v2_version"}))
        Append(out, "id3v2_version", "3");
    notes.push_back("sound only: a cover picture the input holds is kept as the output's attached picture");
}

// `filter` at the end of the output's sound filter chain.
void AppendSoundFilter(std::vector<Option>& out, const std::string& filter)
{
    if (Option* af = LastOption(out, {"af", "filter:a"}))
        af->value += "," + filter;
    else
        Append(out, "af", filter);
}

// The sound brought to a layout the encoder takes, whatever the source's: ffmpeg picks
// the one that keeps the most of the source's speakers where they are (5.1 with side
// channels becomes Opus's 5.1, 4.0 becomes 5.0, 7.1 wide 5.1), so surround stays
// surround, and a layout the encoder takes passes unchanged. No look at the input is
// needed for it.
void FitSoundLayout(std::vector<Option>& out)
{
    if (!SoundLayoutMatters(out))
        return;
    const std::string encoder = LastOf(out, kAudioCodecNames, std::size(kAudioCodecNames)).value_or("");
    AppendSoundFilter(out, "aformat=channel_layouts=" + LayoutsTaken(encoder));
}

// A source layout the encoder would write without its name is brought to the nearest one
// it names (5.1 with side channels to 5.1, 7.1 wide to 5.1, 6.1 to 7.1); every other
// source, and one whose layout is not known, keeps its sound as it is.
void LabelSoundLayout(std::vector<Option>& out, const std::vector<MediaFacts>& facts)
{
    const std::string labelled = LayoutsLabelled(EncoderOfSourceChannels(out));
    const size_t audio = FirstWithAudio(facts);
    if (labelled.empty() || audio == facts.size() || facts[audio].soundLayout.empty())
        return;
    std::istringstream names(labelled);
    for (std::string name; std::getline(names, name, '|');)
        if (name == facts[audio].soundLayout)
            return;
    AppendSoundFilter(out, "aformat=channel_layouts=" + labelled);
}

// An Ogg source keeps its Vorbis comments on the sound stream; other containers
// carry a song's tags at the file's level.
void CarryStreamTags(std::vector<Option>& out, const std::vector<MediaFacts>& facts, const std::string& muxer,
                     std::vector<std::string>& notes)
{
    const size_t audio = FirstWithAudio(facts);
    if (audio == facts.size() || IsOggMuxer(muxer) || HasOption(out, {"map_metadata"}))
        return;
    const MediaFacts& f = facts[audio];
    if (f.container != "ogg" || f.fileTags || !f.audioStreamTags || AnyInput(facts, &MediaFacts::fileTags))
        return;
    Append(out, "map_metadata", std::to_string(audio) + ":s:a:0");
    notes.push_back("the Ogg sound stream's tags written as the output's tags");
}

}  // namespace

bool Translate(const CommandLine& cmd, const std::vector<MediaFacts>& facts,
               const std::string& outputArgument, Plan& plan, std::string& error)
{
    plan = Plan{};
    if (std::any_of(cmd.inputs.begin(), cmd.inputs.end(), ReadsPipe)) {
        error = "the engine never reads standard input or pipes; give an input file";
        return false;
    }
    if ((FactsRequired(cmd) || !facts.empty()) && facts.size() != cmd.inputs.size()) {
        error = "internal: the inputs were not probed";
        return false;
    }

    std::vector<TranslatedInput> inputs;
    for (const InputSpec& in : cmd.inputs)
        inputs.push_back(TranslateInput(in, plan.notes));
    std::vector<Option> out = cmd.outputOptions;
    DropOwnedOptions(out, plan.notes);
    const auto acodec = LastOf(out, kAudioCodecNames, std::size(kAudioCodecNames));
    const bool amr = acodec && IsAmrEncoder(*acodec) && !HasOption(out, {"an"});
    TranslateOutput(out, amr, plan.notes);

    plan.cut = CutOf(cmd);
    std::vector<std::string>& args = plan.main;
    args = {"-hide_banner", "-nostdin", "-y"};
    const std::string muxer = OutputMuxer(out, cmd.outputPath);
    if (!amr)
        KeepCoverArt(out, inputs.size(), muxer, cmd.outputPath, plan.notes);
    AppendInputs(args, inputs, MayTakeCoverArt(out));
    const size_t inputCount = facts.empty() ? inputs.size() : ApplyPictureRules(args, out, facts, plan.notes);
    if (!amr && !HasOption(out, {"an"})) {
        FitSoundLayout(out);
        LabelSoundLayout(out, facts);
        CarryStreamTags(out, facts, muxer, plan.notes);
    }
    if (amr)
        PlanAmr(inputs, out, facts, inputCount, *acodec, plan);
    else
        AppendOptions(args, out);

    if (!HasOption(out, {"abort_on"}))
        args.insert(args.end(), {"-abort_on", "empty_output"});
    // Machine-readable progress on a descriptor of its own: unlike the stats lines on
    // standard error it comes whatever -loglevel or -nostats the arguments hold.
    // Reported as often as the engine passes it on, so the caller's figures lag little.
    args.insert(args.end(), {"-progress", "pipe:" + std::to_string(Plan::kProgressFd), "-stats_period", "0.25"});
    args.push_back(outputArgument);
    return true;
}

}  // namespace cfengine
