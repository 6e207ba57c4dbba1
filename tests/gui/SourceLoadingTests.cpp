// Adding files to the main window: probes run on worker threads, rows come in the given
// order, a close during a load waits only for the probes under way, and paths that are no
// regular file are refused. Real libmediainfo on clips made by ffmpeg.
#include <gtest/gtest.h>

#include <QTableView>
#include <QThread>
#include <mutex>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/CAppDlg.h"
#include "app/CHtmlCtrl.h"
#include "gui/GuiTestSupport.h"
#include "gui/MainWindowFixture.h"
#include "sources/ProbePool.h"

using namespace testsupport;

namespace {

const SuiteFiles& SuiteClips()
{
    static const SuiteFiles clips([](const TempDir& folder) {
        for (const char* name : {"a.mp4", "b.mkv", "c.mp4", "d.mp4", "e.mkv"})
            MakeClip(folder / name, 64, 48, 1.0, 1);
        MakeClip(folder / "song.wav", 0, 0, 1.0, 1);
    });
    return clips;
}

// What the probe hook saw, from the workers: the files in the order their probes began,
// and the threads that probed them.
class ProbeLog {
public:
    void Record(const std::string& path)
    {
        std::lock_guard<std::mutex> guard(lock);
        paths.push_back(path);
        threads.insert(QThread::currentThread());
    }
    std::vector<std::string> Paths() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return paths;
    }
    std::set<QThread*> Threads() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return threads;
    }

private:
    mutable std::mutex lock;
    std::vector<std::string> paths;
    std::set<QThread*> threads;
};

class SourceLoadingTest : public MainWindowFixture {
protected:
    void SetUp() override { clips = &SuiteClips(); }

    // A window whose loads probe on `workers` threads.
    void Open(int workers)
    {
        window.reset();
        ScopedEnv count("CLIPFORGE_PROBE_WORKERS", std::to_string(workers));
        window = std::make_unique<CAppDlg>(fake, fake);
        window->show();
    }

    const SuiteFiles* clips = nullptr;
};

}  // namespace

TEST_F(SourceLoadingTest, RowsComeInTheGivenOrderWhicheverProbeEndsFirst)
{
    Open(3);
    const std::string slow = *clips / "song.wav";
    const std::vector<std::string> files = {slow, *clips / "a.mp4", *clips / "b.mkv", *clips / "c.mp4",
                                            *clips / "d.mp4"};
    sources::ProbePool& pool = window->Loader().Pool();
    ProbeGate gate;
    ProbeLog log;
    pool.SetProbeHook([&](const std::string& path) {
        log.Record(path);
        if (path == slow)
            gate.Hold();
    });

    window->AddFiles(files);
    // The first file is held on its worker while the others are probed around it.
    ASSERT_TRUE(WaitFor([&] { return pool.Finished() == files.size() - 1; }));
    // The window keeps turning meanwhile: a file added now joins the load.
    window->AddFiles({*clips / "e.mkv"});
    ASSERT_TRUE(WaitFor([&] { return pool.Finished() == files.size() && !window->isEnabled(); }));
    EXPECT_TRUE(window->IsLoading());
    EXPECT_TRUE(window->Sources().empty()) << "no row may come before the first file's";
    ASSERT_NE(window->LoadingWindow(), nullptr);
    EXPECT_TRUE(window->LoadingWindow()->isVisible());

    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return !window->IsLoading(); }));
    std::vector<std::string> expected = files;
    expected.push_back(*clips / "e.mkv");
    EXPECT_EQ(SourcePaths(), expected);
    EXPECT_EQ(Column(0), expected);
    EXPECT_EQ(Column(1), std::vector<std::string>(expected.size(), "00:00:01"));
    EXPECT_EQ(window->Sources()[0].width, 0);
    EXPECT_EQ(window->Sources()[1].width, 64);
    EXPECT_TRUE(window->isEnabled());
    // The held file's worker was busy all along, so others probed the rest.
    EXPECT_GE(log.Threads().size(), 2u);
}

TEST_F(SourceLoadingTest, NoFileIsProbedOnTheGuiThread)
{
    const std::vector<std::string> files = {*clips / "a.mp4", *clips / "song.wav", *clips / "b.mkv"};
    for (int workers : {1, 2}) {
        SCOPED_TRACE(workers);
        Open(workers);
        ProbeLog log;
        window->Loader().Pool().SetProbeHook([&](const std::string& path) { log.Record(path); });
        fake.ChooseFiles(files);
        window->AddFilesFromDialog();
        ASSERT_TRUE(WaitFor([&] { return !window->IsLoading(); }));
        EXPECT_EQ(SourcePaths(), files);
        EXPECT_EQ(log.Paths().size(), files.size());
        const std::set<QThread*> threads = log.Threads();
        EXPECT_EQ(threads.count(QApplication::instance()->thread()), 0u);
        EXPECT_LE(threads.size(), static_cast<size_t>(workers));
        window.reset();  // before the log that its hook writes to
    }
}

