#include "ProgressReport.h"

#include "EngineProtocol.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace cfengine {

void ProgressFeed::Feed(const char* data, size_t n)
{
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
    const auto now = std::chrono::steady_clock::now();
    while (!recent_.empty() && now - recent_.front() >= std::chrono::seconds(1))
        recent_.pop_front();
    if (recent_.size() + 1 >= static_cast<size_t>(protocol::kProgressPerSecond))
        return;
    recent_.push_back(now);
    Write(doneMs, totalMs);
}

void ProgressReport::Finish(int64_t doneMs, int64_t totalMs)
{
    if (finished_)
        return;
    finished_ = true;
    if (doneMs != lastDone_ || totalMs != lastTotal_)
        Write(doneMs, totalMs);
}

void ProgressReport::Write(int64_t doneMs, int64_t totalMs)
{
    lastDone_ = doneMs;
    lastTotal_ = totalMs;
    log_.Line(protocol::ProgressText(doneMs, totalMs));
}

}  // namespace cfengine
