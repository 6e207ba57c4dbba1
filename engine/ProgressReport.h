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

    // Several runs shown as one: from now on a run's progress covers [from, to] of
    // totalMs, the lines never go back, and a run's end is not the last line; Complete
    // writes that.
    void SetStage(double from, double to, int64_t totalMs);
    void Complete();
    // Later stages are shares of [from, to] of the whole: runs before them took the rest.
    void Within(double from, double to);

private:
    void Write(int64_t doneMs, int64_t totalMs);
    int64_t Staged(int64_t doneMs) const;

    Log& log_;
    std::deque<std::chrono::steady_clock::time_point> recent_;
    int64_t lastDone_ = -1;
    int64_t lastTotal_ = -1;
    bool finished_ = false;
    bool staged_ = false;
    double from_ = 0, to_ = 1;
    double outerFrom_ = 0, outerTo_ = 1;
    int64_t stagedTotal_ = 0;
};

}  // namespace cfengine
