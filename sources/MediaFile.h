#pragma once

#include <cstdint>
#include <string>

// One source file and the facts the probe found about it. Copied freely: one per list
// row, and one for the running job (which alone carries an output path).
struct MediaFile {
    virtual ~MediaFile() = default;

    int32_t width = 0;
    int32_t height = 0;
    // The file holds a moving picture; cover art attached to a song is not one.
    bool hasVideo = false;
    float durationSeconds = 0.0f;
    float frameRate = 0.0f;  // frames/s; 0 when unknown
    // The sound, for the estimates that follow the source's own (lossless sound).
    bool hasAudio = false;
    int32_t audioSampleRate = 0;  // Hz; 0 when unknown
    int32_t audioChannels = 0;
    int32_t audioBitDepth = 0;
    std::string sourcePath;
    std::string outputPath;
    // Why the probe found the file unconvertible (no audio or video stream, not found, a
    // folder); empty when it found nothing against it. The file is listed all the same.
    std::string problem;
};
