// The main window's preview pane with the real GStreamer on clips made by ffmpeg, on the
// offscreen platform with the fake desktop seams.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTableView>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "app/CAppDlg.h"
#include "app/PreviewPane.h"
#include "controls/CImageButton.h"
#include "controls/CImageSlider.h"
#include "controls/NoticeLine.h"
#include "gui/GuiTestSupport.h"
#include "gui/MainWindowFixture.h"
#include "preview/CDXGraph.h"
#include "preview/PlaybackGraph.h"
#include "preview/SnapshotTaker.h"
#include "preview/VideoArea.h"

using namespace testsupport;

namespace {

const std::string kNoFileAdded = "No file added. Please add a file to play.";
const std::string kNoFileSelected = "No file selected. Please select a file from list to play.";

// Clips shared by the suite: red ones of 4:3, 16:9 and 2.39:1, a longer one with
// a key frame every 0.2 s, a short one that ends soon, audio only, and a file that is no
// media at all.
const SuiteFiles& SuiteClips()
{
    static const SuiteFiles clips([](const TempDir& folder) {
        RunFfmpeg({"-f", "lavfi", "-i", "color=c=red:size=160x120:rate=25:duration=3", "-pix_fmt", "yuv420p",
                   folder / "red.mp4"});
        RunFfmpeg({"-f", "lavfi", "-i", "color=c=red:size=320x180:rate=25:duration=3", "-pix_fmt", "yuv420p",
                   folder / "wide.mp4"});
        RunFfmpeg({"-f", "lavfi", "-i", "color=c=red:size=478x200:rate=25:duration=3", "-pix_fmt", "yuv420p",
                   folder / "cinema.mp4"});
        RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=6", "-g", "5", "-pix_fmt", "yuv420p",
                   folder / "long.mp4"});
        RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-pix_fmt", "yuv420p",
                   folder / "short.mp4"});
        MakeClip(folder / "song.mp3", 0, 0, 2.0, 1);
        WriteFile(folder / "notes.txt", "not media\n");
    });
    return clips;
}

class PreviewPaneTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        clips = &SuiteClips();
        Window();
    }
    void Add(const std::vector<std::string>& files)
    {
        fake.ChooseFiles(files);
        window->AddFilesFromDialog();
        ASSERT_TRUE(WaitFor([this] { return !window->IsLoading(); }));
    }
    void Select(int row)
    {
        QTableView& list = *window->SourceListView();
        list.clearSelection();
        list.selectRow(row);
    }
    double Position() const
    {
        double seconds = -1.0;
        window->Preview().Graph()->GetPositionSeconds(seconds);
        return seconds;
    }
    bool Playing() const
    {
        return window->Preview().PauseButton()->isVisible() && !window->Preview().PlayButton()->isVisible();
    }
    bool NothingLoaded() const
    {
        return window->Preview().Graph() == nullptr && window->Preview().File().empty() &&
               !window->Preview().IsPositionTimerRunning() && window->Preview().PlayButton()->isVisible() &&
               !window->Preview().PauseButton()->isVisible();
    }
    // A copy of a suite clip in the test's home, for a test to take away or replace.
    std::string OwnCopy(const std::string& clip, const std::string& name)
    {
        const std::string path = home.home / name;
        WriteFile(path, ReadFile(*clips / clip));
        return path;
    }
    QColor VideoPixel(int x, int y) const { return window->Preview().VideoArea()->grab().toImage().pixelColor(x, y); }
    static bool IsRed(const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }
    static bool IsBlack(const QColor& c) { return c.red() < 30 && c.green() < 30 && c.blue() < 30; }
    void InstallEngine()
    {
        MakeFolder(home.DataFolder());
        ASSERT_EQ(::symlink(CLIPFORGE_ENGINE, (home.DataFolder() + "/cfengine").c_str()), 0);
    }
    void UseSnapshotFolder(const std::string& folder)
    {
        fake.ChooseFolderNext(folder);
        window->OnChangeSnapshotFolder();
        ASSERT_EQ(window->SnapshotFolder(), folder);
    }

    const SuiteFiles* clips = nullptr;
};

}  // namespace

