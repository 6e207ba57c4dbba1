// The preset editor and the user's presets in the window: the editor's fields and what
// they show, the "My Presets" group's actions, and preset files dropped or handed over.

#include <QAction>
#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QUrl>
#include <cstdio>

#include "app/CAppDlg.h"
#include "app/PresetEditor.h"
#include "base/TimeSizeText.h"
#include "controls/CButtonST.h"
#include "controls/CImageButton.h"
#include "controls/CLabel.h"
#include "gui/GuiTestSupport.h"
#include "profiles/Catalogue.h"
#include "profiles/PresetFile.h"
#include "profiles/UserPresets.h"
#include "support/EngineHome.h"

using namespace testsupport;
using profiles::Catalogue;
using profiles::DraftField;

namespace {

// A window over the fake desktop with the real engine, and presets of its own.
class PresetWindowTest : public EngineHomeTest {
protected:
    // The settings are written before the window exists, because it takes its save folder from
    // them. The catalogue is shared by the whole process, so it is reloaded to drop what an
    // earlier test left and to read this test's own presets folder.
    void SetUp() override
    {
        EngineHomeTest::SetUp();
        WriteFile(DataFolder() + "/settings.ini", "savedir=" + out + "\n");
        Catalogue::Reload();
    }
    void TearDown() override
    {
        // The window goes before the reload, so it is not there while the presets it shows are
        // replaced.
        window.reset();
        Catalogue::Reload();
    }
    // The window is made at the first call, so a test can write presets and settings before it
    // starts. After window.reset() the next call makes a new one, which stands for a restart. The
    // helpers below use the member directly, so Window() has to be called before them.
    CAppDlg& Window()
    {
        if (!window) {
            window = std::make_unique<CAppDlg>(fake, fake);
            window->show();
        }
        return *window;
    }
    std::string PresetFolder() const { return home / "config/Brevonix Clipforge/presets"; }

    // A user preset written as the window would, from a shelf preset under another name.
    std::string AddPreset(const std::string& name, int shelfIndex = 0)
    {
        // This is a copy, so the new name does not touch the catalogue's own entry.
        profiles::Preset p = *Catalogue::Instance().Find(Catalogue::kShelfFirstId + shelfIndex);
        p.name = name;
        // Adding only writes the file. The reload that follows is what puts the preset into the
        // catalogue, and the returned path lets a test look at the file itself.
        const profiles::ImportOutcome added = profiles::AddUserPreset(p, PresetFolder());
        EXPECT_TRUE(added.ok) << added.reason;
        Catalogue::Reload();
        return added.path;
    }

    // The user presets' names, in the menu's order.
    std::vector<std::string> MyPresets() const
    {
        std::vector<std::string> names;
        QMenu menu;
        // The menu is built anew at each call, so the names reflect the catalogue as it is now.
        // Rows without a submenu, such as the import, are skipped. When the group is split into
        // ranges this would return the ranges' titles, so it suits short lists only.
        window->BuildFormatMenu(menu);
        for (QAction* a : Submenu(menu, Catalogue::kUserTitle)->actions())
            if (a->menu())
                names.push_back(a->text().toStdString());
        return names;
    }
    // Returns the first submenu with exactly this title, or null. The result belongs to the menu
    // passed in and must not be used after that menu is gone.
    static QMenu* Submenu(QMenu& menu, const std::string& title)
    {
        for (QAction* a : menu.actions())
            if (a->menu() && a->text().toStdString() == title)
                return a->menu();
        return nullptr;
    }
    // The command of a user preset's action ("Choose", "Delete..."); 0 when none.
    int Command(const std::string& preset, const std::string& action) const
    {
        QMenu menu;
        window->BuildFormatMenu(menu);
        // An unknown preset gives 0, but the user's group itself must be there, since it is
        // dereferenced unchecked.
        QMenu* one = Submenu(*Submenu(menu, Catalogue::kUserTitle), preset);
        if (one == nullptr)
            return 0;
        for (QAction* a : one->actions())
            if (a->text().toStdString() == action)
                return a->data().toInt();
        return 0;
    }
    static profiles::Preset Read(const std::string& path)
    {
        // Reads from the disk and not from the catalogue, so a test sees what was really stored. A
        // failed read is reported but does not stop the test.
        profiles::Preset p;
        EXPECT_TRUE(profiles::ReadPresetFile(path, p).ok) << path;
        return p;
    }
    std::vector<std::string> Sources() const
    {
        std::vector<std::string> paths;
        for (const MediaFile& f : window->Sources())
            paths.push_back(f.sourcePath);
        return paths;
    }

