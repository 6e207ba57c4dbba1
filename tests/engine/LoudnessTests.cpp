// "-loudness_target": the output's sound lands within 1 LU of the target with its true
// peak under -1 dBTP, measured on the file written, for sound-only and video presets,
// with a fitted size too, on one progress scale; without sound it does nothing and says so.
#include "EngineTestSupport.h"
#include "Loudness.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <regex>

using namespace enginetest;

namespace {

struct Measured {
    double integrated = 0;  // LUFS
    double truePeak = 0;    // dBTP
};

// EBU R128 of a file's first sound track as ffmpeg's ebur128 filter reads it.
Measured MeasureFile(const std::string& path)
{
    // The filter reports through ffmpeg's log, so the log level is left alone and the result is
    // read from standard error; -nostats keeps progress lines out of it. peak=true adds the true
    // peak, which the filter does not measure by default.
    const testsupport::ProgramResult r = testsupport::RunProgram(
        {"ffmpeg", "-hide_banner", "-nostdin", "-nostats", "-i", path, "-map", "0:a:0", "-af", "ebur128=peak=true",
         "-f", "null", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The summary at the end: "I:  -16.0 LUFS" ... "Peak:  -1.6 dBFS".
    const auto summary = r.err.rfind("Summary:");
    EXPECT_NE(summary, std::string::npos) << r.err;
    // An EXPECT that fails does not stop the function, and substr with npos would throw, so a
    // missing summary becomes an empty text.
    const std::string tail = summary == std::string::npos ? std::string() : r.err.substr(summary);
    static const std::regex integrated(R"(I:\s+(-?[\d.]+) LUFS)");
    static const std::regex peak(R"(Peak:\s+(-?[\d.]+) dBFS)");
    std::smatch m;
    Measured result;
    EXPECT_TRUE(std::regex_search(tail, m, integrated)) << tail;
    // A search that fails leaves m empty and the value at 0. That still fails the callers, because
    // 0 is neither within 1 LU of their targets nor at or below a peak of -1.
    if (!m.empty())
        result.integrated = std::stod(m[1]);
    EXPECT_TRUE(std::regex_search(tail, m, peak)) << tail;
    if (!m.empty())
        result.truePeak = std::stod(m[1]);
    return result;
}

void ExpectOnTarget(const std::string& path, double target)
{
    const Measured m = MeasureFile(path);
    EXPECT_NEAR(m.integrated, target, 1.0) << path;
    EXPECT_LE(m.truePeak, -1.0) << path;
}

// One scale over every run: never back, from the start to the whole length.
void ExpectOneProgressScale(const std::string& err, double seconds)
{
    const EngineLines lines = ReadEngineLines(err);
    EXPECT_TRUE(lines.malformed.empty());
    EXPECT_FALSE(lines.progressAfterFinal);
    // ASSERT leaves only this helper, not the test that called it; it keeps front() and back()
    // from being used on an empty list.
    ASSERT_GE(lines.progress.size(), 3u) << err;
    // For a 5 s source the total is 5000 and the first line must be below 2500, so the scale
    // cannot open with a jump past the early work.
    EXPECT_LT(lines.progress.front().done, lines.progress.front().total / 2);
    for (size_t i = 1; i < lines.progress.size(); ++i) {
        EXPECT_GE(lines.progress[i].done, lines.progress[i - 1].done) << "line " << i;
        // The total must stay the same from line to line; a run that started a scale of its own
        // would show here.
        EXPECT_EQ(lines.progress[i].total, lines.progress[0].total) << "line " << i;
    }
    EXPECT_NEAR(lines.progress.back().total, seconds * 1000, 50);
    EXPECT_EQ(lines.progress.back().done, lines.progress.back().total);
}

class EngineLoudness : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Pink noise far below the targets (about -31 LUFS, mono) and voice-like tones
        // far above them (about -8 LUFS, stereo), beside moving pictures in the clip.
        Ffmpeg({"-f", "lavfi", "-i", "anoisesrc=color=pink:sample_rate=44100:duration=5:amplitude=0.15:seed=1", "-ac",
                "1", quiet});
        // The tones add up to at most 0.45 + 0.25 + 0.25 = 0.95, and the slow swell multiplies
        // that by at most 0.85 + 0.15 = 1. The source is loud but does not clip.
        Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=5", "-f", "lavfi", "-i",
                "aevalsrc=exprs=(0.45*sin(2*PI*220*t)+0.25*sin(2*PI*660*t)+0.25*sin(2*PI*2500*t))*(0.85+0.15*sin(2*PI*4*t)):"
                "s=48000:d=5", "-ac", "2", "-c:v",
                "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k", loud});
    }

    testsupport::TempDir dir;
    // These paths are built from dir when the fixture is constructed, so dir has to be declared
    // before them.
    const std::string quiet = dir / "quiet.wav";
    const std::string loud = dir / "loud.mp4";
};

