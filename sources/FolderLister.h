#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/MediaKinds.h"

namespace sources {

// What the lister hands on, in order: files to probe (those found in `root`, or a file
// given by itself with `root` empty), and once per add the end of it with its counts.
struct ListedFiles {
    std::uint64_t generation = 0;  // the lister's generation when the add was queued
    std::vector<std::string> files;
    std::string root;
    bool addDone = false;
    std::size_t skipped = 0;     // files that are no media of the kinds asked for
    std::size_t unreadable = 0;  // folders that could not be read
};

// Reads the folders of each add on a thread of its own (FolderScan), one add after the
// other, so that a large tree never holds up the thread that queues. The given paths keep
// their order: a file is handed on as it is, a folder as the files found in it; a folder
// in which no file has a media extension is handed on as it is, as a file would be.
//
// Threads: Queue, Cancel and Generation from one owning thread; `listed` runs on the
// lister's thread.
class FolderLister {
public:
    using ListedFn = std::function<void(ListedFiles)>;

    explicit FolderLister(ListedFn listed);
    // Cancels and joins the thread.
    ~FolderLister();
    FolderLister(const FolderLister&) = delete;
    FolderLister& operator=(const FolderLister&) = delete;

    void Queue(std::vector<std::string> paths, app::MediaKinds kinds);
    // Forgets the adds queued and ends the one being read soon; what it still hands on
    // carries an older generation.
    void Cancel();
    std::uint64_t Generation() const { return generation.load(); }

private:
    struct Add {
        std::uint64_t generation;
        std::vector<std::string> paths;
        app::MediaKinds kinds;
    };
    void Work();
    void Read(const Add& add);

    const ListedFn listed;
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Add> adds;
    std::atomic<std::uint64_t> generation{0};
    std::atomic<bool> cancelled{false};
    bool ending = false;
    std::thread thread;
};

}  // namespace sources
