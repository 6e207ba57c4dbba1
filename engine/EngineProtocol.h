// What cfengine and the programs that run it agree on: its exit statuses and the forms
// of its own lines on standard error. The engine writes them; one reader in
// conversion/ turns them back into events. Depends on nothing but the standard library.
//
// Standard error carries ffmpeg's log unchanged, with the engine's own lines between:
// each starts on a fresh line with kLinePrefix and ends with "\n". Control characters
// in them are escaped, so a file name cannot forge a line.
//
//   cfengine: progress: DONE/TOTAL ms   how far the output got (DONE) of the source's
//                                       length (TOTAL, 0 when unknown), in whole
//                                       milliseconds; at most kProgressPerSecond a second
//   cfengine: warning: TEXT             the output is whole but something is worth saying
//                                       (a source cut short); the last line of a success
//   cfengine: error: TEXT               why the run failed; the last line of a failure
//   cfengine: TEXT                      anything else (the ffmpeg runs, notes): for logs
//
// A caller that has looked at the (one) input already hands the engine what it found in
// the environment variable kInputFactsVariable, so that the engine need not run ffmpeg
// to look at it again (InputFactsText). Facts whose size and time do not match the
// input as the engine finds it are ignored: the engine then looks itself.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace cfengine {

enum ExitCode {
    kExitOk = 0,
    kExitFailed = 1,         // the conversion failed; nothing is left at the output path
    kExitUsage = 2,          // the arguments do not describe a conversion
    kExitOutputExists = 3,   // something is at the output path; it was not touched
    kExitInputMissing = 4,   // an input file is missing or cannot be read
    kExitNoFfmpeg = 5,       // ffmpeg cannot be found or started
    // A stop by signal N exits with kExitSignalBase + N and leaves the partial output.
};
inline constexpr int kExitSignalBase = 128;

namespace protocol {

inline constexpr std::string_view kLinePrefix = "cfengine: ";
inline constexpr std::string_view kProgressTag = "progress: ";
inline constexpr std::string_view kWarningTag = "warning: ";
inline constexpr std::string_view kErrorTag = "error: ";
inline constexpr int kProgressPerSecond = 4;

// The text after kLinePrefix of a progress line.
inline std::string ProgressText(int64_t doneMs, int64_t totalMs)
{
    return std::string(kProgressTag) + std::to_string(doneMs < 0 ? 0 : doneMs) + "/" +
           std::to_string(totalMs < 0 ? 0 : totalMs) + " ms";
}

// Reads the text after kLinePrefix + kProgressTag ("DONE/TOTAL ms").
inline bool ParseProgressText(std::string_view text, int64_t& doneMs, int64_t& totalMs)
{
    const char* at = text.data();
    const char* end = text.data() + text.size();
    auto number = [&](int64_t& value) {
        const auto [next, error] = std::from_chars(at, end, value);
        if (error != std::errc() || next == at || value < 0)
            return false;
        at = next;
        return true;
    };
    if (!number(doneMs) || at == end || *at++ != '/' || !number(totalMs))
        return false;
    return std::string_view(at, static_cast<size_t>(end - at)) == " ms";
}

inline constexpr const char* kInputFactsVariable = "CFENGINE_INPUT_FACTS";

struct InputFacts {
    int64_t size = -1;   // of the file, bytes
    int64_t mtime = -1;  // its last change, whole seconds since 1970
    bool video = false;  // a real picture stream; cover art does not count
    bool audio = false;
    bool cover = false;  // a picture attached to the file (album art)
    int64_t ms = 0;      // its length in milliseconds; 0 when unknown
};

// "size=BYTES mtime=SECONDS video=0|1 audio=0|1 cover=0|1 ms=MILLISECONDS"
inline std::string InputFactsText(const InputFacts& f)
{
    return "size=" + std::to_string(f.size) + " mtime=" + std::to_string(f.mtime) + " video=" +
           (f.video ? "1" : "0") + " audio=" + (f.audio ? "1" : "0") + " cover=" + (f.cover ? "1" : "0") +
           " ms=" + std::to_string(f.ms);
}

// False unless the text holds exactly those six fields, in that order.
inline bool ParseInputFactsText(std::string_view text, InputFacts& f)
{
    const char* at = text.data();
    const char* end = text.data() + text.size();
    auto field = [&](std::string_view name, int64_t& value, bool last) {
        if (static_cast<size_t>(end - at) < name.size() + 1 || std::string_view(at, name.size()) != name ||
            at[name.size()] != '=')
            return false;
        at += name.size() + 1;
        const auto [next, error] = std::from_chars(at, end, value);
        if (error != std::errc() || next == at || value < 0)
            return false;
        at = next;
        if (last)
            return at == end;
        return at != end && *at++ == ' ';
    };
    auto flag = [&](std::string_view name, bool& value, bool last) {
        int64_t v = 0;
        if (!field(name, v, last) || v > 1)
            return false;
        value = v == 1;
        return true;
    };
    InputFacts read;
    if (!field("size", read.size, false) || !field("mtime", read.mtime, false) || !flag("video", read.video, false) ||
        !flag("audio", read.audio, false) || !flag("cover", read.cover, false) || !field("ms", read.ms, true))
        return false;
    f = read;
    return true;
}

}  // namespace protocol
}  // namespace cfengine
