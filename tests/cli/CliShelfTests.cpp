// The shelf of today's codecs through clipforge-cli and the real engine: each preset,
// found by its id, writes the codecs it names, whole; --target-size fits the file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "profiles/Catalogue.h"
#include "sources/MediaFile.h"
#include "support/EngineHome.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {

ProgramResult Cli(std::vector<std::string> args)
{
    args.insert(args.begin(), CLIPFORGE_CLI);
    return RunProgram(args);
}

// "codec_name,codec_type,codec_tag_string" of each stream (type "cover" for an attached
// picture), and the file's length.
struct Streams {
    std::vector<std::string> lines;
    double seconds = 0;
};

Streams StreamsOf(const std::string& path)
{
    Streams s;
    const ProgramResult probe = RunProgram({"ffprobe", "-v", "error", "-show_entries",
                                            "stream=codec_type,codec_name,codec_tag_string:stream_disposition="
                                            "attached_pic:format=duration",
                                            "-of", "csv=p=0", path});
    for (const std::string& line : SplitLines(probe.out)) {
        if (line.find(',') == std::string::npos) {
            s.seconds = std::atof(line.c_str());
            continue;
        }
        std::vector<std::string> cells = Split(line, ',');
        if (cells.size() >= 2 && cells.back() == "1")
            cells[1] = "cover";
        cells.pop_back();
        std::string kept;
        for (const std::string& c : cells)
            kept += (kept.empty() ? "" : ",") + c;
        s.lines.push_back(kept);
    }
    return s;
}

// Decodes the whole file; ffmpeg's complaints, empty when it reads clean to the end.
std::string DecodeErrors(const std::string& path)
{
    const ProgramResult r = RunProgram({"ffmpeg", "-v", "error", "-nostdin", "-i", path, "-f", "null", "-"});
    return r.exitCode == 0 ? r.err : "exit " + std::to_string(r.exitCode) + ": " + r.err;
}

class CliShelfTest : public EngineHomeTest {
protected:
    static void SetUpTestSuite()
    {
        EngineHomeTest::SetUpTestSuite();
        // A song with a cover picture: no picture stream may come out of it.
        RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2", "-f", "lavfi", "-i",
                   "color=c=red:size=600x600:duration=1", "-map", "0:a", "-map", "1:v", "-frames:v", "1", "-ac", "2",
                   "-c:a", "libmp3lame", "-c:v", "mjpeg", "-disposition:v", "attached_pic", *clips / "song.mp3"});
    }

    // A dry run of b.mkv with options and what it must end with and say (on stderr, or
    // in the dry run's text).
    struct DryRunCase {
        std::vector<std::string> args;
        int exitCode;
        const char* said;
    };
    ProgramResult DryRun(const DryRunCase& c)
    {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--output", out, "--dry-run", *clips / "b.mkv"});
        const ProgramResult r = Cli(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE((c.exitCode == 0 ? r.out : r.err).find(c.said), std::string::npos) << r.out << r.err;
        return r;
    }
};

}  // namespace

