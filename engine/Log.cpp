/*
 * Writes ffmpeg's log and the engine's own lines to standard error. Relay and Line share
 * atLineStart_, which tells whether the last byte written ended a line, so all output must pass
 * through the same Log for the lines to stay apart.
 */
#include "Log.h"

#include "EngineProtocol.h"

#include <cerrno>
#include <unistd.h>

namespace cfengine {

namespace {

void WriteAll(const char* data, size_t n)
{
    // write may take only part of the data, so the loop goes on with the rest.
    while (n > 0) {
        const ssize_t w = ::write(STDERR_FILENO, data, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;  // a closed standard error must not stop the conversion
        data += w;
        n -= static_cast<size_t>(w);
    }
}

}  // namespace

std::string EscapeControls(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        // Unsigned, so that UTF-8 bytes from 0x80 up pass unchanged instead of comparing as
        // negative. 0x7f becomes "\x7f", one digit per half byte.
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b != 0x7f) {
            out += c;
            continue;
        }
        static const char hex[] = "0123456789abcdef";
        switch (b) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case 0x1b: out += "\\e"; break;
        default: out += std::string("\\x") + hex[b >> 4] + hex[b & 15];
        }
    }
    return out;
}

void Log::Relay(const char* data, size_t n)
{
    if (n == 0)
        return;
    WriteAll(data, n);
    atLineStart_ = data[n - 1] == '\n';
}

void Log::Line(const std::string& text)
{
    // An ffmpeg stats line ending in a carriage return leaves atLineStart_ false, so a newline
    // goes out first.
    const std::string line =
        (atLineStart_ ? "" : "\n") + std::string(protocol::kLinePrefix) + EscapeControls(text) + "\n";
    WriteAll(line.data(), line.size());
    atLineStart_ = true;
}

}  // namespace cfengine
