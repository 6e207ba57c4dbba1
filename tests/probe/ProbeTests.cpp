// The media probe against the real libmediainfo, on files that ffmpeg makes for the test.

#include "Translation.h"
#include "base/AppNames.h"
#include "platform/Messages.h"
#include "sources/MediaInfoBinding.h"
#include "sources/ProbePool.h"
#include "support/FakePlatform.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <clocale>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using sources::CMediaInfoBinding;
using sources::ProbeFacts;

using ShownMessage = testsupport::FakePlatform::Box;
using RecordingMessages = testsupport::FakePlatform;

struct AddedSource {
    std::string path;
    ProbeFacts facts;
};

// Runs a program found on PATH with an argument vector (never a shell); its exit status,
// or -1 when it could not be started or did not exit normally.
int RunProgram(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Makes a video file with an audio track: a test pattern and a tone.
bool MakeVideo(const std::string& path, int width, int height, const std::string& seconds)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    return RunProgram({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                       "-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=20:duration=" + seconds,
                       "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + seconds,
                       "-c:v", "mpeg4", "-c:a", "aac", "-shortest", path}) == 0;
}

bool MakeAudio(const std::string& path, const std::string& seconds)
{
    return RunProgram({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                       "-f", "lavfi", "-i", "sine=frequency=660:sample_rate=48000:duration=" + seconds,
                       "-c:a", "pcm_s16le", path}) == 0;
}

// Switches LC_CTYPE for one scope and puts the previous setting back.
class CtypeLocale {
public:
    explicit CtypeLocale(const char* name)
    {
        const char* current = std::setlocale(LC_CTYPE, nullptr);
        previous = current != nullptr ? current : "C";
        applied = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~CtypeLocale() { std::setlocale(LC_CTYPE, previous.c_str()); }
    bool Applied() const { return applied; }

private:
    std::string previous;
    bool applied = false;
};

// Media made once for the whole suite in a temporary folder that disappears with it.
class ProbeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = std::make_unique<QTemporaryDir>();
        if (!folder->isValid())
            return;
        const std::string root = folder->path().toStdString();
        videoPath = root + "/video.mp4";
        audioPath = root + "/audio.wav";
        notMediaPath = root + "/notes.txt";
        const std::string oddFolder = root + "/folder with blanks é";
        oddPath = oddFolder + "/clip ünïcødé 日本 (2).mp4";

        std::ofstream(notMediaPath) << "These are plain notes, not a media file.\n";
        mediaReady = MakeVideo(videoPath, 320, 240, "2.5") && MakeAudio(audioPath, "1.5") &&
                     QDir().mkpath(QString::fromStdString(oddFolder)) &&
                     MakeVideo(oddPath, 176, 144, "1");
    }
    static void TearDownTestSuite() { folder.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(folder->isValid()) << "no temporary folder";
        ASSERT_TRUE(mediaReady) << "ffmpeg (on PATH) could not make the test media";
    }

    std::unique_ptr<CMediaInfoBinding> MakeBinding(const std::string& libraryPath,
                                                   std::ostream* informTrace)
    {
        return std::make_unique<CMediaInfoBinding>(libraryPath, informTrace, diagnostics);
    }

    sources::AddSourceFn Recorder()
    {
        return [this](const std::string& path, const ProbeFacts& facts) {
            added.push_back({path, facts});
        };
    }

    static std::unique_ptr<QTemporaryDir> folder;
    static bool mediaReady;
    static std::string videoPath, audioPath, notMediaPath, oddPath;

    RecordingMessages messages;
    std::ostringstream diagnostics;
    std::vector<AddedSource> added;
};

std::unique_ptr<QTemporaryDir> ProbeTest::folder;
bool ProbeTest::mediaReady = false;
std::string ProbeTest::videoPath, ProbeTest::audioPath, ProbeTest::notMediaPath, ProbeTest::oddPath;

