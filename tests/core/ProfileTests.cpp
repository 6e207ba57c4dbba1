/*
 * Checks the preset catalogue, the option text and the output size estimates of CMediaProfile
 * against fixed expectations. The usual path is that a preset index goes into SetPreset, a
 * MediaFile from Source or Probed stands for the input, and the text or size that comes back is
 * compared with literals, with the catalogue sheet or with the other estimate overload. Of copies
 * the selected preset into a Fields value, so that two profiles can be compared fact by fact. A
 * profile keeps its preset between calls, so SetPreset has to come before the call it is meant
 * for; a new profile stands on preset 0.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "core/CatalogueTable.h"
#include "profiles/CMediaProfile.h"
#include "profiles/PresetCatalogue.h"
#include "sources/MediaFile.h"

using testsupport::CatalogueSheet;
using testsupport::ExpectedOptions;
using testsupport::SheetRow;

namespace {

// Only the frame size is filled in, because the shape of the picture is what the option text takes
// from a source here; the other fields keep the defaults of MediaFile.
MediaFile Source(int width, int height)
{
    MediaFile source;
    source.width = width;
    source.height = height;
    return source;
}

// A new profile for each call, so no earlier preset can influence the text.
std::string Options(int preset, int width, int height)
{
    CMediaProfile profile;
    profile.SetPreset(preset);
    return profile.BuildOptions(Source(width, height));
}

// The catalogue's fields of the selected preset, read through its facts.
struct Fields {
    // The index as it was given to SetPreset, even when it is out of range.
    int32_t preset = 0;
    int32_t fixedFrame = 0;
    std::string format;
    uint32_t width = 0;
    uint32_t height = 0;
    // Bitrates and rates are compared for exact equality, so they must stay floats like the values
    // they are copied from.
    float videoBitrate = 0.0f;
    float frameRate = 0.0f;
    float audioBitrate = 0.0f;
    uint32_t sampleRate = 0;
    int32_t channels = 0;
    std::string videoCodec;
    std::string audioCodec;
    std::string targetOptions;  // the ready-made option text of a target; the DVD rows' text is built per source
    int32_t audioOnly = 0;
};

// Copies the facts instead of keeping the reference to the selected preset, so the result stays as
// it was when the profile is later switched to another preset.
Fields Of(const CMediaProfile& profile)
{
    const profiles::Preset& p = profile.Selected();
    Fields f;
    f.preset = profile.PresetIndex();
    // Any rule other than Fixed gives 0, the disc rule included.
    f.fixedFrame = p.frame == profiles::FrameRule::Fixed ? 1 : 0;
    f.format = p.format;
    f.width = p.width;
    f.height = p.height;
    f.videoBitrate = p.VideoBitrate();
    f.frameRate = p.frameRate;
    f.audioBitrate = p.audioBitrate;
    f.sampleRate = p.sampleRate;
    f.channels = p.channels;
    f.videoCodec = p.videoCodec;
    f.audioCodec = p.audioCodec;
    // The blank at the end belongs to the text: preset 52 gives "-target ntsc-svcd ". A preset
    // with the DiscAspect rule gives an empty string although it has a target, since its full text
    // also depends on the shape of the source.
    f.targetOptions =
        p.target.empty() || p.frame == profiles::FrameRule::DiscAspect ? "" : "-target " + p.target + " ";
    f.audioOnly = p.soundOnly ? 1 : 0;
    return f;
}

// Compares field by field with EXPECT, so a failure names the field and the remaining ones are
// still checked. A field added to Fields has to be added here and in Of, or a difference in it
// goes unnoticed.
void ExpectSameFields(const Fields& a, const Fields& b)
{
    EXPECT_EQ(a.preset, b.preset);
    EXPECT_EQ(a.fixedFrame, b.fixedFrame);
    EXPECT_EQ(a.format, b.format);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.videoBitrate, b.videoBitrate);
    EXPECT_EQ(a.frameRate, b.frameRate);
    EXPECT_EQ(a.audioBitrate, b.audioBitrate);
    EXPECT_EQ(a.sampleRate, b.sampleRate);
    EXPECT_EQ(a.channels, b.channels);
    EXPECT_EQ(a.videoCodec, b.videoCodec);
    EXPECT_EQ(a.audioCodec, b.audioCodec);
    EXPECT_EQ(a.targetOptions, b.targetOptions);
    EXPECT_EQ(a.audioOnly, b.audioOnly);
}

}  // namespace

// Runs one profile through all rows of the sheet, so each row is also checked after a switch from
// the row before it.
TEST(Catalogue, EveryRowMatchesTheSheet)
{
    const std::vector<SheetRow> sheet = CatalogueSheet();
    // Stops here when the counts differ: a preset without a row would otherwise go unchecked by
    // the loop.
    ASSERT_EQ(sheet.size(), static_cast<size_t>(profiles::kPresetCount));
    CMediaProfile profile;
    for (const SheetRow& row : sheet) {
        SCOPED_TRACE("preset " + std::to_string(row.index) + " " + row.name);
        profile.SetPreset(row.index);
        EXPECT_EQ(Of(profile).preset, row.index);
        EXPECT_EQ(profile.GetPresetName(), row.name);
        EXPECT_EQ(profile.GetExtension(), row.extension);
        // The command has to lead back to the same index, so two presets cannot share one.
        EXPECT_EQ(profiles::PresetIndexOfCommand(row.command), row.index);
        EXPECT_EQ(Of(profile).format, row.format);
        EXPECT_EQ(Of(profile).videoCodec, row.videoCodec);
        EXPECT_EQ(Of(profile).audioCodec, row.audioCodec);
        const std::string frame = row.frame.empty() ? "0x0" : row.frame;
        EXPECT_EQ(std::to_string(Of(profile).width) + "x" + std::to_string(Of(profile).height), frame);
        EXPECT_EQ(Of(profile).fixedFrame, row.wideFrame == "fixed" ? 1 : 0);
        // An empty cell stands for zero and has to be caught first, because std::stof throws on an
        // empty string. The same holds for the other number cells below.
        EXPECT_EQ(Of(profile).videoBitrate, row.videoBitrate.empty() ? 0.0f : std::stof(row.videoBitrate));
        EXPECT_EQ(Of(profile).frameRate, row.fps.empty() ? 0.0f : std::stof(row.fps));
        EXPECT_EQ(Of(profile).audioBitrate, row.audioBitrate.empty() ? 0.0f : std::stof(row.audioBitrate));
        EXPECT_EQ(Of(profile).sampleRate, row.sampleRate.empty() ? 0u : std::stoul(row.sampleRate));
        EXPECT_EQ(Of(profile).channels, row.channels.empty() ? 0 : std::stoi(row.channels));
        EXPECT_EQ(Of(profile).audioOnly, row.other == "audio only" ? 1 : 0);
        // A target is written in quotes in the sheet so that its trailing blank survives. Cutting
        // the first and the last character takes the quotes off; a cell such as audio only has no
        // quote and yields no target.
        const std::string target =
            !row.other.empty() && row.other.front() == '"' ? row.other.substr(1, row.other.size() - 2) : "";
        EXPECT_EQ(Of(profile).targetOptions, target);

        // Every source shape: 16:9, 4:3, exactly 14:9 (not wide), audio only (0x0).
        EXPECT_EQ(profile.BuildOptions(Source(1920, 1080)), ExpectedOptions(row, true));
        EXPECT_EQ(profile.BuildOptions(Source(640, 480)), ExpectedOptions(row, false));
        EXPECT_EQ(profile.BuildOptions(Source(1400, 900)), ExpectedOptions(row, false));
        EXPECT_EQ(profile.BuildOptions(Source(0, 0)), ExpectedOptions(row, false));
    }
}

TEST(Catalogue, GroupsHaveTheirSizes)
{
    int audioOnly = 0, fixed = 0, targets = 0;
    for (const profiles::PresetRow& row : profiles::kPresets) {
        // Adding up the flags counts rows only as long as each flag is 0 or 1.
        audioOnly += row.audioOnly;
        fixed += row.fixedFrame;
        targets += row.targetOptions != nullptr;
    }
    EXPECT_EQ(audioOnly, 17);
    EXPECT_EQ(fixed, 16);
    EXPECT_EQ(targets, 6);  // plus the two DVD rows, whose text is built per source
}

// No SetPreset call is made, so this pins what the constructor alone selects.
TEST(Profile, NewProfileHoldsTheFirstPreset)
{
    const CMediaProfile profile;
    EXPECT_EQ(Of(profile).preset, 0);
    EXPECT_EQ(profile.GetPresetName(), "iPod MPEG-4 Video (.mp4)");
    EXPECT_EQ(profile.GetExtension(), ".mp4");
    EXPECT_EQ(Of(profile).width, 480u);
    EXPECT_EQ(Of(profile).height, 320u);
    EXPECT_EQ(Of(profile).videoBitrate, 1200000.0f);
    EXPECT_EQ(Of(profile).audioBitrate, 96000.0f);
}

TEST(Profile, OutOfRangePresetsClearEverything)
{
    // The indexes are the first one past the last preset, the one just below zero and both ends of
    // int, so a range check that tests one side only fails.
    for (int index : {124, -1, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(index);
        CMediaProfile profile;
        profile.SetPreset(51);  // something to clear first
        profile.SetPreset(index);
        EXPECT_EQ(Of(profile).preset, index);
        EXPECT_EQ(profile.GetPresetName(), "invalid format");
        EXPECT_EQ(profile.GetExtension(), ".mp4");
        EXPECT_EQ(profile.BuildOptions(Source(1920, 1080)), "");
        EXPECT_EQ(profile.EstimateOutputSize(60.0f), 0);
        CMediaProfile cleared;
        cleared.SetPreset(-1);
        // The index is the one fact allowed to differ between two invalid presets, so it is filled
        // in by hand before the comparison; everything else must equal a profile set to -1.
        Fields expected = Of(cleared);
        expected.preset = index;
        ExpectSameFields(Of(profile), expected);
    }
}

// Tries every ordered pair of presets, a preset followed by itself included, and compares the
// switched profile with one that went straight to the target.
TEST(Profile, SwitchingPresetsLeavesNothingBehind)
{
    for (int to = 0; to < profiles::kPresetCount; ++to) {
        CMediaProfile fresh;
        fresh.SetPreset(to);
        for (int from = 0; from < profiles::kPresetCount; ++from) {
            CMediaProfile switched;
            switched.SetPreset(from);
            switched.SetPreset(to);
            SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
            ExpectSameFields(Of(switched), Of(fresh));
            // Ends the whole test at the first bad pair. One value left behind would otherwise be
            // reported again for thousands of pairs.
            if (::testing::Test::HasFailure())
                return;
        }
    }
    CMediaProfile profile;
    profile.SetPreset(57);  // MKV HD, 6 channels
    profile.SetPreset(75);  // AAC
    EXPECT_EQ(Of(profile).channels, 2);
    EXPECT_EQ(Of(profile).width, 0u);
}

// The expected texts are written out in full instead of being built by ExpectedOptions, so an
// error shared by that helper and the profile still shows. They also fix the order of the options
// and the blank at the end.
TEST(Options, WorkedResults)
{
    struct Case {
        int preset, width, height;
        const char* expected;
    };
    // Frame rates are printed from a float with six decimals. The float nearest to 29.97 lies just
    // below it and prints as 29.969999, while 14.98 is close enough to print as 14.980000.
    const Case cases[] = {
        {0, 1920, 1080,
         "-s 480x270 -aspect 16:9 -f mp4 -vb 1200000 -r 30.000000 -vcodec libxvid -acodec aac -strict experimental "
         "-ab 96000 -ar 48000 -ac 2 "},
        {0, 640, 480,
         "-s 480x320 -aspect 4:3 -f mp4 -vb 1200000 -r 30.000000 -vcodec libxvid -acodec aac -strict experimental "
         "-ab 96000 -ar 48000 -ac 2 "},
        {82, 1920, 1080, "-vn -f mp3 -acodec libmp3lame -ab 192000 -ar 44100 -ac 2 "},
        {82, 0, 0, "-vn -f mp3 -acodec libmp3lame -ab 192000 -ar 44100 -ac 2 "},
        {19, 640, 480,
         "-s 176x144 -aspect 4:3 -f 3gp -vb 160000 -r 15.000000 -vcodec h263 -acodec libopencore_amrnb -ab 12200 "
         "-ar 8000 -ac 1 "},
        {56, 1920, 1080,
         "-s 1920x1080 -aspect 4:3 -f avi -vb 8000000 -r 30.000000 -vcodec libxvid -acodec libmp3lame -ab 192000 "
         "-ar 48000 -ac 2 "},
        {72, 1280, 720,
         "-s 720x406 -aspect 16:9 -f mpeg -vb 4000000 -r 29.969999 -vcodec mpeg2video -acodec mp2 -ab 128000 "
         "-ar 44100 -ac 2 "},
        {52, 1920, 1080, "-target ntsc-svcd "},
        {51, 720, 576, "-target pal-dvd -ps 2000000000 -aspect 4:3 "},
        {50, 1280, 720, "-target ntsc-dvd -ps 2000000000 -aspect 16:9 "},
        // No sample rate or channel count on this one.
        {43, 640, 480,
         "-s 176x144 -aspect 4:3 -f 3gp -vb 256000 -r 15.000000 -vcodec h263 -acodec libopencore_amrnb -ab 12200 "},
        // Frame rates that are not whole numbers.
        {71, 640, 480,
         "-s 640x480 -aspect 4:3 -f mpeg -vb 2000000 -r 23.969999 -vcodec mpeg1video -acodec mp2 -ab 224000 "
         "-ar 44100 -ac 2 "},
        {11, 640, 480,
         "-s 320x172 -aspect 4:3 -f avi -vb 128000 -r 14.980000 -vcodec libxvid -acodec libmp3lame -ab 192000 "
         "-ar 22050 -ac 2 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.preset) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(Options(c.preset, c.width, c.height), c.expected);
    }
}

// The shape is width divided by height in floating point, compared with 1.5556. That is why a
// height of zero is allowed: 640 / 0 is infinity and counts as wide, while 0 / 0 is not a number
// and every comparison with it is false.
TEST(Options, WideTestAtItsEdges)
{
    struct Case {
        int width, height;
        bool wide;
    };
    const Case cases[] = {
        {1400, 900, false},  // exactly 14:9: 1.5555556 as a float does not exceed 1.5556
        {1000, 642, true},   // 1.5576
        {1920, 1080, true},
        {640, 480, false},
        {0, 0, false},       // no frame at all: not a number, not wide
        {640, 0, true},      // infinity
        {0, 480, false},
        {-640, 480, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(CMediaProfile::IsWide(Source(c.width, c.height)), c.wide);
        // Preset 0 follows the source's shape; preset 9 keeps its frame whatever comes.
        EXPECT_EQ(Options(0, c.width, c.height).rfind(c.wide ? "-s 480x270 -aspect 16:9 " : "-s 480x320 -aspect 4:3 ", 0),
                  0u);
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means that the text begins with these options.
        EXPECT_EQ(Options(9, c.width, c.height).rfind("-s 368x208 -aspect 4:3 ", 0), 0u);
    }
}

// The height is 9/16 of the width, and an odd result goes up by one: 720 gives 405 and becomes
// 406, 176 gives 99 and becomes 100, while 480 gives 270 and stays. Pictures with 4:2:0 colour
// need even sizes.
TEST(Options, DerivedHeightIsEven)
{
    const std::pair<uint32_t, uint32_t> cases[] = {{480, 270}, {176, 100}, {720, 406}, {240, 136},
                                                   {320, 180}, {160, 90},  {1280, 720}, {352, 198}};
    for (const auto& [width, height] : cases)
        EXPECT_EQ(CMediaProfile::WideHeight(width), height) << width;
}

// Checks rules that hold for any preset instead of exact texts, so a new preset is covered without
// being listed here.
TEST(Options, TextShapeForEveryPresetAndSource)
{
    const std::pair<int, int> shapes[] = {{1920, 1080}, {640, 480}, {1400, 900}, {1000, 642}, {0, 0}, {640, 0}};
    CMediaProfile profile;
    for (int preset = 0; preset < profiles::kPresetCount; ++preset) {
        profile.SetPreset(preset);
        for (const auto& [w, h] : shapes) {
            const std::string text = profile.BuildOptions(Source(w, h));
            SCOPED_TRACE(std::to_string(preset) + ": [" + text + "]");
            // Has to stop the test, because front and back on an empty string are undefined.
            ASSERT_FALSE(text.empty());
            EXPECT_NE(text.front(), ' ');
            EXPECT_EQ(text.back(), ' ');
            // With one blank at the end, none at the start and no double blank, further options
            // can be appended directly.
            EXPECT_EQ(text.find("  "), std::string::npos);
            // The flag must come with the aac encoder and with no other. The blank after the codec
            // name keeps a longer name that starts with aac from matching.
            const bool strict = text.find(" -strict experimental ") != std::string::npos;
            EXPECT_EQ(strict, text.find("-acodec aac ") != std::string::npos);
            if (Of(profile).audioOnly) {
                EXPECT_EQ(text.rfind("-vn ", 0), 0u);
                // The blank after each option matters: "-s " does not match "-strict", and "-r "
                // does not match "-ar " because of the letter between.
                for (const char* video : {"-s ", "-vb ", "-r ", "-vcodec "})
                    EXPECT_EQ(text.find(video), std::string::npos) << video;
            }
        }
    }
}

TEST(Estimate, FollowsTheBitratesAndDuration)
{
    CMediaProfile profile;
    EXPECT_EQ(profile.EstimateOutputSize(60.0f), 10692000);  // (1200000 + 96000) * 1.1 * 60 / 8
    for (int preset = 0; preset < profiles::kPresetCount; ++preset) {
        profile.SetPreset(preset);
        EXPECT_EQ(profile.EstimateOutputSize(0.0f), 0) << preset;
    }
    // Eight seconds cancel the division by 8, so the result is the bitrate times 1.1: for the MP3
    // preset below, 192000 * 1.1 = 211200.
    profile.SetPreset(91);  // DV: video only
    EXPECT_EQ(profile.EstimateOutputSize(8.0f), 6600000);
    profile.SetPreset(82);  // MP3: audio only
    EXPECT_EQ(profile.EstimateOutputSize(8.0f), 211200);
}

TEST(Estimate, RoundsThroughSinglePrecision)
{
    // Large results pass through a float, so they land on its grid (a multiple of 256
    // above 2^31) and stay within one step of the exact value.
    CMediaProfile profile;
    profile.SetPreset(6);  // 4128000 bit/s
    const float duration = 7200.37f;
    const int64_t estimate = profile.EstimateOutputSize(duration);
    // Uses the duration after it was rounded to a float, so only the rounding of the result is
    // measured. The value is about 4.09e9, between 2^31 and 2^32, where neighbouring floats are
    // 256 apart.
    const double exact = 4128000.0 * 1.1 * static_cast<double>(duration) * 0.125;
    EXPECT_GT(exact, 2147483648.0);
    EXPECT_EQ(estimate % 256, 0);
    EXPECT_LE(std::fabs(static_cast<double>(estimate) - exact), 256.0);
    // Proves that the result really was rounded: a calculation done in double throughout would
    // pass the two checks above it only by chance and fails here.
    EXPECT_NE(estimate, static_cast<int64_t>(exact));
}

namespace {

// Sets what the estimate by source depends on beyond the preset: whether there are pictures, and
// the length. A song gets a frame of 0x0 as well, so size and flag never contradict each other.
MediaFile Probed(bool video, float seconds)
{
    MediaFile source = video ? Source(640, 480) : Source(0, 0);
    source.hasVideo = video;
    source.durationSeconds = seconds;
    return source;
}

}  // namespace

// Ten seconds of a video or of a song (no video stream) with each kind of preset.
// Bitrate presets: (video + audio bit/s) x 1.1 x 10 / 8, the video part only for a
// video. Uncompressed PCM: Hz x channels x 2 bytes. DV25: 120000 bytes x 30000/1001
// frames/s (NTSC) or 144000 x 25 (PAL), pictures even for a song on a plain DV stream,
// with the AVI's PCM track beside them.
TEST(SourceEstimate, FollowsWhatTheSourceHoldsAndFixedRates)
{
    enum Kind { Video, Song };
    struct Case {
        int preset;
        Kind kind;
        int64_t expected;
        bool specified;  // the length-only estimate, to the byte
    };
    // Preset 19 as an example: its video and sound make (160000 + 12200) * 1.1 * 10 / 8 = 236775
    // bytes, and the song alone 12200 * 1.1 * 10 / 8 = 16775. WAV is 44100 * 2 * 2 * 10 = 1764000,
    // without the factor of 1.1.
    const Case cases[] = {
        {73, Video, 1369500, true},    // MPEG-4 Video: 996000 bit/s
        {73, Song, 132000, false},     // its 96000 bit/s of sound only
        {0, Video, 1782000, true},     // iPod MPEG-4
        {0, Song, 132000, false},
        {19, Video, 236775, true},     // 3GP: H.263 and AMR
        {19, Song, 16775, false},      // 12200 bit/s of AMR
        {50, Video, 8866000, true},    // DVD NTSC
        {50, Song, 616000, false},
        {57, Video, 8690000, true},    // MKV HD
        {82, Video, 264000, true},     // MP3
        {82, Song, 264000, true},
        {85, Video, 1764000, false},   // WAV: 44100 Hz stereo
        {85, Song, 1764000, false},
        {17, Song, 1764000, false},    // Nokia WAV
        {77, Song, 1920000, false},    // AIFF: 48000 Hz stereo
        {84, Video, 1920000, false},   // SUN AU
        {91, Video, 35964036, false},  // Apple DV NTSC (single precision of 35964035.96)
        {91, Song, 35964036, false},
        {92, Video, 36000000, false},  // Apple DV PAL
        {92, Song, 36000000, false},
        {93, Video, 37884036, false},  // DV AVI NTSC: frames and 192000 bytes/s of PCM
        {93, Song, 1920000, false},    // sound only
        {94, Video, 37920000, false},  // DV AVI PAL
        {94, Song, 1920000, false},
    };
    CMediaProfile profile;
    for (const Case& c : cases) {
        profile.SetPreset(c.preset);
        SCOPED_TRACE(profile.GetPresetName() + (c.kind == Video ? ", video" : ", song"));
        const MediaFile source = Probed(c.kind == Video, 10.0f);
        EXPECT_EQ(profile.EstimateOutputSize(source), c.expected);
        // The unequal branch matters as much as the equal one: it fails when the overload for a
        // source merely passes the length on.
        if (c.specified)
            EXPECT_EQ(profile.EstimateOutputSize(source), profile.EstimateOutputSize(10.0f));
        else
            EXPECT_NE(profile.EstimateOutputSize(source), profile.EstimateOutputSize(10.0f));
        EXPECT_EQ(profile.EstimateOutputSize(Probed(c.kind == Video, 0.0f)), 0);
    }
}

// A video on a preset of neither fixed rate gets exactly the length-only estimate, also
// where single precision rounds it and for lengths that make no sense; so does a song on
// a sound-only preset.
TEST(SourceEstimate, BitratePresetsKeepTheLengthEstimateToTheByte)
{
    // Only the agreement of the two overloads is tested, not a value, so negative, infinite and
    // undefined lengths can be included.
    const float durations[] = {0.0f, 0.001f, 1.5f, 59.94f, 7200.37f, 3.0e9f, -4.0f,
                               INFINITY, -INFINITY, NAN};
    CMediaProfile profile;
    for (int preset : {0, 6, 12, 19, 43, 51, 52, 55, 56, 59, 60, 66, 72, 88, 99, 116, 123}) {
        profile.SetPreset(preset);
        for (float seconds : durations) {
            SCOPED_TRACE(profile.GetPresetName() + ", " + std::to_string(seconds) + " s");
            EXPECT_EQ(profile.EstimateOutputSize(Probed(true, seconds)), profile.EstimateOutputSize(seconds));
        }
    }
    for (int preset : {5, 14, 15, 46, 75, 76, 78, 79, 80, 81, 82, 83, 86}) {
        profile.SetPreset(preset);
        // Guards the list: a preset with pictures would have its video bitrate in the length-only
        // estimate but not in that of a song, and the comparison would fail for the wrong reason.
        ASSERT_EQ(Of(profile).audioOnly, 1) << preset;
        for (float seconds : durations) {
            SCOPED_TRACE(profile.GetPresetName() + ", " + std::to_string(seconds) + " s");
            EXPECT_EQ(profile.EstimateOutputSize(Probed(false, seconds)), profile.EstimateOutputSize(seconds));
        }
    }
}
