#include "conversion/Session.h"

#include <algorithm>
#include <utility>

#include "conversion/Parallel.h"
#include "profiles/Catalogue.h"

Session::Session() : runner(std::make_unique<CEngineRunner>()) {}

Session::~Session() = default;

void Session::Choose(const profiles::Preset& preset)
{
    chosenUserPath = profiles::Catalogue::Instance().UserPresetPath(preset.id);
    profile.SetPreset(preset);
}

void Session::RemoveSources(size_t first, size_t count)
{
    first = std::min(first, sources.size());
    count = std::min(count, sources.size() - first);
    const auto begin = sources.begin() + static_cast<std::ptrdiff_t>(first);
    sources.erase(begin, begin + static_cast<std::ptrdiff_t>(count));
}

int Session::FindSource(const std::string& path) const
{
    for (size_t row = 0; row < sources.size(); ++row)
        if (sources[row].sourcePath == path)
            return static_cast<int>(row);
    return -1;
}

int Session::Parallel(const profiles::Preset& preset) const
{
    return folders.jobs > 0 ? folders.jobs : parallel::DefaultJobs(preset);
}

std::vector<CEngineRunner*> Session::MoreRunners(int parallel)
{
    while (static_cast<int>(moreRunners.size()) < parallel - 1)
        moreRunners.push_back(std::make_unique<CEngineRunner>());
    std::vector<CEngineRunner*> more;
    for (int i = 0; i + 1 < parallel; ++i)
        more.push_back(moreRunners[static_cast<size_t>(i)].get());
    return more;
}

QueueStore* Session::LockedStore()
{
    if (!store)
        store = std::make_unique<QueueStore>(QueueFilePath());
    return store->Lock() ? store.get() : nullptr;
}

Session::SavedBatch Session::CheckSavedBatch(std::string& reason)
{
    auto candidate = std::make_unique<QueueStore>(QueueFilePath());
    SavedQueue saved;
    const QueueRead read = ReadQueueFile(candidate->Path(), saved, reason);
    if (read == QueueRead::None || !candidate->Lock())
        return SavedBatch::None;  // nothing saved, or another copy of the program runs it
    store = std::move(candidate);
    if (read == QueueRead::Broken) {
        store->Remove();
        return SavedBatch::Broken;
    }
    if (read == QueueRead::Unusable) {
        // Not ours to delete: it may be a newer Clipforge's, or the user's to mend.
        const std::string kept = KeepAside(store->Path());
        reason += kept.empty() ? "; it stays where it is" : "; it is kept as " + kept;
        return SavedBatch::Kept;
    }
    if (saved.Unfinished() == 0) {
        store->Remove();
        return SavedBatch::Finished;
    }
    recovered = std::move(saved);
    return SavedBatch::Offered;
}

std::vector<QueuedJob> Session::TakeSavedBatch()
{
    return std::exchange(recovered, SavedQueue()).jobs;
}

std::vector<std::string> Session::DiscardSavedBatch()
{
    std::vector<std::string> putBack;
    for (const QueuedJob& job : recovered.jobs)
        if (!job.Ended())
            putBack.push_back(job.source.sourcePath);
    recovered = SavedQueue();
    if (store)
        store->Remove();
    return putBack;
}
