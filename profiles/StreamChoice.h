#pragma once

#include <string>
#include <vector>

struct MediaFile;

namespace profiles {

struct Preset;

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

// The engine words that pick and shape a file's streams for the preset: the maps, the
// subtitles' form, the attachments. Empty for a file of one picture and one sound
// without subtitles or attachments, and for a file whose streams are not known.
// `picture`: the output carries the picture.
std::vector<std::string> StreamWords(const Preset& preset, const MediaFile& source, const StreamChoice& choice,
                                     bool picture);
// The filter that draws the chosen subtitle track into the picture; empty when none is
// to be drawn.
std::string BurnInFilter(const MediaFile& source, const StreamChoice& choice);
// What of the file the output cannot keep, one sentence per kind ("2 subtitle tracks
// left out: AVI cannot hold them"); empty when everything the choice asks for is kept.
std::string StreamsLeftOut(const Preset& preset, const MediaFile& source, const StreamChoice& choice);

}  // namespace profiles
