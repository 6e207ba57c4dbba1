/*
 * Brings the sound of a conversion to a target loudness by measuring first and correcting after.
 * ReadLoudnessRequest takes the option out, and NothingToNormalise rules out plans without sound
 * to change. MeasureArguments and MeasureLoudness then run ffmpeg over the source and parse the
 * figures from its log, ApplyLoudness writes them into the plan's sound filter, and CheckLoudness
 * measures the finished output. Measurement and conversion both build their filters with ChainOf,
 * so the figures describe the very sound that is corrected. The plan must not change between the
 * two.
 */
#include "Loudness.h"

#include "Descriptors.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iomanip>
#include <locale>
#include <regex>
#include <sstream>
#include <utility>

namespace cfengine {

namespace {

// "-16.00" whatever the locale.
std::string Number(double value)
{
    std::ostringstream text;
    // A comma separates filters in an ffmpeg filter string, so a locale that writes "-16,00" would
    // break the chain.
    text.imbue(std::locale::classic());
    text << std::fixed << std::setprecision(2) << value;
    return text.str();
}

// The whole text must be one finite number: "-16" passes, while "-16 LUFS", "-16 " with its
// trailing space, "-inf" and an empty text are refused.
bool ReadNumber(const std::string& text, double& value)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    in >> value;
    return !in.fail() && in.eof() && std::isfinite(value);
}

// The place of the last "-name" of a flat argument list whose value follows; npos when
// there is none.
size_t LastArgument(const std::vector<std::string>& args, std::initializer_list<const char*> names)
{
    // Walks back from the end so that the last of several equal options is found, and stops at 1
    // because a value needs a name before it. For {"-ac", "1", "-ac", "2"} the result is 3.
    for (size_t i = args.size(); i-- > 1;)
        for (const char* n : names)
            if (args[i - 1] == n)
                return i;
    return std::string::npos;
}

std::string ValueOf(const std::vector<std::string>& args, std::initializer_list<const char*> names)
{
    const size_t at = LastArgument(args, names);
    return at == std::string::npos ? std::string() : args[at];
}

// The run whose sound the filter works on: the conversion, or for AMR-NB the decoder
// that feeds the engine's encoder.
std::vector<std::string>& SoundRun(Plan& plan)
{
    // Must choose the same run as the const overload below: the measurement reads its filters
    // through that one, and ApplyLoudness writes through this one.
    return plan.kind == Plan::Kind::Amr ? plan.audioDecoder : plan.main;
}
const std::vector<std::string>& SoundRun(const Plan& plan)
{
    return plan.kind == Plan::Kind::Amr ? plan.audioDecoder : plan.main;
}

// Leaves out an empty side, since a stray comma would make an empty filter in the chain.
std::string Joined(const std::string& a, const std::string& b)
{
    return a.empty() ? b : b.empty() ? a : a + "," + b;
}

// The run's own sound filters, split where loudnorm goes: before a padding with
// silence at the end (which never ends by itself), after a change of channels the
// output asks for (a down- or up-mix changes the loudness).
struct Chain {
    // Filters ahead of loudnorm; ChainOf ends them with a resampler, so they are never empty.
    std::string before;
    // "apad" or empty. Only ApplyLoudness puts it back; in the measurement the endless silence
    // would keep ffmpeg from finishing.
    std::string after;
};

Chain ChainOf(const std::vector<std::string>& run)
{
    // For "-af volume=2,apad -ac 2 -ar 44100" the result is before =
    // "volume=2,aformat=channel_layouts=2c,aresample=44100" and after = "apad".
    Chain chain{ValueOf(run, {"-af", "-filter:a"}), {}};
    const std::string pad = "apad";
    // Matches apad alone or after a comma, so that a longer filter name that merely ends in the
    // same letters is not cut.
    if (chain.before == pad || (chain.before.size() > pad.size() &&
                                chain.before.compare(chain.before.size() - pad.size() - 1, std::string::npos,
                                                     "," + pad) == 0)) {
        chain.before.resize(chain.before.size() == pad.size() ? 0 : chain.before.size() - pad.size() - 1);
        chain.after = pad;
    }
    std::string channels = ValueOf(run, {"-ac", "-ac:a"});
    // Every -target (DVD, SVCD, VCD, DV) writes stereo.
    if (channels.empty() && LastArgument(run, {"-target"}) != std::string::npos)
        channels = "2";
    // Only a plain channel count can take the "c" suffix; any other value adds no filter here.
    if (!channels.empty() && channels.find_first_not_of("0123456789") == std::string::npos)
        chain.before = Joined(chain.before, "aformat=channel_layouts=" + channels + "c");
    // The sound measured at the rate it is written at: what a lower rate leaves out is not
    // heard. Without a rate asked for, a resampler that changes nothing: without it,
    // ffmpeg's reconfiguration of the filters at the first decoded frame (AAC sources)
    // fails to choose a channel layout after loudnorm.
    const std::string rate = ValueOf(run, {"-ar", "-ar:a"});
    chain.before = Joined(chain.before, rate.empty() ? "aresample" : "aresample=" + rate);
    return chain;
}

// A target of -16 gives "loudnorm=I=-16.00:TP=-2.00:LRA=11". Callers append further settings after
// a colon, so nothing may follow LRA here but more settings of the same filter.
std::string Loudnorm(double target)
{
    return "loudnorm=I=" + Number(target) + ":TP=" + Number(kTruePeakLimit) + ":LRA=11";
}

std::string Describe(const LoudnessFigures& f)
{
    return Number(f.integrated) + " LUFS, true peak " + Number(f.truePeak) + " dBTP";
}

}  // namespace

