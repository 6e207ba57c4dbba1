// How many times the engine starts ffmpeg for one conversion, counted by an ffmpeg
// that logs each start: an ordinary conversion is one run, cover art included; only
// the paths that must know the input's streams first look at it.
#include "EngineTestSupport.h"

#include "EngineProtocol.h"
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
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and an empty list returned, which callers must check before they use back().
    if (cells.size() != 2) {
        ADD_FAILURE() << "expected one dry-run line, got: " << r.out;
        return {};
    }
    return SplitEngineArguments(cells[1]);
}

// An ffmpeg that logs each start to `log` before it runs.
std::string CountingFfmpeg(const testsupport::TempDir& dir, const std::string& log)
{
    const std::string path = dir / "counting-ffmpeg";
    // "$*" joins the arguments into one line, so each start adds one line to the log. The exec
    // puts ffmpeg in the shell's place, so the engine gets its exit status and its signals reach
    // it directly. The log path stands in single quotes and must not contain one.
    testsupport::WriteFile(path, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + log + "'\nexec ffmpeg \"$@\"\n");
    EXPECT_EQ(::chmod(path.c_str(), 0755), 0);
    return path;
}

// A clip with pictures and sound, and a song with a cover larger than any preset's
// frame, so that the cover would win ffmpeg's choice.
struct Sources {
    std::string clip, song;
};
Sources MakeSources(const testsupport::TempDir& dir)
{
    // The order of the members matters, because the tests unpack the result by position. Both
    // files last two seconds, which the handed facts repeat as 2000 ms.
    Sources s{dir / "clip.mp4", dir / "song.mp3"};
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
            "sine=frequency=440:duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", s.clip});
    // Both inputs are mapped by hand, and the attached_pic disposition is what marks the JPEG as a
    // cover and not as a video stream.
    Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=330:duration=2", "-f", "lavfi", "-i",
            "testsrc=size=1000x1000:rate=1:duration=1", "-frames:v", "1", "-map", "0:a", "-map", "1:v", "-c:a",
            "libmp3lame", "-c:v", "mjpeg", "-disposition:v", "attached_pic", s.song});
    return s;
}

TEST(EngineFfmpegRuns, OrdinaryConversionsRunFfmpegOnce)
{
    testsupport::TempDir dir;
    const auto [clip, song] = MakeSources(dir);

    const std::string log = dir / "runs.log";
    LaunchOptions options;
    // Set in the engine's environment only, so the ffmpeg and ffprobe calls made by the test
    // itself do not reach the log.
    options.env["CLIPFORGE_FFMPEG"] = CountingFfmpeg(dir, log);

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
        // The look gives the length the black picture is made to.
        {"DV from a song: a look at the input, the run with a black picture", "Apple DV NTSC (.dv)", song, 2, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder for each case keeps one conversion from meeting the output of another made from
        // the same source.
        const std::string outDir = dir / ("out" + std::to_string(n++));
        testsupport::MakeFolder(outDir);
        const std::vector<std::string> args = PresetArguments(c.preset, c.source, outDir);
        ASSERT_FALSE(args.empty());
        // Emptied after the dry run and just before the engine starts, so the count covers this
        // case's conversion alone.
        testsupport::WriteFile(log, "");

        const EngineResult r = RunEngine(args, options);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto runs = testsupport::SplitLines(testsupport::ReadFile(log));
        // Shown on failure, so that a wrong count comes with the command lines that made it up.
        std::string listed;
        for (const std::string& run : runs)
            listed += "\n  ffmpeg " + run;
        EXPECT_EQ(runs.size(), c.runs) << listed;

        // The output path is the last of the engine's arguments.
        const ProbeInfo info = Probe(args.back());
        ASSERT_TRUE(info.ok) << info.error;
        // Probe reports cover art as "cover", so a cover carried into the output would not count
        // as a picture stream here.
        EXPECT_EQ(info.First("video") != nullptr, c.video);
        EXPECT_NE(info.First("audio"), nullptr);
    }
}

