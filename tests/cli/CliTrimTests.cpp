// A part of each file through clipforge-cli and the real engine: --start and --end cut
// every output to the part asked, read back with ffprobe, on video, sound-only, AMR-NB
// and fit-in-a-size presets; ranges that cannot be converted are refused with the reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "support/EngineHome.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {

constexpr double kClipSeconds = 6.0;
constexpr double kFrame = 1.0 / 25;  // the clip's frame time
// A sound file ends on its encoder's frames: an MP3 frame and its padding, or AMR-NB's 20 ms.
constexpr double kSoundSlack = 0.07;

ProgramResult Cli(std::vector<std::string> args)
{
    args.insert(args.begin(), CLIPFORGE_CLI);
    return RunProgram(args);
}

// ffprobe's length of the file's streams of `type` ("video", "audio"); -1 when none.
double StreamSeconds(const std::string& path, const std::string& type)
{
    const ProgramResult probe = RunProgram({"ffprobe", "-v", "error", "-select_streams", type == "video" ? "V" : "a",
                                            "-show_entries", "stream=duration", "-of", "csv=p=0", path});
    const std::vector<std::string> lines = SplitLines(probe.out);
    return lines.empty() || lines.front().empty() ? -1 : std::atof(lines.front().c_str());
}

int64_t FileSize(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

bool HasCover(const std::string& path)
{
    const ProgramResult probe = RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream_disposition=attached_pic",
                                            "-of", "csv=p=0", path});
    return probe.out.find('1') != std::string::npos;
}

class CliTrimTest : public EngineHomeTest {
protected:
    static void SetUpTestSuite()
    {
        EngineHomeTest::SetUpTestSuite();
        const std::string length = std::to_string(kClipSeconds);
        RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=" + length, "-f", "lavfi", "-i",
                   "sine=frequency=440:sample_rate=44100:duration=" + length, "-ac", "2", "-c:v", "libx264",
                   "-pix_fmt", "yuv420p", "-c:a", "aac", *clips / "clip.mp4"});
        // A song with its cover: the seek must leave the picture on the sound.
        RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=44100:duration=" + length, "-f", "lavfi", "-i",
                   "color=c=blue:size=64x64:duration=1", "-map", "0:a", "-map", "1:v", "-frames:v", "1", "-c:a",
                   "libmp3lame", "-c:v", "mjpeg", "-disposition:v", "attached_pic", *clips / "song.mp3"});
    }
};

}  // namespace

TEST_F(CliTrimTest, EachOutputHoldsThePartAskedWithinAFrame)
{
    struct Case {
        const char* what;
        std::vector<std::string> options;
        const char* source;
        const char* output;
        double seconds;      // what was asked
        bool video;          // the output has pictures: within a frame; else the sound's slack
        int64_t fitBytes;    // the size it must fit in; 0 when none
        bool cover;          // the song's cover is kept
    };
    const Case cases[] = {
        {"H.264, start only", {"--preset", "1000", "--start", "1.5"}, "clip.mp4", "clip.mp4", kClipSeconds - 1.5, true, 0, false},
        {"H.264, end only", {"--preset", "1000", "--end", "2.5"}, "clip.mp4", "clip.mp4", 2.5, true, 0, false},
        {"H.264, both, as clocks", {"--preset", "1000", "--start", "00:00:01.000", "--end", "0:04.2"}, "clip.mp4",
         "clip.mp4", 3.2, true, 0, false},
        {"an end past the file's end", {"--preset", "1000", "--start", "4", "--end", "60"}, "clip.mp4", "clip.mp4",
         kClipSeconds - 4, true, 0, false},
        {"MP3 from a video", {"--preset", "82", "--start", "2", "--end", "5"}, "clip.mp4", "clip.mp3", 3.0, false, 0, false},
        {"FLAC from a song with its cover", {"--preset", "1005", "--start", "0.5", "--end", "2"},
         "song.mp3", "song.flac", 1.5, false, 0, true},
        {"3GP with AMR-NB (two runs)", {"--preset", "23", "--start", "1", "--end", "3"}, "clip.mp4", "clip.3gp", 2.0,
         true, 0, false},
        {"fit in 0.1 MB", {"--target-size", "0.1", "--start", "1", "--end", "5"}, "clip.mp4", "clip.mp4", 4.0, true,
         100000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--output", folder.path(), *clips / c.source});
        const ProgramResult r = Cli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string output = folder / c.output;
        ASSERT_TRUE(Exists(output)) << r.err;
        const double tolerance = c.video ? kFrame + 0.001 : kSoundSlack;
        if (c.video) {
            EXPECT_NEAR(StreamSeconds(output, "video"), c.seconds, tolerance);
        }
        EXPECT_NEAR(StreamSeconds(output, "audio"), c.seconds, c.video ? kSoundSlack : tolerance);
        if (c.fitBytes > 0) {
            EXPECT_LE(FileSize(output), c.fitBytes);
            // The rate was planned for the part: most of the room is used.
            EXPECT_GE(FileSize(output), c.fitBytes * 8 / 10);
        }
        EXPECT_EQ(HasCover(output), c.cover);
        EXPECT_EQ(r.err.find("past the file's end") != std::string::npos, std::string(c.what).find("past") != std::string::npos)
            << r.err;
    }
}

TEST_F(CliTrimTest, RangesWithoutAPartAreRefusedWithTheReason)
{
    struct Case {
        std::vector<std::string> range;
        int exitCode;
        const char* reason;
    };
    const Case cases[] = {
        {{"--start", "3", "--end", "2"}, 2, "the end (2.000) is not after the start (3.000)"},
        {{"--start", "2", "--end", "2"}, 2, "is not after the start"},
        {{"--start", "-1"}, 2, "the start (-1.000) is before the file's beginning"},
        {{"--start", "1:75"}, 2, "give seconds (12.5) or a time (HH:MM:SS.mmm)"},
        {{"--end", "soon"}, 2, "give seconds (12.5) or a time (HH:MM:SS.mmm)"},
        {{"--start", "7"}, 1, "not converted: the start (7.000) is at or past the file's end (6.000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range.front() + " " + c.range[1]);
        TempDir folder;
        std::vector<std::string> args = {"--preset", "1000", "--output", folder.path()};
        args.insert(args.end(), c.range.begin(), c.range.end());
        args.push_back(*clips / "clip.mp4");
        const ProgramResult r = Cli(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_FALSE(Exists(folder / "clip.mp4"));
    }
}

TEST_F(CliTrimTest, DryRunShowsTheSeekAndEstimatesThePart)
{
    const ProgramResult whole = Cli({"--preset", "1000", "--output", out, "--dry-run", *clips / "clip.mp4"});
    const ProgramResult part =
        Cli({"--preset", "1000", "--output", out, "--dry-run", "--start", "1", "--end", "4", *clips / "clip.mp4"});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    ASSERT_EQ(part.exitCode, 0) << part.err;
    // The input options come before the input: a seek in it, and the part's length.
    EXPECT_NE(part.out.find("\t-ss 1.000 -t 3.000 -i \""), std::string::npos) << part.out;
    const double wholeKb = std::atof(whole.out.c_str());
    const double partKb = std::atof(part.out.c_str());
    ASSERT_GT(wholeKb, 0) << whole.out;
    EXPECT_NEAR(partKb / wholeKb, 3.0 / kClipSeconds, 0.02) << whole.out << part.out;
}
