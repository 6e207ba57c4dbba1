#include "conversion/JobProgress.h"

#include <sys/stat.h>

#include "conversion/TimeSizeText.h"

void JobProgress::Tick(double estimate, int64_t written)
{
    ++elapsedSeconds;
    Update(estimate, written);
}

void JobProgress::Update(double estimate, int64_t written)
{
    elapsedText = FormatSeconds(elapsedSeconds);
    estimatedText = FormatByteSize(static_cast<int64_t>(estimate));
    if (written <= 0)
        return;
    const double size = static_cast<double>(written);
    // What is already written is never more than the estimate: the percentage stops at 100.
    if (estimate <= size)
        estimate = size;
    convertedText = FormatByteSize(written);
    percent = static_cast<int>(size * 100.0 / estimate);
    if (written > 1024 && elapsedSeconds > 0) {
        const int64_t bytesPerSecond = written / elapsedSeconds;
        if (bytesPerSecond > 0) {
            double remaining = (estimate - size) / static_cast<double>(bytesPerSecond);
            if (remaining > 2147483647.0)
                remaining = 2147483647.0;  // a wild estimate must not overflow the clock text
            remainingText = FormatSeconds(static_cast<int32_t>(remaining));
        }
    }
}

int64_t FileSizeOf(const std::string& path)
{
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return -1;
    return static_cast<int64_t>(info.st_size);
}
