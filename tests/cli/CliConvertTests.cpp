// clipforge-cli converting with the real engine (linked into the test's own data folder)
// on clips made by ffmpeg at test time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "conversion/JobProgress.h"
#include "base/TimeSizeText.h"
#include "cli/RunningProgram.h"
#include "runner/ProcessScan.h"
#include "support/EngineHome.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {

// Takes the list by value, so that putting the program's path in front leaves the caller's
// arguments as they were.
ProgramResult Cli(std::vector<std::string> args)
{
    args.insert(args.begin(), CLIPFORGE_CLI);
    return RunProgram(args);
}

// One entry per stream, in the file's order. A failed ffprobe comes back as a single entry with
// its error text, so a comparison with the expected streams fails and prints the reason. The tests
// use this also to tell whether a file can be read at all.
std::vector<std::string> StreamsOf(const std::string& path)
{
    const ProgramResult probe =
        RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", path});
    return probe.exitCode == 0 ? SplitLines(probe.out) : std::vector<std::string>{"ffprobe failed: " + probe.err};
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Adds nothing to EngineHomeTest; it gives these tests a suite name of their own.
class CliConvertTest : public EngineHomeTest {};

}  // namespace

// A batch with a bad file in the middle: the text file fails, the clip after it is still
// converted, and one failure is enough for exit code 1.
TEST_F(CliConvertTest, ConvertsAsTheDryRunPlannedAndReportsEveryFile)
{
    // Takes the name the first clip would get, so that its output has to go to "a(1).mp4". The
    // content is compared at the end to show that the file was not overwritten.
    WriteFile(out + "/a.mp4", "someone's file");
    const std::vector<std::string> files = {*clips / "a.mp4", *clips / "notes.txt", *clips / "b.mkv"};
    std::vector<std::string> args = {"--preset", "iPod MPEG-4 Video (.mp4)", "--output", out};
    args.insert(args.end(), files.begin(), files.end());

    // Planned before the real run, while the output folder is in the state that run will meet.
    // Afterwards the names would be taken and the plan would differ.
    std::vector<std::string> dryArgs = args;
    dryArgs.push_back("--dry-run");
    const std::vector<std::string> planned = SplitLines(Cli(dryArgs).out);
    // One planned line per source, the text file included. It is an ASSERT since the loop below
    // indexes `planned` by source.
    ASSERT_EQ(planned.size(), 3u);

    const ProgramResult result = Cli(args);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    // Progress, results and the summary all go to standard error.
    EXPECT_EQ(result.out, "");
    const std::string& err = result.err;

    const char* names[] = {"a.mp4", "notes.txt", "b.mkv"};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        const std::string tag = "[" + std::to_string(i + 1) + "/3] " + names[i];
        // The progress line shows the same estimate as the dry run.
        const std::string estimate = SplitTabs(planned[i])[0];
        EXPECT_TRUE(Contains(err, tag + "  0%  elapsed 00:00:00  remaining 00:00:00  0KB of " + estimate + "\n")) << err;
        // The output path is the last quoted argument of the planned line: the text after the last
        // space and quote, less the closing quote. A line ending in ` "/out/a(1).mp4"` gives
        // /out/a(1).mp4.
        const std::string plannedOutput = planned[i].substr(planned[i].rfind(" \"") + 2, std::string::npos);
        const std::string output = plannedOutput.substr(0, plannedOutput.size() - 1);
        if (i == 1) {
            EXPECT_TRUE(Contains(err, tag + ": failed: ")) << err;
            const std::string reason = err.substr(err.find(tag + ": failed: "));
            EXPECT_TRUE(Contains(reason.substr(0, reason.find('\n')), "notes.txt")) << "the engine's own words: " << reason;
            EXPECT_FALSE(Exists(output));
        } else {
            // The size is worked out anew from the file on disk, so the line must report the
            // finished output and not the estimate.
            EXPECT_TRUE(Contains(err, tag + ": done, " + FormatByteSize(FileSizeOf(output)) + " -> " + output + "\n"))
                << err;
            EXPECT_EQ(StreamsOf(output), (std::vector<std::string>{"video", "audio"}));
        }
    }
    EXPECT_EQ(ReadFile(out + "/a.mp4"), "someone's file");
    EXPECT_TRUE(Exists(out + "/a(1).mp4"));
    EXPECT_EQ(SplitLines(err).back(), "2 of 3 files converted, 1 failed.");
}