// The facts the window or the CLI found about the source spare the engine its own look,
// but only when they are about the file as it is; else it looks as before.
TEST(EngineFfmpegRuns, HandedFactsAboutTheFileSpareTheLook)
{
    testsupport::TempDir dir;
    const auto [clip, song] = MakeSources(dir);
    // Takes size and time from the file on disk, so the facts match it exactly. The time is in
    // whole seconds.
    const auto factsOf = [](const std::string& path, bool video, bool cover) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        cfengine::protocol::InputFacts f;
        f.size = st.st_size;
        f.mtime = st.st_mtim.tv_sec;
        f.video = video;
        f.audio = true;
        f.cover = cover;
        f.ms = 2000;
        return f;
    };
    const cfengine::protocol::InputFacts clipFacts = factsOf(clip, true, false);
    const cfengine::protocol::InputFacts songFacts = factsOf(song, false, true);
    // Each copy differs from the true facts in one field by the smallest step, one second or one
    // byte, which shows that a near match is not enough.
    cfengine::protocol::InputFacts stale = clipFacts;
    stale.mtime -= 1;
    cfengine::protocol::InputFacts otherSize = clipFacts;
    otherSize.size += 1;

    const std::string log = dir / "runs.log";
    struct Case {
        const char* what;
        const char* preset;
        std::string source;
        std::string facts;
        size_t runs;
    };
    // Facts that hold save exactly one run against the test above: 3 becomes 2 for AMR-NB and 2
    // becomes 1 for DV. Facts that are refused bring AMR-NB back to 3, and the conversion must
    // still succeed.
    const Case cases[] = {
        {"AMR-NB: the sound decoder and the muxer only", "3GPP (.3gp)", clip, InputFactsText(clipFacts), 2},
        {"DV from a song with cover art: one run, the picture as long as the sound", "Apple DV NTSC (.dv)", song,
         InputFactsText(songFacts), 1},
        {"facts older than the file", "3GPP (.3gp)", clip, InputFactsText(stale), 3},
        {"facts about a file of another size", "3GPP (.3gp)", clip, InputFactsText(otherSize), 3},
        {"facts that do not parse", "3GPP (.3gp)", clip, "video=1 audio=1", 3},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string outDir = dir / ("out" + std::to_string(n++));
        testsupport::MakeFolder(outDir);
        const std::vector<std::string> args = PresetArguments(c.preset, c.source, outDir);
        ASSERT_FALSE(args.empty());
        testsupport::WriteFile(log, "");
        // Built afresh for each case, since the facts travel in the engine's environment.
        LaunchOptions options;
        options.env["CLIPFORGE_FFMPEG"] = CountingFfmpeg(dir, log);
        options.env[cfengine::protocol::kInputFactsVariable] = c.facts;

        const EngineResult r = RunEngine(args, options);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(testsupport::SplitLines(testsupport::ReadFile(log)).size(), c.runs);
        const ProbeInfo info = Probe(args.back());
        ASSERT_TRUE(info.ok) << info.error;
        // Holds for the song too, as its DV output gets a black picture.
        EXPECT_NE(info.First("video"), nullptr);
        EXPECT_NE(info.First("audio"), nullptr);
    }
}

TEST(InputFactsText, ReadsBackWhatItWritesAndNothingElse)
{
    cfengine::protocol::InputFacts f;
    // Too large for 32 bits, so a size that is cut down on the way through the text would show.
    f.size = 123456789012;
    f.mtime = 1700000000;
    f.video = false;
    f.audio = true;
    f.cover = true;
    f.ms = 183250;
    const std::string text = InputFactsText(f);
    cfengine::protocol::InputFacts back;
    ASSERT_TRUE(cfengine::protocol::ParseInputFactsText(text, back)) << text;
    EXPECT_EQ(back.size, f.size);
    EXPECT_EQ(back.mtime, f.mtime);
    EXPECT_EQ(back.video, f.video);
    EXPECT_EQ(back.audio, f.audio);
    EXPECT_EQ(back.cover, f.cover);
    EXPECT_EQ(back.ms, f.ms);
    // Each text departs from the accepted form in one way: empty, the length missing, a flag of 2,
    // a negative size, a trailing space, fields swapped, a double space, a size that is no number,
    // a negative length.
    for (const char* bad : {"", "size=1 mtime=2 video=1 audio=1 cover=0", "size=1 mtime=2 video=2 audio=1 cover=0 ms=1",
                            "size=-1 mtime=2 video=1 audio=1 cover=0 ms=1", "size=1 mtime=2 video=1 audio=1 cover=0 ms=1 ",
                            "mtime=2 size=1 video=1 audio=1 cover=0 ms=1", "size=1  mtime=2 video=1 audio=1 cover=0 ms=1",
                            "size=x mtime=2 video=1 audio=1 cover=0 ms=1", "size=1 mtime=2 video=1 audio=1 cover=0 ms=-5"}) {
        cfengine::protocol::InputFacts untouched;
        EXPECT_FALSE(cfengine::protocol::ParseInputFactsText(bad, untouched)) << bad;
        // A refused text must leave the caller's facts as they were, here the initial size of -1,
        // even when the fault comes after a size that reads well.
        EXPECT_EQ(untouched.size, -1) << bad;
    }
}

}  // namespace
