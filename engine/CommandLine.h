// The engine's view of an FFmpeg-style argument vector: options are attached to the
// file that follows them ("-i PATH" makes an input, a bare word is the output).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cfengine {

struct Option {
    std::string name;       // without the leading '-', e.g. "vcodec", "c:a", "an"
    bool hasValue = false;  // false for flags such as -an, -vn, -shortest
    std::string value;
};

struct InputSpec {
    std::vector<Option> options;  // the options written before this "-i"
    std::string path;             // exactly as given
};

struct CommandLine {
    std::vector<InputSpec> inputs;
    std::vector<Option> outputOptions;  // the options written before the output path
    std::string outputPath;
};

// True for the options of ffmpeg's own command line that take no value.
bool IsFlagOption(const std::string& name);

// Splits nothing: every element of args is one argument, as ffmpeg would see it.
// Returns false with a one-line reason when the vector does not describe exactly one
// output file fed by at least one input.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error);

// The stream type an option name addresses through its specifier ("c:a" -> 'a',
// "b:v:0" -> 'v'), or 0 when it has none.
char StreamTypeOf(const std::string& name);

// The option name without its stream specifier ("c:a" -> "c").
std::string BaseName(const std::string& name);

// The value of the last option in the list whose name is one of names, if any.
std::optional<std::string> LastValue(const std::vector<Option>& options,
                                     std::initializer_list<const char*> names);
bool HasOption(const std::vector<Option>& options, std::initializer_list<const char*> names);

}  // namespace cfengine
