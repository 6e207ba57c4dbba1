// The engine runner with the real engine (cfengine, linked into the test's own data
// folder) on clips that ffmpeg makes at test time.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <condition_variable>
#include <future>
#include <mutex>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

#include "conversion/CEngineRunner.h"
#include "engine/EngineProtocol.h"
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

// Every event the runner emitted, recorded on the worker's thread as it came.
class EventLog {
public:
    // Direct connections make each handler run inside the emit call, on whichever thread emits, so
    // no event loop has to turn for the log to fill. The handlers capture this, so the log has to
    // be alive whenever the runner emits.
    explicit EventLog(CEngineRunner& runner)
    {
        QObject::connect(&runner, &CEngineRunner::JobStarted, &runner, [this](int index, const QString& output) {
            Add("started " + std::to_string(index) + " " + output.toStdString());
        }, Qt::DirectConnection);
        // Three fixed decimals turn the two figures into text a test can compare exactly: 1.5 of 3
        // seconds for job 2 becomes "progress 2 1.500/3.000".
        QObject::connect(&runner, &CEngineRunner::JobProgress, &runner, [this](int index, double done, double total) {
            char text[80];
            std::snprintf(text, sizeof text, "progress %d %.3f/%.3f", index, done, total);
            Add(text);
        }, Qt::DirectConnection);
        // Takes the lock itself instead of calling Add, because std::mutex is not recursive and
        // Add locks it too. The job and its event go in under one lock.
        QObject::connect(&runner, &CEngineRunner::JobEnded, &runner, [this](const EngineJob& job) {
            std::lock_guard<std::mutex> guard(lock);
            ended.push_back(job);
            events.push_back("ended " + std::to_string(job.index));
        }, Qt::DirectConnection);
    }
    // The copy is made under the lock, so a test can walk the result while the worker goes on
    // adding events.
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> guard(lock);
        return events;
    }
    std::vector<EngineJob> Ended()
    {
        std::lock_guard<std::mutex> guard(lock);
        return ended;
    }

private:
    // Must not be called with the lock already held.
    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(event);
    }
    // Guards both vectors, which the runner's thread fills while the test's thread reads.
    std::mutex lock;
    std::vector<std::string> events;
    std::vector<EngineJob> ended;
};

// Gives one entry per stream in file order, such as {"video", "audio"}. If ffprobe fails, its
// error text becomes the only entry, so a comparison fails with the cause in its message instead
// of an empty list.
std::vector<std::string> StreamsOf(const std::string& path)
{
    const ProgramResult probe =
        RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", path});
    return probe.exitCode == 0 ? SplitLines(probe.out) : std::vector<std::string>{"ffprobe failed: " + probe.err};
}

