/*
 * Builds an ordered list of presets and the menu that leads to them, then answers lookups by id,
 * command and name with linear searches. The constructor's order carries meaning: built-ins first,
 * so that an index is an id, then the shelf with H.264 at its head, then fixed-size presets
 * derived from that head, then the user's files, renamed where an earlier preset has their name.
 * Each preset keeps its ffmpeg arguments in parts that Preset::Arguments joins for a source, which
 * lets FitIn swap the quality setting for a byte limit.
 */
#include "profiles/Catalogue.h"

#include <QString>
#include <cmath>
#include <charconv>

#include "base/TextFormat.h"
#include "engine/FitPlan.h"
#include "profiles/PresetCatalogue.h"
#include "profiles/UserPresets.h"

namespace profiles {
namespace {

// The frame of every shelf preset with pictures: the source's own, scaled down into
// 1920x1080 keeping the shape, to even sizes (x264 and most players need them).
const char* const kAtMost1080 =
    "scale=w='min(1920,iw)':h='min(1080,ih)':force_original_aspect_ratio=decrease:force_divisible_by=2";

// Bits per pixel that each constant-quality setting below writes: the geometric middle of
// a still picture (0.003-0.005), a moving fractal (0.07-0.25) and film grain (0.3-1.9) at
// 1280x720 (bench/shelf_estimate.sh). Real footage lies between; the figure is a model.
constexpr double kH264Bpp = 0.096;
// QualityEstimate multiplies these by the output's width, height and frame rate: HEVC at 1920x1080
// and 30 frames/s gives 0.039 * 2073600 * 30, about 2.4 Mbit/s. Each figure belongs to one -crf
// value in Shelf(), so they change together.
constexpr double kHevcBpp = 0.039;
constexpr double kAv1Bpp = 0.079;
constexpr double kVp9Bpp = 0.13;

// Null strings in the row become empty ones. The fields are filled even where a -target option
// spares ffmpeg the details, because the size estimate still reads the bitrates, height, format
// and target.
Preset BuiltIn(int index, const PresetRow& row)
{
    Preset p;
    p.id = index;
    p.name = row.name;
    p.extension = row.extension;
    p.format = row.format ? row.format : "";
    p.videoCodec = row.videoCodec ? row.videoCodec : "";
    p.audioCodec = row.audioCodec ? row.audioCodec : "";
    p.width = row.width;
    p.height = row.height;
    p.videoBitrate = row.videoBitrate;
    p.frameRate = row.frameRate;
    p.audioBitrate = row.audioBitrate;
    p.sampleRate = row.sampleRate;
    p.channels = row.channels;
    p.target = row.targetOptions ? row.targetOptions : "";
    p.soundOnly = row.audioOnly;
    p.size = SizeRule::Bitrates;

    std::vector<std::string>& a = p.arguments;
    // The two DVD presets pass no frame size; DiscAspect makes Preset::Arguments add -aspect at
    // the very end, chosen by the source's shape.
    if (index == kDvdNtscPreset || index == kDvdPalPreset) {
        p.frame = FrameRule::DiscAspect;
        a = {"-target", index == kDvdNtscPreset ? "ntsc-dvd" : "pal-dvd", "-ps", "2000000000"};
        return p;
    }
    if (!p.target.empty()) {
        a = {"-target", p.target};
        return p;
    }
    // Scaled lets a wide source change the height, so a 640 wide preset writes 640x360 at 16:9;
    // Fixed keeps the row's height and 4:3 whatever the source.
    p.frame = row.fixedFrame ? FrameRule::Fixed : FrameRule::Scaled;
    if (!p.format.empty())
        a.insert(a.end(), {"-f", p.format});
    if (p.videoBitrate > 0)
        a.insert(a.end(), {"-vb", FormatText("%.0f", static_cast<double>(p.videoBitrate))});
    if (p.frameRate > 0)
        a.insert(a.end(), {"-r", FormatText("%f", static_cast<double>(p.frameRate))});
    if (!p.videoCodec.empty())
        a.insert(a.end(), {"-vcodec", p.videoCodec});
    if (!p.audioCodec.empty()) {
        a.insert(a.end(), {"-acodec", p.audioCodec});
        if (p.audioCodec == "aac")
            a.insert(a.end(), {"-strict", "experimental"});
    }
    if (p.audioBitrate > 0)
        a.insert(a.end(), {"-ab", FormatText("%.0f", static_cast<double>(p.audioBitrate))});
    if (p.sampleRate != 0)
        a.insert(a.end(), {"-ar", FormatText("%u", p.sampleRate)});
    if (p.channels > 0)
        a.insert(a.end(), {"-ac", FormatText("%d", p.channels)});
    return p;
}

// A sound track in two forms: `arguments` is what ffmpeg gets, `bitrate` what the estimates and
// the fit plan reckon with. Aac() and Opus() derive both from one number; MP3's pair is matched by
// hand.
struct Sound {
    const char* codec;
    int bitrate;  // bit/s; 0 for lossless or a quality scale
    std::vector<std::string> arguments;
};

Sound Aac(int bitrate) { return {"aac", bitrate, {"-c:a", "aac", "-b:a", std::to_string(bitrate / 1000) + "k"}}; }
Sound Opus(int bitrate) { return {"libopus", bitrate, {"-c:a", "libopus", "-b:a", std::to_string(bitrate / 1000) + "k"}}; }

// A shelf preset with pictures at constant quality.
Preset ShelfVideo(const std::string& name, const std::string& extension, const std::string& codec,
                  std::vector<std::string> codecArguments, std::vector<std::string> quality, double bitsPerPixel,
                  const Sound& sound, std::vector<std::string> container)
{
    Preset p;
    p.name = name;
    p.extension = extension;
    p.videoCodec = codec;
    p.audioCodec = sound.codec;
    p.audioBitrate = static_cast<float>(sound.bitrate);
    p.frame = FrameRule::AtMost1080;
    p.videoNeedsPicture = true;
    p.videoArguments = {"-vf", kAtMost1080, "-c:v", codec};
    p.videoArguments.insert(p.videoArguments.end(), codecArguments.begin(), codecArguments.end());
    // Kept apart from videoArguments so that FitIn can clear the quality setting without losing
    // the filter, codec and pixel format.
    p.rateArguments = std::move(quality);
    p.arguments = sound.arguments;
    p.arguments.insert(p.arguments.end(), container.begin(), container.end());
    p.size = SizeRule::Quality;
    p.bitsPerPixel = bitsPerPixel;
    return p;
}

Preset ShelfSound(const std::string& name, const std::string& extension, const Sound& sound, SizeRule size)
{
    Preset p;
    p.name = name;
    p.extension = extension;
    p.audioCodec = sound.codec;
    p.audioBitrate = static_cast<float>(sound.bitrate);
    p.soundOnly = true;
    p.arguments = sound.arguments;
    p.size = size;
    return p;
}

// Position decides ids and commands: the first entry gets 1000 and 33001, the eighth 1007 and
// 33008. H.264 must stay first, as FitIn(bytes) takes that entry for its base. A new entry shifts
// the numbers of those after it and of the fixed-size presets.
std::vector<Preset> Shelf()
{
    const std::vector<std::string> yuv420 = {"-pix_fmt", "yuv420p"};
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<std::string> mp4 = {"-movflags", "+faststart"};
    std::vector<Preset> shelf = {
        ShelfVideo("H.264 + AAC, plays everywhere (.mp4)", ".mp4", "libx264", with({"-preset", "medium"}, yuv420),
                   {"-crf", "23"}, kH264Bpp, Aac(160000), mp4),
        // hvc1 is the tag Apple's players want for HEVC in MP4.
        ShelfVideo("HEVC (x265) + AAC, half the size (.mp4)", ".mp4", "libx265",
                   with({"-preset", "medium", "-tag:v", "hvc1"}, yuv420), {"-crf", "28"}, kHevcBpp, Aac(160000), mp4),
        ShelfVideo("AV1 (SVT-AV1) + Opus (.mkv)", ".mkv", "libsvtav1", with({"-preset", "8"}, yuv420), {"-crf", "35"},
                   kAv1Bpp, Opus(128000), {}),
        ShelfVideo("VP9 + Opus for the web (.webm)", ".webm", "libvpx-vp9",
                   with({"-deadline", "good", "-cpu-used", "4", "-row-mt", "1"}, yuv420), {"-crf", "32", "-b:v", "0"},
                   kVp9Bpp, Opus(128000), {}),
        ShelfSound("Opus audio (.opus)", ".opus", Opus(128000), SizeRule::Quality),
        ShelfSound("FLAC lossless audio (.flac)", ".flac", {"flac", 0, {"-c:a", "flac"}}, SizeRule::Lossless),
        ShelfSound("AAC audio (.m4a)", ".m4a", Aac(192000), SizeRule::Quality),
        // VBR quality 2 averages about 190 kbit/s on music.
        ShelfSound("MP3 high quality VBR (.mp3)", ".mp3", {"libmp3lame", 190000, {"-c:a", "libmp3lame", "-q:a", "2"}},
                   SizeRule::Quality),
    };
    int id = Catalogue::kShelfFirstId;
    int command = Catalogue::kShelfFirstCommand;
    for (Preset& p : shelf) {
        p.id = id++;
        p.menu.command = command++;
        p.menu.groups = {Catalogue::kShelfTitle};
    }
    return shelf;
}

// The fixed sizes of the shelf, in MB.
constexpr int kFitShelfMegabytes[] = {10, 25, 50};

// Walks the menu tree and writes each command's place into its preset. `path` is this call's own
// copy of the titles from the top, so command 32810 gets {"Mobile Device", "Nokia"}. The built-ins
// must already be in `presets`, in table order.
void PlaceBuiltIns(std::vector<Preset>& presets, const std::vector<FormatMenuGroup>& groups,
                   std::vector<std::string> path)
{
    for (const FormatMenuGroup& group : groups) {
        path.push_back(group.title);
        for (int command : group.commands) {
            const int index = PresetIndexOfCommand(command);
            if (index < 0)
                continue;
            Preset& p = presets[static_cast<size_t>(index)];
            p.menu.command = command;
            p.menu.groups = path;
            p.menu.itemText = FormatMenuItemText(command);
        }
        PlaceBuiltIns(presets, group.subGroups, path);
        path.pop_back();
    }
}

}  // namespace

namespace {

Catalogue& Shared()
{
    static Catalogue catalogue(UserPresetFolder());
    return catalogue;
}

}  // namespace

const Catalogue& Catalogue::Instance()
{
    return Shared();
}

void Catalogue::Reload()
{
    // Assigning into the same object keeps references from Instance() valid; only the vectors
    // inside, and so pointers to presets, are replaced.
    Shared() = Catalogue(UserPresetFolder());
}

const Catalogue& Catalogue::BuiltIns()
{
    // The braces matter: with parentheses around std::string() this line would declare a function
    // instead of an object.
    static const Catalogue catalogue{std::string()};
    return catalogue;
}

Catalogue::Catalogue(const std::string& userPresetFolder)
{
    // Table order is required: PlaceBuiltIns indexes by position, and the first shelf preset must
    // land at kPresetCount.
    for (int i = 0; i < kPresetCount; ++i)
        presets.push_back(BuiltIn(i, kPresets[i]));
    PlaceBuiltIns(presets, FormatMenuGroups(), {});
    menu = FormatMenuGroups();

    FormatMenuGroup shelfGroup{kShelfTitle, {}, {}};
    for (Preset& p : Shelf()) {
        shelfGroup.commands.push_back(p.menu.command);
        presets.push_back(std::move(p));
    }
    int id = kShelfFirstId + static_cast<int>(shelfGroup.commands.size());
    int command = kShelfFirstCommand + static_cast<int>(shelfGroup.commands.size());
    for (int megabytes : kFitShelfMegabytes) {
        // Needs the shelf in `presets` already. FitIn returns a preset with the one-off id and no
        // menu place, so both are set here.
        Preset p = FitIn(megabytes * kMegabyte);
        p.id = id++;
        p.menu.command = command++;
        p.menu.groups = {kShelfTitle};
        shelfGroup.commands.push_back(p.menu.command);
        presets.push_back(std::move(p));
    }
    // No preset stands behind this command: FindByCommand gives null for it, and MenuItemText
    // supplies its text directly.
    shelfGroup.commands.push_back(kFitInCommand);
    menu.push_back(std::move(shelfGroup));

    UserPresetLoad user = LoadUserPresets(userPresetFolder);
    userProblems = std::move(user.problems);
    for (UserPresetFile& file : user.presets) {
        if (userPaths.size() >= static_cast<size_t>(kMaxUserPresets)) {
            userProblems.push_back(file.path + ": more than " + std::to_string(kMaxUserPresets) + " presets");
            continue;
        }
        Preset& p = file.preset;
        // Two files may carry one name; the later one shows with a number.
        p.name = FreeName(p.name, [this](const std::string& name) { return NameTaken(name); });
        // Counted before the path is pushed below, so that id - kUserFirstId is the path's index:
        // 2000 for the first, 2001 for the second. Files over the limit use up no id.
        p.id = kUserFirstId + static_cast<int>(userPaths.size());
        p.menu = {};
        p.menu.command = kUserFirstCommand + static_cast<int>(userPaths.size());
        p.menu.groups = {kUserTitle};
        userPaths.push_back(std::move(file.path));
        presets.push_back(std::move(p));
    }
}

std::string Catalogue::UserPresetPath(int id) const
{
    const int index = id - kUserFirstId;
    return index >= 0 && index < static_cast<int>(userPaths.size()) ? userPaths[static_cast<size_t>(index)]
                                                                     : std::string();
}

bool Catalogue::NameTaken(const std::string& name) const
{
    const QString wanted = QString::fromUtf8(name);
    for (const Preset& p : presets)
        if (wanted.compare(QString::fromUtf8(p.name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

const Preset* Catalogue::Find(int id) const
{
    for (const Preset& p : presets)
        if (p.id == id)
            return &p;
    return nullptr;
}

const Preset* Catalogue::FindByCommand(int command) const
{
    if (command == 0)
        return nullptr;
    for (const Preset& p : presets)
        if (p.menu.command == command)
            return &p;
    return nullptr;
}

const Preset* Catalogue::FindByName(const std::string& name) const
{
    // The exact pass covers the whole list first, so a name that differs only in case cannot win
    // by standing earlier.
    for (const Preset& p : presets)
        if (p.name == name)
            return &p;
    const QString wanted = QString::fromLocal8Bit(name);
    for (const Preset& p : presets)
        if (wanted.compare(QString::fromUtf8(p.name), Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

std::string Catalogue::MenuItemText(int command) const
{
    if (command == kFitInCommand)
        return "Fit in ...";
    const Preset* p = FindByCommand(command);
    if (p == nullptr)
        return {};
    return p->menu.itemText.empty() ? p->name : p->menu.itemText;
}

bool Catalogue::CanFit(const Preset& base)
{
    // The id test shuts out the built-ins, whose rate options are mixed into `arguments` where
    // FitIn could not clear them. ShelfVideo sets videoNeedsPicture, ShelfSound does not.
    return base.id >= kShelfFirstId && base.videoNeedsPicture && cfengine::CanFitVideoCodec(base.videoCodec);
}

Preset Catalogue::FitIn(int64_t bytes) const
{
    return FitIn(presets[kPresetCount], bytes);
}

Preset Catalogue::FitIn(const Preset& base, int64_t bytes) const
{
    // The result is a free-standing copy that is not added to `presets`, so Find(kFitInId) does
    // not lead to it; the caller has to keep it.
    Preset p = base;
    p.id = kFitInId;
    p.menu = {};
    // The engine chooses the rate (two passes) and, where the room is small, the frame.
    p.rateArguments.clear();
    p.arguments.insert(p.arguments.end(), {"-fit_size", std::to_string(bytes)});
    p.size = SizeRule::FitSize;
    p.fitBytes = bytes;
    // The first word of the base's name serves as the codec: "AV1 (SVT-AV1) + Opus (.mkv)" gives
    // "AV1". Spelling out H.264 also covers a fixed-size preset as base, whose first word is
    // "Fit".
    const std::string codecs = base.videoCodec == "libx264" ? "H.264" : base.name.substr(0, base.name.find(' '));
    p.name = "Fit in " + cfengine::MegabytesText(bytes, false) + ", " + codecs + " (" + base.extension + ")";
    return p;
}

bool ParseMegabytes(const std::string& text, int64_t& bytes, std::string& reason)
{
    // Digits with at most one point and three decimals: no signs, exponents or blanks.
    size_t point = text.find('.');
    const bool digitsOnly = !text.empty() && text.find_first_not_of("0123456789.") == std::string::npos &&
                            (point == std::string::npos || text.find('.', point + 1) == std::string::npos);
    // "1.2345" fails with 6 - 1 - 1 = 4 decimals, while "5." and ".5" pass. A lone point meets the
    // other tests, so it is refused by name.
    if (!digitsOnly || text == "." || (point != std::string::npos && text.size() - point - 1 > 3)) {
        reason = "Give the size in MB as a number, such as 25 or 8.5.";
        return false;
    }
    double megabytes = 0;
    // from_chars takes a point as the decimal mark in any locale. A number too large for a double
    // leaves `megabytes` at 0, which the range test then refuses.
    std::from_chars(text.data(), text.data() + text.size(), megabytes);
    if (!(megabytes >= Catalogue::kFitMinMegabytes && megabytes <= Catalogue::kFitMaxMegabytes)) {
        reason = FormatText("The size must be between %g MB and %g MB.", Catalogue::kFitMinMegabytes,
                            Catalogue::kFitMaxMegabytes);
        return false;
    }
    // Rounded because a decimal such as 0.1 has no exact double.
    bytes = std::llround(megabytes * static_cast<double>(kMegabyte));
    return true;
}

}  // namespace profiles
