/*
 * Builds one ordered list of presets from the built-in table, the shelf rows and the user's files,
 * and gives them their ids and places in the menu. The constructor works in a fixed order, because
 * later steps look up presets that earlier ones added; the lookups then scan that list from the
 * front. One catalogue without user files and one shared catalogue with them are created on first
 * use, and Reload replaces the contents of the shared one. FitIn derives size-limited presets from
 * a listed one, and ParseMegabytes turns typed text into the byte count it takes.
 */
#include "profiles/Catalogue.h"

#include <QString>
#include <cmath>
#include <charconv>

#include "base/CoreText.h"
#include "base/TextFormat.h"
#include "engine/CodecFacts.h"
#include "engine/FitPlan.h"
#include "profiles/PresetCatalogue.h"
#include "profiles/UserPresets.h"

namespace profiles {
namespace {

// Turns one table row into a preset whose id is its index. The table may hold null for a text,
// which becomes an empty string here because a std::string must not be built from null.
Preset BuiltIn(int index, const PresetRow& row)
{
    Preset p;
    p.id = index;
    p.name = row.name;
    p.extension = row.extension;
    p.spelling = Spelling::Classic;
    p.format = row.format ? row.format : "";
    p.videoCodec = row.videoCodec ? row.videoCodec : "";
    p.audioCodec = row.audioCodec ? row.audioCodec : "";
    p.width = row.width;
    p.height = row.height;
    // Without a positive video bitrate the rate keeps the default of a new Preset.
    if (row.videoBitrate > 0)
        p.rate = {RateKind::Bitrate, static_cast<double>(row.videoBitrate)};
    p.frameRate = row.frameRate;
    p.audioBitrate = row.audioBitrate;
    p.sampleRate = row.sampleRate;
    p.channels = row.channels;
    p.target = row.targetOptions ? row.targetOptions : "";
    p.soundOnly = row.audioOnly;
    p.size = SizeRule::Bitrates;
    // The two DVD presets get their target and options here, whatever the row says. Of the others,
    // a row with a target of its own keeps the default frame rule; only a row without one chooses
    // between Fixed and Scaled.
    if (index == kDvdNtscPreset || index == kDvdPalPreset) {
        p.frame = FrameRule::DiscAspect;
        p.target = index == kDvdNtscPreset ? "ntsc-dvd" : "pal-dvd";
        p.options = {"-ps", "2000000000"};
    } else if (p.target.empty()) {
        p.frame = row.fixedFrame ? FrameRule::Fixed : FrameRule::Scaled;
    }
    return p;
}

// Bitrate and quality are given separately: the AAC and Opus entries set a bitrate, the MP3 one
// sets quality 2 with bitrate 0, and FLAC sets neither.
struct Sound {
    const char* codec;
    int bitrate;         // bit/s; 0 for none given
    double quality = -1;  // -q:a; below 0 for none
};

const Sound kAac160 = {"aac", 160000};
const Sound kAac192 = {"aac", 192000};
const Sound kOpus128 = {"libopus", 128000};
// VBR quality 2 averages about 190 kbit/s on music.
const Sound kMp3Vbr2 = {"libmp3lame", 0, 2};
const Sound kFlac = {"flac", 0};

// One row of the shelf. The ids and command ids are the shelf's own for good: users'
// files, saved batches and the command line name presets by id, so a new row takes a
// new id and none moves.
struct ShelfRow {
    int id;
    int command;
    const char* name;
    const char* extension;
    const char* videoCodec;  // null: sound only
    std::vector<std::string> codecOptions;
    double quality;  // the video's -crf
    Sound sound;
    SizeRule size;  // of a sound-only row
    std::vector<std::string> containerOptions;
};

// The order of the rows is their order in the menu. Id 1000 has to stay a row with pictures, since
// FitIn without a base starts from it.
const std::vector<ShelfRow>& ShelfRows()
{
    const std::vector<std::string> mp4 = {"-movflags", "+faststart"};
    static const std::vector<ShelfRow> rows = {
        {1000, 33001, "H.264 + AAC, plays everywhere (.mp4)", ".mp4", "libx264",
         {"-preset", "medium", "-pix_fmt", "yuv420p"}, 23, kAac160, SizeRule::Quality, mp4},
        // hvc1 is the tag Apple's players want for HEVC in MP4.
        {1001, 33002, "HEVC (x265) + AAC, half the size (.mp4)", ".mp4", "libx265",
         {"-preset", "medium", "-tag:v", "hvc1", "-pix_fmt", "yuv420p"}, 28, kAac160, SizeRule::Quality, mp4},
        {1002, 33003, "AV1 (SVT-AV1) + Opus (.mkv)", ".mkv", "libsvtav1", {"-preset", "8", "-pix_fmt", "yuv420p"}, 35,
         kOpus128, SizeRule::Quality, {}},
        {1003, 33004, "VP9 + Opus for the web (.webm)", ".webm", "libvpx-vp9",
         {"-deadline", "good", "-cpu-used", "4", "-row-mt", "1", "-pix_fmt", "yuv420p"}, 32, kOpus128,
         SizeRule::Quality, {}},
        {1004, 33005, "Opus audio (.opus)", ".opus", nullptr, {}, 0, kOpus128, SizeRule::Quality, {}},
        {1005, 33006, "FLAC lossless audio (.flac)", ".flac", nullptr, {}, 0, kFlac, SizeRule::Lossless, {}},
        {1006, 33007, "AAC audio (.m4a)", ".m4a", nullptr, {}, 0, kAac192, SizeRule::Quality, {}},
        {1007, 33008, "MP3 high quality VBR (.mp3)", ".mp3", nullptr, {}, 0, kMp3Vbr2, SizeRule::Quality, {}},
    };
    return rows;
}

Preset ShelfPreset(const ShelfRow& row)
{
    Preset p;
    p.id = row.id;
    p.name = row.name;
    p.extension = row.extension;
    p.menu.command = row.command;
    p.menu.groups = {Catalogue::kShelfTitle};
    p.audioCodec = row.sound.codec;
    p.audioBitrate = static_cast<float>(row.sound.bitrate);
    p.audioQuality = row.sound.quality;
    p.options = row.containerOptions;
    p.size = row.size;
    // A sound-only row stops here, so its quality of 0 never becomes a video rate and the video
    // fields keep their defaults.
    if (row.videoCodec == nullptr) {
        p.soundOnly = true;
        return p;
    }
    p.videoCodec = row.videoCodec;
    p.frame = FrameRule::AtMost1080;
    p.videoNeedsPicture = true;
    p.videoOptions = row.codecOptions;
    p.rate = {RateKind::Quality, row.quality};
    return p;
}

// The fixed sizes of the shelf: id, command id, MB.
struct FitShelfRow {
    int id;
    int command;
    int megabytes;
};
constexpr FitShelfRow kFitShelf[] = {{1008, 33009, 10}, {1009, 33010, 25}, {1010, 33011, 50}};

// Walks the menu tree and writes each command's place into its built-in preset. `path` holds the
// titles from the top down to the current group, so a Nokia preset gets {"Mobile Device",
// "Nokia"}; each push is undone after the subgroups are done. `presets` is indexed by preset
// index, so the built-ins must already stand at its front.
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

// The static is built on the first call, and C++ makes other threads wait until that is finished.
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
    // The new catalogue is built in full before it is assigned. A reference from Instance() still
    // names the same object afterwards, but pointers into its old presets do not survive.
    Shared() = Catalogue(UserPresetFolder());
}

const Catalogue& Catalogue::BuiltIns()
{
    // An empty folder name means no user presets are loaded.
    static const Catalogue catalogue{std::string()};
    return catalogue;
}

Catalogue::Catalogue(const std::string& userPresetFolder)
{
    for (int i = 0; i < kPresetCount; ++i)
        presets.push_back(BuiltIn(i, kPresets[i]));
    // This has to run while the list holds the built-ins, as it reaches them by position.
    PlaceBuiltIns(presets, FormatMenuGroups(), {});
    menu = FormatMenuGroups();

    FormatMenuGroup shelfGroup{kShelfTitle, {}, {}};
    for (const ShelfRow& row : ShelfRows()) {
        shelfGroup.commands.push_back(row.command);
        presets.push_back(ShelfPreset(row));
    }
    for (const FitShelfRow& row : kFitShelf) {
        // FitIn looks up the shelf's first preset in this same list, so the shelf rows must have
        // been added before this loop. It returns the shared kFitInId and an empty menu place,
        // which the row's own id and command replace.
        Preset p = FitIn(row.megabytes * kMegabyte);
        p.id = row.id;
        p.menu.command = row.command;
        p.menu.groups = {kShelfTitle};
        shelfGroup.commands.push_back(p.menu.command);
        presets.push_back(std::move(p));
    }
    // This command has no preset behind it, so FindByCommand does not find it and MenuItemText
    // handles it separately.
    shelfGroup.commands.push_back(kFitInCommand);
    menu.push_back(std::move(shelfGroup));

    UserPresetLoad user = LoadUserPresets(userPresetFolder);
    userProblems = std::move(user.problems);
    for (UserPresetFile& file : user.presets) {
        // Files past the limit are reported as problems and not loaded. The limit keeps user ids
        // within 2000 to 2899 and commands within 34001 to 34900.
        if (userPaths.size() >= static_cast<size_t>(kMaxUserPresets)) {
            userProblems.push_back(file.path + ": more than " + std::to_string(kMaxUserPresets) + " presets");
            continue;
        }
        Preset& p = file.preset;
        // Two files may carry one name; the later one shows with a number.
        p.name = FreeName(p.name, [this](const std::string& name) { return NameTaken(name); });
        // The id and command come from the number of paths stored so far, so they must be set
        // before the path is added below. The first user preset gets 2000 and 34001, the second
        // 2001 and 34002, and UserPresetPath can then subtract kUserFirstId to find the file.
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
    // Comparing as QString ignores case beyond ASCII letters too, which a comparison of the UTF-8
    // bytes would not.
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
    // 0 counts as no command, so it finds nothing even when a preset's menu.command is 0.
    if (command == 0)
        return nullptr;
    for (const Preset& p : presets)
        if (p.menu.command == command)
            return &p;
    return nullptr;
}

const Preset* Catalogue::FindByName(const std::string& name) const
{
    // The exact pass covers the whole list first, so an exact match wins over an earlier preset
    // that differs only in case. The second pass decodes `name` from the locale's encoding, while
    // preset names are UTF-8.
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
        return QT_TRANSLATE_NOOP("Core", "Fit in ...");
    const Preset* p = FindByCommand(command);
    if (p == nullptr)
        return {};
    return p->menu.itemText.empty() ? p->name : p->menu.itemText;
}

bool Catalogue::CanFit(const Preset& base)
{
    // The id test rules out the built-ins but lets user presets through, as their ids start at
    // 2000. Sound-only shelf rows fail on videoNeedsPicture, which ShelfPreset sets only for rows
    // with a video codec.
    return base.id >= kShelfFirstId && base.videoNeedsPicture && cfengine::CanFitVideoCodec(base.videoCodec);
}

Preset Catalogue::FitIn(int64_t bytes) const
{
    // Find cannot return null here once the constructor has added the shelf rows.
    return FitIn(*Find(kShelfFirstId), bytes);
}

// Copies `base` and replaces its identity and rate control, so codecs, sound and container options
// carry over.
Preset Catalogue::FitIn(const Preset& base, int64_t bytes) const
{
    Preset p = base;
    p.id = kFitInId;
    p.menu = {};
    // The engine chooses the rate (two passes) and, where the room is small, the frame.
    p.rate = {RateKind::FitSize, static_cast<double>(bytes)};
    p.rateOptions.clear();
    p.size = SizeRule::FitSize;
    // Any libx264 base is labelled H.264; otherwise the first word of its name serves, so "HEVC
    // (x265) + AAC, half the size (.mp4)" gives "HEVC". A name without a blank is taken whole.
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
    // For "8.5" the point is at 1 and the size is 3, which leaves one decimal; "8.1234" has four
    // and is refused. "5." and ".5" both pass.
    if (!digitsOnly || text == "." || (point != std::string::npos && text.size() - point - 1 > 3)) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "Give the size in MB as a number, such as 25 or 8.5."));
        return false;
    }
    double megabytes = 0;
    // from_chars reads a point as the decimal sign in every locale. A number too large for a
    // double leaves `megabytes` at 0, which the range check then refuses.
    std::from_chars(text.data(), text.data() + text.size(), megabytes);
    if (!(megabytes >= Catalogue::kFitMinMegabytes && megabytes <= Catalogue::kFitMaxMegabytes)) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "The size must be between %1 MB and %2 MB."),
                          {FormatText("%g", Catalogue::kFitMinMegabytes), FormatText("%g", Catalogue::kFitMaxMegabytes)});
        return false;
    }
    // Rounds because decimals such as 0.1 are not exact in binary, and cutting off the fraction
    // could lose a byte.
    bytes = std::llround(megabytes * static_cast<double>(kMegabyte));
    return true;
}

}  // namespace profiles
