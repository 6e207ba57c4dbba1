// The engine's reading of its argument vector: ffmpeg's grammar, where a value that
// starts with '-' is still a value and unknown options keep theirs.
#include "CommandLine.h"
#include "Translation.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace cfengine;

namespace {

TEST(EngineCommandLine, ReadsTheSnapshotVector)
{
    CommandLine cmd;
    std::string error;
    // An option belongs to the -i that follows it, or to the output when no further -i comes. So
    // -itsoffset goes to the input and the rest to the output, and "-7" is taken as a value
    // despite its dash.
    ASSERT_TRUE(ParseCommandLine({"-itsoffset", "-7", "-i", "/v/clip.avi", "-vcodec", "png", "-vframes", "1", "-an",
                                  "-f", "rawvideo", "-s", "320x240", "/s/clip.png"},
                                 cmd, error))
        << error;
    ASSERT_EQ(cmd.inputs.size(), 1u);
    ASSERT_EQ(cmd.inputs[0].options.size(), 1u);
    EXPECT_EQ(cmd.inputs[0].options[0].name, "itsoffset");
    EXPECT_EQ(cmd.inputs[0].options[0].value, "-7");
    EXPECT_EQ(cmd.inputs[0].path, "/v/clip.avi");
    // Flattened to "name=value", or the bare name for a flag, so that one comparison checks names,
    // values, order and hasValue together.
    std::vector<std::string> names;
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
    // The hard values are "title=-x", which holds a dash and a second '=', and a lone "-", which
    // must be consumed by -x265-params and not be taken for an output path.
    ASSERT_TRUE(ParseCommandLine({"-re", "-i", "a.mp4", "-nostats", "-shortest", "-movflags", "+faststart",
                                  "-metadata", "title=-x", "-x265-params", "-", "-vn", "o.mp4"},
                                 cmd, error))
        << error;
    std::vector<std::string> got;
    for (const Option& o : cmd.outputOptions)
        got.push_back(o.name + (o.hasValue ? "=" + o.value : ""));
    EXPECT_EQ(got, (std::vector<std::string>{"nostats", "shortest", "movflags=+faststart", "metadata=title=-x",
                                             "x265-params=-", "vn"}));
    // -re stands before -i, so it is stored with the input and is missing from the output list
    // above.
    EXPECT_EQ(cmd.inputs[0].options.size(), 1u);
}

TEST(EngineCommandLine, RejectsVectorsThatAreNotOneConversion)
{
    // The fragments in says are looked up inside the error text, so a message may be reworded
    // around them. A second -i behind the output counts as "after the output", the same as a stray
    // option there.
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
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(EngineTranslation, PassesUnknownOptionsThroughInTheirPlaceAndOrder)
{
    CommandLine cmd;
    std::string error;
    ASSERT_TRUE(ParseCommandLine({"-threads", "1", "-i", "/in/a.mp4", "-movflags", "+faststart", "-f", "mp4",
                                  "-metadata", "title=a b", "-g", "12", "/out/a.mp4"},
                                 cmd, error));
    Plan plan;
    // The third argument is the output name ffmpeg is to be given. It takes the place of
    // /out/a.mp4 at the end of the plan.
    ASSERT_TRUE(Translate(cmd, {}, "file:/link/a.mp4", plan, error)) << error;
    const auto& a = plan.main;
    // Index of the first match, or a.size() if there is none; a missing left-hand option therefore
    // makes its EXPECT_LT fail.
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
    // The "file:" prefix stops a leading dash from being read as an option and a colon from being
    // read as a protocol. "concat:" is left alone since it is a scheme of more than one letter and
    // no such file exists.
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
    // With -f lavfi the input is a filter description, which a "file:" prefix would turn into a
    // file name.
    InputSpec lavfi{{Option{"f", true, "lavfi"}}, "testsrc"};
    EXPECT_EQ(InputArgument(lavfi), "testsrc");
}

TEST(EngineTranslation, ReadsTheStreamListOfAProbe)
{
    // ffmpeg run without an output ends with the "At least one output file" complaint even when
    // the input was read, so that line must not count as a failure to open. The "(attached pic)"
    // mark is what keeps the Video line from setting hasVideo.
    const std::string log =
        "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'file:/a.m4a':\n"
        "  Stream #0:0[0x1](und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, stereo, fltp, 128 kb/s (default)\n"
        "  Stream #0:1[0x0]: Video: mjpeg (Baseline), yuvj420p(pc), 300x300, 90k tbn (attached pic)\n"
        "At least one output file must be specified\n";
    const MediaFacts f = ParseProbeLog(log);
    EXPECT_TRUE(f.opened);
    EXPECT_TRUE(f.hasAudio);
    EXPECT_FALSE(f.hasVideo) << "cover art is not a picture stream";

    // There is no "Input #0" line here, so the file did not open, and the log's own line becomes
    // the error without its line break.
    const MediaFacts bad = ParseProbeLog("file:/x.mp4: Invalid data found when processing input\n");
    EXPECT_FALSE(bad.opened);
    EXPECT_EQ(bad.error, "file:/x.mp4: Invalid data found when processing input");
}

}  // namespace
