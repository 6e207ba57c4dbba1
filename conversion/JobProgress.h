#pragma once

#include <cstdint>
#include <string>

// The figures shown for the running job, refreshed once a second and whenever the
// engine says how far it got. The percentage and the remaining time come from the
// share of the source's length converted; only while that length is unknown do they
// come from the size of the growing output against the size the preset predicts.
// Shared by the progress window and the CLI.
struct JobProgress {
    int32_t elapsedSeconds = 0;
    int percent = 0;
    std::string elapsedText = "00:00:00";
    std::string estimatedText = "0KB";
    std::string convertedText = "0KB";
    std::string remainingText = "00:00:00";
    double doneSeconds = -1;   // media seconds converted, as the engine last said; negative before
    double totalSeconds = 0;   // the source's length; 0 while unknown
    double reportedAt = -1;    // when the engine said it, in seconds since the job's start; negative: unknown

    // One second more, then Update.
    void Tick(double estimate, int64_t written);
    // Records how far the engine got (`total` 0: it does not know the length) and, when
    // known, at which second of the job it said so. Between two reports a tick counts on
    // at the pace the job has kept so far, so that the figures do not lag a fast job.
    void Media(double done, double total, double atSecond = -1);
    // `estimate`: the job's estimated output size; `written`: the output file's size,
    // 0 or less when it cannot be read. Figures that cannot be worked out keep their
    // previous values.
    void Update(double estimate, int64_t written);

private:
    void Remaining(double seconds);
};

// The size of the file at `path`, read without opening it; -1 when it cannot be read.
int64_t FileSizeOf(const std::string& path);
