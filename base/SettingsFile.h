#pragma once

#include <cstddef>
#include <iosfwd>
#include <QtGlobal>
#include <string>

#include "base/JobCount.h"
#include "base/MediaKinds.h"
#include "platform/Notice.h"

namespace platform {
class IShell;
}

namespace app {

// The two folders the program remembers between runs.
struct FolderSettings {
    std::string outputFolder;
    std::string snapshotFolder;
    // Said already that chosen folders cannot be remembered in this run.
    bool unsavedSaid = false;
    // "jobs=": files the window converts at once, in the form of ParseJobCount; 0 when
    // not set (as many as suit the preset on this machine).
    int jobs = 0;
    // "loudness=": the loudness every conversion's sound is brought to, in LUFS (see
    // base/Loudness.h); 0 when not set (the sound's level as it comes).
    double loudness = 0;
    // "kinds=": which files an added folder gives; written only when not all.
    MediaKinds kinds = MediaKinds::All;
    // "nametemplate=": how outputs are named (see OutputNaming); empty: the default.
    std::string nameTemplate = {};
    // "besidesource=1": each output goes into its source's folder, not the output folder.
    bool besideSource = false;
};

// Longest settings line that is read, line break excluded. A longer line is skipped
// whole: a cut-off folder path would point somewhere the user never chose.
inline constexpr std::size_t kMaxSettingsLine = 259;

// Applies every "savedir=", "snapshotdir=", "jobs=", "loudness=", "kinds=", "nametemplate=" and
// "besidesource=" line of `in` to `settings`, in order, so a later line wins. Other lines are
// ignored. Stops at the end of the input or at a read error.
void ReadSettings(std::istream& in, FolderSettings& settings);
// The settings text as it is written: the two folder lines, and "jobs=", "loudness=", "kinds=",
// "nametemplate=" and "besidesource=" when set.
std::string SettingsText(const FolderSettings& settings);

// The default output folder: "Brevonix Clipforge" in the videos folder, created (with
// the videos folder) when missing; the videos folder itself when that cannot be made.
std::string DefaultOutputFolder();

// Defaults, then the settings file (when there is one). A stored folder that is not an
// absolute path is unusable and leaves its default. Data-folder failures are added to
// `said`; the defaults stay. A settings file that is no regular file (a named pipe would
// block the start for ever) or cannot be read is not read: that is said, once, and
// nothing is saved over it (unsavedSaid is set).
FolderSettings LoadSettings(platform::Notices& said);
// Replaces settings.ini with both lines. The file is written beside it under a temporary
// name and renamed over it, so it is never left half-written; anything but a regular
// file at its name is left alone. False when nothing was written: data folder failures
// are added to `said`, any other reason is put in `problem` (when given).
bool SaveSettings(const FolderSettings& settings, platform::Notices& said, std::string* problem = nullptr);

inline constexpr const char* kOutputChooserTitle = QT_TRANSLATE_NOOP("Core", "Browse output folder");
inline constexpr const char* kSnapshotChooserTitle = QT_TRANSLATE_NOOP("Core", "Browse snapshot folder");
inline constexpr const char* kLineBreakFolderText =
    QT_TRANSLATE_NOOP("Core", "The name of this folder holds a line break, so it cannot be remembered. Please select "
                              "another folder.");
// Said once when the settings file is not read: then the reason.
inline constexpr const char* kSettingsIgnoredText =
    QT_TRANSLATE_NOOP("Core", "The settings file was not read, so the default folders are used "
                              "and folders chosen now are not remembered:\n");
// Said once when a chosen folder cannot be stored: then the reason.
inline constexpr const char* kNotRememberedText =
    QT_TRANSLATE_NOOP("Core", "The folder is used until Clipforge ends, but it cannot be remembered:\n");

// Lets the user choose the output folder (`output` true) or the snapshot folder. A
// choice that differs from the current folder (compared exactly: folders that differ
// only in case are different folders here) is taken and saved. Returns true when a
// folder was chosen, changed or not, and puts it in `chosen`; false when the chooser
// was cancelled or the folder cannot be stored (said in `said`). A folder that is taken
// but cannot be saved is said once per run (see unsavedSaid). What is said is for the
// caller to show once the chooser has closed.
bool BrowseForFolder(FolderSettings& settings, bool output, platform::IShell& shell, platform::Notices& said,
                     std::string& chosen);
// Saves a choice just made in `settings`; that it cannot be remembered is said once per run.
void SaveChoice(FolderSettings& settings, platform::Notices& said);

}  // namespace app
