#include "conversion/JobProgress.h"

#include <algorithm>
#include <sys/stat.h>

#include "base/TimeSizeText.h"

void JobProgress::Tick(double estimate, int64_t written)
{
    ++elapsedSeconds;
    Update(estimate, written);
}

void JobProgress::Media(double done, double total, double atSecond)
{
    doneSeconds = done;
    totalSeconds = total;
    reportedAt = atSecond;
}

void JobProgress::Remaining(double seconds)
{
    if (seconds > 2147483647.0)
        seconds = 2147483647.0;  // a wild estimate must not overflow the clock text
    remainingText = FormatSeconds(static_cast<int32_t>(seconds));
}

void JobProgress::Update(double estimate, int64_t written)
{
    elapsedText = FormatSeconds(elapsedSeconds);
    estimatedText = FormatByteSize(static_cast<int64_t>(estimate));
    if (written > 0)
        convertedText = FormatByteSize(written);
    if (totalSeconds > 0 && doneSeconds >= 0) {
        double done = doneSeconds;
        // The engine reports a few times a second; a tick since then adds what the pace
        // so far would have converted meanwhile, at most one report's worth.
        if (reportedAt > 0 && elapsedSeconds > reportedAt)
            done += doneSeconds / reportedAt * std::min(elapsedSeconds - reportedAt, 0.5);
        const double share = done >= totalSeconds ? 1.0 : done / totalSeconds;
        percent = static_cast<int>(share * 100.0);
        // At the pace so far; a share too small to judge by keeps the last text.
        if (share >= 0.005 && elapsedSeconds > 0)
            Remaining(elapsedSeconds * (1.0 - share) / share);
        return;
    }
    if (written <= 0)
        return;
    const double size = static_cast<double>(written);
    // What is already written is never more than the estimate: the percentage stops at 100.
    if (estimate <= size)
        estimate = size;
    percent = static_cast<int>(size * 100.0 / estimate);
    if (written > 1024 && elapsedSeconds > 0) {
        const int64_t bytesPerSecond = written / elapsedSeconds;
        if (bytesPerSecond > 0)
            Remaining((estimate - size) / static_cast<double>(bytesPerSecond));
    }
}

int64_t FileSizeOf(const std::string& path)
{
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return -1;
    return static_cast<int64_t>(info.st_size);
}
