#include "FitRun.h"

#include "CodecFacts.h"
#include "Cut.h"
#include "LineTail.h"

#include <algorithm>
#include <cstdlib>

namespace cfengine {

namespace {

bool Named(const Option& o, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (o.name == n)
            return true;
    return false;
}

// Options of the video stream (or of no stream in particular) with this base name.
bool VideoOption(const Option& o, std::initializer_list<const char*> bases)
{
    // Type 0 passes, so a plain -b counts as a video rate, while an option marked for sound does
    // not.
    const char type = StreamTypeOf(o.name);
    if (type != 0 && type != 'v')
        return false;
    const std::string base = BaseName(o.name);
    for (const char* b : bases)
        if (base == b)
            return true;
    return false;
}

bool AudioRate(const Option& o)
{
    return o.name == "ab" || (BaseName(o.name) == "b" && StreamTypeOf(o.name) == 'a');
}

bool ParseBytes(const std::string& text, int64_t& bytes)
{
    // Signs, spaces and decimals are refused, and at most 15 digits keep the value well inside
    // int64_t.
    if (text.empty() || text.size() > 15 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    bytes = std::strtoll(text.c_str(), nullptr, 10);
    return bytes > 0;
}

std::string Kbits(int64_t bitsPerSecond)
{
    // Rounds down, so 127500 becomes "127k" and the rate passed on never exceeds the planned one.
    return std::to_string(bitsPerSecond / 1000) + "k";
}

// The value of an option of the translated run, taken out of it; empty when absent.
std::string TakeArgument(std::vector<std::string>& args, const char* name)
{
    std::string value;
    for (size_t i = 0; i + 1 < args.size();) {
        if (args[i] == name) {
            value = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        } else {
            ++i;
        }
    }
    return value;
}

// The frames each pass encodes, chosen alike. Left to itself ffmpeg passes the
// analysis's frames through as they come (its null output takes any timing) but
// doubles or drops frames for an output of constant rate (MP4 among them): a source of
// varying rate, or whose pictures start after its sound, then gives the second pass
// other frames than the statistics describe and the encoder gives up. Both passes keep
// each frame at its own time (dropping only a frame on the time of the one before);
// an output rate asked for is kept constant.
void SameFrameTiming(std::vector<std::string>& args)
{
    bool rate = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-vsync" || a.rfind("-fps_mode", 0) == 0)
            return;
        rate = rate || a == "-r" || a == "-r:v";
    }
    args.insert(args.end(), {"-fps_mode:v", rate ? "cfr" : "vfr"});
}

}  // namespace

bool KeepsPassStatistics(const std::string& videoCodec)
{
    const VideoCodecFacts* codec = VideoCodec(videoCodec);
    return codec == nullptr || codec->keepsPassStatistics;
}

bool ReadFitRequest(CommandLine& cmd, FitRequest& fit, std::vector<std::string>& notes, std::string& error)
{
    fit = FitRequest{};
    std::vector<Option>& out = cmd.outputOptions;
    const auto size = LastValue(out, {"fit_size"});
    if (!size)
        return true;
    fit.requested = true;
    if (!ParseBytes(*size, fit.targetBytes)) {
        error = "-fit_size needs a size in bytes (a whole number above 0), not \"" + *size + "\"";
        return false;
    }
    if (cmd.inputs.size() != 1) {
        error = "-fit_size fits the conversion of one input file";
        return false;
    }
    if (!HasOption(out, {"vn"})) {
        const auto vcodec = LastValue(out, {"vcodec", "c:v", "codec:v", "c", "codec"});
        if (!vcodec || !CanFitVideoCodec(*vcodec)) {
            error = "-fit_size needs a video encoder among " + FitVideoCodecNames("and") + " (-vcodec)";
            return false;
        }
        fit.videoCodec = *vcodec;
    }
    if (auto ab = std::find_if(out.rbegin(), out.rend(), AudioRate); ab != out.rend()) {
        const double rate = ParseBitrate(ab->value);
        if (rate <= 0) {
            error = "-" + ab->name + " " + ab->value + " is no audio bit rate";
            return false;
        }
        fit.audioBitrate = static_cast<int64_t>(rate);
    }
    if (auto vf = std::find_if(out.rbegin(), out.rend(),
                               [](const Option& o) { return o.name == "vf" || VideoOption(o, {"filter"}); });
        vf != out.rend())
        fit.videoFilter = vf->value;
    if (auto params = LastValue(out, {"x265-params"}))
        fit.x265Params = *params;

    std::vector<Option> kept;
    for (const Option& o : out) {
        if (o.name == "fit_size" || o.name == "vf" || o.name == "x265-params" || AudioRate(o) ||
            VideoOption(o, {"filter"}))
            continue;
        if (VideoOption(o, {"crf", "qp", "b", "vb", "q", "qscale", "maxrate", "minrate", "bufsize", "s"}) ||
            Named(o, {"vb"})) {
            notes.push_back("-" + o.name + " " + o.value + " dropped: -fit_size sets the video rate and frame size");
            continue;
        }
        if (VideoOption(o, {"threads"}) && CanFitVideoCodec(fit.videoCodec)) {
            notes.push_back("-" + o.name + " " + o.value + " dropped: -fit_size sets the encoder's threads");
            continue;
        }
        kept.push_back(o);
    }
    out = std::move(kept);
    return true;
}

FitSource FitSourceOf(const CommandLine& cmd, const MediaFacts& facts)
{
    FitSource s;
    s.seconds = facts.seconds;
    s.width = facts.width;
    s.height = facts.height;
    s.frameRate = facts.frameRate;
    const auto& out = cmd.outputOptions;
    s.hasVideo = facts.hasVideo && !HasOption(out, {"vn"});
    s.hasAudio = facts.hasAudio && !HasOption(out, {"an"});
    // What -ss skips and -t or -to cut off is not converted; an input of no known
    // length (a generator) is as long as -t or -to make it.
    s.seconds = CutSeconds(CutOf(cmd), facts.seconds);
    return s;
}

std::vector<std::string> FitRunArguments(const std::vector<std::string>& main, const FitRequest& fit,
                                         const FitChoice& choice, int64_t videoBitrate, int pass,
                                         const std::string& passBase)
{
    std::vector<std::string> args(main.begin(), main.end() - 1);
    if (choice.width > 0) {
        std::string filter = fit.videoFilter;
        if (choice.scaled || filter.empty())
            filter += (filter.empty() ? "" : ",") + std::string("scale=") + std::to_string(choice.width) + ":" +
                      std::to_string(choice.height);
        if (const std::string rate = TakeArgument(args, "-vf"); !rate.empty())
            filter += "," + rate;
        SameFrameTiming(args);
        args.insert(args.end(), {"-vf", filter, "-b:v", Kbits(videoBitrate)});
        if (choice.threads > 0)
            args.insert(args.end(), {"-threads:v", std::to_string(choice.threads)});
        const bool statistics = pass != 0 && KeepsPassStatistics(fit.videoCodec);
        if (statistics && fit.videoCodec == "libx265") {
            std::string params = fit.x265Params.empty() ? "" : fit.x265Params + ":";
            // x265's frame threads let its rate control read the estimates of frames not yet
            // done, so how far they got (the machine's load) changes the bytes; wavefront
            // threads within a frame do not.
            params += "frame-threads=1:pass=" + std::to_string(pass) + ":stats=" + passBase + ".x265";
            args.insert(args.end(), {"-x265-params", params});
        } else {
            if (!fit.x265Params.empty())
                args.insert(args.end(), {"-x265-params", fit.x265Params});
            if (statistics)
                args.insert(args.end(), {"-pass", std::to_string(pass), "-passlogfile", passBase});
        }
    }
    if (pass == 1) {
        // The analysis needs the pictures only and writes nothing but its statistics;
        // libvpx's first pass hands ffmpeg no packets at all.
        for (size_t i = 0; i + 1 < args.size(); ++i)
            if (args[i] == "-abort_on" && args[i + 1] == "empty_output")
                args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        args.insert(args.end(), {"-an", "-f", "null", "-"});
        return args;
    }
    if (choice.audioBitrate > 0)
        args.insert(args.end(), {"-b:a", Kbits(choice.audioBitrate)});
    args.push_back(main.back());
    return args;
}

}  // namespace cfengine
