// The engine's reading of its argument vector: ffmpeg's grammar, where a value that
// starts with '-' is still a value and unknown options keep theirs.
#include "CommandLine.h"
#include "Translation.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace cfengine;

namespace {

// Checks three steps that work on plain data: splitting an argument vector into inputs, options
// and one output path, turning that into ffmpeg's arguments, and reading ffmpeg's log into facts
// about a source. ParseCommandLine fills a CommandLine, and Translate takes it with a list of
// MediaFacts and writes a Plan, whose main vector the tests search. Parsing has to succeed before
// Translate gets its result, so both calls sit in ASSERT_TRUE and stop the test on failure. Each
// case starts from new CommandLine, Plan and error objects, so nothing carries over between cases.
TEST(EngineCommandLine, ReadsTheSnapshotVector)
{
    CommandLine cmd;
    std::string error;
    // Position decides ownership: -itsoffset stands before -i and goes to that input, while
    // everything between the input path and the last word goes to the output. "-7" must be taken
    // as a value although it looks like an option.
    ASSERT_TRUE(ParseCommandLine({"-itsoffset", "-7", "-i", "/v/clip.avi", "-vcodec", "png", "-vframes", "1", "-an",
                                  "-f", "rawvideo", "-s", "320x240", "/s/clip.png"},
                                 cmd, error))
        << error;
    // The sizes are asserted before the elements are read, since indexing an empty vector is
    // undefined.
    ASSERT_EQ(cmd.inputs.size(), 1u);
    ASSERT_EQ(cmd.inputs[0].options.size(), 1u);
    // Names are stored without their leading dash.
    EXPECT_EQ(cmd.inputs[0].options[0].name, "itsoffset");
    EXPECT_EQ(cmd.inputs[0].options[0].value, "-7");
    EXPECT_EQ(cmd.inputs[0].path, "/v/clip.avi");
    std::vector<std::string> names;
    // Flattens each option to one word for comparison. hasValue decides about the "=", so the flag
    // -an gives "an", while an option with an empty value would give "an=" and be told apart.
    for (const Option& o : cmd.outputOptions)
        names.push_back(o.name + (o.hasValue ? "=" + o.value : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"vcodec=png", "vframes=1", "an", "f=rawvideo", "s=320x240"}));
    EXPECT_EQ(cmd.outputPath, "/s/clip.png");
}

TEST(EngineCommandLine, KeepsFlagsAndValuedOptionsApart)
{
    // Flags (with their "no" forms) take nothing; everything else, known or not, one value.
    CommandLine cmd;
    std::string error;
    // Several words here would be swallowed by a wrong guess: -re would eat "-i" and -nostats
    // would eat "-shortest" if they took values. In the other direction, -x265-params must accept
    // a lone "-" as its value and leave -vn as a flag.
    ASSERT_TRUE(ParseCommandLine({"-re", "-i", "a.mp4", "-nostats", "-shortest", "-movflags", "+faststart",
                                  "-metadata", "title=-x", "-x265-params", "-", "-vn", "o.mp4"},
                                 cmd, error))
        << error;
    std::vector<std::string> got;
    for (const Option& o : cmd.outputOptions)
        got.push_back(o.name + (o.hasValue ? "=" + o.value : ""));
    EXPECT_EQ(got, (std::vector<std::string>{"nostats", "shortest", "movflags=+faststart", "metadata=title=-x",
                                             "x265-params=-", "vn"}));
    // Only -re belongs to the input; -nostats comes after the input path and is counted with the
    // output.
    EXPECT_EQ(cmd.inputs[0].options.size(), 1u);
}

