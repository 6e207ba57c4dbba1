#pragma once

#include <string>
#include <vector>

namespace profiles {

// A preset's engine options come from files people share, so they are checked against
// what an encoder and a muxer need and nothing else: no inputs or outputs, no devices,
// nothing that reads or writes a file of its own.

// Which part of the arguments an option belongs to.
enum class OptionKind {
    Video,  // left out, with its value, for a source without pictures
    Rate,   // the video's rate control (left out too, and replaced when fitting a size)
    Other,  // sound and container
};

// One option and its value ("" for a flag such as -vn).
struct PresetOption {
    std::string name;
    std::string value;
    bool hasValue = true;
    OptionKind kind = OptionKind::Other;
};

inline constexpr size_t kMaxPresetOptions = 200;         // arguments in one preset
inline constexpr size_t kMaxPresetArgumentBytes = 4096;  // one argument

// Splits `arguments` into options and checks each one. False with a reason that names
// the refused option, or the argument that is no option.
bool ParsePresetOptions(const std::vector<std::string>& arguments, std::vector<PresetOption>& options,
                        std::string& reason);

// Whether the output of a preset with these options and this extension is one file: the
// muxer ffmpeg takes (from -f, else from the extension, as ffmpeg guesses it) must be one
// that writes a single file (not HLS, DASH or a picture sequence). False with a reason.
bool WritesOneFile(const std::string& extension, const std::vector<PresetOption>& options, std::string& reason);

// Whether a preset's filter graph may hold the filter `filter` and, when `option` is not
// empty, set that option of it (by the name ffmpeg's option table gives it).
bool PresetFilterAllowed(const std::string& filter, const std::string& option);

}  // namespace profiles
