// What the program knows of each encoder, in one table that the presets, the preset
// editor and the planning of "fit in N bytes" read: which quality option an encoder
// takes, the bits per pixel it writes at a quality, how a size is fitted with it, and
// the sound encoders' fixed rates. A new encoder is a new row here. Plain C++.
#pragma once

#include <string>

namespace cfengine {

struct VideoCodecFacts {
    const char* encoder;
    bool takesCrf;  // its quality scale is -crf (0 best to 63); the others take -q:v (1 best to 31)
    // Bits per pixel at `atQuality` (the shelf's own setting), measured over a still
    // picture, a moving fractal and film grain at 1280x720 (bench/shelf_estimate.sh); 0
    // when not measured. A model: real footage lies between.
    double bitsPerPixel;
    double atQuality;
    bool crfNeedsZeroBitrate;  // reads -crf as a cap unless its bitrate is 0 (VP9)
    // Fitting a size (0 floor: cannot fit). Below the floor the picture breaks up at any
    // frame size; above the ceiling a short clip gets the ceiling, not the target.
    double fitMinBitsPerPixel;
    double fitMaxBitsPerPixel;
    double fitAim;             // of the streams' room: how close its rate control lands
    bool fitFixedThreads;      // its bytes follow its thread count: the count is set, not the machine's
    bool keepsPassStatistics;  // two passes; without them one pass at a rate a trial run measured
};

// The row of a video encoder; null for one the table does not know.
const VideoCodecFacts* VideoCodec(const std::string& encoder);

// The encoders a size can be fitted with, for a message: "libx264, libx265, ... or
// libvpx-vp9" with `lastJoin` "or".
std::string FitVideoCodecNames(const char* lastJoin);

// The quality option of an encoder: "-crf" or "-q:v".
const char* QualityOption(const std::string& encoder);
// Whether `quality` lies on the encoder's scale.
bool QualityInRange(const std::string& encoder, double quality);
// Bits per pixel at a quality: the table's figure, halving for every 6 steps of -crf
// (x264's rule, near enough for the others); -q:v scales at 0.6 over the quality.
double BitsPerPixelAt(const std::string& encoder, double quality);

// Sound encoders.
bool LosslessSound(const std::string& encoder);
// Bits per sample of an uncompressed PCM encoder ("pcm_s16le" 16, "pcm_u8" 8, A-law and
// mu-law 8); 0 for every other encoder.
int PcmBits(const std::string& encoder);
// Whether the encoder takes a variable-rate quality (-q:a) whose bitrate is known.
bool TakesSoundQuality(const std::string& encoder);
// The bit/s to count for a sound encoder without a given bitrate: its average at the
// quality (quality < 0: none given), else a lossy encoder's usual default; 0 for
// lossless and PCM sound, whose size follows the source. A variable-rate average is
// LAME's for stereo at 44.1 kHz; given the output's `channels` and `sampleRate` (0:
// not known) it is counted for those: half for mono, in step with a lower rate.
double AssumedSoundBitrate(const std::string& encoder, double quality, int channels = 0, int sampleRate = 0);

}  // namespace cfengine
