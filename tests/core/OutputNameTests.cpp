/*
 * Checks how an output path is built from a name template: what each token turns into, which
 * templates are refused, how taken names are numbered and how missing folders are made. Sources
 * are plain records filled in by a helper and presets come from the shared catalogue, so the path
 * table needs nothing on disk and passes its own lookup for taken names. The numbering and folder
 * tests work on real entries in a temporary folder instead.
 */
#include <gtest/gtest.h>

#include "conversion/OutputName.h"
#include "profiles/Catalogue.h"
#include "sources/MediaFile.h"
#include "support/TestSupport.h"

using testsupport::MakeFolder;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Find returns a pointer that is dereferenced at once, so ids 0 and 1000 must both stay in the
// catalogue.
const profiles::Preset& Device() { return *profiles::Catalogue::Instance().Find(0); }      // iPod MPEG-4, 480x320
const profiles::Preset& Shelf() { return *profiles::Catalogue::Instance().Find(1000); }   // H.264 + AAC, at most 1080p

// The path need not exist, as only the record is filled in. An empty root stands for a file added
// by itself, which leaves {folder} with nothing to give.
MediaFile Picture(const std::string& path, const std::string& root, int width, int height)
{
    MediaFile file;
    file.sourcePath = path;
    file.addedRoot = root;
    file.width = width;
    file.height = height;
    file.hasVideo = true;
    file.hasAudio = true;
    return file;
}

}  // namespace

