/*
 * Loads libavutil at run time and answers lookups in the built-in filter and muxer tables. The
 * first Get call runs Open, which fills one shared Opened record that later calls only read.
 * FindFilter and GuessMuxer scan their tables directly, so they work even when the library cannot
 * be opened.
 */
#include "profiles/Libav.h"

#include <cctype>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <type_traits>

namespace profiles::libav {
namespace {

#define CLIPFORGE_TEXT(x) #x
// Goes through CLIPFORGE_TEXT so that a macro passed as `major` is expanded before it is quoted:
// 57 gives "libavutil.so.57", not the macro's name.
#define CLIPFORGE_SONAME(name, major) "lib" name ".so." CLIPFORGE_TEXT(major)

struct Opened {
    Functions functions{};
    bool ok = false;
    std::string error;
};

Opened Open()
{
    Opened opened;
    const char* name = CLIPFORGE_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR);
    // Kept open for the rest of the run.
    void* library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        opened.error = std::string("ffmpeg's library ") + name + " cannot be opened";
        if (why)
            opened.error += std::string(": ") + why;
        return opened;
    }
    bool found = true;
    const auto take = [&](auto& function, const char* symbol) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, symbol));
        // Only the first missing symbol is reported; the later lookups still run.
        if (!function && found) {
            found = false;
            opened.error = std::string(name) + " lacks " + symbol;
        }
    };
    Functions& f = opened.functions;
    take(f.get_token, "av_get_token");
    take(f.opt_get_key_value, "av_opt_get_key_value");
    take(f.free, "av_free");
    take(f.dict_parse_string, "av_dict_parse_string");
    take(f.dict_get, "av_dict_get");
    take(f.dict_free, "av_dict_free");
    opened.ok = found;
    return opened;
}

bool SameLetters(const char* a, size_t length, const std::string& b)
{
    if (length != b.size())
        return false;
    // The cast matters: std::tolower is undefined for a negative char.
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

const Functions* Get(std::string& error)
{
    static std::once_flag once;
    static Opened opened;
    // A failed opening is kept too, so later calls return the same error without trying again.
    std::call_once(once, [] { opened = Open(); });
    if (!opened.ok) {
        error = opened.error;
        return nullptr;
    }
    return &opened.functions;
}

const FilterOptions* FindFilter(const std::string& name)
{
    for (const FilterOptions& filter : kFilterOptions)
        if (name == filter.name)
            return &filter;
    return nullptr;
}

const char* GuessMuxer(const std::string& extension)
{
    if (extension.size() < 2 || extension[0] != '.')
        return nullptr;
    const std::string wanted = extension.substr(1);
    for (const MuxerExtensions& muxer : kMuxerExtensions)
        for (const char* at = muxer.extensions; *at;) {
            const char* end = std::strchr(at, ',');
            const size_t length = end ? static_cast<size_t>(end - at) : std::strlen(at);
            // Whole entries are compared: in "mov,mp4", ".mp4" fails on "mov", steps 3 + 1
            // characters and matches "mp4", while ".mp" matches neither.
            if (SameLetters(at, length, wanted))
                return muxer.name;
            at += length + (end ? 1 : 0);
        }
    return nullptr;
}

}  // namespace profiles::libav
