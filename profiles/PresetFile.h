#pragma once

#include <QByteArray>
#include <string>

#include "profiles/Preset.h"
#include "sources/MediaFile.h"

namespace profiles {

// A preset as a file of its own (JSON), to keep, to share and to import; the README
// shows one. Files come from anywhere, so everything in one is checked before use.

inline constexpr const char* kPresetFileFormat = "clipforge-preset";
inline constexpr int kPresetFileVersion = 1;
// A preset file is small; anything larger is not one.
inline constexpr qint64 kMaxPresetFileBytes = 1 << 20;
inline constexpr size_t kMaxPresetNameBytes = 120;

struct PresetFileOutcome {
    bool ok = false;
    bool newer = false;  // a file of a later version: refused and left as it is
    std::string reason;  // why it was refused
};

// The preset in a file's text. The preset gets no id and no menu place.
PresetFileOutcome ReadPresetText(const QByteArray& text, Preset& preset);
// The same from a file, which must be a regular file of at most kMaxPresetFileBytes.
PresetFileOutcome ReadPresetFile(const std::string& path, Preset& preset);

// The source the options in a file are written for, and the editor shows: pictures of
// 4:3, and sound.
MediaFile PresetReferenceSource();

// The file's text for any preset: its options as a source with pictures gets them.
QByteArray PresetFileText(const Preset& preset);

// Writes the file whole or not at all. NewOnly never replaces what is at `path`.
enum class WriteMode { Replace, NewOnly };
bool WritePresetFile(const Preset& preset, const std::string& path, WriteMode mode, std::string& reason);

// A display name: not empty, no blanks at its ends, no control characters, at most
// kMaxPresetNameBytes of UTF-8.
bool IsSanePresetName(const std::string& name, std::string& reason);
// A dot and 1 to 8 letters or digits.
bool IsSaneExtension(const std::string& extension);

}  // namespace profiles
