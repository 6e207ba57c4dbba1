#pragma once

#include <string>
#include <vector>

namespace profiles {

// Which of a file's sound and subtitle tracks a job keeps: a fact of the job, chosen in
// the window or on the command line.
struct StreamChoice {
    enum class Sound {
        All,        // every track where the container holds several; the default one elsewhere
        Default,    // the default track (the first where none is)
        Languages,  // the tracks in `languages`; the default one where none is in them
    };
    enum class Subtitles {
        Keep,  // every track in a form the container holds
        Burn,  // the forced track, else the default one, drawn into the picture
        None,
    };
    Sound sound = Sound::All;
    std::vector<std::string> languages;  // three letters each ("jpn"), for Sound::Languages
    Subtitles subtitles = Subtitles::Keep;

    bool operator==(const StreamChoice& other) const
    {
        return sound == other.sound && languages == other.languages && subtitles == other.subtitles;
    }
};

// The words of the choice, as the command line and the saved batch write them:
// "default", "all" or "jpn,eng"; "keep", "burn" or "none". False for any other text.
std::string SoundChoiceText(const StreamChoice& choice);
bool ReadSoundChoice(const std::string& text, StreamChoice& choice);
std::string SubtitleChoiceText(const StreamChoice& choice);
bool ReadSubtitleChoice(const std::string& text, StreamChoice& choice);

}  // namespace profiles
