#pragma once

#include <string>

// The part of a file to convert: from `start` to `end`, in seconds of the file. A value
// of a plain file: the whole of it.
struct TrimRange {
    double start = 0;  // seconds skipped at the beginning
    double end = -1;   // where the part ends; negative: at the file's end

    bool IsSet() const { return start > 0 || end >= 0; }
    bool operator==(const TrimRange& other) const { return start == other.start && end == other.end; }
    bool operator!=(const TrimRange& other) const { return !(*this == other); }
};

// "12.5", "90", "1:30" or "00:01:30.500" in seconds. False when the text is none of them
// (a negative number is read, so that the range can refuse it with its reason).
bool ParseTrimTime(const std::string& text, double& seconds);

// Why the range cannot be converted from a file of `duration` seconds (0: not known):
// a negative start, an end at or before the start, a start at or past the file's end.
// Empty when it can.
std::string TrimRefusal(const TrimRange& trim, double duration);

// The range as it is converted from a file of `duration` seconds: an end past the
// file's end is taken back to it, and `note` (when given) says so; otherwise unchanged.
TrimRange ClampTrim(const TrimRange& trim, double duration, std::string* note = nullptr);

// The seconds converted of a file of `duration` seconds (0: not known, then the
// range's own length when it has an end, else 0).
double TrimmedSeconds(const TrimRange& trim, double duration);

// "0:10–0:25" (minutes and seconds, tenths when the time has them; hours when needed),
// an open end shown as the file's end when `duration` is known.
std::string TrimText(const TrimRange& trim, double duration);

// The time as the engine's command line takes it: "12.500".
std::string TrimArgument(double seconds);
