/*
 * Gathers short phrases about what a media file holds and joins them with commas, in a fixed
 * order: tracks first, then the picture's traits, then chapters, attachments and cover art.
 * StreamSummary does the gathering and asks HdrName for the dynamic range; nothing is kept between
 * calls. Each phrase that is wording goes through CoreText, its literal marked with
 * QT_TRANSLATE_NOOP so that Qt's translation tools find it. A new phrase needs the same marking.
 */
#include "sources/StreamSummary.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/CoreText.h"

namespace sources {

namespace {

// `one` or `many` (each with %1 for the count), in the user's language.
std::string Counted(int32_t count, const char* one, const char* many)
{
    // Just a count of 1 takes `one`. The callers leave out counts of 0 themselves.
    return CoreText(count == 1 ? one : many, {std::to_string(count)});
}

std::string Joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

}  // namespace

std::string HdrName(const MediaStream& stream)
{
    // A substring test, so a longer text that contains "HDR10" gets the short name too. A PQ
    // transfer is enough by itself, whatever hdrFormat says.
    if (stream.hdrFormat.find("HDR10") != std::string::npos || stream.transfer == "PQ")
        return "HDR10";
    if (stream.transfer == "HLG")
        return "HLG";
    return stream.hdrFormat;
}

std::string StreamSummary(const MediaFile& file)
{
    const MediaContents& contents = file.contents;
    std::vector<std::string> parts;
    const int32_t videos = contents.Count(MediaStream::Kind::Video);
    if (videos > 1)
        parts.push_back(Counted(videos, QT_TRANSLATE_NOOP("Core", "%1 video track"), QT_TRANSLATE_NOOP("Core", "%1 video tracks")));
    const int32_t sounds = contents.Count(MediaStream::Kind::Audio);
    if (sounds > 1) {
        std::vector<std::string> languages;
        for (const MediaStream& stream : contents.streams)
            if (stream.kind == MediaStream::Kind::Audio && !stream.language.empty())
                languages.push_back(stream.language);
        std::string text = Counted(sounds, QT_TRANSLATE_NOOP("Core", "%1 sound track"), QT_TRANSLATE_NOOP("Core", "%1 sound tracks"));
        // Sound tracks without a language are counted but not listed: three tracks of which two
        // are tagged give "3 sound tracks (jpn, eng)".
        if (!languages.empty())
            text += " (" + Joined(languages) + ")";
        parts.push_back(text);
    }
    // The first sound track with more than two channels speaks for the file: tracks of 2, 6 and 8
    // channels give "6-channel sound" once.
    for (const MediaStream& stream : contents.streams)
        if (stream.kind == MediaStream::Kind::Audio && stream.channels > 2) {
            parts.push_back(CoreText(QT_TRANSLATE_NOOP("Core", "%1-channel sound"), {std::to_string(stream.channels)}));
            break;
        }
    if (const int32_t texts = contents.Count(MediaStream::Kind::Text); texts > 0)
        parts.push_back(Counted(texts, QT_TRANSLATE_NOOP("Core", "%1 subtitle"), QT_TRANSLATE_NOOP("Core", "%1 subtitles")));
    // The picture's own traits are those of the first video stream, the one shown.
    for (const MediaStream& stream : contents.streams) {
        if (stream.kind != MediaStream::Kind::Video)
            continue;
        if (stream.rotation != 0)
            parts.push_back(CoreText(QT_TRANSLATE_NOOP("Core", "rotated %1°"), {std::to_string(stream.rotation)}));
        // A ratio within 0.01 of square is passed over, as is zero or less: 1.005 adds nothing,
        // 1.067 is shown as "1.067".
        if (stream.pixelAspect > 0.0f && std::fabs(stream.pixelAspect - 1.0f) > 0.01f) {
            char aspect[32];
            std::snprintf(aspect, sizeof aspect, "%.3f", static_cast<double>(stream.pixelAspect));
            parts.push_back(CoreText(QT_TRANSLATE_NOOP("Core", "non-square pixels (%1)"), {aspect}));
        }
        // The HDR name takes the place of the bit depth: a 10-bit PQ stream says "HDR10", a 10-bit
        // stream of standard range "10-bit".
        if (const std::string hdr = HdrName(stream); !hdr.empty())
            parts.push_back(hdr);
        else if (stream.bitDepth > 8)
            parts.push_back(CoreText(QT_TRANSLATE_NOOP("Core", "%1-bit"), {std::to_string(stream.bitDepth)}));
        if (stream.scan == MediaStream::Scan::Interlaced || stream.scan == MediaStream::Scan::TopFieldFirst ||
            stream.scan == MediaStream::Scan::BottomFieldFirst)
            parts.push_back(CoreText(QT_TRANSLATE_NOOP("Core", "interlaced")));
        break;
    }
    if (contents.chapterCount > 0)
        parts.push_back(Counted(contents.chapterCount, QT_TRANSLATE_NOOP("Core", "%1 chapter"), QT_TRANSLATE_NOOP("Core", "%1 chapters")));
    if (contents.attachmentCount > 0)
        parts.push_back(Counted(contents.attachmentCount, QT_TRANSLATE_NOOP("Core", "%1 attachment"),
                                QT_TRANSLATE_NOOP("Core", "%1 attachments")));
    if (file.hasCoverArt)
        parts.push_back(CoreText(QT_TRANSLATE_NOOP("Core", "cover art")));
    return Joined(parts);
}

}  // namespace sources
