// Folders read for their media: the extension first, then the probe; link cycles, a file
// reached twice, names in several scripts and the kinds asked for.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <iostream>
#include <mutex>

#include "sources/FolderLister.h"
#include "sources/FolderScan.h"
#include "sources/MediaInfoBinding.h"
#include "support/FolderTree.h"
#include "support/TestSupport.h"

using namespace testsupport;
using app::MediaKinds;

// Pins which files of a folder count as media, in three stages. Names alone are judged first,
// whatever the case of the extension; a dot in a folder's name or at the very end of a name
// doesn't count. A real tree is then scanned and each listed path probed, which drops what only
// looks like media by its name. Last, a FolderLister takes files and folders together and reports
// through a callback, whose results the test waits for under a mutex.
TEST(FolderScanTest, NamesAreMediaByTheirExtensionAndTheKindsAskedFor)
{
    struct Case {
        const char* name;
        bool all, video, audio;
    };
    const Case cases[] = {
        {"/a/clip.MKV", true, true, false}, {"song.Flac", true, false, true}, {"both.ogg", true, false, true},
        {"both.asf", true, true, true},     {"notes.txt", false, false, false}, {"archive.tar.gz", false, false, false},
        {"clip.mp4/inside", false, false, false}, {"noextension", false, false, false}, {"trailing.", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sources::HasMediaExtension(c.name, MediaKinds::All), c.all);
        EXPECT_EQ(sources::HasMediaExtension(c.name, MediaKinds::Video), c.video);
        EXPECT_EQ(sources::HasMediaExtension(c.name, MediaKinds::Audio), c.audio);
    }
}

// The locked folder adds to a counter of its own, and its hidden.mp4 shows up neither among the
// listed files nor among the skipped ones. As root the lock would have no effect, so the folder
// isn't made and the expected count is 0.
TEST(FolderScanTest, ATreeGivesItsMediaOnceThroughLinksAndCyclesAndTheProbeDropsTheRest)
{
    TempDir folder;
    const MixedTree tree(folder / "library");
    const bool canLock = ::geteuid() != 0;  // root reads any folder
    const std::string locked = tree.root + "/locked";
    if (canLock) {
        MakeFolder(locked);
        WriteFile(locked + "/hidden.mp4", "");
        ::chmod(locked.c_str(), 0);
    }

    struct Case {
        MediaKinds kinds;
        std::vector<std::string> listed;  // in byte order of the names, each file once
        std::size_t skipped;              // by name, before any probe
        std::vector<std::string> kept;    // after the probe
    };
    // The link comes first ("sub" sorts before "Ñandú café"), so the clip itself is the
    // second way to the same file, and left out.
    const Case cases[] = {
        {MediaKinds::All, {tree.empty, tree.fake, tree.link, tree.greek, tree.song}, 1, {tree.link, tree.greek, tree.song}},
        {MediaKinds::Video, {tree.fake, tree.link, tree.greek}, 3, {tree.link, tree.greek}},
        {MediaKinds::Audio, {tree.empty, tree.song}, 5, {tree.song}},
    };
    sources::CMediaInfoBinding binding(sources::CMediaInfoBinding::DefaultLibraryPath(), nullptr, std::cerr);
    for (const Case& c : cases) {
        SCOPED_TRACE(app::MediaKindsName(c.kinds));
        sources::FolderScan scan(c.kinds);
        const std::vector<std::string> listed = scan.List(tree.root + "/");
        EXPECT_EQ(listed, c.listed);
        // With Audio the 5 are the one file that no kind takes plus fake, link, greek and the clip
        // under its own name: a name is refused before the scan notices that two paths lead to one
        // file. With Video the clip's second path is left out as a duplicate and not counted,
        // which leaves 1 plus the two sound names, 3.
        EXPECT_EQ(scan.Skipped(), c.skipped);
        EXPECT_EQ(scan.Unreadable(), canLock ? 1u : 0u);

        std::vector<std::string> kept;
        for (const std::string& path : listed) {
            sources::ProbeFacts facts;
            // Stays false if the binding never calls back; such a file then counts as dropped.
            bool described = false;
            binding.ProbeSource(path, [&](const std::string&, const sources::ProbeFacts& probed) {
                facts = probed;
                described = true;
            });
            if (described && sources::KeepsFoundFile(path, facts, c.kinds))
                kept.push_back(path);
        }
        EXPECT_EQ(kept, c.kept);
    }
    // Mode 0 keeps anyone but root from emptying the folder, so access is given back before
    // TempDir goes out of scope.
    if (canLock)
        ::chmod(locked.c_str(), 0700);
}

// A folder without media is handed over itself, with an empty root like a file given directly,
// while files found in a folder carry that folder as their root. A file given twice is handed over
// twice.
TEST(FolderScanTest, TheListerKeepsTheGivenOrderAndListsAFolderWithoutMediaAsItIs)
{
    TempDir folder;
    const MixedTree tree(folder / "library");
    const std::string bare = folder / "bare";
    MakeFolder(bare);
    WriteFile(bare + "/readme.txt", "");
    const std::string single = folder / "single.mp4";
    WriteFile(single, "");

    // Declared before the lister, so that everything its callback captures by reference outlives
    // it.
    std::mutex lock;
    std::condition_variable done;
    std::vector<std::pair<std::string, std::string>> handed;  // (file, root)
    std::size_t skipped = 0;
    bool finished = false;
    sources::FolderLister lister([&](sources::ListedFiles files) {
        std::lock_guard<std::mutex> guard(lock);
        for (const std::string& file : files.files)
            handed.emplace_back(file, files.root);
        if (files.addDone) {
            skipped = files.skipped;
            finished = true;
            done.notify_all();
        }
    });
    lister.Queue({single, tree.root + "/日本語", bare, single}, MediaKinds::All);
    // Declared after the lister and so released before the lister is destroyed: a callback still
    // waiting for the lock can get it, even when the wait below times out.
    std::unique_lock<std::mutex> guard(lock);
    ASSERT_TRUE(done.wait_for(guard, std::chrono::seconds(30), [&] { return finished; }));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {single, ""}, {tree.song, tree.root + "/日本語"}, {bare, ""}, {single, ""}};
    EXPECT_EQ(handed, expected);
    EXPECT_EQ(skipped, 1u);
}
