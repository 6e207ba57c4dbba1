#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/Process.h"

// How an unattended child ended, and the last of what it wrote on standard error (at
// most kUnattendedErrorBytes).
using UnattendedEnd = std::function<void(const platform::ProcessEnd& end, const std::string& errors)>;
inline constexpr size_t kUnattendedErrorBytes = 16384;

// Starts `program` (a path, not searched on PATH) with `arguments` after argv[0], in
// `workingFolder` (unchanged when empty), and does not wait for it: standard input and
// output are /dev/null, standard error goes to a pipe of ours, and it runs in a session
// and process group of its own, so stopping this program or its group (Ctrl-C, a
// terminal hang-up) does not stop it. A detached thread reads its standard error, reaps
// it when it ends (no zombie is left) and then calls `ended` on that thread; `ended`
// must not need anything that may be gone by then.
// Returns the child's id, or -1 with errno set when it could not be started (then
// `ended` is never called).
pid_t StartUnattended(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingFolder, UnattendedEnd ended);
