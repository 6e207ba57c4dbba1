// Snapshots: the engine's arguments, the names, the refusals, and real runs of cfengine
// from a data folder of the test's own.
#include <gtest/gtest.h>
#include <QImage>
#include <csignal>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <set>
#include <sys/stat.h>

#include "gui/GuiTestSupport.h"
#include "base/AppNames.h"
#include "base/PathServices.h"
#include "conversion/EngineArguments.h"
#include "preview/CDXGraph.h"
#include "preview/SnapshotTaker.h"
#include "preview/UnattendedProcess.h"
#include "runner/ProcessScan.h"
#include "TurnedClip.h"

using namespace testsupport;

namespace {
// The boxes shown, as text and caption.
std::vector<std::pair<std::string, std::string>> Shown(const FakePlatform& messages)
{
    std::vector<std::pair<std::string, std::string>> shown;
    for (const FakePlatform::Box& box : messages.Boxes())
        shown.push_back({box.text, box.caption});
    return shown;
}
}  // namespace
using testsupport::TempDir;

namespace {

TEST(SnapshotText, IsTheEngineTextOfTheWholeSecond)
{
    const struct {
        double position;
        std::string source, target, expected;
    } cases[] = {
        {75.8, "/v/trip.avi", "/s/trip.png",
         "-itsoffset -75  -i \"/v/trip.avi\" -vcodec png -vframes 1 -an -f rawvideo -vf scale=iw*sar:ih,setsar=1,scale=320:240:force_original_aspect_ratio=decrease \"/s/trip.png\""},
        {0.6, "/v/trip.avi", "/s/trip.png",
         "-itsoffset -0  -i \"/v/trip.avi\" -vcodec png -vframes 1 -an -f rawvideo -vf scale=iw*sar:ih,setsar=1,scale=320:240:force_original_aspect_ratio=decrease \"/s/trip.png\""},
        {1.0, "/my videos/a b.mkv", "/my shots/a b1.png",
         "-itsoffset -1  -i \"/my videos/a b.mkv\" -vcodec png -vframes 1 -an -f rawvideo -vf scale=iw*sar:ih,setsar=1,scale=320:240:force_original_aspect_ratio=decrease \"/my shots/a b1.png\""},
        {-2.5, "/v/x.mp4", "/s/x.png",
         "-itsoffset -0  -i \"/v/x.mp4\" -vcodec png -vframes 1 -an -f rawvideo -vf scale=iw*sar:ih,setsar=1,scale=320:240:force_original_aspect_ratio=decrease \"/s/x.png\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(SnapshotParameterText(c.position, c.source, c.target), c.expected);
        // The vector the engine is started with is that text as the engine splits it.
        EXPECT_EQ(SnapshotArguments(c.position, c.source, c.target), SplitEngineArguments(c.expected));
    }
    // A name with a quote stays one argument: no name changes what the run does.
    const auto quoted = SnapshotArguments(3.0, "/v/say \"hi\" -y.avi", "/s/x.png");
    EXPECT_EQ(quoted[3], "/v/say \"hi\" -y.avi");
    EXPECT_EQ(quoted.size(), 14u);
}

TEST(SnapshotText, TitleIsTheNameWithoutItsLastExtension)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/v/trip.avi", "trip"}, {"/v/trip", "trip"},   {"/v.d/trip", "trip"}, {"/v/a.b.avi", "a.b"},
        {"trip.avi", "trip"},    {"/v/.avi", ""},       {"/v/", ""},           {"", ""},
    };
    for (const auto& [path, title] : cases)
        EXPECT_EQ(SnapshotTitle(path), title) << path;
}

