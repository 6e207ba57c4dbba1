#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Process.h"

// What one engine line meant.
struct EngineEvent {
    enum class Kind { Progress, Warning, Error };
    Kind kind = Kind::Progress;
    double doneSeconds = 0;   // Progress: media seconds written
    double totalSeconds = 0;  // Progress: the source's length; 0 when the engine does not know it
    std::string text;         // Warning, Error: the engine's words, without its prefix
};

// How an engine run ended, in the terms the runner acts on.
struct EngineOutcome {
    enum class Kind {
        Converted,     // status 0
        Failed,        // the conversion failed; `reason` says why
        OutputTaken,   // the output name was taken meanwhile; nothing was touched
        NoFfmpeg,      // ffmpeg is missing or broken: no file can be converted
        Stopped,       // ended by a signal
    };
    Kind kind = Kind::Failed;
    std::string reason;   // not Converted: why, in plain words
    std::string warning;  // Converted: what the engine warned of, or empty
};

// The one place that reads what the engine writes on standard error (its line forms
// are in engine/EngineProtocol.h). Bytes go in as they arrive, in pieces of any size;
// each complete line of the engine's own is handed out as an event, ffmpeg's log in
// between is passed over. Finish turns the process's end into an outcome.
class EngineOutputReader {
public:
    using Listener = std::function<void(const EngineEvent&)>;
    // The longest line kept; the rest of a longer one is dropped, so a run that
    // prints without end cannot grow the reader.
    static constexpr size_t kMaxLine = 8192;

    explicit EngineOutputReader(Listener listener = nullptr) : listener(std::move(listener)) {}

    void Feed(std::string_view bytes);
    EngineOutcome Finish(const platform::ProcessEnd& end);

    // The last progress seen: seconds done and the source's length (0 when unknown);
    // both negative before the first.
    double DoneSeconds() const { return doneSeconds; }
    double TotalSeconds() const { return totalSeconds; }

private:
    void TakeLine();

    Listener listener;
    std::string line;
    bool lineTooLong = false;
    std::string error;    // the last error line's text
    std::string warning;  // the last warning line's text
    bool warningLast = false;  // no error after the warning
    double doneSeconds = -1;
    double totalSeconds = -1;
};