// Without the option it returns true with requested left false. On a bad value the option stays in
// cmd and the caller gets the reason.
bool ReadLoudnessRequest(CommandLine& cmd, LoudnessRequest& request, std::string& error)
{
    request = LoudnessRequest{};
    const auto value = LastValue(cmd.outputOptions, {"loudness_target"});
    if (!value)
        return true;
    // Both limits are themselves allowed: -70 and -5 pass, -4.9 does not.
    if (!ReadNumber(*value, request.target) || request.target < kLowestLoudness ||
        request.target > kHighestLoudness) {
        error = "-loudness_target needs a loudness in LUFS from " + Number(kLowestLoudness) + " to " +
                Number(kHighestLoudness) + ", not \"" + *value + "\"";
        return false;
    }
    request.requested = true;
    auto& out = cmd.outputOptions;
    // Removes each occurrence, because the option is the engine's own and ffmpeg would reject it.
    out.erase(std::remove_if(out.begin(), out.end(), [](const Option& o) { return o.name == "loudness_target"; }),
              out.end());
    return true;
}

bool ParseLoudnormReport(const std::string& log, LoudnessFigures& figures)
{
    // Searches from the end for the last report, then takes the braces around that key, so other
    // log text cannot mix into the figures.
    const size_t at = log.rfind("\"input_i\"");
    if (at == std::string::npos)
        return false;
    const size_t start = log.rfind('{', at);
    const size_t end = log.find('}', at);
    if (start == std::string::npos || end == std::string::npos)
        return false;
    const std::string report = log.substr(start, end - start);
    static const std::regex field(R"re("(\w+)" : "([^"]*)")re");
    double i = 0, tp = 0, lra = 0, thresh = 0, offset = 0;
    int found = 0;
    std::string type;
    for (std::sregex_iterator it(report.begin(), report.end(), field), last; it != last; ++it) {
        const std::string key = (*it)[1], value = (*it)[2];
        // Keys without a slot, such as the output figures loudnorm prints beside the input ones,
        // are passed over.
        double* slot = key == "input_i"        ? &i
                       : key == "input_tp"     ? &tp
                       : key == "input_lra"    ? &lra
                       : key == "input_thresh" ? &thresh
                       : key == "target_offset" ? &offset
                                                : nullptr;
        if (key == "normalization_type")
            type = value;
        if (slot && ReadNumber(value, *slot))
            ++found;
    }
    // All five figures are needed. For silence input_i is "-inf", which ReadNumber refuses, so the
    // count falls short and figures stays untouched.
    if (found != 5)
        return false;
    figures = {i, tp, lra, thresh, offset, type == "linear"};
    return true;
}

// The gain that moves the loudness moves the peak by as much. From -23 LUFS to -16 the gain is 7
// dB: a peak of -10 dBTP becomes -3 and fits under -2, while one of -8 becomes -1 and does not. A
// threshold at the bottom of the scale also rules it out.
bool LinearPossible(const LoudnessFigures& measured, double target)
{
    return measured.threshold > kLowestLoudness && measured.truePeak + (target - measured.integrated) <= kTruePeakLimit;
}

std::string SourceLoudnessNote(const LoudnessFigures& measured, double target)
{
    const std::string gain = Number(target - measured.integrated) + " dB";
    return "loudness of the source: " + Describe(measured) + "; " +
           (LinearPossible(measured, target)
                ? "one gain of " + gain
                : "no room for one gain of " + gain + " under the peak limit: loudnorm adjusts the level as it goes");
}

// Works in two steps: the mapping line gives the input stream's number, then that stream's own
// description gives the rate. Only the first mapping is used, which is the sound because
// MeasureArguments switches off the other kinds of stream.
int MappedSampleRate(const std::string& log)
{
    // "  Stream #0:1 -> #0:0 (aac (native) -> pcm_s16le (native))" names the input stream
    // whose "  Stream #0:1(und): Audio: aac (LC), 44100 Hz, stereo" line gives the rate.
    static const std::regex mapping(R"(\n  Stream #(\d+:\d+) -> #0:\d+ )");
    static const std::regex rate(R"(: Audio: [^\n]*?, (\d+) Hz)");
    std::smatch m;
    if (!std::regex_search(log, m, mapping))
        return 0;
    const std::string stream = "  Stream #" + m[1].str();
    for (size_t at = log.find(stream); at != std::string::npos; at = log.find(stream, at + 1)) {
        const size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // The character after the number must end it, or "#0:1" would also match "#0:10". The
        // mapping line has a space there and is passed over as well.
        const char next = line.size() > stream.size() ? line[stream.size()] : ' ';
        if ((next == '(' || next == ':' || next == '[') && std::regex_search(line, m, rate))
            return std::atoi(m[1].str().c_str());
    }
    return 0;
}

// Needs the facts of the inputs: with an empty list it reports that the source has no sound. An
// empty result also promises a non-empty sound run, which ApplyLoudness relies on.
std::string NothingToNormalise(const CommandLine& cmd, const Plan& plan, const std::vector<MediaFacts>& facts)
{
    const std::vector<std::string>& run = SoundRun(plan);
    if (plan.kind == Plan::Kind::Single && std::find(run.begin(), run.end(), "-an") != run.end())
        return "the preset writes no sound";
    if (std::none_of(facts.begin(), facts.end(), [](const MediaFacts& f) { return f.hasAudio; }) || run.empty())
        return "the source has no sound";
    // Plain "c" and "codec" name the codec for every kind of stream, so a copy there covers the
    // sound too.
    for (const Option& o : cmd.outputOptions)
        if ((o.name == "acodec" || o.name == "c:a" || o.name == "codec:a" || o.name == "c" || o.name == "codec") &&
            o.value == "copy")
            return "the sound is copied as it is, not encoded";
    return {};
}

std::vector<std::string> MeasureArguments(const CommandLine& cmd, const Plan& plan,
                                          const std::vector<MediaFacts>& facts, double target)
{
    const std::vector<std::string>& run = SoundRun(plan);
    std::vector<std::string> args;
    // The AMR-NB decoder reads the first input with sound alone; the conversion all of them.
    size_t first = 0, last = cmd.inputs.size();
    if (plan.kind == Plan::Kind::Amr) {
        // Relies on facts being in input order. If the second of two inputs is the first with
        // sound, first becomes 1 and last 2.
        while (first + 1 < facts.size() && !facts[first].hasAudio)
            ++first;
        last = first + 1;
    }
    for (size_t i = first; i < last; ++i) {
        std::vector<std::string> input = ProbeArguments(cmd, i);
        // The first two arguments from ProbeArguments are kept for the first input only. They must
        // stay exactly two that belong to the run as a whole, or later inputs lose part of their
        // own options.
        args.insert(args.end(), i == first ? input.begin() : input.begin() + 2, input.end());
    }
    // The output's cuts apply here too, so that only the part to be converted is measured.
    for (const Option& o : cmd.outputOptions)
        if (o.name == "ss" || o.name == "t" || o.name == "to")
            args.insert(args.end(), {"-" + o.name, o.value});
    // Keeps the sound maps, such as "0:a:0", and drops the likes of "0:v:0", so the same sound
    // stream is measured as is converted.
    for (size_t i = 1; i < run.size(); ++i)
        if (run[i - 1] == "-map" && run[i].find(":a") != std::string::npos)
            args.insert(args.end(), {"-map", run[i]});
    const Chain chain = ChainOf(run);
    // The sound is decoded and filtered, then thrown away by the null output; the JSON report in
    // the log is what the run is for.
    args.insert(args.end(), {"-vn", "-sn", "-dn", "-af", Joined(chain.before, Loudnorm(target) + ":print_format=json"),
                             "-nostats", "-progress", "pipe:" + std::to_string(Plan::kProgressFd), "-stats_period",
                             "0.25", "-f", "null", "-"});
    return args;
}

// Call it once per plan, after NothingToNormalise came back empty. A second call would find
// loudnorm already in the chain and add another behind it.
void ApplyLoudness(Plan& plan, const LoudnessFigures& measured, double target, int sampleRate)
{
    std::vector<std::string>& run = SoundRun(plan);
    const Chain chain = ChainOf(run);
    std::string filter = Joined(chain.before, Loudnorm(target) + ":measured_I=" + Number(measured.integrated) +
                                                  ":measured_TP=" + Number(measured.truePeak) +
                                                  ":measured_LRA=" + Number(measured.range) +
                                                  ":measured_thresh=" + Number(measured.threshold) +
                                                  ":offset=" + Number(measured.offset) + ":linear=true");
    // loudnorm hands on its sound at 192 kHz.
    const std::string rate = ValueOf(run, {"-ar", "-ar:a"});
    // The preset's rate comes first, then that of the source: without -ar and with a sampleRate of
    // 44100, ",aresample=44100" is added. With neither known, the rate is left as loudnorm gives
    // it.
    if (!rate.empty() || sampleRate > 0)
        filter += ",aresample=" + (rate.empty() ? std::to_string(sampleRate) : rate);
    filter = Joined(filter, chain.after);
    const size_t at = LastArgument(run, {"-af", "-filter:a"});
    // An existing filter value is replaced in place, its filters being already part of the new
    // chain. Otherwise the option goes before the last argument, the output, since ffmpeg applies
    // options to the file that follows them.
    if (at != std::string::npos)
        run[at] = filter;
    else
        run.insert(run.end() - 1, {"-af", filter});
    plan.notes.push_back("loudness: -af " + filter);
}

Ending MeasureLoudness(const Ffmpeg& ffmpeg, const std::vector<std::string>& args, ProgressReport& report,
                       LoudnessFigures& figures, int& sampleRate)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return Ending::Failed(kExitFailed, std::string("cannot create pipes: ") + std::strerror(errno));
    int readEnd = fds[0], writeEnd = fds[1];
    ffmpeg.log->Line("loudness, measuring: " + JoinForLog(ffmpeg.program, args));
    ChildProcess proc;
    std::string error;
    const bool started = proc.Start(ffmpeg.program, args, {{writeEnd, Plan::kProgressFd}}, -1, error);
    // ffmpeg has its own copy by now. If the engine kept this one open, the progress pipe would
    // never reach its end.
    CloseFd(writeEnd);
    if (!started) {
        CloseFd(readEnd);
        return Ending::Failed(kExitNoFfmpeg, error);
    }
    Supervisor supervisor(ffmpeg.signalFd, *ffmpeg.log);
    Running& run = supervisor.Add(proc, "ffmpeg", false, readEnd, &report);
    // A stop is looked at before the run's result, or an interrupted measurement would be reported
    // as a failure of ffmpeg.
    if (const int sig = supervisor.Run())
        return Ending::Stopped(sig, " while measuring the loudness; no output left");
    if (!run.Succeeded())
        return Ending::Failed(kExitFailed, "ffmpeg failed measuring the loudness: " + run.Failure());
    // ffmpeg itself succeeded here, so a report without usable figures is taken as silence.
    if (!ParseLoudnormReport(run.captured, figures))
        return Ending::Failed(kExitFailed, "the sound is silent: it has no loudness to bring to a level");
    sampleRate = MappedSampleRate(run.captured);
    return {};
}

std::string CheckLoudness(const Ffmpeg& ffmpeg, const std::string& outputArgument, int outputFd, double target,
                          const LoudnessFigures& measured)
{
    // No filters of the plan are used here: the written sound already went through them, and a
    // second pass would measure something else.
    const QuietRun r = ffmpeg.RunQuiet({"-hide_banner", "-nostdin", "-nostats", "-i", outputArgument, "-map", "0:a:0",
                                        "-af", Loudnorm(target) + ":print_format=json", "-f", "null", "-"},
                                       {{outputFd, Plan::kOutputFd}});
    LoudnessFigures out;
    if (!r.succeeded || !ParseLoudnormReport(r.captured, out))
        return "the output's loudness could not be measured: " + r.failure;
    ffmpeg.log->Line("loudness of the output: " + Describe(out) + " (target " + Number(target) + " LUFS)");
    // The peak is held to -1 dBTP, not to kTruePeakLimit. For a target of -16, an output at -15.2
    // LUFS with a peak of -1.4 passes; one at -14.9 LUFS does not.
    if (std::fabs(out.integrated - target) <= 1 && out.truePeak <= -1)
        return {};
    // The source's figures decide whom the warning names: if one gain would have fitted, the
    // change came with the encoding.
    const std::string why =
        LinearPossible(measured, target)
            ? "the encoder changed the sound's level or peaks"
            : "the source (" + Describe(measured) + ") cannot reach the target by one gain under the peak limit, "
              "so loudnorm compressed it as it went";
    return "the output's loudness is " + Describe(out) + ", not within 1 LU of " + Number(target) +
           " LUFS under -1 dBTP: " + why;
}

}  // namespace cfengine
