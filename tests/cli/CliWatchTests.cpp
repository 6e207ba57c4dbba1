// clipforge-cli --watch: a real clipforge-cli watching a folder while the test puts files
// there, stopped with SIGTERM and started again; tiny clips made by ffmpeg at test time.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <fstream>
#include <unistd.h>

#include "cli/RunningProgram.h"
#include "conversion/JobProgress.h"
#include "support/EngineHome.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {

// Runs the real command line program against a watched folder and judges it by its standard error,
// the files in the output folder and the JSON record kept there. Apart from the command line test,
// a test starts a watch through StartWatch, which waits for the program to say it is watching,
// then puts files in place and polls with WaitUntil. Stop ends the process and joins the thread
// that reads its text, so counts and absences checked after Stop cover everything the program
// said. A second StartWatch on the same folders shows what the record carries over a restart.
constexpr const char* kMp3 = "82";  // MP3 (.mp3)
constexpr const char* kSlow = "57";  // MKV HD Video (.mkv): x264 at 1920x1080, seconds for the long clip
// Starts with a slash so that it can be appended to a folder path. The dot after it keeps the
// record out of what FilesIn returns.
constexpr const char* kRecord = "/.clipforge-watch.json";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // Goes on after the whole match, so matches do not overlap: "aa" is found twice in "aaaa".
    // `part` must not be empty, or the search would stay at one place forever.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The names of the visible files in `folder`, sorted.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    // A folder that cannot be opened gives the same empty list as an empty one.
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* item = ::readdir(listing))
            if (item->d_name[0] != '.')
                names.push_back(item->d_name);
        ::closedir(listing);
    }
    // readdir promises no order, and the tests compare with literal lists. The order is by bytes,
    // so "a(1).mp3" comes before "a.mp3".
    std::sort(names.begin(), names.end());
    return names;
}

