/*
 * Builds the menu of the user's presets and carries out its commands. AddTo gives most actions of
 * a preset a command made of a base for the task and the preset's index; OnCommand splits it again
 * and calls the matching profiles function. Such a function puts its questions through the
 * callback from Asker and returns an outcome, which Show turns into a reload, a new choice and a
 * message. The editor works on a copy of the session's selected preset and goes through the same
 * two steps when it saves.
 */
#include "app/UserPresetMenu.h"

#include <QCoreApplication>
#include <QMenu>
#include <QString>
#include <functional>

#include "app/PresetEditor.h"
#include "app/ShownText.h"
#include "base/PathServices.h"
#include "conversion/Session.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "profiles/Catalogue.h"
#include "profiles/FormatMenu.h"

namespace {

// Rows of one menu of the user's presets; more go into submenus.
constexpr size_t kPresetsPerMenu = 25;

}  // namespace

UserPresetMenu::UserPresetMenu(QWidget& window, Session& session, platform::IMessages& messages,
                               platform::IShell& shell, std::function<void(const profiles::Preset&)> choose,
                               std::function<const MediaFile*()> shownSource)
    : window(window),
      session(session),
      messages(messages),
      shell(shell),
      choose(std::move(choose)),
      shownSource(std::move(shownSource))
{
}

UserPresetMenu::~UserPresetMenu() = default;

void UserPresetMenu::AddTo(QMenu& menu) const
{
    using profiles::Catalogue;
    QMenu& mine = *menu.addMenu(QCoreApplication::translate("Core", Catalogue::kUserTitle));
    const std::vector<const profiles::Preset*> user = profiles::UserPresetsByName();
    const auto addPreset = [](QMenu& into, const profiles::Preset& p) {
        // The index comes from the preset's id, not from its place in `user`, which is sorted by
        // name. OnCommand relies on this to get the id back from the command. "Choose" differs: it
        // carries the preset's own menu command.
        const int index = p.id - Catalogue::kUserFirstId;
        QMenu& one = *into.addMenu(QString::fromUtf8(p.name));
        one.addAction(QCoreApplication::translate("UserPresetMenu", "Choose"))->setData(p.menu.command);
        one.addAction(QCoreApplication::translate("UserPresetMenu", "Edit..."))->setData(kUserEditCommand + index);
        one.addAction(QCoreApplication::translate("UserPresetMenu", "Duplicate"))->setData(kUserDuplicateCommand + index);
        one.addAction(QCoreApplication::translate("UserPresetMenu", "Rename..."))->setData(kUserRenameCommand + index);
        one.addAction(QCoreApplication::translate("UserPresetMenu", "Export..."))->setData(kUserExportCommand + index);
        one.addSeparator();
        one.addAction(QCoreApplication::translate("UserPresetMenu", "Delete..."))->setData(kUserDeleteCommand + index);
    };
    // Many presets go into menus of a screenful each ("Aa - Cz"), nested as deep as needed,
    // so that every one and Import stay in reach.
    const std::function<void(QMenu&, const profiles::MenuSlice&)> add = [&](QMenu& into,
                                                                             const profiles::MenuSlice& slice) {
        // A slice without parts is a leaf: it covers the presets from `first` up to but not
        // including `end`, and an empty range adds no rows.
        if (slice.parts.empty()) {
            for (size_t i = slice.first; i < slice.end; ++i)
                addPreset(into, *user[i]);
            return;
        }
        // `add` calls itself here, which is why it is a std::function: a lambda held by auto could
        // not name itself. The title is made from the first and last names of the part, the last
        // being at end - 1.
        for (const profiles::MenuSlice& part : slice.parts)
            add(*into.addMenu(QString::fromUtf8(
                    profiles::PresetRangeTitle(user[part.first]->name, user[part.end - 1]->name))),
                part);
    };
    add(mine, profiles::SliceIntoMenus(user.size(), kPresetsPerMenu));
    // Without presets there is nothing to set apart, and Import is the first row.
    if (!mine.isEmpty())
        mine.addSeparator();
    mine.addAction(QCoreApplication::translate("UserPresetMenu", "Import Preset..."))->setData(kImportPresetCommand);
    // The item is there only while some preset files are refused; its text is made from their
    // number.
    if (const size_t refused = Catalogue::Instance().UserPresetProblems().size())
        mine.addAction(QString::fromStdString(profiles::RefusedPresetsItemText(refused)))->setData(kRefusedPresetsCommand);
    menu.addSeparator();
    menu.addAction(QCoreApplication::translate("UserPresetMenu", "Save as New Preset..."))->setData(kSaveAsNewPresetCommand);
    QAction* edit = menu.addAction(QCoreApplication::translate("UserPresetMenu", "Edit Preset..."));
    edit->setData(kEditPresetCommand);
    // The presets that come with the program are kept as they are: a change is a new preset.
    edit->setEnabled(!session.ChosenUserPath().empty());
}

