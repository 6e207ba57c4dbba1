// The engine runner with the real engine (cfengine, linked into the test's own data
// folder) on clips that ffmpeg makes at test time.
#include <gtest/gtest.h>

#include <climits>
#include <condition_variable>
#include <future>
#include <mutex>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

#include "conversion/CEngineRunner.h"
#include "conversion/JobCommandLine.h"
#include "conversion/JobProgress.h"
#include "platform/Messages.h"
#include "profiles/CMediaProfile.h"
#include "runner/ProcessScan.h"
#include "support/EngineHome.h"
#include "support/TestSupport.h"

using namespace testsupport;
using State = EngineJob::State;

namespace {

struct Shown {
    std::string text, caption;
    bool operator==(const Shown& o) const { return text == o.text && caption == o.caption; }
};
std::ostream& operator<<(std::ostream& out, const Shown& m) { return out << m.caption << ": " << m.text; }

const Shown kEngineMissing{
    "Failed to load engine, error code -1003. Installation may be corrupted, please try to re-install Clipforge",
    "Clipforge"};
const Shown kLoadFailed{
    "Failed to load engine, error code -1009. Installation may be corrupted, please try to re-install the program",
    "Converter"};
const Shown kDataFolderFailed{"Failed to create data folder", "Brevonix Clipforge"};

// Records every message box. In holding mode a box stays open (its dismissal is kept)
// until the test closes it, as a user who has not clicked OK yet.
class RecordingMessages : public platform::IMessages {
public:
    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        std::lock_guard<std::mutex> guard(lock);
        shown.push_back({text, caption});
    }

    void ShowMessageAsync(const std::string& text, const std::string& caption, std::function<void()> dismissed) override
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            shown.push_back({text, caption});
            if (hold) {
                open.push_back(std::move(dismissed));
                changed.notify_all();
                return;
            }
        }
        dismissed();
    }

    void Hold() { hold = true; }
    std::vector<Shown> Messages()
    {
        std::lock_guard<std::mutex> guard(lock);
        return shown;
    }
    bool WaitForOpen(size_t count)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(30), [&] { return open.size() >= count; });
    }
    // Closes the box opened as number `index` (0-based).
    void Dismiss(size_t index)
    {
        std::function<void()> dismissed;
        {
            std::lock_guard<std::mutex> guard(lock);
            dismissed = open.at(index);
        }
        dismissed();
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool hold = false;
    std::vector<Shown> shown;
    std::vector<std::function<void()>> open;
};

std::vector<std::string> StreamsOf(const std::string& path)
{
    const ProgramResult probe =
        RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", path});
    return probe.exitCode == 0 ? SplitLines(probe.out) : std::vector<std::string>{"ffprobe failed: " + probe.err};
}

MediaFile Source(const std::string& path, int width, int height, float seconds)
{
    MediaFile source;
    source.sourcePath = path;
    source.width = width;
    source.height = height;
    source.durationSeconds = seconds;
    return source;
}

// The runner over the suite's clips and a long one, preset 0.
class RunnerTest : public EngineHomeTest {
protected:
    void SetUp() override
    {
        EngineHomeTest::SetUp();
        profile.SetPreset(0);  // iPod MPEG-4 Video (.mp4)
        sources = {Source(*clips / "a.mp4", 320, 240, 1.0f), Source(*clips / "notes.txt", 0, 0, 0.0f),
                   Source(*clips / "b.mkv", 320, 180, 1.0f), Source(*clips / "long.avi", 640, 360, 30.0f)};
    }

    // Runs job `index` to its end and returns it.
    EngineJob RunJob(CEngineRunner& runner, int index)
    {
        EXPECT_TRUE(runner.StartJob(index));
        // Busy from the start until the job has ended (a quick failure may be over already).
        if (!runner.IsEngineBusy()) {
            EXPECT_TRUE(runner.RunningJob().Ended()) << "a started job read idle before it ended";
        }
        EXPECT_TRUE(runner.WaitForJobEnd(std::chrono::steady_clock::now() + std::chrono::minutes(2)));
        ExpectIdle(runner);
        return runner.RunningJob();
    }

