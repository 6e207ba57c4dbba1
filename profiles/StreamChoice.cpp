/*
 * Turns each half of a StreamChoice, sound and subtitles, into its word form and back. A reader
 * sets only its own half, and only after the whole text has passed, so a false return leaves the
 * caller's choice as it was. The subtitle reader finds its words by asking the writer, so those
 * words stand in one place.
 */
#include "profiles/StreamChoice.h"

#include <algorithm>
#include <cctype>

namespace profiles {

std::string SoundChoiceText(const StreamChoice& choice)
{
    switch (choice.sound) {
    case StreamChoice::Sound::All: return "all";
    case StreamChoice::Sound::Default: return "default";
    case StreamChoice::Sound::Languages: break;
    }
    std::string text;
    for (const std::string& language : choice.languages)
        text += (text.empty() ? "" : ",") + language;
    return text;
}

bool ReadSoundChoice(const std::string& text, StreamChoice& choice)
{
    if (text == "all" || text == "default") {
        choice.sound = text == "all" ? StreamChoice::Sound::All : StreamChoice::Sound::Default;
        choice.languages.clear();
        return true;
    }
    std::vector<std::string> languages;
    size_t start = 0;
    // The <= lets a trailing comma yield one last, empty piece: "jpn," comes round with start 4
    // and size 4, and is refused. An empty text fails the same way.
    while (start <= text.size()) {
        // Without a further comma the end of the text serves as one. "jpn,eng" gives 3, then 7;
        // start goes 0, 4, 8 and the loop ends.
        const size_t comma = std::min(text.find(',', start), text.size());
        std::string language = text.substr(start, comma - start);
        if (language.size() != 3 ||
            !std::all_of(language.begin(), language.end(), [](unsigned char c) { return std::isalpha(c); }))
            return false;
        for (char& c : language)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        languages.push_back(language);
        start = comma + 1;
    }
    choice.sound = StreamChoice::Sound::Languages;
    choice.languages = languages;
    return true;
}

std::string SubtitleChoiceText(const StreamChoice& choice)
{
    switch (choice.subtitles) {
    case StreamChoice::Subtitles::Keep: return "keep";
    case StreamChoice::Subtitles::Burn: return "burn";
    case StreamChoice::Subtitles::None: return "none";
    }
    return "keep";
}

bool ReadSubtitleChoice(const std::string& text, StreamChoice& choice)
{
    for (auto kind : {StreamChoice::Subtitles::Keep, StreamChoice::Subtitles::Burn, StreamChoice::Subtitles::None}) {
        StreamChoice candidate;
        candidate.subtitles = kind;
        if (SubtitleChoiceText(candidate) == text) {
            choice.subtitles = kind;
            return true;
        }
    }
    return false;
}

}  // namespace profiles
