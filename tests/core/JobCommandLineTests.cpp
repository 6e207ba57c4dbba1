/*
 * Checks how a source path becomes an output path and an engine command, using temporary folders
 * on disk. The source's title gives the output name, with a number added if that name is taken;
 * BuildJobCommandLine stores the path in the job and returns the command both as text and as an
 * argument vector. What already exists in the folder decides the name, so the order of writes and
 * calls matters.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "conversion/EngineArguments.h"
#include "conversion/JobCommandLine.h"
#include "profiles/CMediaProfile.h"
#include "sources/MediaFile.h"
#include "support/TestSupport.h"

using testsupport::MakeFolder;
using testsupport::TempDir;
using testsupport::WriteFile;
using Args = std::vector<std::string>;

TEST(FileTitle, CutsFolderAndLastExtension)
{
    // Only the last dot after the last slash ends the title, so the dot in /clips.d does not count
    // and archive.tar.gz keeps its .tar. A backslash is an ordinary character here.
    const std::pair<const char*, const char*> cases[] = {
        {"/clips/holiday.avi", "holiday"},
        {"/clips/archive.tar.gz", "archive.tar"},
        {"/clips/.avi", ""},
        {"/clips/noextension", "noextension"},
        {"/clips.d/noextension", "noextension"},
        {"/clips/back\\slash.avi", "back\\slash"},
        {"holiday.avi", ""},  // no folder at all
        {"/clips/with \"quote\" and blank.mkv", "with \"quote\" and blank"},
    };
    for (const auto& [path, title] : cases)
        EXPECT_EQ(FileTitle(path), title) << path;
}

TEST(OutputNaming, FirstFreeNameInTheFolder)
{
    TempDir out;
    const std::string ext = ".mp4";
    auto choose = [&](const std::string& source) { return ChooseOutputPath(out.path(), source, ext); };

    EXPECT_EQ(choose("/clips/holiday.avi"), out / "holiday.mp4");

    // A gap: only (1) exists, so the plain name is still free.
    WriteFile(out / "holiday(1).mp4", "x");
    EXPECT_EQ(choose("/clips/holiday.avi"), out / "holiday.mp4");

    WriteFile(out / "holiday.mp4", "x");
    // The plain name and (1) are both taken now, so the count goes on to 2.
    EXPECT_EQ(choose("/clips/holiday.avi"), out / "holiday(2).mp4");

    // A folder, or a link to nowhere, counts as taken too.
    MakeFolder(out / "trip.mp4");
    EXPECT_EQ(choose("/clips/trip.mov"), out / "trip(1).mp4");
    // The link's target does not exist, so a check that follows links would call the name free;
    // the link itself has to count.
    ASSERT_EQ(::symlink("/nonexistent/target", (out / "dangling.mp4").c_str()), 0);
    EXPECT_EQ(choose("/clips/dangling.avi"), out / "dangling(1).mp4");

    EXPECT_EQ(choose("/clips/archive.tar.gz"), out / "archive.tar.mp4");
    // An empty title gets no substitute: the output name is just the extension.
    EXPECT_EQ(choose("/clips/.avi"), out / ".mp4");
    EXPECT_EQ(choose("/clips/noextension"), out / "noextension.mp4");
}

TEST(OutputNaming, TrailingSeparatorsAndRoot)
{
    TempDir out;
    for (const std::string& folder : {out.path(), out.path() + "/", out.path() + "///"})
        EXPECT_EQ(ChooseOutputPath(folder, "/c/clip.avi", ".mkv"), out / "clip.mkv") << folder;

    // The root folder stays the root; nothing is created to find the name.
    const auto nothingTaken = [](const std::string&) { return false; };
    // Stripping all trailing slashes would leave an empty folder here, hence the separate case.
    // The last argument replaces the check for taken names, so the result does not depend on the
    // machine's real root folder.
    EXPECT_EQ(ChooseOutputPath("/", "/c/clip.avi", ".mkv", nothingTaken), "/clip.mkv");
}

TEST(OutputNaming, SameTitleTwiceInOneBatch)
{
    TempDir out;
    CMediaProfile profile;  // .mp4
    MediaFile first, second;
    first.sourcePath = "/a/clip.avi";
    second.sourcePath = "/b/clip.mkv";
    BuildJobCommandLine(profile, out.path(), first);
    EXPECT_EQ(first.outputPath, out / "clip.mp4");
    // Must come before the second build, since this file is what makes clip.mp4 taken.
    WriteFile(first.outputPath, "the first job's output");  // exists when the second starts
    BuildJobCommandLine(profile, out.path(), second);
    EXPECT_EQ(second.outputPath, out / "clip(1).mp4");
}

TEST(JobCommandLine, TextAndVectorAgree)
{
    TempDir out;
    CMediaProfile profile;
    profile.SetPreset(82);  // MP3
    MediaFile job;
    job.sourcePath = "/clips/My Holiday.avi";
    job.outputPath = "stale";
    const JobCommand command = BuildJobCommandLine(profile, out.path(), job);

    EXPECT_EQ(job.outputPath, out / "My Holiday.mp3");
    EXPECT_EQ(command.text, "-i \"/clips/My Holiday.avi\" -vn -f mp3 -acodec libmp3lame -ab 192000 -ar 44100 -ac 2 \"" +
                                out / "My Holiday.mp3" + "\"");
    const Args expected = {"-i",  "/clips/My Holiday.avi", "-vn", "-f",  "mp3",   "-acodec", "libmp3lame", "-ab",
                           "192000", "-ar", "44100", "-ac", "2", out / "My Holiday.mp3"};
    EXPECT_EQ(command.arguments, expected);
    // Holds because these paths contain no quotes; NamesCannotAddOptions shows the two forms
    // parting.
    EXPECT_EQ(SplitEngineArguments(command.text), command.arguments);
}

TEST(JobCommandLine, EmptyOptionsGiveInputAndOutputOnly)
{
    TempDir out;
    CMediaProfile profile;
    // One past the last row of the catalogue sheet, 123; the options are empty but the output
    // still gets .mp4.
    profile.SetPreset(124);
    MediaFile job;
    job.sourcePath = "/clips/a.avi";
    const JobCommand command = BuildJobCommandLine(profile, out.path(), job);
    EXPECT_EQ(command.text, "-i \"/clips/a.avi\" \"" + out / "a.mp4" + "\"");
    EXPECT_EQ(command.arguments, (Args{"-i", "/clips/a.avi", out / "a.mp4"}));
}

TEST(JobCommandLine, NamesCannotAddOptions)
{
    // Quotes and blanks in names would regroup the text; the vector keeps each path whole.
    TempDir root;
    const std::string folder = root / "out \" -f null -y \"";
    MakeFolder(folder);
    CMediaProfile profile;
    profile.SetPreset(82);
    MediaFile job;
    job.sourcePath = "/clips/x\" -y -f null \"y.avi";
    const JobCommand command = BuildJobCommandLine(profile, folder, job);

    ASSERT_EQ(command.arguments.size(), 14u);
    EXPECT_EQ(command.arguments[1], job.sourcePath);
    EXPECT_EQ(command.arguments.back(), job.outputPath);
    EXPECT_EQ(job.outputPath, folder + "/x\" -y -f null \"y.mp3");
    // Covers indexes 2 to 12, the options between the input and output paths, where a -y from a
    // name would show up.
    for (size_t i = 2; i + 1 < command.arguments.size(); ++i)
        EXPECT_NE(command.arguments[i], "-y");
    // Split as text, the input path would end at its own quote and give /clips/x, -y, -f, null and
    // y.avi as separate arguments.
    EXPECT_NE(SplitEngineArguments(command.text), command.arguments);  // the text alone would be read otherwise
}

TEST(SplitEngineArguments, BlanksSeparateQuotesGroup)
{
    // A quote switches grouping and is dropped without ending the argument, so ab"c d"ef joins
    // into abc def. An empty pair still makes an argument, while blanks alone make none.
    const std::pair<const char*, Args> cases[] = {
        {"", {}},
        {"   ", {}},
        {"-i \"a b.avi\" -vn ", {"-i", "a b.avi", "-vn"}},
        {"a\tb", {"a", "b"}},
        {"\"\"", {""}},
        {"x \"\" y", {"x", "", "y"}},
        {"ab\"c d\"ef", {"abc def"}},
        {"\"open quote runs to the end", {"open quote runs to the end"}},
        {"-itsoffset -5  -i \"s.avi\"", {"-itsoffset", "-5", "-i", "s.avi"}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(SplitEngineArguments(text), expected) << text;
}
