#pragma once

#include <string>
#include <vector>

// Splits an engine argument text the way the engine's own command line is read:
// blanks and tabs separate arguments, a double quote starts or ends a quoted run in
// which blanks are kept, quotes themselves are dropped, and "" gives an empty argument.
std::vector<std::string> SplitEngineArguments(const std::string& text);
