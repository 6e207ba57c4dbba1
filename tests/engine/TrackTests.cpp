// A file of several sound and subtitle tracks, chapters, a font and tags, through the
// shelf's containers, devices and the choice of tracks: from the argument text
// clipforge-cli gives it (and what it says it leaves out) to what ffprobe reads back.
#include "EngineTestSupport.h"

#include "conversion/EngineArguments.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace enginetest;

namespace {

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The sources, made once for the test binary: "jpn" (a tone, titled, the default track)
// and "eng" (silence); SubRip "eng" (the default) and ASS "ger"; two chapters, a font,
// a non-ASCII title. The second has "eng" for its default track, and a name the
// subtitle filter must take as one name.
struct Sources {
    testsupport::TempDir dir;
    std::string jpnDefault, engDefault;

    Sources()
    {
        const std::string base = dir / "base.mkv";
        testsupport::RunFfmpeg({"-f", "lavfi", "-i", "color=c=black:size=160x120:rate=10:duration=1.5", "-f", "lavfi",
                                "-i", "sine=frequency=440:duration=1.5", "-f", "lavfi", "-i",
                                "anullsrc=sample_rate=44100:channel_layout=mono", "-map", "0", "-map", "1", "-map",
                                "2", "-t", "1.5", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                "-c:a", "aac", base});
        testsupport::WriteFile(dir / "eng.srt", "1\n00:00:00,000 --> 00:00:01,400\nHELLO WORLD\n");
        testsupport::WriteFile(dir / "ger.ass",
                               "[Script Info]\nScriptType: v4.00+\nPlayResX: 160\nPlayResY: 120\n\n[V4+ Styles]\n"
                               "Format: Name, Fontname, Fontsize, PrimaryColour, Alignment\n"
                               "Style: Default,DejaVu Sans,20,&H00FFFFFF,2\n\n[Events]\n"
                               "Format: Layer, Start, End, Style, Text\n"
                               "Dialogue: 0,0:00:00.00,0:00:01.40,Default,Zweite Spur\n");
        testsupport::WriteFile(dir / "chapters.txt", "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Anfang\n"
                                                     "CHAPTER02=00:00:00.800\nCHAPTER02NAME=Schluss\n");
        jpnDefault = Merge("jpn default.mkv", base, "1", "2");
        engDefault = Merge("eng's, [default].mkv", base, "2", "1");
    }

    std::string Merge(const std::string& name, const std::string& base, const std::string& defaultTrack,
                      const std::string& other)
    {
        const std::string path = dir / name;
        const auto r = testsupport::RunProgram(
            {"mkvmerge", "-q", "-o", path, "--title", "Größe Prüfung ✓", "--chapters", dir / "chapters.txt",
             "--attachment-mime-type", "font/ttf", "--attach-file", kFont, "--language", "1:jpn", "--track-name",
             "1:日本語", "--language", "2:eng", "--default-track-flag", defaultTrack + ":yes",
             "--default-track-flag", other + ":no", base, "--language", "0:eng", "--default-track-flag", "0:yes",
             dir / "eng.srt", "--language", "0:ger", "--default-track-flag", "0:no", dir / "ger.ass"});
        if (r.exitCode != 0)
            throw std::runtime_error("mkvmerge: " + r.err);
        return path;
    }
};

const Sources& Made()
{
    static const std::unique_ptr<Sources> made = std::make_unique<Sources>();
    return *made;
}

using Fields = std::map<std::string, std::string>;

// What ffprobe reads of a file: its streams and chapters, each as its fields.
struct Read {
    std::vector<Fields> streams, chapters;
    Fields format;

