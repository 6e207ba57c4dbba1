// The AMR-NB track of a two-process conversion: s16le samples from the audio decoder
// (an ffmpeg run) in, storage-format AMR frames out to the muxing ffmpeg.
#pragma once

#include "AmrEncoder.h"

#include <memory>
#include <string>

namespace cfengine {

struct AmrPump {
    int pcmFd = -1;  // read end of the decoder's standard output
    int amrFd = -1;  // write end of the muxer's AMR input
    std::unique_ptr<AmrEncoder> encoder;
    std::string pcm;
    std::string out = AmrEncoder::kStorageHeader;
    size_t outPos = 0;
    bool pcmEnded = false;
    bool failed = false;  // the encoder rejected a frame
    static constexpr size_t kFrameBytes = AmrEncoder::kSamplesPerFrame * 2;
    // Encoded data waiting for the muxer beyond which the decoder is no longer read.
    static constexpr size_t kMaxPending = 256 * 1024;

    size_t Pending() const { return out.size() - outPos; }

    // Reads what the decoder wrote and encodes its whole frames; at the end of its
    // stream, the last partial frame padded with silence.
    void ReadPcm();
    // Writes what is encoded. False when the muxer stopped reading (it ended, e.g. at a
    // duration limit): then nothing more is read or written.
    bool WriteAmr();
    void Close();

private:
    void EncodeWhole();
    void FinishPartialFrame();
};

}  // namespace cfengine