    static void ExpectIdle(const CEngineRunner& runner)
    {
        EXPECT_FALSE(runner.IsEngineBusy());
        EXPECT_FALSE(runner.HasEngineProcess());
        EXPECT_FALSE(runner.HasWaitThread());
        EXPECT_EQ(scan::ChildrenOf(::getpid()).size(), 0u) << scan::Describe(scan::ChildrenOf(::getpid()));
    }

    CMediaProfile profile;
    std::vector<MediaFile> sources;
    RecordingMessages messages;
};

}  // namespace

TEST_F(RunnerTest, BatchReportsEveryFileAsItEnded)
{
    CEngineRunner runner(sources, profile, out, messages);
    const EngineJob one = RunJob(runner, 0);
    const EngineJob notes = RunJob(runner, 1);
    const EngineJob two = RunJob(runner, 2);

    EXPECT_EQ(one.state, State::Converted);
    EXPECT_EQ(one.outputPath, out + "/a.mp4");
    EXPECT_TRUE(one.engineEnd.Succeeded());
    EXPECT_EQ(StreamsOf(one.outputPath), (std::vector<std::string>{"video", "audio"}));
    EXPECT_EQ(two.state, State::Converted);
    EXPECT_EQ(two.outputPath, out + "/b.mp4");
    EXPECT_EQ(StreamsOf(two.outputPath), (std::vector<std::string>{"video", "audio"}));

    // The engine's verdict on the text file reaches the job: how it ended and its words.
    EXPECT_EQ(notes.state, State::Failed);
    EXPECT_EQ(notes.sourcePath, *clips / "notes.txt");
    EXPECT_EQ(notes.engineEnd.kind, platform::ProcessEnd::Kind::Exited);
    EXPECT_NE(notes.engineEnd.exitStatus, 0);
    EXPECT_NE(notes.lastErrorLine.find("notes.txt"), std::string::npos) << notes.lastErrorLine;
    EXPECT_FALSE(Exists(notes.outputPath)) << "a failed run leaves no output behind";

    EXPECT_EQ(messages.Messages(), std::vector<Shown>{});
}