// One binding probes a run of different files: each gets its own facts, nothing carries over
// from the file before (an audio file after a video has no frame size), and the same file
// twice is probed twice. A file that cannot be read is added with empty facts. A path with blanks and non-ASCII letters opens whatever the
// process's LC_CTYPE is.
TEST_F(ProbeTest, EachFileGetsItsOwnFactsThroughOneBinding)
{
    enum class Report { NamesFile, Empty };
    struct Case {
        std::string path;
        int32_t width, height;
        bool video;
        std::string durationText;
        float seconds, tolerance;
        Report report;
    };
    const std::string missingPath = folder->filePath("no such file.mp4").toStdString();
    const std::vector<Case> cases = {
        {videoPath, 320, 240, true, "00:00:02", 2.5f, 0.05f, Report::NamesFile},
        {audioPath, 0, 0, false, "00:00:01", 1.5f, 0.0f, Report::NamesFile},  // 1500 ms exactly
        {notMediaPath, 0, 0, false, "", 0.0f, 0.0f, Report::NamesFile},
        {videoPath, 320, 240, true, "00:00:02", 2.5f, 0.05f, Report::NamesFile},
        {missingPath, 0, 0, false, "", 0.0f, 0.0f, Report::Empty},
        {oddPath, 176, 144, true, "00:00:01", 1.0f, 0.05f, Report::NamesFile},
        {audioPath, 0, 0, false, "00:00:01", 1.5f, 0.0f, Report::NamesFile},
    };

    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(std::string("LC_CTYPE ") + locale);
        CtypeLocale ctype(locale);
        ASSERT_TRUE(ctype.Applied());

        std::ostringstream trace;
        auto binding = MakeBinding("libmediainfo.so.0", &trace);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path);
            added.clear();
            const size_t traceBefore = trace.str().size();

            EXPECT_TRUE(binding->ProbeSource(c.path, Recorder()));

            ASSERT_EQ(added.size(), 1u);
            EXPECT_EQ(added[0].path, c.path);
            EXPECT_EQ(added[0].facts.width, c.width);
            EXPECT_EQ(added[0].facts.height, c.height);
            EXPECT_EQ(added[0].facts.hasVideo, c.video);
            EXPECT_EQ(sources::SourceRecord(c.path, added[0].facts).hasVideo, c.video);
            EXPECT_EQ(added[0].facts.durationText, c.durationText);
            EXPECT_NEAR(added[0].facts.durationSeconds, c.seconds, c.tolerance);

            // The full report of this file, then a line break, goes to the trace.
            const std::string report = trace.str().substr(traceBefore);
            if (c.report == Report::Empty) {
                EXPECT_EQ(report, "\n");
            } else {
                EXPECT_NE(report.find(c.path), std::string::npos) << report;
                EXPECT_EQ(report.back(), '\n');
            }
        }
        platform::ShowNotices(messages, binding->TakeNotices());
        EXPECT_TRUE(messages.Boxes().empty());

        binding->ReleaseMediaInfo();
        EXPECT_EQ(diagnostics.str(), "");
    }
}

// A picture attached to a song (ID3 picture, MP4 cover, FLAC picture block, Matroska
// attachment) is no video: the engine converts such a file as sound only. A real video
// stream counts with or without sound, and also when a cover is attached beside it.
TEST_F(ProbeTest, CoverArtIsNotVideo)
{
    const std::string root = folder->path().toStdString();
    const std::string cover = root + "/cover.jpg";
    auto ffmpeg = [](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"});
        return RunProgram(arguments) == 0;
    };
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=600x600:rate=1:duration=1", "-frames:v", "1", cover}));
    const std::vector<std::string> tone = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2"};

    struct Case {
        std::string file;
        std::vector<std::string> arguments;  // after the tone input
        bool video;
        bool cover;
        bool audio = true;
    };
    const std::vector<Case> cases = {
        {"song.mp3", {"-i", cover, "-map", "0:a", "-map", "1:v", "-c:a", "libmp3lame", "-c:v", "mjpeg",
                      "-disposition:v", "attached_pic"}, false, true},
        {"song.m4a", {"-i", cover, "-map", "0:a", "-map", "1:v", "-c:a", "aac", "-c:v", "mjpeg",
                      "-disposition:v", "attached_pic"}, false, true},
        {"song.flac", {"-i", cover, "-map", "0:a", "-map", "1:v", "-c:a", "flac", "-c:v", "mjpeg",
                       "-disposition:v", "attached_pic"}, false, true},
        {"song.mka", {"-c:a", "libmp3lame", "-attach", cover, "-metadata:s:t", "mimetype=image/jpeg",
                      "-metadata:s:t", "filename=cover.jpg"}, false, true},
        {"plain song.mp3", {"-c:a", "libmp3lame"}, false, false},
        {"silent.mp4", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-map", "1:v",
                        "-c:v", "mpeg4"}, true, false, false},
        {"video with cover.mp4", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-i", cover,
                                  "-map", "1:v", "-map", "0:a", "-map", "2:v", "-c:v:0", "mpeg4", "-c:v:1", "mjpeg",
                                  "-disposition:v:1", "attached_pic", "-c:a", "aac"}, true, true},
    };

    auto binding = MakeBinding("libmediainfo.so.0", nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = root + "/" + c.file;
        std::vector<std::string> arguments = tone;
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        arguments.push_back(path);
        ASSERT_TRUE(ffmpeg(arguments));

        added.clear();
        EXPECT_TRUE(binding->ProbeSource(path, Recorder()));
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(added[0].facts.hasVideo, c.video);
        EXPECT_EQ(added[0].facts.hasAudio, c.audio);
        EXPECT_EQ(added[0].facts.hasCoverArt, c.cover);
        EXPECT_NEAR(added[0].facts.durationSeconds, 2.0f, 0.1f);

        // The engine takes these facts instead of its own look at the file: they must
        // be what that look would find.
        const cfengine::MediaFacts engine = cfengine::ParseProbeLog(
            testsupport::RunProgram({"ffmpeg", "-hide_banner", "-nostdin", "-i", "file:" + path}).err);
        ASSERT_TRUE(engine.opened);
        EXPECT_EQ(added[0].facts.hasVideo, engine.hasVideo);
        EXPECT_EQ(added[0].facts.hasAudio, engine.hasAudio);
        EXPECT_EQ(added[0].facts.hasCoverArt, engine.hasCoverArt);
    }
    binding->ReleaseMediaInfo();
    platform::ShowNotices(messages, binding->TakeNotices());
    EXPECT_TRUE(messages.Boxes().empty());
}

