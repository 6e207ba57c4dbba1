#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/MediaKinds.h"
#include "profiles/Catalogue.h"
#include "profiles/Preset.h"
#include "sources/Trim.h"

namespace cli {

// Exit statuses of clipforge-cli.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // some file failed
inline constexpr int kExitUsage = 2;   // bad command line or input

struct Options {
    enum class Command { None, Help, ListPresets, Probe, DryRun, Convert, ExportPreset, ImportPreset } command =
        Command::None;
    std::string preset;        // NAME or INDEX
    std::string presetFile;    // --preset-file, or the file of --export-preset / --import-preset
    std::optional<profiles::Preset> filePreset;  // what --preset-file holds, read once
    int64_t targetSize = 0;    // --target-size in bytes; 0 when not given
    double loudness = 0;       // --loudness in LUFS; 0 when not given
    std::string outputFolder;
    std::vector<std::string> files;
    // Files found in a folder given: the folder, by the file's place in `files` (empty for
    // a file given by itself); set once the folders are read.
    std::vector<std::string> roots;
    app::MediaKinds kinds = app::MediaKinds::All;  // --kinds: what a folder gives
    std::size_t folderSkipped = 0;     // files in the folders that are no media of the kinds
    std::size_t folderUnreadable = 0;  // folders that could not be read
    int jobs = 1;               // conversions at once, as app::ParseJobCount reads them
    bool skipExisting = false;
    std::string nameTemplate;   // --name-template: how outputs are named (see OutputNaming)
    bool besideSource = false;  // --beside-source: each output in its source's folder, not --output
    bool streams = false;       // --streams: --probe also lists every stream and the file's contents
    std::string watchFolder;    // --watch: converts what comes to rest there instead of files
    double settleSeconds = 3;   // --settle: how long a watched file stays unchanged before it is taken
    TrimRange trim;             // --start and --end, for every file
    profiles::StreamChoice tracks;  // --audio-tracks, --subtitles
};

// Parses argv; on a usage error prints one line on stderr and returns false.
bool ParseOptions(int argc, char** argv, Options& options);
// The catalogue; the first call says on stderr which of the user's preset files could
// not be loaded, and why.
const profiles::Catalogue& Presets();
// The catalogue's preset of a display name (exact, then ignoring case) or of a decimal id;
// null if none.
const profiles::Preset* FindPreset(const std::string& nameOrIndex);
// The preset a conversion uses: --preset, made to fit --target-size when that is given
// (the H.264 shelf preset when --preset is not), with the --loudness asked for. Empty,
// with the reason, when they do not go together.
std::optional<profiles::Preset> ChosenPreset(const Options& options, std::string& reason);

int Run(const Options& options);

}  // namespace cli