// True means that the command belongs to this menu, even when the user cancelled or the preset was
// not found; false leaves it to the caller.
bool UserPresetMenu::OnCommand(int command)
{
    using profiles::Catalogue;
    switch (command) {
    case kImportPresetCommand:
        Import(shell.OpenFiles(ShownText(QCoreApplication::translate("UserPresetMenu", "Import Preset")), app::GetVideosFolder(), profiles::PresetFileFilter()));
        return true;
    case kSaveAsNewPresetCommand: OpenEditor(false); return true;
    case kRefusedPresetsCommand:
        messages.ShowMessage(profiles::RefusedPresetsText(Catalogue::Instance().UserPresetProblems()), "");
        return true;
    case kEditPresetCommand:
        if (!session.ChosenUserPath().empty())
            OpenEditor(true);
        return true;
    }
    // Each base owns kMaxUserPresets commands in a row, so the ranges must not overlap, or the
    // later base in this list would win. 0 stands for no match. For example, kUserRenameCommand +
    // 2 finds the base kUserRenameCommand and the id kUserFirstId + 2.
    int base = 0;
    for (int b : {kUserEditCommand, kUserDuplicateCommand, kUserRenameCommand, kUserExportCommand, kUserDeleteCommand})
        if (command >= b && command < b + Catalogue::kMaxUserPresets)
            base = b;
    if (base == 0)
        return false;
    const int id = Catalogue::kUserFirstId + command - base;
    switch (base) {
    case kUserEditCommand:
        // OpenEditor takes its preset and path from the session, not from an argument, so the
        // preset is chosen before the editor opens. An id that is no longer in the catalogue does
        // nothing.
        if (const profiles::Preset* found = Catalogue::Instance().Find(id)) {
            choose(*found);
            OpenEditor(true);
        }
        break;
    case kUserDuplicateCommand: Show(profiles::DuplicateUserPreset(id)); break;
    case kUserRenameCommand: Show(profiles::RenameUserPreset(id, Asker())); break;
    case kUserExportCommand: Show(profiles::ExportUserPreset(id, app::GetVideosFolder(), Asker())); break;
    case kUserDeleteCommand: Show(profiles::RemoveUserPreset(id, Asker())); break;
    }
    return true;
}

void UserPresetMenu::OpenEditor(bool edit)
{
    // An empty path marks the result as a new preset; when editing, it is the path of the chosen
    // preset's own file.
    const std::string ownPath = edit ? session.ChosenUserPath() : std::string();
    profiles::Preset start = session.Profile().Selected();
    if (!edit)
        start.name = profiles::FreeCatalogueName(start.name);
    for (;;) {
        PresetEditor editor(&window, edit ? QCoreApplication::translate("UserPresetMenu", "Edit Preset")
                                 : QCoreApplication::translate("UserPresetMenu", "Save as New Preset"), start,
                            Encoders(), shownSource(), session.Folders().outputFolder);
        // Leaves without saving when the dialog is cancelled, and also when the accepted preset
        // does not pass Sound().
        if (editor.exec() != QDialog::Accepted || !editor.Current().Sound())
            return;
        // Taken over before the save, because the editor is built anew in each round and fills its
        // fields from `start`.
        start = editor.Current().preset;
        const profiles::CommandOutcome saved = profiles::SaveEditedPreset(start, ownPath, Asker());
        // A taken name the user would not give up: back to the editor, fields as they were.
        if (saved.cancelled)
            continue;
        Show(saved);
        return;
    }
}

void UserPresetMenu::Import(const std::vector<std::string>& paths)
{
    Show(profiles::ImportPresetFiles(paths, Asker()));
}

// Loaded when an editor is first opened and then kept, so later editors skip the search for ffmpeg
// and work with the same set.
const profiles::EncoderSet& UserPresetMenu::Encoders()
{
    if (!encoders)
        encoders = std::make_unique<profiles::EncoderSet>(
            profiles::LoadEncoders(profiles::FindFfmpegProgram(), profiles::CacheFolder()));
    return *encoders;
}

// The callback holds `this`, so it must not be used after this object is gone. It answers on the
// spot: each box or dialog returns before the answer does.
profiles::Ask UserPresetMenu::Asker()
{
    return [this](const profiles::Question& question) {
        using Kind = profiles::Question::Kind;
        profiles::Answer answer;
        bool given = false;
        switch (question.kind) {
        case Kind::Message: messages.ShowMessage(question.text, question.caption); break;
        case Kind::Choice: answer.choice = messages.AskChoice(question.text, question.caption, question.buttons); break;
        case Kind::YesNo:
            given = messages.AskYesNo(question.text, question.caption, platform::IMessages::Icon::Question);
            break;
        case Kind::Text:
            // The box gets the proposed text in answer.value and puts the user's text in the same
            // place.
            answer.value = question.value;
            given = messages.AskText(question.text, question.caption, answer.value);
            break;
        case Kind::SaveFile: given = shell.SaveFile(question.text, question.value, question.filter, answer.value); break;
        }
        // A Choice keeps the number its box returned. For the other kinds 0 means yes or accepted
        // and -1 means no or cancelled; a Message has nothing to accept, so it ends as -1.
        if (question.kind != Kind::Choice)
            answer.choice = given ? 0 : -1;
        return answer;
    };
}

void UserPresetMenu::Show(const profiles::CommandOutcome& outcome)
{
    if (outcome.reload) {
        // The choice stays on the same file, unless the command chose another.
        const std::string keep = outcome.choose.empty() ? session.ChosenUserPath() : outcome.choose;
        // `choose` runs even when the same file stays chosen, so that the choice follows the
        // preset as just reloaded.
        if (const profiles::Preset* kept = profiles::ReloadUserPresets(keep))
            choose(*kept);
        else
            // The chosen preset's file is gone: the choice stays as it was, as a preset of its own.
            session.ForgetUserPath();
    }
    // An outcome without text, such as a plain success, shows no box. The message comes after the
    // reload, so the presets are up to date while it is open.
    if (!outcome.said.empty())
        messages.ShowMessage(outcome.said, "");
}