    // These are set up after the base class and before SetUp runs, so the first reload already
    // looks under the test's home and not in the real user's folders. They are declared before the
    // window and so outlive it.
    ScopedEnv configVar{"XDG_CONFIG_HOME", home / "config"};
    ScopedEnv cacheVar{"XDG_CACHE_HOME", home / "cache"};
    FakePlatform fake;
    std::unique_ptr<CAppDlg> window;
};

// A fixed source of known size and length. Two presets given the same source can be compared by
// the arguments they produce, without probing a real clip.
MediaFile Source4x3()
{
    MediaFile source;
    source.sourcePath = "/in/clip.avi";
    source.hasVideo = source.hasAudio = true;
    source.width = 640;
    source.height = 480;
    source.durationSeconds = 60;
    return source;
}

}  // namespace

// One preset is followed all the way: typed into the modal editor, shown as arguments, saved as a
// file, found in the menu, chosen there and used for a real conversion.
TEST_F(PresetWindowTest, EditorFieldsToArgumentsToFileToMenuToARealConversion)
{
    Window().AddFiles({*clips / "a.mp4"});
    // Files load in the background. The clip must be listed before the editor opens, because the
    // expected command line names it and its output.
    ASSERT_TRUE(WaitFor([&] { return !window->IsLoading() && window->Sources().size() == 1; }));

    std::string shown, estimate;
    bool saveOn = false;
    // The command below opens a modal dialog and does not return until that closes. The timer is
    // queued first so that its callback runs inside the dialog's own event loop. The locals
    // captured by reference are still alive then, since this function is waiting in the command.
    QTimer::singleShot(0, [&] {
        auto* editor = qobject_cast<PresetEditor*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        editor->NameBox()->setText(QStringLiteral("Small MPEG-4"));
        editor->ContainerBox()->setCurrentText(QStringLiteral("mp4"));
        editor->ExtensionBox()->setText(QStringLiteral(".mp4"));
        editor->VideoCodecBox()->setCurrentText(QStringLiteral("mpeg4"));
        // The rule is chosen before its boxes are filled. Row 1 uses both width and height, so 160
        // and 120 become "-s 160x120".
        editor->FrameBox()->setCurrentIndex(1);
        editor->WidthBox()->setText(QStringLiteral("160"));
        editor->HeightBox()->setText(QStringLiteral("120"));
        // Row 0 reads the value as a bitrate in kilobits, so 300 becomes "-b:v 300k".
        editor->RateBox()->setCurrentIndex(0);
        editor->RateValueBox()->setText(QStringLiteral("300"));
        editor->FrameRateBox()->setText(QStringLiteral("15"));
        editor->AudioCodecBox()->setCurrentText(QStringLiteral("aac"));
        editor->AudioBitrateBox()->setText(QStringLiteral("64"));
        editor->SampleRateBox()->setText(QStringLiteral("22050"));
        editor->ChannelsBox()->setText(QStringLiteral("1"));
        editor->ExtraBox()->setText(QStringLiteral("-g 30"));
        // Everything is read before Save is clicked, because the click ends the dialog and its
        // widgets may not outlive it.
        shown = editor->ArgumentsView()->toPlainText().toStdString();
        estimate = editor->EstimateLabel()->text().toStdString();
        saveOn = editor->SaveButton()->isEnabled();
        editor->SaveButton()->click();
    });
    ASSERT_TRUE(window->OnFormatCommand(CAppDlg::kSaveAsNewPresetCommand));
    // The order is part of what is checked: the extra "-g 30" comes after the frame rate and
    // before the bitrate. The closing space belongs to the text too, as OptionText is compared
    // with this same string.
    const std::string options =
        "-s 160x120 -c:v mpeg4 -r 15 -g 30 -b:v 300k -c:a aac -b:a 64k -ar 22050 -ac 1 -f mp4 ";
    // The output takes the clip's base name and the preset's extension, in the folder that SetUp
    // wrote as savedir.
    EXPECT_EQ(shown, "-i \"" + *clips / "a.mp4" + "\" " + options + "\"" + out + "/a.mp4\"");
    EXPECT_TRUE(saveOn);

    // The file, in the user's presets folder, holds what was shown.
    const std::string file = PresetFolder() + "/small-mpeg-4.json";
    ASSERT_TRUE(Exists(file));
    const profiles::Preset saved = Read(file);
    EXPECT_EQ(saved.name, "Small MPEG-4");
    // The options are worked out again from the saved file for the same clip, so a field lost in
    // writing or reading would show here.
    EXPECT_EQ(saved.OptionText(window->Sources().at(0)), options);
    EXPECT_EQ(estimate, "Estimated size: " + FormatByteSize(saved.EstimateOutputSize(window->Sources().at(0))));

    // In the menu under My Presets; chosen from there after another choice.
    EXPECT_EQ(MyPresets(), std::vector<std::string>{"Small MPEG-4"});
    // A shelf preset is chosen in between so that choosing the saved one is a real change. A
    // preset that came with the program has no user path.
    ASSERT_TRUE(window->OnFormatCommand(Catalogue::kShelfFirstCommand));
    EXPECT_TRUE(window->ChosenUserPresetPath().empty());
    const int choose = Command("Small MPEG-4", "Choose");
    ASSERT_NE(choose, 0);
    ASSERT_TRUE(window->OnFormatCommand(choose));
    EXPECT_EQ(window->FormatButton()->text(), QStringLiteral("Small MPEG-4"));
    EXPECT_EQ(window->ChosenUserPresetPath(), file);

    // Converted by the engine: ffprobe finds what the fields said.
    fake.AnswerQuestions({false});
    // The probe follows with no wait, so this relies on OnConvert returning only when the output
    // is finished.
    window->OnConvert();
    // This format gives one line per stream, with bare values parted by "|". ffprobe uses its own
    // field order and not the order asked for, which is why the codec's name comes before its type
    // below.
    const ProgramResult probe = RunProgram({"ffprobe", "-v", "error", "-show_entries",
                                            "stream=codec_type,codec_name,width,height,r_frame_rate,sample_rate,channels",
                                            "-of", "compact=p=0:nk=1", out + "/a.mp4"});
    ASSERT_EQ(probe.exitCode, 0) << probe.err;
    const std::vector<std::string> streams = SplitLines(probe.out);
    ASSERT_EQ(streams.size(), 2u) << probe.out;
    EXPECT_EQ(Split(streams[0], '|'), (std::vector<std::string>{"mpeg4", "video", "160", "120", "15/1"}));
    EXPECT_EQ(Split(streams[1], '|'), (std::vector<std::string>{"aac", "audio", "22050", "1", "0/0"}));
}

