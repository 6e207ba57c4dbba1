/*
 * Runs what the user can do with their own presets, from copying and renaming to import, export
 * and deletion, without drawing any window itself. A command looks its preset up in the shared
 * catalogue, puts its questions through the `Ask` callback, changes files and returns a
 * `CommandOutcome` for the window to show. Saving, renaming and importing meet in
 * `StoreUserPreset`, which settles name clashes before anything is written. The catalogue is the
 * shared state and does not follow the files by itself: a command sets `reload`, and the window is
 * to read the presets again, while import reloads between files because later names depend on
 * earlier ones.
 */
#include "profiles/PresetCommands.h"

#include <QFileInfo>
#include <algorithm>
#include <QString>

#include "base/CoreText.h"
#include "profiles/Catalogue.h"
#include "profiles/PresetFile.h"

namespace profiles {
namespace {

constexpr size_t kRefusedPresetsShown = 20;
// The macro only marks the words for translation and leaves the English literal, so these
// constants still have to go through CoreText where they are used.
constexpr const char* kKeepBoth = QT_TRANSLATE_NOOP("Core", "Keep Both");
constexpr const char* kCancel = QT_TRANSLATE_NOOP("Core", "Cancel");

std::string BaseName(const std::string& path)
{
    // Paths are held in the local 8-bit encoding while preset names are UTF-8, so the two need
    // different conversions; mixing them garbles names outside ASCII.
    return QFileInfo(QString::fromLocal8Bit(path)).fileName().toLocal8Bit().toStdString();
}

// The user preset `id` and its file; false when `id` is none.
bool FindUserPreset(int id, Preset& preset, std::string& path)
{
    const Catalogue& catalogue = Catalogue::Instance();
    const Preset* found = catalogue.Find(id);
    // A built-in preset is found as well, so the id range is checked too. The caller gets a copy
    // and can change it without touching the catalogue.
    if (found == nullptr || id < Catalogue::kUserFirstId)
        return false;
    preset = *found;
    path = catalogue.UserPresetPath(id);
    return true;
}

CommandOutcome Cancelled()
{
    CommandOutcome outcome;
    outcome.cancelled = true;
    return outcome;
}

// The outcome of keeping a preset among the user's, and what to say when it failed.
CommandOutcome Stored(const StoreOutcome& stored, const std::string& failedText)
{
    // `reload` is set whether or not the store succeeded; SaveEditedPreset clears it again when it
    // did not.
    CommandOutcome outcome;
    outcome.ok = stored.ok;
    outcome.cancelled = stored.cancelled;
    outcome.path = stored.path;
    outcome.reload = true;
    if (!stored.ok && !stored.cancelled)
        outcome.said = failedText + stored.reason;
    return outcome;
}

}  // namespace

StoreOutcome StoreUserPreset(Preset preset, const std::string& ownPath, const std::string& folder,
                             const Catalogue& catalogue, const AskTaken& ask)
{
    StoreOutcome outcome;
    // The preset being edited does not take its own name.
    auto takenByOther = [&](const std::string& name) -> const Preset* {
        // Names are compared without regard to case, so "phone" clashes with "Phone". A built-in
        // preset has an empty path, which equals the empty `ownPath` of a new preset; without the
        // `ownPath.empty()` test a new preset could take a built-in's name unasked.
        const QString wanted = QString::fromUtf8(name);
        for (const Preset& p : catalogue.Presets())
            if (wanted.compare(QString::fromUtf8(p.name), Qt::CaseInsensitive) == 0 &&
                (ownPath.empty() || catalogue.UserPresetPath(p.id) != ownPath))
                return &p;
        return nullptr;
    };
    // Decides where the preset goes: its own file, the file of the preset it replaces, or, when
    // still empty, a new file made by AddUserPreset.
    std::string target = ownPath;
    if (const Preset* other = takenByOther(preset.name)) {
        const std::string otherPath = catalogue.UserPresetPath(other->id);
        switch (ask(preset.name, !otherPath.empty())) {
        case TakenAnswer::Cancel: outcome.cancelled = true; return outcome;
        case TakenAnswer::Replace:
            // The callback is told that a built-in cannot be replaced, but its answer is checked
            // all the same: there is no file to write over.
            if (otherPath.empty()) {
                outcome.reason = CoreText(QT_TRANSLATE_NOOP("Core", "a built-in preset cannot be replaced"));
                return outcome;
            }
            // Keeps the name as that preset spells it.
            preset.name = other->name;
            target = otherPath;
            break;
        case TakenAnswer::KeepBoth:
            // Uses the same test as the clash itself, so the edited preset's present name counts
            // as free here.
            preset.name = FreeName(preset.name, [&](const std::string& name) { return takenByOther(name) != nullptr; });
            break;
        }
    }
    // The id and the menu place belong to the catalogue entry this was copied from, not to what is
    // stored.
    preset.id = -1;
    preset.menu = {};
    if (target.empty()) {
        const ImportOutcome added = AddUserPreset(preset, folder);
        outcome.ok = added.ok;
        outcome.reason = added.reason;
        outcome.path = added.path;
    } else {
        // The write comes before the delete, so a failed write leaves both files in place.
        // Renaming the preset in a.json to a name held by b.json, with Replace, writes b.json and
        // then removes a.json.
        outcome.ok = WritePresetFile(preset, target, WriteMode::Replace, outcome.reason);
        outcome.path = target;
        // Written over another preset: the edited one's own file goes.
        if (outcome.ok && !ownPath.empty() && target != ownPath)
            DeleteUserPreset(ownPath, outcome.reason);
    }
    outcome.name = preset.name;
    return outcome;
}


std::string FreeCatalogueName(const std::string& name)
{
    return FreeName(name, [](const std::string& n) { return Catalogue::Instance().NameTaken(n); });
}

bool IsPresetFileName(const std::string& path)
{
    return QString::fromLocal8Bit(path).endsWith(QLatin1String(".json"), Qt::CaseInsensitive);
}

AskTaken TakenNameQuestion(const Ask& ask)
{
    // `ask` is captured by value, so the returned function does not depend on the caller's
    // reference staying alive.
    return [ask](const std::string& name, bool canReplace) {
        const std::string kept = FreeCatalogueName(name);
        Question question;
        question.kind = Question::Kind::Choice;
        if (!canReplace) {
            question.text = CoreText(QT_TRANSLATE_NOOP("Core", "A preset that comes with the program is named \"%1\". "
                                                               "Keep both, the new one as \"%2\"?"),
                                     {name, kept});
            question.buttons = {CoreText(kKeepBoth), CoreText(kCancel)};
            // With two buttons index 0 is Keep Both; with the three below it is Replace and Keep
            // Both moves to 1. Any other answer, also the -1 of a closed box, cancels.
            return ask(question).choice == 0 ? TakenAnswer::KeepBoth : TakenAnswer::Cancel;
        }
        question.text = CoreText(QT_TRANSLATE_NOOP("Core", "A preset named \"%1\" exists already. Replace it, or keep "
                                                           "both, the new one as \"%2\"?"),
                                 {name, kept});
        question.buttons = {CoreText(QT_TRANSLATE_NOOP("Core", "Replace")), CoreText(kKeepBoth), CoreText(kCancel)};
        const int answer = ask(question).choice;
        return answer == 0 ? TakenAnswer::Replace : answer == 1 ? TakenAnswer::KeepBoth : TakenAnswer::Cancel;
    };
}

CommandOutcome DuplicateUserPreset(int id)
{
    Preset copy;
    std::string path;
    if (!FindUserPreset(id, copy, path))
        return Cancelled();
    // The original still holds the name, so the copy gets a numbered one and can be added without
    // a question.
    copy.name = FreeCatalogueName(copy.name);
    const ImportOutcome added = AddUserPreset(copy, UserPresetFolder());
    CommandOutcome outcome;
    outcome.ok = added.ok;
    outcome.path = added.path;
    outcome.reload = true;
    if (!added.ok)
        outcome.said = CoreText(QT_TRANSLATE_NOOP("Core", "The preset was not duplicated: ")) + added.reason;
    return outcome;
}

CommandOutcome RenameUserPreset(int id, const Ask& ask)
{
    Preset renamed;
    std::string path;
    if (!FindUserPreset(id, renamed, path))
        return Cancelled();
    Question question{Question::Kind::Text,
                      CoreText(QT_TRANSLATE_NOOP("Core", "New name for the preset \"%1\":"), {renamed.name}),
                      CoreText(QT_TRANSLATE_NOOP("Core", "Rename Preset")),
                      {},
                      renamed.name,
                      {}};
    for (;;) {
        const Answer answer = ask(question);
        if (answer.choice != 0)
            return Cancelled();
        // Keeps what was typed, so after a refused name the box opens again with that text and not
        // with the old name.
        question.value = answer.value;
        std::string reason;
        if (IsSanePresetName(answer.value, reason))
            break;
        ask({Question::Kind::Message, CoreText(QT_TRANSLATE_NOOP("Core", "The name cannot be used: %1."), {reason}), "", {}, {},
             {}});
    }
    // Passing the preset's own path lets it keep its name or change only the case, "dvd" to "DVD",
    // without being asked about itself.
    renamed.name = question.value;
    return Stored(StoreUserPreset(renamed, path, UserPresetFolder(), Catalogue::Instance(), TakenNameQuestion(ask)),
                  CoreText(QT_TRANSLATE_NOOP("Core", "The preset was not renamed: ")));
}

CommandOutcome ExportUserPreset(int id, const std::string& folder, const Ask& ask)
{
    Preset preset;
    std::string path;
    if (!FindUserPreset(id, preset, path))
        return Cancelled();
    // Named so that the desktop knows it for a preset file.
    std::string stem = BaseName(path);
    // Cuts the last five characters without looking at them, so it relies on the user's preset
    // files ending in ".json". "phone.json" is suggested as "phone.clipforge.json".
    stem = stem.substr(0, stem.size() - std::string(".json").size());
    const Answer answer = ask(
        {Question::Kind::SaveFile, CoreText(QT_TRANSLATE_NOOP("Core", "Export Preset")), "", {},
         folder + "/" + stem + ".clipforge.json", PresetFileFilter()});
    if (answer.choice != 0)
        return Cancelled();
    CommandOutcome outcome;
    outcome.path = answer.value;
    std::string reason;
    // A file that is there stays as it is: the export writes new files only.
    outcome.ok = WritePresetFile(preset, answer.value, WriteMode::NewOnly, reason);
    if (!outcome.ok)
        outcome.said = CoreText(QT_TRANSLATE_NOOP("Core", "The preset was not exported to %1: %2"), {answer.value, reason});
    return outcome;
}

CommandOutcome RemoveUserPreset(int id, const Ask& ask)
{
    Preset preset;
    std::string path;
    if (!FindUserPreset(id, preset, path))
        return Cancelled();
    if (ask({Question::Kind::YesNo,
             CoreText(QT_TRANSLATE_NOOP("Core", "Delete the preset \"%1\"? Its file is removed."), {preset.name}),
             "",
             {},
             {},
             {}})
            .choice != 0)
        return Cancelled();
    CommandOutcome outcome;
    std::string reason;
    outcome.ok = DeleteUserPreset(path, reason);
    // Set even when the delete failed, so the list is read afresh from what the folder holds.
    outcome.reload = true;
    if (!outcome.ok)
        outcome.said = CoreText(QT_TRANSLATE_NOOP("Core", "The preset was not deleted: ")) + reason;
    return outcome;
}

CommandOutcome ImportPresetFiles(const std::vector<std::string>& paths, const Ask& ask)
{
    CommandOutcome outcome;
    std::vector<std::string> refused;
    for (const std::string& path : paths) {
        Preset preset;
        const PresetFileOutcome read = ReadPresetFile(path, preset);
        if (!read.ok) {
            refused.push_back(BaseName(path) + ": " + read.reason);
            continue;
        }
        const StoreOutcome stored =
            StoreUserPreset(preset, "", UserPresetFolder(), Catalogue::Instance(), TakenNameQuestion(ask));
        // Cancelling at a taken name skips that file only: it is not counted as refused, and the
        // remaining files are still tried.
        if (stored.cancelled)
            continue;
        if (!stored.ok) {
            refused.push_back(BaseName(path) + ": " + stored.reason);
            continue;
        }
        // Each import is known before the next one's name is checked.
        Catalogue::Reload();
        outcome.choose = outcome.path = stored.path;
    }
    // One refused file makes the whole import not ok, though the others stay imported. With one
    // file imported, one cancelled and one refused, `ok` and `cancelled` are false, `reload` is
    // true and `said` names the refused one. `cancelled` is true only when nothing was imported
    // and nothing refused.
    outcome.ok = refused.empty();
    outcome.cancelled = refused.empty() && outcome.path.empty();
    outcome.reload = !outcome.path.empty();
    if (!refused.empty()) {
        outcome.said = CoreText(refused.size() == 1 ? QT_TRANSLATE_NOOP("Core", "This preset file was not imported:\n")
                                                    : QT_TRANSLATE_NOOP("Core", "These preset files were not imported:\n"));
        for (const std::string& line : refused)
            outcome.said += "\n" + line;
    }
    return outcome;
}

CommandOutcome SaveEditedPreset(const Preset& preset, const std::string& ownPath, const Ask& ask)
{
    CommandOutcome outcome =
        Stored(StoreUserPreset(preset, ownPath, UserPresetFolder(), Catalogue::Instance(), TakenNameQuestion(ask)),
               CoreText(QT_TRANSLATE_NOOP("Core", "The preset was not saved: ")));
    // On success the saved file becomes the choice; otherwise the reload that Stored asked for is
    // taken back.
    if (outcome.ok)
        outcome.choose = outcome.path;
    else
        outcome.reload = false;
    return outcome;
}

const Preset* ReloadUserPresets(const std::string& keep)
{
    Catalogue::Reload();
    const Catalogue& catalogue = Catalogue::Instance();
    // Built-in presets have an empty path, so without this return an empty `keep` would match the
    // first of them.
    if (keep.empty())
        return nullptr;
    // The result points into the catalogue's own list, so do not hold it across another reload.
    for (const Preset& p : catalogue.Presets())
        if (catalogue.UserPresetPath(p.id) == keep)
            return &p;
    return nullptr;
}

std::vector<const Preset*> UserPresetsByName()
{
    std::vector<const Preset*> user;
    for (const Preset& p : Catalogue::Instance().Presets())
        if (p.id >= Catalogue::kUserFirstId)
            user.push_back(&p);
    // Sorts by the rules of the user's locale; names that compare equal stay in catalogue order.
    std::stable_sort(user.begin(), user.end(), [](const Preset* a, const Preset* b) {
        return QString::fromUtf8(a->name).localeAwareCompare(QString::fromUtf8(b->name)) < 0;
    });
    return user;
}

std::string PresetRangeTitle(const std::string& first, const std::string& last)
{
    const auto shortName = [](const std::string& name) {
        const QString text = QString::fromUtf8(name);
        // A name of 24 characters stays whole; one of 25 becomes its first 23 and an ellipsis, 24
        // again.
        return text.size() > 24 ? text.left(23) + QChar(0x2026) : text;
    };
    return (shortName(first) + QStringLiteral(" - ") + shortName(last)).toUtf8().toStdString();
}

std::string PresetFileFilter()
{
    // Description and pattern alternate between bars, and a double bar ends the list. Only the
    // descriptions are translated.
    return CoreText(QT_TRANSLATE_NOOP("Core", "Preset Files")) + "|*.json|" + CoreText(QT_TRANSLATE_NOOP("Core", "All Files")) +
           "|*.*||";
}

std::string RefusedPresetsItemText(size_t count)
{
    return count == 1 ? CoreText(QT_TRANSLATE_NOOP("Core", "1 Preset File Not Loaded..."))
                      : CoreText(QT_TRANSLATE_NOOP("Core", "%1 Preset Files Not Loaded..."), {std::to_string(count)});
}

std::string RefusedPresetsText(const std::vector<std::string>& problems)
{
    // Each file with its reason, as clipforge-cli --list-presets says them.
    std::string text = CoreText(QT_TRANSLATE_NOOP("Core", "These preset files were not loaded:"));
    // With 25 problems this writes 20 lines and the tail says 5 more; with exactly 20 there is no
    // tail. The subtraction below is unsigned and cannot wrap, as it runs only above the limit.
    for (size_t i = 0; i < problems.size() && i < kRefusedPresetsShown; ++i)
        text += "\n" + problems[i];
    if (problems.size() > kRefusedPresetsShown)
        text += "\n" + CoreText(QT_TRANSLATE_NOOP("Core", "... and %1 more"),
                                {std::to_string(problems.size() - kRefusedPresetsShown)});
    return text;
}

}  // namespace profiles