TEST_F(RunnerTest, StartJobRefusesIndexesOutsideTheList)
{
    CEngineRunner runner(sources, profile, out, messages);
    const size_t threads = scan::Threads();
    const int count = static_cast<int>(sources.size());
    for (int index : {-1, count, count + 1, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(runner.StartJob(index));
        ExpectIdle(runner);
        EXPECT_EQ(scan::Threads(), threads);
        EXPECT_EQ(runner.RunningJob().state, State::None);
    }
    EXPECT_EQ(messages.Messages(), std::vector<Shown>{});
}

TEST_F(RunnerTest, SecondStartWaitsForTheRunningJob)
{
    LongClip();
    CEngineRunner runner(sources, profile, out, messages);
    ASSERT_TRUE(runner.StartJob(3));
    EXPECT_FALSE(runner.StartJob(0)) << "one job at a time";
    EXPECT_EQ(runner.RunningJob().sourcePath, *clips / "long.avi");
    runner.AbortConversion();
    ExpectIdle(runner);
    EXPECT_EQ(RunJob(runner, 0).state, State::Converted);
}

TEST_F(RunnerTest, LaunchFailuresShowTheCauseThenTheLoadMessageForEveryFile)
{
    const std::string engine = EnginePath();
    const std::string blocker = home / "file";
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        Shown cause;
        int launchError;
    };
    const Case cases[] = {
        {"engine missing", [&] { ::unlink(engine.c_str()); }, kEngineMissing, 0},
        {"engine not executable",
         [&] {
             ::unlink(engine.c_str());
             WriteFile(engine, ReadFile(CLIPFORGE_ENGINE));
             ::chmod(engine.c_str(), 0644);
         },
         {"Fail to start converter engine, please contact support. Error code: 13", "Brevonix Clipforge"}, 13},
        {"data folder cannot be made",
         [&] {
             WriteFile(blocker, "");
             ::setenv("XDG_DATA_HOME", (blocker + "/data").c_str(), 1);
         },
         kDataFolderFailed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::unlink(EnginePath().c_str());
        InstallEngine();
        c.breakIt();

        RecordingMessages shown;
        CEngineRunner runner(sources, profile, out, shown);
        for (int index = 0; index < 3; ++index) {
            const EngineJob job = RunJob(runner, index);
            EXPECT_EQ(job.state, State::NotLaunched);
            EXPECT_EQ(job.launchError, c.launchError);
        }
        EXPECT_EQ(shown.Messages(), (std::vector<Shown>{c.cause, kLoadFailed, c.cause, kLoadFailed, c.cause, kLoadFailed}));
        EXPECT_EQ(scan::Entries(out), std::vector<std::string>{});
    }
}

TEST_F(RunnerTest, DeletedDataFolderIsMadeAgain)
{
    ASSERT_EQ(RunProgram({"rm", "-rf", DataFolder()}).exitCode, 0);
    CEngineRunner runner(sources, profile, out, messages);
    EXPECT_EQ(RunJob(runner, 0).state, State::NotLaunched);
    EXPECT_TRUE(Exists(DataFolder()));
    EXPECT_EQ(messages.Messages(), (std::vector<Shown>{kEngineMissing, kLoadFailed}));

    // Set-up puts the engine back and the same runner converts.
    InstallEngine();
    EXPECT_EQ(RunJob(runner, 0).state, State::Converted);
}

TEST_F(RunnerTest, AbortWhileLaunchingStartsNoEngine)
{
    CEngineRunner runner(sources, profile, out, messages);
    std::mutex lock;
    std::condition_variable changed;
    bool reached = false, release = false;
    runner.SetLaunchObserver([&] {
        std::unique_lock<std::mutex> guard(lock);
        reached = true;
        changed.notify_all();
        changed.wait(guard, [&] { return release; });
    });
    ASSERT_TRUE(runner.StartJob(0));
    {
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(30), [&] { return reached; }));
    }
    // The abort lands while the worker is between its checks and the engine start.
    auto abort = std::async(std::launch::async, [&] { runner.AbortConversion(); });
    EXPECT_TRUE(WaitUntil([&] { return !runner.IsEngineBusy(); }));
    {
        std::lock_guard<std::mutex> guard(lock);
        release = true;
    }
    changed.notify_all();
    ASSERT_EQ(abort.wait_for(std::chrono::seconds(30)), std::future_status::ready);

    ExpectIdle(runner);
    EXPECT_EQ(runner.RunningJob().state, State::Aborted);
    EXPECT_EQ(scan::Entries(out), std::vector<std::string>{}) << "an engine ran for an aborted job";
    EXPECT_EQ(messages.Messages(), std::vector<Shown>{});

    runner.SetLaunchObserver(nullptr);
    EXPECT_EQ(RunJob(runner, 2).state, State::Converted) << "the runner works on after an abort";
}

TEST_F(RunnerTest, AbortWhileRunningStopsTheEngineGroupAtOnce)
{
    LongClip();
    CEngineRunner runner(sources, profile, out, messages);
    ASSERT_TRUE(runner.StartJob(3));
    const std::string output = out + "/long.mp4";
    ASSERT_TRUE(WaitUntil([&] { return FileSizeOf(output) > 0; })) << "the engine never wrote";

    // The engine as it runs: our child, in the data folder, in a group of its own with
    // its ffmpeg, reading nothing.
    const std::vector<scan::ProcInfo> children = scan::ChildrenOf(::getpid());
    ASSERT_EQ(children.size(), 1u) << scan::Describe(children);
    const pid_t engine = children[0].pid;
    const std::string proc = "/proc/" + std::to_string(engine);
    EXPECT_EQ(children[0].pgid, engine);
    EXPECT_EQ(scan::LinkTarget(proc + "/cwd"), DataFolder());
    EXPECT_EQ(scan::LinkTarget(proc + "/fd/0"), "/dev/null");
    EXPECT_EQ(scan::LinkTarget(proc + "/fd/1"), "/dev/null");
    EXPECT_GE(scan::GroupMembers(engine).size(), 2u) << "ffmpeg should run in the engine's group";
    EXPECT_EQ(runner.RunningJob().state, State::Running);
    EXPECT_TRUE(runner.HasEngineProcess());

    runner.AbortConversion();
    EXPECT_EQ(scan::GroupMembers(engine).size(), 0u) << scan::Describe(scan::GroupMembers(engine));
    ExpectIdle(runner);
    const EngineJob job = runner.RunningJob();
    EXPECT_EQ(job.state, State::Aborted);
    EXPECT_NE(job.engineEnd.kind, platform::ProcessEnd::Kind::NotEnded);
    EXPECT_GT(FileSizeOf(output), 0) << "the partial output stays";
    // Only the engine was signalled; its ffmpeg got one signal and wrote the file's end.
    EXPECT_EQ(StreamsOf(output), (std::vector<std::string>{"video", "audio"}));
    EXPECT_EQ(messages.Messages(), std::vector<Shown>{});
}

