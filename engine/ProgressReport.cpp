/*
 * Collects ffmpeg's progress text into lines and turns them into rate-limited log lines.
 * Supervisor feeds raw bytes to ProgressFeed, asks TakeNews whether a block closed, then hands
 * DoneMs to ProgressReport's Offer or, after the last block, Finish. Once SetStage has run,
 * Complete alone closes the report.
 */
#include "ProgressReport.h"

#include "EngineProtocol.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace cfengine {

void ProgressFeed::Feed(const char* data, size_t n)
{
    // A read may end mid-line, so line_ keeps the part between calls; beyond 200 characters the
    // rest is dropped.
    for (size_t i = 0; i < n; ++i) {
        if (data[i] == '\n')
            ReadLine();
        else if (line_.size() < 200)
            line_ += data[i];
    }
}

void ProgressFeed::ReadLine()
{
    if (line_.compare(0, 12, "out_time_us=") == 0) {
        // "N/A" until the first packet is written.
        char* end = nullptr;
        const long long us = std::strtoll(line_.c_str() + 12, &end, 10);
        if (end != line_.c_str() + 12)
            doneMs_ = std::max<int64_t>(doneMs_, us / 1000);
    } else if (line_.compare(0, 9, "progress=") == 0) {
        news_ = sawBlock_ = true;
        ended_ = line_ == "progress=end";
    }
    line_.clear();
}

bool ProgressFeed::TakeNews()
{
    return std::exchange(news_, false);
}

void ProgressReport::Offer(int64_t doneMs, int64_t totalMs)
{
    if (finished_)
        return;
    if (staged_) {
        doneMs = Staged(doneMs);
        totalMs = stagedTotal_;
        if (doneMs <= lastDone_)
            return;
    }
    const auto now = std::chrono::steady_clock::now();
    while (!recent_.empty() && now - recent_.front() >= std::chrono::seconds(1))
        recent_.pop_front();
    // With a limit of 4, three lines in the last second give 3 + 1 >= 4: the fourth place stays
    // free.
    if (recent_.size() + 1 >= static_cast<size_t>(protocol::kProgressPerSecond))
        return;
    recent_.push_back(now);
    Write(doneMs, totalMs);
}

void ProgressReport::Finish(int64_t doneMs, int64_t totalMs)
{
    if (staged_) {
        // Leaves finished_ unset, so the next run can still report.
        Offer(doneMs, totalMs);
        return;
    }
    if (finished_)
        return;
    finished_ = true;
    if (doneMs != lastDone_ || totalMs != lastTotal_)
        Write(doneMs, totalMs);
}

void ProgressReport::SetStage(double from, double to, int64_t totalMs)
{
    staged_ = true;
    // Within(0.5, 1), then SetStage(0, 0.5), covers 0.5 to 0.75 of the whole.
    from_ = outerFrom_ + (outerTo_ - outerFrom_) * from;
    to_ = outerFrom_ + (outerTo_ - outerFrom_) * to;
    // At least 1, because Staged divides by it.
    stagedTotal_ = std::max<int64_t>(1, totalMs);
}

void ProgressReport::Within(double from, double to)
{
    outerFrom_ = from;
    outerTo_ = to;
}

void ProgressReport::Complete()
{
    if (finished_)
        return;
    finished_ = true;
    if (lastDone_ != stagedTotal_ || lastTotal_ != stagedTotal_)
        Write(stagedTotal_, stagedTotal_);
}

int64_t ProgressReport::Staged(int64_t doneMs) const
{
    const double part = std::clamp(static_cast<double>(doneMs) / static_cast<double>(stagedTotal_), 0.0, 1.0);
    // For the range 0.5 to 0.75 of 8000 ms, doneMs 4000 gives 0.625 * 8000 = 5000.
    return static_cast<int64_t>((from_ + (to_ - from_) * part) * static_cast<double>(stagedTotal_));
}

void ProgressReport::Write(int64_t doneMs, int64_t totalMs)
{
    lastDone_ = doneMs;
    lastTotal_ = totalMs;
    log_.Line(protocol::ProgressText(doneMs, totalMs));
}

}  // namespace cfengine
