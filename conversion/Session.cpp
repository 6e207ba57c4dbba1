/*
 * Holds the state behind the main window and turns it into batches: the chosen preset, the
 * folders, tracks and listed sources go into NewBatch, which builds a queue and, when the store's
 * lock is ours, has it saved while it runs. A batch left by an earlier run goes through
 * ReadSavedBatch and TakeFoundBatch into `recovered`, which TakeSavedBatch hands out for NewBatch
 * or DiscardSavedBatch clears away. Both paths share `store`, which may exist without its lock, so
 * Lock is asked before a batch is saved or offered.
 */
#include "conversion/Session.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "base/CoreText.h"
#include "conversion/OutputMarker.h"
#include "conversion/Parallel.h"
#include "profiles/Catalogue.h"

Session::Session() = default;

Session::~Session() = default;

void Session::Choose(const profiles::Preset& preset)
{
    chosenUserPath = profiles::Catalogue::Instance().UserPresetPath(preset.id);
    profile.SetPreset(preset);
}

void Session::RemoveSources(size_t first, size_t count)
{
    // Out-of-range requests shrink instead of failing: with 5 sources, first 3 and count 10 become
    // 3 and 2, and first 9 becomes 5 with count 0, which erases nothing. `first` is clamped before
    // `count` because the subtraction below would otherwise wrap round.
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
    return parallel::JobsAtOnce(folders.jobs, preset);
}

OutputNaming Session::Naming() const
{
    return TodaysNaming(folders.nameTemplate, folders.besideSource);
}

std::string Session::SetNaming(const std::string& nameTemplate, bool besideSource, platform::Notices& said)
{
    if (std::string problem = NameTemplateProblem(nameTemplate); !problem.empty())
        return problem;
    if (nameTemplate == folders.nameTemplate && besideSource == folders.besideSource)
        return {};
    folders.nameTemplate = nameTemplate;
    folders.besideSource = besideSource;
    app::SaveChoice(folders, said);
    return {};
}

std::string Session::PlannedOutput(size_t row) const
{
    OutputNaming naming = Naming();
    // Counters start at 1, so row 0 gets 1. The predicate below answers false for every path, so
    // no name counts as taken and the plan carries no "(1)".
    naming.counter = static_cast<int>(row) + 1;
    return ChooseNamedOutput(folders.outputFolder, naming, sources.at(row), profile.Selected(),
                             [](const std::string&) { return false; });
}

JobQueue& Session::NewBatch(std::vector<QueuedJob> saved)
{
    // A copy, so the loudness setting goes into this batch without changing the selected preset.
    profiles::Preset chosen = profile.Selected();
    chosen.loudness = folders.loudness;
    // With saved jobs the listed sources, preset, folder, naming and tracks play no part; only the
    // window's policy and the jobs setting apply.
    JobQueue& queue = saved.empty() ? batches.Begin(QueuePolicy::Window(), folders.jobs, sources, chosen,
                                                    folders.outputFolder, Naming(), tracks)
                                    : batches.Continue(QueuePolicy::Window(), folders.jobs, std::move(saved));
    if (QueueStore* saving = LockedStore()) {
        saving->Follow(queue);
        QObject::connect(&queue, &JobQueue::batchEnded, saving, &QueueStore::Forget);
        QObject::connect(&queue, &JobQueue::batchStopped, saving, &QueueStore::Forget);
    }
    return queue;
}

QueueStore* Session::LockedStore()
{
    // The store stays even when Lock fails: UnsavedBecause asks it for the holder afterwards. Each
    // call tries the lock again.
    if (!store)
        store = std::make_unique<QueueStore>(QueueFilePath());
    return store->Lock() ? store.get() : nullptr;
}

Session::FoundBatch Session::ReadSavedBatch()
{
    FoundBatch found;
    found.read = ReadQueueFile(QueueFilePath(), found.saved, found.reason);
    return found;
}

Session::SavedBatch Session::TakeFoundBatch(FoundBatch found, std::string& reason)
{
    // Kept apart from `store` until the outcome is known, so the None results leave the session's
    // store as it was.
    auto candidate = std::make_unique<QueueStore>(QueueFilePath());
    SavedQueue& saved = found.saved;
    const QueueRead read = found.read;
    reason = std::move(found.reason);
    if (read == QueueRead::None)
        return SavedBatch::None;
    if (!candidate->Lock()) {
        const std::string holder = candidate->HolderElsewhere();
        if (holder.empty())
            return SavedBatch::None;  // another copy of the program here runs it
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "it is held by %1, so it is not offered here and new batches run unsaved"), {holder});
        // Kept without its lock, so that TakeOverSavedBatch can later take it over.
        store = std::move(candidate);
        return SavedBatch::HeldElsewhere;
    }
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
    // The jobs that could not be read are said; the others go on.
    reason = DroppedText(saved.dropped);
    // `reason` stays set here, so dropped jobs are named even when nothing is left to do.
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

namespace {

// An output the discarded batch began: removed with its marker when the marker proves it
// ours (or it is still empty, as a kill in its first moment leaves it), never otherwise.
void RemoveBegunOutput(const QueuedJob& job)
{
    if (job.outputPath.empty())
        return;
    OutputMarker marker;
    std::string error;
    const OutputMarker::Taken taken = marker.Take(job.outputPath, job.source.sourcePath, error);
    if (taken != OutputMarker::Taken::Interrupted && taken != OutputMarker::Taken::Fresh)
        return;  // another run holds it, or it is no marker of ours: left alone
    struct stat st;
    // lstat does not follow a symbolic link, so a link at the output's name never counts as an
    // empty file.
    const bool empty = ::lstat(job.outputPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
    // After Fresh the output stays, whatever it holds; only the marker goes.
    if (taken == OutputMarker::Taken::Interrupted && (marker.HoldsOutput() || empty))
        ::unlink(job.outputPath.c_str());
    marker.Remove();
}

}  // namespace

std::vector<std::string> Session::DiscardSavedBatch()
{
    std::vector<std::string> putBack;
    for (const QueuedJob& job : recovered.jobs)
        if (!job.Ended()) {
            putBack.push_back(job.source.sourcePath);
            RemoveBegunOutput(job);
        }
    recovered = SavedQueue();
    if (store)
        store->Remove();
    return putBack;
}

bool Session::TakeOverSavedBatch(std::string& reason)
{
    if (!store)
        store = std::make_unique<QueueStore>(QueueFilePath());
    // Tried from mildest to strongest: a lock already held, an ordinary Lock, and only then
    // TakeOver, which alone is given `reason` to fill in.
    if (!store->IsLocked() && !store->Lock() && !store->TakeOver(reason))
        return false;
    // Looked at again from the start, as at a start: the store is ours now.
    store.reset();
    return true;
}

std::string Session::UnsavedBecause()
{
    if (LockedStore())
        return {};
    const std::string holder = store->HolderElsewhere();
    return holder.empty() ? std::string() : CoreText(QT_TRANSLATE_NOOP("Core", "the saved batch is held by %1"), {holder});
}
