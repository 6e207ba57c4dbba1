// The main window on the offscreen platform, with the fake desktop seams and the real
// media library on clips made by ffmpeg.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QSignalSpy>
#include <QDropEvent>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <fstream>
#include <map>
#include <sys/stat.h>

#include "app/CAppDlg.h"
#include "app/ScreenFit.h"
#include "controls/CImageSlider.h"
#include "app/PreviewPane.h"
#include "app/CHtmlCtrl.h"
#include "controls/CButtonST.h"
#include "controls/CProgressListCtrl.h"
#include "app/CConvertingProgressDialog.h"
#include "conversion/CEngineRunner.h"
#include "base/TimeSizeText.h"
#include "app/SourceListModel.h"
#include "controls/CImageButton.h"
#include "preview/VideoArea.h"
#include "core/CatalogueTable.h"
#include "gui/MainWindowFixture.h"
#include "platform/Shell.h"
#include "profiles/PresetCatalogue.h"
#include "profiles/Catalogue.h"
#include "app/FitSizeDialog.h"
#include "controls/CLabel.h"
#include "controls/NoticeLine.h"
#include "conversion/QueueFile.h"

using namespace testsupport;
using Box = FakePlatform::Box;

namespace {

// The boxes the window is expected to show, held with their full wording and caption and compared
// with what the fake platform recorded. A changed message in the program has to be changed here
// too.
const Box kNoFiles{Box::Kind::Message, "Please add at least one video file to convert.", "Brevonix Clipforge"};
const Box kNoFolder{Box::Kind::Message, "Output folder not exist. Please select another folder.", "Brevonix Clipforge"};
const Box kNothingSelected{Box::Kind::Message,
                           "No files selected! Please select a file from list below to remove.",
                           "Brevonix Clipforge"};
// This is a question and not a message, so it also names the icon. The answer comes from
// fake.AnswerQuestions, which a test queues before it calls the code that asks.
const Box kRemoveQuestion{Box::Kind::Question, "Are you sure you want to remove the selected files?",
                          "Brevonix Clipforge", platform::IMessages::Icon::Question};
const Box kLibraryMissing{Box::Kind::Message, "Failed to load media analysis engine. Please reinstall Clipforge",
                          "Brevonix Clipforge"};

// Clips shared by every test of the suite, made once.
const SuiteFiles& SuiteClips()
{
    // A static inside the function is built at the first call, so the clips are made when the
    // first test asks for them and stay until the process ends. Tests share them and must not
    // change them.
    static const SuiteFiles clips([](const TempDir& folder) {
        // Each clip is 64x48 and one second long; the tests below rely on these numbers, for
        // example in the duration text 00:00:01.
        for (const char* name : {"a.mp4", "b.mp4", "c.mp4", "d.mp4"})
            MakeClip(folder / name, 64, 48, 1.0, 1);
        // A size of 0x0 makes a file with sound alone. Its 60 seconds make the estimates easy to
        // work out: 192000 bytes a second come to 11520000 bytes.
        MakeClip(folder / "minute.mp3", 0, 0, 60.0, 1);
    });
    return clips;
}

class MainWindowTest : public MainWindowFixture {
protected:
    // Just the shared clips are fetched here. The window is left unmade, so that a test can still
    // write its settings first.
    void SetUp() override { clips = &SuiteClips(); }

    // Adds files through the fake open-file dialog and waits until they are probed.
    void AddFiles(const std::vector<std::string>& files)
    {
        // The fake dialog hands out the queued answer when the next call opens it. A failed wait
        // ends this helper alone and not the test that called it, so the checks after it still
        // run.
        fake.ChooseFiles(files);
        Window().AddFilesFromDialog();
        ASSERT_TRUE(WaitFor([this] { return !window->IsLoading(); }));
    }

    // The whole file is replaced by the text. Called after Window() has made its window, it would
    // come too late for that window's start.
    void WriteSettings(const std::string& text)
    {
        // The fixture's home makes the outer data folder alone, so the program's own folder inside
        // it has to be made before the file can be written.
        MakeFolder(home.DataFolder());
        WriteFile(home.SettingsPath(), text);
    }

    // A saved batch of `count` waiting jobs whose sources exist, as a crash leaves it
    // (clip0.mkv, clip1.mkv, ... in the home folder).
    std::vector<QueuedJob> SavedJobs(int count)
    {
        CMediaProfile profile;
        std::vector<QueuedJob> jobs(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            QueuedJob& job = jobs[static_cast<size_t>(i)];
            // A new profile's selected preset is the default one, so each saved job asks for the
            // same conversion.
            job.preset = profile.Selected();
            job.source.sourcePath = home.home / ("clip" + std::to_string(i) + ".mkv");
            // The sources are short text files and not clips, so the duration that a probe would
            // find is filled in by hand.
            job.source.durationSeconds = 5;
            WriteFile(job.source.sourcePath, "a source");
            // The stamp is taken after the file is written, so the size and time held in the job
            // are those of the file on disk. Writing the file again later would leave the job with
            // an old stamp.
            SourceStamp(job.source.sourcePath, job.sourceSize, job.sourceModified);
            job.outputFolder = home.home.path();
        }
        return jobs;
    }

    // Points at the shared clips, which outlive the test; the fixture does not own them.
    const SuiteFiles* clips = nullptr;
};

}  // namespace

