// clipforge-cli running several conversions at once (--jobs), and repeated runs that
// skip what is done (--skip-existing), alone and under GNU parallel; the real engine on
// clips made by ffmpeg at test time.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/Processors.h"
#include "cli/BatchConvert.h"
#include "cli/OutputMarker.h"
#include "cli/RunningProgram.h"
#include "conversion/JobCommandLine.h"
#include "conversion/JobProgress.h"
#include "base/TimeSizeText.h"
#include "profiles/CMediaProfile.h"
#include "runner/ProcessScan.h"
#include "support/EngineHome.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {

// Runs clipforge-cli as a child process on short and long clips and checks its messages, exit
// codes and the streams and lengths of its outputs; one test calls the batch function inside the
// test process to measure its resources. Tests that interrupt a run first wait until output is
// really being written, then send a signal, then look for surviving processes and leftover files.
// This relies on the fixture making the test process the adoptive parent of orphans. The
// skip-existing tests build on the marker kept beside an unfinished output: its presence and the
// file it records decide what a later run may replace.
constexpr const char* kMp3 = "82";  // MP3 (.mp3)

// The first processor this test may run on.
int FirstProcessor()
{
    cpu_set_t mask;
    // If the affinity call fails the cleared mask stays empty, the loop finds nothing and the
    // result is 0. Asking for the mask matters because processor 0 may be outside it, and taskset
    // could not pin to it then.
    CPU_ZERO(&mask);
    ::sched_getaffinity(0, sizeof mask, &mask);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &mask))
            return cpu;
    return 0;
}

