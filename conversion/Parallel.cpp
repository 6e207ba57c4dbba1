#include "conversion/Parallel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/JobCount.h"
#include "base/Processors.h"
#include "profiles/Preset.h"

namespace parallel {
namespace {

struct EncoderLoad {
    const char* encoder;
    bool threadsWell;   // keeps several cores busy by itself: one job per two processors
    int64_t megabytes;  // one conversion at its peak (engine, ffmpeg, encoder), 1280x720
};

// Measured with bench/jobs_table.sh (16 clips of 10 s at 1280x720 on 15 cores, 8 on 2);
// the README has the table. x264 and SVT-AV1 are as fast at one job per two processors
// as at one per processor (within 5 % on 2 and on 15 cores), with half the memory; x265
// and libvpx-vp9 need one per processor on 2 cores (x265: 1.7x slower at one).
const EncoderLoad kLoads[] = {
    {"libx264", true, 530},
    {"libsvtav1", true, 1330},
    {"libx265", false, 390},
    {"libvpx-vp9", false, 390},
};
// Any other encoder (MP3, MPEG-4 Part 2, ...): one core each, and at most this much.
constexpr int64_t kOtherMegabytes = 140;
// What is left to the rest of the desktop of the memory available.
constexpr double kMemoryShare = 0.8;
constexpr double kReferencePixels = 1280.0 * 720.0;

const EncoderLoad* LoadOf(const profiles::Preset& preset)
{
    if (preset.soundOnly || preset.videoCodec.empty())
        return nullptr;
    for (const EncoderLoad& load : kLoads)
        if (preset.videoCodec == load.encoder)
            return &load;
    return nullptr;
}

}  // namespace

int64_t BytesPerJob(const profiles::Preset& preset)
{
    const EncoderLoad* load = LoadOf(preset);
    const double megabytes = static_cast<double>(load ? load->megabytes : kOtherMegabytes);
    // A fixed frame larger than the measured one takes more; the rest is counted at the
    // measured frame (a source larger than that is rare enough in a batch, and the share
    // kept free covers it).
    const double pixels = static_cast<double>(preset.width) * preset.height;
    const double scale = pixels > kReferencePixels ? pixels / kReferencePixels : 1.0;
    return static_cast<int64_t>(megabytes * scale * 1e6);
}

int DefaultJobs(const profiles::Preset& preset, int processors, int64_t availableBytes)
{
    processors = std::max(1, processors);
    const EncoderLoad* load = LoadOf(preset);
    int jobs = load && load->threadsWell ? (processors + 1) / 2 : processors;
    if (availableBytes >= 0) {
        const int64_t fits = static_cast<int64_t>(static_cast<double>(availableBytes) * kMemoryShare) /
                             std::max<int64_t>(1, BytesPerJob(preset));
        jobs = static_cast<int>(std::min<int64_t>(jobs, fits));
    }
    return std::max(1, jobs);
}

int DefaultJobs(const profiles::Preset& preset)
{
    return DefaultJobs(preset, app::UsableProcessors(), AvailableMemory());
}

int JobsAtOnce(int said, const profiles::Preset& preset, size_t files)
{
    const int jobs = said > 0 ? std::min(said, app::kMaxJobs) : DefaultJobs(preset);
    return static_cast<int>(std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(jobs), files)));
}

int64_t AvailableMemory()
{
    std::FILE* file = std::fopen("/proc/meminfo", "re");
    if (!file)
        return -1;
    char line[256];
    long long kilobytes = -1;
    while (std::fgets(line, sizeof line, file))
        if (std::sscanf(line, "MemAvailable: %lld kB", &kilobytes) == 1)
            break;
    std::fclose(file);
    return kilobytes >= 0 ? static_cast<int64_t>(kilobytes) * 1024 : -1;
}

}  // namespace parallel
