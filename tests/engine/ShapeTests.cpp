// A phone clip filmed upright (a landscape frame with a display rotation) through a device
// preset and the shelf, from the argument text clipforge-cli gives it to what ffprobe
// reads back: the picture stays upright, with bars in a device's landscape frame.
#include "EngineTestSupport.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace enginetest;

namespace {

// The mean brightness of each column of a file's first picture.
std::vector<double> ColumnBrightness(const std::string& video, const std::string& rawPath, int width, int height)
{
    Ffmpeg({"-i", video, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", rawPath});
    const std::string pixels = testsupport::ReadFile(rawPath);
    std::vector<double> columns(width, 0.0);
    if (pixels.size() != static_cast<size_t>(width) * height)
        return {};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            columns[x] += static_cast<unsigned char>(pixels[static_cast<size_t>(y) * width + x]) / double(height);
    return columns;
}

}  // namespace

TEST(Shape, UprightPhoneClipStaysUprightInADeviceFrameAndOnTheShelf)
{
    testsupport::TempDir dir;
    const std::string lying = dir / "lying.mp4";
    const std::string upright = dir / "upright.mp4";
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=0.5", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=48000:duration=0.5", "-c:v", "libx264", "-preset", "ultrafast",
            "-pix_fmt", "yuv420p", "-c:a", "aac", lying});
    // Shown turned by 90 degrees: 1080 wide, 1920 high.
    Ffmpeg({"-i", lying, "-metadata:s:v:0", "rotate=270", "-c", "copy", upright});

    struct Case {
        int preset;
        int width, height;         // the frame written
        int pictureWidth;          // the columns the picture fills; the rest are bars
    };
    const Case cases[] = {
        {3, 640, 480, 270},       // iPhone H.264: a 4:3 device frame, bars left and right
        {1000, 1080, 1920, 1080}, // the shelf's H.264: the clip's own upright frame, whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("preset " + std::to_string(c.preset));
        const std::string outDir = dir / ("out" + std::to_string(c.preset));
        testsupport::MakeFolder(outDir);
        const std::vector<std::string> args = DryRunArguments({"--preset", std::to_string(c.preset)}, upright, outDir);
        ASSERT_FALSE(args.empty());
        const EngineResult run = RunEngine(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string output = args.back();
        const ProbeInfo info = Probe(output);
        ASSERT_TRUE(info.ok) << info.error;
        const StreamInfo* video = info.First("video");
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->width, c.width);
        EXPECT_EQ(video->height, c.height);

        const std::vector<double> columns =
            ColumnBrightness(output, dir / ("frame" + std::to_string(c.preset)), c.width, c.height);
        ASSERT_EQ(columns.size(), static_cast<size_t>(c.width));
        int lit = 0;
        for (double brightness : columns)
            lit += brightness > 24 ? 1 : 0;
        EXPECT_NEAR(lit, c.pictureWidth, c.width / 50 + 4);
        const int bar = (c.width - c.pictureWidth) / 2;
        if (bar > 8) {
            EXPECT_LT(columns[bar / 2], 24);
            EXPECT_LT(columns[c.width - 1 - bar / 2], 24);
        }
        EXPECT_GT(columns[c.width / 2], 24);
    }
}