// The Loudness menu after the presets' groups: one item checked, the choice kept in
// settings.ini for the next start, and "As It Comes" takes it away again.
TEST_F(PresetWindowTest, LoudnessChoiceIsCheckedAndKeptInTheSettings)
{
    const auto items = [this] {
        std::vector<std::pair<std::string, int>> found;  // text, command; checked ones marked "*"
        QMenu menu;
        window->BuildFormatMenu(menu);
        QMenu* loudness = Submenu(menu, "Loudness");
        // A null menu leaves the list empty, and the size check after the first call then stops
        // the test before anything is indexed.
        EXPECT_NE(loudness, nullptr);
        if (loudness)
            for (QAction* a : loudness->actions())
                found.emplace_back((a->isChecked() ? "*" : "") + a->text().toStdString(), a->data().toInt());
        return found;
    };
    Window();
    auto shown = items();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].first, "*As It Comes");
    EXPECT_EQ(shown[1].first, "Broadcast (-23 LUFS)");
    EXPECT_EQ(shown[2].first, "Podcast and Streaming (-16 LUFS)");
    EXPECT_EQ(shown[3].first, "Music (-14 LUFS)");

    ASSERT_TRUE(window->OnFormatCommand(shown[2].second));
    // The whole file is compared: the choice is written at once, the savedir line survives, and
    // the snapshot folder is written out although SetUp did not put it there.
    EXPECT_EQ(ReadFile(DataFolder() + "/settings.ini"),
              "savedir=" + out + "\nsnapshotdir=" + window->SnapshotFolder() + "\nloudness=podcast\n");
    // A new window has to get the choice back from settings.ini, as a new start would.
    window.reset();
    Window();
    shown = items();
    EXPECT_EQ(shown[0].first, "As It Comes");
    EXPECT_EQ(shown[2].first, "*Podcast and Streaming (-16 LUFS)");

    ASSERT_TRUE(window->OnFormatCommand(shown[0].second));
    // The default is stored by leaving the key out, not by writing a value for it.
    EXPECT_EQ(ReadFile(DataFolder() + "/settings.ini").find("loudness="), std::string::npos);
    EXPECT_EQ(items()[0].first, "*As It Comes");
    EXPECT_TRUE(fake.Boxes().empty());
}