// Sets only the path, the picture size and the length. What else a probe would fill in stays at
// its default, and the test of the engine's input facts relies on that for its unprobed case.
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
    // The base set-up goes first, as it makes the folders and links the engine. The position in
    // sources is the job index used throughout: 0 and 2 convert, 1 is not media, and 3 is the long
    // clip, which exists only after a test has called LongClip().
    void SetUp() override
    {
        EngineHomeTest::SetUp();
        profile.SetPreset(0);  // iPod MPEG-4 Video (.mp4)
        sources = {Source(*clips / "a.mp4", 320, 240, 1.0f), Source(*clips / "notes.txt", 0, 0, 0.0f),
                   Source(*clips / "b.mkv", 320, 180, 1.0f), Source(*clips / "long.avi", 640, 360, 30.0f)};
    }

    // The index both picks the source and travels with the job into its events. An empty folder
    // means the fixture's output folder; the last two values leave the output name to the runner
    // and let it move on to another one. An index outside sources throws from at().
    ConversionJob Job(int index, const std::string& folder = {}) const
    {
        return {index, sources.at(static_cast<size_t>(index)), profile, folder.empty() ? out : folder, {}, false};
    }

    // Runs job `index` to its end and returns it.
    EngineJob RunJob(CEngineRunner& runner, int index, const std::string& folder = {})
    {
        // EXPECT rather than ASSERT here, since gtest's fatal assertions can only be used in
        // functions that return void.
        EXPECT_TRUE(runner.StartJob(Job(index, folder)));
        // Busy from the start until the job has ended (a quick failure may be over already).
        if (!runner.IsEngineBusy()) {
            // Busy is read first and the state after it, so a job that finishes between StartJob
            // and the check passes: not busy is acceptable only when the job has ended.
            EXPECT_TRUE(runner.RunningJob().Ended()) << "a started job read idle before it ended";
        }
        // The deadline is a point on the steady clock, so a stuck engine becomes a failed
        // expectation after two minutes and not an endless test.
        EXPECT_TRUE(runner.WaitForJobEnd(std::chrono::steady_clock::now() + std::chrono::minutes(2)));
        ExpectIdle(runner);
        return runner.RunningJob();
    }

    // Asks the runner three ways and then the system, so a child the runner has lost track of is
    // noticed too. The last check counts every child of the test process, so a helper program must
    // have ended before this is called.
    static void ExpectIdle(const CEngineRunner& runner)
    {
        EXPECT_FALSE(runner.IsEngineBusy());
        EXPECT_FALSE(runner.HasEngineProcess());
        EXPECT_FALSE(runner.HasWaitThread());
        EXPECT_EQ(scan::ChildrenOf(::getpid()).size(), 0u) << scan::Describe(scan::ChildrenOf(::getpid()));
    }

    CMediaProfile profile;
    std::vector<MediaFile> sources;
};

}  // namespace

TEST_F(RunnerTest, BatchReportsEveryFileAsItEnded)
{
    // One runner takes all three jobs in turn, with the failing one in the middle, so the third
    // also shows that a failure does not spoil the next conversion.
    CEngineRunner runner;
    EventLog log(runner);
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
    // The engine has to end by itself with a status other than 0; being killed by a signal would
    // be a different kind of end.
    EXPECT_EQ(notes.engineEnd.kind, platform::ProcessEnd::Kind::Exited);
    EXPECT_NE(notes.engineEnd.exitStatus, 0);
    EXPECT_NE(notes.lastErrorLine.find("notes.txt"), std::string::npos) << notes.lastErrorLine;
    EXPECT_FALSE(Exists(notes.outputPath)) << "a failed run leaves no output behind";
    // rfind with position 0 can match only at the very start, so a result other than 0 means the
    // text does not begin with the engine's name.
    EXPECT_NE(notes.failureReason.rfind("cfengine", 0), 0u) << "the reason is the engine's words alone";
    EXPECT_NE(notes.failureReason.find(*clips / "notes.txt"), std::string::npos) << notes.failureReason;
    // The trouble lies in this one source, so the other files are still worth trying.
    EXPECT_FALSE(notes.nothingCanConvert);

    // Each job announced its start and its end, in that order, with what RunningJob said.
    std::vector<std::string> startsAndEnds;
    // Progress events are left out because how many arrive depends on timing; the 8 is the length
    // of "progress".
    for (const std::string& event : log.Events())
        if (event.compare(0, 8, "progress") != 0)
            startsAndEnds.push_back(event);
    EXPECT_EQ(startsAndEnds, (std::vector<std::string>{"started 0 " + one.outputPath, "ended 0",
                                                       "started 1 " + notes.outputPath, "ended 1",
                                                       "started 2 " + two.outputPath, "ended 2"}));
    const std::vector<EngineJob> ended = log.Ended();
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(ended.size(), 3u);
    EXPECT_EQ(ended[1].state, State::Failed);
    EXPECT_EQ(ended[1].failureReason, notes.failureReason);
    EXPECT_EQ(ended[2].outputPath, two.outputPath);

}

