// The commands on the user's presets, without a display: each question they put and
// what they do to the files of the presets folder.

#include <gtest/gtest.h>

#include <deque>
#include <dirent.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "profiles/Catalogue.h"
#include "profiles/PresetCommands.h"
#include "profiles/PresetFile.h"
#include "sources/MediaFile.h"
#include "support/TestSupport.h"

using namespace testsupport;
using profiles::Answer;
using profiles::Catalogue;
using profiles::CommandOutcome;
using profiles::Question;

namespace {

// Answers the questions in turn and keeps them; a question with no answer left cancels.
struct ScriptedUser {
    // Taken from the front, one for each question that is not a Message. An answer is a number (a
    // button's place, or -1 for a dismissed dialog) and a text.
    std::deque<Answer> answers;
    // Messages are kept here too, so its size can exceed the number of answers used.
    std::vector<Question> asked;

    // The callable holds a pointer to this object, so the ScriptedUser must outlive the command it
    // is handed to. Each test names its user as a local for that reason and reads asked from it
    // afterwards.
    profiles::Ask Ask()
    {
        return [this](const Question& question) {
            asked.push_back(question);
            // A message has nothing to decide, so it uses up no answer: a script lists answers to
            // real questions alone, and a message in between does not shift them.
            if (question.kind == Question::Kind::Message || answers.empty())
                return Answer{};
            // Copied before pop_front, which would leave a reference to the front element
            // dangling.
            const Answer next = answers.front();
            answers.pop_front();
            return next;
        };
    }
};

// A presets folder of its own, in a temporary configuration folder.
class PresetCommandsTest : public ::testing::Test {
protected:
    // The members are built by now, so XDG_CONFIG_HOME already points into the temporary folder.
    // The catalogue is shared through Instance(); without this reload it would still hold what was
    // read under the earlier environment.
    void SetUp() override { Catalogue::Reload(); }
    void TearDown() override
    {
        // The variable is given up before the reload. In the other order the shared catalogue
        // would read this test's folder once more and carry its presets into the next test.
        configVar.reset();
        Catalogue::Reload();
    }

    // Has to be the path the program itself derives from XDG_CONFIG_HOME: AddPreset writes here,
    // while IdOf looks in what the catalogue loaded.
    std::string Folder() const { return home / "config/Brevonix Clipforge/presets"; }
    // A user preset from a shelf preset under another name; its file.
    std::string AddPreset(const std::string& name, int shelfIndex = 0)
    {
        // A copy, so the new name does not touch the catalogue's own preset. The index must exist
        // on the shelf, as the result of Find is dereferenced unchecked.
        profiles::Preset p = *Catalogue::Instance().Find(Catalogue::kShelfFirstId + shelfIndex);
        p.name = name;
        const profiles::ImportOutcome added = profiles::AddUserPreset(p, Folder());
        EXPECT_TRUE(added.ok) << added.reason;
        // User ids are counted from kUserFirstId in loading order, so a new file can shift those
        // of other presets. Tests therefore ask IdOf for the id at each use instead of keeping it
        // over a reload.
        Catalogue::Reload();
        return added.path;
    }
    static int IdOf(const std::string& name)
    {
        const profiles::Preset* p = Catalogue::Instance().FindByName(name);
        // -1 when no preset has that name, for instance when the catalogue was not reloaded after
        // a rename.
        return p ? p->id : -1;
    }
    // Goes to the file and not to the catalogue, which may number a repeated name while loading;
    // the tests want the name as it was written.
    static profiles::Preset Read(const std::string& path)
    {
        profiles::Preset p;
        EXPECT_TRUE(profiles::ReadPresetFile(path, p).ok) << path;
        return p;
    }
    // Leaves out names that begin with a dot, "." and ".." among them. A folder that does not
    // exist yet counts as empty, which the import test relies on before anything is saved.
    std::set<std::string> Files() const
    {
        std::set<std::string> names;
        // The deleter closes the folder on every way out; for a null pointer it is not called.
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(Folder().c_str()), ::closedir);
        if (!dir)
            return names;
        while (dirent* entry = ::readdir(dir.get()))
            if (entry->d_name[0] != '.')
                names.insert(entry->d_name);
        return names;
    }
    // The user presets' names, in the catalogue's order (by file name).
    static std::set<std::string> Names()
    {
        // A set sorts by name and holds a repeated name once, so comparisons say which names there
        // are and nothing about their sequence.
        std::set<std::string> names;
        for (const profiles::Preset& p : Catalogue::Instance().Presets())
            if (p.id >= Catalogue::kUserFirstId)
                names.insert(p.name);
        return names;
    }
    // One line of text for comparing two presets by what they make ffmpeg do, whatever their
    // names. The source has a fixed size because the arguments may depend on the frame.
    static std::string Arguments(const profiles::Preset& p)
    {
        MediaFile source;
        source.width = 640;
        source.height = 480;
        std::string text;
        for (const std::string& a : p.Arguments(source))
            text += a + " ";
        return text;
    }