// Without a usable library every probe fails on its own and says so again: three files,
// three messages, nothing added.
TEST_F(ProbeTest, UnusableLibraryIsReportedAtEveryProbe)
{
    struct Case {
        const char* what;
        std::string libraryPath;
        std::string message;
        std::string releaseDiagnostics;
    };
    const std::vector<Case> cases = {
        {"missing library", folder->filePath("no-such-dir/libmediainfo.so.0").toStdString(),
         "Failed to load media analysis engine. Please reinstall Clipforge", ""},
        // A real shared object that has none of the entry points.
        {"library without the entry points", "libc.so.6", "Failed at init media analysis engine",
         "Failed at MediaInfo_Delete\n"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.ClearBoxes();
        diagnostics.str("");
        added.clear();
        std::ostringstream trace;
        auto binding = MakeBinding(c.libraryPath, &trace);

        for (const std::string& path : {videoPath, audioPath, notMediaPath})
            EXPECT_FALSE(binding->ProbeSource(path, Recorder())) << path;
        EXPECT_FALSE(binding->LoadMediaInfo());

        const ShownMessage expected = testsupport::FakePlatform::Message(c.message, app::kAppTitle);
        platform::ShowNotices(messages, binding->TakeNotices());
        EXPECT_EQ(messages.Boxes(), std::vector<ShownMessage>(4, expected));
        EXPECT_TRUE(added.empty());
        EXPECT_EQ(trace.str(), "");
        EXPECT_EQ(diagnostics.str(), "");

        binding->ReleaseMediaInfo();
        EXPECT_EQ(diagnostics.str(), c.releaseDiagnostics);
    }
}

// Several workers probe at once; outcomes are taken in the order the files were added,
// each as the file's own probe gives it, also when a later file ends first.
TEST_F(ProbeTest, PoolHandsOutcomesOverInTheOrderGiven)
{
    std::mutex lock;
    std::condition_variable released;
    bool release = false;
    std::set<std::thread::id> threads;
    std::ostringstream releaseLines;
    sources::ProbePool pool("libmediainfo.so.0", 3, releaseLines);
    pool.SetProbeHook([&](const std::string& path) {
        std::unique_lock<std::mutex> guard(lock);
        threads.insert(std::this_thread::get_id());
        // The first file waits until the others are done.
        if (path == videoPath)
            released.wait_for(guard, std::chrono::seconds(60), [&] { return release; });
    });
    const std::vector<std::string> files = {videoPath, audioPath, notMediaPath, oddPath, audioPath};
    pool.Add(files);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return pool.Finished() == files.size() - 1; }));
    EXPECT_FALSE(pool.TakeNext()) << "the first file is still being probed";
    EXPECT_EQ(pool.Outstanding(), files.size());
    {
        std::lock_guard<std::mutex> guard(lock);
        release = true;
    }
    released.notify_all();

    auto binding = MakeBinding("libmediainfo.so.0", nullptr);
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const std::optional<sources::ProbeOutcome> outcome = pool.WaitNext(std::chrono::seconds(60));
        ASSERT_TRUE(outcome);
        added.clear();
        binding->ProbeSource(path, Recorder());
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(outcome->path, path);
        EXPECT_TRUE(outcome->succeeded);
        EXPECT_TRUE(outcome->described);
        EXPECT_FALSE(outcome->notRegular);
        EXPECT_EQ(outcome->facts.width, added[0].facts.width);
        EXPECT_EQ(outcome->facts.durationText, added[0].facts.durationText);
        EXPECT_EQ(outcome->facts.durationSeconds, added[0].facts.durationSeconds);
        EXPECT_TRUE(outcome->messages.empty());
    }
    EXPECT_EQ(pool.Outstanding(), 0u);
    EXPECT_FALSE(pool.WaitNext(std::chrono::milliseconds(0)));
    EXPECT_GE(threads.size(), 2u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

// Dropping the queue forgets the files not started; those under way still end and are
// handed over. Failures come back as the messages and lines the probe would have shown,
// and a binding that cannot free its handle says so once per worker when the pool ends.
TEST_F(ProbeTest, PoolDropsTheQueueAndKeepsEachFilesFailures)
{
    std::mutex lock;
    std::condition_variable changed;
    bool release = false;
    std::vector<std::string> started;
    std::ostringstream releaseLines;
    {
        sources::ProbePool pool("libc.so.6", 2, releaseLines);
        pool.SetProbeHook([&](const std::string& path) {
            std::unique_lock<std::mutex> guard(lock);
            started.push_back(path);
            changed.notify_all();
            changed.wait_for(guard, std::chrono::seconds(60), [&] { return release; });
        });
        pool.Add({videoPath, audioPath, notMediaPath, oddPath});
        {
            std::unique_lock<std::mutex> guard(lock);
            ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(60), [&] { return started.size() == 2; }));
        }
        pool.DropQueued();
        EXPECT_EQ(pool.Outstanding(), 2u);
        pool.Add({audioPath});  // still taken, after those under way
        {
            std::lock_guard<std::mutex> guard(lock);
            release = true;
        }
        changed.notify_all();
        const ShownMessage noEntryPoints =
            testsupport::FakePlatform::Message("Failed at init media analysis engine", app::kAppTitle);
        for (const std::string& path : {videoPath, audioPath, audioPath}) {
            SCOPED_TRACE(path);
            const std::optional<sources::ProbeOutcome> outcome = pool.WaitNext(std::chrono::seconds(60));
            ASSERT_TRUE(outcome);
            EXPECT_EQ(outcome->path, path);
            EXPECT_FALSE(outcome->succeeded);
            EXPECT_FALSE(outcome->described);
            ASSERT_EQ(outcome->messages.size(), 1u);
            EXPECT_EQ(outcome->messages[0].text, noEntryPoints.text);
            EXPECT_EQ(outcome->messages[0].caption, noEntryPoints.caption);
            EXPECT_EQ(outcome->diagnostics, "");
        }
        EXPECT_EQ(pool.Outstanding(), 0u);
        EXPECT_EQ(releaseLines.str(), "");
    }
    // The two workers take the first two files at once, so either may begin first; the
    // dropped files never begin, and the file added later comes after them.
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(std::multiset<std::string>(started.begin(), started.begin() + 2),
              (std::multiset<std::string>{videoPath, audioPath}));
    EXPECT_EQ(started[2], audioPath);
    EXPECT_EQ(releaseLines.str(), "Failed at MediaInfo_Delete\nFailed at MediaInfo_Delete\n");
}

