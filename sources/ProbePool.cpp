/*
 * Probes files on worker threads and hands each outcome back to the caller. Add gives every path a
 * number, which goes both into a queue for the workers and, with the path, into the entries. Work
 * takes numbers from the front of the queue, probes without holding the lock and stores the
 * outcome in the entry. TakeNext and WaitNext look only at the first entry, so a finished file
 * behind an unfinished one has to wait. The destructor drops what is still queued and joins the
 * workers.
 */
#include "sources/ProbePool.h"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <utility>

#include "base/Processors.h"

namespace sources {

namespace {

constexpr const char* kWorkersVariable = "CLIPFORGE_PROBE_WORKERS";
constexpr int kMostWorkers = 64;

// One worker's binding and what it writes, kept for the outcome of each file.
struct WorkerBinding {
    explicit WorkerBinding(const std::string& libraryPath) : binding(libraryPath, nullptr, lines) {}

    ProbeOutcome Probe(const std::string& path)
    {
        ProbeOutcome outcome;
        outcome.path = path;
        // Checked when the file was queued too; this closes most of the gap since.
        if (IsSpecialFile(path)) {
            outcome.notRegular = true;
            return outcome;
        }
        // Messages left over from the previous file would otherwise be counted to this one;
        // reading lines with str() does not empty it.
        binding.TakeNotices();
        lines.str("");
        const AddSourceFn describe = [&outcome](const std::string&, const ProbeFacts& facts) {
            // Set apart from succeeded, because ProbeSource can hand over its facts and still
            // return false afterwards.
            outcome.described = true;
            outcome.facts = facts;
        };
        if (binding.IsLoaded()) {
            outcome.succeeded = binding.ProbeSource(path, describe);
        } else {
            // The library sets itself up at its first dlopen and MediaInfo_New, through
            // the loader's own lock, which is no ordering the race detector can see:
            // workers take that step one at a time.
            static std::mutex firstUse;
            std::lock_guard<std::mutex> guard(firstUse);
            outcome.succeeded = binding.ProbeSource(path, describe);
        }
        outcome.messages = binding.TakeNotices();
        outcome.diagnostics = lines.str();
        return outcome;
    }

    std::string Release()
    {
        lines.str("");
        binding.ReleaseMediaInfo();
        return lines.str();
    }

    // Declared before binding, which keeps a reference to it and may still write to it while being
    // destroyed.
    std::ostringstream lines;
    CMediaInfoBinding binding;
};

}  // namespace

bool IsSpecialFile(const std::string& path)
{
    struct stat info;
    // A path that stat cannot reach is not special, so it goes on to the probe, which gives the
    // reason. Links are followed: a link to a pipe counts as a pipe.
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

ProbePool::ProbePool(std::string libraryPath, int workerCount, std::ostream& diagnostics, FinishedFn finished)
    : libraryPath(std::move(libraryPath)),
      workerCount(workerCount > 0 ? workerCount : DefaultWorkerCount()),
      diagnostics(diagnostics),
      finished(std::move(finished))
{
}

ProbePool::~ProbePool()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        ending = true;
        for (std::uint64_t number : queue)
            entries.erase(number);
        queue.clear();
    }
    work.notify_all();
    for (std::thread& worker : workers)
        worker.join();
    // Needs no lock, since the joined workers can add nothing more.
    for (const std::string& text : releaseDiagnostics)
        diagnostics << text;
    diagnostics.flush();
}

int ProbePool::DefaultWorkerCount()
{
    if (const char* text = std::getenv(kWorkersVariable)) {
        char* end = nullptr;
        const long count = std::strtol(text, &end, 10);
        // "200" gives 64, while "8x", "0" and an empty text fall through to the processor count.
        if (end != text && *end == '\0' && count > 0)
            return static_cast<int>(std::min<long>(count, kMostWorkers));
    }
    return app::UsableProcessors();
}

