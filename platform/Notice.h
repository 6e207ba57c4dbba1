#pragma once

#include <string>
#include <vector>

namespace platform {

// A message for the user as data: what core code has to say, handed back to its caller.
// The window shows each in a box with the OK button only (an empty caption shows the
// application title); the CLI prints it.
struct Notice {
    std::string text;
    std::string caption;
    bool operator==(const Notice& other) const { return text == other.text && caption == other.caption; }
};
using Notices = std::vector<Notice>;

}  // namespace platform
