// clipforge-cli given folders: their media files are planned and converted, each once,
// the kinds asked for, and the count of the rest on stderr.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/EngineHome.h"
#include "support/FolderTree.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {

// Starts the command-line program as a child process on a generated folder tree and judges it by
// exit code, printed text and files on disk. The planning test feeds the output of a dry run
// through PlannedSources and compares the paths in order, for several choices of kinds, then tries
// two requests that must be refused. The converting test does a real run, then walks the output
// folder and probes what it finds. Both build their own MixedTree under the fixture's home.
ProgramResult Cli(std::vector<std::string> args)
{
    args.insert(args.begin(), CLIPFORGE_CLI);
    return RunProgram(args);
}

// The source of each line of a dry run: the text between the first pair of quotes.
std::vector<std::string> PlannedSources(const std::string& out)
{
    std::vector<std::string> sources;
    for (const std::string& line : SplitLines(out)) {
        // The marker is four characters long, so the path starts at open + 4. In ffmpeg -i
        // "/x/a.mp4" open is 7, the path starts at 11, close is 19 and the length is 19 - 7 - 4 =
        // 8.
        const std::size_t open = line.find("-i \"");
        const std::size_t close = line.find('"', open + 4);
        // A line without the marker is kept whole, so an unexpected line makes the comparison fail
        // and shows its text.
        sources.push_back(open == std::string::npos ? line : line.substr(open + 4, close - open - 4));
    }
    return sources;
}

class CliFolderTest : public EngineHomeTest {};

}  // namespace

TEST_F(CliFolderTest, AFolderPlansItsMediaFilesOfTheKindsAskedFor)
{
    const MixedTree tree(home / "library");
    struct Case {
        const char* kinds;  // null: the default
        std::vector<std::string> planned;
        const char* said;
    };
    // a.mp4 is given by itself, so it is planned in every case but left out of the counts: the
    // default plans four sources and reports 3 media files.
    const Case cases[] = {
        {nullptr, {*clips / "a.mp4", tree.link, tree.greek, tree.song}, "3 media files, 3 other files skipped"},
        {"video", {*clips / "a.mp4", tree.link, tree.greek}, "2 media files, 4 other files skipped"},
        {"audio", {*clips / "a.mp4", tree.song}, "1 media files, 6 other files skipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kinds ? c.kinds : "default");
        std::vector<std::string> args = {"--preset", "0", "--output", out, "--dry-run"};
        if (c.kinds)
            args.insert(args.end(), {"--kinds", c.kinds});
        // A file given by itself is taken whatever the kinds.
        args.insert(args.end(), {*clips / "a.mp4", tree.root});
        const ProgramResult result = Cli(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // The vectors are compared in order, so a source planned twice or out of turn fails too.
        EXPECT_EQ(PlannedSources(result.out), c.planned);
        EXPECT_NE(result.err.find(std::string("clipforge-cli: from the folders: ") + c.said + "\n"), std::string::npos)
            << result.err;
    }
    const ProgramResult wrong = Cli({"--preset", "0", "--output", out, "--kinds", "films", tree.root});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_NE(wrong.err.find("--kinds takes video, audio or all, not films"), std::string::npos) << wrong.err;
    // A folder whose one file is no media must end as a refused request with exit code 2, not as a
    // successful run of zero files.
    const std::string bare = home / "bare";
    MakeFolder(bare);
    WriteFile(bare + "/readme.txt", "");
    const ProgramResult nothing = Cli({"--preset", "0", "--output", out, bare});
    EXPECT_EQ(nothing.exitCode, 2);
    EXPECT_NE(nothing.err.find("no media files of the kinds asked for in the folders given (1 other files"),
              std::string::npos)
        << nothing.err;
}

TEST_F(CliFolderTest, AFolderConvertsEachOfItsMediaFilesOnce)
{
    const MixedTree tree(home / "library");
    const ProgramResult result = Cli({"--preset", "MP3 (.mp3)", "--output", out, tree.root});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Each output in the place of its source in the tree.
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out))
        if (entry.is_regular_file())
            written.push_back(std::filesystem::relative(entry.path(), out).string());
    // Directory iteration has no fixed order. Sorting goes by bytes, which in UTF-8 puts "sub"
    // before "Ñandú" before "日本語".
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"sub/clip-link.mp3", "Ñandú café/Ελληνικά/видео.mp3", "日本語/歌.mp3"}));
    for (const std::string& name : written) {
        // ffprobe prints one line per stream, so exactly "mp3\n" also proves that the file has no
        // second stream.
        const ProgramResult probe = RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name",
                                                "-of", "csv=p=0", out + "/" + name});
        EXPECT_EQ(probe.out, "mp3\n") << name;
    }
    EXPECT_NE(result.err.find("from the folders: 3 media files, 3 other files skipped"), std::string::npos) << result.err;
}
