#include "sources/StreamSummary.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace sources {

namespace {

std::string Counted(int32_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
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
        parts.push_back(Counted(videos, "video track", "video tracks"));
    const int32_t sounds = contents.Count(MediaStream::Kind::Audio);
    if (sounds > 1) {
        std::vector<std::string> languages;
        for (const MediaStream& stream : contents.streams)
            if (stream.kind == MediaStream::Kind::Audio && !stream.language.empty())
                languages.push_back(stream.language);
        std::string text = Counted(sounds, "sound track", "sound tracks");
        if (!languages.empty())
            text += " (" + Joined(languages) + ")";
        parts.push_back(text);
    }
    for (const MediaStream& stream : contents.streams)
        if (stream.kind == MediaStream::Kind::Audio && stream.channels > 2) {
            parts.push_back(std::to_string(stream.channels) + "-channel sound");
            break;
        }
    if (const int32_t texts = contents.Count(MediaStream::Kind::Text); texts > 0)
        parts.push_back(Counted(texts, "subtitle", "subtitles"));
    // The picture's own traits are those of the first video stream, the one shown.
    for (const MediaStream& stream : contents.streams) {
        if (stream.kind != MediaStream::Kind::Video)
            continue;
        if (stream.rotation != 0)
            parts.push_back("rotated " + std::to_string(stream.rotation) + "\u00b0");
        if (stream.pixelAspect > 0.0f && std::fabs(stream.pixelAspect - 1.0f) > 0.01f) {
            char aspect[32];
            std::snprintf(aspect, sizeof aspect, "%.3f", static_cast<double>(stream.pixelAspect));
            parts.push_back(std::string("non-square pixels (") + aspect + ")");
        }
        if (const std::string hdr = HdrName(stream); !hdr.empty())
            parts.push_back(hdr);
        else if (stream.bitDepth > 8)
            parts.push_back(std::to_string(stream.bitDepth) + "-bit");
        if (stream.scan == MediaStream::Scan::Interlaced || stream.scan == MediaStream::Scan::TopFieldFirst ||
            stream.scan == MediaStream::Scan::BottomFieldFirst)
            parts.push_back("interlaced");
        break;
    }
    if (contents.chapterCount > 0)
        parts.push_back(Counted(contents.chapterCount, "chapter", "chapters"));
    if (contents.attachmentCount > 0)
        parts.push_back(Counted(contents.attachmentCount, "attachment", "attachments"));
    if (file.hasCoverArt)
        parts.push_back("cover art");
    return Joined(parts);
}

}  // namespace sources