TEST_F(CliShelfTest, EveryShelfPresetWritesTheCodecsItNamesWhole)
{
    struct Case {
        const char* source;
        const char* video;  // "" when the output has no picture stream
        const char* audio;
        const char* cover = "";  // the attached picture's codec; "" for none
    };
    // By preset: what a clip and what a song become. The sound formats that hold a
    // cover keep the song's; Ogg (ffmpeg writes no picture into it) and the video
    // presets do not.
    const std::map<std::string, std::pair<Case, Case>> expected = {
        {"libx264", {{"b.mkv", "h264", "aac"}, {"song.mp3", "", "aac"}}},
        {"libx265", {{"b.mkv", "hevc", "aac"}, {"song.mp3", "", "aac"}}},
        {"libsvtav1", {{"b.mkv", "av1", "opus"}, {"song.mp3", "", "opus"}}},
        {"libvpx-vp9", {{"b.mkv", "vp9", "opus"}, {"song.mp3", "", "opus"}}},
        {"libopus", {{"b.mkv", "", "opus"}, {"song.mp3", "", "opus"}}},
        {"flac", {{"b.mkv", "", "flac"}, {"song.mp3", "", "flac", "mjpeg"}}},
        {"aac", {{"b.mkv", "", "aac"}, {"song.mp3", "", "aac", "mjpeg"}}},
        {"libmp3lame", {{"b.mkv", "", "mp3"}, {"song.mp3", "", "mp3", "mjpeg"}}},
    };
    int tried = 0;
    for (const profiles::Preset& preset : profiles::Catalogue::Instance().Presets()) {
        if (preset.id < profiles::Catalogue::kShelfFirstId || preset.size == profiles::SizeRule::FitSize)
            continue;
        const std::string codec = preset.soundOnly ? preset.audioCodec : preset.videoCodec;
        ASSERT_TRUE(expected.count(codec)) << preset.name;
        for (const Case& c : {expected.at(codec).first, expected.at(codec).second}) {
            SCOPED_TRACE(preset.name + " from " + c.source);
            const std::string folder = out + "/" + std::to_string(tried++);
            MakeFolder(folder);
            const ProgramResult result =
                Cli({"--preset", std::to_string(preset.id), "--output", folder, *clips / c.source});
            ASSERT_EQ(result.exitCode, 0) << result.err;
            std::string title = c.source;
            title = title.substr(0, title.rfind('.'));
            const std::string output = folder + "/" + title + preset.extension;
            const Streams streams = StreamsOf(output);
            std::vector<std::string> types;
            for (const std::string& line : streams.lines) {
                const std::vector<std::string> cells = Split(line, ',');
                ASSERT_GE(cells.size(), 2u) << line;
                if (cells[1] == "cover") {
                    EXPECT_EQ(cells[0], c.cover);
                } else if (cells[1] == "video") {
                    EXPECT_EQ(cells[0], c.video);
                    if (codec == "libx265") {
                        EXPECT_EQ(cells.at(2), "hvc1");  // what Apple's players open
                    }
                } else {
                    EXPECT_EQ(cells[0], c.audio);
                }
                types.push_back(cells[1]);
            }
            std::vector<std::string> kinds =
                *c.video ? std::vector<std::string>{"video", "audio"} : std::vector<std::string>{"audio"};
            if (*c.cover)
                kinds.push_back("cover");
            EXPECT_EQ(types, kinds);
            EXPECT_NEAR(streams.seconds, c.source == std::string("song.mp3") ? 2.0 : 1.0, 0.15);
            EXPECT_EQ(DecodeErrors(output), "");
        }
    }
    EXPECT_EQ(tried, 16);
}

TEST_F(CliShelfTest, PresetsAreFoundByIdOrNameAndTheDryRunShowsTheCataloguesArguments)
{
    const profiles::Catalogue& catalogue = profiles::Catalogue::Instance();
    const profiles::Preset& hevc = *catalogue.Find(profiles::Catalogue::kShelfFirstId + 1);
    const ProgramResult byId =
        Cli({"--preset", std::to_string(hevc.id), "--output", out, "--dry-run", *clips / "b.mkv"});
    const ProgramResult byName = Cli({"--preset", hevc.name, "--output", out, "--dry-run", *clips / "b.mkv"});
    ASSERT_EQ(byId.exitCode, 0) << byId.err;
    EXPECT_EQ(byId.out, byName.out);
    MediaFile source;
    source.hasVideo = true;
    const std::string text = SplitTabs(SplitLines(byId.out).at(0)).at(1);
    EXPECT_NE(text.find(" " + hevc.OptionText(source) + "\""), std::string::npos) << text;

    // --list-presets: the 124 as ever, then the rest in the same form.
    const std::vector<std::string> listed = SplitLines(Cli({"--list-presets"}).out);
    ASSERT_EQ(listed.size(), catalogue.Presets().size());
    EXPECT_EQ(listed.at(124), std::to_string(profiles::Catalogue::kShelfFirstId) + "\t" +
                                  catalogue.Presets().at(124).name + "\t" + catalogue.Presets().at(124).extension);
}

TEST_F(CliShelfTest, TargetSizeTakesShelfVideoPresetsAndRefusesTheRest)
{
    const std::string vp9 = std::to_string(profiles::Catalogue::kShelfFirstId + 3);
    const DryRunCase cases[] = {
        {{"--target-size", "8"}, 0, "-c:v libx264 "},
        {{"--target-size", "8.5", "--preset", vp9}, 0, "-c:v libvpx-vp9 "},
        {{"--target-size", "8", "--preset", "1"}, 2, "works with the shelf's video presets"},
        {{"--target-size", "8", "--preset", "Opus audio (.opus)"}, 2, "works with the shelf's video presets"},
        {{"--target-size", "eight"}, 2, "as a number"},
        {{"--target-size", "0"}, 2, "between"},
    };
    for (const DryRunCase& c : cases) {
        SCOPED_TRACE(c.args.at(0) + " " + c.args.at(1));
        const ProgramResult r = DryRun(c);
        if (c.exitCode == 0) {
            const std::string size = std::to_string(std::llround(std::atof(c.args[1].c_str()) * 1e6));
            EXPECT_NE(r.out.find("-fit_size " + size), std::string::npos) << r.out;
        }
    }
}

