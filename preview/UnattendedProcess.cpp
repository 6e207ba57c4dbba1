/*
 * Starts a child process detached from the terminal and follows it to its end on a separate
 * thread. StartUnattended makes a pipe for standard error, gives the child the write end as
 * descriptor 2 and closes its own copy, since the reader would otherwise never see the end. The
 * thread then drains the pipe, reaps the child and passes both results to `ended`.
 */
#include "preview/UnattendedProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Reads `fd` to its end (every writer gone), keeping the last bytes; then closes it.
std::string ReadToEnd(int fd)
{
    std::string tail;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        tail.append(buffer, static_cast<size_t>(got));
        // Trimming at twice the limit avoids moving the text on each read: with full reads of 4096
        // bytes, the ninth makes 36864, which is cut to the last 16384.
        if (tail.size() > 2 * kUnattendedErrorBytes)
            tail.erase(0, tail.size() - kUnattendedErrorBytes);
    }
    ::close(fd);
    if (tail.size() > kUnattendedErrorBytes)
        tail.erase(0, tail.size() - kUnattendedErrorBytes);
    return tail;
}

platform::ProcessEnd Reap(pid_t child)
{
    int status = 0;
    platform::ProcessEnd end;
    pid_t reaped;
    while ((reaped = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    // waitpid failed, for example because the child was already reaped elsewhere: `end` goes back
    // as it was constructed.
    if (reaped != child)
        return end;
    if (WIFEXITED(status)) {
        end.kind = platform::ProcessEnd::Kind::Exited;
        end.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.kind = platform::ProcessEnd::Kind::Signaled;
        end.signal = WTERMSIG(status);
    }
    return end;
}

}  // namespace

pid_t StartUnattended(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingFolder, UnattendedEnd ended)
{
    int errors[2];
    // Close-on-exec keeps the write end out of other programs started meanwhile, which would hold
    // the pipe open after the child is gone.
    if (::pipe2(errors, O_CLOEXEC) != 0)
        return -1;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);

    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Must precede the closing of descriptors from 3 up, as the actions run in the order they were
    // added.
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    // Nothing else of ours reaches it, even a descriptor someone opened without
    // close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The folder changes before the program is executed, so a relative `program` is looked up from
    // there.
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());

    platform::SetSpawnSignals(attributes, POSIX_SPAWN_SETSID);
    std::vector<char*> argv = platform::ArgumentVector(program, arguments);

    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(errors[1]);
    if (spawned != 0) {
        ::close(errors[0]);
        // posix_spawn returns its error instead of setting errno. It is stored after the close
        // calls, which could overwrite it.
        errno = spawned;
        return -1;
    }

    try {
        std::thread([child, fd = errors[0], ended = std::move(ended)] {
            // Read first, then reap: a child blocked on a full pipe would never exit, and waiting
            // for it would hang.
            const std::string text = ReadToEnd(fd);
            const platform::ProcessEnd end = Reap(child);
            if (ended)
                ended(end, text);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child still runs (its writes to standard error fail),
        // and whoever adopts it at our exit reaps it.
        ::close(errors[0]);
    }
    return child;
}
