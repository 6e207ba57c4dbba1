#pragma once

#include <functional>
#include <string>
#include <vector>

#include "profiles/Preset.h"

namespace profiles {

// The user's own presets: one preset file each in UserPresetFolder().

// The program's folder under an XDG base folder: $variable/Brevonix Clipforge, or
// ~/fallback/Brevonix Clipforge when the variable is unset or not absolute; empty when
// there is no home either. Not created.
std::string ProgramFolderUnder(const char* variable, const char* fallback);

// $XDG_CONFIG_HOME/Brevonix Clipforge/presets (~/.config/... when that is unset or not
// absolute); empty when there is no home either. Not created.
std::string UserPresetFolder();

struct UserPresetFile {
    std::string path;
    Preset preset;  // no id or menu place yet
};

struct UserPresetLoad {
    std::vector<UserPresetFile> presets;  // by file name
    std::vector<std::string> problems;    // one line per file that was not loaded: its name and why
};

// Every *.json file of `folder`; a missing folder holds none.
UserPresetLoad LoadUserPresets(const std::string& folder);

// `name`, or when `taken` says it is, "name (2)", "name (3)", ...
std::string FreeName(const std::string& name, const std::function<bool(const std::string&)>& taken);

struct ImportOutcome {
    bool ok = false;
    bool newer = false;
    std::string reason;
    std::string name;  // the name it got
    std::string path;  // the file written
};

// Copies the preset file `source` into `folder` once it passes every check, under a name
// `taken` does not know and a file name of its own. The source is only read; no file in
// the folder is replaced.
ImportOutcome ImportPresetFile(const std::string& source, const std::string& folder,
                               const std::function<bool(const std::string&)>& taken);

// Writes `preset` under its own name as a new file of `folder` (made when missing); no
// file there is replaced.
ImportOutcome AddUserPreset(const Preset& preset, const std::string& folder);

// Removes a user preset's file.
bool DeleteUserPreset(const std::string& path, std::string& reason);

}  // namespace profiles
