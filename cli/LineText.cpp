/*
 * Turns arbitrary bytes into text for one output line in a single pass. ASCII is handled by a
 * switch; from 0x80 up, a sequence that Utf8Length accepts is copied whole unless it is a C1
 * control, and a length of 0 makes the caller escape one byte and go on at the next.
 */
#include "cli/LineText.h"

namespace cli {
namespace {

// Length of the valid UTF-8 character at text[i], or 0.
size_t Utf8Length(const std::string& text, size_t i)
{
    const auto b = static_cast<unsigned char>(text[i]);
    size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    // The length is checked before any following byte is read, so a character cut off at the end
    // of the text gives 0.
    if (n == 0 || i + n > text.size())
        return 0;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 0;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    // Overlong forms, surrogates and values above U+10FFFF are not UTF-8.
    if ((b == 0xE0 && second < 0xA0) || (b == 0xED && second >= 0xA0) || (b == 0xF0 && second < 0x90) ||
        (b == 0xF4 && second >= 0x90))
        return 0;
    return n;
}

void AppendHex(std::string& out, unsigned char b)
{
    static const char hex[] = "0123456789abcdef";
    out += "\\x";
    out += hex[b >> 4];
    out += hex[b & 15];
}

}  // namespace

std::string ForLine(const std::string& text, Shown kind)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x80) {
            const size_t n = Utf8Length(text, i);
            // U+0080..U+009F (C2 80..C2 9F) are control characters too.
            if (n == 0 || (n == 2 && b == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)) {
                // A rejected byte is escaped alone, so a good character right after it survives; a
                // C1 control has both its bytes escaped, C2 85 giving \xc2\x85.
                for (size_t k = 0; k < (n == 0 ? 1 : n); ++k)
                    AppendHex(out, static_cast<unsigned char>(text[i + k]));
                i += n == 0 ? 1 : n;
            } else {
                out.append(text, i, n);
                i += n;
            }
            continue;
        }
        ++i;
        switch (b) {
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        case 0x1b: out += "\\e"; continue;
        case '\\':
            // Doubling it in names keeps a real backslash followed by n distinct from an escaped
            // line break.
            out += kind == Shown::Text ? "\\" : "\\\\";
            continue;
        case '"':
            out += kind == Shown::QuotedName ? "\\\"" : "\"";
            continue;
        default:
            if (b < 0x20 || b == 0x7f)
                AppendHex(out, b);
            else
                out += static_cast<char>(b);
        }
    }
    return out;
}

}  // namespace cli
