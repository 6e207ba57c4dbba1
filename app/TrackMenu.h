#pragma once

#include <string>
#include <vector>

#include "profiles/StreamChoice.h"
#include "sources/MediaFile.h"

class QMenu;

// The choice of tracks in the format menu: which sound tracks (all, the default one, or
// those of a language one of the listed files has) and what of the subtitles.
struct TrackMenuItem {
    int command = 0;
    std::string text;  // as shown, translated
    bool checked = false;
    bool subtitles = false;  // an item of the subtitles' group, else of the sound's
};

// After the user presets' commands (Catalogue::kUserFirstCommand, UserPresetMenu).
inline constexpr int kTrackMenuFirstCommand = 40001;

// The items for the choice now and the listed files' sound languages, in menu order.
std::vector<TrackMenuItem> TrackMenuItems(const profiles::StreamChoice& choice, const std::vector<MediaFile>& files);
// Makes `command` the choice; false for a command that is none of these items.
bool ApplyTrackCommand(int command, const std::vector<MediaFile>& files, profiles::StreamChoice& choice);
// The "Tracks" sub-menu with the items, each action's data its command.
void AddTrackMenu(QMenu& menu, const profiles::StreamChoice& choice, const std::vector<MediaFile>& files);
