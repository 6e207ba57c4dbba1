// The batch's queue with the real engine on clips that ffmpeg makes at test time,
// pumped by the test's own thread (no event loop), as the command line does.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "conversion/BatchHost.h"
#include "conversion/JobProgress.h"
#include "conversion/JobQueue.h"
#include "conversion/OutputMarker.h"
#include "conversion/Parallel.h"
#include "conversion/QueueFile.h"
#include "conversion/Session.h"
#include "profiles/CMediaProfile.h"
#include "profiles/Catalogue.h"
#include "runner/ProcessScan.h"
#include "support/EngineHome.h"
#include "support/FakePlatform.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {

using Clock = std::chrono::steady_clock;

// ffmpeg decodes the whole file without a complaint; its media length in seconds.
double DecodedSeconds(const std::string& path)
{
    // -xerror makes ffmpeg stop with a failure at an error instead of carrying on, and the null
    // output throws the decoded frames away. The "file:" prefix keeps a path with a colon in it
    // from being read as a protocol.
    const ProgramResult check = RunProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-xerror", "-i",
                                            "file:" + path, "-f", "null", "-"});
    // Text on standard error counts as a failure even with exit code 0, since the log level lets
    // nothing below an error through. The result -1 lies under each bound the tests compare with,
    // so a damaged file fails them without a check of its own.
    if (check.exitCode != 0 || !check.err.empty())
        return -1;
    // nw=1 and nk=1 strip the section wrapper and the key, which leaves the bare number that atof
    // needs.
    const ProgramResult probe = RunProgram({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                            "default=nw=1:nk=1", "file:" + path});
    return probe.exitCode == 0 ? std::atof(probe.out.c_str()) : -1;
}

// What the queue told, in order.
struct Told {
    // Starts, ends, refusals and the batch's end share one list, so their order relative to each
    // other can be checked. Progress and changes are merely counted, as their number depends on
    // timing.
    std::vector<std::string> events;  // "start 0", "end 0", "refused 1", "batch"
    std::map<int, int> progress;      // reports per job
    int changes = 0;
    int mostRunning = 0;
};

// Call this before Start, which starts the first engines before it returns; a later listener would
// miss them. The queue is also the context object, so the connections end with it.
void Listen(JobQueue& queue, Told& told)
{
    QObject::connect(&queue, &JobQueue::jobStarted, &queue, [&](int id) {
        told.events.push_back("start " + std::to_string(id));
        // Sampled at each start, the moment at which the number of running jobs goes up, so the
        // peak is not missed between pumps.
        told.mostRunning = std::max(told.mostRunning, queue.Running());
    });
    QObject::connect(&queue, &JobQueue::jobProgress, &queue, [&](int id) { ++told.progress[id]; });
    QObject::connect(&queue, &JobQueue::jobEnded, &queue,
                     [&](int id) { told.events.push_back("end " + std::to_string(id)); });
    QObject::connect(&queue, &JobQueue::startRefused, &queue,
                     [&](int id) { told.events.push_back("refused " + std::to_string(id)); });
    QObject::connect(&queue, &JobQueue::changed, &queue, [&] { ++told.changes; });
    QObject::connect(&queue, &JobQueue::batchEnded, &queue, [&] { told.events.push_back("batch"); });
}

// Pumps until `condition` holds or the deadline passes.
bool PumpUntil(JobQueue& queue, const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(60))
{
    // The condition is looked at before the first wait, so one that already holds returns true
    // without pumping. A false result is useful too: the pause test takes it as proof that nothing
    // happened.
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() >= deadline)
            return false;
        // The wait is cut to 100 ms because some conditions, such as a file's size, change without
        // an event from the queue. The min keeps the last wait from running past the deadline.
        queue.WaitForEvents(std::min(deadline, Clock::now() + std::chrono::milliseconds(100)));
        queue.Pump();
    }
    return true;
}

class JobQueueTest : public EngineHomeTest {
protected:
    QueuePolicy Manual(int parallel)
    {
        QueuePolicy options;
        options.jobs = parallel;
        options.autoPump = false;
        return options;
    }
    CMediaProfile profile;
};

}  // namespace

TEST_F(JobQueueTest, RunsInOrderUpToNAtOnceWithNamesThatDoNotDependOnN)
{
    // The same source comes three times, so three jobs want one output name. The text file with
    // length 0 is the job that must fail without holding up the one behind it.
    const std::vector<MediaFile> files = {VideoSource(*clips / "a.mp4", 1), VideoSource(*clips / "b.mkv", 1),
                                          VideoSource(*clips / "a.mp4", 1), VideoSource(*clips / "notes.txt", 0),
                                          VideoSource(*clips / "a.mp4", 1)};
    std::map<int, std::vector<std::string>> namesByN;
    for (int n : {1, 2, 3}) {
        SCOPED_TRACE("parallel " + std::to_string(n));
        // A folder for each n, so that files from an earlier round can't influence the names in
        // this one.
        const std::string folder = out + "/" + std::to_string(n);
        MakeFolder(folder);
        JobQueue queue(Manual(n));
        Told told;
        Listen(queue, told);
        // `file` must stay a reference: its distance from files.data() is its index, and Add has
        // to hand out ids 0, 1, 2 and so on in that order.
        for (const MediaFile& file : files)
            EXPECT_EQ(queue.Add(file, profile.Selected(), folder), static_cast<int>(&file - files.data()));
        queue.Start();
        // Checked before any pump, so the engines must have been started inside Start itself.
        EXPECT_EQ(queue.Running(), n) << "all of the first n start at once";
        ASSERT_TRUE(PumpUntil(queue, [&] { return queue.IsFinished(); }));

        // Equality checks both sides: the limit is not exceeded, and it is really used.
        EXPECT_EQ(told.mostRunning, n);
        // Started in order; each job ends once, after its start; the batch ends last.
        std::vector<std::string> starts;
        std::map<std::string, int> ends;
        for (const std::string& event : told.events) {
            if (event.rfind("start ", 0) == 0)
                starts.push_back(event.substr(6));
            if (event.rfind("end ", 0) == 0) {
                ++ends[event.substr(4)];
                const auto started = std::find(told.events.begin(), told.events.end(), "start " + event.substr(4));
                // Positions in the list stand for time. Had the start never been told, find would
                // give the position past the last event and the comparison would fail.
                EXPECT_LT(started - told.events.begin(),
                          std::find(told.events.begin(), told.events.end(), event) - told.events.begin());
            }
        }
        EXPECT_EQ(starts, (std::vector<std::string>{"0", "1", "2", "3", "4"}));
        // Comparing the whole map catches a job that ended twice, one that never ended and an id
        // that doesn't exist.
        EXPECT_EQ(ends, (std::map<std::string, int>{{"0", 1}, {"1", 1}, {"2", 1}, {"3", 1}, {"4", 1}}));
        EXPECT_EQ(told.events.back(), "batch");
        EXPECT_EQ(std::count(told.events.begin(), told.events.end(), "batch"), 1);
        EXPECT_GT(told.progress[0], 0) << "the engine's progress reaches the view";
        // Five jobs with a start and an end each make at least 10; progress may add more, hence no
        // exact number.
        EXPECT_GE(told.changes, 10) << "a start and an end of every job is a change";

        std::vector<std::string> names;
        for (const QueuedJob& job : queue.Jobs()) {
            const bool media = job.source.durationSeconds > 0;
            // Job 3, the text file, must fail while job 4 behind it still converts: one failure
            // doesn't end the batch.
            EXPECT_EQ(job.state, media ? QueuedJob::State::Converted : QueuedJob::State::Failed) << job.id;
            if (media) {
                EXPECT_GT(DecodedSeconds(job.outputPath), 0.5) << job.outputPath;
            } else {
                EXPECT_NE(job.reason.find("notes.txt"), std::string::npos) << job.reason;
            }
            // The folder differs for each n, so it is cut off before names are compared. The
            // failed job needs an output path as well, since substr throws when the path is
            // shorter than the folder.
            names.push_back(job.outputPath.substr(folder.size()));
        }
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << "a name given twice";
        namesByN[n] = names;
    }
    // With more engines at once jobs may end in another order, so equal names show that a name
    // doesn't depend on which job finishes first.
    EXPECT_EQ(namesByN[2], namesByN[1]);
    EXPECT_EQ(namesByN[3], namesByN[1]);
}

