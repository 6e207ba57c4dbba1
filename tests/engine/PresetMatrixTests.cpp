// Every preset's argument text, exactly as clipforge-cli prints it, through cfengine on
// a wide clip with stereo sound, a 4:3 clip with mono sound, a sound-only file and a
// song with cover art (MP3, M4A or FLAC by turns); each output is read back with
// ffprobe and held against what the text asks for.
#include "EngineTestSupport.h"

#include "conversion/EngineArguments.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>

using namespace enginetest;

namespace {

// Presets are numbered from 0, so 0 to 123 are run. The count is not read from the catalogue: a
// preset added there stays untested until this is raised.
constexpr int kPresetCount = 124;

struct SourceKind {
    const char* name;
    const char* file;
    int width, height, channels;  // width 0: no pictures (cover art is none)
    double seconds;               // > 0: the output must last that long
};

// Each preset converts all three, which brings up another frame shape, a single channel and
// missing pictures. The length of 0 leaves their duration unchecked.
const SourceKind kSources[] = {
    {"wide stereo", "wide.mp4", 320, 180, 2, 0},
    {"4:3 mono", "standard.mp4", 320, 240, 1, 0},
    {"audio only", "sound.mp3", 0, 0, 2, 0},
};

// Music with an attached cover picture converts like the same sound without it, whole.
constexpr double kSongSeconds = 3.0;
const SourceKind kSongs[] = {
    {"MP3 with cover art", "song.mp3", 0, 0, 2, kSongSeconds},
    {"M4A with cover art", "song.m4a", 0, 0, 2, kSongSeconds},
    {"FLAC with cover art", "song.flac", 0, 0, 2, kSongSeconds},
};

// The clips are generated once per test process, in its own temporary folder.
class Media {
public:
    static Media& Get()
    {
        // C++ builds a local static on the first call and only once, so the first test pays for
        // the ffmpeg runs in the constructor and later ones in the process reuse the clips.
        static Media media;
        return media;
    }
    std::string Path(const SourceKind& s) const
    {
        const std::string path = dir_ / s.file;
        // Only songs have a length above 0, so only they are made here; the constructor has
        // already made the other clips. A song that exists is reused.
        if (s.seconds > 0 && !testsupport::Exists(path))
            MakeSong(path);
        return path;
    }
    const testsupport::TempDir& dir() const { return dir_; }

private:
    Media()
    {
        // The two clips with pictures differ in frame rate (30 and 25) and sample rate (44100 and
        // 48000 Hz), so a setting passed through from the source is easier to tell from one that
        // was asked for.
        Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=1", "-f", "lavfi", "-i",
                "sine=frequency=440:sample_rate=44100:duration=1", "-ac", "2", "-c:v", "libx264",
                "-pix_fmt", "yuv420p", "-c:a", "aac", dir_ / "wide.mp4"});
        Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1", "-f", "lavfi", "-i",
                "sine=frequency=660:sample_rate=48000:duration=1", "-ac", "1", "-c:v", "libx264",
                "-pix_fmt", "yuv420p", "-c:a", "aac", dir_ / "standard.mp4"});
        Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=550:sample_rate=44100:duration=1", "-ac", "2",
                "-c:a", "libmp3lame", dir_ / "sound.mp3"});
    }
    // A song with its cover picture, made when a preset first needs it. The cover is
    // larger than any preset's frame, so that it would win ffmpeg's stream choice.
    static void MakeSong(const std::string& path)
    {
        // The last four characters decide, so a path shorter than that would make compare throw.
        // ".flac" ends in "flac", matches neither test and takes the last branch below.
        const bool mp3 = path.compare(path.size() - 4, 4, ".mp3") == 0;
        const bool m4a = path.compare(path.size() - 4, 4, ".m4a") == 0;
        // The maps take the sound of the first input and the picture of the second. A single frame
        // with the attached_pic disposition is what makes it a cover and not a video track.
        Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=44100:duration=" + std::to_string(kSongSeconds),
                "-f", "lavfi", "-i", "testsrc=size=1000x1000:rate=1:duration=1", "-frames:v", "1", "-map", "0:a",
                "-map", "1:v", "-ac", "2", "-c:a", mp3 ? "libmp3lame" : m4a ? "aac" : "flac", "-c:v",
                mp3 ? "mjpeg" : "png", "-disposition:v", "attached_pic", path});
    }
    testsupport::TempDir dir_;
};

// What the argument text asks of the output, read the way ffmpeg reads it.
struct Request {
    // Keys carry no leading dash: "-ar 44100" is kept as "ar" with the value "44100".
    std::map<std::string, std::string> options;  // the last value of each option
    std::string output;
    bool has(const std::string& name) const { return options.count(name) != 0; }
    // Empty both for an option that was not given and for one without a value, such as -vn; has()
    // tells the two apart.
    std::string get(const std::string& name) const
    {
        auto it = options.find(name);
        return it == options.end() ? std::string() : it->second;
    }
};

