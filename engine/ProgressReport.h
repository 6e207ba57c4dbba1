// The engine's progress lines (protocol::ProgressText), read from ffmpeg's -progress
// output and written at the rate the protocol allows.
#pragma once

#include "Log.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

namespace cfengine {

// ffmpeg's -progress output: blocks of "key=value" lines, each ending with
// "progress=continue" or, after the last, "progress=end".
class ProgressFeed {
public:
    void Feed(const char* data, size_t n);
    // Whether a block ended since the last call.
    bool TakeNews();
    bool SawBlock() const { return sawBlock_; }
    bool Ended() const { return ended_; }
    // The media time written so far; it never goes back.
    int64_t DoneMs() const { return doneMs_; }

private:
    void ReadLine();

    std::string line_;
    int64_t doneMs_ = 0;
    bool news_ = false;
    bool sawBlock_ = false;
    bool ended_ = false;
};

// At most protocol::kProgressPerSecond lines in any one second. The lines while the run
// goes on leave one place in every second for the last one, which always comes, so
// that the reader learns how far the output got in the end.
class ProgressReport {
public:
    explicit ProgressReport(Log& log) : log_(log) {}

    // A line now, unless this second has no place left for it.
    void Offer(int64_t doneMs, int64_t totalMs);
    // The last line (once), when it says something new.
    void Finish(int64_t doneMs, int64_t totalMs);

private:
    void Write(int64_t doneMs, int64_t totalMs);

    Log& log_;
    std::deque<std::chrono::steady_clock::time_point> recent_;
    int64_t lastDone_ = -1;
    int64_t lastTotal_ = -1;
    bool finished_ = false;
};

}  // namespace cfengine
