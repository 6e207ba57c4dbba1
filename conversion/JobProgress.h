#pragma once

#include <cstdint>
#include <string>

// The figures shown for the running job, refreshed once a second from the size of the
// growing output file against the size the preset predicts. Shared by the progress
// window and the CLI.
struct JobProgress {
    int32_t elapsedSeconds = 0;
    int percent = 0;
    std::string elapsedText = "00:00:00";
    std::string estimatedText = "0KB";
    std::string convertedText = "0KB";
    std::string remainingText = "00:00:00";

    // One second more, then Update.
    void Tick(double estimate, int64_t written);
    // `estimate`: EstimateOutputSize of the job's duration; `written`: the output file's
    // size, 0 or less when it cannot be read. Figures that cannot be worked out keep
    // their previous values.
    void Update(double estimate, int64_t written);
};

// The size of the file at `path`, read without opening it; -1 when it cannot be read.
int64_t FileSizeOf(const std::string& path);
