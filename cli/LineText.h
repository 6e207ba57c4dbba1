#pragma once

#include <string>

namespace cli {

// What may stand in a line that clipforge-cli prints, besides ordinary characters.
enum class Shown {
    Name,        // a file name: control characters escaped, and the backslash as "\\"
    QuotedName,  // a file name between double quotes: also the quote itself as "\""
    Text,        // a message (the engine's own lines come escaped): control characters only
};

// The text as one safe line: line breaks, tabs, escape and other control characters
// (C1 ones too) and bytes that are not UTF-8 become "\n", "\t", "\e", "\xNN", so a name
// can neither forge a line nor send a control sequence to the terminal.
std::string ForLine(const std::string& text, Shown kind);

}  // namespace cli