ProgramResult Cli(std::vector<std::string> args)
{
    args.insert(args.begin(), CLIPFORGE_CLI);
    return RunProgram(args);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Gives one entry per stream in file order, such as {"video", "audio"}. When ffprobe fails, the
// one entry is its error text, so a failed comparison prints the reason.
std::vector<std::string> StreamsOf(const std::string& path)
{
    const ProgramResult probe =
        RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", path});
    return probe.exitCode == 0 ? SplitLines(probe.out) : std::vector<std::string>{"ffprobe failed: " + probe.err};
}

// Gives -1 when ffprobe fails or prints nothing. A check for a near length then fails, while a
// check for "shorter than 29 s" passes, so an unreadable partial file counts as partial.
double SecondsOf(const std::string& path)
{
    const ProgramResult probe =
        RunProgram({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
    return probe.exitCode == 0 && !probe.out.empty() ? std::stod(probe.out) : -1;
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is returned.
std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// Tells whether a file was left untouched: a replacement shows in the inode, a rewrite in place in
// the modification time, compared down to nanoseconds.
struct FileStamp {
    ino_t inode = 0;
    timespec modified{};
    bool operator==(const FileStamp& other) const
    {
        return inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

FileStamp StampOf(const std::string& path)
{
    // Zeroed first, so a failed stat gives the zero stamp instead of random bytes.
    struct stat info {};
    ::stat(path.c_str(), &info);
    return {info.st_ino, info.st_mtim};
}

// The marker of `output` records the file the engine writes: from here on a kill
// leaves a partial output that a later run can prove its own.
bool MarkerRecords(const std::string& output)
{
    // The leading newline ties "file=" to the start of a line, so the same letters inside a path
    // do not match. The size check adds that the output has bytes in it.
    return Contains(ReadFile(cli::OutputMarker::PathFor(output)), "\nfile=") && FileSizeOf(output) > 0;
}

// Gives the read end first and the write end second. Close-on-exec keeps stray copies out of other
// programs started meanwhile; a forgotten write end would keep the reader from ever seeing the end
// of the output.
std::pair<int, int> Pipe()
{
    int fds[2] = {-1, -1};
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    return {fds[0], fds[1]};
}

// Makes the test process a subreaper for the length of a test. When the CLI is killed, its engines
// then become children of the test, where they can be listed, waited for and reaped, instead of
// passing to init.
class CliJobsTest : public EngineHomeTest {
protected:
    // A copy of a clip under another name (a link, as the engine reads through it).
    std::string Source(const std::string& name, const std::string& clip)
    {
        // Kept apart from the output folder, whose entries the tests compare exactly.
        const std::string folder = home / "sources";
        MakeFolder(folder);
        const std::string path = folder + "/" + name;
        // symlink fails if the name exists, so a test has to use a new name for each call.
        EXPECT_EQ(::symlink(clip.c_str(), path.c_str()), 0);
        return path;
    }

    // Waits until every process that orphans handed to us has ended, and reaps them.
    static void ReapOrphans()
    {
        EXPECT_TRUE(WaitUntil([] { return scan::Living(scan::ChildrenOf(::getpid())).empty(); },
                              std::chrono::seconds(20)))
            << scan::Describe(scan::ChildrenOf(::getpid()));
        // Ends at 0 (children left, none finished) or -1 (no children). It takes the status of any
        // child of the test process, so a program whose exit code is still wanted must be finished
        // before this is called.
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }

    // Runs clipforge-cli with `args` until the marker of `output` records it, then kills
    // it outright; the engine, left alone, stops its ffmpeg and leaves a partial file.
    void KillMidway(const std::vector<std::string>& args, const std::string& output)
    {
        // The program gets the write end and the test reads the other, so cli.Text() can show the
        // output so far when a wait fails.
        const auto [ours, theirs] = Pipe();
        RunningProgram cli(args, theirs, ours);
        ASSERT_TRUE(cli.spawned);
        ASSERT_TRUE(WaitUntil([&] { return MarkerRecords(output); })) << cli.Text();
        // SIGKILL cannot be caught, so the CLI has no chance to tidy up and both the marker and
        // the partial output stay behind.
        ASSERT_EQ(::kill(cli.pid, SIGKILL), 0);
        // Finish comes before ReapOrphans, which would otherwise take the CLI's exit status. A
        // program ended by a signal gives -1 here.
        EXPECT_EQ(cli.Finish(), -1);
        ReapOrphans();
    }

    void SetUp() override
    {
        EngineHomeTest::SetUp();
        // Orphaned engines come to us, so that a test can wait for them.
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    }
    // The subreaper flag belongs to the process, so without this it would still be set for later
    // tests of other suites.
    void TearDown() override { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
};

}  // namespace

TEST_F(CliJobsTest, AnyNumberOfJobsGivesTheOutputsOfOneAtATime)
{
    // Two sources called clip.mp4 (1 s and 2 s long, so that their outputs tell which
    // is which) that two jobs start at the same moment, one that fails, and a name that
    // someone's file holds already.
    MakeFolder(home / "one");
    MakeFolder(home / "two");
    MakeClip(home / "one/clip.mp4", 320, 240, 1.0, 2);
    MakeClip(home / "two/clip.mp4", 320, 240, 2.0, 2);
    const std::vector<std::string> files = {home / "one/clip.mp4", home / "two/clip.mp4", *clips / "notes.txt",
                                            *clips / "b.mkv", *clips / "a.mp4"};
    // The tag counts the files as given. The second clip.mp4 finds clip.mp3 taken and gets
    // clip(1).mp3, and b.mkv gets b(1).mp3 because of the file put at b.mp3. Number 3 is absent,
    // as notes.txt is the one that fails.
    const std::map<std::string, std::string> expected = {
        {"[1/5] clip.mp4", "clip.mp3"}, {"[2/5] clip.mp4", "clip(1).mp3"}, {"[4/5] b.mkv", "b(1).mp3"},
        {"[5/5] a.mp4", "a.mp3"}};

    // --jobs 0 counts the processors the program may run on, so pinned to one it runs
    // one at a time.
    struct Run {
        const char* jobs;
        bool pinned;
    };
    for (const auto& [jobs, pinned] : {Run{"1", false}, Run{"2", false}, Run{"0", false}, Run{"0", true}}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs + (pinned ? " on one processor" : ""));
        // The suffix keeps the two runs with --jobs 0 in separate folders; sharing one would make
        // the second run number its names around the outputs of the first.
        const std::string folder = out + "/" + jobs + (pinned ? "-pinned" : "");
        MakeFolder(folder);
        // Must exist before the dry run, which has to plan around it just as the real run does.
        WriteFile(folder + "/b.mp3", "someone's");
        std::vector<std::string> args = {"--preset", kMp3, "--output", folder, "--jobs", jobs};
        args.insert(args.end(), files.begin(), files.end());
        std::vector<std::string> dryArgs = args;
        dryArgs.push_back("--dry-run");
        // Planned before the real run: afterwards the names would be taken and the plan would show
        // other ones. The arguments were copied before taskset is put in front, as Cli adds the
        // program itself.
        const std::string planned = Cli(dryArgs).out;

        // taskset sets the affinity and then runs the CLI, which inherits it. The command now
        // starts with taskset, so it goes to RunProgram directly and not through Cli.
        if (pinned)
            args.insert(args.begin(), {"taskset", "-c", std::to_string(FirstProcessor()), CLIPFORGE_CLI});
        const ProgramResult result = pinned ? RunProgram(args) : Cli(args);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        const std::vector<std::string> lines = SplitLines(result.err);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "4 of 5 files converted, 1 failed.");
        for (const auto& [tag, name] : expected) {
            const std::string path = folder + "/" + name;
            // The size is read from the finished file, so the message has to give the final size
            // and not an earlier one.
            EXPECT_TRUE(Contains(result.err, tag + ": done, " + FormatByteSize(FileSizeOf(path)) + " -> " + path + "\n"))
                << result.err;
            EXPECT_TRUE(Contains(planned, " \"" + path + "\"\n")) << "as the dry run planned: " << planned;
            EXPECT_EQ(StreamsOf(path), std::vector<std::string>{"audio"}) << name;
        }
        EXPECT_TRUE(Contains(result.err, "[3/5] notes.txt: failed: ")) << result.err;
        // The lengths show which source went into which name, whichever of the two jobs ended
        // first.
        EXPECT_NEAR(SecondsOf(folder + "/clip.mp3"), 1.0, 0.2);
        EXPECT_NEAR(SecondsOf(folder + "/clip(1).mp3"), 2.0, 0.2);
        EXPECT_EQ(ReadFile(folder + "/b.mp3"), "someone's");
        // An exact list, so a leftover temporary file, marker or extra copy fails as well.
        EXPECT_EQ(Sorted(scan::Entries(folder)),
                  (std::vector<std::string>{"a.mp3", "b(1).mp3", "b.mp3", "clip(1).mp3", "clip.mp3"}));

        // Every progress line names its file.
        for (const std::string& line : lines) {
            if (Contains(line, "elapsed")) {
                EXPECT_TRUE(line.compare(0, 1, "[") == 0 && Contains(line, "/5] ")) << line;
            }
        }
        // With two at once the second file starts before the first one ends.
        const size_t secondStarts = result.err.find("[2/5] clip.mp4  0%  elapsed 00:00:00");
        const size_t firstEnds = result.err.find("[1/5] clip.mp4: done");
        ASSERT_NE(secondStarts, std::string::npos) << result.err;
        // --jobs 0 runs one MP3 per processor it may use.
        const bool atOnce =
            std::string(jobs) == "2" || (std::string(jobs) == "0" && !pinned && app::UsableProcessors() > 1);
        // Positions in stderr stand for order in time. One at a time, the second file's 0% line
        // must come after the first file's done line, so the comparison has to be false there, not
        // merely unchecked.
        EXPECT_EQ(secondStarts < firstEnds, atOnce) << result.err;
    }
}

TEST_F(CliJobsTest, JobsIsANumber)
{
    // Covers a negative number, a word, an empty value, a number above the accepted range and one
    // of twenty digits that does not fit in 64 bits, which must be refused rather than wrap round
    // or be cut to a valid count.
    for (const char* jobs : {"-1", "two", "", "257", "99999999999999999999"}) {
        SCOPED_TRACE(jobs);
        const ProgramResult result = Cli({"--preset", kMp3, "--output", out, "--jobs", jobs, *clips / "a.mp4"});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(SplitLines(result.err).size(), 1u) << result.err;
        EXPECT_TRUE(Contains(result.err, "--jobs takes a number from 0")) << result.err;
        // An empty output folder shows that the refusal came before any conversion.
        EXPECT_EQ(scan::Entries(out).size(), 0u);
    }
}

TEST_F(CliJobsTest, CtrlCStopsEveryRunningEngineOnceAndLeavesPlayableFiles)
{
    int ours = -1, theirs = -1;
    ASSERT_TRUE(OpenTerminal(ours, theirs));
    const std::string first = Source("first.avi", LongClip());
    const std::string second = Source("second.avi", LongClip());
    const std::vector<std::string> outputs = {out + "/first.mp4", out + "/second.mp4"};
    // Three files for two jobs, so the third is still waiting when the stop arrives and can show
    // that nothing new is started.
    RunningProgram cli({"--preset", "0", "--output", out, "--jobs", "2", first, second, *clips / "a.mp4"}, theirs, ours);
    ASSERT_TRUE(cli.spawned);
    // Both running for more than a second, with output written.
    ASSERT_TRUE(WaitUntil([&] {
        const std::string text = cli.Text();
        return Contains(text, "[1/3] first.avi") && Contains(text, "[2/3] second.avi") &&
               Contains(text, "elapsed 00:00:01") && FileSizeOf(outputs[0]) > 0 && FileSizeOf(outputs[1]) > 0 &&
               scan::ChildrenOf(cli.pid).size() == 2;
    })) << cli.Text();
    // Collected while the engines run: once they have ended there is no process left to read the
    // group from.
    std::vector<pid_t> groups;
    for (const scan::ProcInfo& engine : scan::ChildrenOf(cli.pid)) {
        groups.push_back(engine.pgid);
        EXPECT_GE(scan::GroupMembers(engine.pgid).size(), 2u) << "the engine and its ffmpeg";
    }

    // The signal goes to the CLI alone and not to its process group, so the engines can learn of
    // the stop only through the CLI. 130 is 128 plus 2, the number of SIGINT.
    ASSERT_EQ(::kill(cli.pid, SIGINT), 0);
    EXPECT_EQ(cli.Finish(), 130);
    for (pid_t group : groups)
        EXPECT_EQ(scan::GroupMembers(group).size(), 0u) << scan::Describe(scan::GroupMembers(group));
    // An engine that outlived the CLI would have been handed to this process and would be listed
    // here.
    EXPECT_EQ(scan::ChildrenOf(::getpid()).size(), 0u) << scan::Describe(scan::ChildrenOf(::getpid()));
    const std::string text = cli.Text();
    for (const std::string& output : outputs) {
        SCOPED_TRACE(output);
        // Each ffmpeg got one signal and finished its file.
        EXPECT_EQ(StreamsOf(output), (std::vector<std::string>{"video", "audio"}));
        EXPECT_TRUE(Contains(text, ": aborted, partial output left at " + output)) << text;
    }
    EXPECT_FALSE(Exists(out + "/a.mp4")) << "no file starts after a stop";
    EXPECT_TRUE(Contains(text, "Stopped: 0 of 3 files converted.")) << text;

    // On the terminal the running files share a block of lines redrawn in place, each
    // fitting the 60 columns.
    const std::string before = text.substr(0, text.find("aborted"));
    // Reads as: clear this line, go up one, clear that line too. This is what redrawing a block of
    // two lines needs.
    EXPECT_TRUE(Contains(before, "\r\033[K\033[A\r\033[K")) << "the block is redrawn from its first line";
    std::string plain = before;
    // Both codes are three bytes (escape, bracket, letter) and take no column on the screen, so
    // they are removed before the width of a row is measured.
    for (const char* code : {"\033[K", "\033[A"})
        for (size_t at = plain.find(code); at != std::string::npos; at = plain.find(code))
            plain.erase(at, 3);
    size_t drawn = 0;
    for (const std::string& line : Split(plain, '\r'))
        for (const std::string& row : Split(line, '\n'))
            if (Contains(row, "elapsed")) {
                ++drawn;
                // Strictly less than 60, because a row that fills the last column may wrap, and
                // moving up one line would then no longer reach the start of the block.
                EXPECT_LT(row.size(), 60u) << row;
            }
    // Two files drawn at least twice make four rows. Without this the width check could pass by
    // having seen no row at all.
    EXPECT_GE(drawn, 4u) << before;
}

TEST_F(CliJobsTest, LongBatchLeavesDescriptorsThreadsAndMemoryFlat)
{
    const std::string tiny = home / "tiny.mp4";
    MakeClip(tiny, 160, 120, 0.2, 1);
    MediaFile source;
    source.sourcePath = tiny;
    source.durationSeconds = 0.2f;
    // The same clip thirty times: the outputs need thirty different names, which the entry counts
    // below confirm.
    const std::vector<MediaFile> sources(30, source);
    CMediaProfile profile;
    profile.SetPreset(std::stoi(kMp3));
    cli::BatchOptions options;
    options.jobs = 2;

    // The batch's lines would flood the test's log.
    const int keptError = ::dup(STDERR_FILENO);
    // Until stderr is put back the test just collects numbers and checks them later; an assertion
    // that returned early in between would leave stderr on /dev/null for the tests that follow.
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(nowhere, STDERR_FILENO);
    ::close(nowhere);
    // The second field of statm is the resident size in pages, so it is multiplied by the page
    // size to give bytes.
    auto residentBytes = [] {
        long pages = 0, resident = 0;
        std::sscanf(ReadFile("/proc/self/statm").c_str(), "%ld %ld", &pages, &resident);
        return resident * ::sysconf(_SC_PAGESIZE);
    };
    std::vector<size_t> fds, threads;
    std::vector<long> memory;
    std::vector<int> results;
    {
        // Created before the first counts, so whatever it holds open or keeps running is part of
        // the baseline and not taken for a leak.
        cli::StopSignals stop;
        fds.push_back(scan::OpenFds());
        threads.push_back(scan::Threads());
        for (int round = 0; round < 2; ++round) {
            const std::string folder = out + "/" + std::to_string(round);
            MakeFolder(folder);
            results.push_back(cli::ConvertBatch(sources, 30, 0, profile, folder, options, stop));
            fds.push_back(scan::OpenFds());
            // A worker that reported its end may still be on its way out of the thread.
            WaitUntil([&] { return scan::Threads() == threads[0]; }, std::chrono::seconds(5));
            threads.push_back(scan::Threads());
            // Measured after each round and not before the first, so one-time allocations of the
            // first batch are in both numbers and only growth between the rounds shows.
            memory.push_back(residentBytes());
        }
    }
    ::dup2(keptError, STDERR_FILENO);
    ::close(keptError);

    EXPECT_EQ(results, (std::vector<int>{0, 0}));
    EXPECT_EQ(scan::Entries(out + "/0").size(), 30u);
    EXPECT_EQ(scan::Entries(out + "/1").size(), 30u);
    EXPECT_EQ(fds[1], fds[0]);
    EXPECT_EQ(fds[2], fds[0]);
    EXPECT_EQ(threads[1], threads[0]);
    EXPECT_EQ(threads[2], threads[0]);
    // The second 30 files need no more memory than the first (a little allocator slack).
    EXPECT_LE(memory[1], memory[0] + 512 * 1024) << memory[0] << " then " << memory[1];
}

TEST_F(CliJobsTest, SkipExistingTouchesOnlyWhatIsProvablyItsOwn)
{
    // prepare brings the output folder into the state that a run finds; the other fields say how
    // that run must end and what must be left.
    struct Case {
        const char* what;
        std::function<void(const std::string& source, const std::string& output)> prepare;
        int exitCode;
        const char* says;
        bool convertedWhole;   // the output ends as the source's whole conversion
        const char* keptText;  // the output still holds this text
        bool markerStays;
    };
    const std::string someones = "someone's";
    // The cases differ in two things: what lies at the output's name and whether a marker stands
    // beside it. A file without a marker is kept, and a marker alone is not enough to have a file
    // replaced either.
    const Case cases[] = {
        {"no output yet", [](auto&, auto&) {}, 0, ": done, ", true, "", false},
        {"someone's file at the name", [&](auto&, const std::string& output) { WriteFile(output, someones); }, 1,
         "is there, but the media library finds no media in it; left alone (remove it to convert again)", false,
         "someone's", false},
        {"someone's shorter video at the name (no marker)",
         [](auto&, const std::string& output) { MakeClip(output, 160, 120, 2.0, 1); }, 1,
         "is there, but holds only 2.0 s of the source's 30.0 s (not a finished conversion); left alone", false, "",
         false},
        {"partial output of a killed run",
         [&](const std::string& source, const std::string& output) {
             KillMidway({"--preset", "0", "--output", out, "--skip-existing", source}, output);
             // The source is 30 s long, so under 29 s proves that the kill came before the end and
             // the case really starts from a partial file.
             ASSERT_LT(SecondsOf(output), 29.0) << "a partial file";
         },
         0, "replacing the partial output an interrupted run left at ", true, "", false},
        {"a killed run's partial output replaced by someone's file",
         [&](const std::string& source, const std::string& output) {
             KillMidway({"--preset", "0", "--output", out, "--skip-existing", source}, output);
             ::unlink(output.c_str());
             // The recorded file was unlinked first, so this is a new file under the old name and
             // not a rewrite of the old one, while the killed run's marker still stands beside it.
             WriteFile(output, someones);
         },
         1, "may be the partial output of an interrupted run, but not one that is provably this program's", false,
         "someone's", true},
    };
    // Numbers the sources, since their links stay in the sources folder across the cases and a
    // repeated name could not be linked again.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder; leftovers of the case before would spoil the
        // exact comparison of its entries.
        RunProgram({"rm", "-rf", "--", out});
        MakeFolder(out);
        const std::string source = Source("clip" + std::to_string(n++) + ".avi", LongClip());
        const std::string output = out + "/" + FileTitle(source) + ".mp4";
        c.prepare(source, output);
        // A failed ASSERT inside prepare or KillMidway leaves just that function, so the test has
        // to look for it and stop here itself.
        if (HasFatalFailure())
            return;

        const ProgramResult result = Cli({"--preset", "0", "--output", out, "--skip-existing", source});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_TRUE(Contains(result.err, "[1/1] " + FileTitle(source) + ".avi")) << result.err;
        EXPECT_TRUE(Contains(result.err, c.says)) << result.err;
        if (c.convertedWhole) {
            EXPECT_EQ(StreamsOf(output), (std::vector<std::string>{"video", "audio"}));
            EXPECT_NEAR(SecondsOf(output), 30.0, 0.5);
        }
        // An empty text means the contents are not compared, as with the shorter video, where the
        // exit code, the message and the list of entries are the checks.
        if (*c.keptText) {
            EXPECT_EQ(ReadFile(output), c.keptText);
        }
        EXPECT_EQ(Exists(cli::OutputMarker::PathFor(output)), c.markerStays);
        // Never a copy beside it.
        std::vector<std::string> expected = {FileTitle(source) + ".mp4"};
        if (c.markerStays)
            expected.push_back(NameOf(cli::OutputMarker::PathFor(output)));
        EXPECT_EQ(Sorted(scan::Entries(out)), Sorted(expected));

        // Once converted, a further run skips it and leaves it as it is.
        if (c.exitCode == 0) {
            const FileStamp before = StampOf(output);
            const ProgramResult again = Cli({"--preset", "0", "--output", out, "--skip-existing", source});
            EXPECT_EQ(again.exitCode, 0) << again.err;
            EXPECT_TRUE(Contains(again.err, ": skipped, already converted: " + output + "\n")) << again.err;
            EXPECT_EQ(SplitLines(again.err).back(), "0 of 1 files converted, 1 skipped.");
            // The message alone could be true of a file converted again; the equal inode and time
            // show that it was not written.
            EXPECT_TRUE(StampOf(output) == before);
        }
    }
}

TEST_F(CliJobsTest, SkipExistingLeavesAnOutputThatAnotherRunWritesAlone)
{
    const std::string source = Source("shared.avi", LongClip());
    const std::string output = out + "/shared.mp4";
    const auto [ours, theirs] = Pipe();
    RunningProgram first({"--preset", "0", "--output", out, "--skip-existing", source}, theirs, ours);
    ASSERT_TRUE(first.spawned);
    // The second run must start while the first is still writing, so the test waits for the marker
    // and first bytes; the 30 s source leaves time for it.
    ASSERT_TRUE(WaitUntil([&] { return MarkerRecords(output); })) << first.Text();

    const ProgramResult second = Cli({"--preset", "0", "--output", out, "--skip-existing", source});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(Contains(second.err, "[1/1] shared.avi: failed: another run is converting it into " + output +
                                         " right now\n"))
        << second.err;

    // The first run must end whole despite the second one. The folder then holds the output alone,
    // so the marker is gone as well.
    EXPECT_EQ(first.Finish(), 0) << first.Text();
    EXPECT_NEAR(SecondsOf(output), 30.0, 0.5);
    EXPECT_EQ(scan::Entries(out), std::vector<std::string>{"shared.mp4"});
}

TEST_F(CliJobsTest, SkipExistingRefusesTwoSourcesForOneName)
{
    MakeFolder(home / "one");
    MakeFolder(home / "two");
    // The extensions differ but the titles do not, so both sources lead to clip.mp3.
    ASSERT_EQ(::symlink((*clips / "a.mp4").c_str(), (home / "one/clip.mp4").c_str()), 0);
    ASSERT_EQ(::symlink((*clips / "b.mkv").c_str(), (home / "two/clip.mkv").c_str()), 0);
    // The folder is not emptied between the rounds. In the second one clip.mp3 is already there,
    // and clip.mkv must still be refused rather than reported as converted on the strength of the
    // other source's output.
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        const ProgramResult result = Cli({"--preset", kMp3, "--output", out, "--skip-existing", "--jobs", jobs,
                                          home / "one/clip.mp4", home / "two/clip.mkv"});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(Contains(result.err, "[2/2] clip.mkv: failed: its output " + out +
                                             "/clip.mp3 is also that of [1/2] clip.mp4; give one of them an output "
                                             "folder of its own\n"))
            << result.err;
        EXPECT_EQ(scan::Entries(out), std::vector<std::string>{"clip.mp3"});
    }
}

TEST_F(CliJobsTest, GnuParallelRecipeResumesAfterAFailureWithoutCopies)
{
    const std::vector<std::string> sources = {Source("first.mp4", *clips / "a.mp4"), Source("second.mkv", *clips / "b.mkv"),
                                              Source("long1.avi", LongClip()), Source("long2.avi", LongClip())};
    const std::string log = home / "jobs.log";
    // GNU parallel's buffers (and the engine's links) stay in the test's home.
    MakeFolder(home / "tmp");
    ScopedEnv tmp("TMPDIR", home / "tmp");
    // The program name is left out here, as RunningProgram takes it separately. -S : runs the jobs
    // on this machine, -j2 two at a time, and {} stands for one source after ":::", so each CLI
    // process handles a single file.
    std::vector<std::string> args = {"-S", ":", "-j2", "--joblog", log, CLIPFORGE_CLI, "--preset", "0", "--output",
                                     out, "--skip-existing", "{}", ":::"};
    args.insert(args.end(), sources.begin(), sources.end());

    {
        // The machine fails while both long files convert: everything of the run dies at once.
        const auto [ours, theirs] = Pipe();
        RunningProgram parallel(args, theirs, ours, "parallel", true);
        ASSERT_TRUE(parallel.spawned);
        // With two at a time and the sources started in order, both long files being written means
        // that the two short ones are done.
        ASSERT_TRUE(WaitUntil([&] { return MarkerRecords(out + "/long1.mp4") && MarkerRecords(out + "/long2.mp4"); },
                              std::chrono::seconds(60)))
            << parallel.Text();
        ASSERT_EQ(::kill(parallel.pid, SIGKILL), 0);
        EXPECT_TRUE(WaitUntil([&] {
            // Looks the processes up by session, so parallel has to lead a session of its own; the
            // test process is outside it and is not killed.
            const std::vector<scan::ProcInfo> living = scan::Living(scan::SessionMembers(parallel.pid));
            for (const scan::ProcInfo& process : living)
                ::kill(process.pid, SIGKILL);
            // Judges the list taken before the kills, so the wait ends only when a fresh scan
            // finds nobody. This catches a process that was started between a scan and its kills.
            return living.empty();
        }));
        EXPECT_EQ(parallel.Finish(), -1);
        ReapOrphans();
        // The first long file may have ended in the moment before the kill; the second,
        // just begun, cannot have.
        EXPECT_LT(std::min(SecondsOf(out + "/long1.mp4"), SecondsOf(out + "/long2.mp4")), 29.0) << "left partial";
    }

    // Both inserts go to the front, so the command becomes parallel --resume -S : and so on.
    // --resume passes over jobs found in the log; the killed ones never got an entry and run
    // again, meeting their own partial outputs.
    args.insert(args.begin(), "--resume");
    args.insert(args.begin(), "parallel");
    const ProgramResult resumed = RunProgram(args);
    EXPECT_EQ(resumed.exitCode, 0) << resumed.out << resumed.err;

    // A copy such as long1(1).mp4 or a marker left behind would make this list longer.
    EXPECT_EQ(Sorted(scan::Entries(out)),
              (std::vector<std::string>{"first.mp4", "long1.mp4", "long2.mp4", "second.mp4"}));
    for (const char* name : {"first.mp4", "second.mp4", "long1.mp4", "long2.mp4"})
        EXPECT_EQ(StreamsOf(out + "/" + name), (std::vector<std::string>{"video", "audio"})) << name;
    EXPECT_NEAR(SecondsOf(out + "/long1.mp4"), 30.0, 0.5);
    EXPECT_NEAR(SecondsOf(out + "/long2.mp4"), 30.0, 0.5);

    // The job log: every file once, converted.
    const std::vector<std::string> lines = SplitLines(ReadFile(log));
    ASSERT_FALSE(lines.empty());
    std::map<std::string, int> succeeded;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> fields = SplitTabs(lines[i]);
        ASSERT_EQ(fields.size(), 9u) << lines[i];
        EXPECT_EQ(fields[6], "0") << lines[i];
        for (const std::string& source : sources)
            if (Contains(fields[8], source))
                ++succeeded[source];
    }
    // One title line and four jobs make five lines over both runs, as the resumed run adds to the
    // same log.
    EXPECT_EQ(lines.size(), sources.size() + 1) << ReadFile(log);
    for (const std::string& source : sources)
        EXPECT_EQ(succeeded[source], 1) << source;
}

TEST_F(CliJobsTest, CtrlZStopsTheEnginesWithTheCliAndFgLetsThemEndWhole)
{
    const std::string first = Source("first.avi", LongClip());
    const std::string second = Source("second.avi", LongClip());
    const std::vector<std::string> outputs = {out + "/first.mp4", out + "/second.mp4"};
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    RunningProgram cli({"--preset", "0", "--output", out, "--jobs", "2", first, second}, fds[1], fds[0]);
    ASSERT_TRUE(cli.spawned);
    ASSERT_TRUE(WaitUntil([&] {
        return FileSizeOf(outputs[0]) > 0 && FileSizeOf(outputs[1]) > 0 && scan::ChildrenOf(cli.pid).size() == 2;
    })) << cli.Text();
    std::vector<pid_t> groups;
    // The engines are in process groups other than the CLI's, so each group is noted for checking
    // its engine and ffmpeg together.
    for (const scan::ProcInfo& engine : scan::ChildrenOf(cli.pid))
        groups.push_back(engine.pgid);
    // State T in /proc means stopped by a signal. A process that cannot be read counts as not
    // stopped.
    auto stopped = [](pid_t pid) {
        scan::ProcInfo info;
        return scan::ReadProc(pid, info) && info.state == 'T';
    };

    // What a terminal sends on Ctrl-Z: the CLI, every engine and every ffmpeg stop.
    ASSERT_EQ(::kill(cli.pid, SIGTSTP), 0);
    ASSERT_TRUE(WaitUntil([&] {
        if (!stopped(cli.pid))
            return false;
        for (pid_t group : groups) {
            // The size check is needed because all_of is true for an empty list: a group whose
            // processes had died would otherwise pass as stopped.
            const auto members = scan::Living(scan::GroupMembers(group));
            if (members.size() < 2 || !std::all_of(members.begin(), members.end(),
                                                   [&](const scan::ProcInfo& p) { return p.state == 'T'; }))
                return false;
        }
        return true;
    }, std::chrono::seconds(10))) << scan::Describe(scan::GroupMembers(groups[0]));
    // Taken after every process is seen stopped, so that no write still under way can change the
    // sizes later.
    const std::vector<int64_t> sizes = {FileSizeOf(outputs[0]), FileSizeOf(outputs[1])};
    // Here the wait is expected to run out: it watches for 1.5 s, and a change of either size ends
    // it early and fails the test.
    EXPECT_FALSE(WaitUntil([&] { return FileSizeOf(outputs[0]) != sizes[0] || FileSizeOf(outputs[1]) != sizes[1]; },
                           std::chrono::milliseconds(1500)))
        << "written while stopped";

    // fg: everything goes on, and both files end whole.
    ASSERT_EQ(::kill(cli.pid, SIGCONT), 0);
    EXPECT_EQ(cli.Finish(), 0) << cli.Text();
    for (const std::string& output : outputs) {
        SCOPED_TRACE(output);
        EXPECT_EQ(StreamsOf(output), (std::vector<std::string>{"video", "audio"}));
        // Compared with the length of the source, so a stop that cost part of the conversion would
        // show even if the file plays.
        EXPECT_NEAR(SecondsOf(output), SecondsOf(first), 0.5);
    }
    EXPECT_TRUE(Contains(cli.Text(), "2 of 2 files converted.")) << cli.Text();
}
