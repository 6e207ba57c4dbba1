#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sources/MediaInfoBinding.h"

namespace sources {

// What the probe of one file came to, gathered on a worker and handed over whole, so that
// the taker can add its row and show its messages as if it had probed the file itself.
struct ProbeOutcome {
    std::string path;
    std::string addedRoot;     // the folder it was found in, as Add was told; empty for a file by itself
    bool succeeded = false;    // what ProbeSource answered
    bool described = false;    // the probe handed over facts: the file gets a row
    bool notRegular = false;   // became a FIFO, device or socket after it was queued: not probed
    ProbeFacts facts;
    platform::Notices messages;     // what the binding said, in order: the boxes to show
    std::string diagnostics;        // the lines meant for standard output
};

// True for a path that exists and is neither a regular file nor a folder (a FIFO, a
// device, a socket): opening one may block for ever. Looks with stat, never opens.
bool IsSpecialFile(const std::string& path);

// Probes files on a few worker threads. Each worker has its own CMediaInfoBinding, so each
// has its own libmediainfo handle: the library keeps no state between handles that needs a
// lock of ours, and a handle is never used by two threads. Outcomes are taken in the order
// the files were added, whichever probe ends first.
//
// Threads: Add, TakeNext, WaitNext, DropQueued and the counts may be called from any one
// owning thread. The finished callback and the probe hook run on a worker.
class ProbePool {
public:
    // Runs on a worker each time a probe has ended; its outcome may still wait behind an
    // earlier file that is being probed.
    using FinishedFn = std::function<void()>;
    // Runs on the worker right before a file is probed.
    using ProbeHook = std::function<void(const std::string& path)>;

    // `workerCount` below 1 takes DefaultWorkerCount(). Workers start as files come, up to
    // that many. `diagnostics` gets what the bindings write when they are released.
    ProbePool(std::string libraryPath, int workerCount, std::ostream& diagnostics, FinishedFn finished = nullptr);
    // Drops the files not started yet, waits for the probes under way and joins the workers.
    ~ProbePool();
    ProbePool(const ProbePool&) = delete;
    ProbePool& operator=(const ProbePool&) = delete;

    // $CLIPFORGE_PROBE_WORKERS when it is a positive number, else one per processor core.
    static int DefaultWorkerCount();
    int WorkerCount() const { return workerCount; }

    // `addedRoot` is handed back with each outcome: the folder the files were found in.
    void Add(const std::vector<std::string>& paths, const std::string& addedRoot = std::string());
    // The next outcome in the order of adding, when it has been probed.
    std::optional<ProbeOutcome> TakeNext();
    // Waits up to `timeout` for the next outcome in order. Nothing when the time is up or
    // nothing is outstanding.
    std::optional<ProbeOutcome> WaitNext(std::chrono::milliseconds timeout);
    // Files not started yet are forgotten; the probes under way still end and are taken.
    void DropQueued();
    // Every file not taken yet is forgotten: the probes under way still end, unseen.
    void DropAll();
    // Files added and not yet taken: queued, being probed or waiting to be taken.
    std::size_t Outstanding() const;
    // Probes ended since the pool was made.
    std::size_t Finished() const;

    void SetProbeHook(ProbeHook hook);

private:
    struct Entry {
        std::string path;
        std::string addedRoot;
        std::optional<ProbeOutcome> outcome;
    };

    void Work();

    const std::string libraryPath;
    const int workerCount;
    std::ostream& diagnostics;
    const FinishedFn finished;

    mutable std::mutex lock;
    std::condition_variable work;    // a file is queued, or the pool is ending
    std::condition_variable ready;   // an outcome has been stored
    std::deque<std::uint64_t> queue;
    std::map<std::uint64_t, Entry> entries;  // every file added and not yet taken, by order
    std::uint64_t nextNumber = 0;
    std::size_t running = 0;
    std::size_t finishedCount = 0;
    bool ending = false;
    ProbeHook hook;
    std::vector<std::string> releaseDiagnostics;
    std::vector<std::thread> workers;
};

}  // namespace sources
