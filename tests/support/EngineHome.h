#pragma once

// A test fixture for everything that runs the real engine: a home of its own (HOME and
// XDG_DATA_HOME point into a temporary folder) with cfengine linked into its data folder,
// an empty output folder, and the suite's clips: "a.mp4" (4:3, stereo, 1 s), "b.mkv"
// (16:9, mono, 1 s), "notes.txt" (not media), and on demand a 30-second "long.avi" for
// tests that stop a conversion while it runs. The test target defines CLIPFORGE_ENGINE.

#include <gtest/gtest.h>

#include <unistd.h>

#include "support/TestSupport.h"

namespace testsupport {

class EngineHomeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        clips = new TempDir;
        MakeClip(*clips / "a.mp4", 320, 240, 1.0, 2);
        MakeClip(*clips / "b.mkv", 320, 180, 1.0, 1);
        WriteFile(*clips / "notes.txt", "not a media file\n");
    }
    static void TearDownTestSuite()
    {
        delete clips;
        clips = nullptr;
    }
    static std::string LongClip()
    {
        const std::string path = *clips / "long.avi";
        if (!Exists(path))
            MakeClip(path, 640, 360, 30.0, 2);
        return path;
    }

    void SetUp() override
    {
        MakeFolder(home / "data");
        MakeFolder(DataFolder());
        MakeFolder(out);
        InstallEngine();
    }
    std::string DataFolder() const { return home / "data/Brevonix Clipforge"; }
    std::string EnginePath() const { return DataFolder() + "/cfengine"; }
    void InstallEngine() { ASSERT_EQ(::symlink(CLIPFORGE_ENGINE, EnginePath().c_str()), 0); }

    static inline TempDir* clips = nullptr;
    TempDir home;
    ScopedEnv homeVar{"HOME", home.path()};
    ScopedEnv dataVar{"XDG_DATA_HOME", home / "data"};
    ScopedEnv stateVar{"XDG_STATE_HOME", home / "state"};
    std::string out = home / "out";
};

}  // namespace testsupport