TEST_F(JobQueueTest, PauseStopsEngineAndFfmpegUntilResumeOrCancel)
{
    struct Case {
        const char* what;
        bool cancel;
    };
    for (const Case c : {Case{"resume: the file ends whole", false}, Case{"cancel while paused", true}}) {
        SCOPED_TRACE(c.what);
        const std::string folder = out + (c.cancel ? "/cancel" : "/resume");
        MakeFolder(folder);
        // Marked as the window marks its outputs.
        QueuePolicy options = Manual(1);
        options.markOutputs = true;
        JobQueue queue(options);
        Told told;
        Listen(queue, told);
        queue.Add(VideoSource(LongClip(), 30), profile.Selected(), folder);
        queue.Add(VideoSource(*clips / "a.mp4", 1), profile.Selected(), folder);
        queue.Start();
        const std::string output = queue.Job(0).outputPath;
        ASSERT_TRUE(PumpUntil(queue, [&] { return Exists(OutputMarker::PathFor(output)); }));
        ASSERT_TRUE(PumpUntil(queue, [&] { return FileSizeOf(output) > 100000 && !scan::OurEngines().empty(); }));

        queue.Pause();
        queue.Pump();
        EXPECT_EQ(queue.Job(0).state, QueuedJob::State::Paused);
        const pid_t engine = scan::OurEngines().front().pid;
        // The engine and every process of its group (its ffmpeg) stop.
        ASSERT_TRUE(WaitUntil([&] {
            const auto group = scan::Living(scan::GroupMembers(engine));
            return group.size() >= 2 && std::all_of(group.begin(), group.end(),
                                                    [](const scan::ProcInfo& p) { return p.state == 'T'; });
        }, std::chrono::seconds(10))) << scan::Describe(scan::GroupMembers(engine));
        // Then nothing more is written while paused.
        const int64_t pausedAt = FileSizeOf(output);
        EXPECT_FALSE(PumpUntil(queue, [&] { return FileSizeOf(output) != pausedAt; }, std::chrono::milliseconds(1500)));
        EXPECT_EQ(queue.Running(), 1);
        EXPECT_FALSE(Exists(folder + "/a.mp4")) << "the next file started while paused";

        if (c.cancel) {
            queue.Cancel();
            ASSERT_TRUE(PumpUntil(queue, [&] { return queue.IsFinished(); }));
            EXPECT_EQ(queue.Job(0).state, QueuedJob::State::Stopped);
            EXPECT_EQ(queue.Job(1).state, QueuedJob::State::Stopped);
            EXPECT_TRUE(queue.Job(1).neverTried);
            EXPECT_EQ(std::count(told.events.begin(), told.events.end(), "batch"), 0) << "a cancel is no batch end";
            EXPECT_TRUE(WaitUntil([&] { return scan::Living(scan::GroupMembers(engine)).empty(); }));
            // The partial output was ended properly: it plays as far as it got, and is the
            // user's now, with no marker beside it.
            EXPECT_GT(DecodedSeconds(output), 0.0);
            EXPECT_FALSE(Exists(OutputMarker::PathFor(output)));
            EXPECT_FALSE(Exists(folder + "/a.mp4"));
        } else {
            queue.Resume();
            ASSERT_TRUE(PumpUntil(queue, [&] { return queue.IsFinished(); }, std::chrono::seconds(180)));
            EXPECT_EQ(queue.Job(0).state, QueuedJob::State::Converted);
            EXPECT_EQ(queue.Job(1).state, QueuedJob::State::Converted);
            EXPECT_NEAR(DecodedSeconds(output), 30.0, 1.0);
            EXPECT_FALSE(Exists(OutputMarker::PathFor(output)));
        }
        EXPECT_FALSE(queue.IsPaused());
    }
}

