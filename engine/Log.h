// The engine's standard error: ffmpeg's log passes through unchanged, the engine's own
// lines (EngineProtocol.h) start on a fresh line with protocol::kLinePrefix.
#pragma once

#include <cstddef>
#include <string>

namespace cfengine {

// Control characters as visible escapes ("\n", "\e", "\x01"): a file name with a line
// break or an escape character cannot forge a line or reach a terminal as a control
// sequence.
std::string EscapeControls(const std::string& text);

class Log {
public:
    // ffmpeg's log, byte for byte.
    void Relay(const char* data, size_t n);
    // One line of the engine's own, whatever the text holds.
    void Line(const std::string& text);

private:
    bool atLineStart_ = true;
};

}  // namespace cfengine
