#include "cli/CliCommands.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <set>
#include <sys/stat.h>

#include "cli/BatchConvert.h"
#include "conversion/JobCommandLine.h"
#include "conversion/TimeSizeText.h"
#include "platform/Messages.h"
#include "profiles/CMediaProfile.h"
#include "profiles/PresetCatalogue.h"
#include "sources/MediaFile.h"
#include "sources/MediaInfoBinding.h"

namespace cli {
namespace {

constexpr const char* kUsage =
    "Usage:\n"
    "  clipforge-cli --list-presets\n"
    "      One line per preset: index, TAB, display name, TAB, extension.\n"
    "  clipforge-cli --probe FILE...\n"
    "      One line per file: path, duration text, width, height, duration in seconds\n"
    "      (TAB-separated), as the media library reports them.\n"
    "  clipforge-cli --preset NAME|INDEX --output DIR --dry-run FILE...\n"
    "      One line per file: estimated output size, TAB, the complete engine argument\n"
    "      text of its conversion, output naming included. Nothing is written.\n"
    "  clipforge-cli --preset NAME|INDEX --output DIR FILE...\n"
    "      Converts the files one after the other with the preset into DIR. Each output\n"
    "      is named after its source with the preset's extension; an existing name gets\n"
    "      (1), (2), ... so nothing is overwritten. Standard error shows a progress line\n"
    "      per file (percentage, elapsed and remaining time, converted and estimated\n"
    "      size, refreshed every second), then whether the file is done or failed, with\n"
    "      the engine's last error line, and a summary. Ctrl-C or SIGTERM stops the\n"
    "      running conversion at once; its partial output is left in DIR.\n"
    "  clipforge-cli --help\n"
    "      This text.\n"
    "\n"
    "NAME is a display name as --list-presets prints it (case does not matter), INDEX its\n"
    "number. The media library is libmediainfo.so.0, or the file named by\n"
    "CLIPFORGE_MEDIAINFO_LIBRARY. The conversion engine is the program cfengine in the\n"
    "data folder, $XDG_DATA_HOME/Brevonix Clipforge (~/.local/share/Brevonix Clipforge),\n"
    "where the GUI finds it too.\n"
    "Exit status: 0 done, 1 a file could not be handled, 2 bad command line or input,\n"
    "130 stopped by Ctrl-C or SIGTERM.\n";

bool UsageError(const std::string& message)
{
    std::fprintf(stderr, "clipforge-cli: %s\n", message.c_str());
    return false;
}

bool IsDirectory(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The engine runs in the data folder, so every path it gets must be absolute.
std::string Absolute(const std::string& path)
{
    return QFileInfo(QString::fromLocal8Bit(path)).absoluteFilePath().toLocal8Bit().toStdString();
}

int ListPresets()
{
    CMediaProfile profile;
    for (int i = 0; i < profiles::kPresetCount; ++i) {
        profile.SetPreset(i);
        std::printf("%d\t%s\t%s\n", i, profile.GetPresetName().c_str(), profile.GetExtension().c_str());
    }
    return kExitOk;
}

// Probes every file in order; `handle` gets each file that the probe could list.
// Returns kExitFailed when any probe failed.
template <typename Handle>
int ProbeAll(const std::vector<std::string>& files, Handle handle)
{
    platform::StderrMessages messages;
    // The media library's full report stays out of the way of the data on standard output.
    sources::CMediaInfoBinding binding(messages, sources::CMediaInfoBinding::DefaultLibraryPath(), nullptr, std::cerr);
    int status = kExitOk;
    for (const std::string& file : files) {
        const bool ok = binding.ProbeSource(file, [&](const std::string& path, const sources::ProbeFacts& facts) {
            MediaFile source;
            source.sourcePath = path;
            source.width = facts.width;
            source.height = facts.height;
            source.durationSeconds = facts.durationSeconds;
            handle(source, facts);
        });
        if (!ok)
            status = kExitFailed;
    }
    std::fflush(stdout);
    return status;
}

int Probe(const std::vector<std::string>& files)
{
    return ProbeAll(files, [](const MediaFile& source, const sources::ProbeFacts& facts) {
        std::printf("%s\t%s\t%d\t%d\t%.3f\n", source.sourcePath.c_str(), facts.durationText.c_str(), source.width,
                    source.height, static_cast<double>(source.durationSeconds));
    });
}

int DryRun(const Options& options, int preset)
{
    CMediaProfile profile;
    profile.SetPreset(preset);
    const std::string folder = Absolute(options.outputFolder);
    // Outputs planned for earlier files count as taken, as they will exist by the time
    // a batch reaches the later files.
    std::set<std::string> planned;
    const PathTakenFn taken = [&](const std::string& path) { return PathExists(path) || planned.count(path) > 0; };

    std::vector<std::string> files;
    for (const std::string& file : options.files)
        files.push_back(Absolute(file));
    return ProbeAll(files, [&](MediaFile source, const sources::ProbeFacts&) {
        const JobCommand command = BuildJobCommandLine(profile, folder, source, taken);
        planned.insert(source.outputPath);
        std::printf("%s\t%s\n", FormatByteSize(profile.EstimateOutputSize(source.durationSeconds)).c_str(),
                    command.text.c_str());
    });
}

int Convert(const Options& options, int preset)
{
    CMediaProfile profile;
    profile.SetPreset(preset);
    std::vector<std::string> files;
    for (const std::string& file : options.files)
        files.push_back(Absolute(file));
    std::vector<MediaFile> sources;
    ProbeAll(files, [&](const MediaFile& source, const sources::ProbeFacts&) { sources.push_back(source); });
    const int notProbed = static_cast<int>(files.size() - sources.size());
    return ConvertBatch(sources, notProbed, profile, Absolute(options.outputFolder));
}

}  // namespace

int FindPreset(const std::string& nameOrIndex)
{
    if (!nameOrIndex.empty() && nameOrIndex.find_first_not_of("0123456789") == std::string::npos) {
        errno = 0;
        const long index = std::strtol(nameOrIndex.c_str(), nullptr, 10);
        return errno == 0 && index < profiles::kPresetCount ? static_cast<int>(index) : -1;
    }
    for (int i = 0; i < profiles::kPresetCount; ++i)
        if (nameOrIndex == profiles::kPresets[i].name)
            return i;
    const QString wanted = QString::fromLocal8Bit(nameOrIndex);
    for (int i = 0; i < profiles::kPresetCount; ++i)
        if (wanted.compare(QString::fromUtf8(profiles::kPresets[i].name), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    using Command = Options::Command;
    bool dryRun = false;
    bool filesOnly = false;
    auto setCommand = [&](Command command) {
        if (options.command != Command::None && options.command != command)
            return UsageError("choose one of --list-presets, --probe and a conversion");
        options.command = command;
        return true;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& target) {
            if (i + 1 >= argc)
                return UsageError(arg + " needs a value");
            target = argv[++i];
            return true;
        };
        if (filesOnly || arg.empty() || arg[0] != '-' || arg == "-") {
            options.files.push_back(arg);
        } else if (arg == "--") {
            filesOnly = true;
        } else if (arg == "--help" || arg == "-h") {
            options.command = Command::Help;
            return true;
        } else if (arg == "--list-presets") {
            if (!setCommand(Command::ListPresets))
                return false;
        } else if (arg == "--probe") {
            if (!setCommand(Command::Probe))
                return false;
        } else if (arg == "--preset") {
            if (!value(options.preset) || !setCommand(Command::Convert))
                return false;
        } else if (arg == "--output") {
            if (!value(options.outputFolder) || !setCommand(Command::Convert))
                return false;
        } else if (arg == "--dry-run") {
            dryRun = true;
        } else {
            return UsageError("unknown option " + arg + " (see --help)");
        }
    }

    switch (options.command) {
    case Command::None:
        if (!dryRun)
            return UsageError("nothing to do (see --help)");
        [[fallthrough]];
    case Command::Convert:
    case Command::DryRun:
        options.command = dryRun ? Command::DryRun : Command::Convert;
        if (options.preset.empty())
            return UsageError("--preset is missing");
        if (FindPreset(options.preset) < 0)
            return UsageError("unknown preset: " + options.preset + " (see --list-presets)");
        if (options.outputFolder.empty())
            return UsageError("--output is missing");
        if (!IsDirectory(options.outputFolder))
            return UsageError("output folder does not exist: " + options.outputFolder);
        break;
    case Command::ListPresets:
        if (!options.files.empty() || dryRun)
            return UsageError("--list-presets takes no files");
        return true;
    case Command::Probe:
    case Command::Help:
        break;
    }
    if (options.command != Command::Help && options.files.empty())
        return UsageError("no files given");
    for (const std::string& file : options.files) {
        struct stat info;
        if (::stat(file.c_str(), &info) != 0)
            return UsageError("file not found: " + file);
        if (S_ISDIR(info.st_mode))
            return UsageError("not a file: " + file);
    }
    return true;
}

int Run(const Options& options)
{
    switch (options.command) {
    case Options::Command::Help:
        std::fputs(kUsage, stdout);
        return kExitOk;
    case Options::Command::ListPresets:
        return ListPresets();
    case Options::Command::Probe:
        return Probe(options.files);
    case Options::Command::DryRun:
        return DryRun(options, FindPreset(options.preset));
    case Options::Command::Convert:
        return Convert(options, FindPreset(options.preset));
    case Options::Command::None:
        break;
    }
    return kExitUsage;
}

}  // namespace cli
