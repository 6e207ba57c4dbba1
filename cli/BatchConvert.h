#pragma once

#include <atomic>
#include <csignal>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "conversion/OutputName.h"
#include "profiles/StreamChoice.h"
#include "sources/MediaFile.h"

class CMediaProfile;
struct QueuedJob;

namespace cli {

inline constexpr int kExitInterrupted = 130;  // Ctrl-C, SIGTERM or SIGHUP stopped the batch

// SIGINT, SIGTERM and SIGHUP (the terminal closed), and Ctrl-Z with fg, taken by a thread of their own from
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
    // Runs on the watching thread at Ctrl-Z (true, before the program stops itself) and
    // at SIGCONT (false).
    void OnSuspend(std::function<void(bool suspend)> action);

private:
    void Watch();

    std::mutex lock;
    std::function<void()> onStop;  // under lock
    std::function<void(bool)> onSuspend;  // under lock
    std::atomic<bool> stopped{false};
    sigset_t watched, previous;
    std::atomic<bool> finished{false};
    std::thread watcher;
};

// How a batch runs.
struct BatchOptions {
    // Conversions at once as the user said it (app::ParseJobCount's form: 0 for as many
    // as suit the preset on this machine); parallel::JobsAtOnce decides.
    int jobs = 1;
    // Each output gets the plain name (never "(1)"), and a source whose output is
    // there already and whole is skipped (see OutputMarker).
    bool skipExisting = false;
    // Told of each job as it ends (null: nobody asked).
    std::function<void(const QueuedJob&)> ended;
    // How the outputs are named; the counter is each job's place.
    OutputNaming naming;
    profiles::StreamChoice tracks;  // the sound and subtitle tracks every job keeps
};

// Converts `sources` through up to options.jobs engine runners at once (see BatchOptions), starting them
// in order, with progress lines per running file on standard error, a final line per
// file and a summary over `filesGiven` files, of which `notProbed` already failed
// before the batch. Output names are handed out in source order when each job starts,
// so the same batch gets the same names whatever the number of jobs. A stop aborts
// every running engine. An engine that cannot be started, or an ffmpeg that is missing
// or broken, is reported once and ends the batch.
// Returns 0 when every file converted (or was skipped), 1 when any failed,
// kExitInterrupted on a stop.
int ConvertBatch(const std::vector<MediaFile>& sources, int filesGiven, int notProbed, const CMediaProfile& profile,
                 const std::string& outputFolder, const BatchOptions& options, StopSignals& stop);

}  // namespace cli