TEST_F(JobQueueTest, ASavedBatchKeepsItsNamesAndTouchesNoFinishedOutput)
{
    // A batch of three as a crash left it: the first converted, the second interrupted
    // with a partial output that its marker proves ours, the third not begun; and a
    // fourth whose source changed since.
    const std::string partial = out + "/b.mp4";
    WriteFile(out + "/a.mp4", "finished before the crash");
    // The partial output and its marker, made as a killed run leaves them.
    OutputMarker marker;
    std::string error;
    ASSERT_EQ(marker.Take(partial, *clips / "b.mkv", error), OutputMarker::Taken::Fresh) << error;
    WriteFile(partial, "half a file");
    marker.RecordOutput();
    marker.Release();
    struct stat finishedBefore;
    ASSERT_EQ(::stat((out + "/a.mp4").c_str(), &finishedBefore), 0);
    const std::string changing = home / "changing.mkv";
    RunProgram({"cp", *clips / "b.mkv", changing});

    auto saved = [&](const std::string& source, QueuedJob::State state, const std::string& output) {
        QueuedJob job;
        job.preset = profile.Selected();
        job.source = VideoSource(source, 1);
        job.outputFolder = out;
        job.outputPath = output;
        job.state = state;
        SourceStamp(source, job.sourceSize, job.sourceModified);
        return job;
    };
    QueuePolicy options = Manual(2);
    options.markOutputs = true;
    JobQueue queue(options);
    queue.Restore(saved(*clips / "a.mp4", QueuedJob::State::Converted, out + "/a.mp4"));
    queue.Restore(saved(*clips / "b.mkv", QueuedJob::State::Converting, partial));
    queue.Restore(saved(*clips / "a.mp4", QueuedJob::State::Waiting, ""));
    QueuedJob changed = saved(changing, QueuedJob::State::Waiting, "");
    changed.sourceSize += 1;
    queue.Restore(changed);
    queue.Start();
    ASSERT_TRUE(PumpUntil(queue, [&] { return queue.IsFinished(); }));

    EXPECT_EQ(queue.Job(0).state, QueuedJob::State::Converted);
    EXPECT_EQ(queue.Job(1).state, QueuedJob::State::Converted);
    EXPECT_TRUE(queue.Job(1).replacesPartial);
    EXPECT_EQ(queue.Job(1).outputPath, partial) << "converted again under the same name";
    EXPECT_GT(DecodedSeconds(partial), 0.5);
    EXPECT_FALSE(Exists(OutputMarker::PathFor(partial))) << "the marker goes with a finished output";
    // The third must not take the first's name, which the saved batch handed out.
    EXPECT_EQ(queue.Job(2).outputPath, out + "/a(1).mp4");
    EXPECT_EQ(queue.Job(3).state, QueuedJob::State::Failed);
    EXPECT_EQ(queue.Job(3).refusal, QueuedJob::Refusal::Changed);
    EXPECT_NE(queue.Job(3).reason.find("changed"), std::string::npos) << queue.Job(3).reason;
    struct stat finishedAfter;
    ASSERT_EQ(::stat((out + "/a.mp4").c_str(), &finishedAfter), 0);
    EXPECT_EQ(finishedAfter.st_ino, finishedBefore.st_ino);
    EXPECT_EQ(finishedAfter.st_mtim.tv_nsec, finishedBefore.st_mtim.tv_nsec);
    EXPECT_EQ(ReadFile(out + "/a.mp4"), "finished before the crash");
}

TEST(QueueFileTest, ASavedBatchCutShortIsBrokenAndNothingOfItIsRead)
{
    TempDir home;
    ScopedEnv state("XDG_STATE_HOME", home.path());
    EXPECT_EQ(QueueFilePath(), home / "Brevonix Clipforge/queue.json");
    CMediaProfile profile;
    std::vector<QueuedJob> jobs(2);
    jobs[0].preset = profile.Selected();
    jobs[0].source = VideoSource("/media/\xe9t\xe9 one.mkv", 12.5f);  // not UTF-8
    jobs[0].outputFolder = "/out";
    jobs[0].outputPath = "/out/\xe9t\xe9 one.mp4";
    jobs[0].state = QueuedJob::State::Converted;
    jobs[1] = jobs[0];
    jobs[1].state = QueuedJob::State::Paused;
    jobs[1].sourceSize = 123456789012;
    jobs[1].sourceModified = 1700000000123456789;
    const QByteArray text = QueueText(jobs, true);
    std::string error;
    ASSERT_TRUE(WriteQueueFile(QueueFilePath(), text, error)) << error;

    SavedQueue saved;
    std::string reason;
    ASSERT_EQ(ReadQueueFile(QueueFilePath(), saved, reason), QueueRead::Loaded) << reason;
    EXPECT_TRUE(saved.paused);
    ASSERT_EQ(saved.jobs.size(), 2u);
    EXPECT_EQ(saved.Unfinished(), 1u);
    EXPECT_EQ(saved.jobs[1].source.sourcePath, jobs[1].source.sourcePath);
    EXPECT_EQ(saved.jobs[1].outputPath, jobs[1].outputPath);
    EXPECT_EQ(saved.jobs[1].sourceSize, jobs[1].sourceSize);
    EXPECT_EQ(saved.jobs[1].sourceModified, jobs[1].sourceModified);
    EXPECT_EQ(saved.jobs[1].state, QueuedJob::State::Paused);
    EXPECT_EQ(saved.jobs[1].preset.Arguments(jobs[1].source), jobs[1].preset.Arguments(jobs[1].source));
    EXPECT_FLOAT_EQ(saved.jobs[1].source.durationSeconds, 12.5f);

    // Cut anywhere short of its end (as a power loss without an atomic write would):
    // said, and not one job taken.
    for (const qsizetype cut : {qsizetype(0), qsizetype(1), text.size() / 3, text.size() / 2, text.size() - 3}) {
        SCOPED_TRACE(cut);
        WriteFile(QueueFilePath(), text.left(cut).toStdString());
        saved.jobs.assign(1, QueuedJob());
        reason.clear();
        EXPECT_EQ(ReadQueueFile(QueueFilePath(), saved, reason), QueueRead::Broken);
        EXPECT_TRUE(saved.jobs.empty());
        EXPECT_NE(reason.find("queue.json"), std::string::npos) << reason;
    }
    ::unlink(QueueFilePath().c_str());
    EXPECT_EQ(ReadQueueFile(QueueFilePath(), saved, reason), QueueRead::None);
}

