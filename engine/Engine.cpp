#include "Engine.h"

#include "ChildProcess.h"
#include "ClaimedOutput.h"
#include "CommandLine.h"
#include "Ending.h"
#include "InputChecks.h"
#include "Log.h"
#include "MainRun.h"
#include "Supervisor.h"
#include "Translation.h"
#include "Verdict.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cfengine {

namespace {

// False when a standard descriptor cannot be filled.
bool PrepareProcess()
{
    // The engine ends with its caller, even one killed outright: kCallerEnded then
    // stops it as SIGTERM would.
    ::prctl(PR_SET_PDEATHSIG, kCallerEnded);
    // ffmpeg would write a report file into the working folder.
    ::unsetenv("FFREPORT");
    // Started with a standard descriptor closed, the engine's own pipes could land on
    // 0, 1 or 2 and be mistaken for them; fill the gaps with /dev/null first.
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && ::open("/dev/null", O_RDWR) < 0)
            return false;
    return true;
}

Ending ReadCommandLine(const std::vector<std::string>& args, CommandLine& cmd)
{
    std::string error;
    if (!ParseCommandLine(args, cmd, error))
        return Ending::Failed(kExitUsage, error);
    if (std::string other = OtherFileWritten(cmd); !other.empty())
        return Ending::Failed(kExitUsage, other);
    return {};
}

Ending StartWatching(Ffmpeg& ffmpeg, Log& log)
{
    std::string error;
    ffmpeg.log = &log;
    ffmpeg.signalFd = WatchSignals(error);
    if (ffmpeg.signalFd < 0)
        return Ending::Failed(kExitFailed, error);
    ffmpeg.program = FindFfmpeg(error);
    if (ffmpeg.program.empty())
        return Ending::Failed(kExitNoFfmpeg, error);
    return {};
}

Ending OutputIsFree(const std::string& path)
{
    struct stat existing;
    if (::lstat(path.c_str(), &existing) == 0)
        return Ending::Failed(kExitOutputExists, "output already exists, not overwriting: " + path);
    return {};
}

bool DryRunRequested()
{
    const char* v = std::getenv("CLIPFORGE_ENGINE_DRY_RUN");
    return v && *v && std::strcmp(v, "0") != 0;
}

void PrintCommand(const std::string& program, const std::vector<std::string>& args)
{
    std::string record = program;
    record += '\0';
    for (const std::string& a : args) {
        record += a;
        record += '\0';
    }
    record += '\0';
    (void)!::write(STDOUT_FILENO, record.data(), record.size());
}

void PrintPlan(const std::string& ffmpeg, const Plan& plan)
{
    if (!plan.audioDecoder.empty())
        PrintCommand(ffmpeg, plan.audioDecoder);
    PrintCommand(ffmpeg, plan.main);
}

// The private folder that will hold the link ffmpeg writes through, and the name
// ffmpeg gets for the output.
Ending PrepareLink(const CommandLine& cmd, TempLink& temp, std::string& outputArgument)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string error;
    if (!temp.Make(tmp && *tmp ? tmp : "/tmp", error))
        return Ending::Failed(kExitFailed, error);
    outputArgument = "file:" + temp.PathFor(cmd.outputPath);
    return {};
}

Ending MakePlan(const CommandLine& cmd, const std::vector<MediaFacts>& facts, const std::string& outputArgument,
            Plan& plan, Log& log)
{
    std::string error;
    if (!Translate(cmd, facts, outputArgument, plan, error))
        return Ending::Failed(kExitUsage, error);
    for (const std::string& note : plan.notes)
        log.Line(note);
    return {};
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Names the files as the caller gave them, not as ffmpeg was told to open them.
std::function<std::string(std::string)> CallerNames(const CommandLine& cmd, const std::string& outputArgument,
                                                    const std::string& link)
{
    return [&cmd, outputArgument, link](std::string text) {
        ReplaceAll(text, outputArgument, cmd.outputPath);
        ReplaceAll(text, link, cmd.outputPath);
        for (const InputSpec& in : cmd.inputs)
            ReplaceAll(text, "file:" + in.path, in.path);
        return text;
    };
}

// The conversion proper, from claiming the output to the verdict.
int Convert(const Ffmpeg& ffmpeg, const CommandLine& cmd, const Plan& plan, TempLink& temp,
            const std::string& outputArgument)
{
    Log& log = *ffmpeg.log;
    ClaimedOutput output;
    if (Ending e = output.Claim(cmd.outputPath); e.Ends())
        return EndWith(log, e);
    std::string error;
    if (!temp.LinkTo(outputArgument.substr(5), Plan::kOutputFd, error)) {
        output.Remove();
        return EndWith(log, Ending::Failed(kExitFailed, error));
    }

    MainRun run(ffmpeg);
    if (Ending e = run.Start(plan, output.fd); e.Ends()) {
        output.Remove();
        return EndWith(log, e);
    }
    if (const int sig = run.Wait())
        return EndWith(log, Ending::Stopped(sig, "; partial output left at " + cmd.outputPath));

    const Verdict verdict =
        Judge({ffmpeg, cmd, plan, run, output, outputArgument, CallerNames(cmd, outputArgument, temp.link)});
    if (verdict.ending.Ends()) {
        if (verdict.ending.stopSignal == 0)
            output.Remove();
        return EndWith(log, verdict.ending);
    }
    log.Line("wrote " + cmd.outputPath + " (" + std::to_string(verdict.size) + " bytes)");
    if (!verdict.warning.empty())
        log.Line(std::string(protocol::kWarningTag) + verdict.warning);
    return kExitOk;
}

}  // namespace

int RunEngine(const std::vector<std::string>& args)
{
    Log log;
    if (!PrepareProcess())
        return kExitFailed;
    CommandLine cmd;
    Ffmpeg ffmpeg;
    if (Ending e = ReadCommandLine(args, cmd); e.Ends())
        return EndWith(log, e);
    if (Ending e = StartWatching(ffmpeg, log); e.Ends())
        return EndWith(log, e);
    if (Ending e = CheckInputs(cmd); e.Ends())
        return EndWith(log, e);

    const bool dryRun = DryRunRequested();
    if (Ending e = dryRun ? Ending{} : OutputIsFree(cmd.outputPath); e.Ends())
        return EndWith(log, e);
    std::vector<MediaFacts> facts;
    if (Ending e = ProbeInputs(ffmpeg, cmd, facts); e.Ends())
        return EndWith(log, e);

    TempLink temp;
    std::string outputArgument = "file:" + cmd.outputPath;
    if (Ending e = dryRun ? Ending{} : PrepareLink(cmd, temp, outputArgument); e.Ends())
        return EndWith(log, e);
    Plan plan;
    if (Ending e = MakePlan(cmd, facts, outputArgument, plan, log); e.Ends())
        return EndWith(log, e);
    if (dryRun) {
        PrintPlan(ffmpeg.program, plan);
        return kExitOk;
    }
    return Convert(ffmpeg, cmd, plan, temp, outputArgument);
}

}  // namespace cfengine
