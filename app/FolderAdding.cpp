/*
 * Builds the menu for adding folders, keeps the chosen kind of files in the shared settings and
 * tells results in a notice over the owner. The settings hold the truth about the kind: the check
 * marks are set from them each time a menu is about to show. A new kind goes into the settings
 * first and is then saved.
 */
#include "app/FolderAdding.h"

#include <QActionGroup>
#include <QEvent>
#include <QMenu>
#include <QWidget>

#include "app/ShownText.h"
#include "base/PathServices.h"
#include "base/SettingsFile.h"
#include "controls/NoticeLine.h"
#include "platform/Shell.h"

namespace {

// One index serves this array, the texts in the constructor and kindActions, so all three must
// keep the same order.
constexpr app::MediaKinds kKindsInMenu[] = {app::MediaKinds::All, app::MediaKinds::Video, app::MediaKinds::Audio};

}  // namespace

FolderAdding::FolderAdding(QWidget& owner, app::FolderSettings& settings, platform::IShell& shell,
                           std::function<QRect()> area)
    : QObject(&owner), settings(settings), shell(shell), area(std::move(area)), menu(new QMenu(&owner)),
      notice(new NoticeLine(&owner))
{
    connect(menu->addAction(tr(kAddFolderText)), &QAction::triggered, this, &FolderAdding::addFolderRequested);
    menu->addSeparator();
    auto* group = new QActionGroup(menu);
    const char* const texts[] = {kAllKindsText, kVideoText, kAudioText};
    for (int i = 0; i < 3; ++i) {
        QAction* action = menu->addAction(tr(texts[i]));
        action->setCheckable(true);
        group->addAction(action);
        const app::MediaKinds kinds = kKindsInMenu[i];
        // triggered is sent for a user's choice but not by setChecked, so ShowChecked does not
        // lead back into SetKinds.
        connect(action, &QAction::triggered, this, [this, kinds] { SetKinds(kinds); });
        kindActions[i] = action;
    }
    // The settings are read after the window is made: the marks follow at each showing.
    connect(menu, &QMenu::aboutToShow, this, &FolderAdding::ShowChecked);
    // The parameter of the same name has been moved from by now, so the member must be called.
    notice->SetArea(this->area());
    owner.installEventFilter(this);
}

QAction* FolderAdding::KindAction(app::MediaKinds kinds) const
{
    for (int i = 0; i < 3; ++i)
        if (kKindsInMenu[i] == kinds)
            return kindActions[i];
    return nullptr;
}

void FolderAdding::AddTo(QMenu& into)
{
    ShowChecked();
    // Both menus share the same actions, so a choice works alike in either. The aboutToShow of
    // `menu` does not fire when `into` opens, which is why the marks are set here first.
    into.addActions(menu->actions());
}

void FolderAdding::ShowChecked()
{
    KindAction(settings.kinds)->setChecked(true);
}

std::string FolderAdding::ChooseFolder()
{
    std::string folder = app::GetVideosFolder();
    if (!shell.ChooseFolder(ShownText(tr(kChooserTitle)), folder) || folder.empty())
        return std::string();
    return folder;
}

void FolderAdding::SetKinds(app::MediaKinds kinds)
{
    ShowChecked();
    if (kinds == settings.kinds)
        return;
    settings.kinds = kinds;
    ShowChecked();
    platform::Notices said;
    std::string problem;
    // A failed save does not undo the choice. The problem and the texts of the notices are joined
    // by single spaces: "a", then "b" and "c", give "a b c".
    if (!app::SaveSettings(settings, said, &problem)) {
        for (const platform::Notice& one : said)
            problem += (problem.empty() ? "" : " ") + one.text;
        notice->ShowNotice(tr(kNotRememberedText) + QString::fromLocal8Bit(problem.c_str()), NoticeLine::Tone::Failed);
    }
}

void FolderAdding::FoldersRead(int added, int skipped, int unreadable)
{
    QString text = tr(kReadText).arg(added).arg(skipped);
    if (unreadable > 0)
        text += tr(kUnreadableText).arg(unreadable);
    notice->SetArea(area());
    notice->ShowNotice(text, unreadable > 0 ? NoticeLine::Tone::Failed : NoticeLine::Tone::Done);
}

bool FolderAdding::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize)
        notice->SetArea(area());
    // The base returns false, so the owner still gets its resize event.
    return QObject::eventFilter(watched, event);
}