TEST(EngineCommandLine, RejectsVectorsThatAreNotOneConversion)
{
    // Each vector breaks one rule, and says holds the part of the message that names it. The last
    // two end exactly where a value is due, so the parser must notice the end of the vector
    // instead of reading past it.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"-f", "mp4", "out.mp4"}, "no input"},
        {{"-i", "a.mp4", "-f", "mp4"}, "no output"},
        {{"-i", "a.mp4", "one.mp4", "two.mp4"}, "more than one output"},
        {{"-i", "a.mp4", "out.mp4", "-f", "mp4"}, "after the output"},
        {{"-i", "a.mp4", "out.mp4", "-i", "b.mp4"}, "after the output"},
        {{"-i"}, "needs an input"},
        {{"-i", "a.mp4", "-vcodec"}, "needs a value"},
    };
    for (const auto& c : cases) {
        CommandLine cmd;
        std::string error;
        EXPECT_FALSE(ParseCommandLine(c.args, cmd, error)) << c.says;
        // Only a fragment is searched for, so the wording around it may change without breaking
        // the test.
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(EngineTranslation, PassesUnknownOptionsThroughInTheirPlaceAndOrder)
{
    CommandLine cmd;
    std::string error;
    // -threads is given before -i and the rest after it, so the plan must keep both the side and
    // the order. "title=a b" contains a space and has to stay one argument.
    ASSERT_TRUE(ParseCommandLine({"-threads", "1", "-i", "/in/a.mp4", "-movflags", "+faststart", "-f", "mp4",
                                  "-metadata", "title=a b", "-g", "12", "/out/a.mp4"},
                                 cmd, error));
    Plan plan;
    // The facts list is empty, so this translation works without any knowledge of the source. The
    // output argument is passed separately and takes the place of the path /out/a.mp4 from the
    // command line.
    ASSERT_TRUE(Translate(cmd, {}, "file:/link/a.mp4", plan, error)) << error;
    const auto& a = plan.main;
    // Index of the first occurrence of a word; the element after an option's index is its value.
    auto at = [&](const std::string& s) { return std::find(a.begin(), a.end(), s) - a.begin(); };
    EXPECT_LT(at("-threads"), at("-i"));
    EXPECT_EQ(a[at("-threads") + 1], "1");
    EXPECT_LT(at("-i"), at("-movflags"));
    EXPECT_EQ(a[at("-movflags") + 1], "+faststart");
    EXPECT_LT(at("-movflags"), at("-metadata"));
    EXPECT_EQ(a[at("-metadata") + 1], "title=a b");
    EXPECT_LT(at("-metadata"), at("-g"));
    EXPECT_EQ(a.back(), "file:/link/a.mp4");
    EXPECT_TRUE(plan.notes.empty());
}

TEST(EngineTranslation, InputNamesReachFfmpegAsFileNames)
{
    // The "file:" prefix stops ffmpeg from reading a leading dash as an option or a colon as the
    // end of a protocol name.
    const struct {
        const char* path;
        const char* argument;
    } cases[] = {
        {"/in/-an.mp4", "file:/in/-an.mp4"},
        {"-an.mp4", "file:-an.mp4"},
        {"concat:a.mp4|b.mp4-not-here", "concat:a.mp4|b.mp4-not-here"},  // a URL that names no file
        {"C:/clips/a.avi", "file:C:/clips/a.avi"},                        // one letter is no scheme
    };
    for (const auto& c : cases) {
        InputSpec in{{}, c.path};
        EXPECT_EQ(InputArgument(in), c.argument);
    }
    // With -f lavfi the "path" is a filter graph description, so a "file:" prefix would make
    // ffmpeg look for a file called testsrc.
    InputSpec lavfi{{Option{"f", true, "lavfi"}}, "testsrc"};
    EXPECT_EQ(InputArgument(lavfi), "testsrc");
}

TEST(EngineTranslation, ReadsTheStreamListOfAProbe)
{
    // The stream lines differ in what stands between the number and the type: "[0x1](und)" in one,
    // "[0x0]" in the other. The closing complaint about a missing output file must not make the
    // source count as unopened.
    const std::string log =
        "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'file:/a.m4a':\n"
        "  Stream #0:0[0x1](und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, stereo, fltp, 128 kb/s (default)\n"
        "  Stream #0:1[0x0]: Video: mjpeg (Baseline), yuvj420p(pc), 300x300, 90k tbn (attached pic)\n"
        "At least one output file must be specified\n";
    const MediaFacts f = ParseProbeLog(log);
    EXPECT_TRUE(f.opened);
    EXPECT_TRUE(f.hasAudio);
    EXPECT_FALSE(f.hasVideo) << "cover art is not a picture stream";

    // There is no "Input #0" line here, so the source was not opened, and the log line becomes the
    // error without its newline.
    const MediaFacts bad = ParseProbeLog("file:/x.mp4: Invalid data found when processing input\n");
    EXPECT_FALSE(bad.opened);
    EXPECT_EQ(bad.error, "file:/x.mp4: Invalid data found when processing input");
}

TEST(EngineTranslation, ReadsWhereTheTagsAre)
{
    // The indented Metadata block follows the Stream line, so its tags belong to the stream and
    // the file itself has none.
    const MediaFacts ogg = ParseProbeLog(
        "Input #0, ogg, from 'file:/t.opus':\n"
        "  Duration: 00:00:01.01, start: 0.000000, bitrate: 74 kb/s\n"
        "  Stream #0:0: Audio: opus, 48000 Hz, 5.1(side), fltp\n"
        "    Metadata:\n"
        "      TITLE           : Grüße\n"
        "      encoder         : Lavf59.27.100\n");
    EXPECT_EQ(ogg.container, "ogg");
    EXPECT_FALSE(ogg.fileTags);
    EXPECT_TRUE(ogg.audioStreamTags);

    // The first Metadata block comes before Duration and belongs to the file. The audio stream
    // carries nothing but an encoder entry, which does not count as a tag, and the title further
    // down belongs to stream 0:1.
    const MediaFacts mp3 = ParseProbeLog(
        "Input #0, mp3, from 'file:/s.mp3':\n"
        "  Metadata:\n"
        "    artist          : Art\n"
        "  Duration: 00:00:01.03, start: 0.023021, bitrate: 132 kb/s\n"
        "  Stream #0:0: Audio: mp3, 48000 Hz, stereo, fltp, 128 kb/s\n"
        "    Metadata:\n"
        "      encoder         : LAME3.100\n"
        "  Stream #0:1: Video: mjpeg (Baseline), yuvj420p(pc), 64x64, 90k tbn (attached pic)\n"
        "    Metadata:\n"
        "      title           : cover\n");
    EXPECT_EQ(mp3.container, "mp3");
    EXPECT_TRUE(mp3.fileTags);
    EXPECT_FALSE(mp3.audioStreamTags) << "the cover's title is not the song's";
}

// The sound of the encoders that refuse some layouts is brought to one they take, in the
// preset's own filter chain; a preset's channels and other encoders are left alone.
TEST(EngineTranslation, BringsTheSoundToALayoutTheEncoderTakes)
{
    const std::string opus = "aformat=channel_layouts=mono|stereo|3.0|quad|5.0|5.1|6.1|7.1";
    struct Case {
        std::vector<std::string> options;
        std::string af;  // the output's last -af; "" for none
    };
    // The encoder is recognised under -c:a and -acodec alike. With "volume=2" the layout filter is
    // appended to the existing chain, giving "volume=2,aformat=...", so the layout is settled
    // after the caller's own filter.
    const Case cases[] = {
        {{"-c:a", "libopus"}, opus},
        {{"-acodec", "opus"}, opus},
        {{"-c:a", "libopus", "-af", "volume=2"}, "volume=2," + opus},
        {{"-c:a", "libvorbis"}, opus + "|5.0(side)|5.1(side)"},
        {{"-c:a", "libopus", "-ac", "1"}, ""},
        {{"-c:a", "libopus", "-ch_layout", "stereo"}, ""},
        {{"-c:a", "libopus", "-an"}, ""},
        {{"-c:a", "aac"}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {"-i", "in"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.push_back("o.mkv");
        CommandLine cmd;
        std::string error;
        ASSERT_TRUE(ParseCommandLine(argv, cmd, error)) << error;
        Plan plan;
        ASSERT_TRUE(Translate(cmd, {}, "file:out", plan, error)) << error;
        // The search runs backwards to find the last -af. In a reverse iterator, one step back is
        // one element further on in the vector, so af - 1 is the filter text that follows -af.
        const auto af = std::find(plan.main.rbegin(), plan.main.rend(), "-af");
        // argv[3] is the second word of the case's options, for instance "libopus", and labels the
        // failure.
        EXPECT_EQ(af == plan.main.rend() ? "" : *(af - 1), c.af) << argv[3];
        // A chain must be merged into one -af, because ffmpeg uses only the last of several for
        // the same stream.
        EXPECT_EQ(std::count(plan.main.begin(), plan.main.end(), "-af"), c.af.empty() ? 0 : 1) << argv[3];
    }
}

// An Ogg input's stream tags become the file's tags of another container, and only
// where the file itself has none.
TEST(EngineTranslation, CarriesOggStreamTagsIntoOtherContainers)
{
    struct Case {
        const char* what;
        std::vector<std::string> options;
        const char* output;
        const char* container;
        bool fileTags, streamTags;
        bool mapped;  // -map_metadata 0:s:a:0 added
    };
    // No case gives -f, so the target container has to come from the output name's extension. The
    // last row has the same tags as the M4A row and differs in the source container.
    const Case cases[] = {
        {"into MP3", {"-vn", "-c:a", "libmp3lame"}, "o.mp3", "ogg", false, true, true},
        {"into M4A", {"-c:a", "aac"}, "o.m4a", "ogg", false, true, true},
        {"Ogg into Ogg keeps them itself", {"-vn", "-c:a", "libopus"}, "o.opus", "ogg", false, true, false},
        {"the file's own tags win", {"-c:a", "aac"}, "o.m4a", "ogg", true, true, false},
        {"the caller's -map_metadata wins", {"-c:a", "aac", "-map_metadata", "-1"}, "o.m4a", "ogg", false, true, false},
        {"stream tags of other containers are no song's", {"-c:a", "aac"}, "o.mp4", "matroska,webm", false, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> argv = {"-i", "in"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.push_back(c.output);
        CommandLine cmd;
        std::string error;
        ASSERT_TRUE(ParseCommandLine(argv, cmd, error)) << error;
        // The facts are filled in by hand, which tests the decision apart from the log reading.
        MediaFacts f;
        f.opened = f.hasAudio = true;
        f.container = c.container;
        f.fileTags = c.fileTags;
        f.audioStreamTags = c.streamTags;
        Plan plan;
        ASSERT_TRUE(Translate(cmd, {f}, "file:out", plan, error)) << error;
        // Both words are searched for as a neighbouring pair, so the caller's own "-map_metadata
        // -1" is not mistaken for the added mapping.
        const std::vector<std::string> mapping = {"-map_metadata", "0:s:a:0"};
        const bool mapped = std::search(plan.main.begin(), plan.main.end(), mapping.begin(), mapping.end()) !=
                            plan.main.end();
        EXPECT_EQ(mapped, c.mapped);
    }
}

}  // namespace
