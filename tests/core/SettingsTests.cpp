/*
 * Checks where the settings file and the default folders lie, how the lines of the file are read
 * and written, and what the user is told when a folder or the file cannot be used. The fixture
 * points the environment at a temporary home, while a fake platform records message boxes and
 * answers the folder chooser; the tests of plain reading and writing use string streams and no
 * disk. The wrappers give each call into app its own Notices and show them on the fake at once.
 * Boxes pile up until ClearBoxes, so the expected counts depend on the order of calls.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <pwd.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "base/PathServices.h"
#include "base/SettingsFile.h"
#include "conversion/OutputName.h"
#include "platform/Messages.h"
#include "support/FakePlatform.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {

using RecordedMessage = FakePlatform::Box;

// A home of its own: the data folder and the videos folder live in a temporary folder.
class SettingsTest : public ::testing::Test {
protected:
    // Has to stay the first member. The variables below are built from its path, members are
    // constructed in the order of declaration, and destruction in reverse order lets the folder
    // outlive them.
    TempDir home;
    ScopedEnv homeVar{"HOME", home.path()};
    ScopedEnv dataVar{"XDG_DATA_HOME", home / "data"};
    ScopedEnv configVar{"XDG_CONFIG_HOME", home / "config"};
    // Plays two parts: it records the boxes shown, and it hands out the folder set with
    // ChooseFolderNext when a test browses.
    FakePlatform messages;

    // Makes only the parent. The program's own folder inside it is left out on purpose, so that
    // tests can see when it is created and can put something else in its place.
    void SetUp() override { MakeFolder(home / "data"); }
    // Spelled out here instead of being asked from the code under test, so a change of the
    // location makes tests fail.
    std::string DataFolder() const { return home / "data/Brevonix Clipforge"; }
    std::string SettingsPath() const { return DataFolder() + "/settings.ini"; }
};

const RecordedMessage kEngineMissing = FakePlatform::Message(
    "Failed to load engine, error code -1003. Installation may be corrupted, please try to re-install Clipforge",
    "Clipforge");

// The calls as the window makes them: what they say is shown through the fake.
bool GetDataFilePath(app::DataFile kind, FakePlatform& messages, std::string& path)
{
    // The app functions only collect what they have to say. Showing it afterwards, even when the
    // call failed, is the job of the caller, and without that step no box would reach the fake.
    platform::Notices said;
    const bool found = app::GetDataFilePath(kind, path, said);
    platform::ShowNotices(messages, said);
    return found;
}
app::FolderSettings LoadSettings(FakePlatform& messages)
{
    platform::Notices said;
    app::FolderSettings loaded = app::LoadSettings(said);
    platform::ShowNotices(messages, said);
    return loaded;
}
bool SaveSettings(const app::FolderSettings& settings, FakePlatform& messages)
{
    platform::Notices said;
    const bool saved = app::SaveSettings(settings, said);
    platform::ShowNotices(messages, said);
    return saved;
}
// The same fake answers the chooser during the call and shows the notices after it. The settings
// are passed by reference because a chosen folder is stored in them.
bool BrowseForFolder(app::FolderSettings& settings, bool output, FakePlatform& fake, std::string& chosen)
{
    platform::Notices said;
    const bool taken = app::BrowseForFolder(settings, output, fake, said, chosen);
    platform::ShowNotices(fake, said);
    return taken;
}

// A folder that cannot be opened gives an empty list, just like an empty one. Hidden names are
// included, so a leftover temporary file that starts with a dot is found too. The order is
// whatever the system returns, so sort before comparing more than one name.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    // Closes the folder on every way out; the null check below is still needed, since readdir must
    // not be given a null pointer.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return names;
    while (dirent* entry = ::readdir(dir.get()))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
            names.push_back(entry->d_name);
    return names;
}

}  // namespace

TEST_F(SettingsTest, FoldersComeFromTheUserDirectories)
{
    EXPECT_EQ(app::GetAppDataFolder(), home / "data");
    EXPECT_EQ(app::GetVideosFolder(), home / "Videos");
    EXPECT_FALSE(Exists(DataFolder()));  // looking it up creates nothing
}

TEST_F(SettingsTest, DataFilePathCreatesTheFolderAndChecksTheEngine)
{
    std::string path;
    EXPECT_TRUE(GetDataFilePath(app::DataFile::Settings, messages, path));
    EXPECT_EQ(path, SettingsPath());
    EXPECT_TRUE(Exists(DataFolder()));
    EXPECT_FALSE(Exists(SettingsPath()));  // need not exist

    // A marker value: on failure the caller's string must stay untouched, not be emptied or set to
    // the path that was not found.
    path = "unchanged";
    EXPECT_FALSE(GetDataFilePath(app::DataFile::Engine, messages, path));
    EXPECT_EQ(path, "unchanged");
    // One box after two calls shows that the successful settings lookup before it said nothing.
    EXPECT_EQ(messages.Boxes(), std::vector<RecordedMessage>{kEngineMissing});

    WriteFile(DataFolder() + "/cfengine", "#!/bin/sh\n");
    EXPECT_TRUE(GetDataFilePath(app::DataFile::Engine, messages, path));
    EXPECT_EQ(path, DataFolder() + "/cfengine");
    EXPECT_EQ(messages.Boxes().size(), 1u);

    // Deleted while running: made again on the next call, and then the engine is missing.
    RunProgram({"rm", "-rf", "--", DataFolder()});
    EXPECT_FALSE(GetDataFilePath(app::DataFile::Engine, messages, path));
    EXPECT_TRUE(Exists(DataFolder()));
    EXPECT_EQ(messages.Boxes().back(), kEngineMissing);
}

TEST_F(SettingsTest, WhatStandsWhereTheDataFolderShouldBeIsNamed)
{
    struct Case {
        const char* what;
        // Puts the obstacle at the given path. The path must be free, which holds because the
        // fixture does not create the data folder and the loop removes each obstacle at its end.
        std::function<void(const std::string&)> make;
        const char* kind;
    };
    const Case cases[] = {
        {"a regular file", [](const std::string& path) { WriteFile(path, "not a folder"); }, "a regular file"},
        {"a named pipe", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); }, "a named pipe"},
        {"a link that leads nowhere", [&](const std::string& path) { ::symlink((home / "gone").c_str(), path.c_str()); },
         "a symbolic link that leads nowhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.ClearBoxes();
        c.make(DataFolder());
        std::string path;
        EXPECT_FALSE(GetDataFilePath(app::DataFile::Settings, messages, path));
        EXPECT_FALSE(GetDataFilePath(app::DataFile::Engine, messages, path));
        const RecordedMessage said = FakePlatform::Message(
            "Failed to create data folder\n" + DataFolder() + ": " + c.kind +
                " stands where the folder should be; move it away or remove it, then try again",
            "Brevonix Clipforge");
        // The same box twice, once for each call: the engine lookup stops at the folder and does
        // not go on to complain about a missing engine.
        EXPECT_EQ(messages.Boxes(), (std::vector<RecordedMessage>{said, said}));
        struct stat info;
        // It has to be lstat, which looks at the link itself; stat would follow the dangling link
        // and fail although the link is still there.
        EXPECT_EQ(::lstat(DataFolder().c_str(), &info), 0) << "it is left where it is";
        ::unlink(DataFolder().c_str());
    }

    // A link to a folder is a folder.
    MakeFolder(home / "elsewhere");
    ::symlink((home / "elsewhere").c_str(), DataFolder().c_str());
    messages.ClearBoxes();
    std::string path;
    EXPECT_TRUE(GetDataFilePath(app::DataFile::Settings, messages, path));
    EXPECT_TRUE(messages.Boxes().empty());
}

TEST_F(SettingsTest, DataFolderOfANewAccountIsMadeWithItsParents)
{
    // Replaces the fixture's value until the end of the test. None of the three levels below the
    // temporary home exists yet, so creating just the last folder would not be enough.
    ScopedEnv fresh("XDG_DATA_HOME", home / "new/.local/share");
    std::string path;
    EXPECT_TRUE(GetDataFilePath(app::DataFile::Settings, messages, path));
    EXPECT_EQ(path, home / "new/.local/share/Brevonix Clipforge/settings.ini");
    EXPECT_TRUE(Exists(home / "new/.local/share/Brevonix Clipforge"));
    EXPECT_TRUE(messages.Boxes().empty());
}

TEST_F(SettingsTest, DataFolderThatCannotBeMadeIsNamedWithTheReason)
{
    WriteFile(home / "blocked", "a file");
    MakeFolder(home / "locked");
    ::chmod((home / "locked").c_str(), 0555);
    struct Case {
        const char* what;
        std::string dataHome;
        const char* reason;
    };
    const Case cases[] = {
        {"a plain file where a parent folder should be", home / "blocked/parent", "Not a directory"},
        {"a parent nobody may write into", home / "locked/share", "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Permission bits do not hold root back, so this case would succeed there and the expected
        // message would be missing.
        if (c.reason == std::string("Permission denied") && ::geteuid() == 0)
            continue;  // root writes anywhere
        messages.ClearBoxes();
        // Lives for one round of the loop, so the next case starts from the fixture's value again.
        ScopedEnv nowhere("XDG_DATA_HOME", c.dataHome);
        std::string path;
        EXPECT_FALSE(GetDataFilePath(app::DataFile::Settings, messages, path));
        const RecordedMessage said = FakePlatform::Message(
            "Failed to create data folder\n" + c.dataHome + "/Brevonix Clipforge: " + c.reason, "Brevonix Clipforge");
        EXPECT_EQ(messages.Boxes(), std::vector<RecordedMessage>{said});
    }
    ::chmod((home / "locked").c_str(), 0755);

    // Every use of the data folder says so, and nothing is written.
    messages.ClearBoxes();
    ScopedEnv nowhere("XDG_DATA_HOME", home / "blocked/parent");
    std::string path;
    EXPECT_FALSE(GetDataFilePath(app::DataFile::Settings, messages, path));
    EXPECT_FALSE(GetDataFilePath(app::DataFile::Engine, messages, path));
    EXPECT_EQ(messages.Boxes().size(), 2u);

    // Loading keeps the defaults; saving writes nothing. Each reports once.
    const app::FolderSettings loaded = LoadSettings(messages);
    // The default output folder lies under the videos folder of the home, which does not depend on
    // the data folder, so loading still has something useful to return.
    EXPECT_EQ(loaded.outputFolder, home / "Videos/Brevonix Clipforge");
    EXPECT_FALSE(SaveSettings(loaded, messages));
    // Two boxes from the lookups above, one from loading and one from saving make four.
    EXPECT_EQ(messages.Boxes().size(), 4u);
    EXPECT_EQ(ReadFile(home / "blocked"), "a file");
}

TEST(ReadSettings, LinesAndKeys)
{
    const std::string longFolder(251, 'a');  // "savedir=" + 251 = 259 bytes: the longest line read
    // With the key this makes 8 + 252 = 260 bytes, one more than is read. In the case that uses
    // it, a reader that cut the line there and carried on would take the savedir=/injected behind
    // it for a line of its own.
    const std::string tooLong(252, 'b');
    struct Case {
        const char* name;
        std::string text;
        // A null pointer stands for longFolder, which is not a literal and so cannot be written
        // into the table directly.
        const char* output;
        const char* snapshot;
    };
    // The text with the NUL is given with its length of 18 bytes, since a plain literal would end
    // at the NUL and lose the rest. Blanks count everywhere: one before the key makes the line
    // unknown, one after the equals sign belongs to the value.
    const Case cases[] = {
        {"both, either order", "snapshotdir=/shots\nsavedir=/out\n", "/out", "/shots"},
        {"later line wins", "savedir=/one\nsavedir=/two\n", "/two", "S"},
        {"keys are case-sensitive", "SaveDir=/x\n savedir=/y\nSNAPSHOTDIR=/z\n", "O", "S"},
        {"empty value", "savedir=\n", "", "S"},
        {"no final line break", "savedir=/out", "/out", "S"},
        {"CR LF breaks", "savedir=/out\r\nsnapshotdir=/shots\r\n", "/out", "/shots"},
        {"value keeps blanks and =", "savedir= /a b=c \n", " /a b=c ", "S"},
        {"other lines ignored", "[section]\n\nfoo=bar\nsavedir=/out\n", "/out", "S"},
        {"259-byte line is read", "savedir=" + longFolder + "\n", nullptr, "S"},
        {"longer line is skipped whole", "savedir=/kept\nsavedir=" + tooLong + "savedir=/injected\nsnapshotdir=/s\n",
         "/kept", "/s"},
        {"NUL ends the value", std::string("savedir=/out\0junk\n", 18), "/out", "S"},
        {"empty file", "", "O", "S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The letters show which folders were left alone: a key that is not recognised must keep
        // the value that was there before, while an empty value replaces it.
        app::FolderSettings settings{"O", "S"};
        std::istringstream in(c.text);
        app::ReadSettings(in, settings);
        EXPECT_EQ(settings.outputFolder, c.output ? std::string(c.output) : longFolder);
        EXPECT_EQ(settings.snapshotFolder, c.snapshot);
    }
}

TEST_F(SettingsTest, LoadUsesDefaultsThenTheFile)
{
    // This first load, with no file present, also makes the data folder into which the file is
    // written further down.
    app::FolderSettings loaded = LoadSettings(messages);
    EXPECT_EQ(loaded.outputFolder, home / "Videos/Brevonix Clipforge");
    EXPECT_EQ(loaded.snapshotFolder, loaded.outputFolder);
    EXPECT_TRUE(Exists(home / "Videos/Brevonix Clipforge"));

    // Names only one of the two folders, to show that the snapshot folder no longer follows the
    // output folder once it has a line, and that the output folder keeps its default.
    WriteFile(SettingsPath(), "snapshotdir=/shots\n");
    loaded = LoadSettings(messages);
    EXPECT_EQ(loaded.outputFolder, home / "Videos/Brevonix Clipforge");
    EXPECT_EQ(loaded.snapshotFolder, "/shots");
    EXPECT_TRUE(messages.Boxes().empty());
}

TEST_F(SettingsTest, UnusableStoredFoldersLeaveTheDefaults)
{
    const std::string defaultFolder = home / "Videos/Brevonix Clipforge";
    struct Case {
        const char* what;
        std::string text;
        std::string output, snapshot;
    };
    // A stored folder must be absolute or empty, and each of the two is judged by itself. The last
    // line for a key decides even if it is unusable: /good followed by bad ends in the default
    // folder, not in /good.
    const Case cases[] = {
        {"relative output folder", "savedir=out\nsnapshotdir=/shots\n", defaultFolder, "/shots"},
        {"dot", "savedir=.\nsnapshotdir=..\n", defaultFolder, defaultFolder},
        {"home shorthand is not expanded", "savedir=~/Videos\n", defaultFolder, defaultFolder},
        {"leading blank", "savedir= /out\n", defaultFolder, defaultFolder},
        {"relative snapshot folder", "savedir=/out\nsnapshotdir=shots/new\n", "/out", defaultFolder},
        {"absolute folders are taken, existing or not", "savedir=/no/such\nsnapshotdir=/\n", "/no/such", "/"},
        {"an empty one is taken (Convert then asks for a folder)", "savedir=\n", "", defaultFolder},
        {"a relative line does not undo an earlier good one", "savedir=/good\nsavedir=bad\n", defaultFolder,
         defaultFolder},
    };
    MakeFolder(DataFolder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(SettingsPath(), c.text);
        const app::FolderSettings loaded = LoadSettings(messages);
        EXPECT_EQ(loaded.outputFolder, c.output);
        EXPECT_EQ(loaded.snapshotFolder, c.snapshot);
    }
    // Unusable folders are replaced by the defaults without a word to the user.
    EXPECT_TRUE(messages.Boxes().empty());
}

TEST_F(SettingsTest, DefaultFallsBackToTheVideosFolder)
{
    // A file where the default folder would go: the videos folder itself is used.
    MakeFolder(home / "Videos");
    WriteFile(home / "Videos/Brevonix Clipforge", "x");
    EXPECT_EQ(LoadSettings(messages).outputFolder, home / "Videos");
}

TEST_F(SettingsTest, UnreadableFileEndsReading)
{
    MakeFolder(DataFolder());
    MakeFolder(SettingsPath());  // exists but cannot be read as a file
    const app::FolderSettings loaded = LoadSettings(messages);
    EXPECT_EQ(loaded.outputFolder, home / "Videos/Brevonix Clipforge");
}

TEST_F(SettingsTest, ASettingsFileThatIsNoRegularFileIsNamedAndLeftAlone)
{
    MakeFolder(DataFolder());
    struct Case {
        const char* what;
        // Makes the obstacle at the settings path, which is free at the start of each round
        // because the loop removes it at the end.
        std::function<void()> make;
        std::string problem;
    };
    const Case cases[] = {
        {"a named pipe", [&] { ::mkfifo(SettingsPath().c_str(), 0600); },
         SettingsPath() + " is a named pipe, not a regular file"},
        {"a folder", [&] { MakeFolder(SettingsPath()); }, SettingsPath() + " is a folder, not a regular file"},
        {"a socket",
         [&] {
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // Copies at most one byte less than the field holds; the address was zeroed, so the
             // path stays terminated.
             SettingsPath().copy(address.sun_path, sizeof address.sun_path - 1);
             // Binding creates the socket's entry in the folder, and the entry remains after the
             // descriptor is closed.
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
             ::close(fd);
         },
         SettingsPath() + " is a socket, not a regular file"},
        {"a link that leads nowhere", [&] { ::symlink((home / "gone").c_str(), SettingsPath().c_str()); },
         SettingsPath() + " is a symbolic link that leads nowhere, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.ClearBoxes();
        c.make();
        // Should the open wait on the pipe, a writer comes after 10 s and ends the wait
        // with nothing read: the test fails then instead of hanging.
        std::atomic<bool> loaded{false};
        // Waits in 200 steps of 50 ms, which makes the 10 seconds, and looks at the flag after
        // each step so that it ends soon after a load that did not block.
        std::thread unblock([&] {
            for (int i = 0; i < 200 && !loaded; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!loaded) {
                // Opening without waiting matters: with no reader at the pipe the call fails at
                // once instead of hanging this thread too. With a reader waiting it succeeds,
                // which releases the reader, and closing then gives it the end of the file.
                const int fd = ::open(SettingsPath().c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
        });
        app::FolderSettings settings = LoadSettings(messages);
        // Has to be set before the join, or every round would take the full 10 seconds.
        loaded = true;
        unblock.join();
        EXPECT_EQ(settings.outputFolder, home / "Videos/Brevonix Clipforge");
        EXPECT_EQ(messages.Texts(), std::vector<std::string>{std::string(app::kSettingsIgnoredText) + c.problem + "."});

        // Choosing a folder takes it, says nothing more, and leaves the thing where it is.
        struct stat before, after;
        ASSERT_EQ(::lstat(SettingsPath().c_str(), &before), 0);
        messages.ChooseFolderNext(home / "chosen");
        std::string chosen;
        // Succeeds although the choice cannot be stored: the folder counts for this session in any
        // case.
        EXPECT_TRUE(BrowseForFolder(settings, true, messages, chosen));
        EXPECT_EQ(settings.outputFolder, home / "chosen");
        // Still the one text from loading. The problem was already reported there, so the failed
        // save must not report it again.
        EXPECT_EQ(messages.Texts().size(), 1u);
        ASSERT_EQ(::lstat(SettingsPath().c_str(), &after), 0);
        // The same inode and mode mean that the entry was not removed and made anew, which a save
        // by renaming a new file over it would have done.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(FolderEntries(DataFolder()), std::vector<std::string>{"settings.ini"});
        // Removes recursively because one of the obstacles is a folder.
        RunProgram({"rm", "-rf", "--", SettingsPath()});
    }
}

TEST_F(SettingsTest, AFolderThatCannotBeRememberedIsSaidOnce)
{
    struct Case {
        const char* what;
        // Runs after a clean load, so the obstacle appears only between loading and saving.
        std::function<void()> block;
        std::string problem;
        bool needsUser;  // root writes anywhere
    };
    const Case cases[] = {
        {"something came at the file's name", [&] { MakeFolder(SettingsPath()); },
         SettingsPath() + " is a folder, not a regular file", false},
        {"a read-only data folder", [&] { ::chmod(DataFolder().c_str(), 0555); },
         "the data folder cannot be written to: " + DataFolder() + ": Permission denied", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsUser && ::geteuid() == 0)
            continue;
        // Gives each case a fresh start; the load that follows makes the folder again.
        RunProgram({"rm", "-rf", "--", DataFolder()});
        messages.ClearBoxes();
        app::FolderSettings settings = LoadSettings(messages);
        // The load must have been silent, otherwise the single message expected at the end could
        // have come from there.
        ASSERT_TRUE(messages.Boxes().empty());
        c.block();
        // Two folders for two purposes make four choices that cannot be stored, yet only one
        // message may come. The wrapper uses new Notices for each call, so that object cannot be
        // what remembers that the message was given.
        for (const char* folder : {"/one", "/two"}) {
            for (bool output : {true, false}) {
                messages.ChooseFolderNext(folder);
                std::string chosen;
                EXPECT_TRUE(BrowseForFolder(settings, output, messages, chosen));
                EXPECT_EQ(chosen, folder);
            }
        }
        EXPECT_EQ(settings.outputFolder, "/two");
        EXPECT_EQ(settings.snapshotFolder, "/two");
        EXPECT_EQ(messages.Texts(), std::vector<std::string>{std::string(app::kNotRememberedText) + c.problem + "."});
        ::chmod(DataFolder().c_str(), 0755);
    }
}

TEST(UserFoldersTest, RelativeXdgFoldersAreIgnoredAndAMissingHomeComesFromThePasswordDatabase)
{
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    // Copied at once, because a later password lookup may overwrite the storage that getpwuid
    // returned.
    const std::string ownHome = user->pw_dir;
    struct Case {
        const char* name;
        const char* value;     // nullptr: unset
        const char* expected;  // nullptr: unset afterwards
    };
    // In the two lists each entry is judged by itself: /usr/share:share:/opt/share: loses the
    // relative entry and the empty one at the end. When nothing is left, as with etc:xdg, the
    // variable is removed. A folder variable that is set but empty stays as it is.
    const Case cases[] = {
        {"XDG_DATA_HOME", "data", nullptr},
        {"XDG_CONFIG_HOME", "./config", nullptr},
        {"XDG_CACHE_HOME", "/abs/cache", "/abs/cache"},
        {"XDG_STATE_HOME", "", ""},
        {"XDG_RUNTIME_DIR", "run", nullptr},
        {"XDG_DATA_DIRS", "/usr/share:share:/opt/share:", "/usr/share:/opt/share"},
        {"XDG_CONFIG_DIRS", "etc:xdg", nullptr},
        {"HOME", nullptr, ownHome.c_str()},
    };
    std::vector<std::unique_ptr<ScopedEnv>> restore;
    for (const Case& c : cases) {
        // Made before the variable is changed by hand below, so it can hold the value from before
        // the test; the vector keeps all of them alive to the end.
        restore.push_back(std::make_unique<ScopedEnv>(c.name, ""));
        if (c.value)
            ::setenv(c.name, c.value, 1);
        else
            ::unsetenv(c.name);
    }
    app::IgnoreInvalidUserFolders();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* now = std::getenv(c.name);
        if (c.expected)
            EXPECT_STREQ(now, c.expected);
        else
            EXPECT_EQ(now, nullptr) << now;
    }
    EXPECT_EQ(app::GetVideosFolder(), ownHome + "/Videos");
    // Follows from the cleaning above: the relative data folder was dropped, so the usual place
    // below the home is used, and the home itself came from the password database.
    EXPECT_EQ(app::GetAppDataFolder(), ownHome + "/.local/share");

    // A home that is set but empty or relative must be replaced as well, not just one that is
    // missing.
    for (const char* home : {"", "relative/home"}) {
        SCOPED_TRACE(home);
        ::setenv("HOME", home, 1);
        app::IgnoreInvalidUserFolders();
        EXPECT_STREQ(std::getenv("HOME"), ownHome.c_str());
    }
}

TEST(ReadSettings, JobsIsANumberFromOneUpAndIsKeptWhenSaved)
{
    struct Case {
        const char* text;
        int jobs;  // 0: not set, one per processor
    };
    // Accepts 1 to 64 in plain digits, with no sign, blank or trailing text. A bad value resets
    // the setting instead of being skipped, so jobs=3 followed by jobs=abc ends at 0. The number
    // of 20 digits does not fit in 64 bits and must not wrap round into the range.
    const Case cases[] = {
        {"jobs=2\n", 2},   {"jobs=1\r\n", 1}, {"jobs=64\n", 64}, {"jobs=65\n", 0},
        {"jobs=0\n", 0},   {"jobs=\n", 0},     {"jobs=-1\n", 0},  {"jobs= 2\n", 0},
        {"jobs=2x\n", 0},  {"Jobs=2\n", 0},    {"jobs=3\njobs=abc\n", 0},
        {"jobs=99999999999999999999\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        app::FolderSettings settings{"/out", "/shots"};
        std::istringstream in(c.text);
        app::ReadSettings(in, settings);
        EXPECT_EQ(settings.jobs, c.jobs);
        // Written back only when set, beside the two folder lines.
        app::FolderSettings again;
        std::istringstream written(app::SettingsText(settings));
        app::ReadSettings(written, again);
        EXPECT_EQ(again.jobs, c.jobs);
        // The line is written exactly when a number is set, so the default of one job per
        // processor leaves no trace in the file.
        EXPECT_EQ(app::SettingsText(settings).find("jobs=") != std::string::npos, c.jobs > 0);
    }
}

TEST(ReadSettings, LoudnessIsANamedTargetOrLufsInRangeAndIsKeptWhenSaved)
{
    struct Case {
        const char* text;
        double loudness;  // 0: not set, the sound as it comes
        const char* written;
    };
    // The names stand for -23, -16 and -14 LUFS and are case-sensitive. Saving prefers the name:
    // -16 given as a number comes back as podcast, while -18.5 has no name and stays a number. A
    // bad line also cancels a good one before it.
    const Case cases[] = {
        {"loudness=broadcast\n", -23, "loudness=broadcast\n"}, {"loudness=podcast\r\n", -16, "loudness=podcast\n"},
        {"loudness=music\n", -14, "loudness=music\n"},         {"loudness=-18.5\n", -18.5, "loudness=-18.5\n"},
        {"loudness=-16\n", -16, "loudness=podcast\n"},         {"loudness=-4\n", 0, ""},
        {"loudness=Music\n", 0, ""},                            {"loudness=\n", 0, ""},
        {"loudness=music\nloudness=loud\n", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        app::FolderSettings settings{"/out", "/shots"};
        std::istringstream in(c.text);
        app::ReadSettings(in, settings);
        EXPECT_EQ(settings.loudness, c.loudness);
        // Compares the whole text, so a stray line or a changed order of the lines would show as
        // well.
        EXPECT_EQ(app::SettingsText(settings), std::string("savedir=/out\nsnapshotdir=/shots\n") + c.written);
    }
}

// jobs= is the user's: read with the folders, and still there after a folder is chosen.

TEST(ReadSettings, KindsIsOneOfThreeWordsAndIsWrittenOnlyWhenNotAll)
{
    struct Case {
        const char* text;
        app::MediaKinds kinds;
    };
    // A word that is not known exactly, by case and without blanks, means all. That also holds
    // after a good line: audio followed by films ends at all, not at audio.
    const Case cases[] = {
        {"kinds=video\n", app::MediaKinds::Video}, {"kinds=audio\r\n", app::MediaKinds::Audio},
        {"kinds=all\n", app::MediaKinds::All},     {"kinds=Video\n", app::MediaKinds::All},
        {"kinds= audio\n", app::MediaKinds::All},  {"kinds=audio\nkinds=films\n", app::MediaKinds::All},
        {"Kinds=video\n", app::MediaKinds::All},   {"jobs=2\nkinds=video\n", app::MediaKinds::Video},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        app::FolderSettings settings{"/out", "/shots"};
        std::istringstream in(c.text);
        app::ReadSettings(in, settings);
        EXPECT_EQ(settings.kinds, c.kinds);
        app::FolderSettings again;
        std::istringstream written(app::SettingsText(settings));
        app::ReadSettings(written, again);
        EXPECT_EQ(again.kinds, c.kinds);
        // All is the default, so leaving its line out loses nothing when the file is read again.
        EXPECT_EQ(app::SettingsText(settings).find("kinds=") != std::string::npos, c.kinds != app::MediaKinds::All);
    }
}

// jobs= is the user's: read with the folders, and still there after a folder is chosen.


TEST_F(SettingsTest, JobsFromTheFileIsLoadedAndSurvivesChoosingAFolder)
{
    MakeFolder(DataFolder());
    MakeFolder(home / "chosen");
    // All three values differ from the defaults, so anything the save forgets to carry over shows
    // in the comparison of the whole file.
    WriteFile(SettingsPath(), "savedir=/old\nsnapshotdir=/old-shots\njobs=2\n");
    app::FolderSettings settings = LoadSettings(messages);
    EXPECT_EQ(settings.jobs, 2);
    messages.ChooseFolderNext(home / "chosen");
    std::string chosen;
    ASSERT_TRUE(BrowseForFolder(settings, true, messages, chosen));
    // Choosing a folder rewrites the whole file from the settings in memory; only the output
    // folder may change.
    EXPECT_EQ(ReadFile(SettingsPath()), "savedir=" + home / "chosen" + "\nsnapshotdir=/old-shots\njobs=2\n");
    EXPECT_EQ(LoadSettings(messages).jobs, 2);
    EXPECT_TRUE(messages.Boxes().empty());
}

TEST_F(SettingsTest, SaveWritesBothLinesAndRoundTrips)
{
    WriteFile(home / "data/keep", "");
    MakeFolder(DataFolder());
    WriteFile(SettingsPath(), "savedir=/old\nsnapshotdir=/old-shots\nextra line that goes\n");
    // A blank inside a path and the bare root folder both have to survive the way through the
    // file.
    const app::FolderSettings settings{"/media/out dir", "/"};
    ASSERT_TRUE(SaveSettings(settings, messages));
    // Saving does not edit the old file: the text is made from the settings alone, so a line the
    // program does not know is lost.
    EXPECT_EQ(ReadFile(SettingsPath()), "savedir=/media/out dir\nsnapshotdir=/\n");
    EXPECT_EQ(FolderEntries(DataFolder()), std::vector<std::string>{"settings.ini"});  // no temporary left

    const app::FolderSettings loaded = LoadSettings(messages);
    EXPECT_EQ(loaded.outputFolder, settings.outputFolder);
    EXPECT_EQ(loaded.snapshotFolder, settings.snapshotFolder);
    EXPECT_TRUE(messages.Boxes().empty());
}

TEST_F(SettingsTest, SaveThatCannotReplaceTheFileLeavesEverythingAsItWas)
{
    MakeFolder(DataFolder());
    MakeFolder(SettingsPath());
    // A folder with something in it cannot be replaced by renaming a file over it, so the save has
    // to fail, and the entry shows whether anything inside was touched.
    WriteFile(SettingsPath() + "/inside", "untouched");
    EXPECT_FALSE(SaveSettings({"/out", "/shots"}, messages));
    EXPECT_EQ(ReadFile(SettingsPath() + "/inside"), "untouched");
    EXPECT_EQ(FolderEntries(DataFolder()), std::vector<std::string>{"settings.ini"});
    // Saving reports the failure only through its result; the message that a folder cannot be
    // remembered comes when the user chooses one.
    EXPECT_TRUE(messages.Boxes().empty());  // not reported
}

TEST_F(SettingsTest, FolderWithALineBreakIsNotWritten)
{
    MakeFolder(DataFolder());
    WriteFile(SettingsPath(), "savedir=/out\nsnapshotdir=/shots\n");
    // Written as it is, this value would split into two lines, so reading it back would give the
    // output folder /evil and a second snapshotdir line. The save refuses the whole write, and the
    // old file stays complete.
    EXPECT_FALSE(SaveSettings({"/evil\nsnapshotdir=/elsewhere", "/shots"}, messages));
    EXPECT_EQ(ReadFile(SettingsPath()), "savedir=/out\nsnapshotdir=/shots\n");
}

TEST(ReadSettings, NamingLinesGoBackAndForth)
{
    app::FolderSettings written{"/out", "/shots"};
    // Contains blanks, a colon and an equals sign, so it comes back whole only if the line is
    // split at its first equals sign and nothing is trimmed.
    written.nameTemplate = "{date}/{counter:3} {name} = {preset}";
    written.besideSource = true;
    const std::string text = app::SettingsText(written);
    // The line breaks on both sides make this a test for the whole line, not just for a part of
    // one.
    EXPECT_NE(text.find("\nnametemplate={date}/{counter:3} {name} = {preset}\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nbesidesource=1\n"), std::string::npos) << text;
    app::FolderSettings read;
    std::istringstream in(text);
    app::ReadSettings(in, read);
    EXPECT_EQ(read.nameTemplate, written.nameTemplate);
    EXPECT_TRUE(read.besideSource);
    // Not set: no line, and a file without them keeps the defaults.
    EXPECT_EQ(app::SettingsText(app::FolderSettings{"/out", "/shots"}), "savedir=/out\nsnapshotdir=/shots\n");
    // The longest template fits in a line that is read back; anything but 1 is no choice.
    app::FolderSettings longest{"/out", "/shots"};
    // The key with its equals sign takes 13 of the 259 bytes a line may have, so kMaxNameTemplate
    // must not go above 246, or a saved template would be skipped on reading.
    longest.nameTemplate = std::string(kMaxNameTemplate, 'n');
    std::istringstream back(app::SettingsText(longest) + "besidesource=yes\n");
    // Reads into the settings filled above, where besideSource is already true. The value yes must
    // therefore switch it off, not merely fail to switch it on.
    app::ReadSettings(back, read);
    EXPECT_EQ(read.nameTemplate, longest.nameTemplate);
    EXPECT_FALSE(read.besideSource);
}

TEST_F(SettingsTest, LoadTakesTheNamingFromTheFile)
{
    LoadSettings(messages);  // makes the data folder
    WriteFile(SettingsPath(), "savedir=/out\nnametemplate={date}/{name}\nbesidesource=1\n");
    const app::FolderSettings loaded = LoadSettings(messages);
    // The template is relative and is taken all the same: the demand for an absolute path applies
    // to the two folders, not to the naming.
    EXPECT_EQ(loaded.nameTemplate, "{date}/{name}");
    EXPECT_TRUE(loaded.besideSource);
    EXPECT_TRUE(messages.Boxes().empty());
}