// A home of the test's own: videos folder, data folder, snapshot folder, sources.
class Snapshots : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::MakeFolder(home / "data");
        testsupport::MakeFolder(shots);
        testsupport::MakeFolder(home / "Videos");
    }
    void InstallEngine()
    {
        const std::string folder = home / "data/Brevonix Clipforge";
        testsupport::MakeFolder(folder);
        ASSERT_EQ(::symlink(CLIPFORGE_ENGINE, (folder + "/cfengine").c_str()), 0);
    }
    std::string Source(const std::string& name)
    {
        const std::string path = home / name;
        testsupport::WriteFile(path, "");
        return path;
    }

    // A clip of the preview, rendered into `graph`.
    static void Render(CDXGraph& graph, const std::string& clip)
    {
        ASSERT_TRUE(graph.CreateGraph());
        ASSERT_TRUE(graph.RenderMediaFile(clip));
        ASSERT_TRUE(graph.WaitRendered());
    }
    // The results heard so far.
    std::vector<SnapshotResult> Heard() const { return heard; }
    // Renders `clip` in the preview and snapshots it into `shots`: the PNG written, or
    // empty (a failure said) when none was.
    std::string SnapshotOf(const std::string& clip)
    {
        CDXGraph graph;
        Render(graph, clip);
        heard.clear();
        std::string folder = shots;
        EXPECT_TRUE(taker.TakeSnapshot(&graph, clip, folder));
        EXPECT_TRUE(WaitFor([&] { return !Heard().empty(); }, 60000));
        if (Heard().empty() || !Heard()[0].saved) {
            ADD_FAILURE() << (Heard().empty() ? std::string("nothing heard") : Heard()[0].reason);
            return {};
        }
        return Heard()[0].path;
    }

    TempDir home;
    testsupport::ScopedEnv homeVar{"HOME", home.path()};
    testsupport::ScopedEnv dataVar{"XDG_DATA_HOME", home / "data"};
    testsupport::ScopedEnv configVar{"XDG_CONFIG_HOME", home / "config"};
    std::string shots = home / "my shots";
    FakePlatform messages;
    SnapshotTaker taker{messages};
    std::vector<SnapshotResult> heard;
    bool listening = [this] {
        taker.SetListener([this](const SnapshotResult& result) { heard.push_back(result); });
        return true;
    }();
};

TEST_F(Snapshots, NamesCountUpPastTakenOnes)
{
    const std::string trip = Source("trip.avi");
    std::string folder = shots;
    std::string path;
    for (const std::string expected : {"trip.png", "trip1.png", "trip2.png"}) {
        ASSERT_TRUE(taker.MakeSnapshotPath(trip, folder, path));
        EXPECT_EQ(path, shots + "/" + expected);
        testsupport::WriteFile(path, "taken");
    }
    EXPECT_EQ(folder, shots);

    // A folder, or a link that leads nowhere, takes a name too.
    testsupport::MakeFolder(shots + "/trip3.png");
    ASSERT_EQ(::symlink("/nowhere", (shots + "/trip4.png").c_str()), 0);
    ASSERT_TRUE(taker.MakeSnapshotPath(trip, folder, path));
    EXPECT_EQ(path, shots + "/trip5.png");

    // A source without an extension.
    ASSERT_TRUE(taker.MakeSnapshotPath(Source("walk"), folder, path));
    EXPECT_EQ(path, shots + "/walk.png");

    // A title that ends in a digit keeps its counter apart: clip1's second snapshot is
    // not clip12.png, which is clip's twelfth.
    const std::string clip1 = Source("clip1.avi");
    for (const std::string expected : {"clip1.png", "clip1-1.png", "clip1-2.png"}) {
        ASSERT_TRUE(taker.MakeSnapshotPath(clip1, folder, path));
        EXPECT_EQ(path, shots + "/" + expected);
        testsupport::WriteFile(path, "taken");
    }
}

TEST_F(Snapshots, MissingSnapshotFolderFallsBackToTheVideosFolder)
{
    std::string folder = home / "gone";
    std::string path;
    ASSERT_TRUE(taker.MakeSnapshotPath(Source("trip.avi"), folder, path));
    EXPECT_EQ(folder, app::GetVideosFolder());
    EXPECT_EQ(folder, home / "Videos");
    EXPECT_EQ(path, home / "Videos/trip.png");
}

TEST_F(Snapshots, NoPathWithoutAnExistingTitledSource)
{
    for (const std::string& source : {std::string(), home / "missing.avi", Source(".avi"), home.path()}) {
        std::string folder = shots;
        std::string path = "unchanged";
        EXPECT_FALSE(taker.MakeSnapshotPath(source, folder, path)) << source;
        EXPECT_EQ(path, "unchanged");
    }
}

TEST_F(Snapshots, RefusalsSayWhyAndStartNothing)
{
    std::string folder = shots;
    CDXGraph graph;

    // No graph; then a graph but a title-less source.
    EXPECT_FALSE(taker.TakeSnapshot(nullptr, Source("trip.avi"), folder));
    EXPECT_FALSE(taker.TakeSnapshot(&graph, Source(".avi"), folder));
    // No engine in the data folder.
    EXPECT_FALSE(taker.TakeSnapshot(&graph, Source("trip.avi"), folder));

    const std::vector<std::pair<std::string, std::string>> expected = {
        {kNoVideoPlayingText, app::kAppTitle},
        {kNoVideoPlayingText, app::kAppTitle},
        {app::kEngineMissingText, app::kEngineMissingCaption},
    };
    EXPECT_EQ(Shown(messages), expected);
    EXPECT_EQ(taker.RunningCount(), 0);
    EXPECT_TRUE(scan::Entries(shots).empty());
    QCoreApplication::processEvents();
    EXPECT_TRUE(Heard().empty()) << "a box says it; there is nothing to add";
}