    // Must stand before configVar: members are initialised in this order, and configVar's value is
    // made from home.
    TempDir home;
    // Held by pointer so that TearDown can end it while the fixture still exists.
    std::unique_ptr<ScopedEnv> configVar = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", home / "config");
};

TEST_F(PresetCommandsTest, DuplicateTakesTheNextFreeNumberInAFileOfItsOwn)
{
    const std::string beta = AddPreset("Beta", 1);
    const std::string betaText = ReadFile(beta);
    // Starts with the original's file, so a copy written over it, or over an earlier copy, makes
    // the insert below fail.
    std::set<std::string> paths{beta};
    for (const char* expected : {"Beta (2)", "Beta (3)"}) {
        SCOPED_TRACE(expected);
        const CommandOutcome done = profiles::DuplicateUserPreset(IdOf("Beta"));
        EXPECT_TRUE(done.ok);
        EXPECT_TRUE(done.reload);
        EXPECT_EQ(done.said, "");
        EXPECT_TRUE(paths.insert(done.path).second) << done.path;
        // The command reports reload and leaves the reading to its caller. The second round thus
        // starts with "Beta (2)" in the catalogue and has to go on to "Beta (3)".
        Catalogue::Reload();
        EXPECT_EQ(Read(done.path).name, expected);
        EXPECT_EQ(Arguments(Read(done.path)), Arguments(Read(beta)));
    }
    EXPECT_EQ(ReadFile(beta), betaText);
    EXPECT_EQ(Names(), (std::set<std::string>{"Beta", "Beta (2)", "Beta (3)"}));
    // A built-in preset is no user preset: nothing happens.
    EXPECT_TRUE(profiles::DuplicateUserPreset(Catalogue::kShelfFirstId).cancelled);
    // Beta and its two copies; the refused built-in left no file.
    EXPECT_EQ(Files().size(), 3u);
}

