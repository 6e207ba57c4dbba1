#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// Starts `program` (a path, not searched on PATH) with `arguments` after argv[0], in
// `workingFolder` (unchanged when empty), and does not wait for it: standard input,
// output and error are /dev/null, and it runs in a session and process group of its own,
// so stopping this program or its group (Ctrl-C, a terminal hang-up) does not stop it.
// A detached thread reaps it when it ends (no zombie is left) and then calls `ended`
// on that thread; `ended` must not need anything that may be gone by then.
// Returns the child's id, or -1 with errno set when it could not be started (then
// `ended` is never called).
pid_t StartUnattended(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingFolder, std::function<void()> ended);