struct Rgb {
    int r, g, b;
};

// Checks a snapshot file: a bare PNG of `width` x `height` whose centre has `expected`'s
// colour.
void ExpectSnapshot(const std::string& png, Rgb expected, unsigned width = 320, unsigned height = 240)
{
    SCOPED_TRACE(png);
    const std::string bytes = testsupport::ReadFile(png);
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(bytes.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
    const auto be32 = [&](size_t at) {
        unsigned v = 0;
        for (size_t i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    EXPECT_EQ(be32(16), width);
    EXPECT_EQ(be32(20), height);
    if (be32(16) != width || be32(20) != height)
        return;

    const auto r = testsupport::RunProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i",
                                            "file:" + png, "-f", "rawvideo", "-pix_fmt", "rgb24", "pipe:1"});
    const size_t at = ((height / 2) * width + width / 2) * 3;
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_GE(r.out.size(), at + 3);
    const auto* p = reinterpret_cast<const unsigned char*>(r.out.data()) + at;
    EXPECT_NEAR(p[0], expected.r, 40);
    EXPECT_NEAR(p[1], expected.g, 40);
    EXPECT_NEAR(p[2], expected.b, 40);
}

TEST_F(Snapshots, EngineWritesTheFrameAtThePreviewPositionUnderTwoNames)
{
    InstallEngine();
    // One second each of red, green, blue and white, every frame a key frame, in 16:9:
    // the snapshot keeps that shape, 320x180.
    const std::string clip = home / "colours.mp4";
    RunFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=320x180:r=25:d=1", "-f", "lavfi", "-i",
            "color=c=lime:s=320x180:r=25:d=1", "-f", "lavfi", "-i", "color=c=blue:s=320x180:r=25:d=1", "-f", "lavfi",
            "-i", "color=c=white:s=320x180:r=25:d=1", "-filter_complex",
            "[0][1][2][3]concat=n=4:v=1:a=0,format=yuv420p", "-c:v", "libx264", "-preset", "ultrafast", "-g", "1",
            clip});

    CDXGraph graph;
    Render(graph, clip);
    ASSERT_TRUE(graph.SetPositionSeconds(2.5));
    double position = 0.0;
    ASSERT_TRUE(WaitFor([&] { return graph.GetPositionSeconds(position) && std::fabs(position - 2.5) < 0.05; }))
        << position;

    // Two at once: the second engine starts before the first has written anything.
    std::string folder = shots;
    ASSERT_TRUE(taker.TakeSnapshot(&graph, clip, folder));
    ASSERT_TRUE(taker.TakeSnapshot(&graph, clip, folder));
    EXPECT_TRUE(Shown(messages).empty());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return taker.RunningCount() == 0; }, std::chrono::seconds(60)));

    // Second 2 is blue.
    ExpectSnapshot(shots + "/colours.png", {0, 0, 255}, 320, 180);
    ExpectSnapshot(shots + "/colours1.png", {0, 0, 255}, 320, 180);

    // Each says where it was saved.
    ASSERT_TRUE(WaitFor([&] { return Heard().size() == 2; }));
    std::set<std::string> saved;
    for (const SnapshotResult& result : Heard()) {
        EXPECT_TRUE(result.saved) << result.reason;
        EXPECT_EQ(result.reason, "");
        saved.insert(result.path);
    }
    EXPECT_EQ(saved, (std::set<std::string>{shots + "/colours.png", shots + "/colours1.png"}));

    // Every engine has been reaped.
    const auto zombies = scan::ChildrenOf(::getpid());
    EXPECT_EQ(scan::Living(zombies).size(), zombies.size()) << scan::Describe(zombies);
}

