/*
 * Keeps the user's presets on disk, one .json file each, in a folder worked out from the
 * environment. An import runs ReadPresetFile, then FreeName for the display name, then
 * AddUserPreset, which picks the file name by itself, so the numbers in the two need not agree. No
 * list is held in memory here: a caller sees an added or deleted preset in a load only by calling
 * LoadUserPresets again.
 */
#include "profiles/UserPresets.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>

#include "base/CoreText.h"
#include "base/AppNames.h"
#include "base/PathServices.h"
#include "profiles/PresetFile.h"

namespace profiles {
namespace {

// A file name from a display name: letters and digits, the rest as single dashes.
std::string FileStem(const std::string& name)
{
    // A dash is added only after a letter or digit, and trailing ones are cut: "My  Preset (HD)!"
    // becomes "my-preset-hd". Bytes outside ASCII count as the rest, so a name made only of them
    // ends as "preset".
    std::string stem;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (plain)
            stem += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        else if (!stem.empty() && stem.back() != '-')
            stem += '-';
        if (stem.size() >= 60)
            break;
    }
    while (!stem.empty() && stem.back() == '-')
        stem.pop_back();
    return stem.empty() ? "preset" : stem;
}

}  // namespace

std::string ProgramFolderUnder(const char* variable, const char* fallback)
{
    const char* given = std::getenv(variable);
    std::string base;
    // An empty variable fails this test as well and falls back to HOME.
    if (given != nullptr && given[0] == '/') {
        base = given;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/')
            return {};
        base = std::string(home) + "/" + fallback;
    }
    return app::WithoutTrailingSeparator(base) + "/" + app::kDataFolderName;
}

std::string UserPresetFolder()
{
    const std::string folder = ProgramFolderUnder("XDG_CONFIG_HOME", ".config");
    // Empty has to stay empty: with the suffix added it would name "/presets" at the root.
    return folder.empty() ? folder : folder + "/presets";
}

UserPresetLoad LoadUserPresets(const std::string& folder)
{
    UserPresetLoad load;
    // QDir takes an empty path for the working directory, whose .json files would then be read as
    // presets.
    if (folder.empty())
        return load;
    const QDir dir(QString::fromLocal8Bit(folder));
    // With QDir::System a dangling link is listed too, so it reaches ReadPresetFile instead of
    // being passed over in silence.
    const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::System, QDir::Name);
    for (const QString& file : files) {
        const std::string path = QFile::encodeName(dir.filePath(file)).toStdString();
        UserPresetFile loaded{path, {}};
        const PresetFileOutcome outcome = ReadPresetFile(path, loaded.preset);
        if (outcome.ok)
            load.presets.push_back(std::move(loaded));
        else
            load.problems.push_back(QFile::encodeName(file).toStdString() + ": " + outcome.reason);
    }
    return load;
}

std::string FreeName(const std::string& name, const std::function<bool(const std::string&)>& taken)
{
    if (!taken(name))
        return name;
    // "Name (2)" taken again goes on as "Name (3)", not "Name (2) (2)".
    std::string base = name;
    const size_t open = name.rfind(" (");
    // Only digits between " (" and a final ")" count as a number. In "Name (2)" open is 4 and the
    // first non-digit from 6 is 7, the last character. "Name ()" fails on open + 3 and "Name (2a)"
    // on the digits, so both stay whole as the base.
    if (open != std::string::npos && name.back() == ')' && open + 3 < name.size() &&
        name.find_first_not_of("0123456789", open + 2) == name.size() - 1)
        base = name.substr(0, open);
    // Counting starts at 2 whatever number was cut off, so a taken "Name (5)" may become "Name
    // (2)". The loop ends only when `taken` returns false.
    for (int n = 2;; ++n) {
        const std::string candidate = base + " (" + std::to_string(n) + ")";
        if (!taken(candidate))
            return candidate;
    }
}

ImportOutcome ImportPresetFile(const std::string& source, const std::string& folder,
                               const std::function<bool(const std::string&)>& taken)
{
    ImportOutcome outcome;
    Preset preset;
    // Reading comes first, so a refused source neither creates the folder nor writes to it.
    const PresetFileOutcome read = ReadPresetFile(source, preset);
    if (!read.ok) {
        outcome.newer = read.newer;
        outcome.reason = read.reason;
        return outcome;
    }
    preset.name = FreeName(preset.name, taken);
    return AddUserPreset(preset, folder);
}

ImportOutcome AddUserPreset(const Preset& preset, const std::string& folder)
{
    ImportOutcome outcome;
    // mkpath makes missing parents too and succeeds when the folder is already there.
    if (folder.empty() || !QDir().mkpath(QString::fromLocal8Bit(folder))) {
        outcome.reason = CoreText(QT_TRANSLATE_NOOP("Core", "the presets folder %1 cannot be made"), {folder});
        return outcome;
    }
    const std::string stem = folder + "/" + FileStem(preset.name);
    // Tries stem.json, then stem-2.json up to stem-999.json.
    for (int n = 1; n < 1000; ++n) {
        const std::string path = stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".json";
        if (QFileInfo::exists(QString::fromLocal8Bit(path)))
            continue;
        std::string reason;
        if (WritePresetFile(preset, path, WriteMode::NewOnly, reason)) {
            outcome.ok = true;
            outcome.name = preset.name;
            outcome.path = path;
            return outcome;
        }
        // Taken since we looked: try the next name; anything else is final.
        if (QFileInfo::exists(QString::fromLocal8Bit(path)))
            continue;
        outcome.reason = path + ": " + reason;
        return outcome;
    }
    outcome.reason = CoreText(QT_TRANSLATE_NOOP("Core", "no free file name in %1"), {folder});
    return outcome;
}

bool DeleteUserPreset(const std::string& path, std::string& reason)
{
    // `reason` is written only on failure, and a file that is already gone counts as one.
    QFile file(QString::fromLocal8Bit(path));
    if (file.remove())
        return true;
    reason = file.errorString().toStdString();
    return false;
}

}  // namespace profiles