TEST_F(PresetCommandsTest, RenameAsksAgainForAnUnusableNameAndAboutATakenOne)
{
    const std::string alpha = AddPreset("Alpha"), beta = AddPreset("Beta", 1);
    const std::string alphaText = ReadFile(alpha), betaText = ReadFile(beta);
    const std::string betaArguments = Arguments(Read(beta));

    // Cancelled at the first question: nothing changes, nothing to read again.
    ScriptedUser cancels;
    // This user has no answers, so the first question gets a default Answer, which the command
    // takes as a cancel.
    const CommandOutcome cancelled = profiles::RenameUserPreset(IdOf("Beta"), cancels.Ask());
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(cancelled.reload);
    ASSERT_EQ(cancels.asked.size(), 1u);
    EXPECT_EQ(cancels.asked[0].kind, Question::Kind::Text);
    EXPECT_EQ(cancels.asked[0].text, "New name for the preset \"Beta\":");
    EXPECT_EQ(cancels.asked[0].caption, "Rename Preset");
    EXPECT_EQ(cancels.asked[0].value, "Beta");
    EXPECT_EQ(ReadFile(beta), betaText);

    // A name with a trailing blank is said and asked again (from what was typed); a name
    // another preset has, in other letters' case, is asked about: keep both.
    ScriptedUser user;
    // Three answers serve four questions: "Gamma " for the first text, none for the message about
    // the blank, "alpha" for the second text, and button 1, Keep Both, for the choice.
    user.answers = {{0, "Gamma "}, {0, "alpha"}, {1, ""}};
    const CommandOutcome renamed = profiles::RenameUserPreset(IdOf("Beta"), user.Ask());
    EXPECT_TRUE(renamed.ok) << renamed.said;
    EXPECT_TRUE(renamed.reload);
    ASSERT_EQ(user.asked.size(), 4u);
    EXPECT_EQ(user.asked[1].kind, Question::Kind::Message);
    EXPECT_EQ(user.asked[1].text, "The name cannot be used: the name must not be empty nor begin or end with a blank.");
    EXPECT_EQ(user.asked[2].value, "Gamma ");
    EXPECT_EQ(user.asked[3].kind, Question::Kind::Choice);
    EXPECT_EQ(user.asked[3].text,
              "A preset named \"alpha\" exists already. Replace it, or keep both, the new one as \"alpha (2)\"?");
    EXPECT_EQ(user.asked[3].buttons, (std::vector<std::string>{"Replace", "Keep Both", "Cancel"}));
    // The preset keeps its file and its options; the other one is untouched.
    EXPECT_EQ(renamed.path, beta);
    EXPECT_EQ(Read(beta).name, "alpha (2)");
    EXPECT_EQ(Arguments(Read(beta)), betaArguments);
    EXPECT_EQ(ReadFile(alpha), alphaText);

    // Cancel at the taken name: the file stays as it was.
    Catalogue::Reload();
    // Until the reload the catalogue knows this preset as "Beta", and IdOf("alpha (2)") would give
    // -1.
    const std::string renamedText = ReadFile(beta);
    ScriptedUser stops;
    // Button 2 is Cancel in the list Replace, Keep Both, Cancel. It has to end the same way as
    // closing the dialog.
    stops.answers = {{0, "Alpha"}, {2, ""}};
    EXPECT_TRUE(profiles::RenameUserPreset(IdOf("alpha (2)"), stops.Ask()).cancelled);
    EXPECT_EQ(ReadFile(beta), renamedText);
    EXPECT_EQ(Files().size(), 2u);
}

TEST_F(PresetCommandsTest, RemoveAsksFirstAndRemovesOnlyThatFile)
{
    const std::string alpha = AddPreset("Alpha"), beta = AddPreset("Beta", 1);
    // No preset, but in the same folder: the removal must go by the preset's own path and leave
    // its neighbours.
    WriteFile(Folder() + "/notes.txt", "the user's own\n");
    const std::string betaText = ReadFile(beta);
    // The refusal comes first because it leaves Alpha in place for the second round; the other way
    // round there would be nothing left to ask about.
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        ScriptedUser user;
        // 0 is the yes of a YesNo question, -1 a dialog closed without one.
        user.answers = {{yes ? 0 : -1, ""}};
        const CommandOutcome done = profiles::RemoveUserPreset(IdOf("Alpha"), user.Ask());
        ASSERT_EQ(user.asked.size(), 1u);
        EXPECT_EQ(user.asked[0].kind, Question::Kind::YesNo);
        EXPECT_EQ(user.asked[0].text, "Delete the preset \"Alpha\"? Its file is removed.");
        EXPECT_EQ(done.ok, yes);
        EXPECT_EQ(done.cancelled, !yes);
        EXPECT_EQ(Exists(alpha), !yes);
    }
    // The part after the last slash, since Files() gives names without their folder.
    EXPECT_EQ(Files(), (std::set<std::string>{beta.substr(beta.rfind('/') + 1), "notes.txt"}));
    EXPECT_EQ(ReadFile(beta), betaText);
    EXPECT_EQ(ReadFile(Folder() + "/notes.txt"), "the user's own\n");
}

