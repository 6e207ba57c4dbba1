#include "AmrEncoder.h"

#include <opencore-amrnb/interf_enc.h>

namespace cfengine {

AmrEncoder::AmrEncoder(int mode) : state_(Encoder_Interface_init(0)), mode_(mode) {}

AmrEncoder::~AmrEncoder()
{
    if (state_)
        Encoder_Interface_exit(state_);
}

bool AmrEncoder::EncodeFrame(const int16_t* samples, std::string& out)
{
    unsigned char frame[64];
    const int n = Encoder_Interface_Encode(state_, static_cast<Mode>(mode_), samples, frame, 0);
    if (n <= 0)
        return false;
    out.append(reinterpret_cast<const char*>(frame), static_cast<size_t>(n));
    return true;
}

}  // namespace cfengine
