// Every stream of a file, its chapters, attachments, cover and tags, as the real libmediainfo
// reports them for files that ffmpeg makes for the test; and the one-line summary of them.

#include "sources/MediaInfoBinding.h"
#include "sources/StreamSummary.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Kind = MediaStream::Kind;
using Scan = MediaStream::Scan;
using testsupport::RunFfmpeg;
using testsupport::TempDir;

// Checks stream facts from two sides. For real files, each row of a table makes its file with
// ffmpeg, Probe turns it into a MediaFile through the binding and SourceRecord, and the row's own
// check reads the streams, tags and counts. For the summary line no file is needed: a plain record
// is built by hand, a row changes it, and the text is compared. A failed probe is noted without
// stopping, and the empty record it returns then goes through the row's check as well.
MediaFile Probe(const std::string& path)
{
    std::ostringstream diagnostics;
    sources::CMediaInfoBinding binding(sources::CMediaInfoBinding::DefaultLibraryPath(), nullptr, diagnostics);
    MediaFile probed;
    const bool ok = binding.ProbeSource(path, [&](const std::string& source, const sources::ProbeFacts& facts) {
        probed = sources::SourceRecord(source, facts);
    });
    EXPECT_TRUE(ok) << diagnostics.str();
    return probed;
}

// Gives only the input half of an ffmpeg command; the caller adds codec options and the output
// path. At 10 frames a second, "0.5" makes 5 frames and "0.2" makes 2, which keeps the encoders
// quick.
std::vector<std::string> Pattern(const std::string& size, const std::string& seconds = "1")
{
    return {"-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=10:duration=" + seconds};
}

// The order matters to ffmpeg, which applies options to the next file named: input arguments go
// first, output options and the path after them. `first` is a copy, so the caller's list stays as
// it was.
std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// One row per trait a real file carries: how ffmpeg makes it, and what the probe must find.
struct TraitCase {
    const char* trait;
    const char* file;
    // Gets the folder as well as the path, for rows that need a helper file before the final one.
    std::function<void(const TempDir&, const std::string& path)> make;
    std::function<void(const MediaFile&)> check;
};

// Returns the first stream of the kind and doesn't look for a second. The reference points into
// `file`, which must outlive it; when nothing matches, the static empty stream keeps the reference
// valid while the failure is recorded.
const MediaStream& Only(const MediaFile& file, Kind kind)
{
    static const MediaStream none;
    for (const MediaStream& stream : file.contents.streams)
        if (stream.kind == kind)
            return stream;
    ADD_FAILURE() << "no stream of the kind";
    return none;
}

// For files holding one picture and nothing else: a sound track would already fail the count.
// Width and height are those after turning, but before the pixel shape is applied.
void ExpectOneVideo(const MediaFile& file, int width, int height, int rotation, float aspect, Scan scan)
{
    ASSERT_EQ(file.contents.streams.size(), 1u);
    const MediaStream& video = file.contents.streams[0];
    EXPECT_EQ(video.kind, Kind::Video);
    EXPECT_EQ(video.displayWidth, width);
    EXPECT_EQ(video.displayHeight, height);
    EXPECT_EQ(video.rotation, rotation);
    EXPECT_NEAR(video.pixelAspect, aspect, 0.001f);
    EXPECT_EQ(video.scan, scan);
}

