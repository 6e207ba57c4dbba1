#include "preview/UnattendedProcess.h"

#include "platform/Process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>

extern char** environ;

pid_t StartUnattended(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingFolder, std::function<void()> ended)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);

    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // Nothing else of ours reaches it, even a descriptor someone opened without
    // close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());

    platform::SetSpawnSignals(attributes, POSIX_SPAWN_SETSID);
    std::vector<char*> argv = platform::ArgumentVector(program, arguments);

    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        errno = spawned;
        return -1;
    }

    try {
        std::thread([child, ended = std::move(ended)] {
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            if (ended)
                ended();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child still runs, and whoever adopts it at our exit
        // reaps it.
    }
    return child;
}