TEST_F(MainWindowTest, ConvertChecksTheListAndTheFolder)
{
    const std::string out = home.home / "out";
    MakeFolder(out);
    // The window reads the output folder when it is made, so the folder and the setting are both
    // in place before the first Window() call.
    WriteSettings("savedir=" + out + "\n");
    Window().OnConvert();  // the start page is still shown
    EXPECT_EQ(fake.Boxes(), std::vector<Box>{kNoFiles});

    AddFiles({*clips / "a.mp4"});
    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    // The cases depend on their order: the first removes the empty folder, and the second puts a
    // plain file at the path which that has freed.
    const Case cases[] = {
        {"deleted folder", [&] { ::rmdir(out.c_str()); }},
        {"a plain file in its place", [&] { WriteFile(out, "not a folder"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.ClearBoxes();
        // The folder is spoilt while the window is already open, so the message shows that Convert
        // looks at the disk when pressed and does not rely on what was there at the start.
        c.prepare();
        window->OnConvert();
        EXPECT_EQ(fake.Boxes(), std::vector<Box>{kNoFolder});
    }
}

TEST_F(MainWindowTest, ConvertOpensTheProgressWindowOverTheList)
{
    const std::string out = home.home / "out";
    MakeFolder(out);
    WriteSettings("savedir=" + out + "\n");
    AddFiles({*clips / "a.mp4", *clips / "b.mp4"});
    // Starts at -1, a count no list can have, so a progress window that was not seen cannot pass
    // for an empty one.
    int rows = -1;
    bool modal = false;
    // Looks for the window on every turn until it is open, then cancels it.
    std::function<void()> cancelWhenOpen = [&] {
        // The cast gives null both when there is no modal window yet and when it is some other
        // one; in both cases the search is queued again for the next turn.
        auto* progress = qobject_cast<CConvertingProgressDialog*>(QApplication::activeModalWidget());
        if (!progress) {
            QTimer::singleShot(0, cancelWhenOpen);
            return;
        }
        rows = progress->List()->rowCount();
        modal = progress->isModal();
        // Cancelling asks for confirmation, so the yes is queued before OnCancel is called.
        fake.AnswerQuestions({true});
        progress->OnCancel();
    };
    // This has to be queued before OnConvert, which holds the test until the progress window
    // closes. For the same reason the locals that the function captures by reference are still
    // alive when it runs.
    QTimer::singleShot(0, cancelWhenOpen);
    window->OnConvert();  // returns when the window has closed
    EXPECT_EQ(rows, 2);
    EXPECT_TRUE(modal);
    EXPECT_FALSE(window->Runner().IsEngineBusy());
}

TEST_F(MainWindowTest, StartPageLinksBecomeCommands)
{
    struct Case {
        const char* link;
        bool opensDialog;
    };
    // QUrl puts a scheme into lower case, so APP: and app: are the same link, while the part after
    // the colon keeps its case and has to match exactly. An unknown command is ignored.
    const Case cases[] = {{"app:addvideofile", true}, {"APP:addvideofile", true}, {"app:AddVideoFile", false},
                          {"App:other", false}};
    // The fake keeps the dialogs of all rounds, so the expected number is a running total: 1, 2,
    // 2, 2 over the four links.
    int dialogs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        Window().InstructionsPane()->FollowLink(QUrl(QString::fromLatin1(c.link)));
        dialogs += c.opensDialog ? 1 : 0;
        ASSERT_EQ(fake.OpenFileDialogs().size(), static_cast<size_t>(dialogs));
    }
    const FakePlatform::Dialog dialog = fake.OpenFileDialogs().front();
    EXPECT_EQ(dialog.title, "Open");
    // Without a saved choice the dialog starts in the videos folder of the test's own home.
    EXPECT_EQ(dialog.folder, home.Videos());
    // The first 24 characters are the label, its bar and the first two patterns: 12 + 6 + 6. The
    // long list after them is checked by its joint with the audio group and by its end.
    EXPECT_EQ(dialog.filter.substr(0, 24), "Video Files|*.avi;*.mpg;");
    EXPECT_NE(dialog.filter.find(";*.nut;*nsv|Audio Files|*.mp3;"), std::string::npos);
    // The last 16 characters hold the catch-all group and the double bar that ends the filter
    // text.
    EXPECT_EQ(dialog.filter.substr(dialog.filter.size() - 16), "|All Files|*.*||");
    // A cancelled dialog queues nothing, so the start page stays.
    EXPECT_TRUE(window->InstructionsPane()->isVisible());
    EXPECT_FALSE(window->SourceListView()->isVisible());
    EXPECT_EQ(window->LoadingWindow(), nullptr);
}

TEST_F(MainWindowTest, StartPageIsFoundBesideTheProgramOrWhereItIsInstalled)
{
    // The page comes in the window's first turn of the event loop.
    EXPECT_TRUE(WaitFor([&] { return Window().InstructionsPane()->documentTitle() == "Getting started"; }));

    const std::string prefix = home.home / "prefix";
    const std::string bin = prefix + "/bin";
    const std::string installed = prefix + "/share/clipforge/start.html";
    const std::string beside = bin + "/start.html";
    // Parents come before their children; the empty entry makes the prefix folder itself.
    for (const char* folder : {"", "/bin", "/share", "/share/clipforge"})
        MakeFolder(prefix + folder);
    struct Case {
        const char* what;
        bool besideExists;
        bool installedExists;
        std::string expected;
    };
    // With neither page on disk the path beside the program is still returned, so the caller gets
    // a path that may not exist. With both present the one beside the program wins over the
    // installed one.
    const Case cases[] = {
        {"build tree", true, false, beside},
        {"installed", false, true, installed},
        {"both: the program's own comes first", true, true, beside},
        {"neither", false, false, beside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(beside.c_str());
        ::unlink(installed.c_str());
        if (c.besideExists)
            WriteFile(beside, "<html></html>");
        if (c.installedExists)
            WriteFile(installed, "<html></html>");
        // The lookup is given the program's folder as an argument, so it can be tried on made-up
        // trees without moving the program or opening another window. The installed page is looked
        // for in the share folder next to bin.
        EXPECT_EQ(CAppDlg::StartPagePath(QString::fromStdString(bin)).toStdString(), c.expected);
    }
}

TEST_F(MainWindowTest, FilesAreAddedInDialogOrderAfterExistingRows)
{
    // Making the window before anything is added lets the next line see the list still hidden
    // behind the start page.
    Window();
    EXPECT_FALSE(window->SourceListView()->isVisible());
    AddFiles({*clips / "d.mp4"});
    EXPECT_TRUE(window->SourceListView()->isVisible());
    EXPECT_FALSE(window->InstructionsPane()->isVisible());

    // The order c, a, b is not alphabetical, so a list that sorted its files, or put them down as
    // their probes finished, could be told from one that keeps the dialog's order.
    fake.ChooseFiles({*clips / "c.mp4", *clips / "a.mp4", *clips / "b.mp4"});
    window->AddFilesFromDialog();
    // No turn of the event loop lies between the call and this check, so the loading window has to
    // be there as soon as the call returns. The checks after it use the pointer, hence the assert.
    ASSERT_NE(window->LoadingWindow(), nullptr);
    EXPECT_TRUE(window->LoadingWindow()->isVisible());
    EXPECT_EQ(window->LoadingWindow()->pos(), window->frameGeometry().topLeft() + QPoint(150, 150));
    ASSERT_TRUE(WaitFor([&] { return !window->IsLoading(); }));
    EXPECT_EQ(window->LoadingWindow(), nullptr);
    EXPECT_TRUE(window->isEnabled());

    const std::vector<std::string> expected = {*clips / "d.mp4", *clips / "c.mp4", *clips / "a.mp4",
                                               *clips / "b.mp4"};
    // The column shown and the records behind it are compared with the same list, so a row that
    // drifted away from its record would be noticed.
    EXPECT_EQ(Column(0), expected);
    EXPECT_EQ(SourcePaths(), expected);
    EXPECT_EQ(Column(1), std::vector<std::string>(4, "00:00:01"));
    EXPECT_EQ(window->Sources()[0].width, 64);
    EXPECT_EQ(window->Sources()[0].height, 48);
}

TEST_F(MainWindowTest, DroppedFilesAndFoldersAreQueuedAlike)
{
    // The folder is left empty. Dropped like this it gets a row of its own, unlike a folder with
    // media in it, whose files get the rows.
    const std::string folder = home.home / "a folder";
    MakeFolder(folder);
    // A single name of 520 characters is longer than Linux file systems commonly allow, so no such
    // file is made; the drop just carries its address.
    const std::string tooLong = home.home.path() + "/" + std::string(520, 'x');
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(*clips / "a.mp4")),
                  QUrl::fromLocalFile(QString::fromStdString(folder)),
                  QUrl::fromLocalFile(QString::fromStdString(tooLong))});
    // The drag is played by hand: the window is first asked whether it takes the data, and the
    // drop is sent after it has accepted, as Qt does with a real drag.
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Window(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    // sendEvent returns after the drop has been handled, so loading has to be under way here
    // without a further turn of the event loop.
    ASSERT_TRUE(window->IsLoading());
    ASSERT_TRUE(WaitFor([&] { return !window->IsLoading(); }));
    // The folder gets a row like any file the library answers for; the path too long to
    // be read whole is left out rather than cut to some other name.
    EXPECT_EQ(SourcePaths(), (std::vector<std::string>{*clips / "a.mp4", folder}));
    EXPECT_TRUE(window->SourceListView()->isVisible());
}

TEST_F(MainWindowTest, SecondAddDuringALoadJoinsItsQueue)
{
    // Two answers are queued, and the two calls below take them in this order: a and b first, then
    // c.
    fake.ChooseFiles({*clips / "a.mp4", *clips / "b.mp4"});
    fake.ChooseFiles({*clips / "c.mp4"});
    Window().AddFilesFromDialog();
    // A QPointer turns null when its object is destroyed, so the test can compare the window later
    // and see it go without touching freed memory.
    QPointer<CLoadingDialog> first = window->LoadingWindow();
    ASSERT_NE(first, nullptr);
    window->AddFilesFromDialog();  // before the queue's timer has fired
    EXPECT_EQ(window->LoadingWindow(), first);
    // Qt's list of top-level windows is searched because LoadingWindow() names just one; a second
    // loading window would show up here.
    int loadingWindows = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        loadingWindows += qobject_cast<CLoadingDialog*>(top) && top->isVisible() ? 1 : 0;
    EXPECT_EQ(loadingWindows, 1);
    ASSERT_TRUE(WaitFor([&] { return !window->IsLoading(); }));
    // The end of loading and the destruction of its window need not fall in the same turn of the
    // event loop, so this waits for the second on its own.
    EXPECT_TRUE(WaitFor([&] { return first.isNull(); }));  // ended and destroyed
    EXPECT_EQ(SourcePaths(), (std::vector<std::string>{*clips / "a.mp4", *clips / "b.mp4", *clips / "c.mp4"}));
}

TEST_F(MainWindowTest, RemovingSelectedRowsKeepsRowsAndRecordsInStep)
{
    AddFiles({*clips / "a.mp4", *clips / "b.mp4", *clips / "c.mp4", *clips / "d.mp4"});
    QTableView& list = *window->SourceListView();

    // Nothing is selected yet, so a message appears and no question is asked; no answer has been
    // queued for one.
    window->RemoveSelectedFiles();
    EXPECT_EQ(fake.Boxes(), std::vector<Box>{kNothingSelected});

    // Rows 1 and 3 are apart on purpose. Once row 1 is taken out, the old row 3 stands at 2, so a
    // removal that worked downwards with the old numbers would miss it; a and c have to be left.
    list.selectionModel()->select(list.model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list.selectionModel()->select(list.model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    fake.ClearBoxes();
    // The first answer is no, and the four rows have to stay. The selection stays as well, since
    // the next call removes the same two rows without selecting them again.
    fake.AnswerQuestions({false});
    window->RemoveSelectedFiles();
    EXPECT_EQ(fake.Boxes(), std::vector<Box>{kRemoveQuestion});
    EXPECT_EQ(list.model()->rowCount(), 4);

    fake.AnswerQuestions({true});
    window->RemoveSelectedFiles();
    const std::vector<std::string> kept = {*clips / "a.mp4", *clips / "c.mp4"};
    EXPECT_EQ(Column(0), kept);
    EXPECT_EQ(SourcePaths(), kept);

    // All gone: the list stays in place of the start page.
    list.selectAll();
    fake.AnswerQuestions({true});
    window->RemoveSelectedFiles();
    EXPECT_EQ(list.model()->rowCount(), 0);
    EXPECT_TRUE(window->Sources().empty());
    EXPECT_TRUE(list.isVisible());
}

TEST_F(MainWindowTest, MissingMediaLibraryIsReportedOncePerFile)
{
    // The variable is set before the window is made and any file is probed, and ScopedEnv puts the
    // old value back at the end of the test, so later tests find the real library again.
    ScopedEnv library("CLIPFORGE_MEDIAINFO_LIBRARY", home.home / "no-such-library.so");
    // The same path is given five times. Equal paths are not merged: each one leads to its own
    // message, five in all, and none gets a row.
    std::vector<std::string> files;
    for (int i = 0; i < 5; ++i)
        files.push_back(*clips / "a.mp4");
    AddFiles(files);
    EXPECT_EQ(fake.Boxes(), std::vector<Box>(5, kLibraryMissing));
    EXPECT_EQ(window->SourceListView()->model()->rowCount(), 0);
    EXPECT_TRUE(window->SourceListView()->isVisible());
    EXPECT_FALSE(window->InstructionsPane()->isVisible());
}

TEST_F(MainWindowTest, FormatMenuHoldsEveryPresetInMenuOrder)
{
    // The menu as the product sheet draws it: group, sub-group, command ids.
    struct Group {
        std::string path;
        std::vector<int> commands;
    };
    // Both ends are included: range(32798, 32801) gives the four ids 32798, 32799, 32800 and
    // 32801.
    auto range = [](int first, int last) {
        std::vector<int> ids;
        for (int id = first; id <= last; ++id)
            ids.push_back(id);
        return ids;
    };
    // The ids do not run on evenly. They have gaps between groups, and one group takes 32852 after
    // 32848 because 32849 to 32851 belong to the group that follows it, so the ids are written out
    // here and not computed.
    const std::vector<Group> expected = {
        {"iPod", {32794, 32795}},
        {"iPhone", range(32798, 32801)},
        {"iPad", range(32802, 32804)},
        {"PSP / Playstation", {32805, 32806}},
        {"Mobile Device", {32807, 32808}},
        {"Mobile Device/Nokia", range(32810, 32815)},
        {"Mobile Device/Sony Ericsson", range(32817, 32822)},
        {"Mobile Device/Samsung", range(32824, 32829)},
        {"Mobile Device/Motorola", range(32834, 32838)},
        {"Mobile Device/LG", range(32839, 32844)},
        {"Mobile Device/BlackBerry", {32845, 32846, 32847, 32848, 32852}},
        {"Mobile Device/Google Phone", range(32849, 32851)},
        {"DVD, VCD, SVCD", range(32857, 32862)},
        {"HD Video", range(32864, 32870)},
        {"DV", range(32903, 32906)},
        {"Zune/Xbox 360", range(32911, 32916)},
        {"Web/YouTube", {32898, 32899, 32900}},
        {"Web/Facebook", {32901}},
        {"Apple TV", {32908, 32909}},
        {"Portable Media Player/Archos", range(32919, 32930)},
        {"Portable Media Player/Creative Zen", range(32932, 32936)},
        {"Flash Video", range(32938, 32941)},
        {"Common Video", range(32871, 32882)},
        {"Common Audio", range(32883, 32894)},
    };
    // These menu texts are shorter than the names of their presets, since the group above them
    // already says where they belong. The other items in the sheet are expected to show the
    // preset's full name.
    const std::map<int, std::string> shortTexts = {
        {32898, "Common FLV (.flv)"}, {32899, "HD Video (.flv)"}, {32900, "MP4 Video (.mp4)"}, {32901, "MP4 Video (.mp4)"}};
    // The sheet is keyed by command id, so an item found in the menu can be checked against its
    // row directly.
    std::map<int, SheetRow> sheet;
    for (const SheetRow& row : CatalogueSheet())
        sheet[row.command] = row;

    // Walk the menu as built for showing: every leaf with the path of groups above it.
    QMenu menu;
    CAppDlg::BuildMenu(CAppDlg::kFormatMenu, menu);
    std::vector<Group> actual;
    std::vector<std::string> texts;
    int topGroups = 0, subGroups = 0;
    // The walk calls itself for sub-menus, which a plain auto lambda could not do by its own name.
    // Leaves are gathered in menu order, their texts in one flat list beside the groups.
    std::function<void(QMenu&, const std::string&)> walk = [&](QMenu& m, const std::string& path) {
        for (QAction* action : m.actions()) {
            EXPECT_FALSE(action->isCheckable());
            EXPECT_FALSE(action->isSeparator());
            if (QMenu* sub = action->menu()) {
                (path.empty() ? topGroups : subGroups)++;
                // A top group's path is its title alone; a deeper one is joined to its parent's
                // with a slash, which gives the paths used in the expected list.
                walk(*sub, path.empty() ? sub->title().toStdString() : path + "/" + sub->title().toStdString());
                continue;
            }
            // A new group begins when the path differs from the last one. A group whose own items
            // were split by a sub-menu would therefore appear twice and upset the number of groups
            // checked below.
            if (actual.empty() || actual.back().path != path)
                actual.push_back({path, {}});
            actual.back().commands.push_back(action->data().toInt());
            texts.push_back(action->text().toStdString());
        }
    };
    walk(menu, "");
    // The specified groups, then the shelf of today's codecs as one more group at the end.
    EXPECT_EQ(topGroups, 15 + 1);
    // Seven sub-groups under the mobile devices, two under Web and two under the portable players
    // make the 11.
    EXPECT_EQ(subGroups, 11);
    // The loop below reads the found groups by the index of the expected ones, so a wrong number
    // has to end the test here.
    ASSERT_EQ(actual.size(), expected.size() + 1);
    size_t item = 0;
    for (size_t g = 0; g < expected.size(); ++g) {
        SCOPED_TRACE(expected[g].path);
        EXPECT_EQ(actual[g].path, expected[g].path);
        EXPECT_EQ(actual[g].commands, expected[g].commands);
        // The running number item goes on across the groups, because the texts lie in one flat
        // list while the commands are split by group.
        for (int command : actual[g].commands) {
            const auto shortText = shortTexts.find(command);
            EXPECT_EQ(texts[item++], shortText != shortTexts.end() ? shortText->second : sheet.at(command).name);
        }
    }
    // The total of the ids listed above. It makes sure that each of them had its text compared.
    EXPECT_EQ(item, 124u);
    const profiles::Catalogue& catalogue = profiles::Catalogue::Instance();
    EXPECT_EQ(actual.back().path, profiles::Catalogue::kShelfTitle);
    // The shelf is compared with the catalogue's own menu and not with fixed ids, so a preset
    // added to the catalogue needs no change in this line.
    EXPECT_EQ(actual.back().commands, catalogue.Menu().back().commands);
    EXPECT_EQ(texts.back(), "Fit in ...");
    // Each shelf item selects its preset by id; the caption is its name, the estimates its own.
    AddFiles({*clips / "a.mp4"});
    // A file is listed first, because the estimate in column 2 can be checked only on a row.
    for (int command : actual.back().commands) {
        const profiles::Preset* preset = catalogue.FindByCommand(command);
        if (preset == nullptr)
            continue;  // "Fit in ...", which asks first
        SCOPED_TRACE(preset->name);
        ASSERT_TRUE(Window().OnFormatCommand(command));
        EXPECT_EQ(window->Profile().PresetIndex(), preset->id);
        EXPECT_EQ(window->FormatButton()->text().toStdString(), preset->name);
        EXPECT_EQ(Column(2).at(0), FormatByteSize(preset->EstimateOutputSize(window->Sources().at(0))));
    }

    // Each item selects its preset; the caption is the preset's full name.
    for (const auto& [command, row] : sheet) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(Window().OnFormatCommand(command));
        EXPECT_EQ(window->Profile().PresetIndex(), row.index);
        EXPECT_EQ(window->FormatButton()->text().toStdString(), row.name);
    }
    // For these four the preset's index does not rise with the command: 32913 selects 101 while
    // 32915 selects 99. An index computed from the command id would choose wrongly.
    const std::vector<std::pair<int, int>> zune = {{32913, 101}, {32914, 102}, {32915, 99}, {32916, 100}};
    for (const auto& [command, index] : zune) {
        window->OnFormatCommand(command);
        EXPECT_EQ(window->Profile().PresetIndex(), index);
    }
    // The menu calls this item by its short text, and the button shows the full name with the site
    // in front.
    window->OnFormatCommand(32898);
    EXPECT_EQ(window->FormatButton()->text(), QStringLiteral("Youtube Common FLV (.flv)"));
}

TEST_F(MainWindowTest, PresetChoiceRefreshesEveryEstimate)
{
    // A window without saved settings starts with this preset, so the estimates taken next belong
    // to it.
    EXPECT_EQ(Window().FormatButton()->text(), QStringLiteral("iPod MPEG-4 Video (.mp4)"));
    AddFiles({*clips / "minute.mp3", *clips / "a.mp4"});
    const std::vector<std::string> before = Column(2);

    // The command is looked up by the preset's name, so the test does not depend on the id.
    int mp3 = 0;
    for (const SheetRow& row : CatalogueSheet())
        if (row.name == "MP3 (.mp3)")
            mp3 = row.command;
    ASSERT_TRUE(window->OnFormatCommand(mp3));
    const std::vector<std::string> after = Column(2);
    EXPECT_EQ(after[0], "1.5 MB");  // 192000 bit/s for 60 seconds
    // The estimate has to differ from the one before, which shows that the row was worked out anew
    // for the new preset.
    EXPECT_NE(after[0], before[0]);
    EXPECT_EQ(window->FormatButton()->text(), QStringLiteral("MP3 (.mp3)"));

    // The song has no video: its row counts the sound alone, from the start.
    const std::vector<MediaFile>& listed = window->Sources();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_FALSE(listed[0].hasVideo);
    EXPECT_TRUE(listed[1].hasVideo);
    CMediaProfile first;
    // The estimate from the whole record knows that the song has no picture; the one from the
    // duration alone cannot know it and counts a picture too. The row has to show the first, and
    // the two have to differ for the check to mean anything.
    EXPECT_EQ(before[0], FormatByteSize(first.EstimateOutputSize(listed[0])));
    EXPECT_NE(before[0], FormatByteSize(first.EstimateOutputSize(listed[0].durationSeconds)));

    // DV in AVI: 3600000 bytes/s of frames plus 192000 of PCM, and a song gets the PCM only.
    int dvAvi = 0;
    for (const SheetRow& row : CatalogueSheet())
        if (row.name == "DV AVI PAL (.avi)")
            dvAvi = row.command;
    ASSERT_TRUE(window->OnFormatCommand(dvAvi));
    // The song is 60 s x 192000 = 11520000 bytes, and divided by 1048576 that is 10.99, shown as
    // 11.0 MB. The one-second clip is 3600000 + 192000 = 3792000 bytes, which gives 3.62 and is
    // shown as 3.6 MB.
    EXPECT_EQ(Column(2), (std::vector<std::string>{"11.0 MB", "3.6 MB"}));
}

TEST_F(MainWindowTest, FitInAsksForTheSizeAndOkWaitsForASoundOne)
{
    AddFiles({*clips / "a.mp4"});
    const QString before = Window().FormatButton()->text();
    // Cancel leaves the choice; a sound size chosen with OK selects the fitted preset.
    for (bool ok : {false, true}) {
        // Filled inside the dialog and checked after it has closed; declared in the loop, so each
        // round starts with an empty list.
        std::vector<std::pair<bool, QString>> seen;
        // The command below opens a modal dialog and does not return until it closes, so what the
        // user does there is queued first.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<FitSizeDialog*>(QApplication::activeModalWidget());
            // A failed assert leaves just this lambda, and the dialog would then stay open.
            ASSERT_NE(dialog, nullptr);
            // Text that is no number comes first, then a number out of range, then a sound one.
            // The sound size has to come last, since the OK button clicked afterwards must be
            // enabled.
            for (const QString& text : {QStringLiteral("abc"), QStringLiteral("0"), QStringLiteral("8.5")}) {
                dialog->SizeBox()->setText(text);
                seen.emplace_back(dialog->OkButton()->isEnabled(), dialog->Problem()->text());
            }
            (ok ? dialog->OkButton() : dialog->CancelButton())->click();
        });
        // The command counts as handled whether the dialog ends with OK or Cancel, so the result
        // does not tell whether the preset changed; the button's caption does.
        ASSERT_TRUE(window->OnFormatCommand(profiles::Catalogue::kFitInCommand));
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_FALSE(seen[0].first);
        EXPECT_TRUE(seen[0].second.contains(QStringLiteral("number")));
        EXPECT_FALSE(seen[1].first);
        EXPECT_TRUE(seen[1].second.contains(QStringLiteral("between")));
        EXPECT_TRUE(seen[2].first);
        EXPECT_TRUE(seen[2].second.isEmpty());
        if (!ok) {
            EXPECT_EQ(window->FormatButton()->text(), before);
            continue;
        }
        EXPECT_EQ(window->FormatButton()->text(), QStringLiteral("Fit in 8.5 MB, H.264 (.mp4)"));
        // A size typed in is taken in decimal megabytes: 8.5 x 1000000 = 8500000 bytes. The
        // estimate column divides by 1048576, so the two kinds of MB are not the same.
        EXPECT_EQ(window->Profile().Selected().FitBytes(), 8500000);
        EXPECT_EQ(Column(2).at(0), FormatByteSize(window->Profile().EstimateOutputSize(window->Sources().at(0))));
    }
}

