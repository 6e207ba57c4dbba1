#include "conversion/QueuePolicy.h"

#include <ostream>

#include "sources/MediaInfoBinding.h"

QueuePolicy QueuePolicy::Window()
{
    QueuePolicy policy;
    policy.markOutputs = true;
    policy.stallOnRefusal = true;
    policy.mediaSeconds = MediaSecondsIn;
    return policy;
}

QueuePolicy QueuePolicy::CommandLine(bool skipExisting)
{
    QueuePolicy policy;
    policy.autoPump = false;
    policy.markOutputs = skipExisting;
    policy.plainNames = skipExisting;
    policy.mediaSeconds = MediaSecondsIn;
    return policy;
}

double MediaSecondsIn(const std::string& path)
{
    // What the library says of an unreadable file is the caller's to say, as a refusal:
    // the binding's notices are left unread.
    std::ostream nowhere(nullptr);
    sources::CMediaInfoBinding binding(sources::CMediaInfoBinding::DefaultLibraryPath(), nullptr, nowhere);
    double seconds = -1;
    binding.ProbeSource(path, [&](const std::string&, const sources::ProbeFacts& facts) {
        if (facts.durationSeconds > 0 || facts.width > 0)
            seconds = facts.durationSeconds;
    });
    return seconds;
}
