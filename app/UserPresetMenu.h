#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "profiles/EncoderList.h"
#include "profiles/PresetCommands.h"
#include "sources/MediaFile.h"

class QMenu;
class QWidget;
class Session;

namespace platform {
class IMessages;
class IShell;
}

// The user's presets in the main window's format menu: the "My Presets" group (each
// preset a sub-menu of Choose, Edit, Duplicate, Rename, Export and Delete, then Import
// Preset), then Save as New Preset and Edit Preset. It asks the questions of the
// commands (profiles/PresetCommands) with the window's boxes and dialogs, and shows what
// came of them: the choice in the session follows the preset's file.
class UserPresetMenu {
public:
    // Each user preset's actions take its index among the user's presets
    // (id - Catalogue::kUserFirstId) added to their first command.
    static constexpr int kImportPresetCommand = 33060;
    static constexpr int kSaveAsNewPresetCommand = 33061;
    static constexpr int kEditPresetCommand = 33062;
    static constexpr int kRefusedPresetsCommand = 33063;  // names the preset files not loaded
    static constexpr int kUserEditCommand = 35001;
    static constexpr int kUserDuplicateCommand = 36001;
    static constexpr int kUserRenameCommand = 37001;
    static constexpr int kUserExportCommand = 38001;
    static constexpr int kUserDeleteCommand = 39001;

    // `choose` makes a preset the window's choice and shows it; `shownSource` is the
    // source the editor shows its figures for (none when the list is empty).
    UserPresetMenu(QWidget& window, Session& session, platform::IMessages& messages, platform::IShell& shell,
                   std::function<void(const profiles::Preset&)> choose,
                   std::function<const MediaFile*()> shownSource);
    ~UserPresetMenu();

    // Adds the group and the editor's items to the foot of `menu`.
    void AddTo(QMenu& menu) const;
    // Runs a command of those items; false for an id that is none of them.
    bool OnCommand(int command);

    // Opens the preset editor on the chosen preset; `edit` keeps the result in that user
    // preset's file, otherwise it becomes a new one. The chosen preset is then the result.
    void OpenEditor(bool edit);
    // Imports preset files; the refused ones are named with their reasons.
    void Import(const std::vector<std::string>& paths);
    // The encoders the editor offers (asked of ffmpeg on first use).
    const profiles::EncoderSet& Encoders();

private:
    profiles::Ask Asker();
    // The preset files read again, with the choice kept on its file (or put on the one the
    // command chose), then what the command said.
    void Show(const profiles::CommandOutcome& outcome);

    QWidget& window;
    Session& session;
    platform::IMessages& messages;
    platform::IShell& shell;
    std::function<void(const profiles::Preset&)> choose;
    std::function<const MediaFile*()> shownSource;
    std::unique_ptr<profiles::EncoderSet> encoders;
};
