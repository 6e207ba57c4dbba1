// clipforge-cli converting with the real engine (linked into the test's own data folder)
// on clips made by ffmpeg at test time.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <pty.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "conversion/JobProgress.h"
#include "conversion/TimeSizeText.h"
#include "runner/ProcessScan.h"
#include "support/EngineHome.h"
#include "support/TestSupport.h"

using namespace testsupport;

extern char** environ;

namespace {

ProgramResult Cli(std::vector<std::string> args)
{
    args.insert(args.begin(), CLIPFORGE_CLI);
    return RunProgram(args);
}

std::vector<std::string> StreamsOf(const std::string& path)
{
    const ProgramResult probe =
        RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", path});
    return probe.exitCode == 0 ? SplitLines(probe.out) : std::vector<std::string>{"ffprobe failed: " + probe.err};
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// clipforge-cli running in the background, its standard error read by a thread of ours.
class RunningCli {
public:
    // `errorFd`: what the program gets as standard error; `readFd`: our end of it.
    RunningCli(const std::vector<std::string>& args, int errorFd, int readFd) : readFd(readFd)
    {
        std::vector<std::string> argv = args;
        argv.insert(argv.begin(), CLIPFORGE_CLI);
        std::vector<char*> pointers;
        for (std::string& arg : argv)
            pointers.push_back(arg.data());
        pointers.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, errorFd, 2);
        spawned = ::posix_spawn(&pid, CLIPFORGE_CLI, &actions, nullptr, pointers.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(errorFd);
        reader = std::thread([this] {
            char buffer[4096];
            for (;;) {
                const ssize_t n = ::read(this->readFd, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;  // end of the pipe, or EIO once a terminal's last user is gone
                std::lock_guard<std::mutex> guard(lock);
                text.append(buffer, static_cast<size_t>(n));
            }
        });
    }

    ~RunningCli()
    {
        if (spawned && !reaped) {
            ::kill(pid, SIGKILL);
            Finish();
        }
        if (reader.joinable())
            reader.join();
        ::close(readFd);
    }

    std::string Text()
    {
        std::lock_guard<std::mutex> guard(lock);
        return text;
    }

    // Waits for the program to end; its exit status, or -1 when a signal ended it.
    int Finish()
    {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        reaped = true;
        reader.join();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    bool spawned = false;
    pid_t pid = -1;

private:
    int readFd;
    bool reaped = false;
    std::mutex lock;
    std::string text;
    std::thread reader;
};

class CliConvertTest : public EngineHomeTest {};

}  // namespace

TEST_F(CliConvertTest, ConvertsAsTheDryRunPlannedAndReportsEveryFile)
{
    WriteFile(out + "/a.mp4", "someone's file");
    const std::vector<std::string> files = {*clips / "a.mp4", *clips / "notes.txt", *clips / "b.mkv"};
    std::vector<std::string> args = {"--preset", "iPod MPEG-4 Video (.mp4)", "--output", out};
    args.insert(args.end(), files.begin(), files.end());

    std::vector<std::string> dryArgs = args;
    dryArgs.push_back("--dry-run");
    const std::vector<std::string> planned = SplitLines(Cli(dryArgs).out);
    ASSERT_EQ(planned.size(), 3u);

    const ProgramResult result = Cli(args);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(result.out, "");
    const std::string& err = result.err;

    const char* names[] = {"a.mp4", "notes.txt", "b.mkv"};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        const std::string tag = "[" + std::to_string(i + 1) + "/3] " + names[i];
        // The progress line shows the same estimate as the dry run.
        const std::string estimate = SplitTabs(planned[i])[0];
        EXPECT_TRUE(Contains(err, tag + "  0%  elapsed 00:00:00  remaining 00:00:00  0KB of " + estimate + "\n")) << err;
        const std::string plannedOutput = planned[i].substr(planned[i].rfind(" \"") + 2, std::string::npos);
        const std::string output = plannedOutput.substr(0, plannedOutput.size() - 1);
        if (i == 1) {
            EXPECT_TRUE(Contains(err, tag + ": failed: ")) << err;
            const std::string reason = err.substr(err.find(tag + ": failed: "));
            EXPECT_TRUE(Contains(reason.substr(0, reason.find('\n')), "notes.txt")) << "the engine's own words: " << reason;
            EXPECT_FALSE(Exists(output));
        } else {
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
    const ProgramResult result = Cli({"--preset", "0", "--output", out, *clips / "a.mp4", *clips / "b.mkv"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(SplitLines(result.err).back(), "2 of 2 files converted.");
    EXPECT_EQ(scan::Entries(out).size(), 2u);
}

TEST_F(CliConvertTest, MissingEngineGivesBothMessagesForEveryFile)
{
    ::unlink((DataFolder() + "/cfengine").c_str());
    const ProgramResult result = Cli({"--preset", "0", "--output", out, *clips / "a.mp4", *clips / "b.mkv"});
    EXPECT_EQ(result.exitCode, 1);
    std::vector<std::string> finals;
    for (const std::string& line : SplitLines(result.err))
        if (!Contains(line, "%  elapsed "))
            finals.push_back(line);
    const std::string missing =
        "Clipforge: Failed to load engine, error code -1003. Installation may be corrupted, please try to re-install Clipforge";
    const std::string load =
        "Converter: Failed to load engine, error code -1009. Installation may be corrupted, please try to re-install the program";
    EXPECT_EQ(finals, (std::vector<std::string>{missing, load, "[1/2] a.mp4: failed: the engine could not be started",
                                                missing, load, "[2/2] b.mkv: failed: the engine could not be started",
                                                "0 of 2 files converted, 2 failed."}));
    EXPECT_EQ(scan::Entries(out).size(), 0u);
}

TEST_F(CliConvertTest, StopSignalAbortsTheEngineAndExits130)
{
    // Orphans would be handed to us: a stray engine or ffmpeg shows as our child.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    struct Case {
        const char* name;
        int signal;
        bool terminal;
    };
    for (const Case& c : {Case{"Ctrl-C on a terminal", SIGINT, true}, Case{"SIGTERM into a pipe", SIGTERM, false}}) {
        SCOPED_TRACE(c.name);
        int ours = -1, theirs = -1;
        if (c.terminal) {
            winsize size{};
            size.ws_col = 60;
            size.ws_row = 24;
            ASSERT_EQ(::openpty(&ours, &theirs, nullptr, nullptr, &size), 0);
            ::fcntl(ours, F_SETFD, FD_CLOEXEC);
            ::fcntl(theirs, F_SETFD, FD_CLOEXEC);
        } else {
            int fds[2];
            ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
            ours = fds[0];
            theirs = fds[1];
        }
        const std::string output = out + "/long.mp4";
        ::unlink(output.c_str());
        RunningCli cli({"--preset", "0", "--output", out, LongClip(), *clips / "a.mp4"}, theirs, ours);
        ASSERT_TRUE(cli.spawned);
        // Running for more than a second, with a progress update shown and output written.
        ASSERT_TRUE(WaitUntil([&] { return Contains(cli.Text(), "elapsed 00:00:01") && FileSizeOf(output) > 0; }))
            << cli.Text();
        const std::vector<scan::ProcInfo> engines = scan::ChildrenOf(cli.pid);
        ASSERT_EQ(engines.size(), 1u) << scan::Describe(engines);
        const pid_t group = engines[0].pgid;
        EXPECT_EQ(group, engines[0].pid);
        EXPECT_GE(scan::GroupMembers(group).size(), 2u) << "the engine and its ffmpeg";

        ASSERT_EQ(::kill(cli.pid, c.signal), 0);
        EXPECT_EQ(cli.Finish(), 130);
        EXPECT_EQ(scan::GroupMembers(group).size(), 0u) << scan::Describe(scan::GroupMembers(group));
        EXPECT_EQ(scan::ChildrenOf(::getpid()).size(), 0u) << scan::Describe(scan::ChildrenOf(::getpid()));
        EXPECT_GT(FileSizeOf(output), 0) << "the partial output stays";
        EXPECT_FALSE(Exists(out + "/a.mp4")) << "no file starts after a stop";

        const std::string text = cli.Text();
        EXPECT_TRUE(Contains(text, "[1/2] long.avi: aborted, partial output left at " + output)) << text;
        EXPECT_TRUE(Contains(text, "Stopped: 0 of 2 files converted.")) << text;
        if (c.terminal) {
            // Redrawn in place: the updates share one line, each fits the 60 columns.
            const std::string first = text.substr(0, text.find("aborted"));
            EXPECT_EQ(first.find('\n'), std::string::npos) << "progress updates must not start new lines";
            size_t draws = 0;
            for (size_t at = first.find("\r\033[K"); at != std::string::npos; at = first.find("\r\033[K", at + 1)) {
                const std::string draw = first.substr(at + 4, first.find('\r', at + 4) - at - 4);
                if (Contains(draw, "elapsed")) {
                    ++draws;
                    EXPECT_LT(draw.size(), 60u) << draw;
                }
            }
            EXPECT_GE(draws, 1u) << text;
            EXPECT_TRUE(Contains(first, "[1/2] long.avi  0%  elapsed 00:00:00")) << first;
        } else {
            EXPECT_TRUE(Contains(text, "%  elapsed 00:00:01  remaining ")) << text;
            EXPECT_FALSE(Contains(text, "\033[K")) << "no terminal codes into a pipe";
        }
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST_F(CliConvertTest, HelpExplainsConverting)
{
    const ProgramResult result = Cli({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    for (const char* part : {"--preset NAME|INDEX --output DIR FILE...", "Ctrl-C", "130", "cfengine"})
        EXPECT_TRUE(Contains(result.out, part)) << part;
}