TEST_F(PresetCommandsTest, ExportWritesOnlyAFileThatIsNotThere)
{
    const std::string gamma = AddPreset("Gamma", 2);
    // The file name without its folder and its last five characters, the length of ".json": a path
    // ending in "/gamma.json" would give "gamma". The proposed export name is built on it.
    const std::string stem = gamma.substr(gamma.rfind('/') + 1, gamma.size() - gamma.rfind('/') - 1 - 5);
    WriteFile(home / "mine.json", "the user's own\n");
    // Written and cancelled are both false for a file that is there: that is a failure, and it has
    // to say its reason.
    struct Case {
        const char* what;
        Answer answer;
        bool written;
        bool cancelled;
    };
    const Case cases[] = {
        {"a new file", {0, home / "shared.clipforge.json"}, true, false},
        {"a file that is there", {0, home / "mine.json"}, false, false},
        {"the dialog cancelled", {-1, ""}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedUser user;
        user.answers = {c.answer};
        // The videos folder is not created here; it serves only as the start of the proposed path,
        // while the answer decides where the file goes.
        const CommandOutcome done = profiles::ExportUserPreset(IdOf("Gamma"), home / "videos", user.Ask());
        ASSERT_EQ(user.asked.size(), 1u);
        EXPECT_EQ(user.asked[0].kind, Question::Kind::SaveFile);
        EXPECT_EQ(user.asked[0].text, "Export Preset");
        EXPECT_EQ(user.asked[0].value, home / "videos" + "/" + stem + ".clipforge.json");
        EXPECT_EQ(user.asked[0].filter, profiles::kPresetFileFilter);
        EXPECT_EQ(done.ok, c.written);
        EXPECT_EQ(done.cancelled, c.cancelled);
        // An export leaves the presets folder alone, so there is nothing to read again.
        EXPECT_FALSE(done.reload);
        if (c.written) {
            EXPECT_EQ(ReadFile(c.answer.value), ReadFile(gamma));
            EXPECT_EQ(done.said, "");
        } else if (!c.cancelled) {
            // A search backwards from position 0 can match at the start alone, so this checks how
            // the text begins.
            EXPECT_EQ(done.said.rfind("The preset was not exported to " + c.answer.value + ": ", 0), 0u) << done.said;
            EXPECT_NE(done.said.find("exists"), std::string::npos) << done.said;
        }
    }
    EXPECT_EQ(ReadFile(home / "mine.json"), "the user's own\n");
    // Exporting a second time finds its file there and leaves it as it is.
    ScriptedUser again;
    again.answers = {{0, home / "shared.clipforge.json"}};
    const std::string shared = ReadFile(home / "shared.clipforge.json");
    EXPECT_FALSE(profiles::ExportUserPreset(IdOf("Gamma"), home.path(), again.Ask()).ok);
    EXPECT_EQ(ReadFile(home / "shared.clipforge.json"), shared);
}

TEST_F(PresetCommandsTest, ImportKeepsTheGoodFilesAndRefusesEachBrokenOneWithItsReason)
{
    profiles::Preset good = *Catalogue::Instance().Find(Catalogue::kShelfFirstId + 5);
    good.name = "Imported";
    const std::string goodPath = home / "good.clipforge.json";
    WriteFile(goodPath, profiles::PresetFileText(good).toStdString());
    // Well-formed JSON with the right format and version, so the refusal has to come from the
    // options, where -i would name an input file.
    const std::string hostile = R"({"format": "clipforge-preset", "version": 1, "name": "Evil", "extension": ".mp4",
                                    "options": ["-i", "/etc/passwd", "-c:v", "libx264"]})";
    WriteFile(home / "EVIL.JSON", hostile);
    // Ends inside the string "Cut, so it is not complete JSON.
    WriteFile(home / "cut.json", R"({"format": "clipforge-preset", "version": 1, "name": "Cut)");
    profiles::Preset unread;
    // Taken from the reader itself, so the expected messages follow its wording. An empty reason
    // would let the checks below pass without one, hence the assertion after it.
    const std::string cutReason = profiles::ReadPresetFile(home / "cut.json", unread).reason;
    ASSERT_FALSE(cutReason.empty());

    // One broken file alone.
    ScriptedUser nobody;
    const CommandOutcome one = profiles::ImportPresetFiles({home / "cut.json"}, nobody.Ask());
    EXPECT_FALSE(one.ok);
    EXPECT_FALSE(one.reload);
    EXPECT_EQ(one.said, "This preset file was not imported:\n\ncut.json: " + cutReason);
    EXPECT_TRUE(nobody.asked.empty());
    EXPECT_TRUE(Files().empty());

    ScriptedUser user;
    // The good file stands between two broken ones: a refusal must neither stop the files after it
    // nor undo those before it.
    const CommandOutcome done =
        profiles::ImportPresetFiles({home / "EVIL.JSON", goodPath, home / "cut.json"}, user.Ask());
    EXPECT_TRUE(user.asked.empty());
    EXPECT_TRUE(done.reload);
    ASSERT_FALSE(done.choose.empty());
    EXPECT_EQ(Arguments(Read(done.choose)), Arguments(good));
    const std::string head = "These preset files were not imported:\n\nEVIL.JSON: ";
    EXPECT_EQ(done.said.rfind(head, 0), 0u) << done.said;
    // The search starts behind the heading, so the option has to be named in the reason given for
    // EVIL.JSON.
    EXPECT_NE(done.said.find("-i", head.size()), std::string::npos) << done.said;
    EXPECT_NE(done.said.find("\ncut.json: " + cutReason), std::string::npos) << done.said;
    // The files given are only read; only the good one is among the presets.
    EXPECT_EQ(ReadFile(home / "EVIL.JSON"), hostile);
    EXPECT_EQ(Names(), std::set<std::string>{"Imported"});
    const profiles::Preset* chosen = profiles::ReloadUserPresets(done.choose);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->name, "Imported");
    // This file exists but lies outside the presets folder, so no loaded preset belongs to it.
    EXPECT_EQ(profiles::ReloadUserPresets(home / "cut.json"), nullptr);
}

