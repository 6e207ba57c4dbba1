/*
 * Sorts an ffmpeg-style argument vector into inputs, output and the options belonging to each.
 * ParseCommandLine makes one pass, collecting options in a pending list that the next file takes
 * over; IsFlagOption decides whether an option also consumes the following argument. LastValue and
 * HasOption then query the resulting lists by exact name, while BaseName and StreamTypeOf take a
 * name apart at its first colon.
 */
#include "CommandLine.h"

#include <algorithm>
#include <set>

namespace cfengine {

namespace {

// ffmpeg 5.1's options without a value: its boolean switches and the show/help
// commands. Every other option, including all codec and muxer options, takes one.
const std::set<std::string>& Flags()
{
    // A switch absent from this list would swallow the next argument as its value and shift the
    // rest of the parse. "-help" is there for --help, since the parser strips one dash.
    static const std::set<std::string> flags = {
        "y", "n", "ignore_unknown", "stats", "copy_unknown", "recast_media", "benchmark",
        "benchmark_all", "stdin", "dump", "hex", "copyts", "start_at_zero", "xerror",
        "debug_ts", "psnr", "qphist", "accurate_seek", "re", "shortest", "bitexact",
        "copyinkf", "copypriorss", "autorotate", "autoscale", "vstats", "vn", "an", "sn",
        "dn", "force_fps", "fix_sub_duration", "find_stream_info", "auto_conversion_filters",
        "hide_banner", "report", "L", "version", "buildconf", "formats", "muxers",
        "demuxers", "devices", "codecs", "decoders", "encoders", "bsfs", "protocols",
        "filters", "pix_fmts", "layouts", "sample_fmts", "dispositions", "colors",
        "hwaccels", "h", "?", "help", "-help",
    };
    return flags;
}

// The boolean switches that also have a "no" form (-nostdin, -noaccurate_seek, ...).
const std::set<std::string>& Booleans()
{
    // Each entry is in Flags as well; this list only decides which names may lose a leading "no".
    static const std::set<std::string> booleans = {
        "ignore_unknown", "stats", "copy_unknown", "recast_media", "benchmark",
        "benchmark_all", "stdin", "dump", "hex", "copyts", "start_at_zero", "xerror",
        "debug_ts", "psnr", "qphist", "accurate_seek", "re", "shortest", "bitexact",
        "copyinkf", "copypriorss", "autorotate", "autoscale", "force_fps",
        "fix_sub_duration", "find_stream_info", "auto_conversion_filters", "hide_banner",
    };
    return booleans;
}

}  // namespace

std::string BaseName(const std::string& name)
{
    const auto colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(0, colon);
}

char StreamTypeOf(const std::string& name)
{
    const auto colon = name.find(':');
    // Covers both "c" and "c:", so the character read below exists. A stream index such as "c:0"
    // also ends as 0, and 'V' is folded into 'v'.
    if (colon == std::string::npos || colon + 1 >= name.size())
        return 0;
    const char t = name[colon + 1];
    if (t == 'v' || t == 'V' || t == 'a' || t == 's' || t == 'd' || t == 't')
        return t == 'V' ? 'v' : t;
    return 0;
}

bool IsFlagOption(const std::string& name)
{
    const std::string base = BaseName(name);
    if (Flags().count(base))
        return true;
    // "nostdin" is a flag because "stdin" is listed; any other name that happens to start with
    // "no" still takes a value.
    return base.size() > 2 && base.compare(0, 2, "no") == 0 && Booleans().count(base.substr(2));
}

// For -ss 5 -i a.mp4 -an out.mp4, ss goes to the input and an to the output. On failure out may
// hold a partial result and should not be used.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error)
{
    out = CommandLine{};
    std::vector<Option> pending;
    bool haveOutput = false;

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is too short to be an option and counts as a file name.
        const bool isOption = arg.size() > 1 && arg[0] == '-';
        if (!isOption) {
            if (haveOutput) {
                error = "more than one output file given (\"" + out.outputPath + "\" and \"" +
                        arg + "\"); the engine writes exactly one";
                return false;
            }
            if (arg.empty()) {
                error = "empty output path";
                return false;
            }
            out.outputPath = arg;
            out.outputOptions = std::move(pending);
            // A moved-from vector has unspecified contents; clear makes it a known empty list for
            // the next group.
            pending.clear();
            haveOutput = true;
            continue;
        }
        const std::string name = arg.substr(1);
        // The argument after -i is the path whatever it looks like, even with a leading dash.
        if (name == "i") {
            if (i + 1 >= args.size()) {
                error = "option -i needs an input file";
                return false;
            }
            if (haveOutput) {
                error = "input \"" + args[i + 1] + "\" comes after the output file";
                return false;
            }
            out.inputs.push_back(InputSpec{std::move(pending), args[i + 1]});
            pending.clear();
            ++i;
            continue;
        }
        Option opt;
        opt.name = name;
        if (!IsFlagOption(name)) {
            if (i + 1 >= args.size()) {
                error = "option " + arg + " needs a value";
                return false;
            }
            opt.hasValue = true;
            // Taken unread, so a negative value as in -ss -5 is not mistaken for an option.
            opt.value = args[++i];
        }
        pending.push_back(std::move(opt));
    }

    if (out.inputs.empty()) {
        error = "no input file given (-i)";
        return false;
    }
    if (!haveOutput) {
        error = "no output file given";
        return false;
    }
    // Options still pending had no file after them; the message names the first one.
    if (!pending.empty()) {
        error = "option -" + pending.front().name + " comes after the output file";
        return false;
    }
    return true;
}

// Walking backwards makes the later spelling win: for -c:v x -vcodec y, asking for both names
// gives y. The order of names does not matter. A matching flag yields an empty string, not
// nullopt.
std::optional<std::string> LastValue(const std::vector<Option>& options,
                                     std::initializer_list<const char*> names)
{
    for (auto it = options.rbegin(); it != options.rend(); ++it) {
        for (const char* n : names)
            if (it->name == n)
                return it->value;
    }
    return std::nullopt;
}

// Names are compared whole, so "c:v" does not find "c:v:0".
bool HasOption(const std::vector<Option>& options, std::initializer_list<const char*> names)
{
    return std::any_of(options.begin(), options.end(), [&](const Option& o) {
        for (const char* n : names)
            if (o.name == n)
                return true;
        return false;
    });
}

}  // namespace cfengine
