#include "Verdict.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace cfengine {

namespace {

// Whether `length` falls far short of `whole`: more than half a second and a tenth.
bool FarShorter(double length, double whole)
{
    return length < whole - std::max(0.5, whole * 0.1);
}

std::string Seconds(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", s);
    return text;
}

// Write errors that mean the data did not reach the disk.
bool IsStorageError(const std::string& line)
{
    static const char* const texts[] = {"No space left", "File too large", "Input/output error", "Disk quota",
                                        "Read-only file system", "Bad file descriptor", "Broken pipe",
                                        "Permission denied"};
    for (const char* t : texts)
        if (line.find(t) != std::string::npos)
            return true;
    return false;
}

// The log lines of a quiet run other than its progress figures.
bool HasMessages(const std::string& captured)
{
    std::string line;
    for (size_t i = 0; i <= captured.size(); ++i) {
        if (i == captured.size() || captured[i] == '\n' || captured[i] == '\r') {
            const auto first = line.find_first_not_of(" \t");
            if (first != std::string::npos && line.compare(first, 6, "frame=") != 0 &&
                line.compare(first, 5, "size=") != 0 && line.compare(first, 6, "video:") != 0)
                return true;
            line.clear();
        } else {
            line += captured[i];
        }
    }
    return false;
}

Ending Failed(const std::string& reason)
{
    return Ending::Failed(kExitFailed, reason);
}

// A muxer may complain at the end about data it could not place (the DV muxer about
// sound that outlasts the pictures) after writing a sound file; whether the file is
// whole is decided by reading it back.
Ending ReadBack(const Conversion& c, const std::string& writeError)
{
    c.ffmpeg.log->Line("ffmpeg reported \"" + writeError + "\"; reading the output back");
    const QuietRun r = c.ffmpeg.RunQuiet({"-hide_banner", "-nostdin", "-v", "error", "-stats", "-i", c.outputArgument,
                                          "-map", "0", "-c", "copy", "-f", "null", "-"},
                                         {{c.output.fd, Plan::kOutputFd}});
    if (!r.started)
        return Failed(r.failure);
    if (r.stopSignal)
        return Ending::Stopped(r.stopSignal, "; output left at " + c.cmd.outputPath);
    if (!r.succeeded || HasMessages(r.captured))
        return Failed("ffmpeg could not finish the output: " + writeError);
    const double converted = c.run.Muxer().tail.LastTime();
    if (converted > 0 && FarShorter(r.lastTime, converted))
        return Failed("ffmpeg could not finish the output: " + writeError + "; it holds " + Seconds(r.lastTime) +
                      " of " + Seconds(converted));
    return {};
}

// What the runs themselves say: ffmpeg's status, a failed end of the file, the audio
// decoder, the AMR-NB encoder.
Ending RunFailure(const Conversion& c)
{
    Running& muxer = c.run.Muxer();
    Running* decoder = c.run.Decoder();
    const std::string writeError = c.callerNames(muxer.tail.WriteError());
    if (!muxer.Succeeded())
        return Failed("ffmpeg failed: " + muxer.Failure());
    if (!writeError.empty() && IsStorageError(writeError))
        return Failed("ffmpeg could not finish the output: " + writeError);
    if (!writeError.empty())
        return ReadBack(c, writeError);
    if (decoder && !decoder->Succeeded() && !decoder->stoppedByEngine)
        return Failed("audio decoding failed: " + decoder->Failure());
    if (c.run.EncoderFailed())
        return Failed("the AMR-NB encoder rejected a frame");
    return {};
}

// An output far shorter than the source: either the source holds less than it
// declares (cut short on disk: converted what it has, and said so), or the run fell
// short, which is a failure. Reading the source's streams through tells the two apart.
Ending LengthFailure(const Conversion& c, std::string& warning)
{
    if (!LengthIsComparable(c.cmd))
        return {};
    const double whole = c.run.Muxer().tail.InputDuration(0);
    const double declared = whole > 0 ? CutSeconds(c.plan.cut, whole) : whole;
    const double converted = c.run.Muxer().tail.LastTime();
    if (!(declared > 0 && converted >= 0 && FarShorter(converted, declared)))
        return {};
    const QuietRun source = c.ffmpeg.RunQuiet(ReadThroughArguments(c.cmd, c.plan));
    if (source.stopSignal)
        return Ending::Stopped(source.stopSignal, "; output left at " + c.cmd.outputPath);
    const double readable = source.succeeded ? source.lastTime : -1;
    if (readable < 0 || FarShorter(converted, readable))
        return Failed("the output holds only " + Seconds(converted) + " of the source's " +
                      Seconds(readable < 0 ? declared : readable));
    warning = "the source ends after " + Seconds(readable) + " of its declared " + Seconds(declared) +
              " (cut short or damaged); converted what it has";
    return {};
}

// Something there, and still the engine's file.
Ending OutputFailure(const Conversion& c, long long& size)
{
    struct stat done;
    if (::fstat(c.output.fd, &done) != 0 || done.st_size == 0)
        return Failed("ffmpeg wrote nothing to the output");
    if (!c.output.StillOurs())
        return Failed("the output file was moved or replaced while the engine worked");
    size = static_cast<long long>(done.st_size);
    return {};
}

}  // namespace

Verdict Judge(const Conversion& c)
{
    Verdict v;
    v.ending = RunFailure(c);
    if (!v.ending.Ends())
        v.ending = LengthFailure(c, v.warning);
    if (v.ending.stopSignal != 0)
        return v;
    if (v.ending.Ends() && !c.run.Muxer().Succeeded()) {
        if (const std::string broken = c.ffmpeg.Broken(); !broken.empty())
            v.ending = Ending::Failed(kExitNoFfmpeg, broken);
    }
    if (!v.ending.Ends())
        v.ending = OutputFailure(c, v.size);
    if (v.ending.Ends())
        v.ending.reason = c.callerNames(v.ending.reason);
    return v;
}

}  // namespace cfengine
