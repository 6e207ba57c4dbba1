#pragma once

#include <string>
#include <vector>

namespace app {

// The loudnesses offered by name (EBU R128 integrated loudness, LUFS).
struct LoudnessTarget {
    const char* name;  // as the CLI takes it and the settings keep it
    double lufs;
};
const std::vector<LoudnessTarget>& LoudnessTargets();

// The lowest and highest loudness the engine can bring a sound to.
inline constexpr double kQuietestLoudness = -70;
inline constexpr double kLoudestLoudness = -5;

// "broadcast", "podcast", "music" or a number of LUFS from -70 to -5 ("-18", "-20.5").
// False with the reason otherwise.
bool ParseLoudness(const std::string& text, double& lufs, std::string& reason);

// The words ParseLoudness reads back: the target's name, else the number ("-18.5").
std::string LoudnessText(double lufs);

}  // namespace app
