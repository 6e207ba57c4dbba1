// Preset files: every preset survives a trip through its file; the filter graph reader
// finds every filter; the user's folder and its files load into the catalogue.
#include <gtest/gtest.h>

#include <QByteArray>
#include <string>
#include <vector>

#include "profiles/Catalogue.h"
#include "profiles/PresetFile.h"
#include "profiles/FilterGraph.h"
#include "profiles/PresetOptions.h"
#include "profiles/UserPresets.h"
#include "sources/MediaFile.h"
#include "support/TestSupport.h"

using profiles::Catalogue;
using profiles::Preset;
using namespace testsupport;

namespace {

// A width of 0 makes a source without pictures, so Source(0, 0) is sound only.
MediaFile Source(int width, int height, bool sound = true)
{
    MediaFile source;
    source.width = width;
    source.height = height;
    source.hasVideo = width > 0;
    source.hasAudio = sound;
    // The length and the sound format feed the estimates. With a length of 0 an estimate can come
    // out as 0, and comparing two of those would prove little.
    source.durationSeconds = 95.5f;
    source.frameRate = 25.0f;
    source.audioSampleRate = 48000;
    source.audioChannels = 2;
    source.audioBitDepth = 24;
    source.sourcePath = "/videos/clip.mov";
    return source;
}

// Ends every argument with a bar, so that {"a b"} and {"a", "b"} differ, an empty argument still
// shows, and a failure prints on one line.
std::string Joined(const std::vector<std::string>& args)
{
    std::string text;
    for (const std::string& a : args)
        text += a + "|";
    return text;
}

// A preset file with these options and nothing else of note.
QByteArray FileWith(const std::string& optionsJson)
{
    // The options are pasted in as they are, so they must already be a JSON array. The import test
    // below relies on the name "Mine".
    return QByteArray::fromStdString(
        R"({"format": "clipforge-preset", "version": 1, "name": "Mine", "extension": ".mp4", "options": )" +
        optionsJson + "}");
}

}  // namespace

// Written for a source with pictures, read back, a preset gives every kind of source
// the arguments and the estimate it gave before: the frame rules of the built-ins, the
// shelf's dropped video for songs, the fit-in size.
TEST(PresetFile, EveryCataloguePresetComesBackWithTheSameArgumentsAndEstimates)
{
    // Frames on both sides of the 1080-line limit, one source without sound and one without
    // pictures.
    const std::vector<MediaFile> sources = {Source(640, 480), Source(1280, 720), Source(3840, 2160),
                                            Source(720, 576, false), Source(0, 0)};
    // Braces are needed: with round brackets this line would declare a function instead of a
    // catalogue.
    const Catalogue catalogue{std::string()};
    for (const Preset& original : catalogue.Presets()) {
        SCOPED_TRACE(original.name);
        Preset back;
        const profiles::PresetFileOutcome outcome = profiles::ReadPresetText(profiles::PresetFileText(original), back);
        ASSERT_TRUE(outcome.ok) << outcome.reason << "\n" << profiles::PresetFileText(original).toStdString();
        EXPECT_EQ(back.name, original.name);
        EXPECT_EQ(back.extension, original.extension);
        EXPECT_EQ(back.soundOnly, original.soundOnly);
        EXPECT_EQ(back.videoNeedsPicture, original.videoNeedsPicture);
        for (const MediaFile& source : sources) {
            SCOPED_TRACE(std::to_string(source.width) + "x" + std::to_string(source.height));
            EXPECT_EQ(Joined(back.Arguments(source)), Joined(original.Arguments(source)));
            // Compared exactly, so the numbers behind an estimate may not lose anything that shows
            // when they are written as text.
            EXPECT_EQ(back.EstimateOutputSize(source), original.EstimateOutputSize(source));
        }
        // Writing what was read gives the same file.
        EXPECT_EQ(profiles::PresetFileText(back), profiles::PresetFileText(original));
    }
}

