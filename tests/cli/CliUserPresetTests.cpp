// The user's presets through clipforge-cli: export and import keep a preset's arguments,
// hostile files are refused and left alone, broken ones are named while the others
// load, and an imported preset converts through the real engine.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "profiles/Catalogue.h"
#include "support/EngineHome.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {

// The arguments are taken by value, so putting the program's path in front changes only this copy
// and a caller can go on using its own list.
ProgramResult Cli(std::vector<std::string> args)
{
    args.insert(args.begin(), CLIPFORGE_CLI);
    return RunProgram(args);
}

std::string PresetFile(const std::string& name, const std::string& extension, const std::string& optionsJson,
                       int version = 1)
{
    return "{\"format\": \"clipforge-preset\", \"version\": " + std::to_string(version) + ", \"name\": \"" + name +
           "\", \"extension\": \"" + extension + "\", \"options\": " + optionsJson + "}\n";
}

size_t Count(const std::string& text, const std::string& part)
{
    // The search resumes one character after the last match, so overlapping matches count too:
    // "aa" is found twice in "aaa".
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The files of a folder, or none when it is not there.
std::vector<std::string> FilesIn(const std::string& folder)
{
    // With -A, ls also lists names that start with a dot, so a hidden leftover would show up in
    // the counts below. A missing folder makes ls fail, which gives the same empty list as a
    // folder with nothing in it.
    const ProgramResult r = RunProgram({"ls", "-A", folder});
    return r.exitCode == 0 ? SplitLines(r.out) : std::vector<std::string>{};
}

// The built-ins and the shelf alone, whatever the test's own home holds.
const profiles::Catalogue& Plain()
{
    // Built on the first call and then kept for the whole run, so the tests share one catalogue
    // and the returned reference stays valid.
    static const profiles::Catalogue plain{std::string()};
    return plain;
}

// Each test gets a fresh fixture object, and with it its own setting of the configuration folder,
// so presets imported by one test do not count in another's lists.
class CliUserPresetTest : public EngineHomeTest {
protected:
    // This must be the folder the program itself uses below XDG_CONFIG_HOME: the tests both plant
    // files here and count what an import leaves here.
    std::string Presets() const { return home / "config/Brevonix Clipforge/presets"; }
    // Base classes are constructed before members, so home is ready when this value is made from
    // it.
    ScopedEnv configVar{"XDG_CONFIG_HOME", home / "config"};
};

}  // namespace

// A built-in with each frame rule (scaled, fixed, disc, DV target), shelf presets with
// pictures, sound only and a size to fit: the exported file, used directly or imported,
// gives the very --dry-run of the preset it came from, on a 4:3 and on a 16:9 clip.
TEST_F(CliUserPresetTest, ExportedPresetsGiveTheSameDryRunDirectlyAndImported)
{
    const std::vector<int> ids = {1, 5, 9, 50, 54, 92, 1000, 1001, 1003, 1004, 1005};
    // Taken before the first import, as the baseline for the comparison after the loop.
    const std::vector<std::string> before = SplitLines(Cli({"--list-presets"}).out);
    for (int id : ids) {
        const profiles::Preset& preset = *Plain().Find(id);
        SCOPED_TRACE(preset.name);
        // The export goes beside the presets folder, not into it, so that only the import adds a
        // user preset and the file count at the end stays one for each id.
        const std::string file = home / ("export-" + std::to_string(id) + ".json");
        const ProgramResult exported = Cli({"--export-preset", std::to_string(id), file});
        ASSERT_EQ(exported.exitCode, 0) << exported.err;
        const std::string written = ReadFile(file);

        const ProgramResult imported = Cli({"--import-preset", file});
        ASSERT_EQ(imported.exitCode, 0) << imported.err;
        // An import prints a line of two cells parted by a tab. The first is the name the preset
        // was stored under, which the runs below need to choose the import and not the built-in.
        const std::vector<std::string> cells = SplitTabs(SplitLines(imported.out).at(0));
        ASSERT_EQ(cells.size(), 2u) << imported.out;
        EXPECT_EQ(cells[0], preset.name + " (2)");  // the built-in keeps its name
        // Importing reads the exported file and must leave its bytes as they were.
        EXPECT_EQ(ReadFile(file), written);

        for (const char* clip : {"a.mp4", "b.mkv"}) {
            const std::vector<std::string> tail = {"--output", out, "--dry-run", *clips / clip};
            // Every run ends in the same output folder, flag and clip, so two results can differ
            // only through the way the preset was chosen: by id, by file or by its imported name.
            auto run = [&](std::vector<std::string> args) {
                args.insert(args.end(), tail.begin(), tail.end());
                return Cli(args);
            };
            const ProgramResult original = run({"--preset", std::to_string(id)});
            ASSERT_EQ(original.exitCode, 0) << original.err;
            EXPECT_EQ(run({"--preset-file", file}).out, original.out);
            EXPECT_EQ(run({"--preset", cells[0]}).out, original.out);
        }
    }
    // The 124 and the shelf as before, then the imports in the order of their files.
    const std::vector<std::string> after = SplitLines(Cli({"--list-presets"}).out);
    // This has to stop the test on a mismatch: with fewer lines than before, the range built on
    // the next line would run past the end of the list.
    ASSERT_EQ(after.size(), before.size() + ids.size());
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + before.size()), before);
    // Five characters take in the tab, so the id must be exactly 2000, the first one given to a
    // user's preset; 20001 would not match.
    EXPECT_EQ(after.at(before.size()).substr(0, 5), "2000\t");
    EXPECT_EQ(FilesIn(Presets()).size(), ids.size());
}