void ProbePool::Add(const std::vector<std::string>& paths, const std::string& addedRoot)
{
    if (paths.empty())
        return;
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const std::string& path : paths) {
            entries.emplace(nextNumber, Entry{path, addedRoot, std::nullopt});
            queue.push_back(nextNumber++);
        }
        // No more threads than files to probe: each one opens the library for itself.
        const std::size_t wanted = std::min<std::size_t>(static_cast<std::size_t>(workerCount), queue.size() + running);
        // With a limit of 8, 3 files queued and 2 being probed, this fills up to 5 threads. Idle
        // workers count too, so existing ones are used first.
        while (workers.size() < wanted)
            workers.emplace_back([this] { Work(); });
    }
    work.notify_all();
}

std::optional<ProbeOutcome> ProbePool::TakeNext()
{
    std::lock_guard<std::mutex> guard(lock);
    if (entries.empty() || !entries.begin()->second.outcome)
        return std::nullopt;
    std::optional<ProbeOutcome> outcome = std::move(entries.begin()->second.outcome);
    entries.erase(entries.begin());
    return outcome;
}

std::optional<ProbeOutcome> ProbePool::WaitNext(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> guard(lock);
    ready.wait_for(guard, timeout, [this] { return entries.empty() || entries.begin()->second.outcome.has_value(); });
    // Checked again because the wait also ends on timeout, with the first file still unfinished.
    if (entries.empty() || !entries.begin()->second.outcome)
        return std::nullopt;
    std::optional<ProbeOutcome> outcome = std::move(entries.begin()->second.outcome);
    entries.erase(entries.begin());
    return outcome;
}

void ProbePool::DropQueued()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        for (std::uint64_t number : queue)
            entries.erase(number);
        queue.clear();
    }
    ready.notify_all();
}

void ProbePool::DropAll()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        // A probe still running finds its entry gone and its outcome is discarded. Numbers are not
        // reused, so it cannot land on a file added later.
        entries.clear();
        queue.clear();
    }
    ready.notify_all();
}

std::size_t ProbePool::Outstanding() const
{
    std::lock_guard<std::mutex> guard(lock);
    return entries.size();
}

std::size_t ProbePool::Finished() const
{
    std::lock_guard<std::mutex> guard(lock);
    return finishedCount;
}

void ProbePool::SetProbeHook(ProbeHook probeHook)
{
    std::lock_guard<std::mutex> guard(lock);
    hook = std::move(probeHook);
}

void ProbePool::Work()
{
    WorkerBinding worker(libraryPath);
    for (;;) {
        std::uint64_t number = 0;
        std::string path;
        ProbeHook before;
        {
            std::unique_lock<std::mutex> guard(lock);
            work.wait(guard, [this] { return ending || !queue.empty(); });
            // An empty queue here means the pool is ending.
            if (queue.empty())
                break;
            number = queue.front();
            queue.pop_front();
            path = entries.at(number).path;
            before = hook;
            ++running;
        }
        // Called without the lock, so a slow hook does not hold up the other workers.
        if (before)
            before(path);
        ProbeOutcome outcome = worker.Probe(path);
        {
            std::lock_guard<std::mutex> guard(lock);
            --running;
            ++finishedCount;
            // Gone when the file was dropped while it was being probed.
            const auto entry = entries.find(number);
            if (entry != entries.end()) {
                outcome.addedRoot = entry->second.addedRoot;
                entry->second.outcome = std::move(outcome);
            }
        }
        ready.notify_all();
        // Runs on the worker's thread, possibly on several at once, and also for a file dropped
        // meanwhile.
        if (finished)
            finished();
    }
    // Released explicitly while lines can still be read; left to the binding's destructor, a
    // failure message would be lost.
    std::string released = worker.Release();
    if (!released.empty()) {
        std::lock_guard<std::mutex> guard(lock);
        releaseDiagnostics.push_back(std::move(released));
    }
}

}  // namespace sources