TEST_F(PresetCommandsTest, SavingUnderABuiltInNameKeepsBothOrGoesBackToTheEditor)
{
    profiles::Preset edited = *Catalogue::Instance().Find(Catalogue::kShelfFirstId + 3);
    // A copy of the name, which stays valid whatever happens to the catalogue's presets.
    const std::string builtIn = Catalogue::Instance().Find(0)->name;
    edited.name = builtIn;
    // Cancel (button 1) and the closed dialog (-1) come before Keep Both (0), because they must
    // leave the folder empty and the last one adds a file.
    for (int answer : {1, -1, 0}) {
        SCOPED_TRACE(answer);
        ScriptedUser user;
        user.answers = {{answer, ""}};
        const CommandOutcome saved = profiles::SaveEditedPreset(edited, "", user.Ask());
        ASSERT_EQ(user.asked.size(), 1u);
        EXPECT_EQ(user.asked[0].text, "A preset that comes with the program is named \"" + builtIn +
                                          "\". Keep both, the new one as \"" + builtIn + " (2)\"?");
        // No Replace here, unlike for a user preset's name: a built-in has no file in the user's
        // folder to write over.
        EXPECT_EQ(user.asked[0].buttons, (std::vector<std::string>{"Keep Both", "Cancel"}));
        EXPECT_EQ(saved.cancelled, answer != 0);
        EXPECT_EQ(saved.ok, answer == 0);
        EXPECT_EQ(Files().size(), answer == 0 ? 1u : 0u);
        if (answer == 0) {
            // The path to select once the catalogue has been read again, as ReloadUserPresets
            // takes it.
            EXPECT_EQ(saved.choose, saved.path);
            EXPECT_EQ(Read(saved.path).name, builtIn + " (2)");
        }
    }
}

}  // namespace
