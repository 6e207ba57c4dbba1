// Adding folders to the main window: the media files in them get rows that remember the
// folder, the rest is counted in a notice, the kinds come from a menu and settings.ini,
// and the window keeps turning while a large folder is read. Real libmediainfo.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "app/CAppDlg.h"
#include "app/FolderAdding.h"
#include "controls/CLabel.h"
#include "controls/NoticeLine.h"
#include "gui/GuiTestSupport.h"
#include "gui/MainWindowFixture.h"
#include "support/FolderTree.h"

using namespace testsupport;

namespace {

// Both helpers read through the window pointer without making the window, so a test has to call
// Window() at least once before it uses them.
class FolderAddTest : public MainWindowFixture {
protected:
    std::vector<std::string> Roots() const
    {
        std::vector<std::string> roots;
        // A row's addedRoot is the folder it was found through; a file added by itself carries an
        // empty one, so the result lines up with the rows, one entry for each.
        for (const MediaFile& file : window->Sources())
            roots.push_back(file.addedRoot);
        return roots;
    }
    std::string NoticeText() const { return window->Folders().Notice()->Text().toStdString(); }
};

}  // namespace

TEST_F(FolderAddTest, AFolderGivesItsMediaRowsWithTheirFolderAndCountsTheRest)
{
    TempDir folder;
    const MixedTree tree(folder / "library");
    // A file given by itself keeps its red row; the folder's files that are no media get none.
    const std::string alone = folder / "alone.mp4";
    WriteFile(alone, "");
    Window().AddFiles({alone});
    // The lone file is loaded to the end before the folder is chosen, which fixes its row at index
    // 0 and keeps its red mark apart from the folder's rows checked below.
    ASSERT_TRUE(WaitFor([&] { return !window->IsLoading(); }));
    // The answer has to be queued first, since the folder chooser is asked inside the next call.
    fake.ChooseFolderNext(tree.root);
    window->AddFolderFromDialog();
    ASSERT_TRUE(WaitFor([&] { return !window->IsLoading(); }));

    EXPECT_EQ(fake.FolderChooserTitles().back(), "Add Folder");
    EXPECT_EQ(SourcePaths(), (std::vector<std::string>{alone, tree.link, tree.greek, tree.song}));
    EXPECT_EQ(Roots(), (std::vector<std::string>{"", tree.root, tree.root, tree.root}));
    EXPECT_EQ(window->Sources()[0].problem, "an empty file");
    // Counting starts at 1 because row 0 is the empty file given by itself, the one row here that
    // is expected to have a problem.
    for (std::size_t row = 1; row < window->Sources().size(); ++row)
        EXPECT_EQ(window->Sources()[row].problem, "") << row;
    // notes.txt by its name; empty.wav and fake.mp4 by the probe.
    EXPECT_EQ(NoticeText(), "From the folders: 3 media files added, 3 other files skipped.");
    EXPECT_TRUE(window->Folders().Notice()->isVisible());
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(FolderAddTest, TheKindsChosenInTheMenuAreKeptAndFollowedByTheNextFolder)
{
    TempDir folder;
    const MixedTree tree(folder / "library");
    struct Case {
        app::MediaKinds kinds;
        const char* line;  // in settings.ini; empty: none
        std::vector<std::string> rows;
        int skipped;
    };
    // The cases run in this order on one settings.ini. The last one, All, expects no kinds line at
    // all, so it also proves that the line left by the video case is taken out. Rows and skipped
    // files do not add up to one total: audio gives 1 + 6, video 2 + 4 and all kinds 3 + 3, so a
    // count cannot be worked out from another case.
    const Case cases[] = {
        {app::MediaKinds::Audio, "kinds=audio", {tree.song}, 6},
        {app::MediaKinds::Video, "kinds=video", {tree.link, tree.greek}, 4},
        {app::MediaKinds::All, "", {tree.link, tree.greek, tree.song}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(app::MediaKindsName(c.kinds));
        // Each case starts from a new window, so that the choice made below is put on top of what
        // the settings of the case before it held.
        window.reset();
        Window().Folders().Menu()->popup(QPoint(0, 0));  // marks the kind in use
        Window().Folders().Menu()->hide();
        Window().Folders().KindAction(c.kinds)->trigger();
        EXPECT_TRUE(window->Folders().KindAction(c.kinds)->isChecked());
        const std::string settings = ReadFile(home.SettingsPath());
        // Comparing positions shows that the first kinds line is the wanted one: if another value
        // came first, the two searches would end at different places. With an empty line the
        // search must find nothing.
        EXPECT_EQ(settings.find("kinds="), c.line[0] ? settings.find(c.line) : std::string::npos) << settings;
        // A new window reads the choice back; the folder dropped, or as from the command line.
        window.reset();
        if (c.kinds == app::MediaKinds::Video)
            Window().AddDroppedFiles({tree.root});
        else
            Window().AddFiles({tree.root});
        ASSERT_TRUE(WaitFor([&] { return !window->IsLoading(); }));
        EXPECT_EQ(SourcePaths(), c.rows);
        EXPECT_EQ(NoticeText(), "From the folders: " + std::to_string(c.rows.size()) + " media files added, " +
                                    std::to_string(c.skipped) + " other files skipped.");
    }
}

TEST_F(FolderAddTest, TheListsRightClickOpensOneMenuWithTheTrimAndTheFolderItems)
{
    TempDir folder;
    const MixedTree tree(folder / "library");
    MakeFolder(home.DataFolder());
    WriteFile(home.SettingsPath(), "kinds=video\n");
    Window().AddFiles({tree.root});
    ASSERT_TRUE(WaitFor([&] { return !window->IsLoading(); }));
    QTableView& list = *window->SourceListView();
    struct Shown {
        std::vector<std::string> items;  // without separators
        std::vector<std::string> checked;
    };
    std::vector<Shown> menus;  // every menu open while the list's menu is up
    // The list's menu holds up the emit below until it is closed, so the look at it is queued
    // beforehand and runs while the menu is open.
    QTimer::singleShot(0, [&] {
        QAction* audioOnly = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* menu = qobject_cast<QMenu*>(top);
            if (!menu || !menu->isVisible())
                continue;
            Shown shown;
            for (QAction* action : menu->actions()) {
                if (action->isSeparator())
                    continue;
                // The texts and checks are copied out while the menu is open, since the test reads
                // them after it has closed.
                shown.items.push_back(action->text().toStdString());
                if (action->isChecked())
                    shown.checked.push_back(action->text().toStdString());
                if (action->text() == QLatin1String(FolderAdding::kAudioText))
                    audioOnly = action;
            }
            menus.push_back(shown);
        }
        // A kind chosen in this menu is taken as from the folder menu.
        if (audioOnly)
            audioOnly->trigger();
        // Popups are closed until none is left; with one still open the emit below would not
        // return.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    // The request carries the middle of the first row in the viewport's coordinates, as a right
    // click on that row would.
    emit list.customContextMenuRequested(list.visualRect(list.model()->index(0, 0)).center());

    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].items, (std::vector<std::string>{"Set Start", "Set End", "Clear Trim", "Add &Folder...",
                                                        "Folders Give Video and Audio Files",
                                                        "Folders Give Video Files Only", "Folders Give Audio Files Only"}));
    // This check mark was noted before the audio item was triggered, so it still shows the kind
    // read from settings.ini; the two checks after it show the state that the trigger left.
    EXPECT_EQ(menus[0].checked, (std::vector<std::string>{"Folders Give Video Files Only"}));
    EXPECT_TRUE(window->Folders().KindAction(app::MediaKinds::Audio)->isChecked());
    EXPECT_NE(ReadFile(home.SettingsPath()).find("kinds=audio"), std::string::npos);
}

TEST_F(FolderAddTest, TheWindowKeepsTurningWhileTenThousandEntriesAreRead)
{
    TempDir folder;
    const std::string root = folder / "big";
    MakeFolder(root);
    const std::string fixture = folder / "tiny.mp4";
    MakeClip(fixture, 32, 24, 0.2, 0);
    // 300 clips and 9700 notes make the ten thousand entries. Dealt out by i % 20, each of the 20
    // folders gets 15 clips and 485 notes.
    constexpr int kMedia = 300, kOthers = 9700, kFolders = 20;
    for (int f = 0; f < kFolders; ++f)
        MakeFolder(root + "/part" + std::to_string(f));
    for (int i = 0; i < kOthers; ++i)
        WriteFile(root + "/part" + std::to_string(i % kFolders) + "/note" + std::to_string(i) + ".txt", "");
    // One small clip is made and then copied 300 times, which spares making each clip anew.
    for (int i = 0; i < kMedia; ++i)
        std::filesystem::copy_file(fixture, root + "/part" + std::to_string(i % kFolders) + "/clip" +
                                                std::to_string(i) + ".mp4");

    // The window is made before the clock starts, so the time it takes to build does not count as
    // a gap between ticks.
    Window();
    // A tick every 10 ms while the folder is read: the longest gap between ticks says how
    // long the event loop was held.
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    int ticks = 0;
    QString progress;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
        ++ticks;
        // The last progress text is kept here because the loading window is gone by the time the
        // test can look at it.
        if (CLoadingDialog* loading = window->LoadingWindow(); loading && loading->Progress())
            progress = loading->Progress()->text();
    });
    clock.start();
    ticker.start();
    window->AddFiles({root});
    // Ten thousand entries may take longer than the usual 30 seconds, so this wait is given 300000
    // ms, five minutes.
    ASSERT_TRUE(WaitFor([&] { return !window->IsLoading(); }, 300000));
    ticker.stop();

    EXPECT_EQ(window->Sources().size(), static_cast<std::size_t>(kMedia));
    EXPECT_EQ(NoticeText(), "From the folders: 300 media files added, 9700 other files skipped.");
    EXPECT_TRUE(progress.contains(QStringLiteral(" of "))) << progress.toStdString();
    EXPECT_GT(ticks, 10);
    // The limit of one second is tighter than the hang guard's five, so a shorter stall is
    // reported here as an ordinary failure with its length.
    EXPECT_LT(longest, 1000) << "the event loop stood still for " << longest << " ms";
}