TEST_F(EngineLoudness, TheThreeTargetsLandWithinOneLuUnderTheTruePeakForSoundAndVideoPresets)
{
    // The sources are measured first to prove that there is work to do in both directions: the
    // quiet one starts at least 5 LU below the lowest target, the loud one at least 3 LU above the
    // highest. A run that changed nothing would miss each target.
    const Measured before[] = {MeasureFile(quiet), MeasureFile(loud)};
    ASSERT_LT(before[0].integrated, -28);
    ASSERT_GT(before[1].integrated, -11);
    struct Case {
        const char* what;
        // A reference, not a copy, because the sample rate check below recognises the quiet source
        // by its address.
        const std::string& source;
        std::vector<std::string> preset;
        const char* name;
    };
    const Case cases[] = {
        {"quiet, MP3", quiet, {"-vn", "-acodec", "libmp3lame", "-ab", "192k"}, "quiet.mp3"},
        {"loud, AAC in M4A", loud, {"-vn", "-c:a", "aac", "-b:a", "160k"}, "loud.m4a"},
        {"loud, FLAC", loud, {"-vn", "-c:a", "flac"}, "loud.flac"},
        {"loud, Ogg Vorbis at 22050 Hz", loud, {"-vn", "-c:a", "libvorbis", "-ar", "22050"}, "loud.ogg"},
        {"loud clip, H.264 + AAC", loud, {"-vcodec", "libx264", "-preset", "ultrafast", "-acodec", "aac"}, "loud.mp4"},
    };
    for (const double target : {-23.0, -16.0, -14.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " to " + std::to_string(target));
            // The target becomes part of the name, as in "23-loud.mp4", so the three rounds do not
            // overwrite each other's files.
            const std::string out = dir / (std::to_string(static_cast<int>(-target)) + "-" + c.name);
            std::vector<std::string> args = {"-i", c.source};
            args.insert(args.end(), c.preset.begin(), c.preset.end());
            args.insert(args.end(), {"-loudness_target", std::to_string(target), out});
            const EngineResult r = RunEngine(args);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.err.find("warning:"), std::string::npos) << r.err;
            ExpectOnTarget(out, target);
            const ProbeInfo info = Probe(out);
            ASSERT_TRUE(info.ok) << info.error;
            ASSERT_NE(info.First("audio"), nullptr);
            // The sample rate the preset asks for, else the source's: never loudnorm's 192 kHz.
            const int rate = c.preset.back() == "22050" ? 22050 : &c.source == &quiet ? 44100 : 48000;
            EXPECT_EQ(info.First("audio")->sampleRate, rate);
            EXPECT_EQ(info.First("video") != nullptr, std::string(c.name) == "loud.mp4");
            EXPECT_NEAR(info.duration, 5, 0.2);
            ExpectOneProgressScale(r.err, 5);
        }
    }
}

