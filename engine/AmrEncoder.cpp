/*
 * Encodes speech frames through function pointers looked up in a library opened at run time.
 * Library does the opening once per process and keeps the outcome, failure included; each
 * AmrEncoder then makes its own state from it. A caller has to check ok() before EncodeFrame,
 * which calls through those pointers without a test of its own.
 */
#include "AmrEncoder.h"

#include <opencore-amrnb/interf_enc.h>

#include <cstdlib>
#include <dlfcn.h>

namespace cfengine {

namespace {

// The library is opened at the first AMR-NB job, not at every start: most jobs never
// need it, and a machine without it still converts everything else.
struct AmrLibrary {
    void* (*init)(int dtx) = nullptr;
    void (*exit)(void* state) = nullptr;
    int (*encode)(void* state, enum Mode mode, const short* speech, unsigned char* out, int forceSpeech) = nullptr;
    std::string error;
};

const AmrLibrary& Library()
{
    // A function-local static is set up once even when threads race for it. The handle is never
    // closed, because the pointers must stay valid for the rest of the process.
    static const AmrLibrary library = [] {
        AmrLibrary l;
        const char* configured = std::getenv("CLIPFORGE_AMRNB_LIBRARY");
        const std::string name = configured && *configured ? configured : AmrEncoder::kLibrary;
        void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            l.error = "the AMR-NB library cannot be loaded (install libopencore-amrnb0): " + std::string(why ? why : name);
            return l;
        }
        l.init = reinterpret_cast<decltype(l.init)>(::dlsym(handle, "Encoder_Interface_init"));
        l.exit = reinterpret_cast<decltype(l.exit)>(::dlsym(handle, "Encoder_Interface_exit"));
        l.encode = reinterpret_cast<decltype(l.encode)>(::dlsym(handle, "Encoder_Interface_Encode"));
        if (!l.init || !l.exit || !l.encode) {
            l.error = "the AMR-NB library " + name + " lacks the encoder's functions";
            // The constructor looks at init alone, so clearing it marks the whole library as
            // unusable.
            l.init = nullptr;
        }
        return l;
    }();
    return library;
}

}  // namespace

AmrEncoder::AmrEncoder(int mode) : mode_(mode)
{
    const AmrLibrary& library = Library();
    if (library.init)
        state_ = library.init(0);
    else
        error_ = library.error;
    if (!state_ && error_.empty())
        error_ = "the AMR-NB encoder cannot start";
}

AmrEncoder::~AmrEncoder()
{
    if (state_)
        Library().exit(state_);
}

bool AmrEncoder::EncodeFrame(const int16_t* samples, std::string& out)
{
    // The largest AMR-NB speech frame, at 12.2 kbit/s, takes 32 bytes with its leading byte, so 64
    // leave room.
    unsigned char frame[64];
    const int n = Library().encode(state_, static_cast<Mode>(mode_), samples, frame, 0);
    if (n <= 0)
        return false;
    out.append(reinterpret_cast<const char*>(frame), static_cast<size_t>(n));
    return true;
}

}  // namespace cfengine
