#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace profiles {
struct Preset;
}

// How many files of a batch are converted at once when the user has not said (jobs= in
// settings.ini, --jobs on the command line).
namespace parallel {

// One per processor, but one per two processors for the encoders that keep several busy
// on their own (x264, SVT-AV1: more at once only costs memory there); never more than
// the memory available holds at what one conversion of that encoder takes. At least 1.
int DefaultJobs(const profiles::Preset& preset, int processors, int64_t availableBytes);
// The same for this machine: its usable processors and the memory available now.
int DefaultJobs(const profiles::Preset& preset);

// Files of a batch converted at once, decided here only: `said` as the user gave it
// (app::ParseJobCount's form: 0 when not said), else DefaultJobs of the batch's preset;
// never more than the batch's `files`, at least 1.
int JobsAtOnce(int said, const profiles::Preset& preset, size_t files = std::numeric_limits<size_t>::max());

// What one conversion with the preset's encoder takes at most, in bytes (measured at
// 1280x720; see the README's table).
int64_t BytesPerJob(const profiles::Preset& preset);

// MemAvailable of /proc/meminfo in bytes; -1 when it cannot be read.
int64_t AvailableMemory();

}  // namespace parallel
