// CDXGraph with real GStreamer on clips that ffmpeg makes at test time.
#include <gtest/gtest.h>
#include <QColor>
#include <QImage>
#include <QSignalSpy>
#include <atomic>
#include <cmath>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <thread>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gst/gst.h>

#include "gui/GuiTestSupport.h"
#include "preview/CDXGraph.h"
#include "preview/VideoArea.h"
#include "runner/ProcessScan.h"
#include "TurnedClip.h"

using namespace testsupport;
using testsupport::TempDir;

namespace {

constexpr int kGraphMessage = 1044;

class Graph : public ::testing::Test {
protected:
    // Clips are made when a test first asks (ctest runs each test in a process of its own).
    static void SetUpTestSuite() { clips = new TempDir; }
    static void TearDownTestSuite()
    {
        delete clips;
        clips = nullptr;
    }
    static std::string Made(const std::string& name, const std::function<void(const std::string&)>& make)
    {
        const std::string path = *clips / name;
        if (!testsupport::Exists(path))
            make(path);
        return path;
    }
    // 1 s of test picture with stereo sound, under a name that a URI must escape.
    static std::string Short()
    {
        return Made("short clip #1%20.mp4", [](const std::string& path) { testsupport::MakeClip(path, 160, 120, 1.0, 2); });
    }
    static std::string Sound()
    {
        return Made("sound.wav", [](const std::string& path) { testsupport::MakeClip(path, 0, 0, 1.0, 1); });
    }
    static std::string NotMedia()
    {
        return Made("notes.txt", [](const std::string& path) { testsupport::WriteFile(path, "not a media file\n"); });
    }
    // Left half red, right half blue, in a picture of `size` pixels of shape `sar`:
    // shows where the frame lies in the area and whether it is stretched.
    static std::string Halves(const std::string& name, int width, int height, const std::string& sar = "1")
    {
        return Made(name, [=](const std::string& path) {
            const std::string half = ":s=" + std::to_string(width / 2) + "x" + std::to_string(height) + ":r=25:d=3";
            RunFfmpeg({"-f", "lavfi", "-i", "color=c=red" + half, "-f", "lavfi", "-i", "color=c=blue" + half,
                       "-filter_complex", "[0][1]hstack,setsar=" + sar + ",format=yuv420p", "-c:v", "libx264",
                       "-preset", "ultrafast", path});
        });
    }
    // 90 s, tiny and at 5 frames a second, with a key frame every 5 s.
    static std::string Long()
    {
        return Made("long.mp4", [](const std::string& path) {
            RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=90", "-c:v", "libx264", "-preset",
                    "ultrafast", "-g", "25", "-keyint_min", "25", "-sc_threshold", "0", "-pix_fmt", "yuv420p", path});
        });
    }

    // A graph with `path` rendered into it, or a failed test.
    static void Open(CDXGraph& graph, const std::string& path)
    {
        ASSERT_TRUE(graph.CreateGraph());
        ASSERT_TRUE(graph.RenderMediaFile(path)) << path;
        ASSERT_TRUE(graph.WaitRendered()) << path;
    }

    static inline TempDir* clips = nullptr;
};

// The colour of the area as painted on screen.
QColor PaintedAt(VideoArea& area, int x, int y)
{
    return area.grab().toImage().pixelColor(x, y);
}