TEST_F(RunnerTest, SecondStartWaitsForTheRunningJob)
{
    // The 30-second source keeps the first job running while the second start is tried.
    LongClip();
    CEngineRunner runner;
    ASSERT_TRUE(runner.StartJob(Job(3)));
    EXPECT_FALSE(runner.StartJob(Job(0))) << "one job at a time";
    // A refused start must leave the running job's record as it was.
    EXPECT_EQ(runner.RunningJob().sourcePath, *clips / "long.avi");
    runner.AbortConversion();
    // Nothing waits in between: once AbortConversion returns, the process, the wait thread and the
    // children have to be gone already.
    ExpectIdle(runner);
    EXPECT_EQ(RunJob(runner, 0).state, State::Converted);
}

TEST_F(RunnerTest, LaunchFailuresEndTheJobWithAReasonThatNamesWhatIsMissing)
{
    const std::string engine = EnginePath();
    const std::string blocker = home / "file";
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        std::function<std::string()> reason;
        int launchError;
    };
    // Each reason is a function so that it is built after the breakage, and it is compared as a
    // prefix only. 13 is Linux's EACCES, the number behind "Permission denied"; the other two
    // cases expect no launch error number.
    const Case cases[] = {
        {"engine missing", [&] { ::unlink(engine.c_str()); },
         [&] { return "the conversion engine is missing: " + engine + "; reinstall"; }, 0},
        {"engine not executable",
         [&] {
             ::unlink(engine.c_str());
             // A copy takes the place of the link because chmod follows symbolic links and would
             // change the built engine itself. The unlink has to come first for the same reason:
             // writing through the link would overwrite that engine. With no execute bit left,
             // even root is refused.
             WriteFile(engine, ReadFile(CLIPFORGE_ENGINE));
             ::chmod(engine.c_str(), 0644);
         },
         [&] { return "the conversion engine cannot be started: " + engine + " (Permission denied)"; }, 13},
        {"data folder cannot be made",
         [&] {
             // A plain file where a parent folder is needed makes every folder creation below it
             // fail with "Not a directory".
             WriteFile(blocker, "");
             ::setenv("XDG_DATA_HOME", (blocker + "/data").c_str(), 1);
         },
         [&] { return "the data folder cannot be created: " + blocker + "/data/Brevonix Clipforge: Not a directory"; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::unlink(EnginePath().c_str());
        // The old entry is removed first because symlink fails on a path that exists. Each round
        // thus starts from a working engine and data folder, whatever the round before broke.
        InstallEngine();
        c.breakIt();

        CEngineRunner runner;
        EventLog log(runner);
        const EngineJob job = RunJob(runner, 0);
        EXPECT_EQ(job.state, State::NotLaunched);
        EXPECT_EQ(job.launchError, c.launchError);
        EXPECT_TRUE(job.nothingCanConvert);
        const std::string reason = c.reason();
        EXPECT_EQ(job.failureReason.compare(0, reason.size(), reason), 0) << job.failureReason;
        // No "started" event may appear, so a listener must be ready for an end without a start.
        EXPECT_EQ(log.Events(), std::vector<std::string>{"ended 0"}) << "a job that never ran only ends";
        EXPECT_EQ(scan::Entries(out), std::vector<std::string>{});
    }
}

TEST_F(RunnerTest, DeletedDataFolderIsMadeAgain)
{
    ASSERT_EQ(RunProgram({"rm", "-rf", DataFolder()}).exitCode, 0);
    CEngineRunner runner;
    // The engine's link went with the folder, so this job cannot launch, but the attempt makes the
    // folder again.
    EXPECT_EQ(RunJob(runner, 0).state, State::NotLaunched);
    EXPECT_TRUE(Exists(DataFolder()));

    // Set-up puts the engine back and the same runner converts.
    InstallEngine();
    EXPECT_EQ(RunJob(runner, 0).state, State::Converted);
}

TEST_F(RunnerTest, AbortWhileLaunchingStartsNoEngine)
{
    CEngineRunner runner;
    EventLog log(runner);
    std::mutex lock;
    std::condition_variable changed;
    bool reached = false, release = false;
    // Parks the launch at a known point. Waiting on the condition gives up the mutex, which lets
    // the test see reached and later set release.
    runner.SetLaunchObserver([&] {
        std::unique_lock<std::mutex> guard(lock);
        reached = true;
        changed.notify_all();
        changed.wait(guard, [&] { return release; });
    });
    ASSERT_TRUE(runner.StartJob(Job(0)));
    {
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(30), [&] { return reached; }));
    }
    // The abort lands while the worker is between its checks and the engine start.
    auto abort = std::async(std::launch::async, [&] { runner.AbortConversion(); });
    // The abort runs on a thread of its own because the launch is still parked. Waiting until the
    // runner no longer reads busy proves the abort has registered before the launch goes on;
    // releasing earlier would let the engine start first.
    EXPECT_TRUE(WaitUntil([&] { return !runner.IsEngineBusy(); }));
    {
        std::lock_guard<std::mutex> guard(lock);
        // Set under the mutex, so the parked thread cannot miss the change between testing its
        // condition and going to sleep.
        release = true;
    }
    changed.notify_all();
    ASSERT_EQ(abort.wait_for(std::chrono::seconds(30)), std::future_status::ready);

    ExpectIdle(runner);
    EXPECT_EQ(runner.RunningJob().state, State::Aborted);
    EXPECT_EQ(scan::Entries(out), std::vector<std::string>{}) << "an engine ran for an aborted job";
    ASSERT_EQ(log.Ended().size(), 1u) << "an aborted job still ends";
    EXPECT_EQ(log.Ended()[0].state, State::Aborted);

    runner.SetLaunchObserver(nullptr);
    EXPECT_EQ(RunJob(runner, 2).state, State::Converted) << "the runner works on after an abort";
}

