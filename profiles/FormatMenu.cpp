/*
 * Holds the fixed tree of format menu groups with their command ids, the few item texts that
 * differ from the preset's name, and a helper that splits a long list into nested menus. The tree
 * is built once and handed out by reference; the catalogue copies it and uses it to place the
 * built-in presets.
 */
#include "profiles/FormatMenu.h"

#include <QtGlobal>
#include <algorithm>

namespace profiles {
namespace {

// Both ends are included: Range(32802, 32804) gives three commands.
std::vector<int> Range(int first, int last)
{
    std::vector<int> commands;
    for (int command = first; command <= last; ++command)
        commands.push_back(command);
    return commands;
}

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

const std::vector<FormatMenuGroup>& FormatMenuGroups()
{
    static const std::vector<FormatMenuGroup> groups = {
        {"iPod", {32794, 32795}, {}},
        {"iPhone", Range(32798, 32801), {}},
        {"iPad", Range(32802, 32804), {}},
        {"PSP / Playstation", {32805, 32806}, {}},
        {QT_TRANSLATE_NOOP("Core", "Mobile Device"),
         {32807, 32808},
         {
             {"Nokia", Range(32810, 32815), {}},
             {"Sony Ericsson", Range(32817, 32822), {}},
             {"Samsung", Range(32824, 32829), {}},
             {"Motorola", Range(32834, 32838), {}},
             {"LG", Range(32839, 32844), {}},
             {"BlackBerry", Join(Range(32845, 32848), {32852}), {}},
             {"Google Phone", Range(32849, 32851), {}},
         }},
        {"DVD, VCD, SVCD", Range(32857, 32862), {}},
        {QT_TRANSLATE_NOOP("Core", "HD Video"), Range(32864, 32870), {}},
        {"DV", Range(32903, 32906), {}},
        {"Zune/Xbox 360", Range(32911, 32916), {}},
        {QT_TRANSLATE_NOOP("Core", "Web"), {}, {{"YouTube", {32898, 32899, 32900}, {}}, {"Facebook", {32901}, {}}}},
        {"Apple TV", {32908, 32909}, {}},
        {QT_TRANSLATE_NOOP("Core", "Portable Media Player"), {}, {{"Archos", Range(32919, 32930), {}}, {"Creative Zen", Range(32932, 32936), {}}}},
        {QT_TRANSLATE_NOOP("Core", "Flash Video"), Range(32938, 32941), {}},
        {QT_TRANSLATE_NOOP("Core", "Common Video"), Range(32871, 32882), {}},
        {QT_TRANSLATE_NOOP("Core", "Common Audio"), Range(32883, 32894), {}},
    };
    return groups;
}

// An empty result means the item has no text of its own, and Catalogue::MenuItemText then shows
// the preset's name.
std::string FormatMenuItemText(int command)
{
    switch (command) {
    case 32898: return "Common FLV (.flv)";
    case 32899: return "HD Video (.flv)";
    case 32900:
    case 32901: return "MP4 Video (.mp4)";
    default: return {};
    }
}

// Returns the root of a tree of half-open index ranges. With 10 items and `most` 3, the leaves are
// 0-3, 3-6, 6-9 and 9-10; the next level is 0-9 and 9-10, and the root 0-10 holds those two.
MenuSlice SliceIntoMenus(size_t count, size_t most)
{
    // With 1 a level would never get shorter and with 0 the loops would not advance, so neither
    // would end.
    most = std::max<size_t>(2, most);
    // The items in leaves of at most `most`, then the leaves gathered `most` at a time
    // until one menu holds them all.
    std::vector<MenuSlice> level;
    // The test for an empty level yields one empty slice when `count` is 0, so front() below has
    // something to return.
    for (size_t first = 0; first < count || level.empty(); first += most)
        level.push_back({first, std::min(count, first + most), {}});
    while (level.size() > 1) {
        std::vector<MenuSlice> up;
        for (size_t i = 0; i < level.size(); i += most) {
            // A group runs from its first child's start to its last child's end; min() covers a
            // last group with fewer children.
            MenuSlice group{level[i].first, level[std::min(level.size(), i + most) - 1].end, {}};
            group.parts.assign(level.begin() + static_cast<std::ptrdiff_t>(i),
                               level.begin() + static_cast<std::ptrdiff_t>(std::min(level.size(), i + most)));
            up.push_back(std::move(group));
        }
        level = std::move(up);
    }
    return level.front();
}

}  // namespace profiles
