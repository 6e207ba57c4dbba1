#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sources/Trim.h"

// One stream of a file, as the media library describes it.
struct MediaStream {
    enum class Kind { Video, Audio, Text, Image, Other };
    // How a video stream's frames are scanned: whole frames, or two fields in a known or
    // unknown order.
    enum class Scan { Unknown, Progressive, Interlaced, TopFieldFirst, BottomFieldFirst };

    Kind kind = Kind::Other;
    std::string codec;     // the library's format name: "AVC", "AC-3", "UTF-8", "ASS"
    std::string language;  // three letters ("jpn"); empty when the file does not say
    std::string title;
    bool isDefault = false;
    bool forced = false;
    // Its number among the file's own streams of its kind as the engine counts them (the N
    // of 0:a:N, 0:s:N); -1 for one carried inside another stream (captions in the video).
    int32_t kindIndex = -1;

    // Video: the frame as shown after its rotation (a 1920x1080 frame turned by 90 is
    // 1080x1920), in stored pixels; 0 when unknown.
    int32_t displayWidth = 0;
    int32_t displayHeight = 0;
    int32_t rotation = 0;      // degrees, 0 to 359, as the library gives them
    float pixelAspect = 0.0f;  // width of a pixel over its height; 0 when unknown
    Scan scan = Scan::Unknown;
    std::string transfer;   // transfer characteristics: "BT.709", "PQ", "HLG"
    std::string primaries;  // colour primaries: "BT.709", "BT.2020"
    int32_t bitDepth = 0;
    std::string hdrFormat;  // the library's HDR format text ("SMPTE ST 2086, HDR10 compatible")

    // Sound.
    int32_t channels = 0;
    std::string channelLayout;  // the library's channel names: "L R C LFE Ls Rs"
};

// What a file holds besides its first picture and sound: every stream, chapters,
// attachments and the file's tags.
struct MediaContents {
    // Kind by kind (video, sound, subtitles, images, other), each in file order.
    std::vector<MediaStream> streams;
    int32_t chapterCount = 0;
    int32_t attachmentCount = 0;  // files attached to the container (fonts in Matroska)
    int32_t fontCount = 0;        // of them, the fonts (by their names' endings)
    // The file's tags that are set, as (name, value): "title", "artist", "album"...
    std::vector<std::pair<std::string, std::string>> tags;

    int32_t Count(MediaStream::Kind kind) const
    {
        int32_t count = 0;
        for (const MediaStream& stream : streams)
            count += stream.kind == kind ? 1 : 0;
        return count;
    }
};

// One source file and the facts the probe found about it. Copied freely: one per list
// row, and one for the running job (which alone carries an output path).
struct MediaFile {
    virtual ~MediaFile() = default;

    int32_t width = 0;
    int32_t height = 0;
    // The file holds a moving picture; cover art attached to a song is not one.
    bool hasVideo = false;
    bool hasAudio = false;
    bool hasCoverArt = false;  // a picture attached to a song (album art)
    float durationSeconds = 0.0f;
    float frameRate = 0.0f;  // frames/s; 0 when unknown
    // The sound, for the estimates that follow the source's own (lossless sound).
    int32_t audioSampleRate = 0;  // Hz; 0 when unknown
    int32_t audioChannels = 0;
    int32_t audioBitDepth = 0;
    // The file the facts are about, as it was when probed (size, last change in whole
    // seconds); -1 when unknown.
    int64_t fileBytes = -1;
    int64_t fileTime = -1;
    std::string sourcePath;
    // The folder the user added in which the file was found (it may lie in a folder
    // below it); empty for a file added by itself.
    std::string addedRoot;
    std::string outputPath;
    // Why the probe found the file unconvertible (no audio or video stream, not found, a
    // folder); empty when it found nothing against it. The file is listed all the same.
    std::string problem;
    // The part the user chose to convert; the whole file unless set.
    TrimRange trim;
    MediaContents contents;
};

// The seconds converted of the file: its length cut to its range (the length as it is
// when the whole file is converted).
inline double TrimmedSeconds(const MediaFile& source)
{
    const double length = static_cast<double>(source.durationSeconds);
    return source.trim.IsSet() ? TrimmedSeconds(source.trim, length) : length;
}
