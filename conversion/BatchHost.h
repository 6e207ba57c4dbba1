#pragma once

#include <memory>
#include <string>
#include <vector>

#include "conversion/CEngineRunner.h"
#include "conversion/JobQueue.h"
#include "conversion/QueuePolicy.h"
#include "profiles/Preset.h"
#include "sources/MediaFile.h"

// The engine runners that batches run on, and the batch now on: the one way a JobQueue
// is built for the window (through the Session) and for clipforge-cli. A new batch
// replaces the last one's queue and takes over its runners; one still ending a stopped
// job is waited for by the new queue, never by the caller.
class BatchHost {
public:
    BatchHost();
    ~BatchHost();
    BatchHost(const BatchHost&) = delete;
    BatchHost& operator=(const BatchHost&) = delete;

    // The first runner, the one a batch of one file at a time uses.
    CEngineRunner& Runner() { return *runners.front(); }
    // A batch of `sources`, each converted with `preset` into `outputFolder` (named by
    // `naming`), run by
    // `policy` with as many files at once as parallel::JobsAtOnce makes of `jobsSaid`.
    JobQueue& Begin(QueuePolicy policy, int jobsSaid, const std::vector<MediaFile>& sources,
                    const profiles::Preset& preset, const std::string& outputFolder,
                    const OutputNaming& naming = {}, const profiles::StreamChoice& streams = {});
    // A saved batch taken up again (see JobQueue::Restore); at once as many as its first
    // job's preset suits.
    JobQueue& Continue(QueuePolicy policy, int jobsSaid, std::vector<QueuedJob> saved);
    // The batch now on, or the last one; null before the first.
    JobQueue* Current() { return queue.get(); }

private:
    JobQueue& Make(QueuePolicy policy, int jobsSaid, const profiles::Preset& preset, size_t files);

    std::vector<std::unique_ptr<CEngineRunner>> runners;  // only ever grows
    std::unique_ptr<JobQueue> queue;                      // goes before its runners
};
