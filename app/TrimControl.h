#pragma once

#include <string>

class SourceListModel;

// What the list's Set Start, Set End and Clear Trim items do, apart from the window:
// they set the range of one listed file from the preview's position.
class TrimControl {
public:
    explicit TrimControl(SourceListModel& list) : list(list) {}

    // The selected row (-1: none, or more than one); the file the preview has loaded and
    // its position in seconds (negative: none). Each returns what to tell the user: why
    // nothing was set, or that an end was taken back to the file's end; empty otherwise.
    std::string SetStart(int row, const std::string& playing, double position);
    std::string SetEnd(int row, const std::string& playing, double position);
    std::string Clear(int row);

private:
    std::string Set(int row, const std::string& playing, double position, bool start);

    SourceListModel& list;
};