TEST_F(RunnerTest, AbortWhileAMessageIsOpenDoesNotWaitForIt)
{
    ::unlink(EnginePath().c_str());
    messages.Hold();
    CEngineRunner runner(sources, profile, out, messages);
    ASSERT_TRUE(runner.StartJob(0));
    ASSERT_TRUE(messages.WaitForOpen(1));
    EXPECT_TRUE(runner.IsEngineBusy()) << "the job is not over while its message is open";

    // The GUI thread aborts while the worker waits for the box it raised.
    auto abort = std::async(std::launch::async, [&] { runner.AbortConversion(); });
    ASSERT_EQ(abort.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "abort waited for the box";
    ExpectIdle(runner);
    EXPECT_EQ(runner.RunningJob().state, State::Aborted);
    EXPECT_EQ(messages.Messages(), std::vector<Shown>{kEngineMissing}) << "nothing more after the abort";

    // The next job raises its own box; closing the old one late must not release it.
    ASSERT_TRUE(runner.StartJob(1));
    ASSERT_TRUE(messages.WaitForOpen(2));
    messages.Dismiss(0);
    EXPECT_FALSE(runner.WaitForJobEnd(std::chrono::steady_clock::now() + std::chrono::milliseconds(200)));
    EXPECT_TRUE(runner.IsEngineBusy());
    messages.Dismiss(1);
    ASSERT_TRUE(messages.WaitForOpen(3));
    messages.Dismiss(2);
    ASSERT_TRUE(runner.WaitForJobEnd(std::chrono::steady_clock::now() + std::chrono::seconds(30)));
    ExpectIdle(runner);
    EXPECT_EQ(runner.RunningJob().state, State::NotLaunched);
    EXPECT_EQ(messages.Messages(), (std::vector<Shown>{kEngineMissing, kEngineMissing, kLoadFailed}));
}

TEST_F(RunnerTest, StartAbortCyclesLeaveNothingBehind)
{
    // Orphans of the engine would be handed to us, so a stray ffmpeg shows as a child.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    LongClip();
    // Some runtimes (ThreadSanitizer's) add a helper thread of their own at the first
    // thread start; let that happen before the baseline is taken.
    std::thread([] {}).join();
    const size_t fds = scan::OpenFds();
    const size_t threads = scan::Threads();
    {
        CEngineRunner runner(sources, profile, out, messages);
        for (int cycle = 0; cycle < 200; ++cycle) {
            SCOPED_TRACE(cycle);
            ASSERT_TRUE(runner.StartJob(cycle % 2 == 0 ? 0 : 3));
            // Abort at once, once the engine is started, or once it is writing.
            if (cycle % 3 == 1) {
                ASSERT_TRUE(WaitUntil([&] { return runner.RunningJob().state != State::Launching; }));
            } else if (cycle % 3 == 2) {
                ASSERT_TRUE(WaitUntil([&] {
                    const EngineJob job = runner.RunningJob();
                    return job.Ended() || FileSizeOf(job.outputPath) >= 0;
                }));
            }
            runner.AbortConversion();
            ASSERT_FALSE(runner.IsEngineBusy());
            ASSERT_FALSE(runner.HasEngineProcess());
            ASSERT_FALSE(runner.HasWaitThread());
            ASSERT_EQ(scan::ChildrenOf(::getpid()).size(), 0u) << scan::Describe(scan::ChildrenOf(::getpid()));
        }
    }
    EXPECT_TRUE(WaitUntil([&] { return scan::Threads() == threads; })) << scan::Threads() << " vs " << threads;
    EXPECT_EQ(scan::OpenFds(), fds);
    EXPECT_EQ(scan::ChildrenOf(::getpid()).size(), 0u);
    EXPECT_EQ(messages.Messages(), std::vector<Shown>{});
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST_F(RunnerTest, EngineEndsAreNamedTruly)
{
    // Stand-in engines in the data folder: the runner judges what they leave.
    struct Case {
        const char* what;
        const char* script;  // gets the engine's arguments; $out is the output path
        State state;
        std::string reason;  // the start of the failure reason
        bool partialNamed;
    };
    const Case cases[] = {
        {"status 0, no output", "exit 0", State::Failed, "the engine reported success but left no output", false},
        {"status 0, empty output", ": > \"$out\"", State::Failed, "the engine reported success but left an empty output",
         false},
        {"ended by a signal", "printf 'frame=  12 fps=0.0 size=  1kB time=00:00:00.48\\r' >&2; echo data > \"$out\"; kill -9 $$",
         State::Failed, "the engine was ended by signal 9; partial output left at ", true},
        {"status 0 and a warning",
         "echo data > \"$out\"; echo 'cfengine: warning: the source ends after 1.0 s of its declared 4.0 s' >&2",
         State::Converted, "", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(EnginePath().c_str());
        WriteFile(EnginePath(), std::string("#!/bin/sh\nfor out; do :; done\n") + c.script + "\n");
        ::chmod(EnginePath().c_str(), 0755);
        const std::string folder = out + "/" + std::to_string(n++);
        MakeFolder(folder);
        CEngineRunner runner(sources, profile, folder, messages);
        const EngineJob job = RunJob(runner, 0);
        EXPECT_EQ(job.state, c.state);
        EXPECT_EQ(job.failureReason.compare(0, c.reason.size(), c.reason), 0) << job.failureReason;
        if (c.partialNamed) {
            EXPECT_EQ(job.failureReason, c.reason + job.outputPath);
        }
        if (c.state == State::Converted) {
            EXPECT_EQ(job.warning, "the source ends after 1.0 s of its declared 4.0 s");
        }
    }
}

TEST_F(RunnerTest, TakenNameMovesOnToTheNextFreeOne)
{
    // Another conversion takes the name between the runner's choice and the engine's
    // claim, once or every time.
    struct Case {
        const char* what;
        int takenTimes;
        State state;
        int tries;
        const char* output;
    };
    const Case cases[] = {
        {"taken once", 1, State::Converted, 2, "a(1).mp4"},
        {"taken every time", INT_MAX, State::Failed, CEngineRunner::kOutputNameTries, "a(19).mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = out + "/" + std::to_string(c.takenTimes);
        MakeFolder(folder);
        CEngineRunner runner(sources, profile, folder, messages);
        int taken = 0;
        std::vector<std::string> others;
        runner.SetLaunchObserver([&] {
            if (taken++ < c.takenTimes) {
                others.push_back(ChooseOutputPath(folder, sources[0].sourcePath, ".mp4"));
                WriteFile(others.back(), "someone else's");
            }
        });
        const EngineJob job = RunJob(runner, 0);
        EXPECT_EQ(job.state, c.state) << job.failureReason;
        EXPECT_EQ(job.outputNameTries, c.tries);
        EXPECT_EQ(job.outputPath, folder + "/" + c.output);
        for (const std::string& other : others)
            EXPECT_EQ(ReadFile(other), "someone else's");
        if (c.state == State::Converted) {
            EXPECT_EQ(StreamsOf(job.outputPath), (std::vector<std::string>{"video", "audio"}));
        } else {
            EXPECT_NE(job.failureReason.find("already exists"), std::string::npos) << job.failureReason;
        }
    }
}