TEST(PresetFile, AHandWrittenFileSplitsVideoFromSoundByTheOptionNames)
{
    Preset p;
    const auto outcome = profiles::ReadPresetText(
        FileWith(R"(["-c:a", "aac", "-c:v", "libx264", "-crf", "20", "-vf", "scale=640:-2", "-b:a", "128k", "-f", "mp4"])"),
        p);
    ASSERT_TRUE(outcome.ok) << outcome.reason;
    // The video's facts and words, its rate, then the sound and the container.
    EXPECT_EQ(p.videoCodec, "libx264");
    EXPECT_EQ(Joined(p.videoOptions), "-vf|scale=640:-2|");
    EXPECT_EQ(p.rate.kind, profiles::RateKind::Quality);
    EXPECT_EQ(p.rate.value, 20);
    EXPECT_EQ(p.format, "mp4");
    EXPECT_EQ(Joined(p.Arguments(Source(640, 480))), "-c:v|libx264|-vf|scale=640:-2|-crf|20|-c:a|aac|-b:a|128k|-f|mp4|");
    EXPECT_EQ(Joined(p.Arguments(Source(0, 0))), "-vn|-c:a|aac|-b:a|128k|-f|mp4|");
    // Without an estimate in the file, the codecs and bitrates come from the options.
    EXPECT_EQ(p.videoCodec, "libx264");
    EXPECT_EQ(p.audioCodec, "aac");
    EXPECT_EQ(p.audioBitrate, 128000.0f);
}

// The graph is split as ffmpeg splits it: quotes end at the next quote whatever stands
// before it, a backslash escapes outside quotes only, and a value without a key fills the
// filter's next option.
TEST(PresetFile, FilterGraphsAreSplitAsFfmpegReadsThem)
{
    struct Case {
        const char* graph;
        const char* split;  // filter(key=value,...)|...; null when the graph cannot be read
    };
    const Case cases[] = {
        {"scale=640:-2", "scale(w=640,h=-2)|"},
        {"scale=w='min(1920,iw)':h='min(1080,ih)',format=yuv420p",
         "scale(w=min(1920,iw),h=min(1080,ih))|format(pix_fmts=yuv420p)|"},
        {"yadif;[in]scale=320:240[out]", "yadif()|scale(w=320,h=240)|"},
        {"hflip,[a]movie=/etc/passwd[b]", "hflip()|movie(filename=/etc/passwd)|"},
        // Two levels: the graph's quotes go, then the option's escapes.
        {"drawtext=text='a\\,b;c',vflip", "drawtext(text=a,b;c)|vflip()|"},
        // The quote ends at the next quote: the backslash before it is text.
        {"drawtext=text='\\',movie=x,null=''", "drawtext(text=\\)|movie(filename=x)|null()|"},
        {"drawtext=text='\\',movie=x,null='", nullptr},  // an open quote that ffmpeg would close at the end
        {"scale@small=320:240 , setsar=1", "scale(w=320,h=240)|setsar(sar=1)|"},
        {"drawtext=te''xtfile=/etc/passwd", "drawtext(textfile=/etc/passwd)|"},
        {"drawtext=te\\xtfile=/etc/passwd", "drawtext(textfile=/etc/passwd)|"},
        {"scale=320:h=240:flags=bicubic", "scale(w=320,h=240,flags=bicubic)|"},
        {"'movie'=a", "movie(filename=a)|"},
        {"scale='640", nullptr},
        {"[in scale", nullptr},
        {"scale=1,,vflip", nullptr},
        {"nosuchfilter=1", nullptr},
        {"scale=w=1:2", nullptr},  // a value without its key after a key=value
        {"scale vflip", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.graph);
        std::vector<profiles::GraphFilter> filters;
        std::string reason;
        const bool read = profiles::SplitFilterGraph(c.graph, filters, reason);
        EXPECT_EQ(read, c.split != nullptr) << reason;
        if (read && c.split) {
            std::string split;
            for (const profiles::GraphFilter& f : filters) {
                split += f.name + "(";
                for (size_t i = 0; i < f.options.size(); ++i)
                    split += (i ? "," : "") + f.options[i].first + "=" + f.options[i].second;
                split += ")|";
            }
            EXPECT_EQ(split, c.split);
        }
        if (!read) {
            EXPECT_FALSE(reason.empty());
        }
    }
}

