#include "Engine.h"

#include "ChildProcess.h"
#include "ClaimedOutput.h"
#include "CommandLine.h"
#include "Ending.h"
#include "FitRun.h"
#include "InputChecks.h"
#include "Loudness.h"
#include "Log.h"
#include "MainRun.h"
#include "Supervisor.h"
#include "Translation.h"
#include "Verdict.h"

#include <algorithm>
#include <cmath>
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
    // A non-empty result is the reason itself; like a parse failure it counts as wrong usage.
    if (std::string other = OtherFileWritten(cmd); !other.empty())
        return Ending::Failed(kExitUsage, other);
    return {};
}

Ending StartWatching(Ffmpeg& ffmpeg, Log& log)
{
    std::string error;
    // The log is held by pointer, so it has to outlive ffmpeg; RunEngine declares it first for
    // that reason.
    ffmpeg.log = &log;
    ffmpeg.signalFd = WatchSignals(error);
    if (ffmpeg.signalFd < 0)
        return Ending::Failed(kExitFailed, error);
    ffmpeg.program = FindFfmpeg(error);
    if (ffmpeg.program.empty())
        return Ending::Failed(kExitNoFfmpeg, error);
    return {};
}

// An early answer that saves probing and planning, not a reservation: Claim settles it later with
// an exclusive create. lstat makes a dangling link count as existing.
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
    // Unset, empty and "0" mean a real run; any other text, even "no", asks for a dry run.
    return v && *v && std::strcmp(v, "0") != 0;
}

// Each word ends in a NUL and one more closes the record: ffmpeg with -y gives ffmpeg\0-y\0\0. No
// quoting is needed, since an argument cannot contain a NUL.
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

// A fit's plan: the request, what it is fitted to, and the choice made.
struct Fit {
    FitRequest request;
    FitSource source;
    FitChoice choice;
    // Set by PlanTheFit when the choice includes video; an audio-only fit takes one pass.
    bool twoPasses = false;
};