TEST(MediaInfoLibraryPath, ComesFromTheEnvironmentWhenSet)
{
    const char* variable = "CLIPFORGE_MEDIAINFO_LIBRARY";
    const char* saved = std::getenv(variable);
    const std::optional<std::string> previous =
        saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;

    struct Case {
        std::optional<std::string> value;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "libmediainfo.so.0"},
        {"", "libmediainfo.so.0"},
        {"/opt/media info/libmediainfo.so.0", "/opt/media info/libmediainfo.so.0"},
        {"libmediainfo.so", "libmediainfo.so"},
    };
    for (const Case& c : cases) {
        if (c.value)
            setenv(variable, c.value->c_str(), 1);
        else
            unsetenv(variable);
        EXPECT_EQ(CMediaInfoBinding::DefaultLibraryPath(), c.expected)
            << (c.value ? "\"" + *c.value + "\"" : std::string("unset"));
    }

    if (previous)
        setenv(variable, previous->c_str(), 1);
    else
        unsetenv(variable);
}

TEST(ParseLeadingInt, ReadsTheLeadingDecimalIntegerClampedTo32Bits)
{
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {"1500", 1500},
        {"2500.000", 2500},
        {"  42", 42},
        {"\t\n-7 pixels", -7},
        {"+15", 15},
        {"-", 0},
        {"- 5", 0},
        {"0x1F", 0},
        {"007", 7},
        {"12 34", 12},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"99999999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"-99999999999999999999999", INT32_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sources::ParseLeadingInt(c.text), c.expected) << "\"" << c.text << "\"";
}

TEST(CutAtLastFullStop, KeepsWhatPrecedesTheLastFullStop)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"00:03:25.480", "00:03:25"},
        {"00:00:02", "00:00:02"},
        {"", ""},
        {".", ""},
        {"1.2.3", "1.2"},
        {"12:00:00.", "12:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sources::CutAtLastFullStop(c.text), c.expected) << "\"" << c.text << "\"";
}

}  // namespace