TEST_F(PresetWindowTest, EditorNamesEachWrongFieldBesideItAndHoldsSaveUntilSound)
{
    profiles::EncoderSet encoders;  // unknown: no codec name is refused for want of it
    const MediaFile source = Source4x3();
    // The editor is made directly and shown without a modal loop, so no timer is needed here. It
    // is given the source by address, and the source is declared first so that it outlives the
    // editor.
    PresetEditor editor(nullptr, QStringLiteral("Edit"), *Catalogue::Instance().Find(Catalogue::kShelfFirstId), encoders,
                        &source, out);
    // The visibility checks at the end need this: Qt reports a child as not visible until its
    // window is shown.
    editor.show();
    ASSERT_TRUE(editor.SaveButton()->isEnabled());
    const QString sound = editor.ArgumentsView()->toPlainText();
    struct Case {
        QLineEdit* box;
        QString text;
        DraftField field;
        const char* says;
    };
    // Each text breaks one field only, and the last column is a piece of the message expected
    // there. For example, "mp4" lacks its dot, and 99 is above the 63 that the message names.
    const Case cases[] = {
        {editor.NameBox(), QString(), DraftField::Name, "empty"},
        {editor.ExtensionBox(), QStringLiteral("mp4"), DraftField::Extension, "dot"},
        {editor.RateValueBox(), QStringLiteral("99"), DraftField::Rate, "63"},
        {editor.FrameRateBox(), QStringLiteral("fast"), DraftField::FrameRate, "frames per second"},
        {editor.ChannelsBox(), QStringLiteral("0"), DraftField::Channels, "1 to 8"},
        {editor.ExtraBox(), QStringLiteral("-filter_complex_script /tmp/x"), DraftField::Extra, "-filter_complex_script"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        // The old text is put back at the end of each round, so the next case starts from a sound
        // editor and its error can come from its own field alone.
        const QString before = c.box->text();
        c.box->setText(c.text);
        EXPECT_TRUE(editor.ErrorText(c.field).contains(QString::fromLatin1(c.says))) << editor.ErrorText(c.field).toStdString();
        EXPECT_FALSE(editor.SaveButton()->isEnabled());
        // While a field is wrong, the view must not show a command line that could be taken for a
        // usable one.
        EXPECT_FALSE(editor.ArgumentsView()->toPlainText().contains(QStringLiteral("-i ")));
        c.box->setText(before);
        EXPECT_TRUE(editor.ErrorText(c.field).isEmpty());
        EXPECT_TRUE(editor.SaveButton()->isEnabled());
        EXPECT_EQ(editor.ArgumentsView()->toPlainText(), sound);
    }
    // The frame size's second box follows the choice of rule.
    editor.FrameBox()->setCurrentIndex(2);
    EXPECT_FALSE(editor.WidthBox()->isVisible());
    EXPECT_TRUE(editor.HeightBox()->isVisible());
    editor.HeightBox()->setText(QStringLiteral("720"));
    // The complaint lands on the extra options although the height was what changed: a field's
    // error can depend on another field.
    EXPECT_TRUE(editor.ErrorText(DraftField::Extra).contains(QStringLiteral("-vf")));  // the shelf's own -vf
}

TEST_F(PresetWindowTest, MenuActionsDeleteAfterAskingRenameAndDuplicate)
{
    // The two come from different shelf presets and are written before the window is made, so its
    // first menu already holds both.
    const std::string alpha = AddPreset("Alpha"), beta = AddPreset("Beta", 1);
    Window();
    EXPECT_EQ(MyPresets(), (std::vector<std::string>{"Alpha", "Beta"}));
    {
        // Each preset's actions, the import at the group's foot, the editor at the menu's.
        QMenu menu;
        window->BuildFormatMenu(menu);
        std::vector<std::string> texts;
        for (QAction* a : Submenu(*Submenu(menu, Catalogue::kUserTitle), "Beta")->actions())
            if (!a->isSeparator())
                texts.push_back(a->text().toStdString());
        EXPECT_EQ(texts, (std::vector<std::string>{"Choose", "Edit...", "Duplicate", "Rename...", "Export...", "Delete..."}));
        EXPECT_EQ(Submenu(menu, Catalogue::kUserTitle)->actions().back()->text(), QStringLiteral("Import Preset..."));
        const QList<QAction*> foot = menu.actions();
        EXPECT_EQ(foot[foot.size() - 2]->text(), QStringLiteral("Save as New Preset..."));
        EXPECT_EQ(foot.back()->text(), QStringLiteral("Edit Preset..."));
        EXPECT_FALSE(foot.back()->isEnabled());  // the chosen preset came with the program
    }

    // Delete asks first: No keeps the file, Yes removes it.
    const std::string alphaText = ReadFile(alpha);
    // No comes first because Yes removes the file. The boxes are cleared each time so that the
    // first box is this round's question.
    for (bool yes : {false, true}) {
        fake.ClearBoxes();
        fake.AnswerQuestions({yes});
        ASSERT_TRUE(window->OnFormatCommand(Command("Alpha", "Delete...")));
        ASSERT_EQ(fake.Boxes().size(), 1u);
        EXPECT_EQ(fake.Boxes()[0].kind, FakePlatform::Box::Kind::Question);
        EXPECT_NE(fake.Boxes()[0].text.find("\"Alpha\""), std::string::npos);
        EXPECT_EQ(Exists(alpha), !yes);
        if (!yes) {
            EXPECT_EQ(ReadFile(alpha), alphaText);
        }
    }
    EXPECT_EQ(MyPresets(), std::vector<std::string>{"Beta"});

    // Duplicate takes the next free number; each copy has a file of its own.
    for (const char* expected : {"Beta (2)", "Beta (3)"}) {
        ASSERT_TRUE(window->OnFormatCommand(Command("Beta", "Duplicate")));
        // The test does not reload here, so the command itself must have brought the catalogue up
        // to date. Arguments are compared because the names differ.
        const profiles::Preset* copy = Catalogue::Instance().FindByName(expected);
        ASSERT_NE(copy, nullptr) << expected;
        EXPECT_EQ(copy->Arguments(Source4x3()), Read(beta).Arguments(Source4x3()));
    }
    EXPECT_EQ(MyPresets(), (std::vector<std::string>{"Beta", "Beta (2)", "Beta (3)"}));

    // Rename: a cancelled question changes nothing; a name keeps the preset's file.
    const std::string third = Catalogue::Instance().UserPresetPath(Catalogue::Instance().FindByName("Beta (3)")->id);
    // No text is queued, so the fake's prompt counts as cancelled. The command still returns true,
    // which therefore means that it was handled and not that something changed.
    ASSERT_TRUE(window->OnFormatCommand(Command("Beta (3)", "Rename...")));
    EXPECT_EQ(Read(third).name, "Beta (3)");
    fake.AnswerTexts({"Gamma"});
    ASSERT_TRUE(window->OnFormatCommand(Command("Beta (3)", "Rename...")));
    EXPECT_EQ(Read(third).name, "Gamma");
    EXPECT_EQ(MyPresets(), (std::vector<std::string>{"Beta", "Beta (2)", "Gamma"}));

    // Export writes a new file where the user says, and never over one that is there.
    const std::string exported = home / "shared.clipforge.json";
    fake.SaveFileNext(exported);
    ASSERT_TRUE(window->OnFormatCommand(Command("Gamma", "Export...")));
    // The export is byte for byte the preset's own file.
    EXPECT_EQ(ReadFile(exported), ReadFile(third));
    WriteFile(home / "mine.json", "the user's own\n");
    fake.SaveFileNext(home / "mine.json");
    fake.ClearBoxes();
    // A refused export also returns true; the untouched file and the message box are what show the
    // refusal.
    ASSERT_TRUE(window->OnFormatCommand(Command("Gamma", "Export...")));
    EXPECT_EQ(ReadFile(home / "mine.json"), "the user's own\n");
    ASSERT_EQ(fake.Boxes().size(), 1u);
    EXPECT_NE(fake.Boxes()[0].text.find("exists"), std::string::npos);
}

TEST_F(PresetWindowTest, ATakenNameAsksToReplaceOrKeepBoth)
{
    const std::string mine = AddPreset("Clip");
    // The file to import: another preset under the same name, in other letters' case.
    profiles::Preset other = *Catalogue::Instance().Find(Catalogue::kShelfFirstId + 4);
    // "clip" must count as the same name as "Clip", so names are matched without regard to case.
    other.name = "clip";
    const std::string source = home / "clip.clipforge.json";
    // Written outside the presets folder, so the reloads below do not pick it up and only the
    // import can bring it in.
    WriteFile(source, profiles::PresetFileText(other).toStdString());
    const std::string sourceText = ReadFile(source), mineText = ReadFile(mine);

    struct Case {
        int answer;  // the button: Replace, Keep Both, Cancel; -1 closes the box
        std::vector<std::string> presets;
        bool replaced;
    };
    // Replace comes last because it changes the file that the earlier cases compare with its first
    // text. It takes over the settings but keeps the existing spelling, so the menu still says
    // "Clip".
    const Case cases[] = {
        {2, {"Clip"}, false},
        {-1, {"Clip"}, false},
        {1, {"Clip", "clip (2)"}, false},
        {0, {"Clip"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The copy an earlier case kept goes (the test made it).
        if (const profiles::Preset* kept = Catalogue::Instance().FindByName("clip (2)")) {
            ASSERT_EQ(std::remove(Catalogue::Instance().UserPresetPath(kept->id).c_str()), 0);
        }
        // The catalogue has to forget the removed copy. Otherwise "clip (2)" would still count as
        // taken, and the question would not offer that name again.
        Catalogue::Reload();
        fake.ClearBoxes();
        fake.AnswerChoices({c.answer});
        Window().ImportPresetFiles({source});
        ASSERT_EQ(fake.Boxes().size(), 1u);
        const FakePlatform::Box question = fake.Boxes()[0];
        EXPECT_EQ(question.kind, FakePlatform::Box::Kind::Choice);
        EXPECT_EQ(question.buttons, (std::vector<std::string>{"Replace", "Keep Both", "Cancel"}));
        // The question says in advance which name Keep Both would give.
        EXPECT_NE(question.text.find("\"clip (2)\""), std::string::npos) << question.text;
        EXPECT_EQ(MyPresets(), c.presets);
        // After Replace the file must produce the imported preset's arguments. For the other
        // answers the byte comparison below does the checking.
        EXPECT_EQ(Read(mine).Arguments(Source4x3()), (c.replaced ? other : Read(mine)).Arguments(Source4x3()));
        if (!c.replaced) {
            EXPECT_EQ(ReadFile(mine), mineText);
        }
        // Importing copies: whatever the answer, the file handed in stays as it was.
        EXPECT_EQ(ReadFile(source), sourceText);
    }

    // A name a built-in preset has cannot be replaced: keep both, or nothing.
    other.name = Catalogue::Instance().Find(0)->name;
    WriteFile(home / "builtin.json", profiles::PresetFileText(other).toStdString());
    fake.ClearBoxes();
    // Answers are positions among the buttons shown. Without Replace in the list, 0 now means Keep
    // Both.
    fake.AnswerChoices({0});
    window->ImportPresetFiles({home / "builtin.json"});
    ASSERT_EQ(fake.Boxes().size(), 1u);
    EXPECT_EQ(fake.Boxes()[0].buttons, (std::vector<std::string>{"Keep Both", "Cancel"}));
    EXPECT_NE(Catalogue::Instance().FindByName(other.name + " (2)"), nullptr);
}

TEST_F(PresetWindowTest, PresetFilesDroppedOrHandedOverAreImportedNeverListed)
{
    profiles::Preset good = *Catalogue::Instance().Find(Catalogue::kShelfFirstId + 5);
    // The second "-i" would make the preset read a file of its own choosing, so it has to be
    // refused and the option named in the reason.
    const std::string hostile = R"({"format": "clipforge-preset", "version": 1, "name": "Evil", "extension": ".mp4",
                                    "options": ["-i", "/etc/passwd", "-c:v", "libx264"]})";
    // Sound apart from its version, so the version alone must cause the refusal.
    const std::string newer = R"({"format": "clipforge-preset", "version": 2, "name": "Later", "extension": ".mp4",
                                  "options": []})";
    struct Route {
        const char* name;
        // A plain function pointer is enough, as neither route captures anything.
        void (*give)(CAppDlg&, const std::vector<std::string>&);
    };
    const Route routes[] = {
        {"drop",
         [](CAppDlg& w, const std::vector<std::string>& paths) {
             // The events only point to this data, so it must live until both are handled.
             // sendEvent returns after that, which makes a local enough.
             QMimeData data;
             QList<QUrl> urls;
             for (const std::string& path : paths)
                 urls.append(QUrl::fromLocalFile(QString::fromStdString(path)));
             data.setUrls(urls);
             // In a real drag a widget gets the drop only after accepting the enter event, so both
             // are sent in that order.
             QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(&w, &enter);
             QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(&w, &drop);
         }},
        // What the command line and a later start hand over.
        {"hand-over", [](CAppDlg& w, const std::vector<std::string>& paths) { w.AddFiles(paths); }},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        const std::string folder = home / route.name;
        MakeFolder(folder);
        // Each route imports under its own name. The catalogue still holds the first route's
        // preset, and the same name would bring up the question about a taken name.
        good.name = std::string("Dropped by ") + route.name;
        WriteFile(folder + "/good.clipforge.json", profiles::PresetFileText(good).toStdString());
        // The upper-case ending checks that preset files are recognised whatever the case of their
        // extension.
        WriteFile(folder + "/EVIL.JSON", hostile);
        WriteFile(folder + "/later.json", newer);
        // A new window starts with an empty list, so the clip from the route before is not counted
        // again.
        window.reset();
        fake.ClearBoxes();
        // The spy is attached before the files are given, so it cannot miss the signal.
        QSignalSpy imported(&Window(), &CAppDlg::presetFilesImported);
        route.give(*window, {folder + "/good.clipforge.json", *clips / "a.mp4", folder + "/EVIL.JSON",
                             folder + "/later.json"});
        // The count is looked at first because wait() sees only signals that come after it is
        // called. The clip loads apart from the import, so the next line waits for that as well.
        ASSERT_TRUE(imported.count() > 0 || imported.wait(10000));
        ASSERT_TRUE(WaitFor([&] { return !window->IsLoading(); }));

        // The clip is listed alone; the sound preset file is one of the user's presets.
        EXPECT_EQ(Sources(), std::vector<std::string>{*clips / "a.mp4"});
        const profiles::Preset* added = Catalogue::Instance().FindByName(good.name);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->Arguments(Source4x3()), good.Arguments(Source4x3()));
        // An imported preset also becomes the chosen one.
        EXPECT_EQ(window->FormatButton()->text().toStdString(), good.name);
        // The others are named once, each with its reason, and left as they were.
        ASSERT_EQ(fake.Boxes().size(), 1u);
        const std::string text = fake.Boxes()[0].text;
        EXPECT_NE(text.find("EVIL.JSON: "), std::string::npos) << text;
        EXPECT_NE(text.find("-i"), std::string::npos) << text;
        EXPECT_NE(text.find("later.json: made by a newer version"), std::string::npos) << text;
        EXPECT_EQ(ReadFile(folder + "/EVIL.JSON"), hostile);
        EXPECT_EQ(ReadFile(folder + "/later.json"), newer);
        EXPECT_EQ(Catalogue::Instance().FindByName("Evil"), nullptr);
    }
}

