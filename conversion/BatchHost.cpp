/*
 * Begin and Continue both go through Make, which drops the old queue, settles how many jobs run at
 * once and gives the new queue one runner for each. Only then are the jobs added or restored.
 */
#include "conversion/BatchHost.h"

#include <utility>

#include "conversion/Parallel.h"

BatchHost::BatchHost() { runners.push_back(std::make_unique<CEngineRunner>()); }

BatchHost::~BatchHost() { queue.reset(); }

JobQueue& BatchHost::Make(QueuePolicy policy, int jobsSaid, const profiles::Preset& preset, size_t files)
{
    // The last batch's queue goes first: it lets go of the runners it was told of.
    queue.reset();
    policy.jobs = parallel::JobsAtOnce(jobsSaid, preset, files);
    std::vector<CEngineRunner*> used;
    // Runners are added only when the count outgrows them: with one held and policy.jobs at 3, i =
    // 1 and i = 2 each append one, and a later batch of 2 reuses the first two.
    for (int i = 0; i < policy.jobs; ++i) {
        if (static_cast<size_t>(i) == runners.size())
            runners.push_back(std::make_unique<CEngineRunner>());
        used.push_back(runners[static_cast<size_t>(i)].get());
    }
    queue = std::make_unique<JobQueue>(std::move(policy), std::move(used));
    return *queue;
}

JobQueue& BatchHost::Begin(QueuePolicy policy, int jobsSaid, const std::vector<MediaFile>& sources,
                           const profiles::Preset& preset, const std::string& outputFolder,
                           const OutputNaming& naming, const profiles::StreamChoice& streams)
{
    JobQueue& made = Make(std::move(policy), jobsSaid, preset, sources.size());
    for (const MediaFile& source : sources)
        made.Add(source, preset, outputFolder, naming, streams);
    return made;
}

JobQueue& BatchHost::Continue(QueuePolicy policy, int jobsSaid, std::vector<QueuedJob> saved)
{
    // This preset only helps to settle the job count; an empty list falls back to a default one.
    const profiles::Preset preset = saved.empty() ? profiles::Preset() : saved.front().preset;
    JobQueue& made = Make(std::move(policy), jobsSaid, preset, saved.size());
    for (QueuedJob& job : saved)
        made.Restore(std::move(job));
    return made;
}