TEST_F(MainWindowTest, DismissedMenuChangesNothing)
{
    AddFiles({*clips / "a.mp4"});
    const std::vector<std::string> sizes = Column(2);
    QPoint shownAt;
    // The menu opened by OnFormatButton holds the test until it closes, so its place is noted and
    // it is dismissed from a queued call.
    QTimer::singleShot(0, [&] {
        QWidget* popup = QApplication::activePopupWidget();
        if (popup) {
            shownAt = popup->pos();
            popup->close();
        }
    });
    window->OnFormatButton();
    // Left-aligned under the button (the small offscreen screen may push it up to fit).
    EXPECT_EQ(shownAt.x(), window->FormatButton()->mapToGlobal(QPoint(0, 0)).x());
    EXPECT_EQ(window->Profile().PresetIndex(), 0);
    EXPECT_EQ(window->FormatButton()->text(), QStringLiteral("iPod MPEG-4 Video (.mp4)"));
    // Unchanged sizes show that a dismissed menu did not lead to another choice of preset behind
    // the unchanged caption.
    EXPECT_EQ(Column(2), sizes);
}

TEST_F(MainWindowTest, OutputFolderFromSettingsAndChooser)
{
    const std::string shots = home.home / "shots", out = home.home / "x/Out";
    MakeFolder(home.home / "x");
    // Keys are matched with their case: SaveDir is another key, and its value must not become the
    // output folder. The folder named by savedir does not exist here, and the window takes it over
    // all the same.
    WriteSettings("snapshotdir=" + shots + "\nSaveDir=/ignored\nsavedir=" + out + "\n");
    EXPECT_EQ(Window().OutputFolder(), out);
    EXPECT_EQ(window->SnapshotFolder(), shots);
    EXPECT_EQ(window->OutputPathBox()->text().toStdString(), out);
    EXPECT_TRUE(window->OutputPathBox()->isReadOnly());

    struct Case {
        std::string chosen;    // what the chooser returns; empty = cancelled
        std::string expected;  // the output folder afterwards
        bool rewritten;        // whether settings.ini is written anew
    };
    // Each case starts from the folder the one before it left. That is why the refused name with a
    // line break expects "/", chosen just before it, and not the first folder.
    const Case cases[] = {
        {"", out, false},
        {out, out, false},                               // the same folder again
        {home.home / "x/out", home.home / "x/out", true},  // a differently cased folder is another folder
        {"/", "/", true},                                  // the root stays a folder
        {home.home / "line\nbreak", "/", false},           // cannot be stored: refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        // The settings file is overwritten behind the window's back. If the marker survives the
        // round, nothing was saved.
        WriteFile(home.SettingsPath(), "marker\n");
        // The text in the box is spoilt as well, which shows whether the window filled it again.
        // Choosing the same folder again sets the text although the settings are not written.
        window->OutputPathBox()->setText(QStringLiteral("stale"));
        fake.ChooseFolderNext(c.chosen);
        fake.ClearBoxes();
        window->OnBrowse();
        EXPECT_EQ(fake.FolderChooserTitles().back(), "Browse output folder");
        EXPECT_EQ(window->OutputFolder(), c.expected);
        // An empty answer is a cancelled chooser, and a line break makes a name refused; in both
        // cases the box keeps the stale text.
        const bool chosen = !c.chosen.empty() && c.chosen.find('\n') == std::string::npos;
        EXPECT_EQ(window->OutputPathBox()->text().toStdString(), chosen ? c.expected : "stale");
        // A save writes the file from what the window holds in memory, so the marker disappears
        // and the snapshot folder, which nobody touched, is written along with the new output
        // folder.
        EXPECT_EQ(ReadFile(home.SettingsPath()),
                  c.rewritten ? "savedir=" + c.expected + "\nsnapshotdir=" + shots + "\n" : "marker\n");
        // A refusal is explained in one box; a cancelled chooser and an accepted folder show none.
        EXPECT_EQ(fake.Boxes().size(), c.chosen.find('\n') == std::string::npos ? 0u : 1u);
    }
}