TEST_F(EngineLoudness, FittedSizeKeepsItsSizeAndGetsTheLoudness)
{
    const std::string out = dir / "fit.mp4";
    // 250000 bytes over 5 s are 400 kbit/s for picture and sound; the file has to end between
    // 200000 and 250000 bytes. Levelling changes the sound that is encoded, so size and loudness
    // are both checked on the one file.
    const int64_t target = 250000;
    const EngineResult r =
        RunEngine({"-i", loud, "-vcodec", "libx264", "-acodec", "aac", "-b:a", "96k", "-fit_size",
                   std::to_string(target), "-loudness_target", "-16", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_LE(FileSize(out), target);
    EXPECT_GE(FileSize(out), target * 80 / 100);
    ExpectOnTarget(out, -16);
    // The measurement comes first, then both passes.
    const auto measuring = r.err.find("loudness, measuring");
    const auto firstPass = r.err.find("-pass 1");
    ASSERT_NE(measuring, std::string::npos) << r.err;
    ASSERT_NE(firstPass, std::string::npos) << r.err;
    // The gain has to be known before the first pass. The single progress scale checked next
    // therefore spans three runs: the measurement and two passes.
    EXPECT_LT(measuring, firstPass);
    ExpectOneProgressScale(r.err, 5);
}

TEST_F(EngineLoudness, NoSoundToLevelDoesNothingAndSaysSo)
{
    const std::string pictures = dir / "pictures.mp4";
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2", "-c:v", "libx264", "-preset",
            "ultrafast", "-pix_fmt", "yuv420p", pictures});
    struct Case {
        const char* what;
        std::string source;
        std::vector<std::string> preset;
        const char* name;
        const char* said;
    };
    // Each row reaches another reason. Copied sound is passed on without being decoded, so there
    // are no samples whose level could be changed.
    const Case cases[] = {
        {"a preset without sound", loud, {"-vcodec", "libx264", "-preset", "ultrafast", "-an"}, "silent.mp4",
         "the preset writes no sound"},
        {"a source without sound", pictures, {"-vcodec", "libx264", "-preset", "ultrafast", "-acodec", "aac"},
         "pictures-out.mp4", "the source has no sound"},
        {"copied sound", loud, {"-vcodec", "libx264", "-preset", "ultrafast", "-acodec", "copy"}, "copied.mp4",
         "the sound is copied as it is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = dir / c.name;
        std::vector<std::string> args = {"-i", c.source};
        args.insert(args.end(), c.preset.begin(), c.preset.end());
        args.insert(args.end(), {"-loudness_target", "-23", out});
        const EngineResult r = RunEngine(args);
        // Having nothing to level is no failure: the conversion is still made, the warning is the
        // last line, and no time is spent on a measuring run.
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.lastLine.find("warning: the loudness is left as it is: " + std::string(c.said)), std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("loudness, measuring"), std::string::npos);
        EXPECT_GT(FileSize(out), 0);
    }
}

TEST_F(EngineLoudness, AmrSoundIsLeveledInItsDecoder)
{
    const std::string out = dir / "phone.3gp";
    const EngineResult r = RunEngine({"-i", loud, "-vcodec", "h263", "-s", "176x144", "-acodec", "libopencore_amrnb",
                                      "-ab", "12.2k", "-loudness_target", "-23", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("cfengine: audio: "), std::string::npos);
    const auto decoder = r.err.find("cfengine: audio: ");
    // The search starts at the decoder's log line, so a loudnorm mentioned only earlier, for
    // instance while measuring, does not count. The target is written with two decimals.
    EXPECT_NE(r.err.find("loudnorm=I=-23.00", decoder), std::string::npos) << r.err;
    // Speech coding at 8 kHz keeps the level but not every peak.
    EXPECT_NEAR(MeasureFile(out).integrated, -23, 1.5);
}

TEST(LoudnessRequest, TakesNamedLoudnessesInLoudnormsRangeOnly)
{
    // -70 and -5 are the ends of the range and belong to it.
    for (const char* good : {"-23", "-16", "-14.5", "-70", "-5"}) {
        cfengine::CommandLine cmd;
        std::string error;
        ASSERT_TRUE(cfengine::ParseCommandLine({"-i", "a.wav", "-loudness_target", good, "b.mp3"}, cmd, error));
        cfengine::LoudnessRequest request;
        EXPECT_TRUE(cfengine::ReadLoudnessRequest(cmd, request, error)) << good << error;
        EXPECT_TRUE(request.requested);
        EXPECT_DOUBLE_EQ(request.target, std::stod(good));
        // ffmpeg has no such option and would reject the command, so reading the request also has
        // to take it out of the output options.
        EXPECT_FALSE(cfengine::HasOption(cmd.outputOptions, {"loudness_target"})) << "left for ffmpeg";
    }
    // -4 and -71 lie just outside the range, and "-16x" starts with a valid number, so the whole
    // value has to be read. "nan" can parse as a number yet is neither below -70 nor above -5, so
    // a check for those two cases alone would let it through.
    for (const char* bad : {"-4", "-71", "loud", "-16x", "", "nan"}) {
        cfengine::CommandLine cmd;
        std::string error;
        // Splitting the command line does not judge the value: parsing succeeds here too, and the
        // refusal has to come from ReadLoudnessRequest.
        ASSERT_TRUE(cfengine::ParseCommandLine({"-i", "a.wav", "-loudness_target", bad, "b.mp3"}, cmd, error));
        cfengine::LoudnessRequest request;
        EXPECT_FALSE(cfengine::ReadLoudnessRequest(cmd, request, error)) << bad;
        EXPECT_NE(error.find("-loudness_target needs a loudness in LUFS from -70.00 to -5.00"), std::string::npos);
    }
}

}  // namespace
