// The preset model and its catalogue: the shelf of today's codecs, fitting a size, and
// the one way every caller finds a preset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "conversion/JobCommandLine.h"
#include "profiles/CMediaProfile.h"
#include "profiles/Catalogue.h"
#include "profiles/FormatMenu.h"
#include "profiles/PresetCatalogue.h"
#include "sources/MediaFile.h"

using profiles::Catalogue;
using profiles::Preset;

namespace {

MediaFile Clip(int width, int height, float seconds = 60.0f, float fps = 30.0f)
{
    MediaFile source;
    source.width = width;
    source.height = height;
    source.hasVideo = true;
    source.hasAudio = true;
    source.durationSeconds = seconds;
    source.frameRate = fps;
    source.sourcePath = "/videos/clip.mov";
    return source;
}

MediaFile Song(float seconds, int rate = 44100, int channels = 2, int bits = 16)
{
    MediaFile source;
    source.hasAudio = true;
    source.durationSeconds = seconds;
    source.audioSampleRate = rate;
    source.audioChannels = channels;
    source.audioBitDepth = bits;
    source.sourcePath = "/music/song.flac";
    return source;
}

const Preset& Shelf(const std::string& codec)
{
    for (const Preset& p : Catalogue::Instance().Presets())
        if (p.id >= Catalogue::kShelfFirstId && p.size != profiles::SizeRule::FitSize &&
            (p.videoCodec == codec || (p.soundOnly && p.audioCodec == codec)))
            return p;
    throw std::runtime_error("no shelf preset for " + codec);
}

bool Has(const std::vector<std::string>& args, const std::string& a, const std::string& b)
{
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == a && args[i + 1] == b)
            return true;
    return false;
}

}  // namespace

TEST(Catalogue, BuiltInsKeepTheirIdsCommandsAndTextThenTheShelfFollows)
{
    const Catalogue& catalogue = Catalogue::Instance();
    const std::vector<Preset>& all = catalogue.Presets();
    ASSERT_GT(all.size(), static_cast<size_t>(profiles::kPresetCount));
    std::set<int> ids, commands;
    for (size_t i = 0; i < all.size(); ++i) {
        const Preset& p = all[i];
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(ids.insert(p.id).second) << "id used twice";
        EXPECT_EQ(catalogue.Find(p.id), &p);
        if (p.menu.command != 0) {  // the user's own presets have no menu item of their own
            EXPECT_TRUE(commands.insert(p.menu.command).second) << "command used twice";
            EXPECT_EQ(catalogue.FindByCommand(p.menu.command), &p);
        }
        EXPECT_EQ(catalogue.FindByName(p.name), &p);
        if (i < static_cast<size_t>(profiles::kPresetCount)) {
            EXPECT_EQ(p.id, static_cast<int>(i));
            EXPECT_EQ(p.menu.command, profiles::kPresets[i].command);
            EXPECT_NE(p.menu.groups.front(), Catalogue::kShelfTitle);
        } else {
            EXPECT_GE(p.id, Catalogue::kShelfFirstId);
            EXPECT_EQ(p.menu.groups, std::vector<std::string>{Catalogue::kShelfTitle});
        }
        // The text is the list, argument by argument; no argument carries a blank that a
        // reader of the text would take for two.
        const MediaFile source = Clip(1920, 1080);
        std::string joined;
        for (const std::string& a : p.Arguments(source)) {
            EXPECT_EQ(a.find(' '), std::string::npos) << a;
            joined += a + " ";
        }
        EXPECT_EQ(p.OptionText(source), joined);
    }
    // The menu: the built-ins' groups as they were, then the shelf with "Fit in ..." last.
    const std::vector<profiles::FormatMenuGroup>& menu = catalogue.Menu();
    ASSERT_EQ(menu.size(), profiles::FormatMenuGroups().size() + 1);
    EXPECT_EQ(menu.back().title, Catalogue::kShelfTitle);
    EXPECT_EQ(menu.back().commands.back(), Catalogue::kFitInCommand);
    EXPECT_EQ(catalogue.MenuItemText(Catalogue::kFitInCommand), "Fit in ...");
    EXPECT_EQ(catalogue.MenuItemText(32898), "Common FLV (.flv)");
    EXPECT_EQ(catalogue.MenuItemText(32794), "iPod MPEG-4 Video (.mp4)");
    EXPECT_EQ(catalogue.FindByName("mp3 high quality vbr (.MP3)"), &Shelf("libmp3lame"));
    EXPECT_EQ(catalogue.Find(profiles::kPresetCount), nullptr);
}