TEST_F(MainWindowTest, OpeningTheSnapshotFolderWithoutAFileManagerSaysSo)
{
    const std::string shots = home.home / "shots";
    MakeFolder(shots);
    WriteSettings("snapshotdir=" + shots + "\n");
    for (bool fileBrowser : {true, false}) {
        SCOPED_TRACE(fileBrowser);
        // The switch is flipped while the same window stays open, so the window has to notice the
        // missing file manager at the time of the command.
        fake.fileBrowser = fileBrowser;
        fake.ClearBoxes();
        Window().OnMenuCommand(CAppDlg::kOpenSnapshotFolderCommand);
        const Box noFileBrowser{Box::Kind::Message, platform::NoFileBrowserText(shots), "Brevonix Clipforge"};
        EXPECT_EQ(fake.Boxes(), fileBrowser ? std::vector<Box>() : std::vector<Box>{noFileBrowser});
    }
    // The fake's list covers both rounds. A single entry shows that the folder was opened in the
    // first and not counted as opened in the second.
    EXPECT_EQ(fake.OpenedFolders(), std::vector<std::string>{shots});
}

TEST_F(MainWindowTest, EmptySavedFolderFailsConvert)
{
    // The key is there with nothing after it. This is kept as an empty folder and not replaced by
    // a default one, so Convert stops at its check of the folder.
    WriteSettings("savedir=\n");
    AddFiles({*clips / "a.mp4"});
    EXPECT_EQ(window->OutputFolder(), "");
    window->OnConvert();
    EXPECT_EQ(fake.Boxes(), std::vector<Box>{kNoFolder});
}

TEST_F(MainWindowTest, LayoutAndKeys)
{
    CAppDlg& w = Window();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Brevonix Clipforge"));
    // It grows (ResizeGivesTheListTheRoom...), and so can be maximised.
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    // The start page and the list have the same rectangle, since one takes the other's place as
    // soon as files are added.
    EXPECT_EQ(w.InstructionsPane()->geometry(), QRect(10, 45, 440, 256));
    EXPECT_EQ(w.SourceListView()->geometry(), QRect(10, 45, 440, 256));
    EXPECT_EQ(w.FormatButton()->geometry(), QRect(105, 321, 347, 22));
    EXPECT_EQ(w.OutputPathBox()->geometry(), QRect(105, 350, 347, 24));
    EXPECT_EQ(w.Preview().VideoArea()->geometry(), QRect(460, 45, 248, 186));
    // The columns share the list's width (ResizeKeepsEveryColumnInTheList).
    const QHeaderView* header = w.SourceListView()->horizontalHeader();
    EXPECT_EQ(header->sectionResizeMode(SourceListModel::NameColumn), QHeaderView::Stretch);
    EXPECT_EQ(w.SourceListView()->selectionMode(), QAbstractItemView::ExtendedSelection);
    // Enter is meant to work the button that has the focus. A default or auto-default button would
    // also take an Enter pressed elsewhere in a dialog, for instance in the path box.
    for (QPushButton* button : w.findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->autoDefault()) << button->text().toStdString();
        EXPECT_FALSE(button->isDefault()) << button->text().toStdString();
    }
    // Change is kept for its place only.
    for (QPushButton* button : w.findChildren<QPushButton*>()) {
        // The button is found by its text among the window's children.
        if (button->text() == QStringLiteral("Change")) {
            EXPECT_FALSE(button->isVisible());
        }
    }
}

// Counts the close requests a window gets (the close box's path).
class CloseCounter : public QObject {
public:
    int closes = 0;

protected:
    // The filter just watches: returning false lets the event go on to the window, which closes as
    // it would without the filter.
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The comparison adds 1 for a close request and 0 for any other event.
        closes += event->type() == QEvent::Close;
        return false;
    }
};

