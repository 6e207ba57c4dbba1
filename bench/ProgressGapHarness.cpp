// Benchmark harness (not a test): how far the shown percentage strays from the share of
// the source really done. Converts one file with one preset through the engine runner
// and samples the figures once a second, as the progress window does, two ways: from
// the engine's progress (what the window shows) and from the output's size against the
// length-only estimate (how it was shown before). The true share at a sample is read
// afterwards from the whole run of engine progress reports, interpolated to the
// sample's moment. Prints: largest gap now, largest gap by size, samples.
// Usage: progress_gap_harness PRESET OUTPUT_FOLDER FILE
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <vector>

#include "conversion/CEngineRunner.h"
#include "conversion/JobProgress.h"
#include "platform/Messages.h"
#include "profiles/CMediaProfile.h"
#include "sources/MediaInfoBinding.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Report {
    double at;     // seconds since the start
    double share;  // 0..1
};

// The share done at `at`, between the reports around it.
double TrueShare(const std::vector<Report>& reports, double at)
{
    if (reports.empty() || at <= reports.front().at)
        return 0;
    for (size_t i = 1; i < reports.size(); ++i) {
        if (at <= reports[i].at) {
            const Report& a = reports[i - 1];
            const Report& b = reports[i];
            return a.share + (b.share - a.share) * (at - a.at) / std::max(1e-9, b.at - a.at);
        }
    }
    return reports.back().share;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: progress_gap_harness PRESET OUTPUT_FOLDER FILE\n");
        return 2;
    }
    QCoreApplication application(argc, argv);
    CMediaProfile profile;
    profile.SetPreset(std::atoi(argv[1]));
    platform::StderrMessages messages;
    MediaFile source;
    sources::CMediaInfoBinding probe(sources::CMediaInfoBinding::DefaultLibraryPath(), nullptr, std::cerr);
    probe.ProbeSource(argv[3], [&](const std::string& path, const sources::ProbeFacts& facts) {
        source = sources::SourceRecord(path, facts);
    });
    probe.ReleaseMediaInfo();
    platform::ShowNotices(messages, probe.TakeNotices());
    if (source.sourcePath.empty())
        return 1;

    std::mutex lock;
    std::condition_variable changed;
    std::vector<Report> reports;
    double done = -1, total = 0, reportedAt = -1;
    std::string output;
    bool ended = false;
    const Clock::time_point start = Clock::now();
    const auto since = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };

    CEngineRunner runner;
    QObject::connect(&runner, &CEngineRunner::JobStarted, &runner, [&](int, const QString& path) {
        std::lock_guard<std::mutex> guard(lock);
        output = path.toLocal8Bit().toStdString();
    }, Qt::DirectConnection);
    QObject::connect(&runner, &CEngineRunner::JobProgress, &runner, [&](int, double d, double t) {
        std::lock_guard<std::mutex> guard(lock);
        done = d;
        total = t > 0 ? t : source.durationSeconds;
        reportedAt = since();
        reports.push_back({reportedAt, total > 0 ? std::min(1.0, d / total) : 0});
    }, Qt::DirectConnection);
    QObject::connect(&runner, &CEngineRunner::JobEnded, &runner, [&](const EngineJob&) {
        std::lock_guard<std::mutex> guard(lock);
        reports.push_back({since(), 1.0});
        ended = true;
        changed.notify_all();
    }, Qt::DirectConnection);

    JobProgress now, bySize;
    const double estimate = static_cast<double>(profile.EstimateOutputSize(source));
    const double oldEstimate = static_cast<double>(profile.EstimateOutputSize(source.durationSeconds));
    struct Sample {
        double at;
        int now, bySize;
    };
    std::vector<Sample> samples;
    runner.StartJob({0, source, profile, argv[2], {}, false, {}});
    std::unique_lock<std::mutex> guard(lock);
    for (int second = 1;; ++second) {
        if (changed.wait_until(guard, start + std::chrono::seconds(second), [&] { return ended; }))
            break;
        const int64_t written = FileSizeOf(output);
        now.Media(done, total, reportedAt);
        now.Tick(estimate, written);
        bySize.Tick(oldEstimate, written);
        samples.push_back({since(), now.percent, bySize.percent});
    }
    double gapNow = 0, gapBySize = 0;
    for (const Sample& s : samples) {
        const double truth = 100.0 * TrueShare(reports, s.at);
        gapNow = std::max(gapNow, std::fabs(s.now - truth));
        gapBySize = std::max(gapBySize, std::fabs(s.bySize - truth));
    }
    std::printf("%.1f\t%.1f\t%zu\n", gapNow, gapBySize, samples.size());
    return runner.RunningJob().state == EngineJob::State::Converted ? 0 : 1;
}
