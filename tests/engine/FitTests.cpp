// "-fit_size": the file never exceeds the size and uses most of it, a source that cannot
// fit fails before anything is encoded, and a stop in the first pass leaves nothing.
#include "EngineTestSupport.h"
#include "FitPlan.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace enginetest;
using cfengine::FitChoice;
using cfengine::FitSource;
using cfengine::PlanFit;

namespace {

// Every file below a folder, one level of folders deep (the engine's private ones).
std::vector<std::string> FilesBelow(const std::string& path)
{
    // Names come back relative to the folder given: a private folder appears once by itself and
    // once more in front of each of its files, as "folder/file". An empty result therefore means
    // that the private folders are gone too, not just the files in them.
    std::vector<std::string> files;
    for (const std::string& name : ListFolder(path)) {
        files.push_back(name);
        for (const std::string& inner : ListFolder(path + "/" + name))
            files.push_back(name + "/" + inner);
    }
    return files;
}

// --- the arithmetic ------------------------------------------------------------------

TEST(FitPlan, FillsTheRoomKeepsTheShapeAndStepsDownTheLadder)
{
    struct Case {
        const char* what;
        // The rows fill this in the order seconds, width, height, has a picture, has sound, frames
        // per second.
        FitSource source;
        int64_t target;
        const char* codec;
        int64_t audio;
        int maxHeight;  // the frame chosen is at most this high
        // An upper bound like maxHeight, so a plan may go lower without failing. The row without
        // sound has 0 here, which leaves no room for a sound rate.
        int64_t maxAudio;
    };
    // The bytes for each second decide the frame. 25000000 bytes over 60 s are about 3.3 Mbit/s
    // for picture and sound together, 10000000 bytes only about 1.3 Mbit/s, which is why the same
    // clip keeps 1080 lines in one row and must drop to 720 in the next. The portrait row allows a
    // height of 1280 because its long side is the height: 1080x1920 scaled to that is 720x1280.
    const Case cases[] = {
        {"1080p minute in 25 MB stays 1080p", {60, 1920, 1080, true, true, 30}, 25000000, "libx264", 128000, 1080, 128000},
        {"1080p minute in 10 MB drops to 720p, sound to 96k", {60, 1920, 1080, true, true, 30}, 10000000, "libx264", 128000, 720, 96000},
        {"4K is never kept", {30, 3840, 2160, true, true, 30}, 15000000, "libx265", 128000, 1080, 128000},
        {"portrait phone clip", {30, 1080, 1920, true, true, 30}, 5000000, "libx265", 128000, 1280, 96000},
        {"360p source: only the sound can give", {20, 640, 360, true, true, 25}, 800000, "libx264", 128000, 360, 96000},
        {"odd frame size", {10, 641, 361, true, true, 25}, 600000, "libvpx-vp9", 96000, 361, 96000},
        {"AV1", {120, 1280, 720, true, true, 24}, 10000000, "libsvtav1", 96000, 720, 96000},
        {"no sound", {60, 1280, 720, true, false, 30}, 10000000, "libx264", 128000, 720, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FitChoice f = PlanFit(c.target, c.source, c.codec, c.audio);
        ASSERT_TRUE(f.fits) << f.reason;
        // In these rows the room sets the rate. A capped plan would stop at the codec's ceiling
        // and miss the 90 % floor checked below.
        EXPECT_FALSE(f.capped);
        EXPECT_LE(f.height, c.maxHeight);
        EXPECT_LE(f.audioBitrate, c.maxAudio);
        // Two truth values are compared, so this fails both when a source with sound loses it and
        // when a silent source is given a sound rate.
        EXPECT_EQ(f.audioBitrate == 0, !c.source.hasAudio);
        // 4:2:0 video stores colour at half the width and half the height, so both sides have to
        // be even.
        EXPECT_EQ(f.width % 2, 0);
        EXPECT_EQ(f.height % 2, 0);
        // Rounding to even sides bends the shape a little. 641x361 has a ratio of 1.7756 and
        // 640x360 one of 1.7778, a difference of about 0.002 and well inside the tolerance.
        EXPECT_NEAR(static_cast<double>(f.width) / f.height, static_cast<double>(c.source.width) / c.source.height,
                    0.01);
        // The streams and the container's share fill the target, leaving a few percent.
        const double streams = (f.videoBitrate + f.audioBitrate) * c.source.seconds / 8;
        const double total = streams + static_cast<double>(cfengine::ContainerBytes(c.source));
        EXPECT_LE(total, c.target * 0.99);
        EXPECT_GE(total, c.target * 0.90);
        // This is an exact comparison: the plan has to drop the fraction of a byte from the
        // streams' size just as the cast does here.
        EXPECT_EQ(f.expectedBytes, static_cast<int64_t>(streams) + cfengine::ContainerBytes(c.source));
        EXPECT_LT(f.neededBytes, c.target);
    }
}

TEST(FitPlan, ShortClipGetsTheHighestSensibleRateNotTheWholeRoom)
{
    // 50000000 bytes for 5 s would allow 80 Mbit/s, far more than a 720p picture can use. The plan
    // has to stop at its ceiling, report that as capped and expect less than 10000000 bytes, which
    // is 16 Mbit/s.
    const FitSource clip{5, 1280, 720, true, true, 30};
    const FitChoice f = PlanFit(50000000, clip, "libx264", 128000);
    ASSERT_TRUE(f.fits);
    EXPECT_TRUE(f.capped);
    EXPECT_EQ(f.height, 720);
    EXPECT_LT(f.expectedBytes, 50000000 / 5);
    // The same clip with a target just above what it takes gets that size's rate.
    const FitChoice tight = PlanFit(f.expectedBytes / 2, clip, "libx264", 128000);
    ASSERT_TRUE(tight.fits);
    EXPECT_LT(tight.videoBitrate, f.videoBitrate);
}

TEST(FitPlan, SaysWhichSizeWouldFitAndThatSizeDoes)
{
    struct Case {
        FitSource source;
        int64_t target;
        const char* codec;
        const char* reason;
    };
    // The rows leave too little for any usable rate: 1000000 bytes over 600 s are about 13 kbit/s,
    // 1500000 over 90 s about 133 kbit/s, and 2000000 over an hour about 4 kbit/s for sound alone.
    // The last source has no picture, hence its zero frame size and frame rate.
    const Case cases[] = {
        {{600, 1920, 1080, true, true, 30}, 1000000, "libx264", "cannot fit 600 s into 1 MB; it needs at least "},
        {{90, 640, 360, true, true, 25}, 1500000, "libvpx-vp9", "cannot fit 90 s into 1.5 MB; it needs at least "},
        {{3600, 0, 0, false, true, 0}, 2000000, "libx264", "cannot fit 3600 s into 2 MB; it needs at least "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const FitChoice f = PlanFit(c.target, c.source, c.codec, 128000);
        ASSERT_FALSE(f.fits);
        // rfind with position 0 can match only at the start, so this tests a prefix. The size that
        // follows is checked on the next line against neededBytes, written by the same text
        // function, so the message and the number cannot drift apart.
        EXPECT_EQ(f.reason.rfind(c.reason, 0), 0u) << f.reason;
        EXPECT_NE(f.reason.find(cfengine::MegabytesText(f.neededBytes, true)), std::string::npos) << f.reason;
        EXPECT_GT(f.neededBytes, c.target);
        // The size named fits; a little less does not.
        EXPECT_TRUE(PlanFit(f.neededBytes, c.source, c.codec, 128000).fits);
        // The named size has to be tight as well as sufficient. If 10000000 bytes were named,
        // 9800000 would have to be refused, so a generous guess in the message fails here.
        EXPECT_FALSE(PlanFit(f.neededBytes * 98 / 100, c.source, c.codec, 128000).fits);
    }
    // Without a length there is no rate to work out from the bytes, so 0 seconds must end in a
    // refusal and not in a division.
    EXPECT_FALSE(PlanFit(1000000, {0, 640, 360, true, true, 25}, "libx264", 128000).fits) << "unknown length";
    // The size is not what stops this one: 1000000 bytes over 10 s are 800 kbit/s, while the table
    // of the first test fits the same frame into 320 kbit/s with libx264. Only the encoder's name
    // is left as the reason.
    EXPECT_FALSE(PlanFit(1000000, {10, 640, 360, true, true, 25}, "mpeg4", 128000).fits) << "no such rate model";
}

TEST(FitPlan, AnotherAttemptAimsBelowWhatWasMeasured)
{
    const FitSource s{30, 1280, 720, true, true, 30};
    const FitChoice f = PlanFit(5000000, s, "libx264", 128000);
    ASSERT_TRUE(f.fits);
    // One byte too many, 4 % too many and 30 % too many. The first shows that even the smallest
    // miss has to lower the rate.
    for (int64_t measured : {5000001LL, 5200000LL, 6500000LL}) {
        const int64_t rate = cfengine::RetryVideoBitrate(f, 5000000, measured, s);
        EXPECT_LT(rate, f.videoBitrate);
        // The video's share scaled by the miss lands under the target.
        const double other = f.audioBitrate * s.seconds / 8 + cfengine::ContainerBytes(s);
        const double next = other + (measured - other) * static_cast<double>(rate) / f.videoBitrate;
        EXPECT_LT(next, 5000000) << measured;
    }
}

// The attempts close in on the room: an overshoot scaled down too far is followed by a
// rate between the two, never by a file at 61 % of the size.
TEST(FitPlan, AttemptsCloseInOnTheRoomInsteadOfOvershootingIt)
{
    using cfengine::FitAttempt;
    using cfengine::NextFitBitrate;
    const FitSource s{4, 640, 360, true, true, 25};
    const int64_t target = 160000;
    FitChoice f = PlanFit(target, s, "libx264", 128000);
    ASSERT_TRUE(f.fits);
    const int64_t r = f.videoBitrate;
    struct Case {
        const char* what;
        // The attempts in the order they were made, each as the video bitrate tried and the bytes
        // the file then had.
        std::vector<FitAttempt> attempts;
        int64_t low, high;  // the next rate lies in [low, high]; 0, 0: keep the last
    };
    // The target is 160000 bytes. 154000 is 96 % of it and good enough, while 90000 is 56 % and
    // worth another try unless the rate was already at the ceiling. With misses above and below,
    // the next rate stays at least 1000 bit/s away from both: between 93000, which fitted, and
    // 150000, which did not, it is 94000 to 149000. Between 100000 and 101000 no such rate exists,
    // so the one that fitted is used again.
    const Case cases[] = {
        {"landed within the size and uses most of it", {{r, 154000}}, 0, 0},
        {"landed low at the ceiling: the source needs no more", {{f.ceilingBitrate, 90000}}, 0, 0},
        {"landed low below the ceiling: once more, scaled up", {{r / 2, 90000}}, r / 2 + 1000, f.ceilingBitrate},
        {"landed low twice with nothing over: kept", {{r / 2, 90000}, {r, 100000}}, 0, 0},
        {"over: lower than the rate tried", {{r, 266071}}, 1000, r - 1000},
        {"over, then far under: between the two", {{r, 266071}, {93000, 97636}}, 94000, r - 1000},
        {"over, under, over again: between the closest two",
         {{r, 266071}, {93000, 97636}, {150000, 170000}}, 94000, 149000},
        {"no rate between the fitted and the closest over: the fitted made again",
         {{101000, 161000}, {100000, 120000}}, 100000, 100000},
        {"a rate made again that fits is kept", {{101000, 161000}, {100000, 120000}, {100000, 120000}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int64_t next = NextFitBitrate(c.attempts, f, target, s);
        // For rows whose bounds are equal the two checks together demand one exact value: 0 to
        // stop, or 100000 to repeat that rate.
        EXPECT_GE(next, c.low);
        EXPECT_LE(next, c.high);
    }
}

// The fit's encoders get a thread count from the clip, not from the machine, so the
// same source makes the same file on any machine.
TEST(FitPlan, ThreadsFollowTheClipNeverTheMachine)
{
    struct Case {
        const char* codec;
        FitSource source;
        int threads;
    };
    // The rows agree with one thread for each 25 frames, at most 8. 4 s at 25 frames per second
    // are 100 frames and give 4 threads; 10 s at 30 are 300 frames, which would give 12 and are
    // held at 8.
    const Case cases[] = {
        {"libx264", {4, 640, 360, true, true, 25}, 4},      // 100 frames
        {"libx264", {1, 640, 360, true, true, 25}, 1},      // 25 frames: one thread
        {"libx265", {60, 1280, 720, true, true, 30}, 8},    // long: at most 8
        {"libvpx-vp9", {10, 1280, 720, true, true, 30}, 8},
        {"libsvtav1", {10, 1280, 720, true, true, 30}, 0},  // the machine's: see the codec table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codec);
        // 100000000 bytes leave even the 60 s clip over 13 Mbit/s, so the plans fit and only the
        // thread count is tested.
        const FitChoice f = PlanFit(100000000, c.source, c.codec, 128000);
        ASSERT_TRUE(f.fits);
        EXPECT_EQ(f.threads, c.threads);
    }
}

// --- through the engine ----------------------------------------------------------------

class EngineFit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The engine makes its private folders under TMPDIR. Giving it a folder of its own lets
        // the tests list what a run left behind without seeing files of other programs.
        engineTmp = dir / "engine-tmp";
        testsupport::MakeFolder(engineTmp);
        options.env["TMPDIR"] = engineTmp;
    }

    // A clip with moving pictures (or moving noise, which costs many more bits) and a tone.
    std::string Source(const std::string& name, int width, int height, double seconds, bool noise = false)
    {
        const std::string path = dir / name;
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        const std::string length = std::to_string(seconds);
        // Picture and tone get the same length, since both sources would otherwise run on without
        // end.
        std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=25:duration=" + length,
                                         "-f", "lavfi", "-i", "sine=frequency=440:duration=" + length};
        // The t flag changes the noise from frame to frame, so little can be predicted from the
        // frame before and the encoder is really short of bits. As an output option it must follow
        // both inputs and precede the path.
        if (noise)
            args.insert(args.end(), {"-vf", "noise=alls=40:allf=t"});
        args.insert(args.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "12", "-pix_fmt", "yuv420p",
                                 "-c:a", "aac", "-ac", "2", path});
        Ffmpeg(args);
        return path;
    }

    testsupport::TempDir dir;
    std::string engineTmp;
    LaunchOptions options;
};

// The encoders that can fit a size are the codec table's, and the refusal names them.
TEST(FitPlan, OnlyTheTablesFitEncodersFitAndTheRefusalNamesThem)
{
    // 50000000 bytes over 60 s are more than 6 Mbit/s, so size is no reason to refuse this clip
    // and the encoder's name alone decides.
    const FitSource clip{60, 1280, 720, true, true, 30};
    for (const char* codec : {"libx264", "libx265", "libsvtav1", "libvpx-vp9"}) {
        EXPECT_TRUE(cfengine::CanFitVideoCodec(codec)) << codec;
        EXPECT_TRUE(PlanFit(50000000, clip, codec, 128000).fits) << codec;
    }
    // Names are compared whole and by encoder, not by format: libaom-av1 writes AV1 just as
    // libsvtav1 does, and libvpx is the beginning of libvpx-vp9, yet both must be refused.
    for (const char* codec : {"mpeg4", "libaom-av1", "libvpx", ""}) {
        EXPECT_FALSE(cfengine::CanFitVideoCodec(codec)) << codec;
        EXPECT_EQ(PlanFit(50000000, clip, codec, 128000).reason,
                  "a size can be fitted with libx264, libx265, libsvtav1 or libvpx-vp9 only");
    }
}

TEST_F(EngineFit, LandsWithinTheSizeAndUsesMostOfItForEveryEncoder)
{
    const std::string motion = Source("motion.mp4", 640, 360, 4);
    const std::string noise = Source("noise.mp4", 640, 360, 4, true);
    const std::string big = Source("big.mp4", 1920, 1080, 2);
    const std::string small = Source("small.mp4", 320, 240, 2);
    struct Case {
        const char* what;
        std::string source;
        std::vector<std::string> codecs;
        int64_t target;
        const char* name;
        const char* videoCodec;
        const char* audioCodec;
        bool fillsIt;  // false: too short to need the room
        int maxHeight;
    };
    // The targets are tight for their lengths: 160000 bytes over 4 s are 320 kbit/s, of which 128
    // kbit/s of sound would take 40 %, and 150000 over 2 s are 600 kbit/s for a 1080p source. The
    // roomy row has 20 Mbit/s to spend and must not use it. The noise row also passes -crf, which
    // must not keep the file from meeting its size.
    const Case cases[] = {
        {"H.264 + AAC", motion, {"-vcodec", "libx264", "-acodec", "aac", "-ab", "128k"}, 300000, "x264.mp4", "h264",
         "aac", true, 360},
        {"noise, tight: the sound gives way", noise, {"-vcodec", "libx264", "-crf", "20", "-acodec", "aac", "-b:a", "128k"},
         160000, "noise-fit.mp4", "h264", "aac", true, 360},
        {"1080p into little: a smaller frame", big, {"-vcodec", "libx264", "-acodec", "aac", "-b:a", "128k"}, 150000,
         "big-fit.mp4", "h264", "aac", true, 480},
        {"VP9 + Opus in WebM", motion, {"-vcodec", "libvpx-vp9", "-cpu-used", "8", "-acodec", "libopus", "-b:a", "96k"},
         150000, "vp9.webm", "vp9", "opus", true, 360},
        {"HEVC + AAC", small, {"-vcodec", "libx265", "-preset", "ultrafast", "-acodec", "aac", "-b:a", "96k"}, 60000,
         "x265.mkv", "hevc", "aac", true, 240},
        {"AV1 + Opus (a trial run, then the one that counts)", motion,
         {"-vcodec", "libsvtav1", "-preset", "12", "-acodec", "libopus", "-b:a", "64k"}, 150000, "av1.mkv", "av1", "opus",
         true, 360},
        {"short clip, roomy target: the highest sensible rate only", small,
         {"-vcodec", "libx264", "-acodec", "aac", "-b:a", "128k"}, 5000000, "roomy.mp4", "h264", "aac", false, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = dir / c.name;
        std::vector<std::string> args = {"-i", c.source};
        args.insert(args.end(), c.codecs.begin(), c.codecs.end());
        args.insert(args.end(), {"-fit_size", std::to_string(c.target), out});
        const EngineResult r = RunEngine(args, options);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const long long size = FileSize(out);
        EXPECT_LE(size, c.target);
        if (c.fillsIt) {
            // For 300000 bytes the floor is 279000. This is stricter than the 90 % asked of the
            // plan alone, because the engine can correct its rate after measuring a file.
            EXPECT_GE(size, c.target * 93 / 100);
        } else {
            EXPECT_LT(size, c.target / 10);
        }

        const ProbeInfo info = Probe(out);
        ASSERT_TRUE(info.ok) << info.error;
        ASSERT_NE(info.First("video"), nullptr);
        ASSERT_NE(info.First("audio"), nullptr);
        EXPECT_EQ(info.First("video")->codec, c.videoCodec);
        EXPECT_EQ(info.First("audio")->codec, c.audioCodec);
        EXPECT_LE(info.First("video")->height, c.maxHeight);
        EXPECT_EQ(info.First("video")->width % 2, 0);
        const double sourceLength = Probe(c.source).duration;
        // A file could also be made to fit by cutting it short, so the length is compared with
        // that probed from the source.
        EXPECT_NEAR(info.duration, sourceLength, 0.2) << "whole";

        // One progress scale over all passes: never back, ending at the whole length.
        const EngineLines lines = ReadEngineLines(r.err);
        EXPECT_TRUE(lines.malformed.empty());
        EXPECT_FALSE(lines.progressAfterFinal);
        ASSERT_GE(lines.progress.size(), 2u) << r.err;
        for (size_t i = 1; i < lines.progress.size(); ++i)
            EXPECT_GE(lines.progress[i].done, lines.progress[i - 1].done) << "line " << i;
        // Progress counts milliseconds of the source: a clip of 4 s has to end near 4000, however
        // many passes or further attempts were made.
        EXPECT_NEAR(lines.progress.back().total, sourceLength * 1000, 50);
        EXPECT_EQ(lines.progress.back().done, lines.progress.back().total);
        EXPECT_TRUE(ListFolder(engineTmp).empty()) << "pass files left";
    }
}

TEST_F(EngineFit, SoundOnlySourceGetsNoPictureAndALowerRateToFit)
{
    const std::string song = dir / "song.m4a";
    Ffmpeg({"-f", "lavfi", "-i", "anoisesrc=color=pink:sample_rate=48000:duration=20", "-ac", "2", "-c:a", "aac",
            "-b:a", "192k", song});
    const std::string out = dir / "song-fit.mp4";
    const int64_t target = 200000;  // 128 kbit/s for 20 s would take 320 kB
    // The command names a video encoder although the source has no picture. 200000 bytes over 20 s
    // are 80 kbit/s, so the sound has to come down from 128 kbit/s, but not below about 64 kbit/s,
    // which is the 80 % floor.
    const EngineResult r = RunEngine(
        {"-i", song, "-vcodec", "libx264", "-acodec", "aac", "-b:a", "128k", "-fit_size", std::to_string(target), out},
        options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_LE(FileSize(out), target);
    EXPECT_GE(FileSize(out), target * 80 / 100);
    const ProbeInfo info = Probe(out);
    ASSERT_TRUE(info.ok) << info.error;
    EXPECT_EQ(info.First("video"), nullptr);
    ASSERT_NE(info.First("audio"), nullptr);
    EXPECT_EQ(info.First("audio")->codec, "aac");
    EXPECT_NEAR(info.duration, 20, 0.2);
    EXPECT_TRUE(ListFolder(engineTmp).empty());
}

TEST_F(EngineFit, SourceThatCannotFitFailsBeforeEncodingAndSaysWhatWould)
{
    // Ten minutes of a still picture: quick to make, long to encode.
    const std::string longSource = dir / "long.mkv";
    // anullsrc has no end of its own; without -t 600 this command would not finish.
    Ffmpeg({"-f", "lavfi", "-i", "color=c=gray:size=640x360:rate=25:duration=600", "-f", "lavfi", "-i",
            "anullsrc=r=48000:cl=stereo", "-t", "600", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac",
            longSource});
    const std::string out = dir / "long-out.mp4";
    const EngineResult r =
        RunEngine({"-i", longSource, "-vcodec", "libx264", "-acodec", "aac", "-ab", "128k", "-fit_size", "1000000", out},
                  options);
    // A size that cannot be met ends with 1, while a command refused for its options ends with 2,
    // as the refusal test below expects.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.lastLine.rfind("cfengine: error: cannot fit 600 s into 1 MB; it needs at least ", 0), 0u)
        << r.lastLine;
    EXPECT_EQ(r.err.find("cfengine: run:"), std::string::npos) << "an encoder was started";
    EXPECT_FALSE(testsupport::Exists(out));
    EXPECT_TRUE(ListFolder(engineTmp).empty());
}

TEST_F(EngineFit, StopInTheFirstPassLeavesNoOutputAndNoPassFile)
{
    // A long generated source: the first pass runs for minutes unless stopped.
    const std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25", "-t", "600",
                                           "-vcodec", "libx264", "-an", "-fit_size", "50000000"};
    // SIGTERM lets the engine clean up itself. SIGKILL cannot be caught, so after it the clean-up
    // has to come from a process that outlives the engine; the checks below therefore wait with
    // time limits and do not look just once.
    for (int sig : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(sig));
        const std::string out = dir / ("stopped" + std::to_string(sig) + ".mp4");
        std::vector<std::string> a = args;
        a.push_back(out);
        EngineProcess engine(a, options);
        std::vector<pid_t> children;
        // Under way once the first pass writes its statistics.
        ASSERT_TRUE(WaitUntil(
            [&] {
                // Only names inside a private folder contain a slash, so "/pass" matches a
                // statistics file such as "cfengine-XXXXXX/pass" with a suffix and not the folder
                // itself.
                for (const std::string& f : FilesBelow(engineTmp))
                    if (f.find("/pass") != std::string::npos)
                        return true;
                return false;
            },
            std::chrono::seconds(60)))
            << engine.Stderr();
        // The children must be listed before the signal. Once the engine is dead they get another
        // parent and can no longer be found through its process id.
        children = ChildrenOf(engine.pid());
        ASSERT_EQ(::kill(engine.pid(), sig), 0);
        ASSERT_TRUE(engine.Wait(std::chrono::seconds(10)));
        // After SIGTERM the engine exits by itself with 128 + 15 = 143 and has time for a last
        // message. A process ended by SIGKILL has neither, so only the clean-up is checked for it.
        if (sig == SIGTERM) {
            EXPECT_EQ(engine.exitCode(), 128 + SIGTERM);
            EXPECT_NE(LastLine(engine.Stderr()).find("stopped by signal"), std::string::npos) << engine.Stderr();
        }
        EXPECT_TRUE(WaitUntil([&] { return std::none_of(children.begin(), children.end(), IsRunning); },
                              std::chrono::seconds(3)));
        EXPECT_TRUE(WaitUntil([&] { return FilesBelow(engineTmp).empty(); }, std::chrono::seconds(5)))
            << "left: " << (FilesBelow(engineTmp).empty() ? "" : FilesBelow(engineTmp).front());
        EXPECT_TRUE(WaitUntil([&] { return !testsupport::Exists(out); }, std::chrono::seconds(5)))
            << "the empty output stayed";
    }
}

TEST_F(EngineFit, RefusesWhatItCannotFitOrWouldWriteBeside)
{
    const std::string clip = Source("clip.mp4", 320, 240, 1);
    struct Case {
        const char* what;
        std::vector<std::string> options;
        const char* says;
    };
    // Each row has one reason to be refused, and its text must appear in the last line. "10MB"
    // starts with a valid number, so the whole value has to be read, not just its digits; "0" is a
    // number but no usable size.
    const Case cases[] = {
        {"-pass beside it", {"-vcodec", "libx264", "-fit_size", "100000", "-pass", "1"}, "only its one output"},
        {"-passlogfile beside it", {"-vcodec", "libx264", "-fit_size", "100000", "-passlogfile", dir / "mine"},
         "only its one output"},
        {"no size", {"-vcodec", "libx264", "-fit_size", "10MB"}, "-fit_size needs a size in bytes"},
        {"zero", {"-vcodec", "libx264", "-fit_size", "0"}, "-fit_size needs a size in bytes"},
        {"an encoder without a rate model", {"-vcodec", "mpeg4", "-fit_size", "100000"}, "needs a video encoder"},
        {"no encoder named", {"-fit_size", "100000"}, "needs a video encoder"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"-i", clip};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const std::string out = dir / ("refused" + std::to_string(n++) + ".mp4");
        args.push_back(out);
        const EngineResult r = RunEngine(args, options);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.lastLine.find(c.says), std::string::npos) << r.lastLine;
        EXPECT_FALSE(testsupport::Exists(out));
        // ffmpeg adds the stream's number and ".log" to the name given with -passlogfile, so
        // "mine" would become "mine-0.log" had a first pass run.
        EXPECT_FALSE(testsupport::Exists(dir / "mine-0.log"));
    }
}