TEST_F(CliConvertTest, AllConvertedExitsZero)
{
    // The preset is given by its index here, by its name in the test above; the program takes
    // both.
    const ProgramResult result = Cli({"--preset", "0", "--output", out, *clips / "a.mp4", *clips / "b.mkv"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(SplitLines(result.err).back(), "2 of 2 files converted.");
    EXPECT_EQ(scan::Entries(out).size(), 2u);
}

// Three ways of being stopped end alike: exit code 130 for each signal, not 128 plus its number,
// which would be 143 for SIGTERM and 129 for SIGHUP. The engine and its ffmpeg must be gone, the
// partial output must be readable and the second file must not have been started.
TEST_F(CliConvertTest, StopSignalAbortsTheEngineAndExits130)
{
    // Orphans would be handed to us: a stray engine or ffmpeg shows as our child.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    struct Case {
        const char* name;
        int signal;
        bool terminal;
    };
    for (const Case& c : {Case{"Ctrl-C on a terminal", SIGINT, true}, Case{"SIGTERM into a pipe", SIGTERM, false},
                          Case{"terminal closed (SIGHUP)", SIGHUP, false}}) {
        SCOPED_TRACE(c.name);
        // `theirs` is the end the program writes to, `ours` the end its text is read from.
        int ours = -1, theirs = -1;
        if (c.terminal) {
            // A terminal is needed for this case because the program draws differently there:
            // updates are redrawn in place, while a pipe gets plain lines.
            ASSERT_TRUE(OpenTerminal(ours, theirs));
        } else {
            int fds[2];
            ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
            ours = fds[0];
            theirs = fds[1];
        }
        // The case before leaves its partial output behind. If it stayed, the wait below would see
        // a size above 0 at once, and this run would have to write under another name.
        const std::string output = out + "/long.mp4";
        ::unlink(output.c_str());
        // The short clip is queued behind the long one only to show that a stop starts nothing
        // more.
        RunningProgram cli({"--preset", "0", "--output", out, LongClip(), *clips / "a.mp4"}, theirs, ours);
        ASSERT_TRUE(cli.spawned);
        // Running for more than a second, with a progress update shown and output written.
        ASSERT_TRUE(WaitUntil([&] { return Contains(cli.Text(), "elapsed 00:00:01") && FileSizeOf(output) > 0; }))
            << cli.Text();
        // The engine is the program's one direct child; ffmpeg is the engine's child and is found
        // through the process group instead.
        const std::vector<scan::ProcInfo> engines = scan::ChildrenOf(cli.pid);
        ASSERT_EQ(engines.size(), 1u) << scan::Describe(engines);
        // Noted while the engine runs, since the group number is what finds leftovers once it has
        // gone. The engine leads a group of its own, so the number equals its pid.
        const pid_t group = engines[0].pgid;
        EXPECT_EQ(group, engines[0].pid);
        EXPECT_GE(scan::GroupMembers(group).size(), 2u) << "the engine and its ffmpeg";

        // Sent to the program's pid alone, in the terminal case too, where a typed Ctrl-C would go
        // to the whole foreground process group. Stopping the engine is thus left to the program.
        ASSERT_EQ(::kill(cli.pid, c.signal), 0);
        EXPECT_EQ(cli.Finish(), 130);
        // Asked straight after the exit, with no waiting: the program has to see the engine and
        // ffmpeg off before it ends itself. The next check covers a process that left the group,
        // which would have been handed to this one.
        EXPECT_EQ(scan::GroupMembers(group).size(), 0u) << scan::Describe(scan::GroupMembers(group));
        EXPECT_EQ(scan::ChildrenOf(::getpid()).size(), 0u) << scan::Describe(scan::ChildrenOf(::getpid()));
        EXPECT_GT(FileSizeOf(output), 0) << "the partial output stays";
        // ffmpeg got one signal, not one from us and one from the engine: the file plays.
        EXPECT_EQ(StreamsOf(output), (std::vector<std::string>{"video", "audio"}));
        EXPECT_FALSE(Exists(out + "/a.mp4")) << "no file starts after a stop";

        const std::string text = cli.Text();
        EXPECT_TRUE(Contains(text, "[1/2] long.avi: aborted, partial output left at " + output)) << text;
        EXPECT_TRUE(Contains(text, "Stopped: 0 of 2 files converted.")) << text;
        if (c.terminal) {
            // Redrawn in place: the updates share one line, each fits the 60 columns.
            const std::string first = text.substr(0, text.find("aborted"));
            EXPECT_EQ(first.find('\n'), std::string::npos) << "progress updates must not start new lines";
            size_t draws = 0;
            // Each redraw starts with a carriage return and the code that clears to the line's
            // end, four bytes in all. A draw runs from there to the next carriage return, or to
            // the end of the text when none follows.
            for (size_t at = first.find("\r\033[K"); at != std::string::npos; at = first.find("\r\033[K", at + 1)) {
                const std::string draw = first.substr(at + 4, first.find('\r', at + 4) - at - 4);
                // Other pieces are passed over, such as the start of the result line, which was
                // cut off at "aborted".
                if (Contains(draw, "elapsed")) {
                    ++draws;
                    // Strictly less than 60, so the last column stays free and the terminal has no
                    // cause to wrap the line. For this plain ASCII text bytes and columns are the
                    // same.
                    EXPECT_LT(draw.size(), 60u) << draw;
                }
            }
            // Without this the loop could find no update at all and still pass.
            EXPECT_GE(draws, 1u) << text;
            EXPECT_TRUE(Contains(first, "[1/2] long.avi  0%  elapsed 00:00:00")) << first;
        } else {
            // Into a pipe the updates are still written, but without the codes that redraw a line.
            EXPECT_TRUE(Contains(text, "%  elapsed 00:00:01  remaining ")) << text;
            EXPECT_FALSE(Contains(text, "\033[K")) << "no terminal codes into a pipe";
        }
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// Looks for fragments rather than the whole text, so the help can be reworded around them. What
// must stay are the usage, the stop key with its exit code, the engine's name, the meaning of 0
// jobs and the name pattern of the hidden files.
TEST_F(CliConvertTest, HelpExplainsConverting)
{
    const ProgramResult result = Cli({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    for (const char* part : {"--preset NAME|INDEX --output DIR", "[--jobs N] [--skip-existing] FILE...", "Ctrl-C",
                             "130", "cfengine", "0: as many as suit the", "hidden .clipforge-*.converting"})
        EXPECT_TRUE(Contains(result.out, part)) << part;
}

// SIGKILL cannot be caught, so the program gets no chance to stop its engine. The engine must end
// without being told and still leave a file that can be read.
TEST_F(CliConvertTest, CallerKilledTakesTheEngineAlongAndLeavesAPlayableFile)
{
    // Orphans would be handed to us: a stray engine or ffmpeg shows as our child.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const std::string output = out + "/long.mp4";
    RunningProgram cli({"--preset", "0", "--output", out, LongClip()}, fds[1], fds[0]);
    ASSERT_TRUE(cli.spawned);
    // Past ffmpeg's start-up (a stop during it leaves no file to play, whoever stops it).
    ASSERT_TRUE(WaitUntil([&] {
        return Contains(cli.Text(), "elapsed 00:00:01") && FileSizeOf(output) > 0 &&
               scan::ChildrenOf(cli.pid).size() == 1;
    }));
    // Has to be read before the kill: afterwards the engine has another parent and can no longer
    // be found through the program's pid.
    const pid_t group = scan::ChildrenOf(cli.pid)[0].pgid;
    ASSERT_GE(scan::GroupMembers(group).size(), 2u) << "the engine and its ffmpeg";

    ASSERT_EQ(::kill(cli.pid, SIGKILL), 0);
    // Finish gives -1 here, where a signal ended the program and there is no exit code.
    EXPECT_EQ(cli.Finish(), -1);
    // Nobody waits for the engine now, so it gets up to ten seconds. Orphans become children of
    // this process and stay as zombies until the loop below reaps them, so the question is whether
    // members are living, not whether the group is empty.
    EXPECT_TRUE(WaitUntil([&] { return scan::Living(scan::GroupMembers(group)).empty(); }, std::chrono::seconds(10)))
        << scan::Describe(scan::GroupMembers(group));
    // Reap what was handed to us.
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    EXPECT_EQ(StreamsOf(output), (std::vector<std::string>{"video", "audio"})) << "the partial file plays";
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST_F(CliConvertTest, StopWhileProbingExits130)
{
    // Enough files that probing them takes a while.
    std::vector<std::string> args = {"--preset", "0", "--output", out};
    // Links to a single clip: 3000 paths to probe at almost no cost in disk space or set-up time.
    for (int i = 0; i < 3000; ++i) {
        const std::string link = home / ("clip" + std::to_string(i) + ".mp4");
        ASSERT_EQ(::symlink((*clips / "a.mp4").c_str(), link.c_str()), 0);
        args.push_back(link);
    }
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    RunningProgram cli(args, fds[1], fds[0]);
    ASSERT_TRUE(cli.spawned);
    // Once the stop signals are taken, not before (the default would just end it).
    ASSERT_TRUE(WaitUntil([&] {
        // The SigBlk line holds the blocked signals as a hexadecimal mask in which signal n is bit
        // n - 1. SIGTERM is 15, so its bit is 0x4000; a mask of 4003 blocks SIGHUP, SIGINT and
        // SIGTERM. The 7 skips the label, and stoull skips the tab after it. A status without the
        // label just means another try.
        const std::string status = ReadFile("/proc/" + std::to_string(cli.pid) + "/status");
        const auto at = status.find("SigBlk:");
        return at != std::string::npos && (std::stoull(status.substr(at + 7), nullptr, 16) & (1ull << (SIGTERM - 1)));
    }));
    ASSERT_EQ(::kill(cli.pid, SIGTERM), 0);
    EXPECT_EQ(cli.Finish(), 130);
    // The whole text, not a part of it: a stop during probing shows no progress and no line for
    // any file.
    EXPECT_EQ(cli.Text(), "Stopped: 0 of 3000 files converted.\n");
    EXPECT_EQ(scan::Entries(out).size(), 0u);
}

// Separate processes want the same name at the same time, and none knows of the others. Each must
// end up with a file of its own, with nothing overwritten or failed.
TEST_F(CliConvertTest, ParallelRunsIntoOneFolderAllConvertUnderTheirOwnNames)
{
    constexpr int kRuns = 4;
    std::vector<std::unique_ptr<RunningProgram>> runs;
    // Every run is started before the first is waited for, so that they overlap. O_CLOEXEC matters
    // here: without it a later run could inherit the pipe ends of earlier ones and hold those
    // pipes open.
    for (int i = 0; i < kRuns; ++i) {
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        runs.push_back(std::make_unique<RunningProgram>(
            std::vector<std::string>{"--preset", "0", "--output", out, *clips / "a.mp4"}, fds[1], fds[0]));
    }
    for (auto& run : runs) {
        EXPECT_EQ(run->Finish(), 0) << run->Text();
    }
    std::vector<std::string> names = scan::Entries(out);
    // Which run gets which name is open, so only the set is compared. "(" sorts before "." in
    // ASCII, which puts "a.mp4" last.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a(1).mp4", "a(2).mp4", "a(3).mp4", "a.mp4"}));
    for (const std::string& name : names)
        EXPECT_EQ(StreamsOf(out + "/" + name), (std::vector<std::string>{"video", "audio"})) << name;
}

// Here the engine dies while the program lives on. The loss counts against the file being
// converted, and the batch goes on to the next one.
TEST_F(CliConvertTest, KilledEngineIsNamedWithThePartialFile)
{
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const std::string output = out + "/long.mp4";
    RunningProgram cli({"--preset", "0", "--output", out, LongClip(), *clips / "a.mp4"}, fds[1], fds[0]);
    ASSERT_TRUE(cli.spawned);
    // The child count is part of the wait because the next line takes the first child without
    // looking.
    ASSERT_TRUE(WaitUntil([&] { return FileSizeOf(output) > 0 && scan::ChildrenOf(cli.pid).size() == 1; }));
    // Hits the engine alone, not its group, so its ffmpeg is not killed by this signal.
    ASSERT_EQ(::kill(scan::ChildrenOf(cli.pid)[0].pid, SIGKILL), 0);
    EXPECT_EQ(cli.Finish(), 1);
    const std::string text = cli.Text();
    // Killed outright, the engine could not have the MP4 finished: the partial file would
    // not play, and as it is the batch's own it is removed.
    EXPECT_TRUE(Contains(text, "[1/2] long.avi: failed: the engine was stopped from outside (Killed); the partial "
                               "output could not be played and was removed\n"))
        << text;
    EXPECT_FALSE(Exists(output));
    EXPECT_TRUE(Contains(text, "[2/2] a.mp4: done, ")) << text;
    EXPECT_EQ(SplitLines(text).back(), "1 of 2 files converted, 1 failed.");
}

// Names that could break a line, a terminal or the argument text are run through --probe,
// --dry-run and a real conversion. The file on disk keeps the name's own bytes; the escaping is
// for what is shown.
TEST_F(CliConvertTest, OddNamesConvertAndEveryLineShowsThemEscaped)
{
    struct Case {
        const char* what;
        std::string name;     // of the source
        std::string shown;    // how lines show its title
        bool takenFirst;      // the plain output name exists already
        std::string quoted;   // how --dry-run shows it between quotes, when not as `shown`
    };
    // 251 and 4 make 255 bytes, the longest name common Linux file systems take. The output with
    // ".mp4" just fits, but "(1)" would make it 258, so the twin's title has to be shortened.
    const std::string longTitle(251, 'x');  // with ".mkv": a 255-byte name
    const Case cases[] = {
        {"Latin-1 bytes", "caf\xe9 cr\xe8me.mkv", "caf\\xe9 cr\\xe8me", false, ""},
        {"line break, tab, escape", "two\nlines\tand \x1b[31mred.mkv", "two\\nlines\\tand \\e[31mred", false, ""},
        {"255 bytes, plain", longTitle + ".mkv", longTitle, false, ""},
        {"255 bytes, its (1) twin", longTitle + ".mkv", longTitle, true, ""},
        // Between the quotes of the argument text \" is a quote and \\ a backslash of the
        // name, so the text cannot read as other arguments than the run passes.
        {"double quotes, backslash", "say \"hi\" -y \\.mkv", "say \"hi\" -y \\\\", false,
         "say \\\"hi\\\" -y \\\\"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Source and output folders of its own for each case, so the count of made files is not
        // disturbed by the cases before.
        const std::string folder = home / ("src" + std::to_string(n));
        const std::string outFolder = out + "/" + std::to_string(n++);
        MakeFolder(folder);
        MakeFolder(outFolder);
        const std::string source = folder + "/" + c.name;
        ASSERT_EQ(::symlink((*clips / "b.mkv").c_str(), source.c_str()), 0);
        // What the output is called when nothing has to change: the last four bytes, ".mkv", give
        // way to ".mp4".
        const std::string plain = outFolder + "/" + c.name.substr(0, c.name.size() - 4) + ".mp4";
        if (c.takenFirst)
            WriteFile(outFolder + "/" + std::string(251, 'x') + ".mp4", "someone's");

        const ProgramResult probe = Cli({"--probe", source});
        // Comes before the real run, so that both find the same names free.
        const ProgramResult dry = Cli({"--preset", "0", "--output", outFolder, "--dry-run", source});
        const ProgramResult run = Cli({"--preset", "0", "--output", outFolder, source});
        EXPECT_EQ(probe.exitCode, 0) << probe.err;
        EXPECT_EQ(dry.exitCode, 0) << dry.err;
        EXPECT_EQ(run.exitCode, 0) << run.err;

        // The output, under a name the file system takes.
        const std::vector<std::string> made = scan::Entries(outFolder);
        ASSERT_EQ(made.size(), c.takenFirst ? 2u : 1u);
        std::string output;
        // Where a file was put there beforehand, its content tells it from the converted one. The
        // name cannot be relied on, since the new one was shortened.
        for (const std::string& name : made)
            if (!c.takenFirst || ReadFile(outFolder + "/" + name) != "someone's")
                output = outFolder + "/" + name;
        EXPECT_EQ(StreamsOf(output), (std::vector<std::string>{"video", "audio"}));
        // Less the folder and the slash, this is the length of the name alone, in bytes.
        EXPECT_LE(output.size() - outFolder.size() - 1, 255u);
        const std::string quoted = c.quoted.empty() ? c.shown : c.quoted;
        // The exact name is checked only for the short cases; for the long ones the length limit
        // above is what counts.
        if (c.name.size() < 200) {
            EXPECT_EQ(output, plain);
            EXPECT_TRUE(Contains(dry.out, " \"" + outFolder + "/" + quoted + ".mp4\"\n")) << dry.out;
        }

        // One line per line output, each free of control characters and raw bytes.
        EXPECT_EQ(SplitLines(probe.out).size(), 1u) << probe.out;
        EXPECT_EQ(SplitLines(dry.out).size(), 1u) << dry.out;
        // Tab-separated cells: the path, then the length, width and height of the linked clip.
        EXPECT_TRUE(Contains(probe.out, folder + "/" + c.shown + ".mkv\t00:00:01\t320\t180\t")) << probe.out;
        EXPECT_TRUE(Contains(dry.out, "-i \"" + folder + "/" + quoted + ".mkv\" ")) << dry.out;
        const std::vector<std::string> lines = SplitLines(run.err);
        // At least a progress line, the result and the summary. Every line but the last must begin
        // with the file's tag, so a raw line break in a name would show up as a line without it.
        ASSERT_GE(lines.size(), 3u) << run.err;
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            EXPECT_EQ(lines[i].compare(0, 6, "[1/1] "), 0) << lines[i];
        EXPECT_EQ(lines.back(), "1 of 1 files converted.");
        EXPECT_TRUE(Contains(run.err, "[1/1] " + c.shown + ".mkv: done, ")) << run.err;
        for (const std::string& text : {probe.out, dry.out, run.err})
            for (unsigned char ch : text)
                EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch != 0x7f && ch < 0x80) || c.name.size() > 200 ||
                            (ch == '\t' && &text != &run.err))
                    << "raw byte " << int(ch) << " in " << text;
    }
}

// A fault of the installation is not the fault of a file: it ends the batch with exit code 1 and
// one line that says what is wrong and where to set it right, however many files were waiting.
TEST_F(CliConvertTest, MissingPiecesAreNamedOnce)
{
    // An empty folder that stands in as the whole PATH, so that no ffmpeg can be found there.
    const std::string noTools = home / "no-tools";
    MakeFolder(noTools);
    struct Case {
        const char* what;
        std::function<void()> breakIt;
        std::vector<const char*> says;  // all in the one line that names it
        int exitCode;
    };
    const std::string engine = EnginePath();
    const std::string library = home / "libmediainfo-missing.so";
    // Run from its build folder the program would fall back on the engine built there;
    // a copy elsewhere, with no engine beside it, has none.
    const std::string elsewhere = home / "elsewhere/clipforge-cli";
    MakeFolder(home / "elsewhere");
    // Copied here, before any case replaces PATH, because cp itself is looked up there.
    ASSERT_EQ(RunProgram({"cp", CLIPFORGE_CLI, elsewhere}).exitCode, 0);
    // Declared ahead of the cases because the first one's breakIt changes it through a reference.
    std::string program;
    const Case cases[] = {
        {"engine missing", [&] { ::unlink(engine.c_str()); program = elsewhere; },
         {"conversion engine is missing", "scripts/run.sh"}, 1},
        {"media library missing", [&] { ::setenv("CLIPFORGE_MEDIAINFO_LIBRARY", library.c_str(), 1); },
         {"libmediainfo-missing.so", "CLIPFORGE_MEDIAINFO_LIBRARY"}, 1},
        {"ffmpeg missing", [&] { ::setenv("PATH", noTools.c_str(), 1); }, {"ffmpeg not found", "CLIPFORGE_FFMPEG"}, 1},
    };
    // With two jobs at once, both running ones meet the same fault: still said once.
    for (const Case& c : cases) {
        for (const char* jobs : {"1", "2"}) {
            SCOPED_TRACE(std::string(c.what) + ", --jobs " + jobs);
            // PATH is given the value it has already: the guard is there to put it back at the end
            // of the round, after breakIt may have replaced it.
            ScopedEnv path("PATH", std::getenv("PATH"));
            ScopedEnv lib("CLIPFORGE_MEDIAINFO_LIBRARY", "");
            ScopedEnv ffmpeg("CLIPFORGE_FFMPEG", "");
            ::unlink(engine.c_str());
            // The engine is put in place afresh for each round, since the first case removes it.
            // This and the reset of `program` must come before breakIt, or they would undo the
            // fault.
            InstallEngine();
            program = CLIPFORGE_CLI;
            c.breakIt();
            // Three files, one more than the most jobs, so that one is still waiting when both
            // running ones meet the fault.
            const ProgramResult result = RunProgram({program, "--preset", "0", "--output", out, "--jobs", jobs,
                                                     *clips / "a.mp4", *clips / "b.mkv", *clips / "a.mp4"});
            EXPECT_EQ(result.exitCode, c.exitCode);
            // Collects the lines with the case's first phrase. There must be exactly one, and the
            // other phrases must be in that same line.
            std::vector<std::string> naming;
            for (const std::string& line : SplitLines(result.err)) {
                EXPECT_FALSE(Contains(line, ": failed")) << "no file is to blame: " << line;
                if (Contains(line, c.says[0]))
                    naming.push_back(line);
            }
            ASSERT_EQ(naming.size(), 1u) << result.err;
            for (const char* part : c.says)
                EXPECT_TRUE(Contains(naming[0], part)) << naming[0];
            // No output and no leftover, which also means that the next round starts with an empty
            // folder.
            EXPECT_EQ(scan::Entries(out).size(), 0u);
        }
    }
}

// A program run from its build folder may use the engine built there, but only when the data
// folder has none, and it says so.
TEST_F(CliConvertTest, FromItsBuildFolderTheBuiltEngineStandsInForAMissingOne)
{
    const std::string note =
        "clipforge-cli: no engine in the data folder; using the engine of the build tree: " CLIPFORGE_ENGINE;
    struct Case {
        const char* what;
        std::function<void()> prepare;
        bool noted;
    };
    // The order matters: the first case needs the engine still installed, the second removes it,
    // and the third empties the whole data home. Nothing is put back in between.
    const Case cases[] = {
        {"the data folder's engine comes first", [] {}, false},
        {"no engine in the data folder", [&] { ::unlink(EnginePath().c_str()); }, true},
        {"an empty data home", [&] { RunProgram({"rm", "-rf", "--", home / "data"}); MakeFolder(home / "data"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for every round, so the outputs are "a.mp3" and "b.mp3" each time and not
        // numbered twins.
        RunProgram({"rm", "-rf", "--", out});
        MakeFolder(out);
        c.prepare();
        const ProgramResult result = Cli({"--preset", "MP3 (.mp3)", "--output", out, *clips / "a.mp4", *clips / "b.mkv"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const std::vector<std::string> lines = SplitLines(result.err);
        // Said once for the batch, not once for each of the two files.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), note), c.noted ? 1 : 0) << result.err;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "2 of 2 files converted.");
        for (const char* name : {"a.mp3", "b.mp3"})
            EXPECT_EQ(StreamsOf(out + "/" + name), std::vector<std::string>{"audio"}) << name;
        // The build's engine is used where it stands, never copied into the data folder.
        EXPECT_EQ(Exists(EnginePath()), !c.noted);
    }
}

// DV is pictures with sound in every frame: a song gets a black picture, and how far
// that picture ran ahead of the sound used to depend on the cores and how busy they
// were. The same song makes the same file on one core, on all, and with every core
// busy, and the picture ends with the sound.
TEST_F(CliConvertTest, SongsIntoDvAreTheSameFilesOnOneCoreOnAllAndWhenBusy)
{
    // An MP3, and two FLAC tracks in Matroska, whose times are rounded to milliseconds.
    const std::string mp3 = home / "song.mp3", mka = home / "tracks.mka";
    // 3.03 seconds is no whole number of frames: at PAL's 25 a second it is 75.75. The picture
    // therefore cannot match the sound exactly and its end has to be settled.
    RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=3.03", "-ac", "2", "-c:a", "libmp3lame", mp3});
    RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=330:duration=4.2", "-f", "lavfi", "-i",
               "sine=frequency=550:duration=4.2", "-map", "0", "-map", "1", "-c:a", "flac", "-metadata:s:a:0",
               "language=eng", "-metadata:s:a:1", "language=fra", mka});

    struct Case {
        const char* what;
        // Put in front of the command line. taskset binds the program to the first core, and the
        // engine and ffmpeg inherit that.
        std::vector<std::string> prefix;
        bool busy;
    };
    // The one-core run comes first because its file is the one the other two are compared with.
    const Case cases[] = {
        {"one core", {"taskset", "-c", "0"}, false},
        {"all cores", {}, false},
        {"every core busy", {}, true},
    };
    int runs = 0;
    for (const std::string& song : {mp3, mka}) {
        for (const char* preset : {"Apple DV NTSC (.dv)", "Apple DV PAL (.dv)"}) {
            // Measured rather than taken from the sine's length, since coding to MP3 can change
            // the length a little.
            const double songSeconds = std::stod(
                RunProgram({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", song}).out);
            const std::string name = song.substr(song.rfind('/') + 1);
            const std::string dv = name.substr(0, name.rfind('.')) + ".dv";
            // Starts empty for each song and preset, so files are compared only within the three
            // cases.
            std::string first;
            for (const Case& c : cases) {
                SCOPED_TRACE(song + ", " + preset + ", " + c.what);
                const std::string folder = out + "/" + std::to_string(runs++);
                MakeFolder(folder);
                std::vector<std::string> args = c.prefix;
                for (const std::string& a : {std::string(CLIPFORGE_CLI), std::string("--preset"), std::string(preset),
                                             std::string("--output"), folder, song})
                    args.push_back(a);
                ProgramResult result;
                {
                    // The load lasts just for the conversion: the inner braces end it before
                    // ffprobe runs and the files are read.
                    std::unique_ptr<BusyCores> busy(c.busy ? new BusyCores : nullptr);
                    result = RunProgram(args);
                }
                ASSERT_EQ(result.exitCode, 0) << result.err;
                const std::string output = folder + "/" + dv;
                const ProgramResult streams = RunProgram({"ffprobe", "-v", "error", "-show_entries",
                                                          "stream=codec_type,duration", "-of", "csv=p=0", output});
                const std::vector<std::string> lines = SplitLines(streams.out);
                // One picture and one sound, also for the Matroska song with its two tracks.
                ASSERT_EQ(lines.size(), 2u) << streams.out << streams.err;
                for (const std::string& line : lines) {
                    const std::vector<std::string> cells = Split(line, ',');
                    ASSERT_EQ(cells.size(), 2u) << line;
                    // A little more than one frame, which lasts 0.040 seconds in PAL and about
                    // 0.033 in NTSC.
                    EXPECT_NEAR(std::stod(cells[1]), songSeconds, 0.05) << line << ": ends with the sound";
                }
                const std::string bytes = ReadFile(output);
                // Compared byte for byte. EXPECT_TRUE on the comparison, unlike EXPECT_EQ, does
                // not print two whole DV files when they differ.
                if (first.empty())
                    first = bytes;
                else
                    EXPECT_TRUE(bytes == first) << "differs from the one-core file";
            }
        }
    }
}
