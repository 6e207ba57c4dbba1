#pragma once

#include <cstdint>

namespace profiles {

// One output preset. Null texts and zero numbers leave the parameter to the engine.
struct PresetRow {
    int command;             // menu command id that selects the preset
    const char* name;        // display name
    const char* extension;   // output file extension, leading dot included
    const char* format;      // container given with -f
    const char* videoCodec;
    const char* audioCodec;
    uint32_t width;
    uint32_t height;
    bool fixedFrame;         // frame emitted unchanged for every source
    float videoBitrate;      // bit/s
    float frameRate;         // frames/s
    float audioBitrate;      // bit/s
    uint32_t sampleRate;     // Hz
    int32_t channels;
    bool audioOnly;
    const char* targetOptions;  // the -target of a disc or DV preset ("ntsc-svcd")
};

inline constexpr int kPresetCount = 124;
inline constexpr int kDvdNtscPreset = 50;
inline constexpr int kDvdPalPreset = 51;

// The built-in table, indexed by preset index 0..kPresetCount-1. Read through
// Catalogue (profiles/Catalogue.h), which turns each row into a Preset.
extern const PresetRow kPresets[kPresetCount];

// Preset index of a menu command id, or -1.
int PresetIndexOfCommand(int command);

}  // namespace profiles
