// Surround and other channel layouts into the sound-only presets: every conversion
// succeeds, and the layout written is one a player can name.
#include "EngineTestSupport.h"

#include "conversion/JobCommandLine.h"
#include "Translation.h"
#include "profiles/CMediaProfile.h"
#include "sources/MediaInfoBinding.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

using namespace enginetest;
using cfengine::MediaFacts;

namespace {

// The first sound stream's "channels,layout" as ffprobe reads them.
std::string WrittenLayout(const std::string& path)
{
    // The csv form with p=0 prints the values alone, joined by a comma: a 5.1 file gives "6,5.1"
    // and a line end.
    const testsupport::ProgramResult r =
        testsupport::RunProgram({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                 "stream=channels,channel_layout", "-of", "csv=p=0", path});
    std::string text = r.out;
    // The line end has to go, because the cases compare the whole text.
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text;
}

}  // namespace

TEST(SoundLayout, EveryLayoutConvertsToOneTheOutputNames)
{
    testsupport::TempDir dir;
    // DVD and camcorder sound (AC-3 5.1 with side channels), and others as PCM.
    struct Source {
        const char* name;
        const char* layout;
        const char* codec;
    };
    // The names carry spaces and brackets, so a path has to survive the probe and the argument
    // list in one piece.
    const Source sources[] = {
        {"dvd 5.1(side).mka", "5.1(side)", "ac3"}, {"quad 4.0.wav", "4.0", "pcm_s16le"},
        {"film 7.1.wav", "7.1", "pcm_s16le"},      {"voice mono.wav", "mono", "pcm_s16le"},
        {"back 6.1.wav", "6.1", "pcm_s16le"},      {"wide 7.1(wide).wav", "7.1(wide)", "pcm_s16le"},
    };
    // The sine source is mono; aformat makes ffmpeg remix it to the wanted layout before the
    // encoder sees it.
    for (const Source& s : sources)
        Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1", "-af",
                std::string("aformat=channel_layouts=") + s.layout, "-c:a", s.codec, dir / s.name});

    const int aac = 1006, mp3 = 1007, ac3 = 76;
    struct Case {
        const char* source;
        int preset;
        const char* written;  // channels,layout
    };
    // Layouts missing from the list in the next test move to one that is in it: 6.1 is written as
    // 7.1 with 8 channels, 7.1(wide) as 5.1 with 6. The mp3 preset folds surround to stereo but
    // leaves mono alone, while the ac3 preset turns mono into stereo too.
    const Case cases[] = {
        {"dvd 5.1(side).mka", aac, "6,5.1"},       {"quad 4.0.wav", aac, "4,4.0"},
        {"film 7.1.wav", aac, "8,7.1"},            {"voice mono.wav", aac, "1,mono"},
        {"back 6.1.wav", aac, "8,7.1"},            {"wide 7.1(wide).wav", aac, "6,5.1"},
        {"dvd 5.1(side).mka", mp3, "2,stereo"},    {"quad 4.0.wav", mp3, "2,stereo"},
        {"film 7.1.wav", mp3, "2,stereo"},         {"voice mono.wav", mp3, "1,mono"},
        {"dvd 5.1(side).mka", ac3, "2,stereo"},    {"film 7.1.wav", ac3, "2,stereo"},
        {"voice mono.wav", ac3, "2,stereo"},
    };
    std::ostringstream diagnostics;
    sources::CMediaInfoBinding probe(sources::CMediaInfoBinding::DefaultLibraryPath(), nullptr, diagnostics);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " with preset " + std::to_string(c.preset));
        MediaFile source;
        // The callback fills the local record, which the command line below is built from; a
        // failed probe ends the test before an empty record is used.
        ASSERT_TRUE(probe.ProbeSource(dir / c.source, [&](const std::string& path, const sources::ProbeFacts& facts) {
            source = sources::SourceRecord(path, facts);
        }));
        CMediaProfile profile;
        profile.SetPreset(c.preset);
        ASSERT_TRUE(profile.Selected().IsValid());
        // A folder for each case keeps conversions of the same source by different presets apart.
        testsupport::TempDir out;
        const JobCommand job = BuildJobCommandLine(profile, out.path(), source);
        const EngineResult run = RunEngine(job.arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The path is read from the record, not from the job: only BuildJobCommandLine was given
        // the output folder, so it must run first.
        EXPECT_EQ(WrittenLayout(source.outputPath), c.written);
    }
    probe.ReleaseMediaInfo();
}

