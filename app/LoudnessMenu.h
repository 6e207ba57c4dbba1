#pragma once

#include "base/SettingsFile.h"
#include "platform/Notice.h"

class QMenu;

// The "Loudness" menu after the presets' groups in the format menu: the level of the sound as it comes,
// or one of the named targets (base/Loudness.h) that every conversion brings it to. The
// choice is kept in settings.ini with the folders.
namespace loudnessmenu {

// "As It Comes", then one item per named target.
inline constexpr int kFirstCommand = 33070;

void AddTo(QMenu& menu, double current);
// Takes the choice of a command of the menu into `settings` and saves them, saying in
// `said` why they could not be; false for any other command.
bool OnCommand(int command, app::FolderSettings& settings, platform::Notices& said);

}  // namespace loudnessmenu
