// The main window's preview pane with the real GStreamer on clips made by ffmpeg, on the
// offscreen platform with the fake desktop seams.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTableView>

#include "app/CAppDlg.h"
#include "controls/CImageButton.h"
#include "controls/CImageSlider.h"
#include "gui/GuiTestSupport.h"
#include "preview/CDXGraph.h"
#include "preview/SnapshotTaker.h"
#include "preview/VideoArea.h"

using namespace testsupport;

namespace {

const std::string kNoFileAdded = "No file added. Please add a file to play.";
const std::string kNoFileSelected = "No file selected. Please select a file from list to play.";

// Clips shared by the suite: a red one, a longer one with a key frame every 0.2 s, a
// short one that ends soon, audio only, and a file that is no media at all.
const SuiteFiles& SuiteClips()
{
    static const SuiteFiles clips([](const TempDir& folder) {
        RunFfmpeg({"-f", "lavfi", "-i", "color=c=red:size=160x120:rate=25:duration=3", "-pix_fmt", "yuv420p",
                   folder / "red.mp4"});
        RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=6", "-g", "5", "-pix_fmt", "yuv420p",
                   folder / "long.mp4"});
        RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-pix_fmt", "yuv420p",
                   folder / "short.mp4"});
        MakeClip(folder / "song.mp3", 0, 0, 2.0, 1);
        WriteFile(folder / "notes.txt", "not media\n");
    });
    return clips;
}

class PreviewPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clips = &SuiteClips();
        window = std::make_unique<CAppDlg>(fake, fake);
        window->show();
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
        window->PreviewGraph()->GetPositionSeconds(seconds);
        return seconds;
    }
    bool Playing() const { return window->PauseButton()->isVisible() && !window->PlayButton()->isVisible(); }

    WindowHome home;
    FakePlatform fake;
    const SuiteFiles* clips = nullptr;
    std::unique_ptr<CAppDlg> window;
};

}  // namespace

TEST_F(PreviewPaneTest, PaneLayout)
{
    EXPECT_EQ(window->VideoArea()->geometry(), QRect(460, 45, 248, 186));
    EXPECT_EQ(window->SeekBar()->geometry(), QRect(460, 241, 248, 20));
    struct Case {
        CHoverImageButton* button;
        QPoint place;
        const char* tip;
        bool visible;
    };
    const Case cases[] = {
        {window->PlayButton(), {460, 271}, "Play", true},
        {window->PauseButton(), {460, 271}, "Pause", false},
        {window->StopButton(), {490, 271}, "Stop", true},
        {window->SnapshotButton(), {550, 271}, "Snapshot", true},
        {window->SnapshotMenuButton(), {580, 271}, "Snapshot", true},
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
    ASSERT_NE(window->PreviewGraph(), nullptr);
    EXPECT_EQ(window->PreviewFile(), *clips / "long.mp4");
    EXPECT_TRUE(Playing());
    EXPECT_TRUE(window->IsPositionTimerRunning());
    // The seek bar follows the playback.
    EXPECT_TRUE(WaitFor([&] { return window->SeekBar()->GetPos() > 0; }));

    Add({*clips / "red.mp4"});
    fake.ClearBoxes();
    window->OnPlay();  // two rows, nothing selected
    EXPECT_EQ(fake.Texts(), std::vector<std::string>{kNoFileSelected});
    // The video that plays keeps playing, and stays the one a snapshot would take.
    EXPECT_EQ(window->PreviewFile(), *clips / "long.mp4");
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
    CDXGraph* first = window->PreviewGraph();
    window->OnPause();
    EXPECT_TRUE(window->PlayButton()->isVisible());
    EXPECT_FALSE(window->PauseButton()->isVisible());
    EXPECT_TRUE(window->IsPositionTimerRunning());

    window->OnPlay();
    EXPECT_NE(window->PreviewGraph(), first);
    EXPECT_LT(Position(), 0.5);
    EXPECT_TRUE(Playing());
}

TEST_F(PreviewPaneTest, EndOfTheClipRewindsAndPauses)
{
    Add({*clips / "short.mp4"});
    window->OnPlay();
    ASSERT_TRUE(Playing());
    ASSERT_TRUE(WaitFor([&] { return window->PlayButton()->isVisible(); }));
    EXPECT_FALSE(window->PauseButton()->isVisible());
    EXPECT_TRUE(WaitFor([&] { return Position() < 0.1; }));
    EXPECT_EQ(window->SeekBar()->GetPos(), 0.0);
    EXPECT_TRUE(window->IsPositionTimerRunning());  // paused, not stopped
    EXPECT_EQ(window->SeekBar()->GetPos(), 0.0);
}

TEST_F(PreviewPaneTest, StopWhilePausedRewindsAndStopsTheTimer)
{
    Add({*clips / "long.mp4"});
    window->OnPlay();
    ASSERT_TRUE(WaitFor([&] { return window->SeekBar()->GetPos() > 100; }));
    window->OnPause();
    window->OnStop();
    EXPECT_FALSE(window->IsPositionTimerRunning());
    EXPECT_EQ(window->SeekBar()->GetPos(), 0.0);
    EXPECT_TRUE(window->PlayButton()->isVisible());
    EXPECT_FALSE(window->PauseButton()->isVisible());
}

TEST_F(PreviewPaneTest, TheVideoAreaShowsTheClip)
{
    Add({*clips / "red.mp4"});
    window->OnPlay();
    auto red = [&] {
        const QColor centre = window->VideoArea()->grab().toImage().pixelColor(124, 93);
        return centre.red() > 200 && centre.green() < 60 && centre.blue() < 60;
    };
    EXPECT_TRUE(WaitFor(red));
    // The window's background never paints over the video.
    const QColor underWindow = window->grab().toImage().pixelColor(460 + 124, 45 + 93);
    EXPECT_GT(underWindow.red(), 200);
}

TEST_F(PreviewPaneTest, SeekingFollowsTheSeekBar)
{
    Add({*clips / "long.mp4"});
    window->OnPlay();
    window->OnPause();
    window->SeekBar()->SetPos(500);
    window->OnSeek(2, 500);  // another control's notification
    EXPECT_TRUE(WaitFor([&] { return Position() >= 0 && Position() < 0.5; }));
    window->OnSeek(1, 0);  // the value is read from the bar, not from the message
    EXPECT_TRUE(WaitFor([&] { return Position() > 2.5 && Position() <= 3.0; }));
}

TEST_F(PreviewPaneTest, FilesThatCannotPlayLeaveNothingLoaded)
{
    Add({*clips / "long.mp4", *clips / "notes.txt", *clips / "song.mp3"});
    struct Case {
        int row;
        std::string message;
    };
    const Case cases[] = {
        {1, "Failed to play the file.\nTry to press 'Convert' button to convert the file to other format."},
        {2, "Failed to set player window."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Select(0);
        window->OnPlay();
        ASSERT_TRUE(Playing());
        Select(c.row);
        fake.ClearBoxes();
        window->OnPlay();
        EXPECT_EQ(fake.Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(window->PreviewGraph(), nullptr);
        EXPECT_EQ(window->PreviewFile(), "");
        EXPECT_FALSE(window->IsPositionTimerRunning());
        EXPECT_TRUE(window->PlayButton()->isVisible());
        EXPECT_FALSE(window->PauseButton()->isVisible());
        // A snapshot now has nothing to take.
        fake.ClearBoxes();
        window->TakeSnapshot();
        EXPECT_EQ(fake.Texts(), std::vector<std::string>{kNoVideoPlayingText});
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
    for (CHoverImageButton* button : {window->SnapshotButton(), window->SnapshotMenuButton()}) {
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