// Users' files, saved batches and the command line name shelf presets by id: an id
// never moves, so a row inserted in the shelf's table that renumbers the others fails here.
TEST(Shelf, EveryPresetKeepsItsIdAndCommand)
{
    struct Row {
        int id;
        int command;
        const char* name;
    };
    const Row rows[] = {
        {1000, 33001, "H.264 + AAC, plays everywhere (.mp4)"},
        {1001, 33002, "HEVC (x265) + AAC, half the size (.mp4)"},
        {1002, 33003, "AV1 (SVT-AV1) + Opus (.mkv)"},
        {1003, 33004, "VP9 + Opus for the web (.webm)"},
        {1004, 33005, "Opus audio (.opus)"},
        {1005, 33006, "FLAC lossless audio (.flac)"},
        {1006, 33007, "AAC audio (.m4a)"},
        {1007, 33008, "MP3 high quality VBR (.mp3)"},
        {1008, 33009, "Fit in 10 MB, H.264 (.mp4)"},
        {1009, 33010, "Fit in 25 MB, H.264 (.mp4)"},
        {1010, 33011, "Fit in 50 MB, H.264 (.mp4)"},
    };
    const Catalogue catalogue{std::string()};
    std::vector<std::string> shelf;
    for (const Preset& p : catalogue.Presets())
        if (p.id >= profiles::kPresetCount)
            shelf.push_back(std::to_string(p.id) + " " + std::to_string(p.menu.command) + " " + p.name);
    std::vector<std::string> expected;
    for (const Row& r : rows)
        expected.push_back(std::to_string(r.id) + " " + std::to_string(r.command) + " " + r.name);
    EXPECT_EQ(shelf, expected);
}

