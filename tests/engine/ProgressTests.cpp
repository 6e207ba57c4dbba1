// The engine's progress lines as the runner reads them: each on a line of its own, in
// the shared form, rising to where the output ends, never faster than the agreed rate
// and never after the final line.
#include "EngineProtocol.h"
#include "EngineTestSupport.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>

using namespace enginetest;

namespace {

constexpr double kSourceSeconds = 4.0;

TEST(EngineProgress, ReportsHowFarTheOutputGotOfTheSourcesLength)
{
    testsupport::TempDir dir;
    const std::string clip = dir / "clip.mp4";
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=" + std::to_string(kSourceSeconds), "-f",
            "lavfi", "-i", "sine=frequency=440:duration=" + std::to_string(kSourceSeconds), "-c:v", "libx264",
            "-pix_fmt", "yuv420p", "-c:a", "aac", "-movflags", "+faststart", clip});
    // The same cut in half on disk: its header still declares the whole length.
    const std::string cut = dir / "cut.mp4";
    const std::string bytes = testsupport::ReadFile(clip);
    testsupport::WriteFile(cut, bytes.substr(0, bytes.size() / 2));
    const double length = Probe(clip).duration;
    ASSERT_NEAR(length, kSourceSeconds, 0.1);

    struct Case {
        const char* what;
        std::string source;
        std::vector<std::string> options;  // between the input and the output path
        const char* name;
        const char* lastLine;
    };
    const Case cases[] = {
        {"H.264 in MP4", clip, {"-f", "mp4", "-vcodec", "libx264", "-acodec", "aac"}, "out.mp4", "cfengine: wrote "},
        {"H.263 with AMR-NB in 3GP (two ffmpeg runs and the engine's encoder)",
         clip,
         {"-s", "176x144", "-f", "3gp", "-vcodec", "h263", "-acodec", "libopencore_amrnb", "-ar", "8000", "-ac", "1"},
         "out.3gp",
         "cfengine: wrote "},
        {"sound only", clip, {"-vn", "-f", "mp3", "-acodec", "libmp3lame", "-ab", "128k"}, "out.mp3",
         "cfengine: wrote "},
        {"source cut short on disk (a read-through run follows)", cut, {"-f", "mp4", "-vcodec", "libx264"},
         "cut-out.mp4", "cfengine: warning: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Read at its own pace, the source takes its length in wall time to convert,
        // whatever the machine's speed: long enough for several lines.
        std::vector<std::string> args = {"-re", "-i", c.source};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const std::string out = dir / c.name;
        args.push_back(out);
        const auto started = std::chrono::steady_clock::now();
        const EngineResult r = RunEngine(args);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.lastLine.compare(0, std::strlen(c.lastLine), c.lastLine), 0) << r.lastLine;

        const EngineLines lines = ReadEngineLines(r.err);
        EXPECT_TRUE(lines.malformed.empty()) << lines.malformed.front();
        EXPECT_FALSE(lines.progressAfterFinal) << r.err;
        ASSERT_GE(lines.progress.size(), 3u) << r.err;
        for (size_t i = 0; i < lines.progress.size(); ++i) {
            SCOPED_TRACE("line " + std::to_string(i));
            EXPECT_NEAR(lines.progress[i].total, length * 1000, 50) << "the source's declared length";
            if (i > 0) {
                EXPECT_GE(lines.progress[i].done, lines.progress[i - 1].done);
            }
        }
        // The last line says where the output ends: the whole source, or what the cut
        // one really holds.
        const double written = Probe(out).duration;
        EXPECT_NEAR(lines.progress.back().done, written * 1000, 300);
        if (c.source == clip) {
            EXPECT_NEAR(lines.progress.back().done, length * 1000, 300);
        }
        EXPECT_LE(static_cast<double>(lines.progress.size()),
                  cfengine::protocol::kProgressPerSecond * std::ceil(wall))
            << "in " << wall << " s";
    }
}

}  // namespace