TEST_F(PreviewPaneTest, PaneLayout)
{
    EXPECT_EQ(window->Preview().VideoArea()->geometry(), QRect(460, 45, 248, 186));
    EXPECT_EQ(window->Preview().SeekBar()->geometry(), QRect(460, 241, 248, 20));
    struct Case {
        CHoverImageButton* button;
        QPoint place;
        const char* tip;
        bool visible;
    };
    const Case cases[] = {
        {window->Preview().PlayButton(), {460, 271}, "Play", true},
        {window->Preview().PauseButton(), {460, 271}, "Pause", false},
        {window->Preview().StopButton(), {490, 271}, "Stop", true},
        {window->Preview().SnapshotButton(), {550, 271}, "Snapshot", true},
        {window->Preview().SnapshotMenuButton(), {580, 271}, "Snapshot", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tip);
        EXPECT_EQ(c.button->pos(), c.place);
        EXPECT_EQ(c.button->toolTip(), QString::fromLatin1(c.tip));
        EXPECT_EQ(c.button->isVisible(), c.visible);
    }
}

TEST_F(PreviewPaneTest, WhatPlayPlays)
{
    window->OnPlay();
    EXPECT_EQ(fake.Texts(), std::vector<std::string>{kNoFileAdded});

    Add({*clips / "long.mp4"});
    window->OnPlay();  // one row, nothing selected: that row
    ASSERT_NE(window->Preview().Graph(), nullptr);
    EXPECT_EQ(window->Preview().File(), *clips / "long.mp4");
    EXPECT_TRUE(Playing());
    EXPECT_TRUE(window->Preview().IsPositionTimerRunning());
    // The seek bar follows the playback.
    EXPECT_TRUE(WaitFor([&] { return window->Preview().SeekBar()->GetPos() > 0; }));

    Add({*clips / "red.mp4"});
    fake.ClearBoxes();
    window->OnPlay();  // two rows, nothing selected
    EXPECT_EQ(fake.Texts(), std::vector<std::string>{kNoFileSelected});
    // The video that plays keeps playing, and stays the one a snapshot would take.
    EXPECT_EQ(window->Preview().File(), *clips / "long.mp4");
    EXPECT_TRUE(Playing());

    // A list emptied again is still shown: nothing is selected then.
    window->SourceListView()->selectAll();
    fake.AnswerQuestions({true});
    window->RemoveSelectedFiles();
    fake.ClearBoxes();
    window->OnPlay();
    EXPECT_EQ(fake.Texts(), std::vector<std::string>{kNoFileSelected});
}

TEST_F(PreviewPaneTest, PlayPausePlayStartsAgainFromTheBeginning)
{
    Add({*clips / "long.mp4"});
    window->OnPlay();
    ASSERT_TRUE(WaitFor([&] { return Position() > 1.0; }));
    PlaybackGraph* first = window->Preview().Graph();
    window->Preview().OnPause();
    EXPECT_TRUE(window->Preview().PlayButton()->isVisible());
    EXPECT_FALSE(window->Preview().PauseButton()->isVisible());
    EXPECT_TRUE(window->Preview().IsPositionTimerRunning());

    window->OnPlay();
    EXPECT_NE(window->Preview().Graph(), first);
    EXPECT_LT(Position(), 0.5);
    EXPECT_TRUE(Playing());
}

TEST_F(PreviewPaneTest, EndOfTheClipRewindsAndPauses)
{
    Add({*clips / "short.mp4"});
    window->OnPlay();
    ASSERT_TRUE(Playing());
    ASSERT_TRUE(WaitFor([&] { return window->Preview().PlayButton()->isVisible(); }));
    EXPECT_FALSE(window->Preview().PauseButton()->isVisible());
    EXPECT_TRUE(WaitFor([&] { return Position() < 0.1; }));
    EXPECT_EQ(window->Preview().SeekBar()->GetPos(), 0.0);
    EXPECT_TRUE(window->Preview().IsPositionTimerRunning());  // paused, not stopped
    EXPECT_EQ(window->Preview().SeekBar()->GetPos(), 0.0);
}

TEST_F(PreviewPaneTest, StopWhilePausedRewindsAndStopsTheTimer)
{
    Add({*clips / "long.mp4"});
    window->OnPlay();
    ASSERT_TRUE(WaitFor([&] { return window->Preview().SeekBar()->GetPos() > 100; }));
    window->Preview().OnPause();
    window->Preview().OnStop();
    EXPECT_FALSE(window->Preview().IsPositionTimerRunning());
    EXPECT_EQ(window->Preview().SeekBar()->GetPos(), 0.0);
    EXPECT_TRUE(window->Preview().PlayButton()->isVisible());
    EXPECT_FALSE(window->Preview().PauseButton()->isVisible());
}