// --loudness: the named targets and a number reach the engine with any preset, a fitted
// size too; the converted file measures the target; anything else is a usage error.
TEST_F(CliShelfTest, LoudnessReachesTheEngineAndTheOutputMeasuresIt)
{
    const DryRunCase cases[] = {
        {{"--loudness", "broadcast", "--preset", "82"}, 0, "-loudness_target -23 "},
        {{"--loudness", "podcast", "--preset", "1"}, 0, "-loudness_target -16 "},
        {{"--loudness", "music", "--target-size", "8"}, 0, "-loudness_target -14 "},
        {{"--loudness", "-18.5", "--preset", "82"}, 0, "-loudness_target -18.5 "},
        {{"--loudness", "-4", "--preset", "82"}, 2, "from -70 to -5"},
        {{"--loudness", "loud", "--preset", "82"}, 2, "a loudness is broadcast (-23 LUFS), podcast (-16), music (-14)"},
    };
    for (const DryRunCase& c : cases) {
        SCOPED_TRACE(c.args.at(0) + " " + c.args.at(1));
        DryRun(c);
    }
    const ProgramResult run = Cli({"--preset", "82", "--loudness", "podcast", "--output", out, *clips / "b.mkv"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const ProgramResult measured = RunProgram({"ffmpeg", "-hide_banner", "-nostats", "-i", out + "/b.mp3", "-af",
                                               "ebur128", "-f", "null", "-"});
    const size_t at = measured.err.rfind("I:");
    ASSERT_NE(at, std::string::npos) << measured.err;
    EXPECT_NEAR(std::atof(measured.err.c_str() + at + 2), -16, 1) << measured.err.substr(at);
}

// A file too long for the size: the dry run refuses it in the words of the run, which
// refuses it before encoding anything; the file that fits is planned as ever.
TEST_F(CliShelfTest, DryRunSaysWhatTheRunWillSayOfAFileTooLongForTheSize)
{
    const std::string tooLong = LongClip();
    const std::vector<std::string> files = {tooLong, *clips / "b.mkv"};
    std::vector<std::string> args = {"--target-size", "0.1", "--output", out};
    args.insert(args.end(), files.begin(), files.end());
    std::vector<std::string> dryArgs = args;
    dryArgs.push_back("--dry-run");

    const ProgramResult dry = Cli(dryArgs);
    const ProgramResult run = Cli(args);
    EXPECT_EQ(dry.exitCode, 1) << dry.err;
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const std::vector<std::string> planned = SplitLines(dry.out);
    ASSERT_EQ(planned.size(), 1u) << dry.out;
    EXPECT_NE(planned[0].find("b.mp4\""), std::string::npos) << planned[0];

    const std::string failed = "[1/2] long.avi: failed: ";
    const size_t at = run.err.find(failed);
    ASSERT_NE(at, std::string::npos) << run.err;
    const std::string reason = run.err.substr(at + failed.size(), run.err.find('\n', at) - at - failed.size());
    EXPECT_NE(reason.find("it needs at least"), std::string::npos) << reason;
    EXPECT_NE(dry.err.find("clipforge-cli: " + tooLong + ": " + reason + "\n"), std::string::npos) << dry.err;
}

namespace {

// One ffprobe entry per stream line ("channels,channel_layout" and the like).
std::vector<std::string> StreamEntries(const std::string& path, const std::string& entries, const char* streams = "")
{
    std::vector<std::string> args = {"ffprobe", "-v", "error", "-show_entries", entries, "-of", "csv=p=0", path};
    if (*streams)
        args.insert(args.begin() + 3, {"-select_streams", streams});
    return SplitLines(RunProgram(args).out);
}

std::vector<const profiles::Preset*> ShelfPresetsWithSound(const std::string& codec)
{
    std::vector<const profiles::Preset*> found;
    for (const profiles::Preset& p : profiles::Catalogue::Instance().Presets())
        if (p.id >= profiles::Catalogue::kShelfFirstId && p.audioCodec == codec &&
            p.size != profiles::SizeRule::FitSize)
            found.push_back(&p);
    return found;
}

}  // namespace

// Surround from a DVD or camcorder and a 4.0 mix reach the Opus presets as surround:
// 5.1 with side channels as Opus's 5.1, 4.0 (whose back centre Opus has no place for)
// as 5.0, every speaker kept where Opus has it.
TEST_F(CliShelfTest, OpusPresetsTakeSurroundLayoutsTheEncoderRefuses)
{
    RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x64:rate=10:duration=0.5", "-f", "lavfi", "-i",
               "sine=duration=0.5", "-af", "aformat=channel_layouts=5.1(side)", "-c:v", "mpeg4", "-c:a", "ac3",
               *clips / "side51.mkv"});
    RunFfmpeg({"-f", "lavfi", "-i", "sine=duration=0.5", "-af", "aformat=channel_layouts=4.0", *clips / "four.wav"});
    struct Case {
        const char* source;
        const char* layout;    // the source's, as ffprobe names it
        const char* expected;  // "channels,layout" of the output
    };
    const Case cases[] = {{"side51.mkv", "5.1(side)", "6,5.1"}, {"four.wav", "4.0", "5,5.0"}};
    const auto presets = ShelfPresetsWithSound("libopus");
    ASSERT_EQ(presets.size(), 3u) << "the AV1, VP9 and Opus rows";
    int n = 0;
    for (const Case& c : cases) {
        ASSERT_EQ(StreamEntries(*clips / c.source, "stream=channel_layout", "a"), std::vector<std::string>{c.layout});
        for (const profiles::Preset* preset : presets) {
            SCOPED_TRACE(preset->name + " from " + c.source);
            const std::string folder = out + "/layout" + std::to_string(n++);
            MakeFolder(folder);
            const ProgramResult result = Cli({"--preset", std::to_string(preset->id), "--output", folder, *clips / c.source});
            ASSERT_EQ(result.exitCode, 0) << result.err;
            std::string title = c.source;
            const std::string output = folder + "/" + title.substr(0, title.rfind('.')) + preset->extension;
            EXPECT_EQ(StreamEntries(output, "stream=channels,channel_layout", "a"),
                      std::vector<std::string>{c.expected});
            EXPECT_EQ(DecodeErrors(output), "");
        }
    }
}

