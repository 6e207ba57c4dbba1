// AMR-NB speech frames from 8 kHz mono 16-bit samples, by opencore-amrnb: Debian's
// ffmpeg has no AMR-NB encoder, so the engine makes the audio of 3GP files itself.
#pragma once

#include <cstdint>
#include <string>

namespace cfengine {

class AmrEncoder {
public:
    static constexpr int kSamplesPerFrame = 160;  // 20 ms at 8000 Hz
    static constexpr const char* kStorageHeader = "#!AMR\n";  // RFC 4867 file magic
    // Opened by this name at the first use (CLIPFORGE_AMRNB_LIBRARY names another).
    static constexpr const char* kLibrary = "libopencore-amrnb.so.0";

    explicit AmrEncoder(int mode);
    ~AmrEncoder();
    AmrEncoder(const AmrEncoder&) = delete;
    AmrEncoder& operator=(const AmrEncoder&) = delete;

    bool ok() const { return state_ != nullptr; }
    // Why it cannot encode, when not ok().
    const std::string& error() const { return error_; }

    // Appends one storage-format frame (table-of-contents byte + speech bits) for
    // kSamplesPerFrame samples.
    bool EncodeFrame(const int16_t* samples, std::string& out);

private:
    void* state_ = nullptr;
    int mode_;
    std::string error_;
};

}  // namespace cfengine