TEST_F(PreviewPaneTest, TheVideoAreaShowsTheClip)
{
    Add({*clips / "red.mp4"});
    window->OnPlay();
    auto red = [&] {
        const QColor centre = window->Preview().VideoArea()->grab().toImage().pixelColor(124, 93);
        return centre.red() > 200 && centre.green() < 60 && centre.blue() < 60;
    };
    EXPECT_TRUE(WaitFor(red));
    // The window's background never paints over the video.
    const QColor underWindow = window->grab().toImage().pixelColor(460 + 124, 45 + 93);
    EXPECT_GT(underWindow.red(), 200);
}

// The bar's place is a share of the clip: long.mp4 lasts 6 s with a key frame every
// 0.2 s, so a seek lands on a key frame short of the time asked, which the position
// reads until the seek has been made.
TEST_F(PreviewPaneTest, SeekingFollowsTheSeekBar)
{
    Add({*clips / "long.mp4"});
    window->OnPlay();
    window->Preview().OnPause();
    // At once: the file is still opening and pausing, its duration not yet known.
    window->Preview().SeekBar()->SetPos(540);  // 3.24 s
    window->Preview().OnSeek(1, 0);            // the value is read from the bar, not from the message
    EXPECT_TRUE(WaitFor([&] { return std::abs(Position() - 3.2) < 0.02; }))
        << "position " << Position() << ", bar " << window->Preview().SeekBar()->GetPos();

    // Another control's notification seeks nothing (a seek asked shows in the position
    // at once).
    window->Preview().SeekBar()->SetPos(100);
    window->Preview().OnSeek(2, 100);
    EXPECT_NEAR(Position(), 3.2, 0.02);

    // Dragged: the latest place counts.
    for (int value : {900, 700, 210}) {  // ..., 1.26 s
        window->Preview().SeekBar()->SetPos(value);
        window->Preview().OnSeek(1, value);
    }
    EXPECT_TRUE(WaitFor([&] { return std::abs(Position() - 1.2) < 0.02; })) << Position();
}

// A file that does not play is found out after Play has returned, or known from its
// probe; then it is said why, and nothing is left loaded. A file that is gone is named as
// gone.
TEST_F(PreviewPaneTest, FilesThatCannotPlayLeaveNothingLoaded)
{
    const std::string gone = OwnCopy("red.mp4", "gone.mp4");
    Add({*clips / "long.mp4", *clips / "notes.txt", gone});
    ASSERT_EQ(::unlink(gone.c_str()), 0);
    struct Case {
        int row;
        std::string message;
    };
    const Case cases[] = {
        // Known from the probe: the reason instead of the advice to convert.
        {1, "Failed to play the file.\n" + *clips / "notes.txt" + ": no audio or video stream"},
        {2, "Failed to play the file.\nThe file is gone: " + gone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Select(0);
        window->OnPlay();
        ASSERT_TRUE(Playing());
        Select(c.row);
        fake.ClearBoxes();
        window->OnPlay();
        ASSERT_TRUE(WaitFor([&] { return !fake.Texts().empty(); }));
        EXPECT_EQ(fake.Texts(), std::vector<std::string>{c.message});
        EXPECT_TRUE(NothingLoaded());
        // A snapshot now has nothing to take.
        fake.ClearBoxes();
        window->TakeSnapshot();
        EXPECT_EQ(fake.Texts(), std::vector<std::string>{kNoVideoPlayingText});
    }
}

// GStreamer lives in a module loaded on the first Play. Without it, Play says so, and why,
// every time it is pressed; nothing plays and nothing else breaks.
TEST_F(PreviewPaneTest, AMissingPreviewModuleIsNamedOnPlay)
{
    if (preview::GraphModuleLoaded())
        GTEST_SKIP() << "the module is loaded in this process already (ctest runs each test alone)";
    const std::string missing = *clips / "no-such-module.so";
    ASSERT_EQ(::setenv(preview::kGraphModuleVariable, missing.c_str(), 1), 0);
    Add({*clips / "long.mp4"});
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        fake.ClearBoxes();
        window->OnPlay();
        EXPECT_EQ(fake.Texts(),
                  std::vector<std::string>{"Failed to play create graph.\nthe preview module is missing: " + missing});
        EXPECT_TRUE(NothingLoaded());
        fake.ClearBoxes();
        window->TakeSnapshot();
        EXPECT_EQ(fake.Texts(), std::vector<std::string>{kNoVideoPlayingText});
    }
    ::unsetenv(preview::kGraphModuleVariable);
}

