#pragma once

#include <string>
#include <vector>

namespace profiles {

// One group of the format menu: its items (command ids, in menu order), then its
// sub-groups.
struct FormatMenuGroup {
    std::string title;
    std::vector<int> commands;
    std::vector<FormatMenuGroup> subGroups;
};

// The built-in presets' groups of the format menu in menu order: 15 groups, 11
// sub-groups, 124 items. The catalogue adds its own groups after them.
const std::vector<FormatMenuGroup>& FormatMenuGroups();

// The text of a web item, whose group already says where it goes ("Common FLV (.flv)"
// under "YouTube"); empty for every other item, which shows the preset's name.
std::string FormatMenuItemText(int command);

// A long list cut into menus that each fit on a screen: a leaf holds the items
// [first, end) of the list; a menu of parts holds at most `most` submenus, and so on up,
// so no menu has more than `most` rows however long the list is.
struct MenuSlice {
    size_t first = 0;
    size_t end = 0;
    std::vector<MenuSlice> parts;  // empty: the items themselves
};
MenuSlice SliceIntoMenus(size_t count, size_t most);

}  // namespace profiles