// A continued batch converts exactly as the first run would have: the stream facts the
// arguments follow (a turned picture, wide pixels, the tracks) are saved with each job and
// read back whole.
TEST(QueueFileTest, AJobsStreamFactsAreSavedSoItConvertsTheSameWhenContinued)
{
    TempDir home;
    ScopedEnv state("XDG_STATE_HOME", home.path());
    // A phone clip stored 1920x1080 and shown upright, with two sound tracks and a subtitle.
    MediaFile phone = VideoSource("/media/phone.mp4", 8.0f);
    phone.width = 1920;
    phone.height = 1080;
    phone.hasAudio = true;
    MediaStream picture;
    picture.kind = MediaStream::Kind::Video;
    picture.codec = "AVC";
    picture.displayWidth = 1080;
    picture.displayHeight = 1920;
    picture.rotation = 90;
    picture.pixelAspect = 1.0f;
    picture.scan = MediaStream::Scan::TopFieldFirst;
    picture.transfer = "PQ";
    picture.primaries = "BT.2020";
    picture.bitDepth = 10;
    picture.hdrFormat = "SMPTE ST 2086, HDR10 compatible";
    MediaStream sound;
    sound.kind = MediaStream::Kind::Audio;
    sound.codec = "AC-3";
    sound.language = "jpn";
    sound.title = "æ¥æ¬èª";  // UTF-8
    sound.isDefault = true;
    sound.channels = 6;
    sound.channelLayout = "L R C LFE Ls Rs";
    MediaStream second = sound;
    second.language = "eng";
    second.title = "English";
    second.isDefault = false;
    MediaStream subtitle;
    subtitle.kind = MediaStream::Kind::Text;
    subtitle.codec = "ASS";
    subtitle.forced = true;
    phone.contents.streams = {picture, sound, second, subtitle};
    phone.contents.chapterCount = 3;
    phone.contents.attachmentCount = 1;
    phone.contents.tags = {{"title", "ÃtÃ©"}, {"artist", "Me"}};
    // A 16:9 DVD stored in 720x576 frames of wide pixels.
    MediaFile dvd = VideoSource("/media/dvd.vob", 8.0f);
    dvd.width = 720;
    dvd.height = 576;
    MediaStream wide;
    wide.kind = MediaStream::Kind::Video;
    wide.displayWidth = 720;
    wide.displayHeight = 576;
    wide.pixelAspect = 64.0f / 45.0f;
    dvd.contents.streams = {wide};

    const struct {
        int preset;
        MediaFile source;
    } cases[] = {{3, phone}, {51, phone}, {1000, phone}, {51, dvd}, {0, dvd}};
    std::vector<QueuedJob> jobs;
    for (const auto& c : cases) {
        QueuedJob job;
        const profiles::Preset* preset = profiles::Catalogue::Instance().Find(c.preset);
        ASSERT_NE(preset, nullptr) << c.preset;
        job.preset = *preset;
        job.source = c.source;
        job.outputFolder = "/out";
        jobs.push_back(job);
    }
    std::string error;
    ASSERT_TRUE(WriteQueueFile(QueueFilePath(), QueueText(jobs, false), error)) << error;
    SavedQueue saved;
    std::string reason;
    ASSERT_EQ(ReadQueueFile(QueueFilePath(), saved, reason), QueueRead::Loaded) << reason;
    ASSERT_EQ(saved.jobs.size(), jobs.size());
    // Read back whole: written again, the same text.
    EXPECT_EQ(QueueText(saved.jobs, false), QueueText(jobs, false));
    for (size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE("preset " + std::to_string(jobs[i].preset.id) + " on " + jobs[i].source.sourcePath);
        const std::vector<std::string> first = jobs[i].preset.Arguments(jobs[i].source);
        EXPECT_EQ(saved.jobs[i].preset.Arguments(saved.jobs[i].source), first);
        // Without the facts these would differ: the test would see a batch that forgot them.
        MediaFile forgotten = jobs[i].source;
        forgotten.contents = MediaContents();
        EXPECT_NE(jobs[i].preset.Arguments(forgotten), first);
    }
    const MediaContents& back = saved.jobs[0].source.contents;
    ASSERT_EQ(back.streams.size(), 4u);
    EXPECT_EQ(back.streams[0].scan, MediaStream::Scan::TopFieldFirst);
    EXPECT_EQ(back.streams[1].title, sound.title);
    EXPECT_EQ(back.streams[3].kind, MediaStream::Kind::Text);
    EXPECT_TRUE(back.streams[3].forced);
    EXPECT_EQ(back.tags, phone.contents.tags);

    // A job without known contents is written as it always was.
    QueuedJob plain;
    plain.preset = jobs[0].preset;
    plain.source = VideoSource("/media/plain.mp4", 2.0f);
    EXPECT_FALSE(QueueText({plain}, false).contains("\"contents\""));
}

