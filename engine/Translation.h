// Turns the engine's FFmpeg-style command line into the ffmpeg runs that do the work
// with the ffmpeg of this system: same meaning, current spelling.
#pragma once

#include "CommandLine.h"
#include "Cut.h"

#include <string>
#include <vector>

namespace cfengine {

// What a quick look at one input found (see ParseProbeLog).
struct MediaFacts {
    bool opened = false;
    bool hasVideo = false;  // a real picture stream, cover art does not count
    bool hasAudio = false;
    bool hasCoverArt = false;  // a picture attached to the file (album art)
    std::string error;      // ffmpeg's reason when it could not open the input
    // The first real picture stream's frame as shown (turned when the file says so) and
    // the input's length; 0 when unknown.
    double seconds = 0;
    int width = 0;
    int height = 0;
    double frameRate = 0;
    // The container ffmpeg read ("ogg", "mp3", "mov,mp4,m4a,3gp,3g2,mj2", ...).
    std::string container;
    bool fileTags = false;       // title, artist or album at the file's level
    bool audioStreamTags = false;  // title, artist or album on the first sound stream
    // The first sound stream's channel layout as ffmpeg names it ("5.1(side)"); empty
    // when ffmpeg knows only its channel count.
    std::string soundLayout;
};

// Reads the stream list that "ffmpeg -i FILE" prints for one input.
MediaFacts ParseProbeLog(const std::string& log);

// The AMR-NB modes by bit rate; the highest mode not above bitsPerSecond, at least
// 4750. Returns the opencore-amrnb mode number (0..7).
int AmrModeForBitrate(double bitsPerSecond);
int AmrModeBitrate(int mode);

// Reads a bit rate such as "12200", "12.2k" or "1M". Returns a negative value when
// the text is not a number.
double ParseBitrate(const std::string& text);

struct Plan {
    enum class Kind { Single, Amr };
    Kind kind = Kind::Single;

    // Arguments of the ffmpeg run that writes the output (argv[0] not included).
    std::vector<std::string> main;

    // AMR: the ffmpeg run that decodes the audio to 8 kHz mono s16le on its standard
    // output; empty when the inputs carry no audio.
    std::vector<std::string> audioDecoder;
    int amrMode = 7;                     // opencore-amrnb mode
    static constexpr int kAmrFd = 4;     // descriptor on which `main` reads the AMR stream
    static constexpr int kOutputFd = 3;  // descriptor of the claimed output file
    static constexpr int kProgressFd = 5;  // `main` writes ffmpeg's -progress blocks here

    // One line per change made to the given arguments, for the log.
    std::vector<std::string> notes;

    // The part of the first input the runs convert.
    Cut cut;
};

// Whether the translation needs MediaFacts of the inputs: AMR audio (which input has
// sound, which pictures) and the raw DV muxer (a picture is needed) do. Cover art needs
// none: the main run hides attached pictures from ffmpeg's own stream choice. AAC sound
// with the source's channels wants the sound's layout (see the handed facts, which do
// not carry it: the program hands none for a source of more than two channels).
bool NeedsProbe(const CommandLine& cmd);

// Whether the translation wants the inputs' tags as only a look at the files gives them:
// for an Ogg input, whose tags are on its sound stream, into another container.
bool NeedsStreamFacts(const CommandLine& cmd);

// Why the command line would make ffmpeg write a file besides the output (a statistics
// or pass log, a report, a second output through a muxer); empty when it writes only
// the output.
std::string OtherFileWritten(const CommandLine& cmd);

// Whether the output's length can be held against the source's (cut to the input's -ss
// and -t): one input, nothing else that cuts or shifts the time.
bool LengthIsComparable(const CommandLine& cmd);

// The arguments that open one input the way the command line asks ("-probe" run).
std::vector<std::string> ProbeArguments(const CommandLine& cmd, size_t inputIndex);

// outputArgument is what ffmpeg gets as the output file name. facts holds one entry
// per input when NeedsProbe(cmd) is true, else may be empty.
bool Translate(const CommandLine& cmd, const std::vector<MediaFacts>& facts,
               const std::string& outputArgument, Plan& plan, std::string& error);

// A run that reads the (single) input's streams of the kinds the output carries
// without decoding them, to learn how far the input really goes ("-stats" time).
std::vector<std::string> ReadThroughArguments(const CommandLine& cmd, const Plan& plan);

// "-" and "pipe:N" inputs: the engine never reads its standard input or a pipe.
bool ReadsPipe(const InputSpec& input);

// The argument by which ffmpeg reads a local file whatever its name looks like.
std::string InputArgument(const InputSpec& input);

}  // namespace cfengine
