/*
 * Runs the clipforge-cli program as a child process and compares its exit code, standard output
 * and standard error with values worked out in the test process. Four small clips are made once
 * for the suite and shared by the tests, which read them and put their own files in temporary
 * folders. The runs list, probe, plan or refuse, so the expected text can be built from the
 * catalogue sheet, from the profile code or from a simpler run of the same program. Three exit
 * codes recur: 0 for success, 1 when a file or the media library fails, and 2 for a usage error.
 */
#include <gtest/gtest.h>

#include <QDate>

#include <regex>
#include <set>

#include <cstdio>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "base/TimeSizeText.h"
#include "core/CatalogueTable.h"
#include "profiles/CMediaProfile.h"
#include "sources/MediaFile.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {

// Takes the arguments by value because the program path has to go in front of them; a test can
// pass the const list of a case and that list stays as it was. An empty list is valid and starts
// the program with no arguments.
ProgramResult Cli(std::vector<std::string> args)
{
    args.insert(args.begin(), CLIPFORGE_CLI);
    return RunProgram(args);
}

// Generated once for the whole suite: one source of each shape the presets react to.
class CliTest : public ::testing::Test {
protected:
    // GoogleTest calls this once, before the first test of the fixture. The clips are shared from
    // then on, so a test that changed or removed one would disturb the tests after it.
    static void SetUpTestSuite()
    {
        folder = new TempDir;
        // The numbers are width, height, seconds and sound channels; a size of 0 by 0 gives a file
        // without a picture.
        MakeClip(*folder / "wide.mp4", 320, 180, 1.0, 2);     // 16:9, stereo
        MakeClip(*folder / "four three.mkv", 320, 240, 1.0, 1);  // 4:3, mono
        // 280/180 is 14/9, about 1.556, which sits on the boundary itself. kShapes expects it not
        // to be wide, so a picture counts as wide only above that ratio, as 320/180 (about 1.778)
        // does.
        MakeClip(*folder / "fourteen.avi", 280, 180, 1.0, 2);  // exactly 14:9: not wide
        MakeClip(*folder / "sound.wav", 0, 0, 1.5, 2);         // audio only
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }
    static TempDir* folder;
};
TempDir* CliTest::folder = nullptr;

// What the dry run test must know of a clip: the title is the file name without its extension and
// becomes the output's name, wide selects the expected options, and video says whether the size
// estimate counts a picture.
struct Shape {
    const char* file;
    const char* title;
    bool wide;
    bool video;
};
// The dry run test builds its file list from this table and then uses one index for the table, the
// probe's lines and the planned lines, so the three stay in step.
const Shape kShapes[] = {
    {"wide.mp4", "wide", true, true},
    {"four three.mkv", "four three", false, true},
    {"fourteen.avi", "fourteen", false, true},
    {"sound.wav", "sound", false, false},
};

}  // namespace

