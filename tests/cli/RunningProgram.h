// A program (clipforge-cli unless named) started in the background, for tests that
// watch it while it runs.
#pragma once

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <pty.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport {

// A pseudo-terminal of 60 columns and 24 rows, both ends closed on exec: `theirs` is
// handed to a program as its terminal, `ours` reads what it draws there.
inline bool OpenTerminal(int& ours, int& theirs)
{
    winsize size{};
    size.ws_col = 60;
    size.ws_row = 24;
    if (::openpty(&ours, &theirs, nullptr, nullptr, &size) != 0)
        return false;
    ::fcntl(ours, F_SETFD, FD_CLOEXEC);
    ::fcntl(theirs, F_SETFD, FD_CLOEXEC);
    return true;
}

// A program running in the background, its standard error read by a thread of ours.
class RunningProgram {
public:
    // `errorFd`: what the program gets as standard error; `readFd`: our end of it.
    // `ownSession`: the program leads a session of its own, whose every process a test
    // can find and kill (a machine that fails).
    RunningProgram(const std::vector<std::string>& args, int errorFd, int readFd,
                   const std::string& program = CLIPFORGE_CLI, bool ownSession = false)
        : readFd(readFd)
    {
        std::vector<std::string> argv = args;
        argv.insert(argv.begin(), program);
        std::vector<char*> pointers;
        for (std::string& arg : argv)
            pointers.push_back(arg.data());
        pointers.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, errorFd, 2);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (ownSession)
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        spawned = ::posix_spawnp(&pid, program.c_str(), &actions, &attributes, pointers.data(), environ) == 0;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(errorFd);
        reader = std::thread([this] {
            char buffer[4096];
            for (;;) {
                const ssize_t n = ::read(this->readFd, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;  // end of the pipe, or EIO once a terminal's last user is gone
                std::lock_guard<std::mutex> guard(lock);
                text.append(buffer, static_cast<size_t>(n));
            }
        });
    }

    ~RunningProgram()
    {
        if (spawned && !reaped) {
            ::kill(pid, SIGKILL);
            Finish();
        }
        if (reader.joinable())
            reader.join();
        ::close(readFd);
    }

    std::string Text()
    {
        std::lock_guard<std::mutex> guard(lock);
        return text;
    }

    // Waits for the program to end; its exit status, or -1 when a signal ended it.
    int Finish()
    {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        reaped = true;
        reader.join();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    bool spawned = false;
    pid_t pid = -1;

private:
    int readFd;
    bool reaped = false;
    std::mutex lock;
    std::string text;
    std::thread reader;
};

}  // namespace testsupport