// A listed file that has become a named pipe: opening it would wait for a writer. Play
// returns at once, the window keeps answering, and it says why the file does not play.
TEST_F(PreviewPaneTest, PlayingANamedPipeNeverHoldsTheWindow)
{
    const std::string pipe = OwnCopy("red.mp4", "clip.mp4");
    Add({pipe});
    ASSERT_EQ(::unlink(pipe.c_str()), 0);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    // Should the window wait on the pipe, writers come along after a while (as often as
    // it is opened), so that the test fails instead of hanging.
    std::atomic<bool> played{false}, rescued{false};
    std::thread rescuer([&] {
        if (WaitUntil([&] { return played.load(); }, std::chrono::seconds(10)))
            return;
        WaitUntil(
            [&] {
                const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    rescued = true;
                    ::close(fd);
                }
                return played.load();
            },
            std::chrono::seconds(120));
    });

    QTimer clock;
    int ticks = 0;
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start(20);
    window->OnPlay();
    played = true;
    EXPECT_FALSE(rescued) << "Play waited for the pipe's writer";
    EXPECT_TRUE(WaitFor([&] { return ticks >= 3 && !fake.Texts().empty(); }, 5000));
    rescuer.join();
    EXPECT_FALSE(rescued);
    EXPECT_EQ(fake.Texts(), std::vector<std::string>{"Failed to play the file.\n" + pipe + "\nis a named pipe, not a file."});
    EXPECT_TRUE(NothingLoaded());
}

TEST_F(PreviewPaneTest, AudioOnlyFilePlaysWithTheVideoAreaDark)
{
    Add({*clips / "song.mp3"});
    window->OnPlay();
    EXPECT_TRUE(Playing());
    EXPECT_TRUE(WaitFor([&] { return Position() > 0.5; })) << Position();
    EXPECT_TRUE(WaitFor([&] { return window->Preview().SeekBar()->GetPos() > 0; }));
    EXPECT_TRUE(fake.Texts().empty());
    EXPECT_EQ(window->Preview().File(), *clips / "song.mp3");
    EXPECT_TRUE(IsBlack(VideoPixel(124, 93)));
    // Played to its end, it rewinds and waits like any clip.
    EXPECT_TRUE(WaitFor([&] { return window->Preview().PlayButton()->isVisible(); }));
    EXPECT_TRUE(WaitFor([&] { return Position() >= 0 && Position() < 0.1; }));
}

// The picture keeps its shape: a wide clip gets black bars above and below, one of the
// area's own 4:3 shape fills it.
TEST_F(PreviewPaneTest, PictureKeepsItsShape)
{
    Add({*clips / "wide.mp4", *clips / "red.mp4", *clips / "cinema.mp4"});
    const struct {
        int row;
        int barRows;  // 248 x 186 holds 16:9 as 248 x 140, 2.39:1 as 248 x 104
    } cases[] = {{0, 23}, {1, 0}, {2, 41}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        Select(c.row);
        window->OnPlay();
        ASSERT_TRUE(WaitFor([&] { return IsRed(VideoPixel(124, 93)); }));
        for (int x : {2, 124, 245}) {
            EXPECT_TRUE(IsRed(VideoPixel(x, c.barRows + 2))) << x;
            EXPECT_TRUE(IsRed(VideoPixel(x, 185 - c.barRows - 2))) << x;
            if (c.barRows > 0) {
                EXPECT_TRUE(IsBlack(VideoPixel(x, c.barRows - 3))) << x;
                EXPECT_TRUE(IsBlack(VideoPixel(x, 185 - c.barRows + 3))) << x;
            }
        }
    }
}

