/*
 * Turns typed times into seconds, judges a range against a file's length and words the result for
 * people and for the engine. A range is meant to pass TrimRefusal before ClampTrim, which deals
 * with the one excess that is not refused, an end past the file's end. A negative end stands for
 * the file's end, and a duration of 0 for a length not known.
 */
#include "sources/Trim.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <sstream>

#include "base/CoreText.h"

namespace {

// A number of the C locale, the whole text; false when it is not one.
bool ReadNumber(const std::string& text, double& value)
{
    // Keeps out what the stream would accept or skip: "1e5" for its letter, " 5" for its leading
    // space.
    if (text.empty() || text.find_first_not_of("0123456789.-+") != std::string::npos)
        return false;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    in >> value;
    // fail() has to be asked before peek(), which sets the fail bit on a stream already at its
    // end. The peek refuses leftovers: "1.2.3" stops at the second dot.
    return !in.fail() && in.peek() == std::char_traits<char>::eof() && std::isfinite(value);
}

std::string ClockText(double seconds)
{
    // Rounded to tenths before it is split, so that a carry reaches the minutes: 59.96 becomes 600
    // tenths and "1:00", not "0:60".
    const long tenths = std::lround(seconds * 10);
    const long whole = tenths / 10;
    char text[48];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    std::string shown = text;
    if (tenths % 10 != 0)
        shown += "." + std::to_string(tenths % 10);
    return shown;
}

// Seconds as a message shows them: "12.500".
std::string SecondsShown(double seconds)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

}  // namespace

bool ParseTrimTime(const std::string& text, double& seconds)
{
    // Up to three fields: hours, minutes and seconds, the last with a fraction.
    double fields[3] = {0, 0, 0};
    int count = 0;
    size_t from = 0;
    while (true) {
        const size_t colon = text.find(':', from);
        const std::string part = text.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        // The count is tested first, so a fourth field never indexes past the array. An empty
        // field, as in ":30" or "1:", fails in ReadNumber.
        if (count == 3 || !ReadNumber(part, fields[count]))
            return false;
        ++count;
        if (colon == std::string::npos)
            break;
        from = colon + 1;
    }
    // The first field has no upper limit, so "90:00" is 5400 seconds. A lone number skips these
    // checks.
    if (count > 1) {
        // A clock: whole hours and minutes, minutes and seconds under 60, nothing negative.
        for (int i = 0; i < count; ++i)
            if (fields[i] < 0 || (i < count - 1 && fields[i] != std::floor(fields[i])) || (i > 0 && fields[i] >= 60))
                return false;
    }
    seconds = 0;
    // Each step moves the sum up one unit: "1:02:03.5" goes 1, 62, 3723.5.
    for (int i = 0; i < count; ++i)
        seconds = seconds * 60 + fields[i];
    return true;
}

std::string TrimRefusal(const TrimRange& trim, double duration)
{
    if (trim.start < 0)
        return CoreText(QT_TRANSLATE_NOOP("Core", "the start (%1) is before the file's beginning"), {SecondsShown(trim.start)});
    if (trim.end >= 0 && trim.end <= trim.start)
        return CoreText(QT_TRANSLATE_NOOP("Core", "the end (%1) is not after the start (%2)"),
                        {SecondsShown(trim.end), SecondsShown(trim.start)});
    if (duration > 0 && trim.start >= duration)
        return CoreText(QT_TRANSLATE_NOOP("Core", "the start (%1) is at or past the file's end (%2)"),
                        {SecondsShown(trim.start), SecondsShown(duration)});
    return {};
}

TrimRange ClampTrim(const TrimRange& trim, double duration, std::string* note)
{
    TrimRange clamped = trim;
    if (duration > 0 && trim.end > duration) {
        // Left open rather than set to `duration`. `note` is written in this case alone, so a
        // caller's old text stays otherwise.
        clamped.end = -1;
        if (note)
            *note = CoreText(QT_TRANSLATE_NOOP("Core", "the end (%1) is past the file's end: it ends at %2"),
                             {SecondsShown(trim.end), SecondsShown(duration)});
    }
    return clamped;
}

double TrimmedSeconds(const TrimRange& trim, double duration)
{
    if (duration <= 0)
        return trim.end >= 0 ? std::max(0.0, trim.end - std::max(0.0, trim.start)) : 0;
    // From 15 to 30 in a file of 20 seconds gives 5.
    const double end = trim.end >= 0 ? std::min(trim.end, duration) : duration;
    return std::max(0.0, end - std::max(0.0, trim.start));
}

std::string TrimText(const TrimRange& trim, double duration)
{
    const double end = trim.end >= 0 ? trim.end : duration;
    return ClockText(std::max(0.0, trim.start)) + "\u2013" + (end > 0 ? ClockText(end) : CoreText(QT_TRANSLATE_NOOP("Core", "end")));
}

std::string TrimArgument(double seconds)
{
    std::ostringstream text;
    // Under a global locale with a decimal comma the text would otherwise read "12,500".
    text.imbue(std::locale::classic());
    text.setf(std::ios::fixed);
    text.precision(6);
    text << seconds;
    // Milliseconds at least, more only where the time has them.
    std::string shown = text.str();
    // Stops once three decimals are left: "12.500000" becomes "12.500", while "12.345600" keeps
    // "12.3456".
    while (shown.size() > 4 && shown.back() == '0' && shown[shown.size() - 4] != '.')
        shown.pop_back();
    return shown;
}
