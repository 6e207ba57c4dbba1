#include "cli/CliCommands.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "base/AppNames.h"
#include "base/JobCount.h"
#include "base/PathServices.h"
#include "cli/BatchConvert.h"
#include "cli/LineText.h"
#include "cli/Usage.h"
#include "cli/WatchFolder.h"
#include "conversion/JobCommandLine.h"
#include "base/Loudness.h"
#include "conversion/OutputName.h"
#include "base/TimeSizeText.h"
#include "platform/Messages.h"
#include "profiles/CMediaProfile.h"
#include "profiles/Catalogue.h"
#include "profiles/PresetFile.h"
#include "profiles/UserPresets.h"
#include "sources/MediaFile.h"
#include "sources/MediaInfoBinding.h"
#include "sources/FolderScan.h"
#include "sources/ProbePool.h"
#include "sources/StreamSummary.h"

namespace cli {
namespace {

// The result is false whatever the message, so a parser can print and fail in one return
// statement. Callers that need an exit code ignore it and return their own.
bool UsageError(const std::string& message)
{
    std::fprintf(stderr, "clipforge-cli: %s\n", message.c_str());
    return false;
}

// stat follows symbolic links, so a link to a folder counts as one. Any failure of stat, such as a
// missing right on a parent folder, reads as "no".
bool IsDirectory(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The engine runs in the data folder, so every path it gets must be absolute. Made of
// the bytes as given (a name need not be UTF-8); "." and ".." are resolved by name.
// False when the working folder cannot be read (deleted, or too deep for a path).
bool MakeAbsolute(std::string& path, std::string& error)
{
    // In /work, "clips/a.mkv" becomes "/work/clips/a.mkv". The test for an empty path comes first,
    // so that path[0] is read only when there is a character.
    if (path.empty() || path[0] != '/') {
        const std::string workingFolder = app::WorkingFolder();
        if (workingFolder.empty()) {
            error = "cannot make " + path + " absolute: the working folder cannot be read (" + std::strerror(errno) + ")";
            return false;
        }
        path = workingFolder + "/" + path;
    }
    // Absolute paths go through here too. Resolving by name turns "/a/b/../c" into "/a/c" even
    // when b is a symbolic link to somewhere else.
    path = app::NormalisedPath(path);
    return true;
}

// The engine the batch will run, or why it cannot run; checked once before a batch
// instead of failing every file.
bool EngineReady(std::string& problem)
{
    const std::string engine = app::ResolveEngine(app::GetDataFolder());
    if (::access(engine.c_str(), X_OK) == 0)
        return true;
    // Saved at once, because building the message below makes calls that may change errno.
    const int error = errno;
    // The outer parentheses join the two cases, so the advice on getting an engine follows both
    // the missing file and the one that may not be run.
    problem = (error == ENOENT ? "the conversion engine is missing: " + ForLine(engine, Shown::Name)
                               : "the conversion engine cannot be run: " + ForLine(engine, Shown::Name) + " (" +
                                     std::strerror(error) + ")") +
              "; scripts/run.sh in the source folder builds it and puts it there, or copy cfengine from a build "
              "(build/release/engine) or from where cmake --install put it";
    return false;
}

// The number in the first column is one that --preset accepts in place of the name.
int ListPresets()
{
    for (const profiles::Preset& preset : Presets().Presets())
        std::printf("%d\t%s\t%s\n", preset.id, preset.name.c_str(), preset.extension.c_str());
    return kExitOk;
}

// Probes the files on a pool of worker threads, several at once; `handle` gets each file
// that the probe could list, in the given order, and the probes' messages come in the
// same order. Returns how many probes failed, or -1 when the library could not be loaded
// (said once). A stop drops the files not yet started and ends once those under way are
// done.
template <typename Handle>
int ProbeAll(const Options& options, Handle handle, StopSignals* stop = nullptr)
{
    const std::vector<std::string>& files = options.files;
    platform::StderrMessages messages;
    // The media library's full report stays out of the way of the data on standard output.
    const std::string library = sources::CMediaInfoBinding::DefaultLibraryPath();
    {
        sources::CMediaInfoBinding loader(library, nullptr, std::cerr);
        if (!loader.LoadMediaInfo()) {
            // The media library's message, turned into a line of the CLI's own.
            const platform::Notices said = loader.TakeNotices();
            std::fprintf(stderr,
                         "clipforge-cli: cannot load the media library %s (%s); install libmediainfo0v5, or name "
                         "the library file in CLIPFORGE_MEDIAINFO_LIBRARY\n",
                         ForLine(library, Shown::Name).c_str(), said.empty() ? "" : said.back().text.c_str());
            return -1;
        }
        loader.ReleaseMediaInfo();
    }
    sources::ProbePool pool(library, 0, std::cerr);
    if (stop)
        stop->OnStop([&pool] { pool.DropQueued(); });
    for (std::size_t i = 0; i < files.size(); ++i)
        pool.Add({files[i]}, i < options.roots.size() ? options.roots[i] : std::string());
    if (stop && stop->Stopped())
        pool.DropQueued();
    int failures = 0;
    std::size_t skipped = 0;
    const std::size_t found = static_cast<std::size_t>(
        std::count_if(options.roots.begin(), options.roots.end(), [](const std::string& root) { return !root.empty(); }));
    while (pool.Outstanding() > 0) {
        std::optional<sources::ProbeOutcome> outcome = pool.WaitNext(std::chrono::seconds(1));
        if (!outcome)
            continue;
        if (outcome->notRegular) {
            std::fflush(stdout);
            std::fprintf(stderr, "clipforge-cli: not a regular file: %s\n", ForLine(outcome->path, Shown::Name).c_str());
            ++failures;
            continue;
        }
        // Found in a folder and no media of the kinds asked for: counted, not listed.
        if (!outcome->addedRoot.empty() && !sources::KeepsFoundFile(outcome->path, outcome->facts, options.kinds)) {
            ++skipped;
            continue;
        }
        if (outcome->described) {
            MediaFile source = sources::SourceRecord(outcome->path, outcome->facts);
            source.addedRoot = outcome->addedRoot;
            handle(source, outcome->facts);
        }
        platform::ShowNotices(messages, outcome->messages);
        std::cerr << outcome->diagnostics;
        if (!outcome->succeeded)
            ++failures;
    }
    if (stop)
        stop->OnStop(nullptr);
    std::fflush(stdout);
    if (!options.roots.empty()) {
        std::fprintf(stderr, "clipforge-cli: from the folders: %zu media files, %zu other files skipped", found - skipped,
                     options.folderSkipped + skipped);
        if (options.folderUnreadable > 0)
            std::fprintf(stderr, ", %zu folders could not be read", options.folderUnreadable);
        std::fputs("\n", stderr);
    }
    return failures;
}

const char* KindName(MediaStream::Kind kind)
{
    switch (kind) {
    case MediaStream::Kind::Video: return "video";
    case MediaStream::Kind::Audio: return "audio";
    case MediaStream::Kind::Text: return "subtitle";
    case MediaStream::Kind::Image: return "image";
    case MediaStream::Kind::Other: break;
    }
    return "other";
}

const char* ScanName(MediaStream::Scan scan)
{
    switch (scan) {
    case MediaStream::Scan::Progressive: return "progressive";
    case MediaStream::Scan::Interlaced: return "interlaced";
    case MediaStream::Scan::TopFieldFirst: return "interlaced-tff";
    case MediaStream::Scan::BottomFieldFirst: return "interlaced-bff";
    case MediaStream::Scan::Unknown: break;
    }
    return "unknown";
}

// The lines --streams adds under a file's line, each starting with a TAB: one per stream
// ("stream", kind, then NAME=VALUE cells), the chapters, attachments and cover art
// ("contents"), one per tag ("tag", name, value) and the one-line summary ("summary").
std::string StreamLines(const MediaFile& source)
{
    const auto text = [](const std::string& value) { return ForLine(value, Shown::Text); };
    const auto yes = [](bool value) { return value ? "yes" : "no"; };
    std::string lines;
    for (const MediaStream& stream : source.contents.streams) {
        std::string line = std::string("\tstream\t") + KindName(stream.kind) + "\tcodec=" + text(stream.codec) +
                           "\tlanguage=" + text(stream.language) + "\ttitle=" + text(stream.title) +
                           "\tdefault=" + yes(stream.isDefault) + "\tforced=" + yes(stream.forced);
        if (stream.kind == MediaStream::Kind::Video) {
            char aspect[32];
            std::snprintf(aspect, sizeof aspect, "%.3f", static_cast<double>(stream.pixelAspect));
            line += "\tdisplay=" + std::to_string(stream.displayWidth) + "x" + std::to_string(stream.displayHeight) +
                    "\trotation=" + std::to_string(stream.rotation) + "\tpixelaspect=" + aspect +
                    "\tscan=" + ScanName(stream.scan) + "\ttransfer=" + text(stream.transfer) +
                    "\tprimaries=" + text(stream.primaries) + "\tbitdepth=" + std::to_string(stream.bitDepth) +
                    "\thdr=" + text(stream.hdrFormat);
        }
        if (stream.kind == MediaStream::Kind::Audio)
            line += "\tchannels=" + std::to_string(stream.channels) + "\tlayout=" + text(stream.channelLayout);
        lines += line + "\n";
    }
    lines += "\tcontents\tchapters=" + std::to_string(source.contents.chapterCount) +
             "\tattachments=" + std::to_string(source.contents.attachmentCount) +
             "\tcover=" + yes(source.hasCoverArt) + "\n";
    for (const auto& [name, value] : source.contents.tags)
        lines += "\ttag\t" + name + "\t" + text(value) + "\n";
    lines += "\tsummary\t" + text(sources::StreamSummary(source)) + "\n";
    return lines;
}

// The media library found neither sound nor picture in the file.
bool NoMediaIn(const MediaFile& source, const sources::ProbeFacts& facts)
{
    return facts.durationText.empty() && source.width == 0 && source.height == 0 && source.durationSeconds == 0;
}

int Probe(const Options& options)
{
    const bool streams = options.streams;
    bool undescribed = false;
    const int failures = ProbeAll(options, [&](const MediaFile& source, const sources::ProbeFacts& facts) {
        const std::string name = ForLine(source.sourcePath, Shown::Name);
        // Empty fields would read as a file of no length; say why there are none.
        if (NoMediaIn(source, facts)) {
            std::fflush(stdout);
            std::fprintf(stderr, "clipforge-cli: %s: the media library finds no audio or video in this file\n",
                         name.c_str());
            undescribed = true;
            return;
        }
        std::printf("%s\t%s\t%d\t%d\t%.3f\n", name.c_str(), ForLine(facts.durationText, Shown::Text).c_str(),
                    source.width, source.height, static_cast<double>(source.durationSeconds));
        if (streams)
            std::fputs(StreamLines(source).c_str(), stdout);
    });
    return undescribed || failures != 0 ? kExitFailed : kExitOk;
}

// Gives the source the range of --start and --end, fitted to its length (an end past
// it is said on stderr). False, said on stderr, when the file has no such part.
bool ApplyTrim(const Options& options, MediaFile& source)
{
    const double length = static_cast<double>(source.durationSeconds);
    const std::string name = ForLine(source.sourcePath, Shown::Name);
    if (const std::string refusal = TrimRefusal(options.trim, length); !refusal.empty()) {
        std::fflush(stdout);
        std::fprintf(stderr, "clipforge-cli: %s: not converted: %s\n", name.c_str(), refusal.c_str());
        return false;
    }
    std::string note;
    source.trim = ClampTrim(options.trim, length, &note);
    if (!note.empty()) {
        std::fflush(stdout);
        std::fprintf(stderr, "clipforge-cli: %s: %s\n", name.c_str(), note.c_str());
    }
    return true;
}

// How the outputs of this run are named; the counter before the first file.
OutputNaming NamingOf(const Options& options)
{
    OutputNaming naming = TodaysNaming(options.nameTemplate, options.besideSource);
    naming.counter = 0;
    return naming;
}

// What of a file's tracks the output cannot keep: one line on standard error.
void SayLeftOut(const profiles::Preset& preset, const MediaFile& source, const profiles::StreamChoice& tracks)
{
    const std::string leftOut = profiles::StreamsLeftOut(preset, source, tracks);
    if (leftOut.empty())
        return;
    std::fflush(stdout);
    std::fprintf(stderr, "clipforge-cli: %s: %s\n", ForLine(source.sourcePath, Shown::Name).c_str(),
                 ForLine(leftOut, Shown::Text).c_str());
}

// The options as the dry run shows them: each followed by one blank, one that holds a
// blank or a quote (a file's name in a filter) between quotes, so the text reads as the
// arguments the run passes.
std::string ShownOptions(const std::vector<std::string>& arguments)
{
    std::string shown;
    for (const std::string& argument : arguments)
        shown += (argument.find_first_of(" \t\"") == std::string::npos
                      ? argument
                      : "\"" + ForLine(argument, Shown::QuotedName) + "\"") +
                 " ";
    return shown;
}

int DryRun(const Options& options, const profiles::Preset& preset)
{
    CMediaProfile profile;
    profile.SetPreset(preset);
    const std::string& folder = options.outputFolder;
    // Outputs planned for earlier files count as taken, as they will exist by the time
    // a batch reaches the later files.
    std::set<std::string> planned;
    // With --skip-existing every output keeps its plain name.
    const PathTakenFn taken = [&](const std::string& path) {
        return !options.skipExisting && (PathExists(path) || planned.count(path) > 0);
    };

    OutputNaming naming = NamingOf(options);
    int refused = 0;
    const int failures = ProbeAll(options, [&](MediaFile source, const sources::ProbeFacts&) {
        // Its place in the batch, counting the files the engine would refuse as the batch does.
        ++naming.counter;
        if (!ApplyTrim(options, source)) {
            ++refused;
            return;
        }
        // What the engine would refuse before encoding anything is refused here.
        if (const std::string problem = preset.FitProblem(source); !problem.empty()) {
            std::fflush(stdout);
            std::fprintf(stderr, "clipforge-cli: %s: %s\n", ForLine(source.sourcePath, Shown::Name).c_str(),
                         problem.c_str());
            ++refused;
            return;
        }
        SayLeftOut(preset, source, options.tracks);
        source.outputPath = ChooseNamedOutput(folder, naming, source, preset, taken);
        planned.insert(source.outputPath);
        // Paths as shown between their quotes: \" is a quote and \\ a backslash of the
        // name, so the text reads as the very arguments the run passes.
        const std::string shown = JobCommandText(ForLine(source.sourcePath, Shown::QuotedName),
                                                 ShownOptions(profile.BuildArguments(source, options.tracks)),
                                                 ForLine(source.outputPath, Shown::QuotedName));
        std::string cut;
        for (const std::string& argument : TrimArguments(source))
            cut += argument + " ";
        std::printf("%s\t%s%s\n", FormatByteSize(profile.EstimateOutputSize(source)).c_str(), cut.c_str(),
                    shown.c_str());
    });
    return failures != 0 || refused != 0 ? kExitFailed : kExitOk;
}

// Converts what comes to rest in the watched folder, until a stop.
int Watch(const Options& options, const CMediaProfile& profile, StopSignals& stop)
{
    WatchOptions watch;
    watch.folder = options.watchFolder;
    watch.outputFolder = options.outputFolder;
    watch.settleSeconds = options.settleSeconds;
    watch.batch.jobs = options.jobs;
    watch.batch.naming = NamingOf(options);
    const WatchProbeFn probe = [](const std::vector<std::string>& paths, std::vector<MediaFile>& media,
                                  std::vector<std::string>& notMedia, StopSignals& stopped) {
        Options listed;
        listed.files = paths;
        ProbeAll(
            listed,
            [&](const MediaFile& source, const sources::ProbeFacts& facts) {
                if (NoMediaIn(source, facts))
                    notMedia.push_back(source.sourcePath);
                else
                    media.push_back(source);
            },
            &stopped);
    };
    return WatchFolder(watch, profile, probe, stop) ? kExitOk : kExitFailed;
}

int Convert(const Options& options, const profiles::Preset& preset)
{
    // An installed copy carries its engine beside it, as the window's does.
    app::PlaceBundledEngine(app::JoinPath(app::ProgramFolder(), app::kEngineFileName));
    std::string problem;
    if (!EngineReady(problem)) {
        std::fprintf(stderr, "clipforge-cli: %s\n", problem.c_str());
        return kExitFailed;
    }
    CMediaProfile profile;
    profile.SetPreset(preset);
    StopSignals stop;
    if (!options.watchFolder.empty())
        return Watch(options, profile, stop);
    std::vector<MediaFile> sources;
    int refused = 0;
    const int notProbed = ProbeAll(
        options,
        [&](MediaFile source, const sources::ProbeFacts&) {
            if (!ApplyTrim(options, source)) {
                ++refused;
                return;
            }
            SayLeftOut(preset, source, options.tracks);
            sources.push_back(std::move(source));
        },
        &stop);
    if (notProbed < 0)
        return kExitFailed;
    BatchOptions batch;
    batch.jobs = options.jobs;
    batch.skipExisting = options.skipExisting;
    batch.naming = NamingOf(options);
    batch.tracks = options.tracks;
    return ConvertBatch(sources, static_cast<int>(options.files.size()), notProbed + refused, profile, options.outputFolder,
                        batch, stop);
}

// ParseOptions has put the two values of --export-preset into `preset` and `presetFile`. The
// preset may be named or numbered, as FindPreset takes both.
int ExportPreset(const Options& options)
{
    const profiles::Preset* preset = FindPreset(options.preset);
    if (preset == nullptr) {
        UsageError("unknown preset: " + ForLine(options.preset, Shown::Text) + " (see --list-presets)");
        return kExitUsage;
    }
    std::string reason;
    if (!profiles::WritePresetFile(*preset, options.presetFile, profiles::WriteMode::NewOnly, reason)) {
        UsageError(ForLine(options.presetFile, Shown::Name) + ": " + reason);
        return kExitUsage;
    }
    return kExitOk;
}

int ImportPreset(const Options& options)
{
    const profiles::Catalogue& catalogue = Presets();
    // The catalogue is consulted through a callback, so the name found in the file is compared
    // with the presets already loaded.
    const profiles::ImportOutcome outcome =
        profiles::ImportPresetFile(options.presetFile, profiles::UserPresetFolder(),
                                   [&](const std::string& name) { return catalogue.NameTaken(name); });
    if (!outcome.ok) {
        UsageError(ForLine(options.presetFile, Shown::Name) + ": refused: " + ForLine(outcome.reason, Shown::Text));
        return kExitUsage;
    }
    std::printf("%s\t%s\n", ForLine(outcome.name, Shown::Text).c_str(), ForLine(outcome.path, Shown::Name).c_str());
    return kExitOk;
}

using Command = Options::Command;

// The command line as it is read, one argument after the other.
struct CommandLine {
    int argc;
    char** argv;
    Options& options;
    int i = 1;  // the argument being read
    bool dryRun = false;
    bool settleGiven = false;

    // The next argument, as the value of the option `arg`.
    bool Value(const std::string& arg, std::string& target)
    {
        if (i + 1 >= argc)
            return UsageError(arg + " needs a value");
        target = argv[++i];
        return true;
    }

    bool SetCommand(Command command)
    {
        if (options.command != Command::None && options.command != command)
            return UsageError("choose one of --list-presets, --probe, --export-preset, --import-preset and a conversion");
        options.command = command;
        return true;
    }

    // The next argument, as the value of the conversion's option `arg`.
    bool ConversionValue(const std::string& arg, std::string& target)
    {
        return Value(arg, target) && SetCommand(Command::Convert);
    }
};

// A conversion's option `arg` whose value `read(value, reason)` takes into the options.
// A value it refuses is a usage error, "ARG VALUE: REASON", or with `takes` given,
// "ARG takes TAKES, not VALUE".
template <typename Read>
bool ReadValueOption(CommandLine& line, const std::string& arg, Read read, const std::string& takes = std::string())
{
    std::string value;
    if (!line.ConversionValue(arg, value))
        return false;
    std::string reason;
    if (read(value, reason))
        return true;
    const std::string shown = ForLine(value, Shown::Text);
    return UsageError(takes.empty() ? arg + " " + shown + ": " + reason : arg + " takes " + takes + ", not " + shown);
}

bool ReadPresetFileOption(CommandLine& line, const std::string& arg)
{
    Options& options = line.options;
    if (!line.ConversionValue(arg, options.presetFile))
        return false;
    profiles::Preset preset;
    const profiles::PresetFileOutcome read = profiles::ReadPresetFile(options.presetFile, preset);
    if (!read.ok)
        return UsageError(ForLine(options.presetFile, Shown::Name) + ": refused: " + ForLine(read.reason, Shown::Text));
    preset.id = profiles::Catalogue::kPresetFileId;
    options.filePreset = std::move(preset);
    return true;
}

bool ReadJobsOption(CommandLine& line, const std::string& arg)
{
    const auto read = [&](const std::string& count, std::string&) {
        line.options.jobs = app::ParseJobCount(count);
        return line.options.jobs >= 0;
    };
    return ReadValueOption(line, arg, read,
                           "a number from 0 (as many as suit the preset on this machine) to " + std::to_string(app::kMaxJobs));
}

bool ReadSettleOption(CommandLine& line, const std::string& arg)
{
    const auto read = [&](const std::string& seconds, std::string&) {
        char* end = nullptr;
        errno = 0;
        const double value = std::strtod(seconds.c_str(), &end);
        if (seconds.empty() || *end != '\0' || errno != 0 || !(value >= 0 && value <= 86400))
            return false;
        line.options.settleSeconds = value;
        line.settleGiven = true;
        return true;
    };
    return ReadValueOption(line, arg, read, "seconds from 0 to 86400");
}

// --start or --end: a time in seconds or as a clock.
bool ReadTrimOption(CommandLine& line, const std::string& arg)
{
    double& seconds = arg == "--start" ? line.options.trim.start : line.options.trim.end;
    return ReadValueOption(line, arg, [&](const std::string& text, std::string& reason) {
        reason = "give seconds (12.5) or a time (HH:MM:SS.mmm)";
        return ParseTrimTime(text, seconds);
    });
}

bool ReadTrackOption(CommandLine& line, const std::string& arg)
{
    const bool sound = arg == "--audio-tracks";
    profiles::StreamChoice& tracks = line.options.tracks;
    return ReadValueOption(
        line, arg,
        [&](const std::string& value, std::string&) {
            return sound ? profiles::ReadSoundChoice(value, tracks) : profiles::ReadSubtitleChoice(value, tracks);
        },
        sound ? "default, all or languages of three letters (jpn,eng)" : "keep, burn or none");
}

// Reads the option `arg` and the values it takes; false after a usage error.
bool ReadOption(CommandLine& line, const std::string& arg)
{
    Options& options = line.options;
    if (arg == "--audio-tracks" || arg == "--subtitles")
        return ReadTrackOption(line, arg);
    if (arg == "--list-presets")
        return line.SetCommand(Command::ListPresets);
    if (arg == "--probe")
        return line.SetCommand(Command::Probe);
    if (arg == "--streams") {
        options.streams = true;
        return line.SetCommand(Command::Probe);
    }
    if (arg == "--preset")
        return line.ConversionValue(arg, options.preset);
    if (arg == "--preset-file")
        return ReadPresetFileOption(line, arg);
    if (arg == "--export-preset")
        return line.Value(arg, options.preset) && line.Value(arg, options.presetFile) &&
               line.SetCommand(Command::ExportPreset);
    if (arg == "--import-preset")
        return line.Value(arg, options.presetFile) && line.SetCommand(Command::ImportPreset);
    if (arg == "--output")
        return line.ConversionValue(arg, options.outputFolder);
    if (arg == "--dry-run") {
        line.dryRun = true;
        return true;
    }
    if (arg == "--jobs")
        return ReadJobsOption(line, arg);
    if (arg == "--target-size")
        return ReadValueOption(line, arg, [&](const std::string& size, std::string& reason) {
            return profiles::ParseMegabytes(size, options.targetSize, reason);
        });
    if (arg == "--watch")
        return line.ConversionValue(arg, options.watchFolder);
    if (arg == "--settle")
        return ReadSettleOption(line, arg);
    if (arg == "--loudness")
        return ReadValueOption(line, arg, [&](const std::string& text, std::string& reason) {
            return app::ParseLoudness(text, options.loudness, reason);
        });
    if (arg == "--kinds") {
        std::string word;
        if (!line.Value(arg, word))
            return false;
        if (!app::ParseMediaKinds(word, options.kinds))
            return UsageError("--kinds takes video, audio or all, not " + ForLine(word, Shown::Text));
        return true;
    }
    if (arg == "--start" || arg == "--end")
        return ReadTrimOption(line, arg);
    if (arg == "--name-template")
        return line.ConversionValue(arg, options.nameTemplate);
    if (arg == "--beside-source") {
        options.besideSource = true;
        return line.SetCommand(Command::Convert);
    }
    if (arg == "--skip-existing") {
        options.skipExisting = true;
        return line.SetCommand(Command::Convert);
    }
    return UsageError("unknown option " + arg + " (see --help)");
}

// Reads the arguments into the options; --help ends the reading with the command Help.
bool ReadArguments(CommandLine& line)
{
    bool filesOnly = false;
    for (; line.i < line.argc; ++line.i) {
        const std::string arg = line.argv[line.i];
        if (filesOnly || arg.empty() || arg[0] != '-' || arg == "-") {
            line.options.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            filesOnly = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            line.options.command = Command::Help;
            return true;
        }
        if (!ReadOption(line, arg))
            return false;
    }
    return true;
}

// What a conversion needs besides its files: one preset that goes with the other options,
// and an output folder that exists.
bool CheckConversion(Options& options, bool dryRun)
{
    if (options.command == Command::None && !dryRun)
        return UsageError("nothing to do (see --help)");
    options.command = dryRun ? Command::DryRun : Command::Convert;
    if (options.filePreset && !options.preset.empty())
        return UsageError("give --preset or --preset-file, not both");
    if (std::string reason; !ChosenPreset(options, reason))
        return UsageError(reason);
    if (const std::string refusal = TrimRefusal(options.trim, 0); !refusal.empty())
        return UsageError("--start and --end: " + refusal);
    if (const std::string problem = NameTemplateProblem(options.nameTemplate); !problem.empty())
        return UsageError("--name-template " + ForLine(options.nameTemplate, Shown::Text) + ": " + problem);
    if (options.besideSource)
        return options.outputFolder.empty() || UsageError("give --output or --beside-source, not both");
    if (options.outputFolder.empty())
        return UsageError("--output is missing (or --beside-source)");
    if (!IsDirectory(options.outputFolder))
        return UsageError("output folder does not exist: " + ForLine(options.outputFolder, Shown::Name));
    return true;
}

// `folders`: a folder stands for the media files in it (a conversion); else it is refused.
bool CheckFiles(const std::vector<std::string>& files, bool folders)
{
    if (files.empty())
        return UsageError("no files given");
    for (const std::string& file : files) {
        const std::string shown = ForLine(file, Shown::Name);
        struct stat info;
        if (::stat(file.c_str(), &info) != 0)
            return UsageError("file not found: " + shown);
        if (S_ISDIR(info.st_mode) && folders)
            continue;
        if (S_ISDIR(info.st_mode))
            return UsageError("not a file: " + shown);
        // A FIFO, device or socket would block the probe or the engine for ever.
        if (!S_ISREG(info.st_mode))
            return UsageError("not a regular file: " + shown);
    }
    return true;
}

// A watch takes no files: a folder that exists and is not the output folder itself.
bool CheckWatch(const CommandLine& line)
{
    const Options& options = line.options;
    if (options.watchFolder.empty())
        return line.settleGiven ? UsageError("--settle goes with --watch") : CheckFiles(options.files, true);
    if (!options.files.empty())
        return UsageError("--watch takes no files besides its folder");
    if (line.dryRun || options.skipExisting || options.besideSource || options.trim.IsSet())
        return UsageError("--watch does not go with --dry-run, --skip-existing, --beside-source, --start or --end");
    if (!IsDirectory(options.watchFolder))
        return UsageError("watched folder does not exist: " + ForLine(options.watchFolder, Shown::Name));
    return true;
}

// Puts the media files found in the folders given in their places, remembering each
// one's folder. False (a usage error) when folders were given and nothing is left.
bool ReadFolders(Options& options)
{
    if (std::none_of(options.files.begin(), options.files.end(), sources::IsFolderPath))
        return true;
    sources::FolderScan scan(options.kinds);
    std::vector<std::string> files, roots;
    for (const std::string& given : options.files) {
        if (!sources::IsFolderPath(given)) {
            files.push_back(given);
            roots.emplace_back();
            continue;
        }
        for (std::string& found : scan.List(given)) {
            files.push_back(std::move(found));
            roots.push_back(given);
        }
    }
    options.files = std::move(files);
    options.roots = std::move(roots);
    options.folderSkipped = scan.Skipped();
    options.folderUnreadable = scan.Unreadable();
    if (options.files.empty())
        return UsageError("no media files of the kinds asked for in the folders given (" +
                          std::to_string(scan.Skipped()) + " other files, " + std::to_string(scan.Unreadable()) +
                          " folders that could not be read)");
    return true;
}

bool MakePathsAbsolute(Options& options)
{
    std::string error;
    if (!options.outputFolder.empty() && !MakeAbsolute(options.outputFolder, error))
        return UsageError(ForLine(error, Shown::Text));
    if (!options.watchFolder.empty()) {
        if (!MakeAbsolute(options.watchFolder, error))
            return UsageError(ForLine(error, Shown::Text));
        if (options.watchFolder == options.outputFolder)
            return UsageError("--output must be another folder than the watched one");
    }
    for (std::string& file : options.files)
        if (!MakeAbsolute(file, error))
            return UsageError(ForLine(error, Shown::Text));
    return true;
}

}  // namespace


const profiles::Catalogue& Presets()
{
    const profiles::Catalogue& catalogue = profiles::Catalogue::Instance();
    // A static is initialised once per process, so the problems are printed at the first call
    // only, although parsing and running both come through here.
    static const bool said = [&] {
        for (const std::string& problem : catalogue.UserPresetProblems())
            std::fprintf(stderr, "clipforge-cli: preset file not loaded: %s\n", ForLine(problem, Shown::Text).c_str());
        return true;
    }();
    (void)said;
    return catalogue;
}

const profiles::Preset* FindPreset(const std::string& nameOrIndex)
{
    const profiles::Catalogue& catalogue = Presets();
    // Text made only of digits is taken as a number and is never looked up as a name. Empty text
    // goes to the name search.
    if (!nameOrIndex.empty() && nameOrIndex.find_first_not_of("0123456789") == std::string::npos) {
        errno = 0;
        const long id = std::strtol(nameOrIndex.c_str(), nullptr, 10);
        // A number too large for long sets errno; one that fits long but not int, such as
        // 99999999999 where long has 64 bits, is caught by the comparison. Without it the cast
        // could turn the number into the id of another preset.
        return errno == 0 && id <= INT_MAX ? catalogue.Find(static_cast<int>(id)) : nullptr;
    }
    return catalogue.FindByName(nameOrIndex);
}

namespace {

std::optional<profiles::Preset> SizedPreset(const Options& options, std::string& reason)
{
    const profiles::Catalogue& catalogue = Presets();
    const profiles::Preset* named = options.filePreset ? &*options.filePreset
                                    : options.preset.empty() ? nullptr
                                                             : FindPreset(options.preset);
    if (!options.preset.empty() && named == nullptr) {
        reason = "unknown preset: " + options.preset + " (see --list-presets)";
        return std::nullopt;
    }
    if (options.targetSize <= 0) {
        if (named == nullptr)
            reason = "--preset or --preset-file is missing";
        return named ? std::optional<profiles::Preset>(*named) : std::nullopt;
    }
    if (named == nullptr)
        return catalogue.FitIn(options.targetSize);
    if (!profiles::Catalogue::CanFit(*named)) {
        std::string shelf;
        for (const profiles::Preset& p : catalogue.Presets())
            if (profiles::Catalogue::CanFit(p) && p.size != profiles::SizeRule::FitSize)
                shelf += (shelf.empty() ? "" : ", ") + std::to_string(p.id);
        reason = "--target-size works with the shelf's video presets (" + shelf + "), not with " + named->name;
        return std::nullopt;
    }
    return catalogue.FitIn(*named, options.targetSize);
}

}  // namespace

std::optional<profiles::Preset> ChosenPreset(const Options& options, std::string& reason)
{
    std::optional<profiles::Preset> preset = SizedPreset(options, reason);
    if (preset)
        preset->loudness = options.loudness;
    return preset;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    CommandLine line{argc, argv, options};
    if (!ReadArguments(line))
        return false;
    switch (options.command) {
    case Command::Help:
        return true;
    case Command::None:
    case Command::Convert:
    case Command::DryRun:
        return CheckConversion(options, line.dryRun) && CheckWatch(line) && MakePathsAbsolute(options) &&
               ReadFolders(options);
    case Command::ListPresets:
        if (!options.files.empty() || line.dryRun)
            return UsageError("--list-presets takes no files");
        return true;
    case Command::ExportPreset:
    case Command::ImportPreset:
        if (!options.files.empty() || line.dryRun)
            return UsageError("--export-preset and --import-preset take no further files");
        return true;
    case Command::Probe:
        break;
    }
    return CheckFiles(options.files, false);
}

int Run(const Options& options)
{
    switch (options.command) {
    case Options::Command::Help:
        std::fputs(HelpText().c_str(), stdout);
        return kExitOk;
    case Options::Command::ListPresets:
        return ListPresets();
    case Options::Command::ExportPreset:
        return ExportPreset(options);
    case Options::Command::ImportPreset:
        return ImportPreset(options);
    case Options::Command::Probe:
        return Probe(options);
    case Options::Command::DryRun:
    case Options::Command::Convert: {
        std::string reason;
        const std::optional<profiles::Preset> preset = ChosenPreset(options, reason);
        if (!preset) {
            UsageError(reason);
            return kExitUsage;
        }
        return options.command == Options::Command::DryRun ? DryRun(options, *preset) : Convert(options, *preset);
    }
    case Options::Command::None:
        break;
    }
    return kExitUsage;
}

}  // namespace cli