// The window's session finds what an earlier run left: an unfinished batch is offered
// (Discard names just the sources it had put back), a damaged or finished one is dropped
// with its file, and nothing is found when another session holds the batch.
TEST(SessionTest, ASavedBatchIsOfferedOnceAndDroppedWhenDamagedOrDone)
{
    TempDir home;
    ScopedEnv state("XDG_STATE_HOME", home.path());
    CMediaProfile profile;
    std::vector<QueuedJob> jobs(3);
    const char* const states[] = {"done.mkv", "cut.mkv", "waiting.mkv"};
    for (size_t i = 0; i < jobs.size(); ++i) {
        jobs[i].preset = profile.Selected();
        jobs[i].source = VideoSource(home / states[i], 2.0f);
        jobs[i].outputFolder = home.path();
    }
    jobs[0].state = QueuedJob::State::Converted;
    jobs[1].state = QueuedJob::State::Converting;
    const QByteArray unfinished = QueueText(jobs, false);
    for (QueuedJob& job : jobs)
        job.state = QueuedJob::State::Converted;
    const QByteArray finished = QueueText(jobs, false);

    QByteArray newer = unfinished;
    const std::string current = std::to_string(kQueueFileVersion), next = std::to_string(kQueueFileVersion + 1);
    newer.replace(("\"version\": " + current).c_str(), ("\"version\": " + next).c_str());
    const std::string newerSaid = "version " + next + ", which this Clipforge (version " + current + ")";
    ASSERT_NE(newer, unfinished);
    struct Case {
        const char* what;
        QByteArray text;
        Session::SavedBatch found;
        bool fileStays;
        const char* said;  // in the reason
    };
    const Case cases[] = {
        {"unfinished", unfinished, Session::SavedBatch::Offered, true, ""},
        {"cut short", unfinished.left(unfinished.size() / 2), Session::SavedBatch::Broken, false, "cut short"},
        {"no batch at all", "[1,2,3]", Session::SavedBatch::Broken, false, "holds no saved batch"},
        {"all done", finished, Session::SavedBatch::Finished, false, ""},
        // Not this version's to take, nor to delete: moved aside, the text as it was.
        {"a newer version", newer, Session::SavedBatch::Kept, false, newerSaid.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        ASSERT_TRUE(WriteQueueFile(QueueFilePath(), c.text, error)) << error;
        Session session;
        std::string reason;
        EXPECT_EQ(session.CheckSavedBatch(reason), c.found);
        EXPECT_EQ(session.HasSavedBatch(), c.found == Session::SavedBatch::Offered);
        EXPECT_EQ(::access(QueueFilePath().c_str(), F_OK) == 0, c.fileStays);
        EXPECT_NE(reason.find(c.said), std::string::npos) << reason;
        if (c.found == Session::SavedBatch::Kept) {
            EXPECT_NE(reason.find("kept as " + QueueFilePath() + ".unused"), std::string::npos) << reason;
            EXPECT_EQ(testsupport::ReadFile(QueueFilePath() + ".unused"), c.text.toStdString());
        }
        if (c.found == Session::SavedBatch::Broken)
            EXPECT_NE(reason.find("queue.json"), std::string::npos) << reason;
        if (c.found != Session::SavedBatch::Offered)
            continue;
        // A second session (a second window) must not take the same batch.
        Session other;
        EXPECT_EQ(other.CheckSavedBatch(reason), Session::SavedBatch::None);
        EXPECT_EQ(session.DiscardSavedBatch(), (std::vector<std::string>{home / "cut.mkv", home / "waiting.mkv"}));
        EXPECT_FALSE(session.HasSavedBatch());
        EXPECT_NE(::access(QueueFilePath().c_str(), F_OK), 0);
    }
    // Something that is no file at the name is moved aside too, beside the one kept before.
    testsupport::MakeFolder(QueueFilePath());
    testsupport::WriteFile(QueueFilePath() + "/inside", "someone's");
    Session session;
    std::string reason;
    EXPECT_EQ(session.CheckSavedBatch(reason), Session::SavedBatch::Kept);
    EXPECT_NE(reason.find("is not a file; it is kept as " + QueueFilePath() + ".unused(1)"), std::string::npos)
        << reason;
    EXPECT_EQ(testsupport::ReadFile(QueueFilePath() + ".unused(1)/inside"), "someone's");
}

// The window converts as many at once as jobs= in settings.ini says, whatever the
// processors; without it, the preset's default for this machine.
TEST(SessionTest, FilesAtOnceFollowJobsInTheSettingsElseThePresetsDefault)
{
    TempDir home;
    ScopedEnv homeVar("HOME", home.path());
    ScopedEnv data("XDG_DATA_HOME", home / "data");
    testsupport::MakeFolder(home / "data");
    testsupport::MakeFolder(home / "data/Brevonix Clipforge");
    const profiles::Preset& mp3 = *profiles::Catalogue::Instance().FindByName("MP3 (.mp3)");
    testsupport::FakePlatform messages;
    Session session;
    platform::ShowNotices(messages, session.LoadSettings());
    EXPECT_EQ(session.Parallel(mp3), parallel::DefaultJobs(mp3));
    for (int jobs : {1, 2, 7}) {
        testsupport::WriteFile(home / "data/Brevonix Clipforge/settings.ini", "jobs=" + std::to_string(jobs) + "\n");
        platform::ShowNotices(messages, session.LoadSettings());
        EXPECT_EQ(session.Parallel(mp3), jobs);
    }
}

// A lock that names another machine is said, the batch is not offered and a new one
// would run unsaved; it is taken over only while no other Clipforge here uses the same
// saved batch.
TEST(SessionTest, ALockOfAnotherMachineIsSaidAndTakenOverWhenNoClipforgeHereHoldsIt)
{
    TempDir home;
    ScopedEnv state("XDG_STATE_HOME", home.path());
    ScopedEnv homeVar("HOME", home.path());
    CMediaProfile profile;
    std::vector<QueuedJob> jobs(2);
    for (size_t i = 0; i < jobs.size(); ++i) {
        jobs[i].preset = profile.Selected();
        jobs[i].source = VideoSource(home / ("clip" + std::to_string(i) + ".mkv"), 2.0f);
        jobs[i].outputFolder = home.path();
    }
    std::string error;
    ASSERT_TRUE(WriteQueueFile(QueueFilePath(), QueueText(jobs, false), error)) << error;
    testsupport::WriteFile(QueueFilePath() + ".lock", "4242\nclipforge\nsomewhere-else\n");

    Session session;
    std::string reason;
    EXPECT_EQ(session.CheckSavedBatch(reason), Session::SavedBatch::HeldElsewhere);
    EXPECT_NE(reason.find("Clipforge on somewhere-else (process 4242)"), std::string::npos) << reason;
    EXPECT_FALSE(session.HasSavedBatch());
    EXPECT_NE(session.UnsavedBecause().find("somewhere-else"), std::string::npos);
    EXPECT_TRUE(testsupport::Exists(QueueFilePath()));

    // A Clipforge here with the same saved batch may be its holder: not taken over.
    std::string program = home / "clipforge";
    ASSERT_EQ(testsupport::RunProgram({"cp", "/bin/sleep", program}).exitCode, 0);
    std::string seconds = "60";
    char* argv[] = {program.data(), seconds.data(), nullptr};
    pid_t other = 0;
    ASSERT_EQ(::posix_spawn(&other, program.c_str(), nullptr, nullptr, argv, environ), 0);
    EXPECT_FALSE(session.TakeOverSavedBatch(reason));
    EXPECT_NE(reason.find("another Clipforge runs on this machine"), std::string::npos) << reason;
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);

    ASSERT_TRUE(session.TakeOverSavedBatch(reason)) << reason;
    EXPECT_EQ(session.CheckSavedBatch(reason), Session::SavedBatch::Offered) << reason;
    EXPECT_EQ(session.UnsavedBecause(), "");
}

// Discard removes what the batch began: an interrupted output its marker proves ours (whole
// or not), one still empty from a kill in its first moment, and their markers; anybody
// else's file at a name stays.
TEST(SessionTest, DiscardRemovesTheOutputsTheBatchBeganAndTheirMarkers)
{
    TempDir home;
    ScopedEnv state("XDG_STATE_HOME", home.path());
    CMediaProfile profile;
    const std::string partial = home / "partial.mp4", empty = home / "empty.mp4", someones = home / "someones.mp4";
    std::vector<QueuedJob> jobs(3);
    const std::string outputs[] = {partial, empty, someones};
    for (size_t i = 0; i < jobs.size(); ++i) {
        jobs[i].preset = profile.Selected();
        jobs[i].source = VideoSource(home / ("source" + std::to_string(i) + ".mkv"), 2.0f);
        jobs[i].outputFolder = home.path();
        jobs[i].outputPath = outputs[i];
        jobs[i].state = QueuedJob::State::Converting;
    }
    // As a killed run leaves them: the marker recorded the partial; the empty output was
    // claimed before anything was recorded.
    testsupport::WriteFile(partial, std::string(44, 'x'));
    testsupport::WriteFile(empty, "");
    testsupport::WriteFile(someones, "someone's video");
    for (size_t i = 0; i < 2; ++i) {
        OutputMarker marker;
        std::string error;
        ASSERT_EQ(marker.Take(outputs[i], jobs[i].source.sourcePath, error), OutputMarker::Taken::Fresh) << error;
        if (i == 0)
            marker.RecordOutput();
        marker.Release();
    }
    std::string error;
    ASSERT_TRUE(WriteQueueFile(QueueFilePath(), QueueText(jobs, false), error)) << error;

    Session session;
    std::string reason;
    ASSERT_EQ(session.CheckSavedBatch(reason), Session::SavedBatch::Offered) << reason;
    EXPECT_EQ(session.DiscardSavedBatch().size(), 3u);
    for (const std::string& gone : {partial, empty})
        EXPECT_FALSE(testsupport::Exists(gone)) << gone;
    EXPECT_EQ(testsupport::ReadFile(someones), "someone's video");
    for (const std::string& output : outputs)
        EXPECT_FALSE(testsupport::Exists(OutputMarker::PathFor(output))) << output;
}