double SecondsOf(const std::string& path)
{
    // ffprobe prints the bare number of seconds. A failed probe gives -1, which lies outside every
    // tolerance used here and so fails the check that asked.
    const ProgramResult probe =
        RunProgram({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
    return probe.exitCode == 0 && !probe.out.empty() ? std::stod(probe.out) : -1;
}

class CliWatchTest : public EngineHomeTest {
protected:
    void SetUp() override
    {
        EngineHomeTest::SetUp();
        MakeFolder(watched);
        // Half a second long, while a.mp4 and b.mkv last one second: the length of an output tells
        // which clip it was made from.
        MakeClip(*clips / "small.mp4", 64, 64, 0.5, 1);
    }

    // A watch with a short settle time; standard error is read as it comes.
    std::unique_ptr<RunningProgram> StartWatch(const std::string& settle = "0.5",
                                               std::vector<std::string> how = {"--preset", kMp3})
    {
        int fds[2] = {-1, -1};
        // EXPECT, because a gtest ASSERT cannot be used in a function that returns a value. With
        // O_CLOEXEC the program keeps just the copy made as its descriptor 2, so the reader sees
        // the end of the pipe once the program's copies are closed.
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        // `how` replaces the default preset instead of adding to it, which lets a test run with
        // --target-size and no preset.
        std::vector<std::string> args = {"--watch", watched, "--output", target, "--settle", settle};
        args.insert(args.end(), how.begin(), how.end());
        // RunningProgram closes both ends itself, the writing one right after the spawn and the
        // reading one in its destructor.
        auto cli = std::make_unique<RunningProgram>(args, fds[1], fds[0]);
        EXPECT_TRUE(cli->spawned);
        EXPECT_TRUE(WaitUntil([&] { return Contains(cli->Text(), "watching "); })) << cli->Text();
        return cli;
    }

    // SIGTERM ends the watch cleanly.
    static void Stop(RunningProgram& cli)
    {
        ASSERT_EQ(::kill(cli.pid, SIGTERM), 0);
        // Finish returns -1 for a program killed by the signal, so 0 proves that it handled
        // SIGTERM and exited by itself. Finish also joins the reader and must therefore run once
        // per program.
        EXPECT_EQ(cli.Finish(), 0) << cli.Text();
        EXPECT_TRUE(Contains(cli.Text(), "stopped watching")) << cli.Text();
    }

    static void Copy(const std::string& from, const std::string& to)
    {
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    }

    std::string watched = home / "watched";
    // StartWatch reads this when called, so a test that wants another folder sets it first.
    std::string target = out;  // the watch's output folder
};

}  // namespace

TEST_F(CliWatchTest, ConvertsEachArrivalOnceAndARestartConvertsNothingTwice)
{
    // There before the watch starts, as after a time it was not running.
    Copy(*clips / "small.mp4", watched + "/early.mp4");
    {
        auto cli = StartWatch();
        Copy(*clips / "small.mp4", watched + "/a.mp4");
        MakeFolder(watched + "/sub");
        // Shows that subfolders are watched too, and that the output lands directly in the output
        // folder as b.mp3.
        Copy(*clips / "b.mkv", watched + "/sub/b.mkv");
        Copy(*clips / "notes.txt", watched + "/notes.txt");
        Copy(*clips / "small.mp4", watched + "/.hidden.mp4");
        Copy(*clips / "small.mp4", watched + "/caf\xe9.mp4");  // a name that is not UTF-8
        Copy(*clips / "small.mp4", watched + "/coming.mp4.part");
        // A file with a media name and no media in it: the probe tells.
        WriteFile(watched + "/fake.mp4", "no media here\n");
        const std::vector<std::string> expected = {"a.mp3", "b.mp3", "caf\xe9.mp3", "early.mp3"};
        // Waits for the messages as well as the files, since an output can be present before its
        // conversion is done. Four conversions and two skipped files are due; the hidden and the
        // .part file must leave no trace.
        ASSERT_TRUE(WaitUntil([&] {
            return FilesIn(out) == expected && Count(cli->Text(), ": done, ") == 4 &&
                   Contains(cli->Text(), "skipped, not a media file: " + watched + "/notes.txt") &&
                   Contains(cli->Text(), "skipped, no audio or video in it: " + watched + "/fake.mp4");
        })) << cli->Text();
        Stop(*cli);
        const std::string said = cli->Text();
        EXPECT_EQ(Count(said, "converting "), 4u) << said;
        EXPECT_EQ(Count(said, "skipped, "), 2u) << said;
        EXPECT_FALSE(Contains(said, "hidden")) << said;
        EXPECT_FALSE(Contains(said, "coming")) << said;
        EXPECT_NEAR(SecondsOf(out + "/b.mp3"), 1.0, 0.1);
        const std::string record = ReadFile(out + kRecord);
        for (const char* source : {"/early.mp4", "/a.mp4", "/sub/b.mkv", "/notes.txt", "/fake.mp4"})
            EXPECT_TRUE(Contains(record, watched + source)) << record;
        EXPECT_TRUE(Contains(record, "\"output\": \"" + out + "/b.mp3\"")) << record;
        // Four converted and two skipped make the six sources that were taken up.
        EXPECT_EQ(Count(record, "\"converted\""), 4u) << record;
        EXPECT_EQ(Count(record, "\"skipped\""), 2u) << record;
    }
    // While it is not running: a new file, and one converted before changes.
    Copy(*clips / "small.mp4", watched + "/late.mp4");
    // Same name, other content: the recorded a.mp4 was the half-second clip.
    Copy(*clips / "a.mp4", watched + "/a.mp4");
    auto cli = StartWatch("0.5", {"--preset", kMp3, "--jobs", "2"});
    // The four earlier outputs plus two. The changed a.mp4 gets a new name, a(1).mp3, and does not
    // overwrite a.mp3.
    const std::vector<std::string> expected = {"a(1).mp3", "a.mp3", "b.mp3", "caf\xe9.mp3", "early.mp3", "late.mp3"};
    ASSERT_TRUE(WaitUntil([&] { return FilesIn(out) == expected && Count(cli->Text(), ": done, ") == 2; }))
        << cli->Text();
    // Once more into the same folder: nothing else is taken up after what was due.
    Copy(*clips / "small.mp4", watched + "/last.mp4");
    ASSERT_TRUE(WaitUntil([&] { return Count(cli->Text(), ": done, ") == 3; })) << cli->Text();
    Stop(*cli);
    // a.mp4, late.mp4 and last.mp4. No skipped line appears because notes.txt and fake.mp4 are
    // remembered from the first run.
    EXPECT_EQ(Count(cli->Text(), "converting "), 3u) << cli->Text();
    EXPECT_EQ(Count(cli->Text(), "skipped, "), 0u) << cli->Text();
    EXPECT_NEAR(SecondsOf(out + "/a(1).mp3"), 1.0, 0.1) << "the new a.mp4 is the 1 s clip";
    EXPECT_NEAR(SecondsOf(out + "/a.mp3"), 0.5, 0.1) << "the first output stays as it was";
}

TEST_F(CliWatchTest, AFileStillBeingWrittenIsTakenOnlyOnceItStopsGrowing)
{
    auto cli = StartWatch("2");
    const std::string whole = ReadFile(*clips / "b.mkv");
    const std::string path = watched + "/growing.mkv";
    // Ten pieces with 300 ms after each take about three seconds, longer than the settle time of
    // two. A watch that counted from the first sight of the file, not from its last change, would
    // take it too early.
    constexpr size_t kPieces = 10;
    // Rounded up so that ten pieces are enough: 1005 bytes give pieces of 101, nine full ones and
    // a last one of 96. It also keeps the step above zero.
    const size_t piece = whole.size() / kPieces + 1;
    for (size_t at = 0; at < whole.size(); at += piece) {
        {
            // Closed at the end of this block, so the piece is in the file before the wait begins.
            std::ofstream file(path, std::ios::binary | std::ios::app);
            file << whole.substr(at, piece);
        }
        // Each piece comes well within the settle time: the file is never taken meanwhile.
        EXPECT_FALSE(WaitUntil([&] { return Contains(cli->Text(), "converting "); }, std::chrono::milliseconds(300)))
            << "taken after " << at + piece << " of " << whole.size() << " bytes\n"
            << cli->Text();
    }
    ASSERT_TRUE(WaitUntil([&] { return Contains(cli->Text(), ": done, "); })) << cli->Text();
    Stop(*cli);
    EXPECT_EQ(Count(cli->Text(), "converting "), 1u) << cli->Text();
    EXPECT_NEAR(SecondsOf(out + "/growing.mp3"), 1.0, 0.1) << "the whole file was converted";
}

TEST_F(CliWatchTest, SigtermStopsAConversionUnderWayAndARestartTakesItUpAgain)
{
    // A record that cannot be read is put aside, not lost.
    WriteFile(out + kRecord, "{ not json");
    auto cli = StartWatch("0.2", {"--preset", kSlow});
    // Can be read at once, since StartWatch has already seen the program say it is watching.
    EXPECT_EQ(ReadFile(out + kRecord + ".damaged"), "{ not json");
    EXPECT_TRUE(Contains(cli->Text(), "cannot be read")) << cli->Text();
    Copy(LongClip(), watched + "/long.avi");
    // Stopped once the engine writes its output.
    ASSERT_TRUE(WaitUntil([&] { return FileSizeOf(out + "/long.mkv") > 0; })) << cli->Text();
    Stop(*cli);
    EXPECT_TRUE(Contains(cli->Text(), ": aborted")) << cli->Text();
    EXPECT_FALSE(Contains(cli->Text(), ": done, ")) << cli->Text();
    EXPECT_FALSE(Contains(ReadFile(out + kRecord), "long.avi")) << "a stopped file is not recorded as done";
    EXPECT_TRUE(Contains(cli->Text(), "removed the partial output " + out + "/long.mkv")) << cli->Text();
    // The record and its damaged copy are still there, but FilesIn leaves out names that begin
    // with a dot.
    EXPECT_EQ(FilesIn(out), std::vector<std::string>{});

    // No file is touched before this start: long.avi is due again just because the record does not
    // hold it.
    auto again = StartWatch("0.2", {"--preset", kSlow});
    ASSERT_TRUE(WaitUntil([&] { return Contains(again->Text(), "converting " + watched + "/long.avi") &&
                                       Contains(again->Text(), "[1/1]"); }))
        << again->Text();
    Stop(*again);
    EXPECT_EQ(FilesIn(out), std::vector<std::string>{}) << "the same name again, and removed again";
}

TEST_F(CliWatchTest, AFailedFileWaitsUntilItChanges)
{
    // Ten minutes do not fit in 0.1 MB: refused before encoding, every time.
    const std::string tooLong = watched + "/long.mp4";
    // 600 frames of 64x64 are quick to make in spite of the ten minutes. The silence has no end of
    // its own, so -shortest cuts it where the picture stops.
    RunFfmpeg({"-f", "lavfi", "-i", "testsrc=s=64x64:r=1:d=600", "-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono",
               "-shortest", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "-b:a", "8k", tooLong});
    // 0.1 MB over 600 seconds leaves about 1.3 kbit/s for picture and sound together.
    const std::vector<std::string> fit = {"--target-size", "0.1"};
    {
        auto cli = StartWatch("0.2", fit);
        ASSERT_TRUE(WaitUntil([&] { return Contains(cli->Text(), "long.mp4: failed: cannot fit"); })) << cli->Text();
        Stop(*cli);
    }
    auto cli = StartWatch("0.2", fit);
    // A file that is due, used as a marker: once it is done the watch has been at work in the
    // folder, so the missing line for long.mp4 means something.
    Copy(*clips / "small.mp4", watched + "/small.mp4");
    ASSERT_TRUE(WaitUntil([&] { return Contains(cli->Text(), "small.mp4: done, "); })) << cli->Text();
    EXPECT_FALSE(Contains(cli->Text(), "converting " + tooLong)) << cli->Text();
    // A new modification time: taken again.
    const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, tooLong.c_str(), times, 0), 0);
    ASSERT_TRUE(WaitUntil([&] { return Count(cli->Text(), "long.mp4: failed: ") == 1; })) << cli->Text();
    Stop(*cli);
    EXPECT_EQ(Count(cli->Text(), "converting " + tooLong), 1u) << cli->Text();
}