TEST(NameTemplate, EachTokenGivesItsPartOfThePath)
{
    const MediaFile nested = Picture("/lib/shows/s1/ep 01.mkv", "/lib", 640, 480);
    const MediaFile alone = Picture("/clips/ep 01.mkv", "", 640, 480);
    // The root's trailing slash must not change the relative folder, which is still "music".
    MediaFile song = Picture("/lib/music/song.flac", "/lib/", 0, 0);
    song.hasVideo = false;
    // Twice the preset's limit each way, so {size} has to give the fitted frame, 1920x1080, and
    // not the source's own.
    const MediaFile uhd = Picture("/lib/uhd.mkv", "/lib", 3840, 2160);
    // A file whose name is ".." before its extension: its name stays a name.
    const MediaFile dots = Picture("/lib/sub/...mkv", "/lib", 640, 480);
    const MediaFile outside = Picture("/elsewhere/x/clip.mkv", "/lib", 640, 480);
    // "/library" begins with the characters "/lib" but is not inside it, so comparing bare
    // prefixes would give a wrong folder here.
    const MediaFile rootSibling = Picture("/library/x/clip.mkv", "/lib", 640, 480);
    struct Case {
        const char* nameTemplate;
        const MediaFile* source;
        const profiles::Preset* preset;
        int counter;
        const char* path;  // below /out
    };
    // A counter's width is a minimum: 7 at width 3 gives 007, while 123 at width 2 keeps all its
    // digits. An empty {folder} takes its slash with it, and "." and doubled slashes vanish. The
    // name ".." becomes "_" when it is a folder, since it would otherwise climb out, but stays as
    // it is in front of the extension.
    const Case cases[] = {
        {"", &nested, &Device(), 1, "shows/s1/ep 01.mp4"},  // the default mirrors the added tree
        {"", &alone, &Device(), 1, "ep 01.mp4"},
        {"{name}", &nested, &Device(), 1, "ep 01.mp4"},
        {"{preset} - {name}", &nested, &Device(), 1, "iPod-MPEG-4-Video - ep 01.mp4"},
        {"{name}_{size}", &nested, &Device(), 1, "ep 01_480x320.mp4"},
        {"{name}_{size}", &uhd, &Shelf(), 1, "uhd_1920x1080.mp4"},
        {"{name}_{size}", &song, &Shelf(), 1, "song_.mp4"},  // no pictures, no frame
        {"{date}/{name}", &nested, &Device(), 1, "2026-12-31/ep 01.mp4"},
        {"{counter}-{name}", &nested, &Device(), 7, "7-ep 01.mp4"},
        {"{counter:3}-{name}", &nested, &Device(), 7, "007-ep 01.mp4"},
        {"{counter:2}", &nested, &Device(), 123, "123.mp4"},
        {"{folder}/{name}", &alone, &Device(), 1, "ep 01.mp4"},
        {"by type/{folder}/{name}", &nested, &Device(), 1, "by type/shows/s1/ep 01.mp4"},
        {"{folder}/{name}", &song, &Device(), 1, "music/song.mp4"},  // a root with its slash
        {"{name}/{name}", &dots, &Device(), 1, "_/...mp4"},
        {"{folder}/{name}", &outside, &Device(), 1, "clip.mp4"},
        {"{folder}/{name}", &rootSibling, &Device(), 1, "clip.mp4"},
        {"./a//{name}", &nested, &Device(), 1, "a/ep 01.mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nameTemplate + std::string(" on ") + c.source->sourcePath);
        ASSERT_EQ(NameTemplateProblem(c.nameTemplate), "");
        OutputNaming naming;
        naming.nameTemplate = c.nameTemplate;
        naming.date = "2026-12-31";
        naming.counter = c.counter;
        // The lookup says no name is taken, so no number is ever added. The slash ending "/out/"
        // must not be doubled in the result.
        EXPECT_EQ(ChooseNamedOutput("/out/", naming, *c.source, *c.preset, [](const std::string&) { return false; }),
                  std::string("/out/") + c.path);
    }
}

TEST(NameTemplate, RefusedWithTheReason)
{
    // The last part has to give a name by itself, so {folder} alone there is refused: it can be
    // empty. The reasons are fragments of the message, which leaves the rest of its wording free.
    const std::pair<std::string, const char*> cases[] = {
        {"../{name}", "leaves the output folder"},
        {"a/../{name}", "leaves the output folder"},
        {"..", "leaves the output folder"},
        {"/srv/{name}", "absolute path"},
        {"{folder}", "empty file name"},
        {"{name}/", "empty file name"},
        {"{name}/{folder}", "empty file name"},
        {"a\tb", "control character"},
        {"line\nbreak", "control character"},
        {"{title}", "unknown token {title}"},
        {"{size:3}", "only the counter takes a width"},
        {"{counter:x}", "only the counter takes a width"},
        {"{name", "without its \"}\""},
        {"name}", "without its \"{\""},
        {std::string(kMaxNameTemplate + 1, 'a'), "longer than"},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        EXPECT_NE(NameTemplateProblem(text).find(reason), std::string::npos) << NameTemplateProblem(text);
    }
    // Close to each refused one, and fine.
    for (const char* fine : {"", "..{name}", "{name}..", "a/b/{name}", "{folder}/x", "{counter:12}"})
        EXPECT_EQ(NameTemplateProblem(fine), "") << fine;
}

TEST(NameTemplate, TakenNamesGetACounterAndBesideSourceUsesTheSourcesFolder)
{
    TempDir dir;
    MakeFolder(dir / "out");
    MakeFolder(dir / "out/2026-12-31");
    WriteFile(dir / "out/2026-12-31/iPod-MPEG-4-Video ep.mp4", "someone's file");
    MakeFolder(dir / "out/2026-12-31/iPod-MPEG-4-Video ep(1).mp4");  // a folder counts as taken too
    OutputNaming naming;
    naming.nameTemplate = "{date}/{preset} {name}";
    naming.date = "2026-12-31";
    // This source is never written to disk, since choosing a name needs only its path.
    const MediaFile source = Picture(dir / "lib/ep.mkv", dir / "lib", 640, 480);
    // With no lookup passed, the entries on disk decide: the plain name is a file and (1) is a
    // folder, so (2) is the first free one.
    EXPECT_EQ(ChooseNamedOutput(dir / "out", naming, source, Device()), dir / "out/2026-12-31/iPod-MPEG-4-Video ep(2).mp4");

    // Beside the source: its own folder, never the source itself, and no mirrored folder.
    MakeFolder(dir / "lib");
    MakeFolder(dir / "lib/sub");
    WriteFile(dir / "lib/sub/clip.mp4", "the source");
    // Starting afresh also drops the earlier template and date, so the default template applies
    // next.
    naming = OutputNaming();
    naming.besideSource = true;
    const MediaFile same = Picture(dir / "lib/sub/clip.mp4", dir / "lib", 640, 480);
    // The default template would mirror "sub" a second time, giving lib/sub/sub. The source holds
    // clip.mp4 itself, hence the (1).
    EXPECT_EQ(ChooseNamedOutput(dir / "out", naming, same, Device()), dir / "lib/sub/clip(1).mp4");
    naming.nameTemplate = "{folder}/{name}-small";
    EXPECT_EQ(ChooseNamedOutput(dir / "out", naming, same, Device()), dir / "lib/sub/clip-small.mp4");
    // Choosing names must leave the source's content untouched.
    EXPECT_EQ(ReadFile(dir / "lib/sub/clip.mp4"), "the source");
}

TEST(NameTemplate, FoldersAreMadeAsNeeded)
{
    TempDir dir;
    std::string error;
    EXPECT_TRUE(MakeFolders(dir / "a/b/c", error)) << error;
    EXPECT_TRUE(testsupport::Exists(dir / "a/b/c"));
    EXPECT_TRUE(MakeFolders(dir / "a/b/c", error)) << error;  // there already
    WriteFile(dir / "file", "x");
    // A plain file in the middle of the path makes the call fail, and the file must survive it.
    EXPECT_FALSE(MakeFolders(dir / "file/d", error));
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(dir / "file"), "x");
}