TEST_F(CliTest, ListPresetsPrintsTheCatalogue)
{
    const ProgramResult result = Cli({"--list-presets"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = SplitLines(result.out);
    const std::vector<SheetRow> sheet = CatalogueSheet();
    // The 124 first, as they always were; the shelf after them.
    ASSERT_GT(lines.size(), sheet.size());
    // The index serves both as the line's position and as the number printed on it, so this also
    // checks that the first presets are numbered in listing order from zero. The size check above
    // keeps these lookups inside the list.
    for (const SheetRow& row : sheet)
        EXPECT_EQ(lines[row.index], std::to_string(row.index) + "\t" + row.name + "\t" + row.extension);
}

TEST_F(CliTest, ProbePrintsTheFacts)
{
    const ProgramResult result = Cli({"--probe", *folder / "wide.mp4", *folder / "sound.wav"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = SplitLines(result.out);
    ASSERT_EQ(lines.size(), 2u);
    const std::vector<std::string> video = SplitTabs(lines[0]);
    // The five fields are the path, the length as hours, minutes and seconds, the width, the
    // height and the length in seconds with its fraction.
    ASSERT_EQ(video.size(), 5u);
    EXPECT_EQ(video[0], *folder / "wide.mp4");
    EXPECT_EQ(video[1], "00:00:01");
    EXPECT_EQ(video[2], "320");
    EXPECT_EQ(video[3], "180");
    EXPECT_NEAR(std::stod(video[4]), 1.0, 0.1);
    const std::vector<std::string> audio = SplitTabs(lines[1]);
    ASSERT_EQ(audio.size(), 5u);
    // The clip lasts about 1.5 seconds and the text says 00:00:01: the fraction is dropped, not
    // rounded up. The last field keeps it, which is why size estimates are worked out from that
    // field.
    EXPECT_EQ(audio[1], "00:00:01");
    EXPECT_EQ(audio[2], "0");
    EXPECT_EQ(audio[3], "0");
    EXPECT_NEAR(std::stod(audio[4]), 1.5, 0.1);
}

// --streams adds, under each file's unchanged line, its streams, contents, tags and summary;
// a plain file gets its one stream and an empty summary.
TEST_F(CliTest, ProbeStreamsListsEveryStreamUnderTheFileLine)
{
    TempDir work;
    const std::string multi = work / "multi.mkv";
    MakeMultiTrackMatroska(multi);
    const std::string sound = *folder / "sound.wav";
    // The run without --streams supplies the two file lines expected below, so the test shows that
    // the option adds lines and leaves those two alone.
    const ProgramResult plain = Cli({"--probe", multi, sound});
    const ProgramResult result = Cli({"--probe", "--streams", multi, sound});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> plainLines = SplitLines(plain.out);
    ASSERT_EQ(plainLines.size(), 2u);
    // The listing is compared whole, so order and empty fields count. A value that is not known
    // keeps its key, as in "language=", while a file without tags has no tag line at all.
    const std::vector<std::string> expected = {
        plainLines[0],
        "\tstream\tvideo\tcodec=AVC\tlanguage=\ttitle=\tdefault=no\tforced=no\tdisplay=64x48\trotation=0"
        "\tpixelaspect=1.000\tscan=progressive\ttransfer=\tprimaries=\tbitdepth=8\thdr=",
        "\tstream\taudio\tcodec=AAC\tlanguage=jpn\ttitle=Japanese\tdefault=yes\tforced=no\tchannels=1\tlayout=M",
        "\tstream\taudio\tcodec=AAC\tlanguage=eng\ttitle=English\tdefault=no\tforced=no\tchannels=1\tlayout=M",
        "\tstream\tsubtitle\tcodec=UTF-8\tlanguage=eng\ttitle=\tdefault=no\tforced=no",
        "\tstream\tsubtitle\tcodec=ASS\tlanguage=fra\ttitle=\tdefault=no\tforced=yes",
        "\tcontents\tchapters=2\tattachments=1\tcover=no",
        "\ttag\ttitle\tMulti",
        "\tsummary\t2 sound tracks (jpn, eng), 2 subtitles, 2 chapters, 1 attachment",
        plainLines[1],
        "\tstream\taudio\tcodec=PCM\tlanguage=\ttitle=\tdefault=no\tforced=no\tchannels=2\tlayout=",
        "\tcontents\tchapters=0\tattachments=0\tcover=no",
        "\tsummary\t",
    };
    EXPECT_EQ(SplitLines(result.out), expected);
}

// Several files are probed at once; the lines still come in the given order, each as the
// probe of that file alone prints it, whatever file ends first. A transport stream takes
// the library many times longer than the small clips, so it ends last unless waited for.
TEST_F(CliTest, ProbeKeepsTheGivenOrder)
{
    TempDir work;
    const std::string slow = work / "slow.ts";
    // Equal minimum and maximum rates hold the video near 4 Mbit/s although the test picture
    // compresses well, so 20 seconds come to about 10 MB, far more than the other clips.
    RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=20", "-f", "lavfi", "-i",
               "sine=duration=20", "-c:v", "mpeg2video", "-b:v", "4M", "-minrate", "4M", "-maxrate", "4M",
               "-bufsize", "2M", "-c:a", "mp2", slow});
    WriteFile(work / "notes.txt", "not media\n");
    const std::string wide = *folder / "wide.mp4", mono = *folder / "four three.mkv",
                      avi = *folder / "fourteen.avi", sound = *folder / "sound.wav";
    // Uses EXPECT because an ASSERT returns without a value, which a lambda that returns a string
    // cannot do.
    auto alone = [](const std::string& file) {
        const ProgramResult result = Cli({"--probe", file});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result.out;
    };

    struct Case {
        const char* what;
        std::vector<std::string> files;
        int exitCode;
        std::string err;
    };
    // Repeated files must each give their own line again. In the last case the text file costs the
    // run its exit code, but the files around it are still printed.
    const Case cases[] = {
        {"slow file first", {slow, wide, sound, mono, avi, wide, sound, mono}, 0, ""},
        {"slow file in the middle, twice", {wide, sound, slow, avi, slow, mono}, 0, ""},
        {"a file without media among them",
         {slow, wide, work / "notes.txt", sound},
         1,
         "clipforge-cli: " + work / "notes.txt" + ": the media library finds no audio or video in this file\n"},
    };
    for (const Case& c : cases) {
        for (const char* workers : {"1", "4"}) {
            SCOPED_TRACE(std::string(c.what) + ", workers " + workers);
            // The child process inherits the variable, and the setting lasts until the end of this
            // pass, so the single probes below run under it too. One worker and four must give the
            // same text.
            ScopedEnv count("CLIPFORGE_PROBE_WORKERS", workers);
            std::string expected;
            // The expected output is the single probes joined in the given order. The text file is
            // left out because its message goes to standard error, which is compared separately.
            for (const std::string& file : c.files)
                if (file != work / "notes.txt")
                    expected += alone(file);
            std::vector<std::string> args = c.files;
            args.insert(args.begin(), "--probe");
            const ProgramResult result = Cli(args);
            EXPECT_EQ(result.exitCode, c.exitCode);
            EXPECT_EQ(result.out, expected);
            EXPECT_EQ(result.err, c.err);
        }
    }
}

TEST_F(CliTest, DryRunGivesTheEngineRunOfEveryPresetAndShape)
{
    // Durations as the probe sees them, for the size estimate.
    std::vector<std::string> files;
    for (const Shape& shape : kShapes)
        files.push_back(*folder / shape.file);
    std::vector<std::string> probeArgs = files;
    probeArgs.insert(probeArgs.begin(), "--probe");
    // One probe of all the files gives the lengths. The count is asserted because the lines are
    // later looked up by the index of the file.
    const std::vector<std::string> probed = SplitLines(Cli(probeArgs).out);
    ASSERT_EQ(probed.size(), files.size());

    TempDir out;
    for (const SheetRow& row : CatalogueSheet()) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = {"--preset", std::to_string(row.index), "--output", out.path(), "--dry-run"};
        args.insert(args.end(), files.begin(), files.end());
        const ProgramResult result = Cli(args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::vector<std::string> lines = SplitLines(result.out);
        ASSERT_EQ(lines.size(), files.size());

        // The same profile code runs here in the test process, so the expected size follows the
        // estimate's formula instead of repeating it.
        CMediaProfile profile;
        profile.SetPreset(row.index);
        for (size_t i = 0; i < files.size(); ++i) {
            // The estimate of the source as probed: the sound file has no video.
            MediaFile source;
            // The length comes from the last field of the probe's line rather than from the length
            // asked of MakeClip, since an encoded file can differ slightly and the size text would
            // then differ too.
            source.durationSeconds = std::stof(SplitTabs(probed[i])[4]);
            source.hasVideo = kShapes[i].video;
            // A planned line is the size, a tab, the quoted source after -i, the options and the
            // quoted output. For "four three.mkv" the last part is the output folder, "/four
            // three" and the preset's extension; the quotes keep the space inside one argument.
            const std::string expected = FormatByteSize(profile.EstimateOutputSize(source)) + "\t-i \"" + files[i] +
                                         "\" " + ExpectedOptions(row, kShapes[i].wide) + "\"" + out.path() + "/" +
                                         kShapes[i].title + row.extension + "\"";
            EXPECT_EQ(lines[i], expected);
        }
    }
    EXPECT_EQ(Cli({"--list-presets"}).exitCode, 0);
    // With -A, ls also shows hidden files but not "." and "..", so empty output means an empty
    // folder after the dry runs of all the presets in the sheet.
    const ProgramResult listing = RunProgram({"ls", "-A", out.path()});
    EXPECT_EQ(listing.out, "") << "a dry run wrote files";
}

TEST_F(CliTest, DryRunNamesLikeABatch)
{
    TempDir work;
    MakeFolder(work / "a");
    MakeFolder(work / "b");
    MakeFolder(work / "out");
    MakeClip(work / "a/clip.avi", 160, 120, 0.5, 0);
    MakeClip(work / "b/clip.mkv", 160, 120, 0.5, 0);
    // Takes the name that both sources would otherwise get, since each is called clip and the
    // folder is shared.
    WriteFile(work / "out/clip.mp3", "someone's file");

    // By name, relative paths; the run happens elsewhere, so paths come out absolute.
    std::vector<std::string> argv = {"sh", "-c", "cd \"$1\" && exec \"$2\" --preset 'mp3 (.MP3)' --output out --dry-run a/clip.avi b/clip.mkv",
                                     "sh", work.path(), CLIPFORGE_CLI};
    // In the script $1 is the working folder and $2 the program; the second "sh" only fills $0.
    // Because of exec the exit code is the program's own. The preset's name is given in another
    // case than the catalogue's and must still be found.
    const ProgramResult result = RunProgram(argv);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = SplitLines(result.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("-i \"" + work / "a/clip.avi" + "\" "), std::string::npos) << lines[0];
    // clip.mp3 exists, so the first source gets clip(1).mp3. The second gets clip(2).mp3 although
    // the dry run has created nothing: names planned earlier in the run count as taken.
    EXPECT_NE(lines[0].find("\"" + work / "out/clip(1).mp3" + "\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\"" + work / "out/clip(2).mp3" + "\""), std::string::npos) << lines[1];
    EXPECT_EQ(ReadFile(work / "out/clip.mp3"), "someone's file");
}

TEST_F(CliTest, DryRunNamesByTheTemplateAndRefusesABadOne)
{
    TempDir work;
    MakeFolder(work / "a");
    MakeFolder(work / "out");
    MakeFolder(work / "out/sounds");
    MakeClip(work / "a/one.avi", 160, 120, 0.5, 1);
    MakeClip(work / "a/two.mkv", 160, 120, 0.5, 1);
    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    // Occupies the name the second source will get from the template, to show how a clash and the
    // counter work together.
    WriteFile(work / "out/sounds/" + today + " 002 two.mp3", "someone's file");
    // The counter follows the order of the arguments, so one job and two must plan the same names.
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        const ProgramResult result =
            Cli({"--preset", "mp3 (.MP3)", "--output", work / "out", "--name-template", "sounds/{date} {counter:3} {name}",
                 "--jobs", jobs, "--dry-run", work / "a/one.avi", work / "a/two.mkv"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::vector<std::string> lines = SplitLines(result.out);
        ASSERT_EQ(lines.size(), 2u);
        // {counter:3} pads to three digits, giving 001 and 002. The clash on the second name adds
        // (1) after the title and leaves the counter at 002.
        EXPECT_NE(lines[0].find("\"" + work / "out/sounds/" + today + " 001 one.mp3\""), std::string::npos) << lines[0];
        EXPECT_NE(lines[1].find("\"" + work / "out/sounds/" + today + " 002 two(1).mp3\""), std::string::npos) << lines[1];
    }
    // Beside the source instead of an output folder; not both.
    const ProgramResult beside = Cli({"--preset", "mp3 (.MP3)", "--beside-source", "--dry-run", work / "a/one.avi"});
    ASSERT_EQ(beside.exitCode, 0) << beside.err;
    EXPECT_NE(beside.out.find("\"" + work / "a/one.mp3\""), std::string::npos) << beside.out;
    const std::pair<std::vector<std::string>, const char*> refused[] = {
        {{"--name-template", "../{name}", "--output", work / "out"}, "leaves the output folder"},
        {{"--name-template", "/tmp/{name}", "--output", work / "out"}, "absolute path"},
        {{"--name-template", "{folder}", "--output", work / "out"}, "empty file name"},
        {{"--name-template", "a\tb", "--output", work / "out"}, "control character"},
        {{"--beside-source", "--output", work / "out"}, "not both"},
    };
    for (const auto& [options, says] : refused) {
        SCOPED_TRACE(says);
        std::vector<std::string> args = {"--preset", "mp3 (.MP3)"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(work / "a/one.avi");  // a conversion: nothing may run
        // There is no --dry-run here, so a template that was accepted by mistake would start a
        // real conversion; exit code 2 with empty output shows the options are checked first.
        const ProgramResult result = Cli(args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(says), std::string::npos) << result.err;
    }
    EXPECT_EQ(RunProgram({"ls", "-A", work / "out"}).out, "sounds\n") << "nothing was written";
    EXPECT_EQ(ReadFile(work / "out/sounds/" + today + " 002 two.mp3"), "someone's file");
}

TEST_F(CliTest, BadInputIsAUsageError)
{
    TempDir out;
    const std::string clip = *folder / "wide.mp4";
    // Sources that are no regular file: refused at once, before anything reads them.
    const std::string fifo = out / "fifo.mp4";
    // Opening a named pipe for reading waits until someone writes to it, and nobody does here. The
    // program must therefore judge the path by its file type, or this test would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = out / "socket.mp4";
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    // Binding is what creates the socket file in the folder. No listen call is needed, since only
    // the type of the file matters to these cases.
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // Number 124 is one past the first group, which runs from 0 to 123, and the shelf's numbers
    // start higher, so it belongs to no preset. /dev/zero never ends, so reading it as a source
    // would not finish.
    const Case cases[] = {
        {{}, "nothing to do"},
        {{"--preset", "Betamax (.bmx)", "--output", out.path(), "--dry-run", clip}, "unknown preset"},
        {{"--preset", "124", "--output", out.path(), "--dry-run", clip}, "unknown preset"},
        {{"--preset", "0", "--output", out / "missing", "--dry-run", clip}, "output folder does not exist"},
        {{"--preset", "0", "--dry-run", clip}, "--output is missing"},
        {{"--preset", "0", "--output", out.path(), "--dry-run", out / "missing.avi"}, "file not found"},
        {{"--preset", "0", "--output", out.path(), "--dry-run"}, "no files"},
        {{"--probe", out / "missing.avi"}, "file not found"},
        {{"--probe", out.path()}, "not a file"},
        {{"--probe", fifo}, "not a regular file"},
        {{"--preset", "0", "--output", out.path(), "--dry-run", fifo}, "not a regular file"},
        {{"--preset", "0", "--output", out.path(), fifo}, "not a regular file"},
        {{"--preset", "0", "--output", out.path(), "/dev/zero"}, "not a regular file"},
        {{"--preset", "0", "--output", out.path(), socketPath}, "not a regular file"},
        {{"--list-presets", "--probe", clip}, "choose one"},
        {{"--frobnicate"}, "unknown option"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const ProgramResult result = Cli(c.args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        // One line and no more: the reason is given without the help text, and a case with one
        // fault is not reported twice.
        EXPECT_EQ(SplitLines(result.err).size(), 1u) << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    }
    ::close(listening);
}

TEST_F(CliTest, DeletedWorkingFolderIsAUsageError)
{
    // A working folder that is gone cannot anchor "--output .": nothing may land in "/".
    TempDir work;
    for (const char* mode : {"--dry-run", "conversion"}) {
        SCOPED_TRACE(mode);
        const std::string dryRun = std::string(mode) == "--dry-run" ? " --dry-run" : "";
        // The shell makes the folder, enters it and removes it while standing in it; exec then
        // hands that deleted working folder to the program. Each step depends on the one before
        // through &&. Since the folder is gone again, the second pass can make it anew.
        const std::string script = "mkdir \"$1/gone\" && cd \"$1/gone\" && rmdir \"$1/gone\" && exec \"$2\" --preset 0"
                                   " --output ." + dryRun + " \"$3\"";
        const ProgramResult result =
            RunProgram({"sh", "-c", script, "sh", work.path(), CLIPFORGE_CLI, *folder / "wide.mp4"});
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(SplitLines(result.err).size(), 1u) << result.err;
        EXPECT_NE(result.err.find("the working folder cannot be read"), std::string::npos) << result.err;
    }
    // Empty output shows that neither pass left a file in the parent folder, the conversion
    // included.
    EXPECT_EQ(RunProgram({"ls", "-A", work.path()}).out, "");
}

TEST_F(CliTest, ProbeOfAFileTheLibraryDoesNotDescribeSaysWhy)
{
    TempDir work;
    WriteFile(work / "notes.txt", "not media\n");
    const ProgramResult result = Cli({"--probe", *folder / "wide.mp4", work / "notes.txt"});
    // The file exists and can be read, so this is a failure of the file (1) and not a usage error
    // (2). The clip given before it is still described.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(SplitLines(result.out).size(), 1u) << "only the described file: " << result.out;
    EXPECT_EQ(result.err, "clipforge-cli: " + work / "notes.txt" + ": the media library finds no audio or video in this file\n");
}

TEST_F(CliTest, HelpNamesEveryCommand)
{
    const ProgramResult result = Cli({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    for (const char* command : {"--list-presets", "--probe", "--preset", "--output", "--dry-run", "--help"})
        EXPECT_NE(result.out.find(command), std::string::npos) << command;
}

namespace {

// The options named in `text`: every "--word" and "-w" that starts a word.
std::set<std::string> OptionsNamedIn(const std::string& text)
{
    // The first group is the start of the text or a separator, the second the option itself.
    // "[--jobs N|-h]" gives --jobs and -h; the "-run" inside "dry-run" is not taken because a
    // letter comes before its dash, and "-16" is not because a letter must follow.
    static const std::regex option("(^|[\\s,(\\[|\"])(--?[a-z][a-z-]*)");
    std::set<std::string> names;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        names.insert((*it)[2]);
    return names;
}

// The page as a reader sees it: no font changes, dashes and backslashes plain.
std::string RoffToText(std::string page)
{
    // The page reads "\fB\-\-jobs\fR" where a reader sees "--jobs", and OptionsNamedIn would miss
    // the first form. Each search starts again from the beginning of the page, and it comes to an
    // end because every replacement is shorter than what it replaces.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"\\fB", ""}, {"\\fI", ""}, {"\\fR", ""},
                                   {"\\-", "-"}, {"\\(rs", "\\"}, {"\\&", ""}})
        for (std::size_t at; (at = page.find(from)) != std::string::npos;)
            page.replace(at, from.size(), to);
    return page;
}

}  // namespace

TEST_F(CliTest, HelpTheManualPageAndTheParserKnowTheSameOptions)
{
    const ProgramResult help = Cli({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    const std::string manual = RoffToText(ReadFile(CLIPFORGE_CLI_MANUAL));
    ASSERT_NE(manual.find(".SH OPTIONS"), std::string::npos) << "the page was not made";
    EXPECT_EQ(manual.find("usage:"), std::string::npos) << "a part was left unfilled";
    // What the parser compares each argument with.
    std::set<std::string> parsed;
    // The parser's own source text is read as the list of options. This relies on comparisons
    // written as arg == "--word": an option recognised in another way would not enter the set, and
    // the comparison with the help would then fail if the help names it.
    const std::string source = ReadFile(CLIPFORGE_CLI_SOURCE);
    static const std::regex compared("arg == \"(-[^\"]+)\"");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), compared); it != std::sregex_iterator(); ++it)
        if ((*it)[1] != "--")
            parsed.insert((*it)[1]);
    // Three known options, a short one among them, show that the pattern still finds the
    // comparisons before the sets are held against each other.
    ASSERT_TRUE(parsed.count("--jobs") && parsed.count("--skip-existing") && parsed.count("-h"));
    // Set equality works both ways: an option missing from the help fails, and so does one the
    // help names but the parser does not compare.
    EXPECT_EQ(OptionsNamedIn(help.out), parsed);
    EXPECT_EQ(OptionsNamedIn(manual), parsed);
    // Every option has its entry in both.
    for (const std::string& option : parsed) {
        SCOPED_TRACE(option);
        // An entry starts its line with two spaces, may list other spellings first, and ends the
        // option with a space, comma or line break. "  -h, --help" thus serves both -h and --help,
        // while a longer option cannot stand in for a shorter one that begins it.
        EXPECT_TRUE(std::regex_search(help.out, std::regex("\n  ([-a-z]+, )*" + option + "[ ,\n]")));
        EXPECT_TRUE(std::regex_search(manual, std::regex("\\.TP\n([-a-z]+, )*" + option + "[ ,\n]")));
    }
}

TEST_F(CliTest, MissingMediaLibraryIsSaidOnce)
{
    TempDir out;
    // Points the program at a library that does not exist; the child inherits the variable, which
    // is restored when the test ends.
    ScopedEnv missing("CLIPFORGE_MEDIAINFO_LIBRARY", *folder / "libmediainfo-missing.so");
    const std::vector<std::string> files = {*folder / "wide.mp4", *folder / "sound.wav"};
    // Each list is copied into args because the elements of a braced list are const and the files
    // still have to be appended.
    for (std::vector<std::string> args : {std::vector<std::string>{"--probe"},
                                          std::vector<std::string>{"--preset", "0", "--output", out.path(), "--dry-run"}}) {
        SCOPED_TRACE(args[0]);
        args.insert(args.end(), files.begin(), files.end());
        const ProgramResult result = Cli(args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        const std::vector<std::string> lines = SplitLines(result.err);
        // Two files are given, but the missing library affects the whole run, so one line must
        // cover both. It has to name the path that was tried and the variable that set it.
        ASSERT_EQ(lines.size(), 1u) << result.err;
        EXPECT_NE(lines[0].find(*folder / "libmediainfo-missing.so"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("CLIPFORGE_MEDIAINFO_LIBRARY"), std::string::npos) << lines[0];
    }
}