void PrintPlan(const std::string& ffmpeg, const Plan& plan, const Fit& fit)
{
    if (fit.request.requested) {
        const char* tmp = std::getenv("TMPDIR");
        // The XXXXXX stays literal, because a dry run creates no folder to take a name from.
        const std::string passBase =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/" + TempLink::kPrefix + "XXXXXX/pass";
        const auto runArgs = [&](int pass) {
            return FitRunArguments(plan.main, fit.request, fit.choice, fit.choice.videoBitrate, pass, passBase);
        };
        if (fit.twoPasses)
            PrintCommand(ffmpeg, runArgs(1));
        // Pass number 0 stands for a single-pass run. The printed rate is the planned one; a real
        // run may change it after a trial or an oversized result.
        PrintCommand(ffmpeg, runArgs(fit.twoPasses ? 2 : 0));
        return;
    }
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
    // The "file:" prefix keeps ffmpeg from reading a colon in the name as a protocol. Convert
    // strips these five characters again to place the link.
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

// The rates and frame size for the size asked, or why it cannot fit: decided before
// anything is encoded.
Ending PlanTheFit(Fit& fit, const CommandLine& cmd, const MediaFacts& facts, Log& log)
{
    fit.source = FitSourceOf(cmd, facts);
    fit.choice = PlanFit(fit.request.targetBytes, fit.source, fit.request.videoCodec, fit.request.audioBitrate);
    // Stopping here leaves no trace, since neither the private folder nor the output exists yet.
    if (!fit.choice.fits)
        return Ending::Failed(kExitFailed, fit.choice.reason);
    fit.twoPasses = fit.choice.videoBitrate > 0;
    // Rates are cut to whole kbit/s, so 128500 shows as 128. A part with rate 0 is left out of the
    // line.
    std::string line = "fit in " + std::to_string(fit.request.targetBytes) + " bytes:";
    if (fit.choice.videoBitrate > 0)
        line += " video " + std::to_string(fit.choice.videoBitrate / 1000) + " kbit/s at " +
                std::to_string(fit.choice.width) + "x" + std::to_string(fit.choice.height) + ",";
    if (fit.choice.audioBitrate > 0)
        line += " audio " + std::to_string(fit.choice.audioBitrate / 1000) + " kbit/s,";
    line += fit.twoPasses ? " two passes" : " one pass";
    // A short source at the highest sensible quality leaves room unused, on purpose.
    if (fit.choice.capped)
        line += "; about " + std::to_string(fit.choice.expectedBytes) + " bytes are all this length needs";
    log.Line(line);
    return {};
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // An empty search text matches at every position, so the loop would not end.
    if (from.empty())
        return;
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Names the files as the caller gave them, not as ffmpeg was told to open them.
std::function<std::string(std::string)> CallerNames(const CommandLine& cmd, const std::string& outputArgument,
                                                    const std::string& link)
{
    // cmd is captured by reference and must outlive the returned function; the two strings are
    // copied. outputArgument is replaced before link because it is the link's path with "file:" in
    // front: the other order would leave that prefix in the message.
    return [&cmd, outputArgument, link](std::string text) {
        ReplaceAll(text, outputArgument, cmd.outputPath);
        ReplaceAll(text, link, cmd.outputPath);
        for (const InputSpec& in : cmd.inputs)
            ReplaceAll(text, "file:" + in.path, in.path);
        return text;
    };
}

Verdict Stopped(int sig, const std::string& left)
{
    Verdict v;
    v.ending = Ending::Stopped(sig, left);
    return v;
}

Verdict Failure(Ending e)
{
    Verdict v;
    v.ending = std::move(e);
    return v;
}

// One run of the plan into the output and the verdict on it.
Verdict RunOnce(const Ffmpeg& ffmpeg, const CommandLine& cmd, const Plan& plan, ClaimedOutput& output,
                const TempLink& temp, const std::string& outputArgument, ProgressReport* report = nullptr)
{
    MainRun run(ffmpeg, report);
    if (Ending e = run.Start(plan, output.fd); e.Ends())
        return Failure(e);
    // A stop keeps what was written so far, and the text says so; Convert leaves the file in place
    // for the same reason.
    if (const int sig = run.Wait())
        return Stopped(sig, "; partial output left at " + cmd.outputPath);
    return Judge({ffmpeg, cmd, plan, run, output, outputArgument, CallerNames(cmd, outputArgument, temp.link)});
}

// Which part of the progress each run covers: the first pass is quicker than the
// second, and the room for attempts at another rate is kept at the end, each later one
// taking half of what is left, so that the figures never go back.
void StageFor(ProgressReport& report, bool twoPasses, int pass, int attempt, int64_t totalMs)
{
    if (twoPasses && pass == 1) {
        report.SetStage(0, 0.3, totalMs);
        return;
    }
    const double first = twoPasses ? 0.3 : 0;
    const double rest = twoPasses ? 0.08 : 0.1;  // what the attempts after the first share
    if (attempt == 0) {
        report.SetStage(first, 1 - rest, totalMs);
        return;
    }
    const double left = rest / std::pow(2.0, attempt - 1);
    report.SetStage(1 - left, 1 - left / 2, totalMs);
}

// The runs of a fit: the first pass, then the second until the file is within the size
// (at most three attempts, each at a rate scaled down by how far the last was over).
Verdict RunFit(const Ffmpeg& ffmpeg, const CommandLine& cmd, const Plan& plan, const Fit& fit,
               ClaimedOutput& output, TempLink& temp, const std::string& outputArgument, ProgressReport& report)
{
    Log& log = *ffmpeg.log;
    std::string error;
    if (!temp.StartSweeper(output, error))
        return Failure(Ending::Failed(kExitFailed, error));
    const std::string passBase = temp.dir + "/pass";
    if (passBase.find_first_of(":=") != std::string::npos && fit.request.videoCodec == "libx265")
        return Failure(Ending::Failed(kExitFailed, "the temporary folder's name cannot be given to x265: " + temp.dir));
    const int64_t totalMs = std::max<int64_t>(1, std::llround(fit.source.seconds * 1000));
    Plan run = plan;
    int64_t trial = -1;
    if (fit.twoPasses) {
        StageFor(report, true, 1, 0, totalMs);
        run.main = FitRunArguments(plan.main, fit.request, fit.choice, fit.choice.videoBitrate, 1, passBase);
        MainRun first(ffmpeg, &report);
        if (Ending e = first.Start(run, output.fd); e.Ends())
            return Failure(e);
        if (const int sig = first.Wait()) {
            output.Remove();
            return Stopped(sig, " in the first pass; no output left");
        }
        if (!first.Muxer().Succeeded())
            return Failure(Ending::Failed(kExitFailed, "ffmpeg failed in the first pass: " + first.Muxer().Failure()));
        trial = first.Muxer().tail.VideoBytes();
    }
    temp.KeepOutput();
    FitChoice choice = fit.choice;
    if (fit.twoPasses && !KeepsPassStatistics(fit.request.videoCodec)) {
        choice.videoBitrate =
            MeasuredVideoBitrate(choice, fit.request.targetBytes, trial, fit.source, fit.request.videoCodec);
        log.Line("the trial run wrote " + std::to_string(trial) + " bytes of video: encoding at " +
                 std::to_string(choice.videoBitrate / 1000) + " kbit/s");
    }
    // Attempts at a new rate while the file is over the size or uses little of it; one
    // more may make again the fullest that fitted.
    constexpr int kAttempts = 4;
    std::vector<FitAttempt> attempts;
    for (int attempt = 0;; ++attempt) {
        StageFor(report, fit.twoPasses, 2, attempt, totalMs);
        run.main = FitRunArguments(plan.main, fit.request, choice, choice.videoBitrate, fit.twoPasses ? 2 : 0, passBase);
        Verdict v = RunOnce(ffmpeg, cmd, run, output, temp, outputArgument, &report);
        if (v.ending.Ends())
            return v;
        const int64_t target = fit.request.targetBytes;
        const bool fits = v.size <= target;
        int64_t next = 0;
        if (choice.videoBitrate > 0) {
            attempts.push_back({choice.videoBitrate, v.size});
            next = NextFitBitrate(attempts, choice, target, fit.source);
        } else if (!fits) {
            next = std::max<int64_t>(8000, choice.audioBitrate * 95 / 100 * target / v.size);
        }
        const bool redo = std::any_of(attempts.begin(), attempts.end(), [&](const FitAttempt& a) {
            return a.bytes <= target && a.videoBitrate == next;
        });
        if (next == 0 || attempt + 1 > kAttempts || (attempt + 1 == kAttempts && (fits || !redo))) {
            if (!fits)
                return Failure(Ending::Failed(kExitFailed, "the output came to " + std::to_string(v.size) +
                                                               " bytes, over the " + std::to_string(target) +
                                                               " asked, after " + std::to_string(attempt + 1) +
                                                               " attempts"));
            report.Complete();
            return v;
        }
        if (choice.videoBitrate > 0)
            choice.videoBitrate = next;
        else
            choice.audioBitrate = next;
        log.Line("the output came to " + std::to_string(v.size) + " bytes " +
                 (fits ? "of the " : "over the ") + std::to_string(target) + " asked: encoding again at " +
                 std::to_string(next / 1000) + " kbit/s");
    }
}

// A loudness asked for: the run that measures the sound first, and the length and share
// of the progress it covers; or why there is nothing to do.
struct Loudness {
    LoudnessRequest request;
    std::string nothing;
    std::vector<std::string> measure;
    int64_t totalMs = 1;
    double share = 0;
};

void PlanTheLoudness(Loudness& loud, const CommandLine& cmd, const std::vector<MediaFacts>& facts, const Plan& plan,
                     const Fit& fit, Log& log)
{
    loud.nothing = NothingToNormalise(cmd, plan, facts);
    if (!loud.nothing.empty()) {
        loud.nothing = "the loudness is left as it is: " + loud.nothing;
        log.Line(loud.nothing);
        return;
    }
    loud.measure = MeasureArguments(cmd, plan, facts, loud.request.target);
    loud.totalMs = std::max<int64_t>(1, std::llround(FitSourceOf(cmd, facts.at(0)).seconds * 1000));
    // Reading the sound takes little beside encoding pictures, about as long as encoding
    // the sound alone.
    const bool pictures = std::find(plan.main.begin(), plan.main.end(), "-vn") == plan.main.end() &&
                          std::any_of(facts.begin(), facts.end(), [](const MediaFacts& f) { return f.hasVideo; });
    loud.share = fit.twoPasses ? 0.1 : pictures ? 0.15 : 0.4;
}

// The measuring run, and the plan changed to bring the sound to the loudness measured.
Ending MeasureTheLoudness(const Ffmpeg& ffmpeg, const Loudness& loud, Plan& plan, ProgressReport& report,
                          LoudnessFigures& measured)
{
    report.SetStage(0, loud.share, loud.totalMs);
    int sampleRate = 0;
    if (Ending e = MeasureLoudness(ffmpeg, loud.measure, report, measured, sampleRate); e.Ends())
        return e;
    ffmpeg.log->Line(SourceLoudnessNote(measured, loud.request.target));
    report.Within(loud.share, 1);
    ApplyLoudness(plan, measured, loud.request.target, sampleRate);
    ffmpeg.log->Line(plan.notes.back());
    return {};
}

// The conversion proper, from claiming the output to the verdict.
int Convert(const Ffmpeg& ffmpeg, const CommandLine& cmd, const Plan& given, const Fit& fit, const Loudness& loud,
            TempLink& temp, const std::string& outputArgument)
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

    ProgressReport report(log);
    Plan plan = given;
    LoudnessFigures measured;
    const bool leveled = !loud.measure.empty();
    if (leveled) {
        if (Ending e = MeasureTheLoudness(ffmpeg, loud, plan, report, measured); e.Ends()) {
            output.Remove();
            return EndWith(log, e);
        }
    }
    Verdict verdict;
    if (fit.request.requested) {
        verdict = RunFit(ffmpeg, cmd, plan, fit, output, temp, outputArgument, report);
    } else if (leveled) {
        report.SetStage(0, 1, loud.totalMs);
        verdict = RunOnce(ffmpeg, cmd, plan, output, temp, outputArgument, &report);
    } else {
        verdict = RunOnce(ffmpeg, cmd, plan, output, temp, outputArgument);
    }
    if (!verdict.ending.Ends() && leveled) {
        if (std::string missed = CheckLoudness(ffmpeg, outputArgument, output.fd, loud.request.target, measured);
            !missed.empty() && verdict.warning.empty())
            verdict.warning = missed;
        report.Complete();
    }
    if (!verdict.ending.Ends() && verdict.warning.empty())
        verdict.warning = loud.nothing;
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
    Fit fit;
    std::vector<std::string> fitNotes;
    if (std::string error; !ReadFitRequest(cmd, fit.request, fitNotes, error))
        return EndWith(log, Ending::Failed(kExitUsage, error));
    Loudness loud;
    if (std::string error; !ReadLoudnessRequest(cmd, loud.request, error))
        return EndWith(log, Ending::Failed(kExitUsage, error));
    if (Ending e = StartWatching(ffmpeg, log); e.Ends())
        return EndWith(log, e);
    if (Ending e = CheckInputs(cmd); e.Ends())
        return EndWith(log, e);

    const bool dryRun = DryRunRequested();
    if (Ending e = dryRun ? Ending{} : OutputIsFree(cmd.outputPath); e.Ends())
        return EndWith(log, e);
    std::vector<MediaFacts> facts;
    if (Ending e = ProbeInputs(ffmpeg, cmd, facts, fit.request.requested || loud.request.requested); e.Ends())
        return EndWith(log, e);
    if (fit.request.requested) {
        if (Ending e = PlanTheFit(fit, cmd, facts.at(0), log); e.Ends())
            return EndWith(log, e);
        for (const std::string& note : fitNotes)
            log.Line(note);
    }

    TempLink temp;
    std::string outputArgument = "file:" + cmd.outputPath;
    if (Ending e = dryRun ? Ending{} : PrepareLink(cmd, temp, outputArgument); e.Ends())
        return EndWith(log, e);
    Plan plan;
    if (Ending e = MakePlan(cmd, facts, outputArgument, plan, log); e.Ends())
        return EndWith(log, e);
    if (fit.request.requested && plan.kind != Plan::Kind::Single)
        return EndWith(log, Ending::Failed(kExitUsage, "-fit_size does not go with AMR-NB sound"));
    if (loud.request.requested)
        PlanTheLoudness(loud, cmd, facts, plan, fit, log);
    if (dryRun) {
        if (!loud.measure.empty())
            PrintCommand(ffmpeg.program, loud.measure);
        PrintPlan(ffmpeg.program, plan, fit);
        return kExitOk;
    }
    return Convert(ffmpeg, cmd, plan, fit, loud, temp, outputArgument);
}

}  // namespace cfengine
