/*
 * Short texts are formatted in a stack buffer; the length reported there sizes a heap buffer for a
 * second pass over longer ones.
 */
#include "base/TextFormat.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include <vector>

namespace {

locale_t CLocale()
{
    // Created on first use and kept until the process ends.
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

}  // namespace

std::string FormatText(const char* format, ...)
{
    // Switch only this thread to the C locale for the duration of the call.
    const locale_t previous = ::uselocale(CLocale());
    char small[256];
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up args, so the second pass needs its own copy.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string text;
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(length));
    } else if (length > 0) {
        // One more for the terminating NUL: 256 characters need 257 bytes.
        std::vector<char> large(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(large.data(), large.size(), format, copy);
        text.assign(large.data(), static_cast<std::size_t>(length));
    }
    va_end(copy);
    ::uselocale(previous);
    return text;
}
