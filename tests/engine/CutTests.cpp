// A seek in the input and its length (-ss and -t before -i): the engine's progress counts
// the part, and the output is held against the part's length, on one run and on the
// two runs of AMR-NB.
#include "EngineTestSupport.h"

#include "Cut.h"
#include "Translation.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace enginetest;

namespace {

TEST(EngineCut, ProgressAndLengthFollowThePart)
{
    testsupport::TempDir dir;
    const std::string clip = dir / "clip.mp4";
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=6", "-f", "lavfi", "-i",
            "sine=frequency=440:duration=6", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-movflags",
            "+faststart", clip});
    // Cut in half on disk: its header still declares six seconds.
    const std::string cut = dir / "cut.mp4";
    const std::string bytes = testsupport::ReadFile(clip);
    testsupport::WriteFile(cut, bytes.substr(0, bytes.size() / 2));

    struct Case {
        const char* what;
        std::string source;
        std::vector<std::string> options;
        const char* name;
        double part;           // the seconds the part holds
        const char* lastLine;  // how the engine ends
    };
    const Case cases[] = {
        {"H.264", clip, {"-vcodec", "libx264", "-acodec", "aac"}, "out.mp4", 2.0, "cfengine: wrote "},
        {"H.263 with AMR-NB (two runs)",
         clip,
         {"-s", "176x144", "-f", "3gp", "-vcodec", "h263", "-acodec", "libopencore_amrnb", "-ar", "8000", "-ac", "1"},
         "out.3gp",
         2.0,
         "cfengine: wrote "},
        // Held against the part: the source ends inside it, which a read-through tells.
        {"a part the source cut short on disk does not hold", cut, {"-vcodec", "libx264"}, "cut-out.mp4", -1,
         "cfengine: warning: the source ends after "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"-ss", "2", "-t", c.part > 0 ? "2" : "3.5", "-i", c.source};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const std::string out = dir / c.name;
        args.push_back(out);
        const EngineResult r = RunEngine(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.lastLine.compare(0, std::strlen(c.lastLine), c.lastLine), 0) << r.lastLine;
        const EngineLines lines = ReadEngineLines(r.err);
        ASSERT_FALSE(lines.progress.empty()) << r.err;
        const double part = c.part > 0 ? c.part : 3.5;
        for (const Progress& p : lines.progress)
            EXPECT_NEAR(p.total, part * 1000, 1) << "the part's length, not the source's";
        if (c.part > 0) {
            EXPECT_NEAR(Probe(out).duration, c.part, 0.1);
            EXPECT_NEAR(lines.progress.back().done, c.part * 1000, 100);
        }
    }
}

TEST(EngineCut, OnlyAnInputsSeekAndLengthAreHeldAgainstThePart)
{
    const struct {
        std::vector<std::string> args;
        bool comparable;
        double seconds;  // of a 60-second input
    } cases[] = {
        {{"-i", "a.mp4", "out.mp4"}, true, 60},
        {{"-ss", "10", "-i", "a.mp4", "out.mp4"}, true, 50},
        {{"-ss", "10", "-t", "5", "-i", "a.mp4", "out.mp4"}, true, 5},
        {{"-t", "00:01:30", "-i", "a.mp4", "out.mp4"}, true, 60},
        {{"-i", "a.mp4", "-t", "5", "out.mp4"}, false, 5},
        {{"-i", "a.mp4", "-ss", "10", "-to", "20", "out.mp4"}, false, 10},
        {{"-sseof", "-5", "-i", "a.mp4", "out.mp4"}, false, 60},
    };
    for (const auto& c : cases) {
        cfengine::CommandLine cmd;
        std::string error;
        ASSERT_TRUE(cfengine::ParseCommandLine(c.args, cmd, error)) << error;
        SCOPED_TRACE(c.args.size());
        EXPECT_EQ(cfengine::LengthIsComparable(cmd), c.comparable);
        EXPECT_DOUBLE_EQ(cfengine::CutSeconds(cfengine::CutOf(cmd), 60), c.seconds);
    }
}

}  // namespace