TEST_F(SourceLoadingTest, ProbeFailuresAreShownOnTheGuiThread)
{
    ScopedEnv library("CLIPFORGE_MEDIAINFO_LIBRARY", home.home / "no-such-library.so");
    Open(2);
    std::vector<bool> onGuiThread;
    fake.OnBox([&](const FakePlatform::Box&) {
        onGuiThread.push_back(QThread::currentThread() == QApplication::instance()->thread());
    });
    window->AddFiles({*clips / "a.mp4", *clips / "b.mkv", *clips / "c.mp4", *clips / "d.mp4"});
    ASSERT_TRUE(WaitFor([&] { return !window->IsLoading(); }));
    EXPECT_EQ(fake.Texts(), std::vector<std::string>(4, "Failed to load media analysis engine. Please reinstall Clipforge"));
    EXPECT_EQ(onGuiThread, std::vector<bool>(4, true));
    EXPECT_TRUE(window->Sources().empty());
}

TEST_F(SourceLoadingTest, ClosingDuringALoadWaitsOnlyForTheProbesUnderWay)
{
    Open(2);
    std::vector<std::string> files;
    for (const char* name : {"a.mp4", "b.mkv", "c.mp4", "d.mp4", "e.mkv"}) {
        files.push_back(*clips / name);
        files.push_back(*clips / name);
    }
    ProbeGate gate;
    ProbeLog log;
    window->Loader().Pool().SetProbeHook([&](const std::string& path) {
        log.Record(path);
        gate.Hold();
    });
    window->AddFiles(files);
    // Both workers busy, and the load under way (the window disabled).
    ASSERT_TRUE(WaitFor([&] { return log.Paths().size() == 2 && !window->isEnabled(); }));

    window->close();
    EXPECT_TRUE(window->isVisible()) << "the window waits for the files being probed";
    EXPECT_TRUE(window->IsLoading());
    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return !window->isVisible(); }));
    EXPECT_FALSE(window->IsLoading());
    EXPECT_EQ(window->LoadingWindow(), nullptr);
    // The two files under way are in; the queued ones were never probed.
    const std::vector<std::string> underWay(files.begin(), files.begin() + 2);
    EXPECT_EQ(SourcePaths(), underWay);
    EXPECT_EQ(Column(0), underWay);
    EXPECT_EQ(log.Paths(), underWay);
}

// Before the window is disabled nothing of the load has been shown: a close then ends it
// at once and adds nothing, not even the files whose probes had begun.
TEST_F(SourceLoadingTest, ClosingBeforeTheLoadIsUnderWayAddsNothing)
{
    Open(2);
    ProbeGate gate;
    ProbeLog log;
    sources::ProbePool& pool = window->Loader().Pool();
    pool.SetProbeHook([&](const std::string& path) {
        log.Record(path);
        gate.Hold();
    });
    window->AddFiles({*clips / "a.mp4", *clips / "b.mkv", *clips / "c.mp4", *clips / "d.mp4"});
    ASSERT_TRUE(window->isEnabled());
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->IsLoading());
    EXPECT_EQ(window->LoadingWindow(), nullptr);

    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return pool.Finished() == log.Paths().size(); }));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->Sources().empty());
    EXPECT_LE(log.Paths().size(), 2u);
}

TEST_F(SourceLoadingTest, DestroyingTheWindowDuringALoadDropsTheQueue)
{
    Open(2);
    ProbeGate gate;
    ProbeLog log;
    window->Loader().Pool().SetProbeHook([&](const std::string& path) {
        log.Record(path);
        gate.Hold();
    });
    const std::vector<std::string> files(40, *clips / "a.mp4");
    window->AddFiles(files);
    ASSERT_TRUE(WaitFor([&] { return log.Paths().size() == 2 && !window->isEnabled(); }));
    // The two probes under way end while the window goes; what they post goes nowhere.
    gate.Open();
    window.reset();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_LT(log.Paths().size(), files.size());
}

TEST_F(SourceLoadingTest, PathsThatAreNoRegularFileAreRefusedWhenAdded)
{
    TempDir folder;
    const std::string fifo = folder / "pipe.mp4";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = folder / "socket.mkv";
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string a = *clips / "a.mp4", b = *clips / "b.mkv", missing = folder / "gone.mp4";

    struct Case {
        const char* what;
        std::vector<std::string> given;
        std::vector<std::string> added;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"a FIFO among files", {a, fifo, b}, {a, b}, {"Not a regular file, so it was not added: " + fifo}},
        {"a device, a socket and a FIFO: one message",
         {"/dev/null", a, socketPath, fifo},
         {a},
         {"Not regular files, so they were not added:\n/dev/null\n" + socketPath + "\n" + fifo}},
        {"nothing left to add", {fifo}, {}, {"Not a regular file, so it was not added: " + fifo}},
        // The library finds nothing in it, as in a file it cannot read.
        {"a missing file is still added", {missing, a}, {missing, a}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(2);
        fake.ClearBoxes();
        window->AddFiles(c.given);
        ASSERT_TRUE(WaitFor([&] { return !window->IsLoading(); }));
        EXPECT_EQ(fake.Texts(), c.messages);
        EXPECT_EQ(SourcePaths(), c.added);
        // Nothing queued: the start page stays and no loading window was shown.
        EXPECT_EQ(window->SourceListView()->isVisible(), !c.added.empty());
        EXPECT_EQ(window->InstructionsPane()->isVisible(), c.added.empty());
        EXPECT_EQ(window->LoadingWindow(), nullptr);
    }
    ::close(listening);
}