// Each case writes one file and offers it both ways, as an import and directly through
// --preset-file. Both must fail with exit code 2 and the same reason, and neither may touch the
// file.
TEST_F(CliUserPresetTest, HostilePresetFilesAreRefusedWithTheOptionNamedAndLeftUntouched)
{
    struct Case {
        std::string options;  // JSON
        // Many of these end in a space so that the whole option name must match: "-pass " is not
        // found in a message about -passlogfile.
        const char* said;     // in the reason
        // The defaults let most cases give just options and reason. Members are filled in order,
        // so a case that sets the extension has to spell out the name as well.
        std::string name = "Shared";
        std::string extension = ".mp4";
    };
    // 201 options, one more than the 200 the expected message allows. Each is a plain -an, which
    // takes no value, so the number of them is what gets refused.
    std::string many = "[";
    for (int i = 0; i < 201; ++i)
        many += std::string(i ? "," : "") + "\"-an\"";
    many += "]";
    const Case cases[] = {
        {R"(["-c:v", "libx264", "-i", "/etc/passwd"])", "-i "},
        {R"(["-y"])", "-y "},
        {R"(["-n"])", "-n "},
        {R"(["-c:v", "libx264", "/tmp/second-output.mp4"])", "/tmp/second-output.mp4"},
        {R"(["-f", "v4l2"])", "-f v4l2"},
        {R"(["-f", "alsa"])", "-f alsa"},
        {R"(["-f", "x11grab"])", "-f x11grab"},
        {R"(["-f", "pulse"])", "-f pulse"},
        {R"(["-f", "lavfi"])", "-f lavfi"},
        {R"(["-f", "image2"])", "-f image2"},
        {R"(["-attach", "/etc/passwd"])", "-attach "},
        {R"(["-dump_attachment:t", "/tmp/x"])", "-dump_attachment:t "},
        {R"(["-passlogfile", "/tmp/log"])", "-passlogfile "},
        {R"(["-pass", "1"])", "-pass "},
        {R"(["-vstats_file", "/tmp/v"])", "-vstats_file "},
        {R"(["-report"])", "-report "},
        {R"(["-filter_script:v", "/tmp/f"])", "-filter_script:v "},
        {R"(["-filter_complex", "[0:v]null"])", "-filter_complex "},
        {R"(["-filter_complex_script", "/tmp/f"])", "-filter_complex_script "},
        {R"(["-protocol_whitelist", "file,http"])", "-protocol_whitelist "},
        {R"(["-vf", "movie=/etc/passwd"])", "filter movie "},
        {R"(["-af", "volume=2,amovie=/tmp/a.wav"])", "filter amovie "},
        {R"(["-vf", "scale=320:-2,subtitles=/tmp/s.srt"])", "filter subtitles "},
        {R"(["-filter:v", "[in]ass=/tmp/s.ass[out]"])", "filter ass "},
        {R"(["-vf", "hflip;lut3d=/tmp/x.cube"])", "filter lut3d "},
        {R"(["-af", "sendcmd=f=/tmp/cmds"])", "filter sendcmd "},
        {R"(["-vf", "zmq"])", "filter zmq "},
        {R"(["-vf", "drawtext=textfile=/etc/passwd"])", "drawtext with textfile"},
        {R"(["-vf", "null,drawtext=text='hi':fontfile=/tmp/f.ttf"])", "drawtext with fontfile"},
        {R"(["-vf", "scale='320:-2"])", "-vf: a quote is not closed"},
        // ffmpeg ends a quote at the next quote, backslash or not, and reads a name
        // through its quotes and escapes: the check splits the graph as ffmpeg does.
        {R"(["-vf", "drawtext=text='\',metadata=mode=print:file=/tmp/x,null=''"])", "filter metadata "},
        {R"(["-vf", "drawtext=text='\',movie=/etc/passwd,null=''"])", "filter movie "},
        {R"(["-vf", "drawtext=text='\',movie=/etc/passwd,null='"])", "-vf: a quote is not closed"},
        {R"(["-vf", "'mov'ie=/etc/passwd"])", "filter movie "},
        {R"(["-vf", "scale=320:240,m\ovie=/etc/passwd"])", "filter movie "},
        {R"(["-af", "volume=1;[a]'amovie'=/tmp/a.wav[b]"])", "filter amovie "},
        {R"(["-vf", "drawtext=te''xtfile=/etc/passwd"])", "drawtext with textfile"},
        {R"(["-vf", "drawtext=te\xtfile=/etc/passwd"])", "drawtext with textfile"},
        {R"(["-vf", "drawtext=text=hi:reload=1"])", "drawtext with reload"},
        {R"(["-vf", "drawtext=text=hi:'fontfile'=/tmp/f.ttf"])", "drawtext with fontfile"},
        // A value by position fills the filter's own option in its order.
        {R"(["-vf", "drawtext=a:b:c"])", "drawtext with fontfile"},
        {R"(["-vf", "scale=w=320:240"])", "without a name"},
        // Encoder parameter strings: only listed keys, however they are spelled.
        {R"(["-x264-params", "pass=1"])", "-x264-params pass"},
        {R"(["-x264-params", "ref=4:no-pass=1"])", "-x264-params no-pass"},
        {R"(["-x265-params", "pass=1"])", "-x265-params pass"},
        {R"(["-x265-params", "analysis_save=a.dat"])", "-x265-params analysis_save"},
        {R"(["-svtav1-params", "fgs-table=a.tbl"])", "-svtav1-params fgs-table"},
        {R"(["-x264opts", "pass=1:stats=a"])", "-x264opts pass"},
        {R"(["-x264-params", "stats=/tmp/x264.log"])", "-x264-params stats"},
        {R"(["-x265-params", "csv=/tmp/x.csv"])", "-x265-params csv"},
        {R"(["-c:v", "libx264\n-i"])", "value of -c:v holds a control character"},
        {R"(["-c:v", "-i", "/etc/passwd"])", "value of -c:v looks like an option: -i"},
        {many, "more than 200 options"},
        {R"("-c:v libx264")", "\"options\" must be a list"},
        {R"(["-c:v", "libx264"])", "control character", "Evil\\u001b]0;title\\u0007"},
        {R"(["-c:v", "libx264"])", "longer than 120 bytes", std::string(121, 'x')},
        {R"(["-c:v", "libx264"])", "\"extension\"", "Shared", "/../../x"},
        // Extensions whose muxer writes a playlist and its segments, or a picture a frame.
        {R"(["-c:v", "libx264"])", ".m3u8 makes ffmpeg write hls", "Shared", ".m3u8"},
        {R"(["-c:v", "libx264"])", ".mpd makes ffmpeg write dash", "Shared", ".mpd"},
        {R"(["-c:v", "png"])", ".png makes ffmpeg write image2", "Shared", ".png"},
    };
    // Numbers the files so that no case reuses another's, and ends up as the number of cases run.
    int n = 0;
    for (const Case& c : cases) {
        const std::string file = home / ("hostile-" + std::to_string(n++) + ".json");
        // Cut to 80 characters because the case with 201 options would otherwise fill the trace
        // with over a thousand.
        SCOPED_TRACE(c.options.substr(0, 80));
        const std::string text = PresetFile(c.name, c.extension, c.options);
        WriteFile(file, text);
        // The word struct is needed here, since stat is also the name of the function called on
        // the next line.
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);

        const ProgramResult imported = Cli({"--import-preset", file});
        EXPECT_EQ(imported.exitCode, 2);
        EXPECT_NE(imported.err.find(c.said), std::string::npos) << imported.err;
        const ProgramResult used = Cli({"--preset-file", file, "--output", out, "--dry-run", *clips / "a.mp4"});
        EXPECT_EQ(used.exitCode, 2);
        EXPECT_NE(used.err.find(c.said), std::string::npos) << used.err;
        // Nothing on standard output means that no ffmpeg command was shown for the refused
        // preset.
        EXPECT_EQ(used.out, "");

        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(ReadFile(file), text);
        // Equal bytes alone would not reveal a file rewritten with the same content; the
        // modification time, compared to the nanosecond, does.
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
    // Keeps the test from passing on a table that has lost most of its cases.
    EXPECT_GE(n, 20);
    // Holds whether or not the program created the folder, as a missing one also gives an empty
    // list.
    EXPECT_EQ(FilesIn(Presets()), std::vector<std::string>{});
    EXPECT_EQ(SplitLines(Cli({"--list-presets"}).out).size(), Plain().Presets().size());
}

// Three files that cannot be loaded, each for a different reason, lie around a good one. Listing,
// a dry run and a refused import then follow, and all four files must come through unchanged.
TEST_F(CliUserPresetTest, BrokenAndNewerFilesAreNamedOnceWhileTheOthersLoadAndStayAsTheyAre)
{
    MakeFolder(home / "config");
    MakeFolder(home / "config/Brevonix Clipforge");
    MakeFolder(Presets());
    const std::string good = PresetFile("Good one", ".mkv", R"(["-c:v", "libx264", "-crf", "23", "-c:a", "aac"])");
    // Version 2 comes with options of its own, yet the message expected below is about the version
    // and not about an option.
    const std::string newer = PresetFile("From the future", ".mkv", R"(["-c:v", "libx266", "-hyper", "9"])", 2);
    // Cut off where the value of the name should follow, so it is not complete JSON.
    const std::string broken = "{\"format\": \"clipforge-preset\", \"version\": 1, \"name\": ";
    const std::string hostile = PresetFile("Grabber", ".mkv", R"(["-f", "x11grab"])");
    WriteFile(Presets() + "/b-good.json", good);
    WriteFile(Presets() + "/a-newer.json", newer);
    WriteFile(Presets() + "/c-broken.json", broken);
    WriteFile(Presets() + "/d-hostile.json", hostile);
    struct stat before {};
    ASSERT_EQ(::stat((Presets() + "/a-newer.json").c_str(), &before), 0);

    const ProgramResult listed = Cli({"--list-presets"});
    // Refused files in the folder are only reported: the command itself still succeeds.
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const std::vector<std::string> lines = SplitLines(listed.out);
    // The good preset gets 2000 although a-newer.json sorts before it, so a refused file uses up
    // no id.
    EXPECT_EQ(lines.back(), "2000\tGood one\t.mkv");
    EXPECT_EQ(lines.size(), Plain().Presets().size() + 1);
    EXPECT_EQ(Count(listed.err, "a-newer.json: made by a newer version"), 1u) << listed.err;
    EXPECT_EQ(Count(listed.err, "c-broken.json: not JSON"), 1u) << listed.err;
    EXPECT_EQ(Count(listed.err, "d-hostile.json: -f x11grab"), 1u) << listed.err;
    // Together with the three single counts above, a total of three leaves no room for a complaint
    // about the good file.
    EXPECT_EQ(Count(listed.err, "preset file not loaded"), 3u) << listed.err;

    // A conversion with the good one names the others once too, and rewrites nothing.
    const ProgramResult dry = Cli({"--preset", "good ONE", "--output", out, "--dry-run", *clips / "a.mp4"});
    // The preset is stored as "Good one" and asked for as "good ONE", so success here shows that
    // the case of letters does not matter in a name.
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_NE(dry.out.find("-c:v libx264 -crf 23 -c:a aac "), std::string::npos) << dry.out;
    EXPECT_EQ(Count(dry.err, "a-newer.json"), 1u) << dry.err;

    const std::string elsewhere = home / "newer.json";
    WriteFile(elsewhere, newer);
    const ProgramResult imported = Cli({"--import-preset", elsewhere});
    // The same content that is only reported when found in the folder is an error when the user
    // asks for its import.
    EXPECT_EQ(imported.exitCode, 2);
    EXPECT_NE(imported.err.find("newer version"), std::string::npos) << imported.err;
    EXPECT_EQ(ReadFile(elsewhere), newer);

    EXPECT_EQ(ReadFile(Presets() + "/a-newer.json"), newer);
    EXPECT_EQ(ReadFile(Presets() + "/b-good.json"), good);
    EXPECT_EQ(ReadFile(Presets() + "/c-broken.json"), broken);
    EXPECT_EQ(ReadFile(Presets() + "/d-hostile.json"), hostile);
    struct stat after {};
    ASSERT_EQ(::stat((Presets() + "/a-newer.json").c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // Still the four planted files: the refused import added none and no broken one was removed or
    // set aside.
    EXPECT_EQ(FilesIn(Presets()).size(), 4u);
}

// A preset written by hand, imported, then chosen by name converts through the real
// engine: the clip into the codecs and frame it names, a song without pictures.
TEST_F(CliUserPresetTest, AnImportedPresetConvertsThroughTheEngine)
{
    const std::string file = home / "small.json";
    // The scale filter sets the width to 160 and works out an even height from the clip's shape;
    // yuv420p with libx264 needs even sizes. That width is what ffprobe must report below.
    WriteFile(file, PresetFile("Small H.264", ".mkv",
                               R"(["-vf", "scale=160:-2", "-c:v", "libx264", "-preset", "veryfast", "-crf", "30",
                                   "-pix_fmt", "yuv420p", "-c:a", "libopus", "-b:a", "64k", "-ac", "2"])"));
    const ProgramResult imported = Cli({"--import-preset", file});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    // No other preset has this name, so it is kept without a number added.
    EXPECT_EQ(SplitTabs(imported.out).at(0), "Small H.264");
    MakeClip(home / "song.wav", 0, 0, 1.0, 2);

    struct Case {
        std::string source;
        const char* streams;  // ffprobe's codec_type,codec_name,width per stream
    };
    // The song has no pictures, so the preset's video options must neither fail the conversion nor
    // add a stream.
    const Case cases[] = {
        {*clips / "a.mp4", "video,h264,160\naudio,opus,\n"},
        {*clips / "b.mkv", "video,h264,160\naudio,opus,\n"},
        {home / "song.wav", "audio,opus,\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const ProgramResult r = Cli({"--preset", "Small H.264", "--output", out, c.source});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The output is named after the source with the preset's extension: from ".../song.wav"
        // the folder goes first, then the last dot and what follows, which leaves "song" and so
        // song.mkv.
        std::string title = c.source.substr(c.source.rfind('/') + 1);
        title = title.substr(0, title.rfind('.'));
        const ProgramResult probe = RunProgram({"ffprobe", "-v", "error", "-show_entries",
                                                "stream=codec_type,codec_name,width", "-of", "csv=p=0",
                                                out + "/" + title + ".mkv"});
        std::string streams;
        for (const std::string& line : SplitLines(probe.out)) {
            const std::vector<std::string> cells = Split(line, ',');
            // csv lists codec_name, codec_type, width in the file's own order.
            ASSERT_GE(cells.size(), 2u) << line;
            // Puts the type first: "h264,video,160" becomes "video,h264,160". A sound stream has
            // no width, so "opus,audio" becomes "audio,opus," with an empty last cell.
            streams += cells[1] + "," + cells[0] + "," + (cells.size() > 2 ? cells[2] : "") + "\n";
        }
        // The streams are compared in file order. If ffprobe cannot read the output, the text
        // stays empty and the mismatch is shown with its error.
        EXPECT_EQ(streams, c.streams) << probe.out << probe.err;
    }
}