TEST_F(MainWindowTest, EnterWorksTheFocusedButtonAndEscapeClosesLikeTheCloseBox)
{
    const std::string out = home.home / "out";
    MakeFolder(out);
    // A valid output folder is set, so the missing files are all that Convert has to complain
    // about.
    WriteSettings("savedir=" + out + "\n");
    struct Case {
        const char* what;
        std::function<QWidget*(CAppDlg&)> focus;
        Qt::Key key;
        std::vector<Box> boxes;   // what the key leads to
        int folderChoosers;       // folder choosers opened
        bool stillOpen;
    };
    // No files are listed in these windows, which is why Escape closes them; with a file listed it
    // does not. Enter outside a button does nothing, and it neither presses Convert nor closes the
    // window.
    const Case cases[] = {
        {"Enter on Convert", [](CAppDlg& w) { return w.ConvertButton(); }, Qt::Key_Return, {kNoFiles}, 0, true},
        {"keypad Enter on Convert", [](CAppDlg& w) { return w.ConvertButton(); }, Qt::Key_Enter, {kNoFiles}, 0, true},
        {"Enter on Browse", [](CAppDlg& w) { return w.BrowseButton(); }, Qt::Key_Return, {}, 1, true},
        {"Enter on Remove Files", [](CAppDlg& w) { return w.RemoveFilesButton(); }, Qt::Key_Return,
         {kNothingSelected}, 0, true},
        {"Enter in the path box", [](CAppDlg& w) { return w.OutputPathBox(); }, Qt::Key_Return, {}, 0, true},
        {"Enter on the start page", [](CAppDlg& w) { return w.InstructionsPane(); }, Qt::Key_Return, {}, 0, true},
        {"Escape in the path box", [](CAppDlg& w) { return w.OutputPathBox(); }, Qt::Key_Escape, {}, 0, false},
        {"Escape on Convert", [](CAppDlg& w) { return w.ConvertButton(); }, Qt::Key_Escape, {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a window of its own, separate from the fixture's, because some of the keys
        // close it.
        CAppDlg keyed(fake, fake);
        // Declared after the window, so it is destroyed before it. Qt drops a filter that is
        // destroyed, so the window does not call it on its way out.
        CloseCounter counter;
        keyed.installEventFilter(&counter);
        keyed.show();
        // The window has to be on the screen before one of its controls can take the keyboard
        // focus.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&keyed));
        QWidget* target = c.focus(keyed);
        target->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(WaitFor([&] { return target->hasFocus(); }));
        fake.ClearBoxes();
        // The fake keeps the choosers of all cases, so the number opened by this key is the
        // difference from here.
        const std::size_t choosersBefore = fake.FolderChooserTitles().size();
        QTest::keyClick(target, c.key);
        EXPECT_EQ(fake.Boxes(), c.boxes);
        EXPECT_EQ(fake.FolderChooserTitles().size() - choosersBefore, static_cast<std::size_t>(c.folderChoosers));
        EXPECT_EQ(keyed.isVisible(), c.stillOpen);
        // A window that closes has to get exactly one close request. Zero would mean that it was
        // merely hidden, past whatever the window does when it is closed.
        EXPECT_EQ(counter.closes, c.stillOpen ? 0 : 1);
    }
}

TEST_F(MainWindowTest, TabVisitsEveryControlInReadingOrderAndFocusShowsOnSkinnedButtons)
{
    // With a file listed, the list stands in the Tab order; otherwise the start page would be in
    // its place.
    AddFiles({*clips / "a.mp4"});
    CAppDlg& w = *window;
    w.activateWindow();
    // Without an active window Qt has no focus widget, and the key clicks below are sent to
    // exactly that widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const PreviewPane& pane = w.Preview();
    // The order names 14 controls, and the first is repeated at the end, so the last Tab has to
    // lead back to the start.
    const std::vector<QWidget*> order = {
        w.AddFilesButton(),          w.RemoveFilesButton(), w.SourceListView(),  pane.SeekBar(), pane.PlayButton(),
        pane.StopButton(),           pane.SnapshotButton(), pane.SnapshotMenuButton(), w.FormatButton(),
        w.OutputPathBox(),           w.BrowseButton(),      w.NamesButton(),     w.BesideSourceBox(),
        w.ConvertButton(),           w.AddFilesButton()};
    order.front()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitFor([&] { return order.front()->hasFocus(); }));
    for (std::size_t k = 1; k < order.size(); ++k) {
        // The key goes to whichever control has the focus now and not to the expected one, as it
        // would for a user.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[k]) << "Tab number " << k;
    }
    // And back again with Shift+Tab.
    for (std::size_t k = order.size() - 1; k > 0; --k) {
        // Shift+Tab reaches Qt as a key of its own, Key_Backtab. The walk starts on the last
        // entry, which is the first button again, so it also checks the step backwards over the
        // start.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), order[k - 1]) << "Shift+Tab number " << order.size() - k;
    }

    // A skinned button with the focus looks different from one without.
    for (CHoverImageButton* button : {w.Preview().PlayButton(), w.FormatButton()}) {
        // The focus is moved to another button first, so the first picture shows this one without
        // it. Both pictures are taken of the same button, so the focus is what sets them apart.
        w.AddFilesButton()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(WaitFor([&] { return !button->hasFocus(); }));
        const QImage without = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(WaitFor([&] { return button->hasFocus(); }));
        EXPECT_NE(button->grab().toImage(), without) << button->toolTip().toStdString();
    }
    // A click leaves the focus where it was.
    w.OutputPathBox()->setFocus(Qt::TabFocusReason);
    // The click uses the button without moving the focus, so someone typing or tabbing elsewhere
    // in the window keeps their place.
    QTest::mouseClick(w.Preview().StopButton(), Qt::LeftButton, {}, QPoint(15, 14));
    EXPECT_TRUE(w.OutputPathBox()->hasFocus());
}

TEST_F(MainWindowTest, ClosingDuringALoadWaitsForTheFileBeingProbed)
{
    // The first file is told by its name, since the pool may probe any of them first.
    const std::string first = *clips / "b.mp4";
    std::vector<std::string> files{first};
    for (int i = 1; i < 30; ++i)
        files.push_back(*clips / "a.mp4");
    // Probes start as soon as files are queued: all but the first are held until the
    // window has been asked to close.
    ProbeGate gate;
    // The hook runs on the pool's worker threads and has to be in place before any file is queued.
    // It uses the gate by reference, so the gate must last as long as probes can still be waiting
    // on it.
    Window().Loader().Pool().SetProbeHook([&](const std::string& path) {
        if (path != first)
            gate.Hold();
    });
    fake.ChooseFiles(files);
    window->AddFilesFromDialog();
    // Once one source is listed, the first file is done and the load is surely still going on,
    // because the others are held at the gate.
    ASSERT_TRUE(WaitFor([&] { return !window->Sources().empty(); }));
    window->close();
    // The gate is opened after the close has been asked for. The other way round, the whole load
    // might finish first and the test would show nothing.
    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return !window->isVisible(); }));
    EXPECT_FALSE(window->IsLoading());
    // Of the 30 files queued some must be missing, which shows that the close ended the load early
    // and did not wait for the whole queue.
    EXPECT_LT(window->Sources().size(), files.size());
    EXPECT_EQ(window->SourceListView()->model()->rowCount(), static_cast<int>(window->Sources().size()));
}

TEST_F(MainWindowTest, EscapeKeepsAListedWindowOpenButCtrlQEndsIt)
{
    struct Case {
        const char* what;
        std::function<QWidget*(CAppDlg&)> focus;
        QKeySequence keys;
        bool stillOpen;
    };
    // A file is listed in each of these windows, so Escape must not throw the list away, while
    // Ctrl+Q closes in spite of it.
    const Case cases[] = {
        {"Escape in the list", [](CAppDlg& w) { return w.SourceListView(); }, QKeySequence(Qt::Key_Escape), true},
        {"Escape on Convert", [](CAppDlg& w) { return w.ConvertButton(); }, QKeySequence(Qt::Key_Escape), true},
        {"Escape in the path box", [](CAppDlg& w) { return w.OutputPathBox(); }, QKeySequence(Qt::Key_Escape), true},
        {"Ctrl+Q in the list", [](CAppDlg& w) { return w.SourceListView(); }, QKeySequence(Qt::CTRL | Qt::Key_Q),
         false},
        {"Ctrl+Q on Convert", [](CAppDlg& w) { return w.ConvertButton(); }, QKeySequence(Qt::CTRL | Qt::Key_Q),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each case, since Ctrl+Q ends it. The steps for adding files are
        // repeated here because the fixture's helper works on its own window.
        CAppDlg keyed(fake, fake);
        CloseCounter counter;
        keyed.installEventFilter(&counter);
        keyed.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&keyed));
        fake.ChooseFiles({*clips / "a.mp4"});
        keyed.AddFilesFromDialog();
        ASSERT_TRUE(WaitFor([&] { return !keyed.IsLoading(); }));
        ASSERT_EQ(keyed.Sources().size(), 1u);
        // The loading window had the keyboard meanwhile.
        keyed.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&keyed));
        QWidget* target = c.focus(keyed);
        target->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(WaitFor([&] { return target->hasFocus(); }));
        QTest::keySequence(target, c.keys);
        EXPECT_EQ(keyed.isVisible(), c.stillOpen);
        EXPECT_EQ(counter.closes, c.stillOpen ? 0 : 1);
        // The record is still there after the key, so neither a refused Escape nor the close has
        // emptied the list.
        EXPECT_EQ(keyed.Sources().size(), 1u);
    }
}

// A row's tip sums up what its file holds beyond one plain picture and sound; its texts stay.
TEST_F(MainWindowTest, ListTipSumsUpTheStreamsOfTheFile)
{
    // The two files differ in what they hold: the first has several tracks, chapters and an
    // attachment, the second one picture and one sound track.
    const std::string folder = home.home / "streams";
    MakeFolder(folder);
    const std::string multi = folder + "/multi.mkv", plain = folder + "/plain.mp4";
    MakeMultiTrackMatroska(multi);
    MakeClip(plain, 64, 48, 1.0, 1);
    Window().AddFiles({multi, plain});
    ASSERT_TRUE(WaitFor([&] { return !window->IsLoading(); }));
    ASSERT_EQ(SourcePaths(), (std::vector<std::string>{multi, plain}));
    const QAbstractItemModel& list = *window->SourceListView()->model();
    // The tip belongs to the row, so each column has to give the same one.
    for (int column = 0; column < SourceListModel::ColumnCount; ++column) {
        EXPECT_EQ(list.index(0, column).data(Qt::ToolTipRole).toString().toStdString(),
                  "2 sound tracks (jpn, eng), 2 subtitles, 2 chapters, 1 attachment");
        // A plain file has no tip at all: the value is invalid and not an empty text.
        EXPECT_FALSE(list.index(1, column).data(Qt::ToolTipRole).isValid());
    }
    EXPECT_EQ(list.index(0, SourceListModel::NameColumn).data().toString().toStdString(), multi);
}