TEST(Shelf, VideoKeepsTheSourcesFrameUpTo1080pAndLeavesPicturesOutOfSongs)
{
    struct Case {
        int width, height, expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {1280, 720, 1280, 720},   {3840, 2160, 1920, 1080}, {1920, 1200, 1728, 1080},
        {641, 361, 640, 360},     {1080, 1920, 1080, 1920}, {720, 480, 720, 480},
        {4096, 1716, 1920, 804},  {2160, 3840, 1080, 1920}, {1200, 1920, 1080, 1728},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        profiles::FrameAtMost1080(c.width, c.height, w, h);
        EXPECT_EQ(w, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(h, c.expectedHeight) << c.width << "x" << c.height;
    }

    for (const char* codec : {"libx264", "libx265", "libsvtav1", "libvpx-vp9"}) {
        SCOPED_TRACE(codec);
        const Preset& p = Shelf(codec);
        const std::vector<std::string> video = p.Arguments(Clip(3840, 2160));
        EXPECT_TRUE(Has(video, "-c:v", codec));
        EXPECT_TRUE(std::find(video.begin(), video.end(), "-vf") != video.end());
        EXPECT_TRUE(std::find(video.begin(), video.end(), "-vn") == video.end());
        // A song, even one with cover art, gets no picture stream.
        const std::vector<std::string> song = p.Arguments(Song(60));
        EXPECT_EQ(song.front(), "-vn");
        EXPECT_FALSE(Has(song, "-c:v", codec));
        EXPECT_TRUE(std::find(song.begin(), song.end(), "-c:a") != song.end());
    }
    EXPECT_TRUE(Has(Shelf("libx265").Arguments(Clip(640, 360)), "-tag:v", "hvc1"));
    for (const char* codec : {"libopus", "flac", "aac", "libmp3lame"})
        EXPECT_EQ(Shelf(codec).Arguments(Clip(640, 360)).front(), "-vn") << codec;
}

TEST(Shelf, EstimatesFollowTheModel)
{
    // Constant quality: bits per pixel of the frame actually written, plus the sound.
    const Preset& h264 = Shelf("libx264");
    const MediaFile hd = Clip(1920, 1080, 100.0f, 25.0f);
    const double expected = (h264.BitsPerPixel() * 1920 * 1080 * 25 * 100 + 160000.0 * 100) / 8 * 1.015;
    EXPECT_NEAR(static_cast<double>(h264.EstimateOutputSize(hd)), expected, expected * 1e-6);
    // A 4K source is written at 1080p: the same estimate.
    EXPECT_NEAR(static_cast<double>(h264.EstimateOutputSize(Clip(3840, 2160, 100.0f, 25.0f))), expected,
                expected * 1e-6);
    // The newer codecs need less for the same look.
    EXPECT_LT(Shelf("libx265").EstimateOutputSize(hd), h264.EstimateOutputSize(hd) * 0.7);
    // A song through a video preset counts its sound alone.
    EXPECT_NEAR(static_cast<double>(h264.EstimateOutputSize(Song(100))), 160000.0 * 100 / 8 * 1.015, 1.0);

    // Lossless: the source's own sound at FLAC's usual share.
    const Preset& flac = Shelf("flac");
    EXPECT_GT(flac.EstimateOutputSize(Song(60, 96000, 2, 24)), flac.EstimateOutputSize(Song(60, 44100, 2, 16)) * 3);
    const double cd = 44100.0 * 2 * 2 * 60;
    EXPECT_NEAR(static_cast<double>(flac.EstimateOutputSize(Song(60))), cd * 0.6 * 1.015, cd * 0.001);
    EXPECT_EQ(flac.EstimateOutputSize(Clip(640, 360, 0)), 0);
}

TEST(FitIn, PresetsCarryTheSizeToTheEngineAndEstimateTheTargetOrLess)
{
    const Catalogue& catalogue = Catalogue::Instance();
    const Preset fit = catalogue.FitIn(25 * profiles::kMegabyte);
    EXPECT_EQ(fit.name, "Fit in 25 MB, H.264 (.mp4)");
    const std::vector<std::string> args = fit.Arguments(Clip(1920, 1080));
    EXPECT_TRUE(Has(args, "-fit_size", "25000000"));
    EXPECT_TRUE(Has(args, "-c:v", "libx264"));
    // The engine sets the rate: no constant quality is left to fight it.
    EXPECT_TRUE(std::find(args.begin(), args.end(), "-crf") == args.end());

    // A long source fills the target (the estimate is the target's share the engine aims
    // at); a short one needs less at the highest sensible quality.
    const int64_t target = 25 * profiles::kMegabyte;
    const int64_t longOne = fit.EstimateOutputSize(Clip(1920, 1080, 600.0f));
    EXPECT_LE(longOne, target);
    EXPECT_GE(longOne, target * 93 / 100);
    EXPECT_LT(fit.EstimateOutputSize(Clip(640, 360, 5.0f)), target / 10);

    // The shelf's video presets can be fitted, keeping their codecs; the others cannot.
    const Preset hevc = catalogue.FitIn(Shelf("libx265"), 10 * profiles::kMegabyte);
    EXPECT_TRUE(Has(hevc.Arguments(Clip(640, 360)), "-c:v", "libx265"));
    EXPECT_EQ(hevc.extension, ".mp4");
    EXPECT_TRUE(Catalogue::CanFit(Shelf("libvpx-vp9")));
    EXPECT_FALSE(Catalogue::CanFit(Shelf("libopus")));
    EXPECT_FALSE(Catalogue::CanFit(*catalogue.Find(1)));  // iPod H.264: a device's own bitrate

    // The shelf's fixed sizes are there, in the menu.
    for (int mb : {10, 25, 50}) {
        const Preset* shelf = catalogue.FindByName("Fit in " + std::to_string(mb) + " MB, H.264 (.mp4)");
        ASSERT_NE(shelf, nullptr) << mb;
        EXPECT_EQ(shelf->FitBytes(), mb * profiles::kMegabyte);
        EXPECT_NE(shelf->menu.command, 0);
    }
}

TEST(FitIn, SizesAreReadAsMegabytesOfAMillionBytes)
{
    struct Case {
        const char* text;
        int64_t bytes;  // 0: refused
    };
    const Case cases[] = {
        {"25", 25000000}, {"8.5", 8500000},  {"0.125", 125000}, {"100000", 100000000000},
        {"0.1", 100000},  {"", 0},           {"-5", 0},         {"1e3", 0},
        {"8,5", 0},       {"8.5.1", 0},      {".", 0},          {"0.05", 0},
        {"100001", 0},    {"0.1234", 0},     {" 25", 0},        {"25MB", 0},
    };
    for (const Case& c : cases) {
        int64_t bytes = 0;
        std::string reason;
        const bool read = profiles::ParseMegabytes(c.text, bytes, reason);
        EXPECT_EQ(read, c.bytes != 0) << c.text;
        if (read)
            EXPECT_EQ(bytes, c.bytes) << c.text;
        else
            EXPECT_FALSE(reason.empty()) << c.text;
    }
}

TEST(Runner, GetsThePresetsArgumentsWholeWhateverTheNames)
{
    CMediaProfile profile;
    profile.SetPreset(*Catalogue::Instance().Find(Catalogue::kShelfFirstId));
    MediaFile job = Clip(1920, 1080);
    job.sourcePath = "/videos/a \"b\" -vf c.mov";
    job.outputPath = "/out/a \"b\" -vf c.mp4";
    const JobCommand command = JobCommandFor(profile, job);
    std::vector<std::string> expected = {"-i", job.sourcePath};
    for (const std::string& a : profile.Selected().Arguments(job))
        expected.push_back(a);
    expected.push_back(job.outputPath);
    EXPECT_EQ(command.arguments, expected);
    EXPECT_EQ(command.text, JobCommandText(job.sourcePath, profile.Selected().OptionText(job), job.outputPath));
}

// However many presets there are, no menu holds more rows than fit, and the leaves hold
// every item once, in order.
TEST(FormatMenu, LongListsAreCutIntoMenusOfAScreenfulEach)
{
    for (size_t count : {0u, 1u, 25u, 26u, 900u, 10000u}) {
        SCOPED_TRACE(count);
        const profiles::MenuSlice top = profiles::SliceIntoMenus(count, 25);
        size_t next = 0, menus = 0, deepest = 0;
        const std::function<void(const profiles::MenuSlice&, size_t)> walk = [&](const profiles::MenuSlice& s,
                                                                                size_t depth) {
            ++menus;
            deepest = std::max(deepest, depth);
            if (s.parts.empty()) {
                EXPECT_LE(s.end - s.first, 25u);
                EXPECT_EQ(s.first, next);
                next = s.end;
                return;
            }
            EXPECT_LE(s.parts.size(), 25u);
            EXPECT_EQ(s.first, s.parts.front().first);
            EXPECT_EQ(s.end, s.parts.back().end);
            for (const profiles::MenuSlice& part : s.parts)
                walk(part, depth + 1);
        };
        walk(top, 0);
        EXPECT_EQ(next, count);
        EXPECT_EQ(deepest, count <= 25 ? 0u : count <= 625 ? 1u : 2u);
    }
}

namespace {

// A clip whose first picture stream says how it is shown: its frame after rotation and
// the width of its pixels.
MediaFile ShownClip(int storedWidth, int storedHeight, int rotation, float pixelAspect)
{
    MediaFile source = Clip(storedWidth, storedHeight);
    MediaStream video;
    video.kind = MediaStream::Kind::Video;
    video.rotation = rotation;
    const bool turned = rotation == 90 || rotation == 270;
    video.displayWidth = turned ? storedHeight : storedWidth;
    video.displayHeight = turned ? storedWidth : storedHeight;
    video.pixelAspect = pixelAspect;
    source.contents.streams.push_back(video);
    return source;
}

// The value after the first `option`, empty when there is none.
std::string ValueOf(const std::vector<std::string>& args, const std::string& option)
{
    const auto at = std::find(args.begin(), args.end(), option);
    return at != args.end() && at + 1 != args.end() ? *(at + 1) : std::string();
}

}  // namespace

// A device frame holds the picture at its shown shape (bars beside or above it), the 4:3
// or 16:9 form follows the shown size, and the shelf keeps an upright clip upright.
TEST(Shape, DeviceFramesAndTheShelfKeepTheShownShape)
{
    const std::string pillars = ",pad=640:480:(ow-iw)/2:(oh-ih)/2,setsar=1";
    struct Case {
        const char* name;
        MediaFile source;
        bool wide;
        int encodedWidth, encodedHeight;  // what the shelf writes
        const char* iphoneFrame;          // preset 3's first words
        const char* iphoneFilter;         // its -vf; empty for none
        const char* pspFilter;            // preset 9 (368x208 shown at 4:3 whatever comes)
        const char* dvdFilter;            // preset 51, PAL DVD
        const char* shelfFilter;
    };
    const Case cases[] = {
        {"square landscape", ShownClip(1280, 720, 0, 1.0f), true, 1280, 720, "-s 640x360 -aspect 16:9 ", "", "",
         "", profiles::kAtMost1080Filter},
        {"portrait phone clip", ShownClip(1920, 1080, 90, 1.0f), false, 1080, 1920, "-s 640x480 -aspect 4:3 ",
         "scale=270:480,pad=640:480:(ow-iw)/2:(oh-ih)/2,setsar=1",
         "scale=156:208,pad=368:208:(ow-iw)/2:(oh-ih)/2,setsar=1",
         "scale=304:576,pad=720:576:(ow-iw)/2:(oh-ih)/2,setsar=1", profiles::kAtMost1080UprightFilter},
        {"anamorphic PAL 16:9", ShownClip(720, 576, 0, 64.0f / 45.0f), true, 720, 576, "-s 640x360 -aspect 16:9 ", "",
         "scale=368:156,pad=368:208:(ow-iw)/2:(oh-ih)/2,setsar=1", "", profiles::kAtMost1080Filter},
        {"anamorphic NTSC 16:9", ShownClip(720, 480, 0, 32.0f / 27.0f), true, 720, 480, "-s 640x360 -aspect 16:9 ",
         "", "scale=368:156,pad=368:208:(ow-iw)/2:(oh-ih)/2,setsar=1", "", profiles::kAtMost1080Filter},
    };
    const Catalogue& catalogue = Catalogue::Instance();
    const Preset& iphone = *catalogue.Find(3);
    const Preset& psp = *catalogue.Find(9);
    const Preset& dvd = *catalogue.Find(profiles::kDvdPalPreset);
    const Preset& shelf = Shelf("libx264");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(profiles::IsWide(c.source), c.wide);
        const std::vector<std::string> phone = iphone.Arguments(c.source);
        EXPECT_EQ(iphone.OptionText(c.source).rfind(c.iphoneFrame, 0), 0u);
        EXPECT_EQ(ValueOf(phone, "-vf"), c.iphoneFilter);
        EXPECT_EQ(ValueOf(psp.Arguments(c.source), "-vf"), c.pspFilter);
        EXPECT_EQ(ValueOf(psp.Arguments(c.source), "-s"), "368x208");
        const std::vector<std::string> disc = dvd.Arguments(c.source);
        EXPECT_EQ(ValueOf(disc, "-vf"), c.dvdFilter);
        EXPECT_EQ(disc.back(), c.wide ? "16:9" : "4:3");
        EXPECT_EQ(ValueOf(shelf.Arguments(c.source), "-vf"), c.shelfFilter);
        // The device presets' estimates follow their bitrates, whatever the shape; the
        // shelf's counts the frame it writes.
        const MediaFile plain = Clip(c.encodedWidth, c.encodedHeight);
        for (const Preset* p : {&iphone, &psp, &dvd})
            EXPECT_EQ(p->EstimateOutputSize(c.source), p->EstimateOutputSize(Clip(640, 480))) << p->name;
        EXPECT_EQ(shelf.EstimateOutputSize(c.source), shelf.EstimateOutputSize(plain));
    }
    // Without stream facts a landscape source reads as always: the same words.
    for (const Preset* p : {&iphone, &psp, &dvd, &shelf})
        EXPECT_EQ(p->OptionText(cases[0].source), p->OptionText(Clip(1280, 720))) << p->name;
    // An upright clip is written whole: as many pixels as the same clip lying down.
    EXPECT_EQ(shelf.EstimateOutputSize(cases[1].source), shelf.EstimateOutputSize(Clip(1920, 1080)));
    EXPECT_EQ(shelf.EstimateOutputSize(ShownClip(3840, 2160, 270, 1.0f)), shelf.EstimateOutputSize(Clip(1920, 1080)));

    // A preset's own picture filter comes first, the fit into the frame after it, in one -vf.
    Preset own = iphone;
    own.videoOptions = {"-vf", "hqdn3d"};
    const std::vector<std::string> joined = own.Arguments(cases[1].source);
    EXPECT_EQ(std::count(joined.begin(), joined.end(), "-vf"), 1);
    EXPECT_EQ(ValueOf(joined, "-vf"), "hqdn3d,scale=270:480" + pillars);
    EXPECT_EQ(ValueOf(own.Arguments(cases[0].source), "-vf"), "hqdn3d");
}

