#pragma once

#include <atomic>
#include <csignal>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sources/MediaFile.h"

class CMediaProfile;

namespace cli {

inline constexpr int kExitInterrupted = 130;  // Ctrl-C, SIGTERM or SIGHUP stopped the batch

// SIGINT, SIGTERM and SIGHUP (the terminal closed), taken by a thread of their own from
// construction on, so that a stop while the files are probed counts too. They are
// blocked in every thread started meanwhile (the engine gets a clean mask), so a stop
// never lands in the middle of the runner's work.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    bool Stopped() const { return stopped.load(); }
    // Runs on the watching thread at each stop signal (null: nothing more to do).
    void OnStop(std::function<void()> action);

private:
    void Watch();

    std::mutex lock;
    std::function<void()> onStop;  // under lock
    std::atomic<bool> stopped{false};
    sigset_t watched, previous;
    std::atomic<bool> finished{false};
    std::thread watcher;
};

// Converts `sources` one after the other through the engine runner, with a progress
// line per file on standard error, a final line per file and a summary over
// `filesGiven` files, of which `notProbed` already failed before the batch. A stop
// aborts the running engine. An engine that cannot be started, or an ffmpeg that is
// missing or broken, is reported once and ends the batch.
// Returns 0 when every file converted, 1 when any failed, kExitInterrupted on a stop.
int ConvertBatch(const std::vector<MediaFile>& sources, int filesGiven, int notProbed, const CMediaProfile& profile,
                 const std::string& outputFolder, StopSignals& stop);

}  // namespace cli