TEST_F(EngineFit, DryRunShowsBothPassesWithThePassFilesInThePrivateFolder)
{
    const std::string clip = Source("clip.mp4", 640, 360, 2);
    const std::string out = dir / "dry.mp4";
    // The dry run's records go to standard output: read them through a shell-free run.
    const testsupport::ProgramResult r = testsupport::RunProgram(
        {"env", "TMPDIR=" + engineTmp, "CLIPFORGE_ENGINE_DRY_RUN=1", EnginePath(), "-i", clip, "-vcodec", "libx264",
         "-crf", "23", "-acodec", "aac", "-b:a", "128k", "-fit_size", "400000", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Each argument ends in a zero byte, and an empty field, meaning a second zero byte in a row,
    // ends the run. "a", 0, "b", 0, 0 gives one run of a and b and opens the next. The list starts
    // with one run so that there is always one to add to.
    std::vector<std::vector<std::string>> runs(1);
    std::string field;
    for (char ch : r.out) {
        if (ch != '\0') {
            field += ch;
        } else if (field.empty()) {
            runs.emplace_back();
        } else {
            runs.back().push_back(field);
            field.clear();
        }
    }
    // The end of the last run has opened one more, empty run; it is dropped before the two passes
    // are counted.
    runs.pop_back();
    ASSERT_EQ(runs.size(), 2u);
    const auto has = [](const std::vector<std::string>& run, const std::string& a, const std::string& b) {
        for (size_t i = 0; i + 1 < run.size(); ++i)
            if (run[i] == a && run[i + 1] == b)
                return true;
        return false;
    };
    // The X's stay as they are because a dry run makes no folder, which the empty listing at the
    // end confirms. Both passes must name the same base, since the second reads the statistics
    // written by the first.
    const std::string passBase = engineTmp + "/cfengine-XXXXXX/pass";
    EXPECT_TRUE(has(runs[0], "-pass", "1"));
    EXPECT_TRUE(has(runs[0], "-passlogfile", passBase));
    EXPECT_TRUE(has(runs[0], "-f", "null"));
    EXPECT_TRUE(has(runs[1], "-pass", "2"));
    EXPECT_TRUE(has(runs[1], "-passlogfile", passBase));
    for (const auto& run : runs) {
        // -crf asks for a constant quality, which would compete with the bitrate worked out from
        // the size.
        EXPECT_EQ(std::count(run.begin(), run.end(), "-crf"), 0) << "the caller's quality is replaced";
        EXPECT_EQ(std::count(run.begin(), run.end(), "-fit_size"), 0) << "the engine's own option";
    }
    EXPECT_FALSE(testsupport::Exists(out));
    EXPECT_TRUE(ListFolder(engineTmp).empty());
}

}  // namespace

// What a fit makes does not depend on the machine: one processor, all of them, or all
// of them busy with other work. The encoders whose bytes follow their thread count make
// the same bytes; SVT-AV1, whose bytes vary a little at any thread count, lands in the
// same share of the size.
TEST_F(EngineFit, SameResultOnOneProcessorOnAllAndWhenAllAreBusy)
{
    const std::string noise = Source("noise.mp4", 640, 360, 4, true);
    const std::string small = Source("small.mp4", 320, 240, 2);
    struct Case {
        const char* what;
        std::string source;
        std::vector<std::string> codecs;
        int64_t target;
        bool sameBytes;
    };
    const Case cases[] = {
        {"x264", noise, {"-vcodec", "libx264", "-acodec", "aac", "-b:a", "128k"}, 160000, true},
        {"x265", small, {"-vcodec", "libx265", "-preset", "ultrafast", "-acodec", "aac", "-b:a", "96k"}, 60000, true},
        {"VP9", small, {"-vcodec", "libvpx-vp9", "-cpu-used", "8", "-acodec", "libopus", "-b:a", "64k"}, 60000, true},
        {"SVT-AV1", small, {"-vcodec", "libsvtav1", "-preset", "12", "-acodec", "libopus", "-b:a", "64k"}, 60000,
         false},
    };
    enum class Machine { OneProcessor, All, AllBusy };
    int n = 0;
    for (const Case& c : cases) {
        // Holds the stream hashes of the one-processor run, to which the other two are compared.
        // OneProcessor must therefore stay first in the list below, and the string starts empty
        // again for each encoder.
        std::string first;
        for (Machine m : {Machine::OneProcessor, Machine::All, Machine::AllBusy}) {
            SCOPED_TRACE(std::string(c.what) + (m == Machine::OneProcessor ? ", one processor"
                                                : m == Machine::All        ? ", all processors"
                                                                           : ", all processors busy"));
            const std::string out = dir / ("machine" + std::to_string(n++) + ".mkv");
            std::vector<std::string> args = {"-i", c.source};
            args.insert(args.end(), c.codecs.begin(), c.codecs.end());
            args.insert(args.end(), {"-fit_size", std::to_string(c.target), out});
            LaunchOptions launch = options;
            // 0 leaves the processors unlimited; the busy run uses it as well and differs only in
            // the load beside it.
            launch.processors = m == Machine::OneProcessor ? 1 : 0;
            EngineResult r;
            {
                // The load lasts exactly as long as this block, so it is gone before the file is
                // measured and hashed. In the other two modes the pointer is null and nothing runs
                // beside the engine.
                std::unique_ptr<testsupport::BusyCores> busy(m == Machine::AllBusy ? new testsupport::BusyCores
                                                                                   : nullptr);
                r = RunEngine(args, launch);
            }
            ASSERT_EQ(r.exitCode, 0) << r.err;
            const long long size = FileSize(out);
            EXPECT_LE(size, c.target);
            EXPECT_GE(size, c.target * 93 / 100);
            // The streams' packets: the container's own ids are random each time.
            const std::string bytes = testsupport::RunProgram({"ffmpeg", "-v", "error", "-i", out, "-map", "0", "-c",
                                                               "copy", "-f", "streamhash", "-"}).out;
            ASSERT_FALSE(bytes.empty());
            if (first.empty())
                first = bytes;
            else if (c.sameBytes)
                EXPECT_TRUE(bytes == first) << "differs from the one-processor file";
        }
    }
}
