#pragma once

#include <string>
#include <vector>

#include "sources/MediaFile.h"

class CMediaProfile;

namespace cli {

inline constexpr int kExitInterrupted = 130;  // Ctrl-C or SIGTERM stopped the batch

// Converts `sources` one after the other through the engine runner, with a progress
// line per file on standard error, a final line per file and a summary. Ctrl-C and
// SIGTERM abort the running engine. `notProbed` files already failed before the batch.
// Returns 0 when every file converted, 1 when any failed, kExitInterrupted on a stop.
int ConvertBatch(const std::vector<MediaFile>& sources, int notProbed, const CMediaProfile& profile,
                 const std::string& outputFolder);

}  // namespace cli
