/*
 * Turns decimal digits into a bounded job count.
 */
#include "base/JobCount.h"

namespace app {

int ParseJobCount(const std::string& text)
{
    if (text.empty())
        return -1;
    int jobs = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        jobs = jobs * 10 + (c - '0');
        // Tested at each digit, so a long number cannot overflow.
        if (jobs > kMaxJobs)
            return -1;
    }
    return jobs;
}

}  // namespace app