// Many presets: no menu has more than a screenful of rows, every preset and Import stay
// in reach, and the files that were not loaded are named with their reasons.
TEST_F(PresetWindowTest, ManyPresetsStayInReachAndRefusedFilesAreNamed)
{
    const std::string model = AddPreset("Model");
    // The text is kept as a template and the file then removed, so the model is not counted among
    // the sixty.
    const std::string text = ReadFile(model);
    ::unlink(model.c_str());
    for (int i = 0; i < 60; ++i) {
        std::string one = text;
        // Numbers below ten get a leading zero, so sorting the names as text gives the order of
        // the numbers.
        const std::string name = "Preset " + std::string(i < 10 ? "0" : "") + std::to_string(i);
        // 7 is the length of "Model" with its two quotes.
        one.replace(one.find("\"Model\""), 7, "\"" + name + "\"");
        // These numbers are not padded, so by file name p10 would come before p2. The menu's order
        // must come from the presets' names.
        WriteFile(PresetFolder() + "/p" + std::to_string(i) + ".clipforge.json", one);
    }
    // The JSON breaks off in the middle, so this one file must be refused while the other sixty
    // load.
    WriteFile(PresetFolder() + "/broken.clipforge.json", "{ \"name\": ");
    Catalogue::Reload();
    ASSERT_EQ(Catalogue::Instance().UserPresetProblems().size(), 1u);
    CAppDlg& w = Window();

    QMenu menu;
    w.BuildFormatMenu(menu);
    QMenu& mine = *Submenu(menu, Catalogue::kUserTitle);
    size_t reached = 0;
    // A submenu that begins with "Choose" is a preset and is counted; any other is a range and is
    // walked in turn. It is a std::function so that it can call itself by name.
    const std::function<void(QMenu&)> walk = [&](QMenu& m) {
        EXPECT_LE(m.actions().size(), 28) << m.title().toStdString();
        for (QAction* a : m.actions()) {
            if (!a->menu())
                continue;
            const QList<QAction*> inside = a->menu()->actions();
            if (!inside.isEmpty() && inside.front()->text() == QStringLiteral("Choose"))
                ++reached;
            else
                walk(*a->menu());
        }
    };
    walk(mine);
    EXPECT_EQ(reached, 60u);
    // From 00 to 24 is 25 presets, so sixty need more than one range.
    EXPECT_EQ(mine.actions().front()->text(), QStringLiteral("Preset 00 - Preset 24"));

    // The row for refused files comes below the import, which is otherwise the group's last.
    QAction* refused = mine.actions().back();
    EXPECT_EQ(refused->text(), QStringLiteral("1 Preset File Not Loaded..."));
    EXPECT_EQ(mine.actions()[mine.actions().size() - 2]->text(), QStringLiteral("Import Preset..."));
    fake.ClearBoxes();
    w.OnMenuCommand(refused->data().toInt());
    ASSERT_EQ(fake.Texts().size(), 1u);
    EXPECT_NE(fake.Texts()[0].find("broken.clipforge.json: "), std::string::npos) << fake.Texts()[0];
}