// Where a snapshot went, or why it did not, shows for a while over the foot of the video
// area, in no box, while the clip plays on.
TEST_F(PreviewPaneTest, SnapshotNotices)
{
    InstallEngine();
    const std::string shots = home.home / "shots";
    MakeFolder(shots);
    UseSnapshotFolder(shots);
    NoticeLine& notice = *window->Preview().Notice();
    EXPECT_FALSE(notice.isVisible());

    Add({*clips / "long.mp4", *clips / "song.mp3"});
    Select(0);
    window->OnPlay();
    window->TakeSnapshot();
    ASSERT_TRUE(WaitFor([&] { return notice.isVisible(); }, 60000));
    EXPECT_EQ(notice.Text().toStdString(), "Snapshot saved: " + shots + "/long.png");
    EXPECT_EQ(notice.GetTone(), NoticeLine::Tone::Done);
    EXPECT_TRUE(Exists(shots + "/long.png"));
    EXPECT_TRUE(Playing());
    EXPECT_TRUE(fake.Texts().empty());
    // Over the foot of the video area, within it.
    const QRect area = window->Preview().VideoArea()->geometry();
    EXPECT_TRUE(area.contains(notice.geometry())) << notice.geometry().y();
    EXPECT_GT(notice.geometry().top(), area.center().y());
    // It goes by itself.
    EXPECT_TRUE(WaitFor([&] { return !notice.isVisible(); }, NoticeLine::kHoldMs + NoticeLine::kFadeMs + 5000));

    // Not saved: a folder that cannot be written, one deleted after it was chosen with no
    // videos folder to fall back on, a file with sound only.
    const std::string gone = home.home / "gone";
    MakeFolder(gone);
    TempDir locked;
    ASSERT_EQ(::chmod(locked.path().c_str(), 0555), 0);
    const bool root = ::geteuid() == 0;  // root writes in any folder of a disk, not under /proc
    const std::string readOnly = root ? std::string("/proc/1") : locked.path();
    const struct {
        std::string name;
        int row;
        std::string folder;
        std::function<void()> meanwhile;  // after the folder is chosen
        std::string text;                 // how it starts
    } cases[] = {
        {"read-only", 0, readOnly, nullptr,
         "Snapshot not saved: the folder " + readOnly + " cannot be written: " + (root ? "" : "Permission denied")},
        {"sound only", 1, shots, nullptr, "Snapshot not saved: " + *clips / "song.mp3" + " has no picture, only sound"},
        {"deleted", 0, gone,
         [&] {
             ASSERT_EQ(::rmdir(gone.c_str()), 0);
             std::filesystem::remove_all(home.Videos());
         },
         "Snapshot not saved: the folder " + home.Videos() + " does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseSnapshotFolder(c.folder);
        if (c.meanwhile)
            c.meanwhile();
        Select(c.row);
        window->OnPlay();
        ASSERT_TRUE(WaitFor([&] { return window->Preview().Graph()->GetRenderState() == CDXGraph::RenderState::Ready; }));
        fake.ClearBoxes();
        window->TakeSnapshot();
        ASSERT_TRUE(WaitFor([&] { return notice.isVisible(); }));
        EXPECT_EQ(notice.Text().toStdString().compare(0, c.text.size(), c.text), 0) << notice.Text().toStdString();
        EXPECT_EQ(notice.GetTone(), NoticeLine::Tone::Failed);
        EXPECT_TRUE(fake.Texts().empty());
        EXPECT_TRUE(Playing());
        notice.hide();
    }
}

TEST_F(PreviewPaneTest, SnapshotMenu)
{
    QMenu menu;
    CAppDlg::BuildMenu(CAppDlg::kSnapshotMenu, menu);
    std::vector<std::pair<std::string, int>> items;
    for (QAction* action : menu.actions())
        items.push_back({action->text().toStdString(), action->data().toInt()});
    EXPECT_EQ(items, (std::vector<std::pair<std::string, int>>{
                         {"Take Snapshot", 32946}, {"Open Snapshot Folder", 32945}, {"Change Snapshot Folder", 32947}}));

    // Both buttons open it under themselves (on the small offscreen screen, from a window
    // in its corner, so that the menu fits where it is asked to go).
    window->move(0, 0);
    for (CHoverImageButton* button : {window->Preview().SnapshotButton(), window->Preview().SnapshotMenuButton()}) {
        QPoint shownAt;
        QTimer::singleShot(0, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                shownAt = popup->pos();
                popup->close();
            }
        });
        button->click();
        EXPECT_EQ(shownAt, button->mapToGlobal(QPoint(0, button->height())));
    }

    window->OnMenuCommand(32945);
    EXPECT_EQ(fake.OpenedFolders(), std::vector<std::string>{window->SnapshotFolder()});
    const std::string shots = home.home / "shots";
    MakeFolder(shots);
    fake.ChooseFolderNext(shots);
    window->OnMenuCommand(32947);
    EXPECT_EQ(fake.FolderChooserTitles(), std::vector<std::string>{"Browse snapshot folder"});
    EXPECT_EQ(window->SnapshotFolder(), shots);
    EXPECT_EQ(ReadFile(home.SettingsPath()), "savedir=" + window->OutputFolder() + "\nsnapshotdir=" + shots + "\n");
}
