#pragma once

#include <string>

namespace app {

// Files converted at once, as the user says it (settings.ini's "jobs=", clipforge-cli's
// --jobs): 0 when not said (as many as suit the preset on this machine, see
// parallel::JobsAtOnce, which decides), else 1 to kMaxJobs. Each job is an engine and its
// ffmpeg.
inline constexpr int kMaxJobs = 64;

// The count written in `text` (decimal digits only, nothing else) when it is 0 to
// kMaxJobs; -1 for anything else.
int ParseJobCount(const std::string& text);

}  // namespace app
