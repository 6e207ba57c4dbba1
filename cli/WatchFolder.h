#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/BatchConvert.h"
#include "sources/MediaFile.h"

class CMediaProfile;

namespace cli {

// The name of the record a watch keeps in its output folder.
inline constexpr const char* kWatchRecordName = ".clipforge-watch.json";

struct WatchOptions {
    std::string folder;        // watched with every folder below it; absolute
    std::string outputFolder;  // absolute
    double settleSeconds = 3;  // a file's size and time stay put this long before it is converted
    BatchOptions batch;
};

// Probes `paths`: `media` gets the files with sound or picture, `notMedia` the others
// (the probe's own messages are said by it).
using WatchProbeFn =
    std::function<void(const std::vector<std::string>& paths, std::vector<MediaFile>& media,
                       std::vector<std::string>& notMedia, StopSignals& stop)>;

// Converts every media file that comes to rest in options.folder or below it, until a
// stop signal; what was done is kept in the record (kWatchRecordName) in the output folder,
// so that a later watch converts again only what changed since. True after a stop;
// false when the folders cannot be watched at all.
bool WatchFolder(const WatchOptions& options, const CMediaProfile& profile, const WatchProbeFn& probe,
                 StopSignals& stop);

}  // namespace cli
