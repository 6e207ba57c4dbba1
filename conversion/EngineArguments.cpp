/*
 * Splits a text into arguments in one pass over its characters; a quote left open runs to the end
 * of the text.
 */
#include "conversion/EngineArguments.h"

std::vector<std::string> SplitEngineArguments(const std::string& text)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;  // something, even an empty quoted run, has been read
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            // A quote does not end the argument: a"b c"d gives the single argument ab cd.
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inArgument) {
                arguments.push_back(current);
                current.clear();
                inArgument = false;
            }
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.push_back(current);
    return arguments;
}
