#include <algorithm>
#include <cctype>

#include "base/CoreText.h"
#include "profiles/Preset.h"
#include "sources/MediaFile.h"

// The tracks a preset's container holds: the words that pick them, and what it cannot keep.
namespace profiles {
namespace {

// What the preset's container holds of a file's tracks.
enum class Holder {
    OneTrack,  // one sound track, no subtitles, no attachments
    Matroska,  // everything as it is
    Mp4,       // every sound track; text subtitles as mov_text
    WebM,      // every sound track; text subtitles as WebVTT
};

Holder HolderOf(const Preset& preset)
{
    if (preset.soundOnly)
        return Holder::OneTrack;
    const std::string& f = preset.format;
    const std::string& e = preset.extension;
    if (f == "matroska" || (f.empty() && e == ".mkv"))
        return Holder::Matroska;
    if (f == "webm" || (f.empty() && e == ".webm"))
        return Holder::WebM;
    if (f == "mp4" || f == "mov" || (f.empty() && (e == ".mp4" || e == ".m4v" || e == ".mov")))
        return Holder::Mp4;
    return Holder::OneTrack;
}

// The container's name as the user knows it: the output's ending ("AVI", "3GP").
std::string ContainerName(const Preset& preset)
{
    if (HolderOf(preset) == Holder::WebM)
        return "WebM";
    std::string name = preset.extension.empty() || preset.extension[0] != '.' ? preset.extension
                                                                               : preset.extension.substr(1);
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

bool IsBitmap(const MediaStream& stream)
{
    return stream.codec == "PGS" || stream.codec == "VobSub" || stream.codec == "DVB Subtitle";
}

std::vector<const MediaStream*> OwnStreams(const MediaFile& source, MediaStream::Kind kind)
{
    std::vector<const MediaStream*> found;
    for (const MediaStream& stream : source.contents.streams)
        if (stream.kind == kind && stream.kindIndex >= 0)
            found.push_back(&stream);
    return found;
}

// Whether the file has more than one picture and one sound for the engine's own choice.
bool HasMoreStreams(const MediaFile& source)
{
    return OwnStreams(source, MediaStream::Kind::Audio).size() > 1 ||
           !OwnStreams(source, MediaStream::Kind::Text).empty() || source.contents.attachmentCount > 0;
}

// A preset whose own options map the streams: it keeps what it asks for.
bool PicksItsOwn(const Preset& preset)
{
    for (const auto* words : {&preset.videoOptions, &preset.rateOptions, &preset.options})
        if (std::find(words->begin(), words->end(), "-map") != words->end())
            return true;
    return false;
}

// The default track, else the first; null when there is none.
const MediaStream* DefaultOf(const std::vector<const MediaStream*>& streams)
{
    for (const MediaStream* stream : streams)
        if (stream->isDefault)
            return stream;
    return streams.empty() ? nullptr : streams.front();
}

std::vector<const MediaStream*> ChosenSound(const Preset& preset, const MediaFile& source, const StreamChoice& choice)
{
    const std::vector<const MediaStream*> sound = OwnStreams(source, MediaStream::Kind::Audio);
    const bool several = HolderOf(preset) != Holder::OneTrack;
    std::vector<const MediaStream*> chosen;
    if (choice.sound == StreamChoice::Sound::All && several)
        return sound;
    if (choice.sound == StreamChoice::Sound::Languages)
        for (const MediaStream* stream : sound)
            if (std::find(choice.languages.begin(), choice.languages.end(), stream->language) != choice.languages.end() &&
                (several || chosen.empty()))
                chosen.push_back(stream);
    if (chosen.empty())
        if (const MediaStream* stream = DefaultOf(sound))
            chosen.push_back(stream);
    return chosen;
}

bool HoldsSubtitle(Holder holder, const MediaStream& stream)
{
    return holder == Holder::Matroska || ((holder == Holder::Mp4 || holder == Holder::WebM) && !IsBitmap(stream));
}

// The subtitle track drawn into the picture: the forced one, else the default, else the
// first; only text can be drawn.
const MediaStream* BurnedTrack(const MediaFile& source)
{
    const std::vector<const MediaStream*> text = OwnStreams(source, MediaStream::Kind::Text);
    const auto forced = std::find_if(text.begin(), text.end(), [](const MediaStream* s) { return s->forced; });
    const MediaStream* track = forced != text.end() ? *forced : DefaultOf(text);
    return track && !IsBitmap(*track) ? track : nullptr;
}

// A text with the backslash put before each of `special`, as the filter graph reads its
// values (once for the option, once for the graph).
std::string Escaped(const std::string& text, const char* special)
{
    std::string out;
    for (char c : text) {
        if (std::string(special).find(c) != std::string::npos)
            out += '\\';
        out += c;
    }
    return out;
}

std::string Counted(int count, const char* one, const char* many, const std::string& container)
{
    return count == 1 ? CoreText(one, {container}) : CoreText(many, {std::to_string(count), container});
}

}  // namespace

std::vector<std::string> StreamWords(const Preset& preset, const MediaFile& source, const StreamChoice& choice,
                                     bool picture)
{
    if (!HasMoreStreams(source) || PicksItsOwn(preset))
        return {};
    const Holder holder = HolderOf(preset);
    std::vector<std::string> out;
    if (picture)
        out.insert(out.end(), {"-map", "0:V:0?"});
    if (!preset.noSound)
        for (const MediaStream* stream : ChosenSound(preset, source, choice))
            out.insert(out.end(), {"-map", "0:a:" + std::to_string(stream->kindIndex)});
    if (choice.subtitles == StreamChoice::Subtitles::Keep) {
        bool any = false;
        for (const MediaStream* stream : OwnStreams(source, MediaStream::Kind::Text))
            if (HoldsSubtitle(holder, *stream)) {
                out.insert(out.end(), {"-map", "0:s:" + std::to_string(stream->kindIndex)});
                any = true;
            }
        if (any)
            out.insert(out.end(), {"-c:s", holder == Holder::Mp4 ? "mov_text" : holder == Holder::WebM ? "webvtt" : "copy"});
    }
    if (holder == Holder::Matroska && source.contents.attachmentCount > 0)
        out.insert(out.end(), {"-map", "0:t?"});
    return out;
}

std::string BurnInFilter(const MediaFile& source, const StreamChoice& choice)
{
    if (choice.subtitles != StreamChoice::Subtitles::Burn || source.sourcePath.empty())
        return {};
    const MediaStream* track = BurnedTrack(source);
    if (!track)
        return {};
    // The filter reads the file itself, fonts attached to it included. Its name is a value
    // of the filter and of the graph: whatever it holds, it stays one name.
    const std::string options =
        "filename=" + Escaped("file:" + source.sourcePath, "\\':") + ":si=" + std::to_string(track->kindIndex);
    return "subtitles=" + Escaped(options, "\\'[],;");
}

std::string StreamsLeftOut(const Preset& preset, const MediaFile& source, const StreamChoice& choice)
{
    if (!HasMoreStreams(source) || PicksItsOwn(preset))
        return {};
    const Holder holder = HolderOf(preset);
    const std::string container = ContainerName(preset);
    std::vector<std::string> sentences;
    const int sound = static_cast<int>(OwnStreams(source, MediaStream::Kind::Audio).size());
    if (!preset.noSound && holder == Holder::OneTrack && choice.sound == StreamChoice::Sound::All && sound > 1)
        sentences.push_back(Counted(sound - 1, QT_TRANSLATE_NOOP("Core", "1 sound track left out: %1 holds one"),
                                    QT_TRANSLATE_NOOP("Core", "%1 sound tracks left out: %2 holds one"), container));
    const std::vector<const MediaStream*> text = OwnStreams(source, MediaStream::Kind::Text);
    if (choice.subtitles == StreamChoice::Subtitles::Keep) {
        const int lost = static_cast<int>(
            std::count_if(text.begin(), text.end(), [&](const MediaStream* s) { return !HoldsSubtitle(holder, *s); }));
        if (lost > 0 && holder == Holder::OneTrack)
            sentences.push_back(Counted(lost, QT_TRANSLATE_NOOP("Core", "1 subtitle track left out: %1 cannot hold it"),
                                        QT_TRANSLATE_NOOP("Core", "%1 subtitle tracks left out: %2 cannot hold them"),
                                        container));
        else if (lost > 0)
            sentences.push_back(
                Counted(lost, QT_TRANSLATE_NOOP("Core", "1 bitmap subtitle track left out: %1 cannot hold it"),
                        QT_TRANSLATE_NOOP("Core", "%1 bitmap subtitle tracks left out: %2 cannot hold them"), container));
    }
    if (choice.subtitles == StreamChoice::Subtitles::Burn && !text.empty() && !BurnedTrack(source))
        sentences.push_back(CoreText(QT_TRANSLATE_NOOP("Core", "bitmap subtitles are not drawn into the picture")));
    // Fonts serve the subtitles they style: kept with them in Matroska, and of no use to
    // subtitles in another form, drawn into the picture or left out.
    const int attachments = source.contents.attachmentCount - source.contents.fontCount;
    if (attachments > 0 && holder != Holder::Matroska)
        sentences.push_back(Counted(attachments, QT_TRANSLATE_NOOP("Core", "1 attachment left out: %1 cannot hold it"),
                                    QT_TRANSLATE_NOOP("Core", "%1 attachments left out: %2 cannot hold them"),
                                    container));
    std::string joined;
    for (const std::string& sentence : sentences)
        joined += (joined.empty() ? "" : "; ") + sentence;
    return joined;
}

}  // namespace profiles