// The format menu's Tracks choose what a batch keeps: the row's tip says what the chosen
// preset leaves out of the file, before converting and in the progress window's row, and
// every job of the batch carries the choice.
TEST_F(MainWindowTest, TracksMenuChoosesWhatTheJobsKeepAndTheRowsSayWhatIsLeftOut)
{
    const std::string out = home.home / "out";
    MakeFolder(out);
    WriteSettings("savedir=" + out + "\n");
    const std::string multi = home.home / "multi.mkv";
    MakeMultiTrackMatroska(multi);
    AddFiles({multi});
    // AVI is chosen because it takes one sound track and no subtitles, so this file with two of
    // each cannot be kept whole.
    Window().SelectPreset(*profiles::Catalogue::Instance().FindByName("Pocket PC (.avi)"));
    const QAbstractItemModel& list = *window->SourceListView()->model();
    const std::string summary = "2 sound tracks (jpn, eng), 2 subtitles, 2 chapters, 1 attachment";
    EXPECT_EQ(list.index(0, 0).data(Qt::ToolTipRole).toString().toStdString(),
              summary + "\n1 sound track left out: AVI holds one; 2 subtitle tracks left out: AVI cannot hold them");

    // The items of the Tracks menu, by their texts: command and check.
    const auto items = [&] {
        // The menu is built anew at each call, as its items and checks depend on the listed files
        // and the current choice. It is gone when the lambda returns, so the ids and checks are
        // copied out.
        QMenu menu;
        window->BuildFormatMenu(menu);
        std::map<std::string, std::pair<int, bool>> found;
        for (QAction* a : menu.actions())
            if (a->menu() && a->text() == QStringLiteral("Tracks"))
                for (QAction* item : a->menu()->actions())
                    if (!item->isSeparator())
                        found[item->text().toStdString()] = {item->data().toInt(), item->isChecked()};
        return found;
    };
    auto shown = items();
    ASSERT_EQ(shown.count("Sound in eng"), 1u);
    ASSERT_EQ(shown.count("Sound in jpn"), 1u);
    EXPECT_TRUE(shown["Every Sound Track"].second);
    EXPECT_TRUE(shown["Keep the Subtitles"].second);
    // With English sound alone there is one sound track to keep, which AVI can hold, and without
    // subtitles there is nothing to lose. What the user left out on purpose is not reported, so
    // the tip shrinks to the summary.
    window->OnMenuCommand(shown["Sound in eng"].first);
    window->OnMenuCommand(shown["No Subtitles"].first);
    shown = items();
    EXPECT_TRUE(shown["Sound in eng"].second);
    EXPECT_FALSE(shown["Every Sound Track"].second);
    EXPECT_TRUE(shown["No Subtitles"].second);
    EXPECT_EQ(list.index(0, 0).data(Qt::ToolTipRole).toString().toStdString(), summary);
    // The subtitles are asked for again, so the progress window has a loss to report while the
    // sound choice stays on English.
    window->OnMenuCommand(shown["Keep the Subtitles"].first);

    std::string rowTip;
    profiles::StreamChoice jobTracks;
    std::function<void()> cancelWhenOpen = [&] {
        auto* progress = qobject_cast<CConvertingProgressDialog*>(QApplication::activeModalWidget());
        if (!progress) {
            QTimer::singleShot(0, cancelWhenOpen);
            return;
        }
        rowTip = progress->List()->item(0, 1)->toolTip().toStdString();
        // The choice is copied from the job, because the progress window and its queue are gone
        // once OnConvert returns.
        jobTracks = progress->Queue().Job(0).streams;
        fake.AnswerQuestions({true});
        progress->OnCancel();
    };
    QTimer::singleShot(0, cancelWhenOpen);
    window->OnConvert();
    // The row in the progress window gives the losses without the summary of streams. The sound
    // track is not mentioned, since one language was chosen.
    EXPECT_EQ(rowTip, "2 subtitle tracks left out: AVI cannot hold them");
    EXPECT_EQ(jobTracks.sound, profiles::StreamChoice::Sound::Languages);
    EXPECT_EQ(jobTracks.languages, std::vector<std::string>{"eng"});
    EXPECT_EQ(jobTracks.subtitles, profiles::StreamChoice::Subtitles::Keep);
}