// A song's cover and tags (non-ASCII ones too) reach the MP3, M4A and FLAC outputs,
// whatever container they came from; an Ogg/Opus file's tags, which Ogg keeps on the
// sound stream, become the file's tags of the others.
TEST_F(CliShelfTest, SoundPresetsKeepTheSongsCoverAndTags)
{
    const std::vector<std::string> tags = {"-metadata", "title=Grüße", "-metadata", "artist=Ärzte"};
    const auto song = [&](const std::string& name, const char* audio, const char* cover) {
        std::vector<std::string> args = {"-f", "lavfi", "-i", "sine=duration=0.5", "-f", "lavfi", "-i",
                                         "color=c=red:size=32x32:duration=1", "-map", "0:a", "-map", "1:v",
                                         "-frames:v", "1", "-c:a", audio, "-c:v", cover, "-disposition:v",
                                         "attached_pic"};
        args.insert(args.end(), tags.begin(), tags.end());
        args.push_back(*clips / name);
        RunFfmpeg(args);
    };
    song("tagged.flac", "flac", "png");
    song("tagged.mp3", "libmp3lame", "mjpeg");
    RunFfmpeg({"-f", "lavfi", "-i", "sine=duration=0.5", "-c:a", "libopus", tags[0], tags[1], tags[2], tags[3],
               *clips / "tagged.opus"});
    ASSERT_EQ(StreamEntries(*clips / "tagged.opus", "format_tags=title,artist"), std::vector<std::string>{""})
        << "Ogg keeps the tags on the stream, not the file";

    struct Case {
        const char* source;
        const char* cover;  // the attached picture's codec in the output; "" for none
    };
    const Case cases[] = {{"tagged.flac", "png"}, {"tagged.mp3", "mjpeg"}, {"tagged.opus", ""}};
    std::vector<const profiles::Preset*> presets;
    for (const char* codec : {"libmp3lame", "aac", "flac"})
        for (const profiles::Preset* p : ShelfPresetsWithSound(codec))
            presets.push_back(p);
    for (const char* name : {"MP3 (.mp3)", "M4A (.m4a)"})
        presets.push_back(profiles::Catalogue::Instance().FindByName(name));
    int n = 0;
    for (const Case& c : cases)
        for (const profiles::Preset* preset : presets) {
            ASSERT_NE(preset, nullptr);
            if (!preset->soundOnly)
                continue;
            SCOPED_TRACE(preset->name + " from " + c.source);
            const std::string folder = out + "/tags" + std::to_string(n++);
            MakeFolder(folder);
            const ProgramResult result = Cli({"--preset", std::to_string(preset->id), "--output", folder, *clips / c.source});
            ASSERT_EQ(result.exitCode, 0) << result.err;
            const std::string output = folder + "/tagged" + preset->extension;
            std::vector<std::string> pictures;
            for (const std::string& line : StreamEntries(output, "stream=codec_name,codec_type:stream_disposition=attached_pic"))
                if (line.find(",video,") != std::string::npos)
                    pictures.push_back(line);
            EXPECT_EQ(pictures, *c.cover ? std::vector<std::string>{std::string(c.cover) + ",video,1"}
                                          : std::vector<std::string>{});
            const std::vector<std::string> found = StreamEntries(output, "format_tags=title,artist");
            ASSERT_EQ(found.size(), 1u) << output;
            // The order of the two follows the container's.
            EXPECT_NE(found[0].find("Grüße"), std::string::npos) << found[0];
            EXPECT_NE(found[0].find("Ärzte"), std::string::npos) << found[0];
            EXPECT_EQ(DecodeErrors(output), "");
        }
    EXPECT_EQ(n, 15);
}
