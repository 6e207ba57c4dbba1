/*
 * Adds a submenu of loudness choices and takes the chosen command back into the settings. The two
 * functions share a numbering from kFirstCommand: 0 is no target and n is the target at n - 1, so
 * both rely on the order of app::LoudnessTargets().
 */
#include "app/LoudnessMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QMenu>

#include "base/Loudness.h"

namespace loudnessmenu {

void AddTo(QMenu& menu, double current)
{
    menu.addSeparator();
    QMenu& loudness = *menu.addMenu(QCoreApplication::translate("LoudnessMenu", "Loudness"));
    auto* group = new QActionGroup(&loudness);
    const auto add = [&](const QString& text, int command, bool checked) {
        QAction* item = loudness.addAction(text);
        item->setData(command);
        item->setCheckable(true);
        item->setChecked(checked);
        group->addAction(item);
    };
    // OnCommand stores 0 for this choice, so zero or above means no target.
    add(QCoreApplication::translate("LoudnessMenu", "As It Comes"), kFirstCommand, current >= 0);
    const QString names[] = {QCoreApplication::translate("LoudnessMenu", "Broadcast (%1 LUFS)"),
                             QCoreApplication::translate("LoudnessMenu", "Podcast and Streaming (%1 LUFS)"),
                             QCoreApplication::translate("LoudnessMenu", "Music (%1 LUFS)")};
    const auto& targets = app::LoudnessTargets();
    for (size_t i = 0; i < targets.size() && i < std::size(names); ++i)
        add(names[i].arg(targets[i].lufs), kFirstCommand + 1 + static_cast<int>(i), current == targets[i].lufs);
}

bool OnCommand(int command, app::FolderSettings& settings, platform::Notices& said)
{
    const auto& targets = app::LoudnessTargets();
    const int index = command - kFirstCommand;
    // An index equal to the size is the last target, as 0 is taken by "As It Comes": with three
    // targets, 33070 to 33073 are accepted.
    if (index < 0 || index > static_cast<int>(targets.size()))
        return false;
    settings.loudness = index == 0 ? 0 : targets[static_cast<size_t>(index - 1)].lufs;
    app::SaveSettings(settings, said);
    return true;
}

}  // namespace loudnessmenu
