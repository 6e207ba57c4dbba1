#pragma once

#include <string>

#include "sources/MediaFile.h"

namespace sources {

// One line on what a file holds beyond one plain picture and sound, for the list's tip:
// "2 sound tracks (jpn, eng), 2 subtitles, rotated 90°, HDR10, interlaced". Empty for a
// file with nothing of the kind.
std::string StreamSummary(const MediaFile& file);

// The name of a video stream's high dynamic range form ("HDR10", "HLG", or the library's
// own text); empty for standard range.
std::string HdrName(const MediaStream& stream);

}  // namespace sources
