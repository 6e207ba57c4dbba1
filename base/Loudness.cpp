/*
 * Converts between loudness words and numbers. One table serves both directions, so a name
 * LoudnessText gives is one ParseLoudness accepts.
 */
#include "base/Loudness.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace app {

const std::vector<LoudnessTarget>& LoudnessTargets()
{
    static const std::vector<LoudnessTarget> targets = {
        {"broadcast", -23},  // EBU R128
        {"podcast", -16},    // podcasts and streaming
        {"music", -14},      // music services
    };
    return targets;
}

bool ParseLoudness(const std::string& text, double& lufs, std::string& reason)
{
    for (const LoudnessTarget& t : LoudnessTargets())
        if (text == t.name) {
            lufs = t.lufs;
            return true;
        }
    std::istringstream in(text);
    // The classic locale keeps '.' as the decimal point whatever locale the program runs in.
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    // Without the eof() test "-18 LUFS" would pass as -18, since reading stops at the space.
    if (in.fail() || !in.eof() || !std::isfinite(value) || value < kQuietestLoudness || value > kLoudestLoudness) {
        reason = "a loudness is broadcast (-23 LUFS), podcast (-16), music (-14) or a number of LUFS from -70 to -5";
        return false;
    }
    lufs = value;
    return true;
}

std::string LoudnessText(double lufs)
{
    // -14 gives "music", -14.5 matches no target and gives "-14.5".
    for (const LoudnessTarget& t : LoudnessTargets())
        if (t.lufs == lufs)
            return t.name;
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << lufs;
    return text.str();
}

}  // namespace app
