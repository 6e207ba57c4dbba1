#pragma once

#include <string>

// printf-style formatting that always uses the C locale's number notation (full stop as
// decimal point), whatever locale the program runs in: engine options and the size and
// time texts must not change with the user's locale.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