TEST(StreamFactsTest, EachTraitOfARealFileIsFound)
{
    TempDir folder;
    const TraitCase cases[] = {
        {"portrait phone clip: a 320x180 frame shown turned by 90 degrees", "portrait.mp4",
         [](const TempDir& dir, const std::string& path) {
             // Made in two steps, because the turn belongs in the container: the second run copies
             // the encoded stream untouched and adds only the rotation.
             RunFfmpeg(Joined(Pattern("320x180", "0.5"), {"-c:v", "libx264", "-preset", "ultrafast", dir / "flat.mp4"}));
             // This ffmpeg writes a "rotate" of 270 (counter-clockwise) as the matrix phones write.
             RunFfmpeg({"-i", dir / "flat.mp4", "-c", "copy", "-metadata:s:v:0", "rotate=270", path});
         },
         [](const MediaFile& file) {
             EXPECT_EQ(file.width, 320);  // the stored frame, as before
             // 270 degrees counter-clockwise is 90 clockwise, and the sides swap: the stored
             // 320x180 is shown as 180x320.
             ExpectOneVideo(file, 180, 320, 90, 1.0f, Scan::Progressive);
             EXPECT_EQ(file.contents.streams[0].codec, "AVC");
         }},
        {"anamorphic 16:9 PAL DVD picture", "anamorphic.mpg",
         [](const TempDir&, const std::string& path) {
             RunFfmpeg(Joined(Pattern("720x576", "0.2"), {"-vf", "setsar=64/45", "-c:v", "mpeg2video", path}));
         },
         [](const MediaFile& file) {
             // The size stays 720x576 and the stretch is told by the pixel aspect alone: 720 * 64
             // / 45 = 1024, and 1024x576 is 16:9.
             ExpectOneVideo(file, 720, 576, 0, 64.0f / 45.0f, Scan::Progressive);
             EXPECT_EQ(file.contents.streams[0].codec, "MPEG Video");
         }},
        {"interlaced, top field first", "top.mpg",
         [](const TempDir&, const std::string& path) {
             // The two flags ask for interlaced coding, and "-top" sets which field comes first.
             // The next row differs only in that value, so a probe that reported interlacing
             // without the field order would fail both.
             RunFfmpeg(Joined(Pattern("160x120"), {"-c:v", "mpeg2video", "-flags", "+ilme+ildct", "-top", "1", path}));
         },
         [](const MediaFile& file) { ExpectOneVideo(file, 160, 120, 0, 1.0f, Scan::TopFieldFirst); }},
        {"interlaced, bottom field first", "bottom.mpg",
         [](const TempDir&, const std::string& path) {
             RunFfmpeg(Joined(Pattern("160x120"), {"-c:v", "mpeg2video", "-flags", "+ilme+ildct", "-top", "0", path}));
         },
         [](const MediaFile& file) { ExpectOneVideo(file, 160, 120, 0, 1.0f, Scan::BottomFieldFirst); }},
        {"HDR10: HEVC Main10, PQ, BT.2020, mastering display", "hdr10.mp4",
         [](const TempDir&, const std::string& path) {
             // The colour options supply the transfer and primaries checked below, while the x265
             // parameters add the mastering display and light levels. Luminance there is in steps
             // of 0.0001 cd/m², so L(10000000,1) means 1000 down to 0.0001, in line with the
             // max-cll of 1000.
             RunFfmpeg(Joined(Pattern("160x96"),
                              {"-c:v", "libx265", "-x265-params",
                               "log-level=none:hdr10=1:master-display=G(13250,34500)B(7500,3000)R(34000,16000)"
                               "WP(15635,16450)L(10000000,1):max-cll=1000,400",
                               "-pix_fmt", "yuv420p10le", "-color_primaries", "bt2020", "-color_trc", "smpte2084",
                               "-colorspace", "bt2020nc", path}));
         },
         [](const MediaFile& file) {
             const MediaStream& video = Only(file, Kind::Video);
             EXPECT_EQ(video.codec, "HEVC");
             EXPECT_EQ(video.bitDepth, 10);
             EXPECT_EQ(video.transfer, "PQ");
             EXPECT_EQ(video.primaries, "BT.2020");
             // Searched for instead of compared whole, so other words around the name are allowed.
             EXPECT_NE(video.hdrFormat.find("HDR10"), std::string::npos) << video.hdrFormat;
         }},
        {"an ordinary 8-bit picture has no colour traits", "plain.mp4",
         [](const TempDir&, const std::string& path) {
             RunFfmpeg(Joined(Pattern("160x96"), {"-c:v", "libx264", "-preset", "ultrafast", path}));
         },
         [](const MediaFile& file) {
             ExpectOneVideo(file, 160, 96, 0, 1.0f, Scan::Progressive);
             // The counterpart of the HDR10 row: what a file doesn't carry must come back as an
             // empty string, a zero or an empty list, never as a guessed value.
             const MediaStream& video = file.contents.streams[0];
             EXPECT_EQ(video.bitDepth, 8);
             EXPECT_EQ(video.hdrFormat, "");
             EXPECT_EQ(video.transfer, "");
             EXPECT_EQ(file.contents.chapterCount, 0);
             EXPECT_EQ(file.contents.attachmentCount, 0);
             EXPECT_TRUE(file.contents.tags.empty());
         }},
        {"Matroska with two sound tracks, two subtitles, chapters and a font", "multi.mkv",
         [](const TempDir&, const std::string& path) { testsupport::MakeMultiTrackMatroska(path); },
         [](const MediaFile& file) {
             const std::vector<MediaStream>& s = file.contents.streams;
             // Must stop here on a wrong count, since the loop below indexes the five expected
             // rows by stream number. Chapters and the font are counted apart and aren't among the
             // streams.
             ASSERT_EQ(s.size(), 5u);
             const struct {
                 Kind kind;
                 const char* codec;
                 const char* language;
                 const char* title;
                 bool isDefault, forced;
             } expected[] = {
                 {Kind::Video, "AVC", "", "", false, false},
                 {Kind::Audio, "AAC", "jpn", "Japanese", true, false},
                 {Kind::Audio, "AAC", "eng", "English", false, false},
                 {Kind::Text, "UTF-8", "eng", "", false, false},
                 {Kind::Text, "ASS", "fra", "", false, true},
             };
             for (size_t i = 0; i < s.size(); ++i) {
                 SCOPED_TRACE("stream " + std::to_string(i));
                 EXPECT_EQ(s[i].kind, expected[i].kind);
                 EXPECT_EQ(s[i].codec, expected[i].codec);
                 EXPECT_EQ(s[i].language, expected[i].language);
                 EXPECT_EQ(s[i].title, expected[i].title);
                 EXPECT_EQ(s[i].isDefault, expected[i].isDefault);
                 EXPECT_EQ(s[i].forced, expected[i].forced);
             }
             EXPECT_EQ(s[1].channels, 1);
             EXPECT_EQ(file.contents.chapterCount, 2);
             EXPECT_EQ(file.contents.attachmentCount, 1);
             EXPECT_FALSE(file.hasCoverArt);
             // Only the title of the file itself is a tag; the track titles "Japanese" and
             // "English" stay with their streams.
             const std::vector<std::pair<std::string, std::string>> tags = {{"title", "Multi"}};
             EXPECT_EQ(file.contents.tags, tags);
         }},
        {"FLAC song with cover art and tags", "song.flac",
         [](const TempDir& dir, const std::string& path) {
             // The picture has to exist before the song is made, as the next command reads it as
             // its second input. The attached_pic disposition there is what marks it as a cover
             // and not a video track.
             RunFfmpeg(Joined(Pattern("32x32"), {"-frames:v", "1", dir / "cover.png"}));
             RunFfmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-i", dir / "cover.png", "-map", "0", "-map", "1",
                        "-c:a", "flac", "-c:v", "png", "-disposition:v", "attached_pic", "-metadata",
                        "title=Song Title", "-metadata", "artist=Some Artist", "-metadata", "album=An Album", path});
         },
         [](const MediaFile& file) {
             EXPECT_TRUE(file.hasCoverArt);
             // The cover sets hasCoverArt but adds no video stream, so a song with a picture still
             // reads as sound only.
             EXPECT_EQ(file.contents.Count(Kind::Video), 0);
             EXPECT_EQ(Only(file, Kind::Audio).codec, "FLAC");
             // ffmpeg was given no track name, yet the title comes back a second time as "track".
             // The comparison fixes the order of the tags too.
             const std::vector<std::pair<std::string, std::string>> tags = {
                 {"title", "Song Title"}, {"artist", "Some Artist"}, {"album", "An Album"}, {"track", "Song Title"}};
             EXPECT_EQ(file.contents.tags, tags);
         }},
        {"5.1(side) AC-3 sound", "surround.ac3",
         [](const TempDir&, const std::string& path) {
             // The pan filter copies the one sine channel, c0, to all six outputs. Naming the
             // layout 5.1(side) is what makes the last two side channels, reported below as Ls and
             // Rs.
             RunFfmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-af",
                        "pan=5.1(side)|FL=c0|FR=c0|FC=c0|LFE=c0|SL=c0|SR=c0", "-c:a", "ac3", path});
         },
         [](const MediaFile& file) {
             ASSERT_EQ(file.contents.streams.size(), 1u);
             const MediaStream& sound = file.contents.streams[0];
             EXPECT_EQ(sound.kind, Kind::Audio);
             EXPECT_EQ(sound.codec, "AC-3");
             EXPECT_EQ(sound.channels, 6);
             EXPECT_EQ(sound.channelLayout, "L R C LFE Ls Rs");
             EXPECT_EQ(file.audioChannels, 6);
         }},
    };
    // All rows share one folder, so every file name, flat.mp4 and cover.png included, belongs to a
    // single row.
    for (const TraitCase& c : cases) {
        SCOPED_TRACE(c.trait);
        const std::string path = folder / c.file;
        c.make(folder, path);
        c.check(Probe(path));
    }
}

