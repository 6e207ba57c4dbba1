// The snapshot run: the argument text the preview builds, split the way the system
// splits it, writes one 320x240 PNG of the frame at the requested second.
#include "EngineTestSupport.h"

#include "conversion/EngineArguments.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace {

// Both paths stand in quotes, so a blank in a folder name doesn't break the argument in two; a
// quote inside a path would. For second 2 the text starts with "-itsoffset -2", so the source's
// times move back by two seconds.
std::string SnapshotText(int seconds, const std::string& source, const std::string& out)
{
    return "-itsoffset -" + std::to_string(seconds) + "  -i \"" + source +
           "\" -vcodec png -vframes 1 -an -f rawvideo -s 320x240 \"" + out + "\"";
}

struct Rgb {
    int r, g, b;
};

// The colour at the picture's centre, decoded by ffmpeg.
Rgb CentreColour(const std::string& png, int width, int height)
{
    const auto r = testsupport::RunProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i",
                                            "file:" + png, "-f", "rawvideo", "-pix_fmt", "rgb24", "pipe:1"});
    // Three bytes a pixel and no padding between rows: for 320x240 this is (120 * 320 + 160) * 3 =
    // 115680, so at least 115683 bytes are needed.
    const size_t at = (static_cast<size_t>(height / 2) * width + width / 2) * 3;
    // The size check keeps the three reads below inside the buffer. The failure is recorded and
    // the test goes on with black.
    if (r.exitCode != 0 || r.out.size() < at + 3) {
        ADD_FAILURE() << "cannot decode " << png << ": " << r.err;
        return {0, 0, 0};
    }
    // Unsigned, because a plain char may be signed and would turn 255 into -1.
    const auto* p = reinterpret_cast<const unsigned char*>(r.out.data()) + at;
    return {p[0], p[1], p[2]};
}

// The caller makes sure that four bytes follow `at`. The bytes 00 00 01 40 give 1 after the third
// step and 1 * 256 + 64 = 320 after the fourth.
unsigned ReadBigEndian32(const std::string& s, size_t at)
{
    unsigned v = 0;
    for (size_t i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

class Snapshot : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One second each of red, green, blue and white, in a 16:9 frame so that the
        // snapshot's 320x240 is a real rescale.
        clip = dir / "colours.mp4";
        // In ffmpeg "lime" is the full 0,255,0; "green" is only half as bright. At 25 frames a
        // second each colour fills 25 frames, so second 2 is the first blue one.
        Ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=640x360:r=25:d=1", "-f", "lavfi", "-i",
                "color=c=lime:s=640x360:r=25:d=1", "-f", "lavfi", "-i", "color=c=blue:s=640x360:r=25:d=1", "-f",
                "lavfi", "-i", "color=c=white:s=640x360:r=25:d=1", "-filter_complex",
                "[0][1][2][3]concat=n=4:v=1:a=0,format=yuv420p", "-c:v", "libx264", clip});
    }
    testsupport::TempDir dir;
    std::string clip;
};

TEST_F(Snapshot, ShowsTheColourOfTheRequestedSecond)
{
    const struct {
        int second;
        Rgb expected;
    } cases[] = {{0, {255, 0, 0}}, {1, {0, 255, 0}}, {2, {0, 0, 255}}, {3, {255, 255, 255}}};

    for (const auto& c : cases) {
        SCOPED_TRACE("second " + std::to_string(c.second));
        const std::string out = dir / ("colours" + std::to_string(c.second) + ".png");
        const EngineResult r = RunEngine(SplitEngineArguments(SnapshotText(c.second, clip, out)));
        ASSERT_EQ(r.exitCode, 0) << r.err;

        // A bare PNG file (the raw container adds nothing) of 320 x 240.
        const std::string png = testsupport::ReadFile(out);
        // Signature 8, chunk length 4, "IHDR" 4, width 4 and height 4 make 24 bytes; the reads
        // below rely on them.
        ASSERT_GE(png.size(), 24u);
        EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
        EXPECT_EQ(png.compare(12, 4, "IHDR"), 0);
        EXPECT_EQ(ReadBigEndian32(png, 16), 320u);
        EXPECT_EQ(ReadBigEndian32(png, 20), 240u);
        // The name is followed by its four checksum bytes only, hence 8 from the end. A second
        // picture would put the first "IEND" earlier.
        EXPECT_EQ(png.find("IEND"), png.size() - 8) << "more than one picture in the file";

        const Rgb got = CentreColour(out, 320, 240);
        // The clip is lossy YUV, so the colours come back near the pure ones, not equal to them.
        EXPECT_NEAR(got.r, c.expected.r, 40);
        EXPECT_NEAR(got.g, c.expected.g, 40);
        EXPECT_NEAR(got.b, c.expected.b, 40);
    }
}

TEST_F(Snapshot, PastTheEndFailsWithoutLeavingAFile)
{
    const std::string out = dir / "late.png";
    // The clip lasts four seconds, so second 30 has no frame.
    const EngineResult r = RunEngine(SplitEngineArguments(SnapshotText(30, clip, out)));
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.lastLine.compare(0, 16, "cfengine: error:"), 0) << r.lastLine;
    EXPECT_FALSE(testsupport::Exists(out));
}

TEST_F(Snapshot, SoundOnlyFileFailsWithoutLeavingAFile)
{
    const std::string sound = dir / "sound.wav";
    Ffmpeg({"-f", "lavfi", "-i", "sine=duration=2", sound});
    const std::string out = dir / "sound.png";
    const EngineResult r = RunEngine(SplitEngineArguments(SnapshotText(1, sound, out)));
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.lastLine.compare(0, 16, "cfengine: error:"), 0) << r.lastLine;
    EXPECT_FALSE(testsupport::Exists(out));
}

}  // namespace
