// CDXGraph with real GStreamer on clips that ffmpeg makes at test time.
#include <gtest/gtest.h>
#include <QColor>
#include <QImage>
#include <QSignalSpy>
#include <cmath>
#include <functional>
#include <memory>
#include <unistd.h>

#include "gui/GuiTestSupport.h"
#include "preview/CDXGraph.h"
#include "preview/VideoArea.h"
#include "runner/ProcessScan.h"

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
    // Left half red, right half blue: shows whether the frame fills the area.
    static std::string Halves()
    {
        return Made("halves.mp4", [](const std::string& path) {
            RunFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=160x240:r=25:d=3", "-f", "lavfi", "-i",
                    "color=c=blue:s=160x240:r=25:d=3", "-filter_complex", "[0][1]hstack,format=yuv420p", "-c:v",
                    "libx264", "-preset", "ultrafast", path});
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

TEST_F(Graph, WhatNoDecoderPlaysFailsToRender)
{
    for (const std::string& path : {NotMedia(), *clips / "missing.mp4"}) {
        SCOPED_TRACE(path);
        CDXGraph graph;
        ASSERT_TRUE(graph.CreateGraph());
        EXPECT_FALSE(graph.RenderMediaFile(path));
        double seconds = 0.0;
        EXPECT_FALSE(graph.GetDurationSeconds(seconds));
    }
}

TEST_F(Graph, AudioOnlyFileRendersButHasNoPicture)
{
    CDXGraph graph;
    Open(graph, Sound());
    VideoArea area;
    EXPECT_FALSE(graph.SetDisplayWindow(&area));
    double seconds = 0.0;
    EXPECT_TRUE(graph.GetDurationSeconds(seconds));
    EXPECT_NEAR(seconds, 1.0, 0.05);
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

TEST_F(Graph, VideoAreaPaintsTheFrameFilledToItsSize)
{
    VideoArea area;
    area.resize(248, 186);
    area.show();
    EXPECT_TRUE(Near(PaintedAt(area, 124, 93), Qt::black)) << "black before any frame";

    CDXGraph graph;
    Open(graph, Halves());
    ASSERT_TRUE(graph.SetDisplayWindow(&area));
    ASSERT_TRUE(graph.PauseGraph());
    ASSERT_TRUE(WaitFor([&] { return !area.Frame().isNull(); }));
    // The frame's left half red, its right half blue, over the whole area.
    EXPECT_TRUE(Near(PaintedAt(area, 40, 93), Qt::red));
    EXPECT_TRUE(Near(PaintedAt(area, 208, 93), Qt::blue));

    // Playing, the frames come at the area's size, and follow it when it changes.
    graph.RunGraph();
    EXPECT_TRUE(WaitFor([&] { return area.Frame().size() == area.size(); })) << area.Frame().width();
    area.resize(124, 92);
    EXPECT_TRUE(WaitFor([&] { return area.Frame().size() == QSize(124, 92); })) << area.Frame().width();
    EXPECT_TRUE(Near(PaintedAt(area, 20, 46), Qt::red));
    EXPECT_TRUE(Near(PaintedAt(area, 104, 46), Qt::blue));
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