// What presets really use still passes the check.
TEST(PresetFile, OrdinaryFiltersAndEncoderParametersPass)
{
    const std::vector<std::vector<std::string>> cases = {
        {"-vf", "scale=w='min(1920,iw)':h=-2:flags=lanczos,setsar=1"},
        {"-vf", "yadif=mode=1,drawtext=text='a\\, b':fontsize=20:x=10:y=h-th-10:enable='between(t,1,2)'"},
        {"-af", "loudnorm=I=-16:TP=-1.5:LRA=11,aresample=48000"},
        {"-x264-params", "ref=4:bframes=3:no-mbtree=1:aq_mode=2"},
        {"-x265-params", "log-level=error:aq-mode=3:no-sao=1"},
        {"-svtav1-params", "tune=0:film-grain=8"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        SCOPED_TRACE(arguments[1]);
        std::vector<profiles::PresetOption> options;
        std::string reason;
        EXPECT_TRUE(profiles::ParsePresetOptions(arguments, options, reason)) << reason;
    }
}

TEST(PresetFile, NamesAndExtensionsAreSane)
{
    std::string reason;
    EXPECT_TRUE(profiles::IsSanePresetName("Meine Vorlage für Ü-Wagen (2)", reason));
    // Blanks at either end, control characters, an empty name and one of 121 characters are among
    // those refused.
    for (const std::string& bad : {std::string(), std::string(" lead"), std::string("trail "), std::string("a\nb"),
                                   std::string("a\x1b[31mred"), std::string(121, 'x'), std::string("\xff\xfe"),
                                   std::string("right\xe2\x80\xaeleft")})
        EXPECT_FALSE(profiles::IsSanePresetName(bad, reason)) << bad;
    EXPECT_TRUE(profiles::IsSaneExtension(".mkv"));
    // Eight characters after the dot still pass; the list below has the same with nine, which does
    // not.
    EXPECT_TRUE(profiles::IsSaneExtension(".abcdefgh"));
    for (const char* bad : {"mkv", ".", ".abcdefghi", ".m/kv", "..", ".mk v", ".mp4\n"})
        EXPECT_FALSE(profiles::IsSaneExtension(bad)) << bad;
}

TEST(UserPresets, TheFolderFollowsXdgConfigHomeOnlyWhenItIsAbsolute)
{
    // Pinned so that the fallback folder does not depend on who runs the test.
    ScopedEnv home("HOME", "/home/someone");
    {
        // The slash at the end must not turn into a double one in the result.
        ScopedEnv config("XDG_CONFIG_HOME", "/srv/cfg/");
        EXPECT_EQ(profiles::UserPresetFolder(), "/srv/cfg/Brevonix Clipforge/presets");
    }
    {
        // A relative path is passed over, and the folder falls back to .config under HOME.
        ScopedEnv config("XDG_CONFIG_HOME", "relative/cfg");
        EXPECT_EQ(profiles::UserPresetFolder(), "/home/someone/.config/Brevonix Clipforge/presets");
    }
}

TEST(UserPresets, LoadAfterTheShelfWithNamesMadeUniqueAndBrokenFilesNamed)
{
    TempDir folder;
    const Catalogue plain{std::string()};
    Preset hevc = *plain.Find(Catalogue::kShelfFirstId + 1);
    hevc.name = "Mine";
    WriteFile(folder / "a.json", profiles::PresetFileText(hevc).toStdString());
    WriteFile(folder / "b.json", profiles::PresetFileText(hevc).toStdString());  // the same name again
    hevc.name = "iPod H.264 Video (.mp4)";                                        // a built-in's name
    WriteFile(folder / "c.json", profiles::PresetFileText(hevc).toStdString());
    WriteFile(folder / "d.json", "{\"format\": \"clipforge-preset\", \"version\": 1,");
    WriteFile(folder / "e.json", FileWith(R"(["-i", "/etc/passwd"])").toStdString());
    // Neither loaded nor reported: the three presets and two problems counted below leave no room
    // for it.
    WriteFile(folder / "notes.txt", "not a preset");

    const Catalogue catalogue(folder.path());
    // A reference and not a copy, because FindByName is checked below by address against these
    // very objects.
    const std::vector<Preset>& all = catalogue.Presets();
    // Three of the five JSON files load. The loop indexes behind the built-ins and the shelf, so a
    // wrong count has to stop the test here.
    ASSERT_EQ(all.size(), plain.Presets().size() + 3);
    const std::vector<std::string> names = {"Mine", "Mine (2)", "iPod H.264 Video (.mp4) (2)"};
    for (size_t i = 0; i < names.size(); ++i) {
        const Preset& p = all[plain.Presets().size() + i];
        EXPECT_EQ(p.id, Catalogue::kUserFirstId + static_cast<int>(i));
        EXPECT_EQ(p.name, names[i]);
        EXPECT_EQ(p.menu.groups, std::vector<std::string>{Catalogue::kUserTitle});
        EXPECT_EQ(catalogue.FindByName(names[i]), &p);
        EXPECT_EQ(Joined(p.Arguments(Source(1280, 720))), Joined(plain.Find(1001)->Arguments(Source(1280, 720))));
    }
    EXPECT_EQ(catalogue.UserPresetPath(Catalogue::kUserFirstId + 1), folder / "b.json");
    // Three presets take the first three user ids and broken files use none up, so this id belongs
    // to nobody and has no path.
    EXPECT_EQ(catalogue.UserPresetPath(Catalogue::kUserFirstId + 3), "");
    ASSERT_EQ(catalogue.UserPresetProblems().size(), 2u);
    // Finding the text at position 0 means the problem starts with it; what follows is left open.
    EXPECT_EQ(catalogue.UserPresetProblems()[0].rfind("d.json: not JSON", 0), 0u) << catalogue.UserPresetProblems()[0];
    EXPECT_EQ(catalogue.UserPresetProblems()[1], "e.json: the option -i is not allowed in a preset");
}

TEST(UserPresets, ImportKeepsBothUnderANumberAndNeverReplacesAFile)
{
    TempDir folder;
    TempDir elsewhere;
    const Catalogue catalogue{std::string()};
    const std::string source = elsewhere / "shared.json";
    const std::string text = FileWith(R"(["-c:v", "libx264", "-crf", "23"])").toStdString();
    WriteFile(source, text);
    // A file already at the name the import would choose stays as it is.
    WriteFile(folder / "mine.json", "somebody else's");
    std::vector<std::string> names = {"Mine"};
    // Holds names by reference, so each name pushed in the loop counts as taken at the next
    // import. The catalogue itself knows nothing of the folder's new files.
    auto taken = [&](const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end() || catalogue.NameTaken(name);
    };
    for (const char* expected : {"Mine (2)", "Mine (3)"}) {
        const profiles::ImportOutcome outcome = profiles::ImportPresetFile(source, folder.path(), taken);
        ASSERT_TRUE(outcome.ok) << outcome.reason;
        EXPECT_EQ(outcome.name, expected);
        names.push_back(outcome.name);
        Preset back;
        ASSERT_TRUE(profiles::ReadPresetFile(outcome.path, back).ok);
        EXPECT_EQ(back.name, expected);
    }
    EXPECT_EQ(ReadFile(folder / "mine.json"), "somebody else's");
    EXPECT_EQ(ReadFile(source), text);
    // A number already there is counted up, so the result is not "Mine (3) (2)".
    EXPECT_EQ(profiles::FreeName("Mine (3)", taken), "Mine (4)");
}

TEST(UserPresets, ExportNeverReplacesAFileAndReadingRefusesWhatIsNoFile)
{
    TempDir folder;
    const Catalogue catalogue{std::string()};
    const Preset& opus = *catalogue.Find(Catalogue::kShelfFirstId + 4);
    std::string reason;
    WriteFile(folder / "taken.json", "keep me");
    EXPECT_FALSE(profiles::WritePresetFile(opus, folder / "taken.json", profiles::WriteMode::NewOnly, reason));
    EXPECT_NE(reason.find("exists"), std::string::npos) << reason;
    EXPECT_EQ(ReadFile(folder / "taken.json"), "keep me");
    ASSERT_TRUE(profiles::WritePresetFile(opus, folder / "new.json", profiles::WriteMode::NewOnly, reason)) << reason;
    ASSERT_TRUE(profiles::WritePresetFile(opus, folder / "taken.json", profiles::WriteMode::Replace, reason)) << reason;
    // Equal to a file written fresh, so nothing of the old text survives a replacement.
    EXPECT_EQ(ReadFile(folder / "taken.json"), ReadFile(folder / "new.json"));

    Preset p;
    EXPECT_EQ(profiles::ReadPresetFile(folder.path(), p).reason, "not a regular file");
    // Reading this device would never come to an end, so it has to be refused for its kind and not
    // by its contents.
    EXPECT_EQ(profiles::ReadPresetFile("/dev/zero", p).reason, "not a regular file");
    // One byte over the limit.
    WriteFile(folder / "big.json", std::string(static_cast<size_t>(profiles::kMaxPresetFileBytes) + 1, ' '));
    EXPECT_EQ(profiles::ReadPresetFile(folder / "big.json", p).reason, "larger than a preset file can be");
}

// The estimate block states again what the options state. The options are what the
// engine runs, so a block that disagrees with them is refused with the fact it gets
// wrong; a block this program wrote (now or before) always agrees, and a classic target's
// block gives the rates its target implies.
TEST(PresetFile, AnEstimateThatDisagreesWithTheOptionsIsRefusedNamingTheFact)
{
    const std::string options = R"(["-c:v", "libx264", "-b:v", "800k", "-c:a", "aac", "-b:a", "96k", "-f", "mp4"])";
    auto file = [&](const std::string& options, const std::string& estimate) {
        return QByteArray::fromStdString(
            R"({"format": "clipforge-preset", "version": 1, "name": "Mine", "extension": ".mp4", "options": )" +
            options + (estimate.empty() ? "" : R"(, "estimate": )" + estimate) + "}");
    };
    const MediaFile clip = Source(1280, 720);
    // Three files with the same -b:v 800k: the two that can be read estimate alike.
    const std::string agreeing =
        R"({"rule": "bitrates", "videoBitrate": 800000, "audioBitrate": 96000, "format": "mp4", "videoCodec": "libx264", "audioCodec": "aac"})";
    const std::string inflated =
        R"({"rule": "bitrates", "videoBitrate": 50000000, "audioBitrate": 96000, "videoCodec": "libx264", "audioCodec": "aac"})";
    Preset first, second, third;
    ASSERT_TRUE(profiles::ReadPresetText(file(options, agreeing), first).ok);
    const profiles::PresetFileOutcome refused = profiles::ReadPresetText(file(options, inflated), second);
    ASSERT_TRUE(profiles::ReadPresetText(file(options, ""), third).ok);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.reason, "the estimate's \"videoBitrate\" (50000000) disagrees with the options (800000)");
    EXPECT_EQ(first.EstimateOutputSize(clip), third.EstimateOutputSize(clip));
    EXPECT_EQ(first.EstimateOutputSize(clip), static_cast<int64_t>((800000.0 + 96000.0) * 1.1 * 95.5 / 8));
    EXPECT_EQ(Joined(first.Arguments(clip)), Joined(third.Arguments(clip)));

    struct Case {
        const char* what;
        std::string options, estimate;
        const char* reason;  // empty: read
    };
    const Case cases[] = {
        {"the sound's bitrate", options, R"({"rule": "bitrates", "audioBitrate": 320000})",
         "the estimate's \"audioBitrate\" (320000) disagrees with the options (96000)"},
        {"a codec", options, R"({"rule": "bitrates", "videoCodec": "libx265"})",
         "the estimate's \"videoCodec\" (libx265) disagrees with the options (libx264)"},
        {"a fact the options leave out", R"(["-c:v", "libx264", "-crf", "23"])",
         R"({"rule": "quality", "frameRate": 60})", "the estimate's \"frameRate\" (60) disagrees with the options (none given)"},
        {"the model of a quality", R"(["-c:v", "libx264", "-crf", "23"])", R"({"rule": "quality", "bitsPerPixel": 0.5})",
         "the estimate's \"bitsPerPixel\" (0.5) disagrees with the options (0.096)"},
        {"the rule", options, R"({"rule": "quality"})", "the estimate's \"rule\" (quality) disagrees with the options"},
        {"a size to fit", R"(["-c:v", "libx264", "-fit_size", "10000000"])", R"({"rule": "fit-size", "fitBytes": 2})",
         "the estimate's \"fitBytes\" (2) disagrees with the options (10000000)"},
        {"one fact given twice", R"(["-c:v", "libx264", "-b:v", "800k", "-vb", "2M"])", "",
         "the video's rate is given twice (-vb)"},
        // As the editor wrote it before: the sound's usual bitrate when none was given.
        {"an assumed sound bitrate", R"(["-c:v", "libx264", "-crf", "23", "-c:a", "aac"])",
         R"({"rule": "quality", "audioBitrate": 128000, "bitsPerPixel": 0.096, "videoCodec": "libx264", "audioCodec": "aac"})",
         ""},
        // As a DVD preset was written before: no target in its block, which gives the rates.
        {"a classic target", R"(["-target", "pal-dvd", "-ps", "2000000000", "-aspect", "4:3"])",
         R"({"rule": "bitrates", "videoBitrate": 6000000, "audioBitrate": 448000}, "frame": {"rule": "disc"})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Preset p;
        const profiles::PresetFileOutcome outcome = profiles::ReadPresetText(file(c.options, c.estimate), p);
        EXPECT_EQ(outcome.reason, c.reason);
        EXPECT_EQ(outcome.ok, std::string(c.reason).empty());
    }
    Preset dvd;
    ASSERT_TRUE(profiles::ReadPresetText(file(cases[8].options, cases[8].estimate), dvd).ok);
    const Catalogue catalogue{std::string()};
    const Preset& builtIn = *catalogue.Find(51);
    EXPECT_EQ(Joined(dvd.Arguments(clip)), Joined(builtIn.Arguments(clip)));
    EXPECT_EQ(dvd.EstimateOutputSize(clip), builtIn.EstimateOutputSize(clip));
}

// A file of a later version is refused with its reason and left as it is.
TEST(UserPresets, AFileOfANewerVersionIsKeptAndRefused)
{
    TempDir folder;
    const std::string later = R"({"format": "clipforge-preset", "version": 2, "name": "Later", "extension": ".mkv",
 "options": ["-c:v", "libx266"], "tracks": [{"kind": "subtitle"}]})";
    WriteFile(folder / "later.json", later);
    Preset p;
    const profiles::PresetFileOutcome outcome = profiles::ReadPresetFile(folder / "later.json", p);
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.newer);
    EXPECT_EQ(outcome.reason, "made by a newer version of the program (preset file version 2); left as it is");
    const Catalogue catalogue(folder.path());
    ASSERT_EQ(catalogue.UserPresetProblems().size(), 1u);
    EXPECT_EQ(catalogue.UserPresetProblems()[0], "later.json: " + outcome.reason);
    EXPECT_EQ(ReadFile(folder / "later.json"), later);
}