// The shown size: the turned frame, widened by the pixel aspect; the stored frame when
// the probe found no picture stream's facts.
TEST(Shape, DisplaySizeTurnsAndWidens)
{
    const auto shown = [](const MediaFile& f) {
        const profiles::ShownSize s = profiles::DisplaySize(f);
        return std::to_string(static_cast<int>(std::lround(s.width))) + "x" +
               std::to_string(static_cast<int>(std::lround(s.height)));
    };
    EXPECT_EQ(shown(Clip(1920, 1080)), "1920x1080");
    EXPECT_EQ(shown(ShownClip(1920, 1080, 90, 0.0f)), "1080x1920");  // no pixel aspect known: square
    EXPECT_EQ(shown(ShownClip(720, 576, 0, 64.0f / 45.0f)), "1024x576");
    EXPECT_EQ(shown(ShownClip(720, 480, 0, 32.0f / 27.0f)), "853x480");
    EXPECT_EQ(shown(ShownClip(720, 576, 180, 16.0f / 15.0f)), "768x576");
    MediaFile soundFirst = ShownClip(640, 360, 0, 1.0f);
    MediaStream sound;
    sound.kind = MediaStream::Kind::Audio;
    soundFirst.contents.streams.insert(soundFirst.contents.streams.begin(), sound);
    EXPECT_EQ(shown(soundFirst), "640x360");
}
