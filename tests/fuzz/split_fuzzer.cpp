// Feeds arbitrary text to the engine argument splitter and checks what it promises:
// quotes never survive, blanks only inside quoted runs, and arguments that are quoted
// and joined again split back into themselves.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "conversion/EngineArguments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> arguments = SplitEngineArguments(text);
    const bool hasQuote = text.find('"') != std::string::npos;
    std::string joined;
    for (const std::string& argument : arguments) {
        if (argument.find('"') != std::string::npos)
            std::abort();
        if (!hasQuote && (argument.empty() || argument.find_first_of(" \t") != std::string::npos))
            std::abort();
        joined += "\"" + argument + "\" ";
    }
    if (SplitEngineArguments(joined) != arguments)
        std::abort();
    return 0;
}