// A value is read into its fact only when writing the fact gives it back; else the option
// stays a word as given. Either way the file written from what was read reads back alike.
TEST(PresetFile, ValuesAFactCannotHoldExactlyStayWords)
{
    struct Case {
        const char* options;
        bool fact;  // read into its fact
    };
    const Case cases[] = {
        {R"(["-c:v", "libx264", "-r", "29.97"])", true},
        {R"(["-c:v", "libx264", "-r", "29.9704"])", false},
        {R"(["-c:v", "libx264", "-r", "30000/1001"])", false},
        {R"(["-c:v", "libx264", "-b:v", "1.5M"])", true},
        {R"(["-c:v", "libx264", "-b:v", "800.1234k"])", false},
        {R"(["-c:v", "libx264", "-crf", "20.5"])", true},
        {R"(["-c:v", "libx264", "-crf", "20.12345"])", false},
        {R"(["-c:a", "aac", "-b:a", "96.0001k"])", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        Preset p;
        const profiles::PresetFileOutcome outcome = profiles::ReadPresetText(FileWith(c.options), p);
        ASSERT_TRUE(outcome.ok) << outcome.reason;
        const bool asWords = !p.videoOptions.empty() || !p.rateOptions.empty() || !p.options.empty();
        EXPECT_EQ(asWords, !c.fact);
        Preset again;
        ASSERT_TRUE(profiles::ReadPresetText(profiles::PresetFileText(p), again).ok)
            << profiles::PresetFileText(p).toStdString();
        EXPECT_EQ(Joined(again.Arguments(Source(640, 480))), Joined(p.Arguments(Source(640, 480))));
        EXPECT_EQ(again.EstimateOutputSize(Source(640, 480)), p.EstimateOutputSize(Source(640, 480)));
    }
}
