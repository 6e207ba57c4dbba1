// How many times the engine starts ffmpeg for one conversion, counted by an ffmpeg
// that logs each start: an ordinary conversion is one run, cover art included; only
// the paths that must know the input's streams first look at it.
#include "EngineTestSupport.h"

#include "conversion/EngineArguments.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace enginetest;

namespace {

// The argument text clipforge-cli gives one source for one preset.
std::vector<std::string> PresetArguments(const std::string& preset, const std::string& source,
                                         const std::string& outDir)
{
    const auto r =
        testsupport::RunProgram({CliPath(), "--preset", preset, "--output", outDir, "--dry-run", source});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto lines = testsupport::SplitLines(r.out);
    const auto cells = lines.size() == 1 ? testsupport::SplitTabs(lines[0]) : std::vector<std::string>();
    if (cells.size() != 2) {
        ADD_FAILURE() << "expected one dry-run line, got: " << r.out;
        return {};
    }
    return SplitEngineArguments(cells[1]);
}

TEST(EngineFfmpegRuns, OrdinaryConversionsRunFfmpegOnce)
{
    testsupport::TempDir dir;
    const std::string clip = dir / "clip.mp4";
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
            "sine=frequency=440:duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", clip});
    // A cover larger than any preset's frame, so that it would win ffmpeg's choice.
    const std::string song = dir / "song.mp3";
    Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=330:duration=2", "-f", "lavfi", "-i",
            "testsrc=size=1000x1000:rate=1:duration=1", "-frames:v", "1", "-map", "0:a", "-map", "1:v", "-c:a",
            "libmp3lame", "-c:v", "mjpeg", "-disposition:v", "attached_pic", song});

    const std::string log = dir / "runs.log";
    const std::string countingFfmpeg = dir / "counting-ffmpeg";
    testsupport::WriteFile(countingFfmpeg, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + log + "'\nexec ffmpeg \"$@\"\n");
    ASSERT_EQ(::chmod(countingFfmpeg.c_str(), 0755), 0);
    LaunchOptions options;
    options.env["CLIPFORGE_FFMPEG"] = countingFfmpeg;

    struct Case {
        const char* what;
        const char* preset;
        std::string source;
        size_t runs;
        bool video;  // the output has a picture stream
    };
    const Case cases[] = {
        {"video preset", "H.264 Video (.mp4)", clip, 1, true},
        {"audio preset", "MP3 (.mp3)", clip, 1, false},
        {"song with cover art through a video preset: sound only, still one run", "H.264 Video (.mp4)", song, 1,
         false},
        {"AMR-NB: a look at the input's streams, the sound decoder, the muxer", "3GPP (.3gp)", clip, 3, true},
        // The DV muxer complains at the end about the last frame's sound, so the output
        // is read back before it counts as whole.
        {"DV from a song: a look at the input, the run with a black picture, a read-back", "Apple DV NTSC (.dv)",
         song, 3, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string outDir = dir / ("out" + std::to_string(n++));
        testsupport::MakeFolder(outDir);
        const std::vector<std::string> args = PresetArguments(c.preset, c.source, outDir);
        ASSERT_FALSE(args.empty());
        testsupport::WriteFile(log, "");

        const EngineResult r = RunEngine(args, options);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto runs = testsupport::SplitLines(testsupport::ReadFile(log));
        std::string listed;
        for (const std::string& run : runs)
            listed += "\n  ffmpeg " + run;
        EXPECT_EQ(runs.size(), c.runs) << listed;

        const ProbeInfo info = Probe(args.back());
        ASSERT_TRUE(info.ok) << info.error;
        EXPECT_EQ(info.First("video") != nullptr, c.video);
        EXPECT_NE(info.First("audio"), nullptr);
    }
}

}  // namespace
