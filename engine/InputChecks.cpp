/*
 * Settles, before a conversion, whether the inputs can be read and what they hold. CheckInputs
 * tests the files themselves with stat and a trial open, and stops at the first that fails.
 * ProbeInputs fills one MediaFacts per input, in input order, from the facts the caller left in
 * the environment or from a quiet ffmpeg run for each input. Both report through an Ending, where
 * a default one means carry on.
 */
#include "InputChecks.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cfengine {

namespace {

Ending CheckFile(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        // ENOTDIR means a parent in the path is itself a file, as in "a.mp4/b", so nothing can
        // exist there and it counts as not found.
        if (errno == ENOENT || errno == ENOTDIR)
            return Ending::Failed(kExitInputMissing, "input file not found: " + path);
        return Ending::Failed(kExitInputMissing, "cannot read input file " + path + ": " + std::strerror(errno));
    }
    if (S_ISDIR(st.st_mode))
        return Ending::Failed(kExitInputMissing, "input is a folder, not a file: " + path);
    // A FIFO, device or socket could block ffmpeg for ever.
    if (!S_ISREG(st.st_mode))
        return Ending::Failed(kExitInputMissing, "input is not a regular file: " + path);
    // stat does not tell whether the file may be read, so a trial open does. O_NONBLOCK keeps it
    // from hanging should the path have become a FIFO since the stat.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return Ending::Failed(kExitInputMissing, "cannot read input file " + path + ": " + std::strerror(errno));
    ::close(fd);
    return {};
}

// The caller's facts about the one input, when they are about this very file as it is
// now and the input is read as a plain file.
bool HandedFacts(const CommandLine& cmd, std::vector<MediaFacts>& facts)
{
    const char* text = std::getenv(protocol::kInputFactsVariable);
    protocol::InputFacts handed;
    // The variable describes a single file, so with two inputs it could not be told which one is
    // meant.
    if (!text || cmd.inputs.size() != 1 || !protocol::ParseInputFactsText(text, handed))
        return false;
    const InputSpec& in = cmd.inputs[0];
    if (HasOption(in.options, {"f"}) || InputArgument(in).compare(0, 5, "file:") != 0)
        return false;
    struct stat st;
    // A file whose size or modification time differs from the handed facts has changed since they
    // were taken; false makes ProbeInputs run ffmpeg instead.
    if (::stat(in.path.c_str(), &st) != 0 || st.st_size != handed.size || st.st_mtim.tv_sec != handed.mtime)
        return false;
    MediaFacts f;
    f.opened = true;
    f.hasVideo = handed.video;
    f.hasAudio = handed.audio;
    f.hasCoverArt = handed.cover;
    // The cast comes before the division to keep the fraction: 62500 ms gives 62.5.
    f.seconds = static_cast<double>(handed.ms) / 1000;
    facts.push_back(f);
    return true;
}

}  // namespace

Ending CheckInputs(const CommandLine& cmd)
{
    for (const InputSpec& in : cmd.inputs) {
        if (ReadsPipe(in))
            return Ending::Failed(kExitUsage, "the engine never reads standard input or pipes; give an input file");
        // An argument without "file:" does not name a plain file, so stat and open would say
        // nothing about it.
        if (InputArgument(in).compare(0, 5, "file:") != 0)
            continue;
        if (Ending e = CheckFile(in.path); e.Ends())
            return e;
    }
    return {};
}

Ending ProbeInputs(const Ffmpeg& ffmpeg, const CommandLine& cmd, std::vector<MediaFacts>& facts, bool wanted)
{
    facts.clear();
    const bool streamFacts = NeedsStreamFacts(cmd);
    if (!wanted && !streamFacts && !NeedsProbe(cmd))
        return {};
    // Handed facts tell only which kinds of stream exist and the length, so they will not do when
    // stream details or a real probe are asked for.
    if (!wanted && !streamFacts && HandedFacts(cmd, facts))
        return {};
    for (size_t i = 0; i < cmd.inputs.size(); ++i) {
        const QuietRun probe = ffmpeg.RunQuiet(ProbeArguments(cmd, i));
        if (!probe.started)
            return Ending::Failed(kExitNoFfmpeg, probe.failure);
        // Tested before the log is parsed: a probe cut short by a signal would otherwise look like
        // an unreadable input.
        if (probe.stopSignal)
            return Ending::Stopped(probe.stopSignal, "");
        MediaFacts f = ParseProbeLog(probe.captured);
        if (!f.opened) {
            // A broken ffmpeg fails on good files too, so it is ruled out before the input is
            // blamed.
            if (const std::string broken = ffmpeg.Broken(); !broken.empty())
                return Ending::Failed(kExitNoFfmpeg, broken);
            // ffmpeg names the file itself ("file:PATH: reason"); the path is said once.
            const std::string named = InputArgument(cmd.inputs[i]) + ": ";
            // With the input "file:a.mp4", the error "file:a.mp4: Invalid data" is cut to "Invalid
            // data"; an error that starts otherwise is kept whole.
            const std::string why = f.error.compare(0, named.size(), named) == 0 ? f.error.substr(named.size()) : f.error;
            return Ending::Failed(kExitFailed, "cannot read input " + cmd.inputs[i].path + ": " + why);
        }
        facts.push_back(f);
    }
    return {};
}

}  // namespace cfengine