Request ReadRequest(const std::vector<std::string>& args)
{
    Request r;
    // For example "-i a.mp4 -vn -ar 44100 b.mp3" gives i = a.mp4, an empty vn, ar = 44100 and the
    // output b.mp3.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // These two take no value. Without this case -vn would swallow the word after it, and a
        // further flag of that kind in a preset would have to be added here.
        if (a == "-vn" || a == "-an") {
            r.options[a.substr(1)] = "";
        } else if (a.size() > 1 && a[0] == '-') {
            // The next word is the value even if it starts with a dash, so negative numbers are
            // read correctly. An option at the very end gets an empty value.
            r.options[a.substr(1)] = i + 1 < args.size() ? args[i + 1] : "";
            ++i;
        } else {
            r.output = a;
        }
    }
    return r;
}

std::string Extension(const std::string& path)
{
    // The dot is kept, as in the keys of Containers(). A path without one gives an empty text,
    // which is not in that table and so fails the caller's assertion.
    const auto dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

// ffprobe's demuxer name for each output extension, and the brand the ISO family writes.
struct Container {
    const char* format;
    std::vector<std::string> brands;  // empty: not checked
};

const std::map<std::string, Container>& Containers()
{
    // The table keeps pointers into this string, so it must be static, unchanged and declared
    // before the table.
    static const std::string iso = "mov,mp4,m4a,3gp,3g2,mj2";
    // The names are those of the demuxer and not of the extension: .mp2 is read as mp3, .vob as
    // mpeg, and .mkv and .mka share one. Where several brands are listed, one of them is enough.
    static const std::map<std::string, Container> table = {
        {".mp4", {iso.c_str(), {"isom"}}}, {".m4v", {iso.c_str(), {"isom"}}}, {".f4v", {iso.c_str(), {"isom"}}},
        {".mov", {iso.c_str(), {"qt"}}}, {".m4r", {iso.c_str(), {"qt", "M4A"}}}, {".m4a", {iso.c_str(), {"M4A", "isom"}}},
        {".3gp", {iso.c_str(), {"3gp4", "3gp5", "3gp6"}}}, {".3g2", {iso.c_str(), {"3g2a"}}},
        {".avi", {"avi", {}}}, {".wmv", {"asf", {}}}, {".asf", {"asf", {}}}, {".wma", {"asf", {}}},
        {".flv", {"flv", {}}}, {".mkv", {"matroska,webm", {}}}, {".mka", {"matroska,webm", {}}},
        {".mpg", {"mpeg", {}}}, {".vob", {"mpeg", {}}}, {".ts", {"mpegts", {}}}, {".mp3", {"mp3", {}}},
        {".mp2", {"mp3", {}}}, {".aac", {"aac", {}}}, {".ac3", {"ac3", {}}}, {".aiff", {"aiff", {}}},
        {".flac", {"flac", {}}}, {".ogg", {"ogg", {}}}, {".au", {"au", {}}}, {".wav", {"wav", {}}},
        {".dv", {"dv", {}}}, {".swf", {"swf", {}}},
    };
    return table;
}

// The codec ffprobe reports for what each encoder writes.
std::string CodecOf(const std::string& encoder)
{
    static const std::map<std::string, std::string> table = {
        {"libxvid", "mpeg4"}, {"libx264", "h264"}, {"flv", "flv1"}, {"msmpeg4", "msmpeg4v3"},
        {"libmp3lame", "mp3"}, {"libopencore_amrnb", "amr_nb"},
    };
    auto it = table.find(encoder);
    // Encoders named like their codec pass through unchanged. So does an empty name, which Expect
    // then hands on as "no such stream expected".
    return it == table.end() ? encoder : it->second;
}

// Channels an audio codec can carry; more are down-mixed.
int MaxChannels(const std::string& codec)
{
    if (codec == "amr_nb")
        return 1;
    if (codec == "mp3" || codec == "mp2" || codec == "wmav1" || codec == "wmav2")
        return 2;
    // High enough to leave the mono and stereo sources as they are; a limit matters only for the
    // codecs above.
    return 8;
}

// A width, frame rate or sample rate of 0 means that the text does not fix it and the test skips
// the comparison. Channels are compared whenever sound is expected.
struct Expectation {
    std::string videoCodec;  // empty: no picture stream expected
    int width = 0, height = 0;
    double frameRate = 0;
    std::string audioCodec;  // empty: no sound stream expected
    int sampleRate = 0, channels = 0;
};

// Baseline H.263 has five frame sizes; the picture is boxed into the smallest that holds it.
void H263Frame(int& w, int& h)
{
    static const int sizes[][2] = {{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};
    // The sizes ascend, so the first that holds both sides is the smallest: 320x240 becomes
    // 352x288, while 176x144 stays. A picture larger than the last entry is left unchanged.
    for (const auto& s : sizes)
        if (s[0] >= w && s[1] >= h) {
            w = s[0];
            h = s[1];
            return;
        }
}

// A -target settles codecs, frame, rates and channels by itself, so that branch returns without
// looking at other options. Otherwise each value comes from its own option, with the source
// filling in the channels.
Expectation Expect(const Request& req, const SourceKind& src)
{
    Expectation e;
    const std::string target = req.get("target");
    if (!target.empty()) {
        const bool ntsc = target.compare(0, 4, "ntsc") == 0;
        // "pal-vcd" gives "vcd". Without a dash find returns npos, and adding 1 wraps it to 0, so
        // the whole text is taken.
        const std::string disc = target.substr(target.find('-') + 1);
        const bool dv = disc == "dv";
        if (src.width > 0 || dv) {  // DV always carries pictures
            e.videoCodec = disc == "vcd" ? "mpeg1video" : dv ? "dvvideo" : "mpeg2video";
            e.frameRate = ntsc ? 30000.0 / 1001 : 25;
            if (disc == "vcd")
                e.width = 352, e.height = ntsc ? 240 : 288;
            else if (disc == "svcd")
                e.width = 480, e.height = ntsc ? 480 : 576;
            else
                e.width = 720, e.height = ntsc ? 480 : 576;
        }
        e.audioCodec = disc == "dvd" ? "ac3" : dv ? "pcm_s16le" : "mp2";
        e.sampleRate = disc == "dvd" || dv ? 48000 : 44100;
        // Video CD and DV come out in stereo even from the mono clip; the other targets keep the
        // source's channels.
        e.channels = disc == "vcd" || dv ? 2 : src.channels;
        return e;
    }
    // A song's width is 0 in spite of its cover, so no picture stream may appear in its output.
    if (src.width > 0 && !req.has("vn")) {
        e.videoCodec = CodecOf(req.get("vcodec"));
        // Both numbers must be read. A half-read size would leave a width to compare with a height
        // of 0, so it is reset to "not checked".
        if (std::sscanf(req.get("s").c_str(), "%dx%d", &e.width, &e.height) != 2)
            e.width = e.height = 0;
        if (e.videoCodec == "h263")
            H263Frame(e.width, e.height);
        // A missing -r reads as 0, which leaves the rate unchecked.
        e.frameRate = std::atof(req.get("r").c_str());
    }
    if (src.channels > 0 && !req.has("an")) {
        e.audioCodec = CodecOf(req.get("acodec"));
        // AMR narrowband exists only at 8000 Hz, whatever -ar says.
        e.sampleRate = e.audioCodec == "amr_nb" ? 8000 : std::atoi(req.get("ar").c_str());
        e.channels = req.has("ac") ? std::atoi(req.get("ac").c_str()) : src.channels;
        // Applied after -ac, so that the codec has the last word: stereo into AMR gives min(2, 1)
        // = 1.
        e.channels = std::min(e.channels, MaxChannels(e.audioCodec));
    }
    return e;
}

// The argument text clipforge-cli gives one source for one preset.
std::string DryRunText(int preset, const std::string& source, const std::string& outDir)
{
    const auto r = testsupport::RunProgram(
        {CliPath(), "--preset", std::to_string(preset), "--output", outDir, "--dry-run", source});
    // GoogleTest's fatal assertions work only in functions returning void, so failures are
    // recorded here and an empty text is returned, which stops the caller.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto lines = testsupport::SplitLines(r.out);
    if (lines.size() != 1) {
        ADD_FAILURE() << "expected one dry-run line, got: " << r.out;
        return {};
    }
    const auto cells = testsupport::SplitTabs(lines[0]);
    // The line holds two cells parted by a tab, and the second is the argument text.
    return cells.size() == 2 ? cells[1] : std::string();
}

std::vector<std::string> EngineNotes(const std::string& err)
{
    std::vector<std::string> notes;
    // The prefix is ten characters long, so the message starts at 10. It must be tested first, as
    // compare from position 10 throws on a shorter line. Lines about runs, sound and the written
    // file are routine and left out.
    for (const std::string& line : testsupport::SplitLines(err))
        if (line.compare(0, 10, "cfengine: ") == 0 && line.compare(10, 4, "run:") != 0 &&
            line.compare(10, 6, "audio:") != 0 && line.compare(10, 6, "wrote ") != 0)
            notes.push_back(line.substr(10));
    return notes;
}

class EveryPreset : public ::testing::TestWithParam<int> {};

TEST_P(EveryPreset, ConvertsEachSourceKindToWhatTheTextAsks)
{
    const int preset = GetParam();
    Media& media = Media::Get();
    // One folder per preset, as several presets may write the same file name for the same source.
    const std::string outDir = media.dir() / ("out" + std::to_string(preset));
    testsupport::MakeFolder(outDir);
    std::string report;

    std::vector<SourceKind> sources(std::begin(kSources), std::end(kSources));
    // The number picks the song: preset 0 takes the MP3, 1 the M4A, 2 the FLAC and 3 the MP3
    // again. All three formats are covered without converting each for every preset.
    sources.push_back(kSongs[preset % std::size(kSongs)]);
    for (const SourceKind& src : sources) {
        SCOPED_TRACE(std::string("source: ") + src.name);
        const std::string text = DryRunText(preset, media.Path(src), outDir);
        ASSERT_FALSE(text.empty());
        SCOPED_TRACE("argument text: " + text);
        const std::vector<std::string> args = SplitEngineArguments(text);
        const Request req = ReadRequest(args);
        // Checked before the engine runs, so a wrong path stops the test before anything is
        // written outside. An empty output fails here too.
        ASSERT_EQ(req.output.compare(0, outDir.size(), outDir), 0) << "output outside the folder";

        const EngineResult run = RunEngine(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ASSERT_GT(FileSize(req.output), 0);

        const ProbeInfo info = Probe(req.output);
        ASSERT_TRUE(info.ok) << info.error;
        const auto container = Containers().find(Extension(req.output));
        // Must stop the test, since the iterator is dereferenced next.
        ASSERT_NE(container, Containers().end()) << "unknown extension of " << req.output;
        EXPECT_EQ(info.formatName, container->second.format);
        if (!container->second.brands.empty()) {
            const auto& brands = container->second.brands;
            EXPECT_NE(std::find(brands.begin(), brands.end(), info.majorBrand), brands.end())
                << "major brand " << info.majorBrand;
        }

        const Expectation e = Expect(req, src);
        const StreamInfo* video = info.First("video");
        if (e.videoCodec.empty()) {
            // The message is built only when the check fails, and then the pointer is not null, so
            // reading the codec through it is fine.
            EXPECT_EQ(video, nullptr) << "unexpected picture stream " << video->codec;
        } else if (video == nullptr) {
            ADD_FAILURE() << "no picture stream";
        } else {
            EXPECT_EQ(video->codec, e.videoCodec);
            if (e.width > 0) {
                EXPECT_EQ(video->width, e.width);
                EXPECT_EQ(video->height, e.height);
            }
            if (e.frameRate > 0) {
                // The tolerance is narrow enough to tell 30000/1001 from 30, which lie 0.03 apart.
                EXPECT_NEAR(video->frameRate, e.frameRate, 0.02);
            }
            EXPECT_GT(video->frames, 0) << "no decodable pictures";
        }
        const StreamInfo* audio = info.First("audio");
        if (e.audioCodec.empty()) {
            EXPECT_EQ(audio, nullptr) << "unexpected sound stream " << audio->codec;
        } else if (audio == nullptr) {
            ADD_FAILURE() << "no sound stream";
        } else {
            EXPECT_EQ(audio->codec, e.audioCodec);
            if (e.sampleRate > 0) {
                EXPECT_EQ(audio->sampleRate, e.sampleRate);
            }
            EXPECT_EQ(audio->channels, e.channels);
            EXPECT_GT(audio->frames, 0) << "no decodable sound";
        }

        if (src.seconds > 0) {
            // A song of 3 s must last from 2.7 to 3.5 s. Output cut to the length of its
            // one-picture cover fails, while the padding that encoders add is allowed.
            EXPECT_GE(info.duration, src.seconds - 0.3) << "the whole length";
            EXPECT_LE(info.duration, src.seconds + 0.5);
        }

        std::string notes;
        for (const std::string& n : EngineNotes(run.err))
            notes += (notes.empty() ? "" : "; ") + n;
        // One row per source: preset, source, result and notes, parted by tabs. HasFailure looks
        // at the whole test so far, so a FAIL carries over to the sources after it.
        report += std::to_string(preset) + "\t" + src.name + "\t" +
                  (::testing::Test::HasFailure() ? "FAIL" : "PASS") + "\t" + notes + "\n";
    }

    // Optionally collect each preset's result and the engine's translations in a folder.
    if (const char* dir = std::getenv("CFENGINE_PRESET_REPORT_DIR"); dir && *dir) {
        std::ofstream(std::string(dir) + "/" + std::to_string(preset) + ".tsv") << report;
    }
}

// Range leaves out its end, so the last test is Preset123. The name generator must give unique
// names of letters, digits and underscores, and lets a single preset be run by its number.
INSTANTIATE_TEST_SUITE_P(Catalogue, EveryPreset, ::testing::Range(0, kPresetCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Preset" + std::to_string(info.param);
                         });

}  // namespace
