#pragma once

namespace app {

// The processors this process may run on: the affinity mask, so a user pinned to some
// cores (taskset, a container's cpuset) is counted as such. At least 1. Every count of
// cores in the program comes from here.
int UsableProcessors();

}  // namespace app