// The snapshot fits 320x240 with the picture's shape as it plays: square pixels, not
// stretched to 4:3.
TEST_F(Snapshots, KeepsThePicturesShape)
{
    InstallEngine();
    struct Case {
        const char* what;
        std::string size;    // of the coded frames
        std::string aspect;  // their display shape, when not the frame's own
        unsigned width, height;
    };
    const Case cases[] = {
        {"4:3", "640x480", "", 320, 240},
        {"16:9", "1280x720", "", 320, 180},
        {"16:9 in anamorphic PAL frames", "720x576", "16:9", 320, 180},
        {"portrait 9:16", "360x640", "", 135, 240},
        {"small 16:9: scaled up to fit", "160x90", "", 320, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string clip = home / (std::string("shape") + c.size + ".mp4");
        std::vector<std::string> args = {"-f", "lavfi", "-i", "color=c=red:s=" + c.size + ":r=25:d=1", "-c:v",
                                         "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
        if (!c.aspect.empty())
            args.insert(args.end(), {"-aspect", c.aspect});
        args.push_back(clip);
        RunFfmpeg(args);
        const std::string png = SnapshotOf(clip);
        ASSERT_FALSE(png.empty());
        ExpectSnapshot(png, {255, 0, 0}, c.width, c.height);
    }
}

// A clip stored lying on its side is snapshot upright, at the shape it is shown in
// (180 x 320 fits 320x240 as 135 x 240), with the band at the edge the viewer sees it on.
TEST_F(Snapshots, TurnedClipIsSnapshotUpright)
{
    InstallEngine();
    for (const TurnedClip& c : kTurnedClips) {
        SCOPED_TRACE(c.what);
        const std::string clip = home / (std::string(c.what) + ".mp4");
        MakeTurnedClip(clip, c);
        const std::string shot = SnapshotOf(clip);
        ASSERT_FALSE(shot.empty());
        ExpectSnapshot(shot, {0, 0, 255}, 135, 240);
        const QImage png(QString::fromStdString(shot));
        ASSERT_EQ(png.size(), QSize(135, 240));
        // The band is 30 rows high across the whole width.
        const QColor band = png.pixelColor(67, c.bandOnTop ? 10 : 229);
        const QColor other = png.pixelColor(67, c.bandOnTop ? 229 : 10);
        EXPECT_GT(band.red(), 200) << band.name().toStdString();
        EXPECT_LT(band.blue(), 60) << band.name().toStdString();
        EXPECT_GT(other.blue(), 200) << other.name().toStdString();
        EXPECT_GT(png.pixelColor(3, 120).blue(), 200) << "the picture fills the width";
    }
}

// A snapshot that is not written says why, through the listener and not in a box; where
// the reason is known beforehand no engine starts.
TEST_F(Snapshots, NotSavedSaysWhy)
{
    InstallEngine();
    const std::string clip = home / "trip.mp4";
    testsupport::MakeClip(clip, 160, 120, 2.0, 0);
    const std::string song = home / "song.mp3";
    testsupport::MakeClip(song, 0, 0, 2.0, 1);
    // A folder that cannot be written: root writes in any folder of a disk, but not in
    // the folders of a process under /proc.
    TempDir locked;
    ASSERT_EQ(::chmod(locked.path().c_str(), 0555), 0);
    const bool root = ::geteuid() == 0;
    const std::string readOnly = root ? std::string("/proc/1") : locked.path();

    struct Case {
        std::string name;
        std::string source;
        std::string folder;
        std::function<void()> meanwhile;  // after the render
        std::string reason;               // how the reason starts
    };
    const Case cases[] = {
        {"read-only folder", clip, readOnly, nullptr,
         "the folder " + readOnly + " cannot be written: " + (root ? "" : "Permission denied")},
        // A missing folder falls back to the videos folder; with that gone too:
        {"no folder at all", clip, home / "gone", [&] { ASSERT_EQ(::rmdir((home / "Videos").c_str()), 0); },
         "the folder " + home / "Videos" + " does not exist"},
        {"sound only", song, shots, nullptr, song + " has no picture, only sound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        CDXGraph graph;
        Render(graph, c.source);
        if (c.meanwhile)
            c.meanwhile();
        std::string folder = c.folder;
        EXPECT_FALSE(taker.TakeSnapshot(&graph, c.source, folder));
        EXPECT_EQ(taker.RunningCount(), 0) << "nothing started";
        EXPECT_TRUE(Heard().empty()) << "through the event queue";
        ASSERT_TRUE(WaitFor([&] { return !Heard().empty(); }));
        EXPECT_FALSE(Heard()[0].saved);
        EXPECT_EQ(Heard()[0].reason.compare(0, c.reason.size(), c.reason), 0) << Heard()[0].reason;
    }
    EXPECT_TRUE(Shown(messages).empty()) << "no box";

    // The engine's own reason: the source turned into something no decoder reads after
    // the preview had opened it.
    heard.clear();
    testsupport::MakeFolder(home / "Videos");
    CDXGraph graph;
    Render(graph, clip);
    testsupport::WriteFile(clip, "no longer a video\n");
    std::string folder = shots;
    ASSERT_TRUE(taker.TakeSnapshot(&graph, clip, folder));
    ASSERT_TRUE(WaitFor([&] { return !Heard().empty(); }, 60000));
    EXPECT_FALSE(Heard()[0].saved);
    EXPECT_EQ(Heard()[0].path, shots + "/trip.png");
    EXPECT_NE(Heard()[0].reason.find(clip), std::string::npos) << Heard()[0].reason;
    EXPECT_TRUE(scan::Entries(shots).empty());
    EXPECT_TRUE(Shown(messages).empty());
}

TEST_F(Snapshots, NoResultArrivesAfterTheTakerIsGone)
{
    InstallEngine();
    const std::string clip = home / "trip.mp4";
    testsupport::MakeClip(clip, 160, 120, 1.0, 0);
    CDXGraph graph;
    Render(graph, clip);
    int heardByGone = 0;
    {
        SnapshotTaker gone(messages);
        gone.SetListener([&](const SnapshotResult&) { ++heardByGone; });
        std::string folder = shots;
        ASSERT_TRUE(gone.TakeSnapshot(&graph, clip, folder));
    }
    // The engine still finishes its picture; nobody is told. A later snapshot, whose
    // engine ends well after that one, is heard as usual.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return testsupport::Exists(shots + "/trip.png"); }, std::chrono::seconds(60)));
    std::string folder = shots;
    ASSERT_TRUE(taker.TakeSnapshot(&graph, clip, folder));
    ASSERT_TRUE(WaitFor([&] { return !Heard().empty(); }, 60000));
    EXPECT_EQ(Heard()[0].path, shots + "/trip1.png");
    EXPECT_EQ(heardByGone, 0);
}

TEST(UnattendedProcess, RunsInItsOwnSessionAndIsReapedWhenItEnds)
{
    std::atomic<bool> ended{false};
    platform::ProcessEnd end;
    const pid_t pid = StartUnattended("/bin/sleep", {"30"}, "/", [&](const platform::ProcessEnd& how, const std::string&) {
        end = how;
        ended = true;
    });
    ASSERT_GT(pid, 0);

    // Its own session and group: what stops ours does not reach it.
    EXPECT_EQ(::getsid(pid), pid);
    EXPECT_EQ(::getpgid(pid), pid);
    EXPECT_EQ(scan::LinkTarget("/proc/" + std::to_string(pid) + "/fd/0"), "/dev/null");
    EXPECT_EQ(scan::LinkTarget("/proc/" + std::to_string(pid) + "/cwd"), "/");
    EXPECT_FALSE(ended);

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ended.load(); }));
    scan::ProcInfo info;
    EXPECT_FALSE(scan::ReadProc(pid, info)) << "left as " << info.state;
    EXPECT_EQ(end.kind, platform::ProcessEnd::Kind::Signaled);
    EXPECT_EQ(end.signal, SIGTERM);

    errno = 0;
    EXPECT_EQ(StartUnattended("/nonexistent/engine", {}, "", [&](const platform::ProcessEnd&, const std::string&) {
                  ended = false;
              }),
              -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(ended) << "nothing ended that never started";
}

TEST(UnattendedProcess, TellsHowItEndedAndWhatItSaidLast)
{
    std::atomic<bool> ended{false};
    platform::ProcessEnd end;
    std::string errors;
    // More than is kept, then the last words.
    const std::string script = "head -c 100000 /dev/zero | tr '\\0' x >&2; echo 'the last words' >&2; exit 3";
    ASSERT_GT(StartUnattended("/bin/sh", {"-c", script}, "",
                              [&](const platform::ProcessEnd& how, const std::string& said) {
                                  end = how;
                                  errors = said;
                                  ended = true;
                              }),
              0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ended.load(); }));
    EXPECT_EQ(end.kind, platform::ProcessEnd::Kind::Exited);
    EXPECT_EQ(end.exitStatus, 3);
    EXPECT_EQ(errors.size(), kUnattendedErrorBytes);
    EXPECT_EQ(errors.substr(errors.size() - 15), "the last words\n");
}

}  // namespace