TEST_F(MainWindowTest, UnconvertibleSourcesAreListedWithAMarkAndTheirReason)
{
    const std::string folder = home.home / "sources";
    MakeFolder(folder);
    const std::string whole = folder + "/whole.mp4";
    MakeClip(whole, 64, 48, 1.0, 1);
    // The first half of an MP4 whose index comes last.
    const std::string wholeBytes = ReadFile(whole);
    const std::string truncated = folder + "/truncated.mp4";
    // Half the bytes are enough to lose the index, so no stream can be found although the file
    // begins like a proper MP4.
    WriteFile(truncated, wholeBytes.substr(0, wholeBytes.size() / 2));
    const std::string subtitles = folder + "/subtitles.srt";
    WriteFile(subtitles, "1\n00:00:00,000 --> 00:00:01,000\nHello\n\n2\n00:00:01,000 --> 00:00:02,000\nAgain\n");
    const std::string subtitleTrack = folder + "/subtitles.mkv";
    // The same subtitles are packed into a Matroska file, which is a real container but holds
    // neither sound nor picture.
    RunFfmpeg({"-i", subtitles, "-c:s", "srt", subtitleTrack});
    std::string noise;
    // The bytes follow from the index alone, so the file is the same on each run. The first ones
    // are 13, 151 and 38: 7919 leaves 138 when divided by 251, so each step adds 138 and wraps at
    // 251.
    for (int i = 0; i < 65536; ++i)
        noise += static_cast<char>((i * 7919 + 13) % 251);
    const std::string random = folder + "/random.bin";
    WriteFile(random, noise);
    const std::string empty = folder + "/empty.mp4";
    WriteFile(empty, "");
    const std::string subfolder = folder + "/clips.avi";
    // The folder is named like a video, so its name alone would not give it away.
    MakeFolder(subfolder);
    // This path is not made, so the probe meets a file that is not there.
    const std::string missing = folder + "/missing.mp4";

    struct Case {
        std::string path;
        std::string reason;  // empty: an ordinary row
    };
    const std::vector<Case> cases = {
        {whole, ""},
        {empty, "an empty file"},
        {truncated, "no audio or video stream"},
        {random, "no audio or video stream"},
        {subtitles, "no audio or video stream"},
        {subtitleTrack, "no audio or video stream"},
        {subfolder, "a folder"},
        {missing, "not found"},
    };
    std::vector<std::string> paths;
    for (const Case& c : cases)
        paths.push_back(c.path);
    // As from the command line: the folder and the missing path come in too.
    Window().AddFiles(paths);
    ASSERT_TRUE(WaitFor([&] { return !window->IsLoading(); }));
    // The loop below takes row and case by the same index, so the order has to hold before
    // anything else is compared.
    ASSERT_EQ(SourcePaths(), paths) << "every source is still listed, in order";

    const QAbstractItemModel& list = *window->SourceListView()->model();
    for (int row = 0; row < static_cast<int>(cases.size()); ++row) {
        const Case& c = cases[static_cast<std::size_t>(row)];
        SCOPED_TRACE(c.path);
        EXPECT_EQ(window->Sources()[static_cast<std::size_t>(row)].problem, c.reason);
        const QVariant mark = list.index(row, SourceListModel::NameColumn).data(Qt::DecorationRole);
        EXPECT_EQ(mark.isValid(), !c.reason.empty());
        for (int column = 0; column < SourceListModel::ColumnCount; ++column) {
            const QString tip = list.index(row, column).data(Qt::ToolTipRole).toString();
            // A row that cannot be converted gives its reason in each column, behind a fixed
            // beginning. An ordinary row has an empty tip here.
            EXPECT_EQ(tip.toStdString(),
                      c.reason.empty() ? std::string() : SourceListModel::kUnconvertibleTip + c.reason);
        }
        // Play names the reason the probe found instead of advising to convert.
        window->SourceListView()->selectionModel()->select(
            list.index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        fake.ClearBoxes();
        if (!c.reason.empty()) {
            // Play is tried on the marked rows alone, as the whole clip would really start to
            // play.
            window->OnPlay();
            EXPECT_EQ(fake.Texts(), std::vector<std::string>{"Failed to play the file.\n" + c.path + ": " + c.reason});
        }
    }
    // The mark shows: the name cell of a marked row is painted with an icon.
    const QRect nameCell = window->SourceListView()->visualRect(list.index(1, 0));
    const QImage picture = window->SourceListView()->viewport()->grab(nameCell).toImage();
    bool coloured = false;
    // The icon stands at the left edge, so the first 20 pixels are searched for a strong colour.
    // Black or grey text has hardly any saturation, while the sign passes 100 out of 255.
    for (int x = 0; x < 20 && !coloured; ++x)
        for (int y = 0; y < picture.height() && !coloured; ++y)
            coloured = picture.pixelColor(x, y).saturation() > 100;
    EXPECT_TRUE(coloured) << "no warning sign in the name cell";
}

TEST_F(MainWindowTest, AnInterruptedBatchComesBackWithAChoiceAndDiscardDropsItsRows)
{
    // A batch of three that a crash left: one converted, two not.
    std::vector<QueuedJob> jobs = SavedJobs(3);
    // The converted job counts in the total the notice gives but gets no row, hence 2 of 3 files
    // and the rows of jobs 1 and 2.
    jobs[0].state = QueuedJob::State::Converted;
    std::string error;
    // The batch has to be on disk before the window is made, because a window looks for it when it
    // starts.
    ASSERT_TRUE(WriteQueueFile(QueueFilePath(), QueueText(jobs, false), error)) << error;

    CAppDlg& w = Window();
    NoticeLine& notice = *w.BatchNotice();
    // Read off the window's thread, then offered.
    ASSERT_TRUE(WaitFor([&] { return notice.isVisible(); }));
    EXPECT_NE(notice.Text().indexOf(QStringLiteral("2 of its 3 files")), -1) << notice.Text().toStdString();
    EXPECT_EQ(SourcePaths(), (std::vector<std::string>{jobs[1].source.sourcePath, jobs[2].source.sourcePath}));
    // The second choice is Discard. It is checked before it is used, since ChoiceButton gives null
    // for a choice that is not offered.
    ASSERT_NE(notice.ChoiceButton(1), nullptr);
    // A click on the band is no choice; it stays until a button is pressed.
    QTest::mouseClick(&notice, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(notice.isVisible());

    // Discard takes away the rows it had brought, the notice and the file on disk, so the next
    // start has nothing to offer.
    notice.ChoiceButton(1)->click();  // Discard
    EXPECT_FALSE(notice.isVisible());
    EXPECT_TRUE(SourcePaths().empty());
    EXPECT_FALSE(Exists(QueueFilePath()));
    EXPECT_FALSE(w.HasSavedBatch());
    EXPECT_TRUE(fake.Boxes().empty()) << "a notice, not a box";

    // Cut short on disk: said in the notice, dropped, nothing listed.
    window.reset();
    // The file is written again because Discard has removed it. Half of the text is no complete
    // JSON document, as after a write that was broken off.
    const QByteArray text = QueueText(jobs, false);
    WriteFile(QueueFilePath(), text.left(text.size() / 2).toStdString());
    CAppDlg& again = Window();
    EXPECT_TRUE(WaitFor([&] { return again.BatchNotice()->isVisible(); }));
    EXPECT_EQ(again.BatchNotice()->GetTone(), NoticeLine::Tone::Failed);
    EXPECT_NE(again.BatchNotice()->Text().indexOf(QStringLiteral("cut short")), -1);
    // Nothing can be saved from such a file, so the notice reports the failure and offers no
    // choice.
    EXPECT_EQ(again.BatchNotice()->ChoiceButton(0), nullptr);
    EXPECT_TRUE(SourcePaths().empty());
    EXPECT_FALSE(Exists(QueueFilePath()));
}

// A saved batch with a job that cannot be read: the others are offered, and the notice
// says which file was left out and why.
TEST_F(MainWindowTest, AnInterruptedBatchWithADamagedJobOffersTheOthersAndSaysWhichWasLeftOut)
{
    const std::vector<QueuedJob> jobs = SavedJobs(3);
    QJsonObject root = QJsonDocument::fromJson(QueueText(jobs, false)).object();
    QJsonArray list = root.value("jobs").toArray();
    // Qt's JSON values are copies, so changing the object alone would not reach the document. It
    // is put back into the list, and the list back into the root, before the text is written.
    QJsonObject damaged = list[1].toObject();
    // The document stays well-formed and the job keeps its other fields; a state the program does
    // not know is all that makes it unreadable.
    damaged["state"] = QStringLiteral("exploded");
    list[1] = damaged;
    root["jobs"] = list;
    std::string error;
    ASSERT_TRUE(WriteQueueFile(QueueFilePath(), QJsonDocument(root).toJson(), error)) << error;

    CAppDlg& w = Window();
    NoticeLine& notice = *w.BatchNotice();
    ASSERT_TRUE(WaitFor([&] { return notice.isVisible(); }));
    const std::string text = notice.Text().toStdString();
    // The damaged job is left out of the total as well, so the notice says 2 of 2 and not 2 of 3.
    EXPECT_NE(text.find("2 of its 2 files"), std::string::npos) << text;
    // The notice counts files from one, so jobs[1] is called file 2.
    EXPECT_NE(text.find("Left out, as they cannot be read: file 2 (" + jobs[1].source.sourcePath +
                        "): its state is not known."),
              std::string::npos)
        << text;
    EXPECT_EQ(SourcePaths(), (std::vector<std::string>{jobs[0].source.sourcePath, jobs[2].source.sourcePath}));
    ASSERT_NE(notice.ChoiceButton(0), nullptr);  // Continue
    EXPECT_TRUE(w.HasSavedBatch());
}

// A saved batch whose lock names another machine: said, with Take Over; taken over, the
// batch is offered as after a crash here.
TEST_F(MainWindowTest, ABatchLockedByAnotherMachineIsSaidAndCanBeTakenOver)
{
    const std::vector<QueuedJob> jobs = SavedJobs(2);
    std::string error;
    ASSERT_TRUE(WriteQueueFile(QueueFilePath(), QueueText(jobs, false), error)) << error;
    // The lock lies beside the queue file under the same name with .lock added. Its third line
    // names the machine, which the notice repeats.
    WriteFile(QueueFilePath() + ".lock", "4242\nclipforge\nsomewhere-else\n");

    CAppDlg& w = Window();
    NoticeLine& notice = *w.BatchNotice();
    ASSERT_TRUE(WaitFor([&] { return notice.isVisible(); }));
    EXPECT_NE(notice.Text().indexOf(QStringLiteral("Clipforge on somewhere-else")), -1) << notice.Text().toStdString();
    // While the lock stands, the files are not listed, so the batch cannot be started here by
    // mistake.
    EXPECT_TRUE(SourcePaths().empty());
    ASSERT_NE(notice.ChoiceButton(0), nullptr);
    // There is one button here, not the two of an ordinary offer.
    EXPECT_EQ(notice.ChoiceButton(1), nullptr);
    notice.ChoiceButton(0)->click();  // Take Over
    ASSERT_TRUE(notice.isVisible());
    // The same notice now carries the usual offer. This is checked without another wait, so the
    // batch has to be read within the click itself.
    EXPECT_NE(notice.Text().indexOf(QStringLiteral("2 of its 2 files")), -1) << notice.Text().toStdString();
    EXPECT_EQ(SourcePaths(), (std::vector<std::string>{jobs[0].source.sourcePath, jobs[1].source.sourcePath}));
    EXPECT_TRUE(w.HasSavedBatch());
    EXPECT_TRUE(fake.Boxes().empty()) << "a notice, not a box";
}

// --- A larger window ---------------------------------------------------------------------

namespace {

// Where each part of the window stands, against the window's edges.
struct Placed {
    // The name ties a part to its entry in the map of expected moves.
    const char* name;
    QRect place;
};

// The order of the parts is fixed, so two calls can be compared index by index. The resize test
// also takes the Convert button as entry 4, so a new part belongs at the end.
std::vector<Placed> Parts(CAppDlg& w)
{
    return {{"list", w.SourceListView()->geometry()},     {"format", w.FormatButton()->geometry()},
            {"path", w.OutputPathBox()->geometry()},      {"browse", w.BrowseButton()->geometry()},
            {"convert", w.ConvertButton()->geometry()},   {"video", w.Preview().VideoArea()->geometry()},
            {"play", w.Preview().PlayButton()->geometry()}, {"add", w.AddFilesButton()->geometry()}};
}

}  // namespace

TEST_F(MainWindowTest, ResizeGivesTheListTheRoomAndKeepsTheRestAtTheirEdges)
{
    AddFiles({*clips / "a.mp4"});
    CAppDlg& w = Window();
    // The form's size is the smallest, and the window opens at it.
    EXPECT_EQ(w.minimumSize(), QSize(716, 439));
    EXPECT_EQ(w.size(), w.minimumSize());
    // A size far below the minimum is asked for, and the window has to stay at 716x439.
    w.resize(100, 100);
    EXPECT_EQ(w.size(), w.minimumSize());
    const std::vector<Placed> small = Parts(w);
    const QImage smallShot = w.grab().toImage();

    // Grown by an even number of pixels: at 1.5x the corner lands on whole device pixels.
    const QSize large(1600, 1001);
    w.resize(large);
    ASSERT_EQ(w.size(), large);
    const QSize growth = large - w.minimumSize();
    // How each part follows: how far it moves and how much it grows.
    struct Follow {
        QPoint moved;
        QSize grown;
    };
    // Parts under the list move down and the preview moves right. The list grows both ways and the
    // path box in width alone: from 347 it becomes 347 + 884 = 1231 wide.
    const std::map<std::string, Follow> expected = {
        {"list", {{0, 0}, growth}},
        {"format", {{0, growth.height()}, {0, 0}}},
        {"path", {{0, growth.height()}, {growth.width(), 0}}},
        {"browse", {{growth.width(), growth.height()}, {0, 0}}},
        {"convert", {{0, growth.height()}, {0, 0}}},
        {"video", {{growth.width(), 0}, {0, 0}}},
        {"play", {{growth.width(), 0}, {0, 0}}},
        {"add", {{0, 0}, {0, 0}}},
    };
    const std::vector<Placed> grown = Parts(w);
    for (std::size_t k = 0; k < grown.size(); ++k) {
        SCOPED_TRACE(grown[k].name);
        // The lookup goes by name and throws for a part without an entry, so a part added to
        // Parts() needs its line in the map.
        const Follow& follow = expected.at(grown[k].name);
        EXPECT_EQ(grown[k].place.topLeft(), small[k].place.topLeft() + follow.moved);
        EXPECT_EQ(grown[k].place.size(), small[k].place.size() + follow.grown);
        EXPECT_TRUE(w.rect().contains(grown[k].place));
    }
    // The bottom row is as far from the foot as in the smallest window.
    EXPECT_EQ(w.height() - w.ConvertButton()->geometry().bottom(), 439 - small[4].place.bottom());
    // The picture's corners keep their pixels: the top-left one stays, the bottom-right
    // one follows its corner.
    const QImage largeShot = w.grab().toImage();
    const qreal r = largeShot.devicePixelRatio();
    // Areas are given in the window's own units, while the grabbed picture has device pixels, so
    // position and size are multiplied by the ratio before the cut.
    const auto piece = [r](const QImage& shot, const QRect& area) {
        return shot.copy(QRect((QPointF(area.topLeft()) * r).toPoint(), (QSizeF(area.size()) * r).toSize()));
    };
    const QRect corner(0, 0, 100, 50);
    // The piece is the last 100x50 of the small window, as 716 - 100 = 616 and 439 - 50 = 389. In
    // the large one the same corner begins at 616 + 884 = 1500 and 389 + 562 = 951.
    EXPECT_EQ(piece(largeShot, corner.translated(616, 389 + growth.height()).translated(growth.width(), 0)),
              piece(smallShot, corner.translated(616, 389)));
    EXPECT_EQ(piece(largeShot, corner), piece(smallShot, corner));
    // Back at the smallest size everything is where the form puts it.
    w.resize(w.minimumSize());
    const std::vector<Placed> again = Parts(w);
    for (std::size_t k = 0; k < again.size(); ++k)
        EXPECT_EQ(again[k].place, small[k].place) << again[k].name;
}

TEST_F(MainWindowTest, ClosingTheWindowTakesTheListAwayBeforeWhatItShows)
{
    // The list's model reads the window's session. Were it left to go with the window's
    // children, it would go after the session, and the list, measuring its rows while the
    // window hides on its way out, would read what is gone.
    AddFiles({*clips / "a.mp4", *clips / "minute.mp3"});
    // The list of names outlives the window, so the signals sent while the window is being
    // destroyed can still write to it.
    std::vector<std::string> gone;
    QObject::connect(window->SourceList(), &QObject::destroyed, [&] { gone.push_back("model"); });
    QObject::connect(window->SourceListView(), &QObject::destroyed, [&] { gone.push_back("list"); });
    // Sent once the window's members (its session among them) have gone.
    QObject::connect(window.get(), &QObject::destroyed, [&] { gone.push_back("window"); });
    window.reset();
    // The view goes first, then the model it reads, then the window. Another order would let the
    // view ask a model whose data has gone.
    EXPECT_EQ(gone, (std::vector<std::string>{"list", "model", "window"}));
}

TEST_F(MainWindowTest, ResizeKeepsEveryColumnInTheList)
{
    AddFiles({*clips / "a.mp4", *clips / "minute.mp3"});
    CAppDlg& w = Window();
    QTableView* list = w.SourceListView();
    const QHeaderView* header = list->horizontalHeader();
    // The column widths have to add up to the viewport exactly. A larger sum would need scrolling
    // sideways, and a smaller one would leave a gap at the right.
    const auto columnsFill = [&] {
        int sum = 0;
        for (int column = 0; column < header->count(); ++column)
            sum += header->sectionSize(column);
        return sum == list->viewport()->width();
    };
    int smallestName = 0;
    for (const QSize size : {w.minimumSize(), QSize(1600, 1000)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        w.resize(size);
        // The header may share out the new width in a later turn of the event loop, so the widths
        // are waited for and not read at once.
        ASSERT_TRUE(WaitFor(columnsFill));
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
        // Each column is wide enough for its heading and its texts.
        for (int column = 0; column < header->count(); ++column) {
            const QString heading = list->model()->headerData(column, Qt::Horizontal).toString();
            EXPECT_GE(header->sectionSize(column), header->fontMetrics().horizontalAdvance(heading))
                << heading.toStdString();
        }
        // The duration and estimate texts have to fit whole. The name column is left out of this
        // check, as its long paths may be cut.
        for (int row = 0; row < list->model()->rowCount(); ++row)
            for (int column : {SourceListModel::DurationColumn, SourceListModel::EstimateColumn})
                EXPECT_GE(header->sectionSize(column),
                          list->fontMetrics().horizontalAdvance(list->model()->index(row, column).data().toString()));
        // The first round, at the smallest size, notes the width of the name column. In the second
        // it has to have taken all of the extra 1600 - 716 = 884 pixels, so the other columns keep
        // theirs.
        if (smallestName == 0)
            smallestName = header->sectionSize(SourceListModel::NameColumn);
        else
            EXPECT_EQ(header->sectionSize(SourceListModel::NameColumn), smallestName + 1600 - w.minimumWidth());
    }
}

TEST(ScreenFitTest, AScaleAtWhichTheWindowDoesNotFitFallsToTheLargestQuarterStepThatDoes)
{
    // The window's smallest size in its own units. Times the ratio it gives the device pixels
    // needed: at 2.0 that is 1432x878, at 1.5 1074x659.
    const QSize smallest(716, 439);
    struct Case {
        QSize available;  // device pixels
        qreal ratio;
        qreal expected;
    };
    // In the last case 2.5 needs 1790 and 2.25 needs 1611 of the 1600 pixels across. At 2.0 the
    // height is 878 of 900, which leaves too little for the frame, so 1.75 with 1253x768 is the
    // answer.
    const Case cases[] = {
        {{1280, 720}, 2.0, 1.5},    // 878 + frame is too high for 720, so is 1.75's 768
        {{1280, 720}, 1.6, 1.5},    // off the quarter steps, down to the next one
        {{1366, 768}, 2.0, 1.5},
        {{1920, 1080}, 2.0, 2.0},   // fits as asked
        {{1280, 720}, 1.0, 1.0},    // never below 1x,
        {{800, 600}, 3.0, 1.0},     // even where nothing fits
        {{640, 480}, 1.0, 1.0},
        {{2560, 1440}, 2.5, 2.5},
        {{1600, 900}, 2.5, 1.75},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::FittingRatio(smallest, c.available, c.ratio), c.expected)
            << c.available.width() << "x" << c.available.height() << " at " << c.ratio;
}

TEST_F(MainWindowTest, TheListsMenuSetsThePartOfOneSelectedFile)
{
    // The menu is built without a window, so its texts and commands are checked on their own
    // before any of them is used.
    QMenu menu;
    CAppDlg::BuildMenu(CAppDlg::kTrimMenu, menu);
    std::vector<std::pair<std::string, int>> items;
    for (QAction* action : menu.actions())
        items.emplace_back(action->text().toStdString(), action->data().toInt());
    const std::vector<std::pair<std::string, int>> expected = {{"Set Start", CAppDlg::kSetTrimStartCommand},
                                                               {"Set End", CAppDlg::kSetTrimEndCommand},
                                                               {"Clear Trim", CAppDlg::kClearTrimCommand}};
    EXPECT_EQ(items, expected);

    AddFiles({*clips / "a.mp4", *clips / "b.mp4"});
    QTableView& list = *window->SourceListView();
    // Gives the text of the last box shown, or an empty text if there was none, so a missing
    // message fails the comparison and does not read past an empty list.
    const auto said = [&] { return fake.Boxes().empty() ? std::string() : fake.Boxes().back().text; };
    // Two files are listed and none is selected, so there is no telling which one is meant; the
    // command asks for a selection and changes nothing.
    window->OnMenuCommand(CAppDlg::kSetTrimStartCommand);
    EXPECT_EQ(said(), "Select one file in the list first.");
    list.selectionModel()->select(list.model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    fake.ClearBoxes();
    // Nothing in the preview: no position to take.
    window->OnMenuCommand(CAppDlg::kSetTrimEndCommand);
    EXPECT_NE(said().find("Play the selected file in the preview"), std::string::npos) << said();
    EXPECT_FALSE(window->Sources()[1].trim.IsSet());
    fake.ClearBoxes();
    // Clearing a file that has no trim set is no mistake, so it passes without a message.
    window->OnMenuCommand(CAppDlg::kClearTrimCommand);
    EXPECT_TRUE(fake.Boxes().empty());
}

TEST_F(MainWindowTest, ListPreviewsTheOutputNamesAsTheTemplatePresetAndFolderChange)
{
    const std::string out = home.home / "out";
    MakeFolder(out);
    WriteSettings("savedir=" + out + "\n");
    AddFiles({*clips / "a.mp4", *clips / "minute.mp3"});
    // A file found in an added folder, two folders below it (the facts of a clip of its shape).
    const std::string root = home.home / "library";
    for (const std::string& folder : {root, root + "/sub", root + "/sub/deeper"})
        MakeFolder(folder);
    ASSERT_EQ(RunProgram({"cp", *clips / "b.mp4", root + "/sub/deeper/b.mp4"}).exitCode, 0);
    // The record is copied from the first clip, which has the same size and length, and given the
    // nested path and its root. It goes straight into the list, so no folder has to be read for
    // it.
    MediaFile nested = window->Sources().at(0);
    nested.sourcePath = root + "/sub/deeper/b.mp4";
    nested.addedRoot = root;
    window->SourceList()->Append(nested, "00:00:01");
    const int output = SourceListModel::OutputColumn;
    using Names = std::vector<std::string>;
    // A file found through a folder keeps the folders below that root in its output name, here
    // sub/deeper. The others are named by file alone, and the song gets the preset's .mp4.
    EXPECT_EQ(Column(output), (Names{"a.mp4", "minute.mp4", "sub/deeper/b.mp4"}));
    const QAbstractItemModel& list = *window->SourceListView()->model();
    EXPECT_EQ(list.headerData(output, Qt::Horizontal).toString(), QStringLiteral("Output Name"));
    EXPECT_NE(list.headerData(output, Qt::Horizontal, Qt::ToolTipRole).toString().indexOf("\"(1)\""), -1);

    // A template: every row follows, and it is remembered.
    fake.AnswerTexts({"{counter:2} {name} {size}"});
    window->OnNames();
    // The counter is filled up to two digits. The size is the preset's frame, 480x320, and not the
    // clip's 64x48; the song has no picture, so its size is empty and the space before it stays.
    // The template names no folder, so sub/deeper is gone from the third row.
    EXPECT_EQ(Column(output), (Names{"01 a 480x320.mp4", "02 minute .mp4", "03 b 480x320.mp4"}));
    EXPECT_NE(ReadFile(home.SettingsPath()).find("\nnametemplate={counter:2} {name} {size}\n"), std::string::npos);

    // The preset's extension and frame.
    const profiles::Preset& shelf = *profiles::Catalogue::Instance().Find(1000);
    ASSERT_TRUE(window->OnFormatCommand(shelf.menu.command));
    // With this preset the size part becomes 64x48, the clip's own frame, so the template is
    // worked out again for the preset and not just given another extension.
    EXPECT_EQ(Column(output), (Names{"01 a 64x48" + shelf.extension, "02 minute " + shelf.extension,
                                     "03 b 64x48" + shelf.extension}));

    // A template that would leave the folder: refused with the reason, nothing changes.
    const std::string settings = ReadFile(home.SettingsPath());
    fake.ClearBoxes();
    fake.AnswerTexts({"../{name}"});
    window->OnNames();
    // Two boxes are expected, the question with its text field and then the message that turns the
    // answer down.
    ASSERT_EQ(fake.Boxes().size(), 2u);
    EXPECT_EQ(fake.Boxes()[0].kind, Box::Kind::TextQuestion);
    EXPECT_EQ(fake.Boxes()[0].details, "{counter:2} {name} {size}") << "it starts from the template in use";
    EXPECT_NE(fake.Boxes()[1].text.find("leaves the output folder"), std::string::npos) << fake.Boxes()[1].text;
    EXPECT_EQ(Column(output).at(0), "01 a 64x48" + shelf.extension);
    EXPECT_EQ(ReadFile(home.SettingsPath()), settings);

    // A row removed: the counters below move up.
    window->SourceListView()->selectionModel()->select(list.index(0, 0),
                                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    fake.AnswerQuestions({true});
    window->RemoveSelectedFiles();
    // The counter follows the row's present place, so the song moves from 02 to 01 and the nested
    // file from 03 to 02.
    EXPECT_EQ(Column(output), (Names{"01 minute " + shelf.extension, "02 b 64x48" + shelf.extension}));

    // Beside the source: the whole path, in each source's own folder; remembered.
    window->BesideSourceBox()->click();
    // The output folder no longer matters here: each name is a full path in the folder its source
    // lies in, with the template applied as before.
    EXPECT_EQ(Column(output), (Names{*clips / ("01 minute " + shelf.extension),
                                     root + "/sub/deeper/02 b 64x48" + shelf.extension}));
    EXPECT_NE(ReadFile(home.SettingsPath()).find("\nbesidesource=1\n"), std::string::npos);
    window->BesideSourceBox()->click();

    // Switched off again, the line is left out of the file altogether and not written with a 0.
    EXPECT_EQ(ReadFile(home.SettingsPath()).find("besidesource"), std::string::npos);

    // Another output folder: the names are shown anew.
    const std::string other = home.home / "other";
    MakeFolder(other);
    // With the output beside the source switched off, the names do not contain the folder and may
    // read the same afterwards. The model's signal is therefore what shows that they were worked
    // out again.
    QSignalSpy shown(window->SourceList(), &QAbstractItemModel::dataChanged);
    fake.ChooseFolderNext(other);
    window->OnBrowse();
    EXPECT_EQ(window->OutputFolder(), other);
    ASSERT_FALSE(shown.isEmpty());
    // The signal's first argument is the top-left cell of the changed range, so its column tells
    // which texts were renewed.
    EXPECT_EQ(shown.back().at(0).toModelIndex().column(), output);

    // The next start names as this one did.
    window->BesideSourceBox()->click();
    window.reset();
    // The fixture makes a new window here, as the old one was reset. It reads the template and the
    // switch from settings.ini.
    AddFiles({*clips / "a.mp4"});
    EXPECT_TRUE(window->BesideSourceBox()->isChecked());
    // The size is 480x320 again, so the new window is back at the default preset while the
    // template and the place beside the source were remembered.
    EXPECT_EQ(Column(output), (Names{*clips / ("01 a 480x320" + std::string(".mp4"))}));
}
