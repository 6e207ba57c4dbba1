/*
 * Runs queued adds through FolderScan on one worker thread, which the first Queue starts and the
 * destructor joins. Queue stores an add under the lock and wakes Work, which takes the adds in
 * order and passes each to Read. Read calls `listed` without the lock, stamping each result with
 * its add's generation, so a receiver can tell results from before a Cancel by comparing with
 * Generation().
 */
#include "sources/FolderLister.h"

#include <utility>

#include "base/PathServices.h"
#include "sources/FolderScan.h"

namespace sources {

FolderLister::FolderLister(ListedFn listed) : listed(std::move(listed)) {}

FolderLister::~FolderLister()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        // Set under the lock: otherwise Work could find it false, miss the notify and sleep on,
        // and join would never return.
        ending = true;
        adds.clear();
        cancelled = true;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void FolderLister::Queue(std::vector<std::string> paths, app::MediaKinds kinds)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        adds.push_back({generation.load(), std::move(paths), kinds});
        if (!thread.joinable())
            thread = std::thread([this] { Work(); });
    }
    wake.notify_all();
}

void FolderLister::Cancel()
{
    std::lock_guard<std::mutex> guard(lock);
    adds.clear();
    ++generation;
    // Stops the walk in progress, and stays set until Work takes the next add.
    cancelled = true;
}

void FolderLister::Work()
{
    for (;;) {
        Add add;
        {
            std::unique_lock<std::mutex> guard(lock);
            wake.wait(guard, [this] { return ending || !adds.empty(); });
            if (ending)
                return;
            add = std::move(adds.front());
            adds.pop_front();
            // Every add cancelled before this one is gone from the queue already.
            cancelled = false;
        }
        Read(add);
    }
}

void FolderLister::Read(const Add& add)
{
    FolderScan scan(add.kinds, &cancelled);
    for (const std::string& path : add.paths) {
        if (cancelled)
            break;
        if (!IsFolderPath(path)) {
            listed({add.generation, {path}, std::string()});
            continue;
        }
        const std::string root = app::WithoutTrailingSeparator(path);
        // The scan's counters run over the whole add, so only the difference tells whether this
        // root had unreadable folders.
        const std::size_t unreadableBefore = scan.Unreadable();
        const std::size_t found = scan.Walk(root, [&](std::vector<std::string> files) {
            listed({add.generation, std::move(files), root});
        });
        // Nothing to show for it: listed as it is, and its row says it is a folder.
        if (found == 0 && scan.Unreadable() == unreadableBefore)
            listed({add.generation, {path}, std::string()});
    }
    // The closing record also goes out when the add being read was cancelled.
    ListedFiles done;
    done.generation = add.generation;
    done.addDone = true;
    done.skipped = scan.Skipped();
    done.unreadable = scan.Unreadable();
    listed(std::move(done));
}

}  // namespace sources