// Builds a stream with nothing worth a mention: square pixels, progressive and 8 bits for a
// picture, two channels for sound. Fields that don't apply to the kind get zero or Unknown. The
// rows below rely on this, as any other value could add words to their summaries.
MediaStream Stream(Kind kind, const char* language = "")
{
    MediaStream stream;
    stream.kind = kind;
    stream.language = language;
    stream.pixelAspect = kind == Kind::Video ? 1.0f : 0.0f;
    stream.scan = kind == Kind::Video ? Scan::Progressive : Scan::Unknown;
    stream.bitDepth = kind == Kind::Video ? 8 : 0;
    stream.channels = kind == Kind::Audio ? 2 : 0;
    return stream;
}

TEST(StreamSummaryTest, NamesWhatIsBeyondOnePlainPictureAndSound)
{
    const struct {
        const char* what;
        std::function<void(MediaFile&)> shape;
        // Empty when the file is no more than one plain picture with sound.
        const char* summary;
    } cases[] = {
        {"plain picture and sound", [](MediaFile&) {}, ""},
        {"one sound track with a language is plain", [](MediaFile& f) { f.contents.streams[1].language = "deu"; }, ""},
        {"the example of the list's tip",
         [](MediaFile& f) {
             // A language is named only once there is a second sound track, and then in stream
             // order, "jpn, eng". The two text streams, one with a language and one without, give
             // a bare count. PQ with 10 bits reads as "HDR10", with no separate "10-bit".
             f.contents.streams[1].language = "jpn";
             f.contents.streams.push_back(Stream(Kind::Audio, "eng"));
             f.contents.streams.push_back(Stream(Kind::Text, "eng"));
             f.contents.streams.push_back(Stream(Kind::Text));
             MediaStream& video = f.contents.streams[0];
             video.rotation = 90;
             video.transfer = "PQ";
             video.bitDepth = 10;
             video.scan = Scan::TopFieldFirst;
         },
         "2 sound tracks (jpn, eng), 2 subtitles, rotated 90\u00b0, HDR10, interlaced"},
        {"tracks without languages, one subtitle",
         [](MediaFile& f) {
             // With no language on either sound track the brackets vanish too, and a single text
             // stream takes the singular.
             f.contents.streams.push_back(Stream(Kind::Audio));
             f.contents.streams.push_back(Stream(Kind::Text));
         },
         "2 sound tracks, 1 subtitle"},
        {"surround, anamorphic, HLG, chapters, fonts",
         [](MediaFile& f) {
             f.contents.streams[1].channels = 6;
             // 64 / 45 is 1.42222..., shown with three decimals as 1.422.
             f.contents.streams[0].pixelAspect = 64.0f / 45.0f;
             f.contents.streams[0].transfer = "HLG";
             // Interlaced without a known field order gives the same word as TopFieldFirst above.
             f.contents.streams[0].scan = Scan::Interlaced;
             // One chapter against three attachments covers both singular and plural.
             f.contents.chapterCount = 1;
             f.contents.attachmentCount = 3;
         },
         "6-channel sound, non-square pixels (1.422), HLG, interlaced, 1 chapter, 3 attachments"},
        {"10-bit standard range; a song's cover",
         [](MediaFile& f) {
             // No transfer is set here, so the depth is named by itself, unlike in the PQ row.
             f.contents.streams[0].bitDepth = 10;
             f.hasCoverArt = true;
         },
         "10-bit, cover art"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MediaFile file;
        // Made anew for every row, picture at index 0 and sound at index 1; the rows change
        // streams by these positions and append others after them.
        file.contents.streams = {Stream(Kind::Video), Stream(Kind::Audio)};
        c.shape(file);
        EXPECT_EQ(sources::StreamSummary(file), c.summary);
    }
}

}  // namespace