    std::vector<const Fields*> Of(const std::string& type) const
    {
        std::vector<const Fields*> found;
        for (const Fields& s : streams)
            if (s.at("codec_type") == type)
                found.push_back(&s);
        return found;
    }
};

Read ReadBack(const std::string& path)
{
    const auto r = testsupport::RunProgram(
        {"ffprobe", "-v", "error", "-show_entries",
         "stream=codec_type,codec_name:stream_tags=language,title,mimetype:stream_disposition=default:"
         "format_tags=title",
         "-show_chapters", "-of", "compact", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Read read;
    for (const std::string& line : testsupport::SplitLines(r.out)) {
        const std::vector<std::string> cells = testsupport::Split(line, '|');
        Fields fields;
        for (size_t i = 1; i < cells.size(); ++i)
            if (const size_t eq = cells[i].find('='); eq != std::string::npos)
                fields[cells[i].substr(0, eq)] = cells[i].substr(eq + 1);
        if (cells[0] == "stream")
            read.streams.push_back(fields);
        else if (cells[0] == "chapter")
            read.chapters.push_back(fields);
        else if (cells[0] == "format")
            read.format = fields;
    }
    return read;
}

std::string Field(const Fields* fields, const std::string& name)
{
    const auto found = fields->find(name);
    return found == fields->end() ? std::string() : found->second;
}

// The loudest sample of a file's first sound track, in dB (-inf silence: below -90).
double PeakDb(const std::string& path)
{
    const auto r = testsupport::RunProgram(
        {"ffmpeg", "-hide_banner", "-nostdin", "-i", path, "-map", "0:a:0", "-af", "volumedetect", "-f", "null", "-"});
    const size_t at = r.err.find("max_volume:");
    if (at == std::string::npos)
        return -1000;
    const std::string value = r.err.substr(at + 11);
    return value.find("-inf") == 1 ? -1000 : std::atof(value.c_str());
}

// A file's picture at 0.5 s as gray bytes of 160x120.
std::string Picture(const std::string& video, const std::string& raw)
{
    testsupport::RunFfmpeg({"-ss", "0.5", "-i", video, "-frames:v", "1", "-vf", "scale=160:120", "-f", "rawvideo",
                            "-pix_fmt", "gray", raw});
    return testsupport::ReadFile(raw);
}

struct Conversion {
    std::vector<std::string> args;
    std::string said;  // what the CLI said on standard error
    std::string output;
};

// The source through clipforge-cli's argument text for the preset and the engine.
Conversion Convert(int preset, const std::string& source, const std::vector<std::string>& choice,
                   const std::string& outDir)
{
    testsupport::MakeFolder(outDir);
    std::vector<std::string> argv = {CliPath(), "--preset", std::to_string(preset), "--output", outDir, "--dry-run"};
    argv.insert(argv.end(), choice.begin(), choice.end());
    argv.push_back(source);
    const auto r = testsupport::RunProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Conversion c;
    c.said = r.err;
    const auto lines = testsupport::SplitLines(r.out);
    if (lines.size() != 1)
        return c;
    const auto cells = testsupport::SplitTabs(lines[0]);
    if (cells.size() != 2)
        return c;
    c.args = SplitEngineArguments(cells[1]);
    // Between quotes the text shows a backslash as two (the names here hold no quote).
    for (std::string& arg : c.args)
        for (size_t at = arg.find("\\\\"); at != std::string::npos; at = arg.find("\\\\", at + 1))
            arg.erase(at, 1);
    const EngineResult run = RunEngine(c.args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    c.output = c.args.back();
    return c;
}

}  // namespace

TEST(Tracks, EveryTrackTheContainerHoldsIsKeptAndWhatItCannotHoldIsSaid)
{
    const Sources& made = Made();
    testsupport::TempDir out;
    struct Case {
        const char* what;
        int preset;
        bool engDefault;  // the source whose default sound track is its second
        std::vector<std::string> choice;
        std::vector<std::string> sound;      // the languages of the sound tracks, in order
        std::string defaultSound;            // the language of the default one
        bool loud;                           // the first sound track is the tone
        std::vector<std::string> subtitles;  // the subtitle codecs, in order
        bool font;
        bool chapters;
        std::string said;  // what the CLI says is left out; empty: nothing
    };
    const Case cases[] = {
        {"MKV shelf", 1002, false, {}, {"jpn", "eng"}, "jpn", true, {"subrip", "ass"}, true, true, ""},
        {"MP4 shelf", 1000, false, {}, {"jpn", "eng"}, "jpn", true, {"mov_text", "mov_text"}, false, true, ""},
        {"WebM shelf", 1003, false, {}, {"jpn", "eng"}, "jpn", true, {"webvtt", "webvtt"}, false, true, ""},
        {"3GP device, default first", 19, false, {}, {"und"}, "und", true, {}, false, true,
         "1 sound track left out: 3GP holds one; 2 subtitle tracks left out: 3GP cannot hold them"},
        {"3GP device, default second", 19, true, {}, {"und"}, "und", false, {}, false, true,
         "1 sound track left out: 3GP holds one; 2 subtitle tracks left out: 3GP cannot hold them"},
        {"AVI device, default second", 11, true, {}, {""}, "", false, {}, false, false,
         "1 sound track left out: AVI holds one; 2 subtitle tracks left out: AVI cannot hold them"},
        {"sound by language", 1000, false, {"--audio-tracks", "eng"}, {"eng"}, "eng", false,
         {"mov_text", "mov_text"}, false, true, ""},
        {"no subtitles, MKV", 1002, true, {"--subtitles", "none", "--audio-tracks", "default"}, {"eng"}, "eng",
         false, {}, true, true, ""},
        {"burned in, MP4", 1000, true, {"--subtitles", "burn"}, {"jpn", "eng"}, "eng", true, {}, false, true, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Conversion run = Convert(c.preset, c.engDefault ? made.engDefault : made.jpnDefault, c.choice,
                                       out / std::to_string(n++));
        ASSERT_FALSE(run.output.empty());
        if (c.said.empty())
            EXPECT_EQ(run.said, "");
        else
            EXPECT_NE(run.said.find(": " + c.said + "\n"), std::string::npos) << run.said;
        const Read read = ReadBack(run.output);
        std::vector<std::string> languages;
        std::string defaultLanguage = "none";
        for (const Fields* s : read.Of("audio")) {
            languages.push_back(Field(s, "tag:language"));
            if (Field(s, "disposition:default") == "1" && defaultLanguage == "none")
                defaultLanguage = Field(s, "tag:language");
        }
        EXPECT_EQ(languages, c.sound);
        if (c.sound.size() > 1)
            EXPECT_EQ(defaultLanguage, c.defaultSound);
        // The tone is loud; the silence has no sample above -90 dB.
        const double peak = PeakDb(run.output);
        EXPECT_EQ(peak > -40, c.loud) << peak;
        std::vector<std::string> subtitles;
        for (const Fields* s : read.Of("subtitle"))
            subtitles.push_back(Field(s, "codec_name"));
        EXPECT_EQ(subtitles, c.subtitles);
        EXPECT_EQ(read.chapters.size(), c.chapters ? 2u : 0u);
        if (c.chapters)
            EXPECT_EQ(Field(&read.chapters[0], "tag:title"), "Anfang");
        const auto attachments = read.Of("attachment");
        EXPECT_EQ(attachments.size(), c.font ? 1u : 0u);
        if (c.font && !attachments.empty())
            EXPECT_EQ(Field(attachments[0], "tag:mimetype"), "font/ttf");
        // The file's tags (ffmpeg's 3GP muxer writes none that ffprobe reads).
        if (c.preset != 19)
            EXPECT_EQ(Field(&read.format, "tag:title"), "Größe Prüfung ✓");
        // Matroska and WebM keep the track's title.
        if ((c.preset == 1002 || c.preset == 1003) && !c.sound.empty() && c.sound[0] == "jpn")
            EXPECT_EQ(Field(read.Of("audio")[0], "tag:title"), "日本語");
    }
}

// Burned in, the text is in the picture where the subtitle stands (the bottom of the
// black frame) and nowhere else.
TEST(Tracks, BurnedInSubtitlesAreDrawnIntoThePicture)
{
    const Sources& made = Made();
    testsupport::TempDir out;
    const Conversion burned = Convert(1000, made.engDefault, {"--subtitles", "burn"}, out / "burned");
    const Conversion plain = Convert(1000, made.engDefault, {"--subtitles", "none"}, out / "plain");
    ASSERT_FALSE(burned.output.empty());
    ASSERT_FALSE(plain.output.empty());
    const std::string a = Picture(burned.output, out / "burned.gray");
    const std::string b = Picture(plain.output, out / "plain.gray");
    ASSERT_EQ(a.size(), 160u * 120u);
    ASSERT_EQ(b.size(), a.size());
    // Pixels that the text turned from black to bright, above and below the middle.
    int top = 0, bottom = 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]) > 100)
            ++(i < a.size() / 2 ? top : bottom);
    EXPECT_EQ(top, 0);
    EXPECT_GT(bottom, 40);
}
