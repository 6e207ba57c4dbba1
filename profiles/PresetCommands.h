#pragma once

#include <functional>
#include <string>
#include <vector>

#include "profiles/Preset.h"
#include "profiles/UserPresets.h"

namespace profiles {

class Catalogue;

// What to do when a preset's name is taken: the user's answer.
enum class TakenAnswer { Replace, KeepBoth, Cancel };
// Asked with the taken name; `canReplace` is false when a built-in preset has it.
using AskTaken = std::function<TakenAnswer(const std::string& name, bool canReplace)>;

struct StoreOutcome {
    bool ok = false;
    bool cancelled = false;
    std::string reason;
    std::string name;  // the name it was stored under
    std::string path;  // its file
};

// Keeps `preset` among the user's presets of `catalogue` (whose folder is `folder`).
// `ownPath` is the file of the user preset being edited or renamed (replaced in place),
// empty for a new one. A name another preset has is asked about: Replace writes over
// that user preset's file (and drops `ownPath`), Keep Both stores it as "Name (2)".
// Files are replaced whole (QSaveFile), never half written.
StoreOutcome StoreUserPreset(Preset preset, const std::string& ownPath, const std::string& folder,
                             const Catalogue& catalogue, const AskTaken& ask);

// The commands on the user's presets (the "My Presets" group of the format menu, Save as
// New Preset and Edit Preset), without a display. They work on Catalogue::Instance()
// and the files of UserPresetFolder(), put what they must ask to the user through an
// Ask callback, and hand back what came of them for the window to show.

// Something a command asks (or tells) the user before it can go on.
struct Question {
    enum class Kind {
        Message,   // a box with the OK button only; the answer is not read
        Choice,    // a box with `buttons`; the answer is the index of the one chosen
        YesNo,     // a Yes/No question; the answer is 0 for Yes
        Text,      // a line of text, starting from `value`; the answer is 0 with the text
        SaveFile,  // where to write a file: `text` is the dialog's title, `value` the
                   // suggested path, `filter` the file types; the answer is 0 with the path
    };
    Kind kind = Kind::Message;
    std::string text;
    std::string caption;  // empty: the application title
    std::vector<std::string> buttons;
    std::string value;
    std::string filter;
};

struct Answer {
    int choice = -1;    // -1: cancelled, No, or the box closed without a button
    std::string value;  // Text and SaveFile: what the user gave
};

using Ask = std::function<Answer(const Question&)>;

// What a command came to.
struct CommandOutcome {
    bool ok = false;
    bool cancelled = false;  // the user stopped it at a question (or there was nothing to do)
    std::string said;        // to tell the user afterwards, in a box with OK only; empty: nothing
    std::string path;        // the file it wrote
    bool reload = false;     // the user's preset files changed: read them again
    std::string choose;      // the file whose preset becomes the choice; empty: the choice stays on its file
};

// The file types of the open and save dialogs for preset files.
inline constexpr const char* kPresetFileFilter = "Preset Files|*.json|All Files|*.*||";
// The same with the names in the window's language.
std::string PresetFileFilter();

// `name`, or the first "name (2)", "name (3)", ... that no preset of the catalogue has.
std::string FreeCatalogueName(const std::string& name);

// A preset file goes to the presets, never into the list of sources.
bool IsPresetFileName(const std::string& path);

// Asks, when a preset's name is taken, whether to replace the other preset or keep both
// (only keep both or cancel when a built-in preset has the name).
AskTaken TakenNameQuestion(const Ask& ask);

// The commands on the user preset `id` (Catalogue::kUserFirstId and up). An id that is
// no user preset does nothing (cancelled).
// A copy under the next free name ("Name (2)") in a file of its own.
CommandOutcome DuplicateUserPreset(int id);
// Asks for the new name (again, after saying why, while it cannot be used); a name
// another preset has is asked about. The preset keeps its file.
CommandOutcome RenameUserPreset(int id, const Ask& ask);
// Asks where to write a copy, suggesting `folder`; a file that is there stays as it is.
CommandOutcome ExportUserPreset(int id, const std::string& folder, const Ask& ask);
// Asks first; removes only that preset's file.
CommandOutcome RemoveUserPreset(int id, const Ask& ask);

// Imports preset files: each is read and checked, and kept under the user's presets (a
// taken name is asked about); the files themselves are only read. The last one imported
// becomes the choice; the files refused are named with their reasons.
CommandOutcome ImportPresetFiles(const std::vector<std::string>& paths, const Ask& ask);

// Keeps the editor's preset: in `ownPath` when editing a user preset, else as a new one.
// Cancelled when the user would not give up a taken name (back to the editor).
CommandOutcome SaveEditedPreset(const Preset& preset, const std::string& ownPath, const Ask& ask);

// Reads the user's presets again. The preset now in the file `keep`, or null when that
// file holds none (or `keep` is empty).
const Preset* ReloadUserPresets(const std::string& keep);

// The user's presets as the "My Presets" group lists them: by name, as people look for
// them (the catalogue keeps them by file name).
std::vector<const Preset*> UserPresetsByName();
// The title of a menu that holds the user's presets from `first` to `last` ("Aa - Cz"),
// each name cut to 24 characters.
std::string PresetRangeTitle(const std::string& first, const std::string& last);
// The item that opens RefusedPresetsText for `count` files ("1 Preset File Not Loaded...").
std::string RefusedPresetsItemText(size_t count);

// The box that names the user's preset files that were not loaded, each with its reason;
// a long list is cut so that it fits on the screen.
std::string RefusedPresetsText(const std::vector<std::string>& problems);

}  // namespace profiles