::testing::AssertionResult Near(const QColor& got, const QColor& expected)
{
    const int tolerance = 48;
    if (std::abs(got.red() - expected.red()) <= tolerance && std::abs(got.green() - expected.green()) <= tolerance &&
        std::abs(got.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got.name().toStdString() << ", expected "
                                         << expected.name().toStdString();
}

TEST_F(Graph, ReadsTheDurationOfANinetySecondClip)
{
    CDXGraph graph;
    double seconds = -1.0;
    EXPECT_FALSE(graph.GetDurationSeconds(seconds));
    EXPECT_EQ(seconds, -1.0) << "a failed query leaves the variable alone";

    Open(graph, Long());
    ASSERT_TRUE(graph.GetDurationSeconds(seconds));
    EXPECT_NEAR(seconds, 90.0, 0.05);
}

TEST_F(Graph, SeekLandsOnAKeyFrameAtOrBeforeTheTime)
{
    CDXGraph graph;
    Open(graph, Long());
    ASSERT_TRUE(graph.SetPositionSeconds(12.5));
    ASSERT_TRUE(graph.PauseGraph());

    // Key frames are at 0, 5, 10, ... s; the paused graph settles on the one at 10 s.
    double position = -1.0;
    EXPECT_TRUE(WaitFor([&] { return graph.GetPositionSeconds(position) && std::fabs(position - 10.0) < 0.05; }))
        << "position " << position;

    EXPECT_FALSE(graph.SetPositionSeconds(-1.0));
    EXPECT_FALSE(graph.SetPositionSeconds(std::nan("")));
}

// GStreamer seeks only in a pipeline settled in PAUSED or PLAYING; a seek asked while it
// is between states is kept and made once it has settled, in the order asked. Each case
// ends paused where the seek lands: the key frame at or before 12.5 s is at 10 s, while
// the position reads 12.5 (the time asked) until the seek has been made and prerolled.
TEST_F(Graph, SeeksAskedBetweenStatesAreMadeInOrder)
{
    const auto playing = [](CDXGraph& graph) {
        graph.RunGraph();
        double seconds = 0.0;
        return WaitFor([&] { return graph.GetPositionSeconds(seconds) && seconds > 0.4; });
    };
    const struct {
        std::string name;
        std::function<void(CDXGraph&)> calls;  // after RenderMediaFile
        double landsAt;
    } cases[] = {
        {"before the file has prerolled", [](CDXGraph& graph) { graph.SetPositionSeconds(12.5); }, 10.0},
        {"just after a pause",
         [&](CDXGraph& graph) {
             ASSERT_TRUE(graph.WaitRendered());
             ASSERT_TRUE(playing(graph));
             graph.PauseGraph();
             graph.SetPositionSeconds(12.5);
         },
         10.0},
        {"playing, before a pause",
         [&](CDXGraph& graph) {
             ASSERT_TRUE(graph.WaitRendered());
             graph.RunGraph();
             graph.SetPositionSeconds(12.5);
             graph.PauseGraph();
         },
         10.0},
        {"while stopped, made once paused",
         [](CDXGraph& graph) {
             ASSERT_TRUE(graph.WaitRendered());
             graph.StopGraph();
             graph.SetPositionSeconds(12.5);
             graph.PauseGraph();
         },
         10.0},
        {"dragged: the latest counts",
         [](CDXGraph& graph) {
             for (double seconds : {30.0, 62.0, 12.5})
                 graph.SetPositionSeconds(seconds);
         },
         10.0},
        // Half of 90 s, asked before the duration is known.
        {"a share of the duration", [](CDXGraph& graph) { EXPECT_TRUE(graph.SetPositionFraction(0.5)); }, 45.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDXGraph graph;
        ASSERT_TRUE(graph.CreateGraph());
        ASSERT_TRUE(graph.RenderMediaFile(Long()));
        c.calls(graph);
        double position = -1.0;
        EXPECT_TRUE(WaitFor([&] { return graph.GetPositionSeconds(position) && std::fabs(position - c.landsAt) < 0.05; }))
            << "position " << position;
    }
}

TEST_F(Graph, SeekWhilePlayingPlaysOnFromThere)
{
    CDXGraph graph;
    Open(graph, Long());
    graph.RunGraph();
    double position = -1.0;
    ASSERT_TRUE(WaitFor([&] { return graph.GetPositionSeconds(position) && position > 0.4; }));
    ASSERT_TRUE(graph.SetPositionSeconds(12.5));
    EXPECT_TRUE(WaitFor([&] { return graph.GetPositionSeconds(position) && position >= 10.0 && position < 11.0; }))
        << position;
    EXPECT_TRUE(WaitFor([&] { return graph.GetPositionSeconds(position) && position > 11.0 && position < 12.5; }))
        << position;
}

// A stop forgets a seek that was not made before it: playing again starts at the start.
TEST_F(Graph, StopDropsASeekNotYetMade)
{
    CDXGraph graph;
    ASSERT_TRUE(graph.CreateGraph());
    ASSERT_TRUE(graph.RenderMediaFile(Long()));
    ASSERT_TRUE(graph.SetPositionSeconds(12.5));  // before the preroll: kept
    graph.StopGraph();
    graph.RunGraph();
    double position = -1.0;
    ASSERT_TRUE(WaitFor([&] { return graph.GetPositionSeconds(position) && position > 0.3; })) << position;
    EXPECT_LT(position, 5.0);
}

TEST_F(Graph, SharesOutsideTheClipAreRefused)
{
    CDXGraph empty;
    EXPECT_FALSE(empty.SetPositionFraction(0.5)) << "no graph";
    CDXGraph graph;
    Open(graph, Short());
    for (double fraction : {-0.01, 1.01, std::nan(""), HUGE_VAL})
        EXPECT_FALSE(graph.SetPositionFraction(fraction)) << fraction;
    // The end itself is in the clip.
    EXPECT_TRUE(graph.SetPositionFraction(1.0));
}

TEST_F(Graph, EndOfStreamReachesTheEventWindowAndQueue)
{
    QObject window;
    CDXGraph graph;
    Open(graph, Short());
    VideoArea area;
    ASSERT_TRUE(graph.SetDisplayWindow(&area));
    graph.SetEventWindow(&window, kGraphMessage);
    QSignalSpy events(&graph, &CDXGraph::GraphEvent);

    // From half way, to show that the seek leaves the stop position at the end.
    ASSERT_TRUE(graph.SetPositionSeconds(0.5));
    graph.RunGraph();
    ASSERT_TRUE(events.wait(20000));
    EXPECT_EQ(events.first().at(0).toInt(), kGraphMessage);

    long code = 0;
    ASSERT_TRUE(graph.GetEvent(code));
    EXPECT_EQ(code, CDXGraph::EC_COMPLETE);
    EXPECT_FALSE(graph.GetEvent(code)) << "the queue is drained";

    double position = 0.0;
    ASSERT_TRUE(graph.GetPositionSeconds(position));
    EXPECT_GT(position, 0.9) << "the clip played to its end";

    // What the preview does at the end: pause and rewind, showing the first frame.
    EXPECT_TRUE(graph.PauseGraph());
    area.Clear();
    ASSERT_TRUE(graph.SetPositionSeconds(0.0));
    EXPECT_TRUE(WaitFor([&] { return graph.GetPositionSeconds(position) && position < 0.05; })) << position;
    EXPECT_TRUE(WaitFor([&] { return !area.Frame().isNull(); })) << "the rewound frame is shown";
}

TEST_F(Graph, RenderEndsOnceThroughTheEventQueue)
{
    CDXGraph graph;
    ASSERT_TRUE(graph.CreateGraph());
    QSignalSpy rendered(&graph, &CDXGraph::Rendered);
    ASSERT_TRUE(graph.RenderMediaFile(Short()));
    EXPECT_FALSE(graph.RenderMediaFile(Short())) << "one file per graph";
    EXPECT_TRUE(rendered.isEmpty()) << "never from inside the call";
    ASSERT_TRUE(rendered.wait(20000));
    EXPECT_EQ(rendered.takeFirst().at(0).toBool(), true);
    EXPECT_EQ(graph.GetRenderState(), CDXGraph::RenderState::Ready);
    EXPECT_TRUE(graph.HasVideo());

    // Playing to the end prerolls nothing again.
    QObject window;
    graph.SetEventWindow(&window, kGraphMessage);
    QSignalSpy events(&graph, &CDXGraph::GraphEvent);
    graph.RunGraph();
    ASSERT_TRUE(events.wait(20000));
    EXPECT_TRUE(rendered.isEmpty()) << "once";
}

// What cannot be played fails to render, and says why. Nothing that is not a regular
// file is opened: a named pipe without a writer fails as promptly as the rest (were it
// opened, the graph's thread would wait for a writer and the render would end only as
// not answering, after CDXGraph::kOpenTimeoutMs).
TEST_F(Graph, WhatCannotPlayFailsToRenderAndSaysWhy)
{
    using Kind = CDXGraph::RenderFailure::Kind;
    using Type = CDXGraph::RenderFailure::FileType;
    TempDir odd;
    const std::string pipe = odd / "clip.mp4";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string socketPath = odd / "clip.sock";
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const struct {
        std::string path;
        Kind kind;
        Type type;
    } cases[] = {
        {NotMedia(), Kind::NotPlayable, Type::Other},
        {*clips / "missing.mp4", Kind::Missing, Type::Other},
        {*clips / "missing/clip.mp4", Kind::Missing, Type::Other},
        {pipe, Kind::NotAFile, Type::Pipe},
        {"/dev/zero", Kind::NotAFile, Type::Device},
        {socketPath, Kind::NotAFile, Type::Socket},
        {odd.path(), Kind::NotAFile, Type::Folder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CDXGraph graph;
        ASSERT_TRUE(graph.CreateGraph());
        QSignalSpy rendered(&graph, &CDXGraph::Rendered);
        ASSERT_TRUE(graph.RenderMediaFile(c.path));
        graph.RunGraph();  // asked for meanwhile, and dropped with the file
        ASSERT_TRUE(rendered.wait(CDXGraph::kOpenTimeoutMs / 2));
        EXPECT_EQ(rendered.takeFirst().at(0).toBool(), false);
        EXPECT_EQ(graph.GetRenderState(), CDXGraph::RenderState::Failed);
        EXPECT_EQ(graph.RenderFailureReason().kind, c.kind);
        EXPECT_EQ(graph.RenderFailureReason().fileType, c.type);
        EXPECT_FALSE(graph.WaitRendered(0));
        double seconds = 0.0;
        EXPECT_FALSE(graph.GetDurationSeconds(seconds));
        EXPECT_FALSE(graph.GetPositionSeconds(seconds));
        EXPECT_FALSE(graph.HasVideo());
        long code = 0;
        EXPECT_FALSE(graph.GetEvent(code)) << "a failed render is no event";
    }
    ::close(listening);
}

// A playbin of the test's own, with `uri`, that says when it has been freed.
GstElement* WatchedPlaybin(const std::string& path, std::atomic<bool>& freed)
{
    gst_init(nullptr, nullptr);
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    if (!playbin)
        return nullptr;
    gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
    g_object_set(playbin, "uri", uri, nullptr);
    g_free(uri);
    g_object_weak_ref(G_OBJECT(playbin), [](gpointer flag, GObject*) { *static_cast<std::atomic<bool>*>(flag) = true; },
                      &freed);
    return playbin;
}

// Nothing of a graph outlives its release: not the messages it posted (each holds the
// graph), not its state changes.
TEST_F(Graph, ReleasedGraphIsFreed)
{
    std::atomic<bool> freed{false};
    GstElement* playbin = WatchedPlaybin(Short(), freed);
    ASSERT_NE(playbin, nullptr);
    {
        CDXGraph graph;
        ASSERT_TRUE(graph.AttachGraph(playbin));  // a floating one: the graph's own now
        graph.RunGraph();
        long code = 0;
        ASSERT_TRUE(graph.GetEvent(code, 20000));
        EXPECT_EQ(code, CDXGraph::EC_COMPLETE);
        graph.SetPositionSeconds(0.5);
    }
    EXPECT_TRUE(WaitUntil([&] { return freed.load(); }, std::chrono::seconds(10)));
}

// A source that does not answer, made by hand (RenderMediaFile never opens a pipe): a
// playbin reading a named pipe that nobody writes. Its opening holds the graph's thread
// only; the caller goes on, releases the graph at once, and the graph's thread frees it
// once the source answers.
TEST_F(Graph, ASourceThatDoesNotAnswerHoldsOnlyTheGraphsThread)
{
    TempDir odd;
    const std::string pipe = odd / "stuck.mp4";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::atomic<bool> freed{false};
    GstElement* playbin = WatchedPlaybin(pipe, freed);
    ASSERT_NE(playbin, nullptr);

    // Writers, as often as the pipe is opened, once the calls have returned or when they
    // have not after a while: the test then fails instead of hanging.
    std::atomic<bool> returned{false}, rescued{false};
    const auto write = [&] {
        const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        return fd >= 0;
    };
    std::thread writer([&] {
        const bool inTime = WaitUntil([&] { return returned.load(); }, std::chrono::seconds(10));
        WaitUntil(
            [&] {
                if (write() && !inTime)
                    rescued = true;
                return freed.load();
            },
            std::chrono::seconds(60));
    });

    // A thread of ours waits in the kernel for the pipe's writer.
    const auto openingThePipe = [] {
        for (const std::string& task : scan::Entries("/proc/self/task"))
            if (testsupport::ReadFile("/proc/self/task/" + task + "/wchan") == "wait_for_partner")
                return true;
        return false;
    };
    {
        CDXGraph graph;
        ASSERT_TRUE(graph.AttachGraph(playbin));  // a floating one: the graph's own now
        EXPECT_TRUE(graph.PauseGraph());
        EXPECT_TRUE(WaitUntil(openingThePipe, std::chrono::seconds(5)));
        graph.SetPositionSeconds(1.0);
        double seconds = -1.0;
        EXPECT_TRUE(graph.GetPositionSeconds(seconds)) << "the seek asked for";
        EXPECT_DOUBLE_EQ(seconds, 1.0);
        graph.ReleaseGraph();
    }
    returned = true;
    EXPECT_FALSE(rescued) << "the caller waited for the source";
    EXPECT_TRUE(WaitUntil([&] { return freed.load(); }, std::chrono::seconds(30))) << "the graph was never freed";
    writer.join();
    EXPECT_FALSE(rescued);
}

TEST_F(Graph, AudioOnlyFilePlaysWithTheAreaBlack)
{
    CDXGraph graph;
    VideoArea area;
    area.resize(248, 186);
    area.SetFrame(QImage(248, 186, QImage::Format_RGB32));  // something shown before
    ASSERT_TRUE(graph.CreateGraph());
    ASSERT_TRUE(graph.SetDisplayWindow(&area));
    EXPECT_TRUE(area.Frame().isNull()) << "dark until a picture comes";
    ASSERT_TRUE(graph.RenderMediaFile(Sound()));
    ASSERT_TRUE(graph.WaitRendered());
    EXPECT_FALSE(graph.HasVideo());
    double seconds = 0.0;
    EXPECT_TRUE(graph.GetDurationSeconds(seconds));
    EXPECT_NEAR(seconds, 1.0, 0.05);

    // The sound plays (to a silent sink where there is no audio device): time passes.
    graph.RunGraph();
    EXPECT_TRUE(WaitFor([&] { return graph.GetPositionSeconds(seconds) && seconds > 0.3; })) << seconds;
    EXPECT_TRUE(area.Frame().isNull());
}

TEST_F(Graph, CreateGraphTwiceKeepsTheFirstGraph)
{
    CDXGraph graph;
    Open(graph, Short());
    EXPECT_FALSE(graph.CreateGraph());
    EXPECT_TRUE(graph.HasGraph());
    // Still the graph with the file in it.
    double seconds = 0.0;
    EXPECT_TRUE(graph.GetDurationSeconds(seconds));
    VideoArea area;
    EXPECT_TRUE(graph.SetDisplayWindow(&area));
}

TEST_F(Graph, ReleaseGraphTwiceIsHarmlessAndLeavesAnEmptyObject)
{
    CDXGraph never;
    never.ReleaseGraph();
    EXPECT_FALSE(never.HasGraph());

    CDXGraph graph;
    Open(graph, Short());
    VideoArea area;
    ASSERT_TRUE(graph.SetDisplayWindow(&area));
    ASSERT_TRUE(graph.PauseGraph());
    ASSERT_TRUE(WaitFor([&] { return !area.Frame().isNull(); }));
    graph.ReleaseGraph();
    graph.ReleaseGraph();

    EXPECT_FALSE(graph.HasGraph());
    EXPECT_TRUE(area.Frame().isNull()) << "the released graph's picture is gone";
    double seconds = 0.0;
    long code = 0;
    EXPECT_FALSE(graph.GetDurationSeconds(seconds));
    EXPECT_FALSE(graph.GetPositionSeconds(seconds));
    EXPECT_FALSE(graph.SetPositionSeconds(0.0));
    EXPECT_FALSE(graph.PauseGraph());
    EXPECT_FALSE(graph.RenderMediaFile(Short()));
    EXPECT_FALSE(graph.SetDisplayWindow(&area));
    EXPECT_FALSE(graph.GetEvent(code));
    graph.RunGraph();
    graph.StopGraph();

    // The object takes a new graph.
    Open(graph, Short());
    EXPECT_TRUE(graph.GetDurationSeconds(seconds));
}

TEST_F(Graph, AttachingNoGraphReleasesTheOldOne)
{
    CDXGraph graph;
    Open(graph, Short());
    EXPECT_TRUE(graph.AttachGraph(nullptr));
    EXPECT_FALSE(graph.HasGraph());
}

TEST_F(Graph, EventOfAReleasedGraphIsIgnored)
{
    QObject window;
    int delivered = 0;

    // The notification of the first graph waits in Qt's queue (nothing handles events
    // here) while its event is taken from the queue and the graph is replaced.
    CDXGraph graph;
    QObject::connect(&graph, &CDXGraph::GraphEvent, &window, [&] { ++delivered; });
    Open(graph, Short());
    graph.SetEventWindow(&window, kGraphMessage);
    graph.RunGraph();
    long code = 0;
    ASSERT_TRUE(graph.GetEvent(code, 20000));
    ASSERT_EQ(code, CDXGraph::EC_COMPLETE);
    graph.ReleaseGraph();
    Open(graph, Short());
    graph.SetEventWindow(&window, kGraphMessage);
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0) << "the old graph's event acted on the new one";

    // The same with the graph object destroyed.
    auto doomed = std::make_unique<CDXGraph>();
    QObject::connect(doomed.get(), &CDXGraph::GraphEvent, &window, [&] { ++delivered; });
    Open(*doomed, Short());
    doomed->SetEventWindow(&window, kGraphMessage);
    doomed->RunGraph();
    ASSERT_TRUE(doomed->GetEvent(code, 20000));
    doomed.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0);

    // The new graph's own end still arrives.
    graph.RunGraph();
    EXPECT_TRUE(WaitFor([&] { return delivered == 1; }));
    EXPECT_TRUE(graph.GetEvent(code));
}

// The picture keeps its shape in the area: black bars above and below a wide one, at
// its sides for a tall one, none for one of the area's own shape (4:3). Each clip is red
// on its left half and blue on its right.
TEST_F(Graph, VideoAreaShowsThePictureLetterboxed)
{
    const struct {
        std::string name;
        std::string clip;
        int barRows, barColumns;  // at the top and bottom, at the left and right
    } cases[] = {
        // 248 x 186 holds 16:9 as 248 x 140 (23 rows above and below), 2:3 as 124 x 186.
        {"16:9", Halves("wide.mp4", 320, 180), 23, 0},
        {"4:3", Halves("square.mp4", 160, 120), 0, 0},
        {"2:3", Halves("tall.mp4", 160, 240), 0, 62},
        // Stored 4:3 but shown 16:9: its pixels are wide.
        {"16:9 in wide pixels", Halves("anamorphic.mp4", 320, 240, "4/3"), 23, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VideoArea area;
        area.resize(248, 186);
        area.show();
        CDXGraph graph;
        ASSERT_TRUE(graph.CreateGraph());
        ASSERT_TRUE(graph.SetDisplayWindow(&area));
        ASSERT_TRUE(graph.RenderMediaFile(c.clip));
        ASSERT_TRUE(graph.WaitRendered());
        ASSERT_TRUE(WaitFor([&] { return area.Frame().size() == area.size(); }));

        const QImage shown = area.grab().toImage();
        const int middleRow = 93, leftColumn = c.barColumns + 4, rightColumn = 247 - c.barColumns - 4;
        EXPECT_TRUE(Near(shown.pixelColor(leftColumn, middleRow), Qt::red));
        EXPECT_TRUE(Near(shown.pixelColor(rightColumn, middleRow), Qt::blue));
        // The picture reaches the bars and no further.
        EXPECT_TRUE(Near(shown.pixelColor(leftColumn, c.barRows + 2), Qt::red));
        EXPECT_TRUE(Near(shown.pixelColor(rightColumn, 185 - c.barRows - 2), Qt::blue));
        if (c.barRows > 0) {
            EXPECT_TRUE(Near(shown.pixelColor(leftColumn, c.barRows - 3), Qt::black));
            EXPECT_TRUE(Near(shown.pixelColor(rightColumn, 185 - c.barRows + 3), Qt::black));
        }
        if (c.barColumns > 0) {
            EXPECT_TRUE(Near(shown.pixelColor(c.barColumns - 3, middleRow), Qt::black));
            EXPECT_TRUE(Near(shown.pixelColor(247 - c.barColumns + 3, middleRow), Qt::black));
        }
        // The halves meet in the middle: the picture is centred, not stretched.
        EXPECT_TRUE(Near(shown.pixelColor(120, middleRow), Qt::red));
        EXPECT_TRUE(Near(shown.pixelColor(127, middleRow), Qt::blue));
    }
}

// A clip stored lying on its side plays the way it is shown: upright, 180 x 320, which
// 248 x 186 holds as 105 x 186 between bars of 71 columns, with the band at the edge the
// viewer sees it on.
TEST_F(Graph, TurnedClipPlaysUprightAtItsShownShape)
{
    for (const TurnedClip& c : kTurnedClips) {
        SCOPED_TRACE(c.what);
        const std::string clip = Made(std::string(c.what) + ".mp4", [&](const std::string& path) { MakeTurnedClip(path, c); });
        VideoArea area;
        area.resize(248, 186);
        area.show();
        CDXGraph graph;
        ASSERT_TRUE(graph.CreateGraph());
        ASSERT_TRUE(graph.SetDisplayWindow(&area));
        ASSERT_TRUE(graph.RenderMediaFile(clip));
        ASSERT_TRUE(graph.WaitRendered());
        ASSERT_TRUE(WaitFor([&] { return area.Frame().size() == area.size(); }));

        const QImage shown = area.grab().toImage();
        // The band is a strip of 23 rows across the picture's width.
        const int bandRow = c.bandOnTop ? 8 : 177, otherRow = c.bandOnTop ? 177 : 8;
        EXPECT_TRUE(Near(shown.pixelColor(124, bandRow), Qt::red));
        EXPECT_TRUE(Near(shown.pixelColor(124, otherRow), Qt::blue));
        EXPECT_TRUE(Near(shown.pixelColor(124, 93), Qt::blue));
        // Bars at the sides of the upright picture, which reaches them and no further.
        for (const int column : {66, 181})
            EXPECT_TRUE(Near(shown.pixelColor(column, 93), Qt::black)) << column;
        for (const int column : {75, 172})
            EXPECT_TRUE(Near(shown.pixelColor(column, 93), Qt::blue)) << column;
    }
}

TEST_F(Graph, FramesFollowTheAreaSize)
{
    VideoArea area;
    area.resize(248, 186);
    area.show();
    EXPECT_TRUE(Near(PaintedAt(area, 124, 93), Qt::black)) << "black before any frame";

    CDXGraph graph;
    Open(graph, Halves("square.mp4", 160, 120));
    ASSERT_TRUE(graph.SetDisplayWindow(&area));
    ASSERT_TRUE(graph.PauseGraph());
    ASSERT_TRUE(WaitFor([&] { return !area.Frame().isNull(); }));

    // Playing, the frames come at the area's size, and follow it when it changes.
    graph.RunGraph();
    EXPECT_TRUE(WaitFor([&] { return area.Frame().size() == area.size(); })) << area.Frame().width();
    area.resize(124, 92);
    EXPECT_TRUE(WaitFor([&] { return area.Frame().size() == QSize(124, 92); })) << area.Frame().width();
    EXPECT_TRUE(Near(PaintedAt(area, 20, 46), Qt::red));
    EXPECT_TRUE(Near(PaintedAt(area, 104, 46), Qt::blue));

    // A frame of another size than the area's, as just after a resize, keeps its shape.
    QImage wide(160, 90, QImage::Format_RGB32);
    wide.fill(Qt::green);
    graph.ReleaseGraph();
    area.SetFrame(wide);
    EXPECT_TRUE(Near(PaintedAt(area, 62, 46), Qt::green));
    EXPECT_TRUE(Near(PaintedAt(area, 62, 5), Qt::black));
}

TEST_F(Graph, StateChangesFollowTheirRules)
{
    CDXGraph graph;
    Open(graph, Short());
    EXPECT_TRUE(graph.PauseGraph()) << "already paused";
    graph.RunGraph();
    graph.RunGraph();
    EXPECT_TRUE(graph.PauseGraph()) << "a change under way counts as success";

    // Stopped is READY: nothing to ask any more.
    graph.StopGraph();
    double seconds = 0.0;
    EXPECT_FALSE(graph.GetPositionSeconds(seconds));
    EXPECT_FALSE(graph.GetDurationSeconds(seconds));
    graph.StopGraph();

    // And plays again from there.
    graph.RunGraph();
    EXPECT_TRUE(WaitFor([&] { return graph.GetPositionSeconds(seconds) && seconds > 0.2; }));
}

TEST_F(Graph, DumpsTheGraphWhereTheDebugFolderSaysOnly)
{
    TempDir dots;
    const std::string prefix = "clipforge-graph-" + std::to_string(::getpid()) + "-";
    {
        testsupport::ScopedEnv dumpVar("GST_DEBUG_DUMP_DOT_DIR", dots.path());
        CDXGraph graph;
        Open(graph, Short());
    }
    std::vector<std::string> files = scan::Entries(dots.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].compare(0, prefix.size(), prefix), 0) << files[0];
    EXPECT_NE(testsupport::ReadFile(dots / files[0]).find("digraph"), std::string::npos);

    {
        testsupport::ScopedEnv dumpVar("GST_DEBUG_DUMP_DOT_DIR", "");
        CDXGraph graph;
        Open(graph, Short());
    }
    EXPECT_EQ(scan::Entries(dots.path()).size(), 1u);
}

}  // namespace
