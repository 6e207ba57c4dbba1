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

// The format menu's groups in menu order: 15 groups, 11 sub-groups, 124 items.
const std::vector<FormatMenuGroup>& FormatMenuGroups();

// The text of a menu item: the preset's display name, except for the web items, whose
// group already says where they go ("Common FLV (.flv)" under "YouTube").
std::string FormatMenuItemText(int command);

}  // namespace profiles
