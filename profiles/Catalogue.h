#pragma once

#include <QtGlobal>
#include <cstdint>
#include <string>
#include <vector>

#include "profiles/FormatMenu.h"
#include "profiles/Preset.h"

namespace profiles {

// Every preset the program offers, built once at start: the 124 built-ins (their index
// is their id), then the shelf of today's codecs, then the user's own presets. The menu,
// the list's estimates, the runner and the CLI all find presets here.
class Catalogue {
public:
    // With the user's presets from UserPresetFolder(), read on the first call; a call
    // from another thread meanwhile waits for that read.
    static const Catalogue& Instance();
    // Reads the user's presets again, after the window has changed them. Pointers to
    // presets go stale; the user presets' ids and commands follow their new order.
    static void Reload();
    // The built-ins and the shelf alone: what the window needs before it is shown,
    // without reading the user's files.
    static const Catalogue& BuiltIns();
    // With the user's presets from `userPresetFolder` (none when it is empty).
    explicit Catalogue(const std::string& userPresetFolder);

    // The shelf: its group in the format menu, and where its ids and command ids begin
    // (each row of the shelf's table holds its own, which never move).
    static constexpr const char* kShelfTitle = QT_TRANSLATE_NOOP("Core", "Modern Video and Audio");
    static constexpr int kShelfFirstId = 1000;
    static constexpr int kShelfFirstCommand = 33001;
    // "Fit in ...": asks for a size, then selects FitIn(size).
    static constexpr int kFitInCommand = 33050;
    static constexpr int kFitInId = 1099;
    // The sizes "Fit in ..." takes, in MB.
    static constexpr double kFitMinMegabytes = 0.1;
    static constexpr double kFitMaxMegabytes = 100000;
    // The user's presets, in the order of their file names.
    static constexpr const char* kUserTitle = QT_TRANSLATE_NOOP("Core", "My Presets");
    static constexpr int kUserFirstId = 2000;
    static constexpr int kUserFirstCommand = 34001;
    static constexpr int kMaxUserPresets = 900;
    // A preset read from a file for one run (--preset-file).
    static constexpr int kPresetFileId = 1999;

    const std::vector<Preset>& Presets() const { return presets; }
    const Preset* Find(int id) const;
    const Preset* FindByCommand(int command) const;
    // By display name: exactly, then ignoring case.
    const Preset* FindByName(const std::string& name) const;

    // The files of the user's presets that could not be loaded, each with its reason.
    const std::vector<std::string>& UserPresetProblems() const { return userProblems; }
    // The file a user preset came from; empty for any other id.
    std::string UserPresetPath(int id) const;
    // True when a preset has this name, ignoring case.
    bool NameTaken(const std::string& name) const;

    // The format menu: the built-ins' groups, then the shelf.
    const std::vector<FormatMenuGroup>& Menu() const { return menu; }
    // The text of a menu item; empty for an id that is none.
    std::string MenuItemText(int command) const;

    // The preset that writes `base`'s codecs into a file of at most `bytes`. `base` must
    // be a shelf preset with pictures (CanFit); the H.264 one when none is given.
    static bool CanFit(const Preset& base);
    Preset FitIn(int64_t bytes) const;
    Preset FitIn(const Preset& base, int64_t bytes) const;

private:
    std::vector<Preset> presets;
    std::vector<FormatMenuGroup> menu;
    std::vector<std::string> userPaths;  // by id - kUserFirstId
    std::vector<std::string> userProblems;
};

// Reads a size in MB ("25", "8.5"; at most three decimals) into bytes, between
// kFitMinMegabytes and kFitMaxMegabytes; false (with a reason) for anything else.
bool ParseMegabytes(const std::string& text, int64_t& bytes, std::string& reason);

}  // namespace profiles
