// The size estimate of a probed source against what cfengine really writes for it: a song
// on a video preset, uncompressed PCM and DV, from clips that ffmpeg makes.
#include "EngineTestSupport.h"

#include "conversion/JobCommandLine.h"
#include "profiles/CMediaProfile.h"
#include "profiles/PresetCatalogue.h"
#include "sources/MediaInfoBinding.h"
#include "support/FakePlatform.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace enginetest;

namespace {

int PresetNamed(const std::string& name)
{
    for (int i = 0; i < profiles::kPresetCount; ++i)
        if (name == profiles::kPresets[i].name)
            return i;
    ADD_FAILURE() << "no preset " << name;
    return 0;
}

// Converts `source` with the profile's preset and holds what the engine wrote against
// the estimate: the written bytes over the estimated ones within [low, high].
void ExpectWrittenNearEstimate(const CMediaProfile& profile, MediaFile& source, double low, double high)
{
    const double estimate = static_cast<double>(profile.EstimateOutputSize(source));
    testsupport::TempDir out;
    const JobCommand job = BuildJobCommandLine(profile, out.path(), source);
    const EngineResult run = RunEngine(job.arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const double written = static_cast<double>(FileSize(source.outputPath));
    EXPECT_GE(written / estimate, low) << written << " bytes written, " << estimate << " estimated";
    EXPECT_LE(written / estimate, high) << written << " bytes written, " << estimate << " estimated";
}

}  // namespace

TEST(SizeEstimate, IsNearWhatTheEngineWrites)
{
    testsupport::TempDir dir;
    const std::string seconds = "4";
    // A 25 frames/s video with stereo sound, a song, and the same song with cover art.
    testsupport::MakeClip(dir / "clip.mp4", 320, 240, std::stod(seconds), 2);
    Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=44100:duration=" + seconds, "-ac", "2",
            "-c:a", "libmp3lame", dir / "song.mp3"});
    Ffmpeg({"-i", dir / "song.mp3", "-f", "lavfi", "-i", "testsrc=size=600x600:rate=1:duration=1", "-frames:v", "1",
            "-map", "0:a", "-map", "1:v", "-c:a", "copy", "-c:v", "mjpeg", "-disposition:v", "attached_pic",
            dir / "cover song.mp3"});

    // Bitrate estimates allow for what the encoders make of a test picture; fixed rates
    // are what the format writes, headers aside.
    struct Case {
        const char* source;
        const char* preset;
        double low, high;  // bounds of written size / estimate
    };
    const Case cases[] = {
        {"song.mp3", "MPEG-4 Video (.mp4)", 0.5, 2.0},
        {"cover song.mp3", "MPEG-4 Video (.mp4)", 0.5, 2.0},
        {"clip.mp4", "WAV (.wav)", 0.95, 1.05},
        {"song.mp3", "Nokia WAV Series (.wav)", 0.95, 1.05},
        {"cover song.mp3", "AIFF (.aiff)", 0.95, 1.05},
        {"clip.mp4", "Apple DV PAL (.dv)", 0.95, 1.05},
        {"song.mp3", "Apple DV NTSC (.dv)", 0.95, 1.05},  // a black picture is added
        {"clip.mp4", "DV AVI PAL (.avi)", 0.95, 1.05},
        {"cover song.mp3", "DV AVI PAL (.avi)", 0.95, 1.05},  // PCM only
    };

    std::ostringstream diagnostics;
    sources::CMediaInfoBinding probe(sources::CMediaInfoBinding::DefaultLibraryPath(), nullptr, diagnostics);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " as " + c.preset);
        MediaFile source;
        ASSERT_TRUE(probe.ProbeSource(dir / c.source, [&](const std::string& path, const sources::ProbeFacts& facts) {
            source = sources::SourceRecord(path, facts);
        }));
        ASSERT_GT(source.durationSeconds, 3.5f);

        CMediaProfile profile;
        profile.SetPreset(PresetNamed(c.preset));
        ExpectWrittenNearEstimate(profile, source, c.low, c.high);
    }
    probe.ReleaseMediaInfo();
}

// A variable-rate MP3 is counted from its quality for the channels and rate it is written
// with: LAME's stereo average at 44.1 kHz, half of it for mono, less for a lower rate.
// The sound is tones over noise, which LAME spends about its music average on.
TEST(SizeEstimate, VariableRateSoundFollowsItsChannelsAndRate)
{
    testsupport::TempDir dir;
    const std::string music =
        "aevalsrc=0.3*sin(2*PI*220*t)*sin(2*PI*0.5*t)+0.2*sin(2*PI*660*t+sin(2*PI*3*t))+0.05*random(0)|"
        "0.3*sin(2*PI*277*t)+0.2*sin(2*PI*880*t)*sin(2*PI*0.3*t)+0.05*random(1):s=48000:d=6";
    struct Case {
        const char* name;
        int channels, rate;
    };
    const Case cases[] = {
        {"stereo 44100.wav", 2, 44100},
        {"stereo 48000.wav", 2, 48000},
        {"mono 44100.wav", 1, 44100},
        {"mono 22050.wav", 1, 22050},
        {"stereo 16000.wav", 2, 16000},
    };
    const int mp3 = 1007;

    std::ostringstream diagnostics;
    sources::CMediaInfoBinding probe(sources::CMediaInfoBinding::DefaultLibraryPath(), nullptr, diagnostics);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ffmpeg({"-f", "lavfi", "-i", music, "-ac", std::to_string(c.channels), "-ar", std::to_string(c.rate),
                dir / c.name});
        MediaFile source;
        ASSERT_TRUE(probe.ProbeSource(dir / c.name, [&](const std::string& path, const sources::ProbeFacts& facts) {
            source = sources::SourceRecord(path, facts);
        }));
        ASSERT_EQ(source.audioChannels, c.channels);

        CMediaProfile profile;
        profile.SetPreset(mp3);
        ASSERT_TRUE(profile.Selected().IsValid());
        ExpectWrittenNearEstimate(profile, source, 0.7, 1.4);
    }
    probe.ReleaseMediaInfo();
}