// The AAC encoder's sound is brought to a layout it names only where the source's is
// another: a stereo source, or one whose layout is not known, keeps its arguments.
TEST(SoundLayout, AacGetsALayoutItNamesOnlyWhereTheSourceHasAnother)
{
    // aformat leaves a layout on this list as it is and converts others; 5.1(side) is a different
    // layout from 5.1, so it is converted.
    const std::string named = "aformat=channel_layouts=mono|stereo|2.1|3.0|4.0|quad|5.0|5.1|7.1";
    const MediaFacts dvd = cfengine::ParseProbeLog(
        "Input #0, matroska,webm, from 'file:/d.mka':\n"
        "  Duration: 00:00:01.00, start: 0.000000, bitrate: 386 kb/s\n"
        "  Stream #0:0: Audio: ac3, 48000 Hz, 5.1(side), fltp, 384 kb/s (default)\n");
    EXPECT_EQ(dvd.soundLayout, "5.1(side)");
    // This header gives only a channel count, "6 channels", so there is no layout name to read and
    // soundLayout stays empty.
    const MediaFacts counted = cfengine::ParseProbeLog(
        "Input #0, wav, from 'file:/c.wav':\n"
        "  Duration: 00:00:01.00, bitrate: 4608 kb/s\n"
        "  Stream #0:0: Audio: pcm_s16le ([1][0][0][0] / 0x0001), 48000 Hz, 6 channels, s16, 4608 kb/s\n");
    EXPECT_EQ(counted.soundLayout, "");
    // Copied from the disc's facts so that the layout alone differs.
    MediaFacts stereo = dvd;
    stereo.soundLayout = "stereo";

    struct Case {
        std::vector<std::string> options;
        MediaFacts facts;
        std::string af;  // the output's last -af; "" for none
    };
    // An existing filter is kept and the layout step is chained after it by a comma. Nothing is
    // added when -ac already sets the channels, when the encoder isn't AAC, or when -an drops the
    // sound.
    const Case cases[] = {
        {{"-c:a", "aac"}, dvd, named},
        {{"-acodec", "aac", "-af", "volume=2"}, dvd, "volume=2," + named},
        {{"-c:a", "aac"}, stereo, ""},
        {{"-c:a", "aac"}, counted, ""},
        {{"-c:a", "aac", "-ac", "2"}, dvd, ""},
        {{"-c:a", "libmp3lame"}, dvd, ""},
        {{"-c:a", "aac", "-an"}, dvd, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {"-i", "in"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.push_back("o.m4a");
        // The first two words are "-i" and "in", so argv[3] is the codec's name.
        SCOPED_TRACE(argv[3] + " " + c.facts.soundLayout);
        cfengine::CommandLine cmd;
        std::string error;
        ASSERT_TRUE(cfengine::ParseCommandLine(argv, cmd, error)) << error;
        cfengine::Plan plan;
        ASSERT_TRUE(cfengine::Translate(cmd, {c.facts}, "file:out", plan, error)) << error;
        // Searching from the back finds the last -af. In a reverse iterator, af - 1 is the word
        // that follows it in the plan, which is the filter text: for "-af", "volume=2" it gives
        // "volume=2".
        const auto af = std::find(plan.main.rbegin(), plan.main.rend(), "-af");
        EXPECT_EQ(af == plan.main.rend() ? "" : *(af - 1), c.af);
    }
}