TEST_F(RunnerTest, AbortWhileRunningStopsTheEngineGroupAtOnce)
{
    LongClip();
    CEngineRunner runner;
    ASSERT_TRUE(runner.StartJob(Job(3)));
    const std::string output = out + "/long.mp4";
    // Bytes in the output prove that the engine and its ffmpeg are both at work, so the process
    // checks below and the abort meet a real conversion.
    ASSERT_TRUE(WaitUntil([&] { return FileSizeOf(output) > 0; })) << "the engine never wrote";

    // The engine as it runs: our child, in the data folder, in a group of its own with
    // its ffmpeg, reading nothing.
    const std::vector<scan::ProcInfo> children = scan::ChildrenOf(::getpid());
    // Only direct children are listed, so the engine is the one entry; ffmpeg, started by the
    // engine, is looked for through the group instead.
    ASSERT_EQ(children.size(), 1u) << scan::Describe(children);
    const pid_t engine = children[0].pid;
    const std::string proc = "/proc/" + std::to_string(engine);
    // A process whose group number equals its own pid leads that group, which is why the pid can
    // be passed to GroupMembers from here on.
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
}

TEST_F(RunnerTest, StartAbortCyclesLeaveNothingBehind)
{
    // Orphans of the engine would be handed to us, so a stray ffmpeg shows as a child.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    LongClip();
    // Some runtimes (ThreadSanitizer's) add a helper thread of their own at the first
    // thread start; let that happen before the baseline is taken.
    std::thread([] {}).join();
    // Both baselines are taken before the runner exists, so whatever it opens or starts and does
    // not give back shows up in the final counts.
    const size_t fds = scan::OpenFds();
    const size_t threads = scan::Threads();
    {
        CEngineRunner runner;
        // The two remainders combine into a pattern of six: cycle 0 aborts the short clip at once,
        // 1 the long clip after launch, 2 the short clip once its output exists, and 3 to 5 repeat
        // the three moments with the clips swapped.
        for (int cycle = 0; cycle < 200; ++cycle) {
            SCOPED_TRACE(cycle);
            ASSERT_TRUE(runner.StartJob(Job(cycle % 2 == 0 ? 0 : 3)));
            // Abort at once, once the engine is started, or once it is writing.
            if (cycle % 3 == 1) {
                ASSERT_TRUE(WaitUntil([&] { return runner.RunningJob().state != State::Launching; }));
            } else if (cycle % 3 == 2) {
                // Ended() has to count as well, or a job that finished without leaving a file
                // would keep the wait going. A size of 0 or more means that the file exists, even
                // if it is still empty.
                ASSERT_TRUE(WaitUntil([&] {
                    const EngineJob job = runner.RunningJob();
                    return job.Ended() || FileSizeOf(job.outputPath) >= 0;
                }));
            }
            // The job may be over by now; the abort must then leave the same idle state.
            runner.AbortConversion();
            ASSERT_FALSE(runner.IsEngineBusy());
            ASSERT_FALSE(runner.HasEngineProcess());
            ASSERT_FALSE(runner.HasWaitThread());
            ASSERT_EQ(scan::ChildrenOf(::getpid()).size(), 0u) << scan::Describe(scan::ChildrenOf(::getpid()));
        }
    }
    // The runner is destroyed at this point. The thread count is polled because the system can
    // list a finished thread for a moment longer, while open files are compared directly.
    EXPECT_TRUE(WaitUntil([&] { return scan::Threads() == threads; })) << scan::Threads() << " vs " << threads;
    EXPECT_EQ(scan::OpenFds(), fds);
    EXPECT_EQ(scan::ChildrenOf(::getpid()).size(), 0u);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST_F(RunnerTest, EngineEndsAreNamedTruly)
{
    // Stand-in engines in the data folder: the runner judges what they say and leave.
    struct Case {
        const char* what;
        const char* script;  // gets the engine's arguments; $out is the output path
        State state;
        std::string reason;  // the start of the failure reason
        bool partialNamed;
        bool nothingCanConvert;
    };
    // The engine's "cfengine: error: " and "cfengine: warning: " prefixes must not show up in the
    // job's texts. An empty reason matches anything, so the converted row is judged by its state
    // and warning. Only the missing ffmpeg sets nothingCanConvert, since it would stop every other
    // file as well.
    const Case cases[] = {
        {"status 0, no output", "exit 0", State::Failed, "the engine reported success but left no output", false, false},
        {"status 0, empty output", ": > \"$out\"", State::Failed, "the engine reported success but left an empty output",
         false, false},
        {"ended by a signal", "printf 'frame=  12 fps=0.0 size=  1kB time=00:00:00.48\\r' >&2; echo data > \"$out\"; kill -9 $$",
         State::Failed, "the engine was stopped from outside (Killed); partial output left at ", true, false},
        {"status 0 and a warning",
         "echo data > \"$out\"; echo 'cfengine: warning: the source ends after 1.0 s of its declared 4.0 s' >&2",
         State::Converted, "", false, false},
        {"its error line, the words alone", "echo 'cfengine: error: ffmpeg failed: no space left' >&2; exit 1",
         State::Failed, "ffmpeg failed: no space left", false, false},
        {"no ffmpeg", "echo 'cfengine: error: ffmpeg not found on PATH' >&2; exit 5", State::Failed,
         "ffmpeg not found on PATH", false, true},
        {"a failure with nothing said", "exit 1", State::Failed, "the engine ended without saying why", false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(EnginePath().c_str());
        // The empty loop runs through the arguments and leaves the last one in $out, so these
        // scripts depend on the output path being the engine's last argument. The link was removed
        // beforehand, so the built engine is not written over.
        WriteFile(EnginePath(), std::string("#!/bin/sh\nfor out; do :; done\n") + c.script + "\n");
        ::chmod(EnginePath().c_str(), 0755);
        const std::string folder = out + "/" + std::to_string(n++);
        // A folder per case keeps a file left by one script from taking the name the next case
        // expects.
        MakeFolder(folder);
        CEngineRunner runner;
        const EngineJob job = RunJob(runner, 0, folder);
        EXPECT_EQ(job.state, c.state);
        EXPECT_EQ(job.failureReason.compare(0, c.reason.size(), c.reason), 0) << job.failureReason;
        EXPECT_EQ(job.nothingCanConvert, c.nothingCanConvert);
        if (c.partialNamed) {
            // Here the whole text is compared, so the reason must end with the path of the partial
            // output.
            EXPECT_EQ(job.failureReason, c.reason + job.outputPath);
        }
        if (c.state == State::Converted) {
            EXPECT_EQ(job.warning, "the source ends after 1.0 s of its declared 4.0 s");
        }
    }
}

TEST_F(RunnerTest, EngineProgressReachesTheCallerAsItComes)
{
    // A stand-in that reports half, waits for the test to see it, then ends.
    const std::string gate = home / "gate";
    // Written beside the link and renamed over it, which replaces the link and not the engine it
    // points to. The script mixes in a frame line and a garbled progress line, neither of which
    // may become an event.
    WriteFile(EnginePath() + ".new", "#!/bin/sh\nfor out; do :; done\n"
                                     "printf 'frame=1 time=00:00:01.00\\r\\ncfengine: progress: 1500/3000 ms\\n' >&2\n"
                                     "while [ ! -e '" + gate + "' ]; do sleep 0.01; done\n"
                                     "echo 'cfengine: progress: garbled' >&2\n"
                                     "printf 'cfengine: progress: 3000/3000 ms\\n' >&2; echo data > \"$out\"\n");
    ::chmod((EnginePath() + ".new").c_str(), 0755);
    ::rename((EnginePath() + ".new").c_str(), EnginePath().c_str());
    CEngineRunner runner;
    EventLog log(runner);
    ASSERT_TRUE(runner.StartJob(Job(2)));
    // The script's 1500/3000 ms, turned into seconds, for job 2.
    const std::string half = "progress 2 1.500/3.000";
    EXPECT_TRUE(WaitUntil([&] {
        const auto events = log.Events();
        return std::find(events.begin(), events.end(), half) != events.end();
    })) << "progress came only at the end";
    // The gate opens only after the wait for the half report, and the script cannot end before
    // that. A runner that passed progress on only at the end could not have delivered it by then.
    WriteFile(gate, "");
    ASSERT_TRUE(runner.WaitForJobEnd(std::chrono::steady_clock::now() + std::chrono::minutes(1)));
    EXPECT_EQ(log.Events(), (std::vector<std::string>{"started 2 " + out + "/b.mp4", half, "progress 2 3.000/3.000",
                                                      "ended 2"}));
    EXPECT_EQ(log.Ended().at(0).state, State::Converted);
}

TEST_F(RunnerTest, EngineGetsWhatTheProbeFoundAboutTheSource)
{
    // A stand-in that keeps the facts it was handed.
    const std::string seen = home / "facts-seen";
    ::unlink(EnginePath().c_str());
    // printf '%s' adds no newline, so an empty or unset variable leaves an empty file, which is
    // what the unprobed case compares with.
    WriteFile(EnginePath(), "#!/bin/sh\nfor out; do :; done\nprintf '%s' \"$" +
                                std::string(cfengine::protocol::kInputFactsVariable) + "\" > '" + seen +
                                "'\necho data > \"$out\"\n");
    ::chmod(EnginePath().c_str(), 0755);
    // One of our own must not reach the engine in place of the job's.
    ScopedEnv inherited(cfengine::protocol::kInputFactsVariable, "size=1 mtime=1 video=1 audio=1 cover=0 ms=1");

    MediaFile song = sources[0];
    song.hasVideo = false;
    song.hasAudio = true;
    song.hasCoverArt = true;
    song.fileBytes = 4321;
    song.fileTime = 1700000000;
    // 183.25 is exact in binary floating point, so the expected 183250 ms involves no rounding.
    song.durationSeconds = 183.25f;
    struct Case {
        const char* what;
        MediaFile source;
        std::string facts;
    };
    const Case cases[] = {
        {"probed", song, "size=4321 mtime=1700000000 video=0 audio=1 cover=1 ms=183250"},
        {"not probed: nothing, not even the caller's", sources[0], ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = out + "/facts" + std::to_string(n++);
        MakeFolder(folder);
        CEngineRunner runner;
        ASSERT_TRUE(runner.StartJob({0, c.source, profile, folder, {}, false}));
        ASSERT_TRUE(runner.WaitForJobEnd(std::chrono::steady_clock::now() + std::chrono::minutes(1)));
        EXPECT_EQ(runner.RunningJob().state, State::Converted) << runner.RunningJob().failureReason;
        EXPECT_EQ(ReadFile(seen), c.facts);
    }
}

TEST_F(RunnerTest, TakenNameMovesOnToTheNextFreeOne)
{
    // Another conversion takes the name between the runner's choice and the engine's
    // claim, once or every time.
    // A caller may have chosen the name, and may want to keep it whatever happens.
    struct Case {
        const char* what;
        int takenTimes;
        State state;
        int tries;
        const char* output;
        const char* chosen;
        bool keep;
    };
    // In the second row every name is taken: a.mp4 on the first try, a(1).mp4 on the second, and
    // so on to a(19).mp4 on the twentieth, where the runner gives up and reports that last name. A
    // name the caller chose counts as the first try; with keep set it is also the only one.
    const Case cases[] = {
        {"taken once", 1, State::Converted, 2, "a(1).mp4", "", false},
        {"taken every time", INT_MAX, State::Failed, CEngineRunner::kOutputNameTries, "a(19).mp4", "", false},
        {"chosen by the caller, free", 0, State::Converted, 1, "mine.mp4", "mine.mp4", false},
        {"chosen by the caller, taken once", 1, State::Converted, 2, "a(1).mp4", "a.mp4", false},
        {"chosen and kept, taken once", 1, State::Failed, 1, "a.mp4", "a.mp4", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = out + "/" + std::to_string(n++);
        MakeFolder(folder);
        CEngineRunner runner;
        int taken = 0;
        std::vector<std::string> others;
        // An empty name leaves the choice to the runner.
        const std::string chosen = *c.chosen ? folder + "/" + c.chosen : "";
        // Called once for each try, after the runner has settled on a name. The first time, a name
        // chosen by the caller is taken; otherwise ChooseOutputPath finds the next free name,
        // which is the one just picked because no file is there yet. With takenTimes at 1, the
        // second call leaves the name free.
        runner.SetLaunchObserver([&] {
            if (taken++ < c.takenTimes) {
                others.push_back(taken == 1 && !chosen.empty() ? chosen
                                                               : ChooseOutputPath(folder, sources[0].sourcePath, ".mp4"));
                WriteFile(others.back(), "someone else's");
            }
        });
        ConversionJob request = Job(0, folder);
        request.outputPath = chosen;
        request.keepOutputName = c.keep;
        ASSERT_TRUE(runner.StartJob(request));
        ASSERT_TRUE(runner.WaitForJobEnd(std::chrono::steady_clock::now() + std::chrono::minutes(2)));
        ExpectIdle(runner);
        const EngineJob job = runner.RunningJob();
        EXPECT_EQ(job.state, c.state) << job.failureReason;
        // Tries are counted with the successful one included, so one collision gives 2.
        EXPECT_EQ(job.outputNameTries, c.tries);
        EXPECT_EQ(job.outputPath, folder + "/" + c.output);
        // Neither a retry nor a failure may touch a file that someone else put there.
        for (const std::string& other : others)
            EXPECT_EQ(ReadFile(other), "someone else's");
        if (c.state == State::Converted) {
            EXPECT_EQ(StreamsOf(job.outputPath), (std::vector<std::string>{"video", "audio"}));
        } else {
            EXPECT_NE(job.failureReason.find("already exists"), std::string::npos) << job.failureReason;
        }
    }
}