namespace {

// A saved batch's text with one field of one of its jobs replaced.
QByteArray WithJobField(const QByteArray& text, int job, const char* key, const QJsonValue& value)
{
    QJsonObject root = QJsonDocument::fromJson(text).object();
    QJsonArray jobs = root.value("jobs").toArray();
    QJsonObject changed = jobs[job].toObject();
    changed[QLatin1String(key)] = value;
    jobs[job] = changed;
    root["jobs"] = jobs;
    return QJsonDocument(root).toJson();
}

}  // namespace

// One damaged job leaves the saved batch: the others are offered and continue under the
// names they had, and what was left out is said with its reason.
TEST_F(JobQueueTest, ASavedBatchWithADamagedJobContinuesTheOthers)
{
    std::vector<QueuedJob> jobs(4);
    const std::string sources[] = {*clips / "a.mp4", *clips / "b.mkv", *clips / "a.mp4", *clips / "b.mkv"};
    for (size_t i = 0; i < jobs.size(); ++i) {
        jobs[i].preset = profile.Selected();
        jobs[i].source = VideoSource(sources[i], 1);
        jobs[i].outputFolder = out;
        jobs[i].outputPath = out + "/" + std::to_string(i) + ".mp4";
        SourceStamp(sources[i], jobs[i].sourceSize, jobs[i].sourceModified);
    }
    const QByteArray whole = QueueText(jobs, false);
    struct Case {
        const char* what;
        int damaged;
        const char* key;
        QJsonValue value;
        const char* said;
    };
    const Case cases[] = {
        {"a preset that cannot be read", 1, "preset", QJsonObject{{"name", 5}}, "its preset cannot be read"},
        {"a state of no known kind", 2, "state", QStringLiteral("exploded"), "its state is not known"},
        {"no source", 0, "source", QJsonObject{}, "it names no source"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        ASSERT_TRUE(WriteQueueFile(QueueFilePath(), WithJobField(whole, c.damaged, c.key, c.value), error)) << error;
        Session session;
        std::string reason;
        ASSERT_EQ(session.CheckSavedBatch(reason), Session::SavedBatch::Offered) << reason;
        const std::string place = "file " + std::to_string(c.damaged + 1);
        EXPECT_NE(reason.find(place), std::string::npos) << reason;
        EXPECT_NE(reason.find(c.said), std::string::npos) << reason;
        if (c.damaged != 0) {
            EXPECT_NE(reason.find(sources[c.damaged]), std::string::npos) << "the dropped job's source: " << reason;
        }
        ASSERT_EQ(session.Recovered().dropped.size(), 1u);
        EXPECT_EQ(session.Recovered().Unfinished(), 3u);

        // Continued: the three others convert under their own names; the damaged one's
        // name stays free.
        BatchHost host;
        JobQueue& queue = host.Continue(Manual(2), 2, session.TakeSavedBatch());
        queue.Start();
        ASSERT_TRUE(PumpUntil(queue, [&] { return queue.IsFinished(); }));
        ASSERT_EQ(queue.Jobs().size(), 3u);
        for (const QueuedJob& job : queue.Jobs()) {
            EXPECT_EQ(job.state, QueuedJob::State::Converted) << job.reason;
            EXPECT_GT(DecodedSeconds(job.outputPath), 0.5) << job.outputPath;
            EXPECT_NE(job.outputPath, out + "/" + std::to_string(c.damaged) + ".mp4");
        }
        EXPECT_FALSE(Exists(out + "/" + std::to_string(c.damaged) + ".mp4"));
        for (const QueuedJob& job : queue.Jobs())
            ::unlink(job.outputPath.c_str());
    }

    // Every job damaged: nothing to go on with, said as a damaged batch.
    QByteArray none = whole;
    for (int i = 0; i < 4; ++i)
        none = WithJobField(none, i, "state", QStringLiteral("exploded"));
    std::string error;
    ASSERT_TRUE(WriteQueueFile(QueueFilePath(), none, error)) << error;
    SavedQueue saved;
    std::string reason;
    EXPECT_EQ(ReadQueueFile(QueueFilePath(), saved, reason), QueueRead::Broken);
    EXPECT_TRUE(saved.jobs.empty());
    EXPECT_NE(reason.find("file 4"), std::string::npos) << reason;
}

namespace {

// A step of a chain of the test's: its version 1 listed the files under "files".
bool JobsWereFiles(QJsonObject& root, std::string& reason)
{
    if (!root.contains("files")) {
        reason = "it lists no files";
        return false;
    }
    root["jobs"] = root.take("files");
    return true;
}

}  // namespace

// Version N is read by the reader of N - 1 with one step more; a newer version, or one
// that is none, is refused with its reason and its file kept as it was.
TEST(QueueFileTest, OlderVersionsGoThroughTheChainAndNewerOnesAreKeptAndRefused)
{
    const QueueFileStep chain[] = {&JobsWereFiles};
    struct Case {
        const char* what;
        QJsonObject root;
        QueueRead read;
        const char* said;  // in the reason
    };
    const QJsonArray list{QStringLiteral("one job")};
    const Case cases[] = {
        {"the version before: one step", {{"version", 1}, {"files", list}}, QueueRead::Loaded, ""},
        {"the newest: as it is", {{"version", 2}, {"jobs", list}}, QueueRead::Loaded, ""},
        {"a newer one", {{"version", 3}, {"jobs", list}}, QueueRead::Unusable, "version 3, which this Clipforge (version 2)"},
        {"no version", {{"jobs", list}}, QueueRead::Unusable, "an unknown version"},
        {"a version of no number", {{"version", QStringLiteral("2")}, {"jobs", list}}, QueueRead::Unusable, "an unknown version"},
        {"a step that fails", {{"version", 1}}, QueueRead::Unusable, "cannot be read as version 2: it lists no files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject root = c.root;
        std::string reason;
        EXPECT_EQ(UpgradeQueueObject(root, chain, 1, reason), c.read);
        EXPECT_NE(reason.find(c.said), std::string::npos) << reason;
        if (c.read == QueueRead::Loaded) {
            EXPECT_EQ(root.value("version").toInt(), 2);
            EXPECT_EQ(root.value("jobs").toArray(), list);
            EXPECT_FALSE(root.contains("files"));
        }
    }

    // The chain as it stands: what this version writes is read as it is; a newer file is
    // refused and left where it is, byte for byte.
    TempDir home;
    ScopedEnv state("XDG_STATE_HOME", home.path());
    CMediaProfile profile;
    std::vector<QueuedJob> jobs(1);
    jobs[0].preset = profile.Selected();
    jobs[0].source = VideoSource(home / "clip.mkv", 2.0f);
    jobs[0].outputFolder = home.path();
    const QByteArray current = QueueText(jobs, false);
    QJsonObject root = QJsonDocument::fromJson(current).object();
    std::string reason;
    EXPECT_EQ(UpgradeQueueObject(root, kQueueFileSteps.data(), kQueueFileSteps.size(), reason), QueueRead::Loaded);
    EXPECT_EQ(root, QJsonDocument::fromJson(current).object());
    std::string error;
    ASSERT_TRUE(WriteQueueFile(QueueFilePath(), current, error)) << error;
    SavedQueue saved;
    ASSERT_EQ(ReadQueueFile(QueueFilePath(), saved, reason), QueueRead::Loaded) << reason;
    EXPECT_EQ(saved.jobs.size(), 1u);

    root["version"] = kQueueFileVersion + 1;
    const QByteArray newer = QJsonDocument(root).toJson();
    ASSERT_TRUE(WriteQueueFile(QueueFilePath(), newer, error)) << error;
    EXPECT_EQ(ReadQueueFile(QueueFilePath(), saved, reason), QueueRead::Unusable);
    EXPECT_NE(reason.find("version " + std::to_string(kQueueFileVersion + 1)), std::string::npos) << reason;
    EXPECT_TRUE(saved.jobs.empty());
    EXPECT_EQ(ReadFile(QueueFilePath()), newer.toStdString());
}

// A saved job keeps the tracks it keeps and the source's tracks, so that it is taken up
// with the same arguments; a job saved before there was a choice keeps every track, and
// one whose choice is no choice is left out with the reason.
TEST(QueueFileTest, ASavedJobKeepsItsChoiceOfTracksAndTheSourcesTracks)
{
    TempDir home;
    ScopedEnv state("XDG_STATE_HOME", home.path());
    CMediaProfile profile;
    std::vector<QueuedJob> jobs(1);
    jobs[0].preset = *profiles::Catalogue::Instance().Find(profiles::Catalogue::kShelfFirstId);
    jobs[0].source = VideoSource(home / "two sounds.mkv", 2.0f);
    MediaContents& contents = jobs[0].source.contents;
    for (const char* language : {"jpn", "eng"}) {
        MediaStream sound;
        sound.kind = MediaStream::Kind::Audio;
        sound.language = language;
        sound.title = "Tón";
        sound.isDefault = contents.streams.empty();
        sound.kindIndex = static_cast<int32_t>(contents.streams.size());
        contents.streams.push_back(sound);
    }
    MediaStream text;
    text.kind = MediaStream::Kind::Text;
    text.codec = "ASS";
    text.forced = true;
    text.kindIndex = 0;
    contents.streams.push_back(text);
    contents.attachmentCount = 1;
    jobs[0].streams.sound = profiles::StreamChoice::Sound::Languages;
    jobs[0].streams.languages = {"eng", "ger"};
    jobs[0].streams.subtitles = profiles::StreamChoice::Subtitles::Burn;
    jobs[0].outputFolder = home.path();

    std::string error, reason;
    ASSERT_TRUE(WriteQueueFile(QueueFilePath(), QueueText(jobs, false), error)) << error;
    SavedQueue saved;
    ASSERT_EQ(ReadQueueFile(QueueFilePath(), saved, reason), QueueRead::Loaded) << reason;
    ASSERT_EQ(saved.jobs.size(), 1u);
    EXPECT_EQ(saved.jobs[0].streams, jobs[0].streams);
    EXPECT_EQ(saved.jobs[0].preset.Arguments(saved.jobs[0].source, saved.jobs[0].streams),
              jobs[0].preset.Arguments(jobs[0].source, jobs[0].streams));
    EXPECT_EQ(profiles::StreamsLeftOut(saved.jobs[0].preset, saved.jobs[0].source, saved.jobs[0].streams),
              profiles::StreamsLeftOut(jobs[0].preset, jobs[0].source, jobs[0].streams));
    const std::vector<MediaStream>& read = saved.jobs[0].source.contents.streams;
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[1].language, "eng");
    EXPECT_EQ(read[1].title, "Tón");
    EXPECT_TRUE(read[0].isDefault);
    EXPECT_TRUE(read[2].forced);
    EXPECT_EQ(read[2].codec, "ASS");

    QJsonObject root = QJsonDocument::fromJson(QueueText(jobs, false)).object();
    QJsonArray list = root.value("jobs").toArray();
    QJsonObject job = list[0].toObject();
    job.remove("streams");
    list[0] = job;
    job["streams"] = QJsonObject{{"sound", "some"}, {"subtitles", "keep"}};
    list.append(job);
    root["jobs"] = list;
    root["jobCount"] = 2;
    ASSERT_TRUE(WriteQueueFile(QueueFilePath(), QJsonDocument(root).toJson(), error)) << error;
    ASSERT_EQ(ReadQueueFile(QueueFilePath(), saved, reason), QueueRead::Loaded) << reason;
    ASSERT_EQ(saved.jobs.size(), 1u);
    EXPECT_EQ(saved.jobs[0].streams, profiles::StreamChoice());
    ASSERT_EQ(saved.dropped.size(), 1u);
    EXPECT_EQ(saved.dropped[0].reason, "its choice of tracks cannot be read");
}

// The window's batch is the session's, built by the window's policy with the jobs of the
// settings; it is saved while it runs and forgotten once it is stopped. The next batch
// takes its place on the same runners.
TEST_F(JobQueueTest, TheSessionsBatchFollowsThePolicyAndTheSavedBatchFollowsIt)
{
    WriteFile(DataFolder() + "/settings.ini", "savedir=" + out + "\njobs=2\n");
    Session session;
    EXPECT_TRUE(session.LoadSettings().empty());
    for (const char* name : {"a.mp4", "b.mkv", "a.mp4"})
        session.AddSource(VideoSource(*clips / name, 1));
    JobQueue& first = session.NewBatch();
    EXPECT_EQ(session.Batch(), &first);
    EXPECT_EQ(first.AtOnce(), 2);
    ASSERT_EQ(first.Jobs().size(), 3u);
    EXPECT_EQ(first.Job(2).outputFolder, out);
    SavedQueue saved;
    std::string reason;
    ASSERT_EQ(ReadQueueFile(QueueFilePath(), saved, reason), QueueRead::Loaded) << reason;
    EXPECT_EQ(saved.jobs.size(), 3u);
    first.Cancel();
    EXPECT_FALSE(Exists(QueueFilePath())) << "a stopped batch is forgotten";

    // Never more at once than files.
    session.RemoveSources(1, 2);
    JobQueue& second = session.NewBatch();
    EXPECT_EQ(second.AtOnce(), 1);
    EXPECT_EQ(session.Batch(), &second);
    EXPECT_TRUE(Exists(QueueFilePath()));
}

// The loudness of settings.ini goes with every job of the session's batch to the engine,
// and a batch taken up again keeps it.
TEST_F(JobQueueTest, TheSessionsLoudnessGoesWithEveryJobAndIntoTheSavedBatch)
{
    WriteFile(DataFolder() + "/settings.ini", "savedir=" + out + "\nloudness=music\n");
    Session session;
    EXPECT_TRUE(session.LoadSettings().empty());
    for (const char* name : {"a.mp4", "b.mkv"})
        session.AddSource(VideoSource(*clips / name, 1));
    JobQueue& batch = session.NewBatch();
    ASSERT_EQ(batch.Jobs().size(), 2u);
    for (const QueuedJob& job : batch.Jobs()) {
        EXPECT_EQ(job.preset.loudness, -14);
        const std::vector<std::string> args = job.preset.Arguments(job.source);
        const auto at = std::find(args.begin(), args.end(), "-loudness_target");
        ASSERT_NE(at, args.end());
        ASSERT_NE(at + 1, args.end());
        EXPECT_EQ(*(at + 1), "-14");
    }
    SavedQueue saved;
    std::string reason;
    ASSERT_EQ(ReadQueueFile(QueueFilePath(), saved, reason), QueueRead::Loaded) << reason;
    ASSERT_EQ(saved.jobs.size(), 2u);
    EXPECT_EQ(saved.jobs[1].preset.loudness, -14);
    batch.Cancel();
}

TEST_F(JobQueueTest, AnAddedFolderIsMirroredAndTemplatedNamesNeverOverwrite)
{
    // The tree the user added: a clip at its top, one two folders down.
    const std::string root = home / "library";
    MakeFolder(root);
    MakeFolder(root + "/sub");
    MakeFolder(root + "/sub/deeper");
    for (const std::string& copy : {root + "/a.mp4", root + "/sub/deeper/b.mkv"})
        ASSERT_EQ(RunProgram({"cp", *clips / (copy.back() == '4' ? "a.mp4" : "b.mkv"), copy}).exitCode, 0);
    MediaFile top = VideoSource(root + "/a.mp4", 1), nested = VideoSource(root + "/sub/deeper/b.mkv", 1);
    top.addedRoot = nested.addedRoot = root;

    struct Case {
        const char* what;
        const char* folder;  // the output folder below out
        OutputNaming naming;
        std::vector<std::string> taken;    // below the output folder, someone's files
        std::vector<std::string> outputs;  // what the jobs write
    };
    const Case cases[] = {
        {"the tree mirrored", "/mirror", {}, {}, {out + "/mirror/a.mp4", out + "/mirror/sub/deeper/b.mp4"}},
        {"a template's name is numbered when taken",
         "/counted",
         {"{counter:2}-{name}", false, "", 1},
         {"02-b.mp4"},
         {out + "/counted/01-a.mp4", out + "/counted/02-b(1).mp4"}},
        {"beside the source, never over it", "/beside", {"", true, "", 1}, {}, {root + "/a(1).mp4", root + "/sub/deeper/b.mp4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = out + c.folder;
        MakeFolder(folder);
        for (const std::string& name : c.taken)
            WriteFile(folder + "/" + name, "someone's file");
        for (int n : {1, 2}) {
            JobQueue queue(Manual(n));
            queue.Add(top, profile.Selected(), folder, c.naming);
            queue.Add(nested, profile.Selected(), folder, c.naming);
            queue.Start();
            ASSERT_TRUE(PumpUntil(queue, [&] { return queue.IsFinished(); }));
            for (size_t i = 0; i < c.outputs.size(); ++i) {
                const QueuedJob& job = queue.Job(static_cast<int>(i));
                EXPECT_EQ(job.state, QueuedJob::State::Converted) << job.reason;
                EXPECT_EQ(job.outputPath, c.outputs[i]) << n << " at once";
                EXPECT_GT(DecodedSeconds(c.outputs[i]), 0.5);
                // The next round finds the name taken again and would number it: start anew.
                ::unlink(c.outputs[i].c_str());
            }
        }
        for (const std::string& name : c.taken)
            EXPECT_EQ(ReadFile(folder + "/" + name), "someone's file");
    }
    EXPECT_EQ(ReadFile(root + "/a.mp4"), ReadFile(*clips / "a.mp4"));
}

TEST(QueueFileTest, ASavedJobKeepsHowItsOutputIsNamed)
{
    TempDir home;
    CMediaProfile profile;
    std::vector<QueuedJob> jobs(1);
    jobs[0].preset = profile.Selected();
    jobs[0].source = VideoSource(home / "lib/sub/clip.mkv", 2.0f);
    jobs[0].source.addedRoot = home / "lib";
    jobs[0].outputFolder = home.path();
    jobs[0].naming = {"{date}/{counter:3} {name}", true, "2026-12-31", 42};
    std::string error, reason;
    ASSERT_TRUE(WriteQueueFile(home / "batch.json", QueueText(jobs, false), error)) << error;
    SavedQueue saved;
    ASSERT_EQ(ReadQueueFile(home / "batch.json", saved, reason), QueueRead::Loaded) << reason;
    ASSERT_EQ(saved.jobs.size(), 1u);
    const QueuedJob& read = saved.jobs[0];
    EXPECT_EQ(read.naming.nameTemplate, "{date}/{counter:3} {name}");
    EXPECT_TRUE(read.naming.besideSource);
    EXPECT_EQ(read.naming.date, "2026-12-31");
    EXPECT_EQ(read.naming.counter, 42);
    EXPECT_EQ(read.source.addedRoot, home / "lib");
}