TEST_F(CliWatchTest, AnOutputFolderInsideTheWatchedOneIsLeftOut)
{
    target = watched + "/converted";
    MakeFolder(target);
    auto cli = StartWatch();
    Copy(*clips / "small.mp4", watched + "/one.mp4");
    ASSERT_TRUE(WaitUntil([&] { return Contains(cli->Text(), "one.mp4: done, "); })) << cli->Text();
    // Put there after one.mp3 exists inside the watched tree, which gives the watch time to take
    // up its own output if it did not leave that folder out.
    Copy(*clips / "small.mp4", watched + "/two.mp4");
    ASSERT_TRUE(WaitUntil([&] { return Contains(cli->Text(), "two.mp4: done, "); })) << cli->Text();
    Stop(*cli);
    EXPECT_EQ(Count(cli->Text(), "converting "), 2u) << cli->Text();
    EXPECT_EQ(FilesIn(target), (std::vector<std::string>{"one.mp3", "two.mp3"}));
}

TEST_F(CliWatchTest, BadWatchCommandLinesAreUsageErrors)
{
    // Each command line has a single mistake, so the reason found in the error text belongs to
    // that mistake.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--watch", watched, "--preset", kMp3, "--output", out, *clips / "a.mp4"}, "takes no files"},
        {{"--watch", home / "missing", "--preset", kMp3, "--output", out}, "watched folder does not exist"},
        {{"--watch", watched, "--preset", kMp3, "--output", watched}, "another folder"},
        {{"--watch", watched, "--preset", kMp3, "--output", out, "--skip-existing"}, "does not go with"},
        {{"--watch", watched, "--preset", kMp3, "--output", out, "--settle", "soon"}, "--settle takes seconds"},
        {{"--preset", kMp3, "--output", out, "--settle", "1", *clips / "a.mp4"}, "--settle goes with --watch"},
    };
    // Copies each pair, since `cases` is const and the program's path has to go in front of the
    // arguments.
    for (auto [args, reason] : cases) {
        SCOPED_TRACE(reason);
        args.insert(args.begin(), CLIPFORGE_CLI);
        const ProgramResult result = RunProgram(args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(Contains(result.err, reason)) << result.err;
    }
}
