/*
 * Runs one child program, captures its standard error through a pipe, and stops and reaps it.
 * Start spawns the child and opens the pipe, an eventfd and, where the kernel has it, a pidfd.
 * Wait polls these, hands output to ReadErrors, enforces the kill deadline set by Terminate and
 * collects the exit status. The eventfd lets Terminate, called from another thread, interrupt a
 * poll that has no timeout. An object runs at most one child, and its descriptors are closed once
 * that child is reaped.
 */
#include "platform/Process.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

// Resetting to -1 makes a second call harmless; closing the old number again could hit a
// descriptor opened since.
void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// posix_spawn's attribute and file-action objects, destroyed on every path.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

}  // namespace

// The pointers lead into program and arguments, so both must stay alive and unchanged while the
// vector is in use. The closing null marks the end of the list.
std::vector<char*> ArgumentVector(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Setting the flags replaces the whole set, so the caller passes its own flags here instead of
// setting them separately. SIGKILL and SIGSTOP are left out because their handling cannot be
// changed.
void SetSpawnSignals(posix_spawnattr_t& attributes, short flags)
{
    sigset_t noSignals, allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    sigdelset(&allSignals, SIGKILL);
    sigdelset(&allSignals, SIGSTOP);
    posix_spawnattr_setflags(&attributes, flags | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &allSignals);
}

// Walks back from the end over blank lines. In "a\nb \r\n" the pieces after \n and \r are empty,
// then "b " is found and returned as "b". Leading blanks are kept; text with nothing but blanks
// gives an empty string.
std::string LastLine(const std::string& text)
{
    std::string::size_type end = text.size();
    while (end > 0) {
        const std::string::size_type start = text.find_last_of("\r\n", end - 1);
        const std::string::size_type from = start == std::string::npos ? 0 : start + 1;
        std::string line = text.substr(from, end - from);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.find_first_not_of(" \t") != std::string::npos)
            return line;
        if (start == std::string::npos)
            break;
        end = start;
    }
    return {};
}

Process::~Process()
{
    // The lock is held only for the look at the state, since Terminate and Wait take it
    // themselves.
    bool running;
    {
        std::lock_guard<std::mutex> guard(lock);
        running = pid >= 0 && !reaped;
    }
    if (running) {
        Terminate();
        Wait();
    }
    std::lock_guard<std::mutex> guard(lock);
    Release();
}

int Process::Start(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingFolder)
{
    std::lock_guard<std::mutex> guard(lock);
    // The pid is kept after the child has ended, so a finished Process cannot be started again
    // either.
    if (pid >= 0)
        return EBUSY;

    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0)
        return errno;
    wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        const int error = errno;
        ::close(errorPipe[0]);
        ::close(errorPipe[1]);
        return error;
    }

    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
    // The copy made on descriptor 2 survives the exec, while the original pipe ends close there
    // through O_CLOEXEC.
    posix_spawn_file_actions_adddup2(&setup.actions, errorPipe[1], 2);
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, workingFolder.c_str());

    // A process group of its own (the terminal's Ctrl-C goes to us, not to it, and a
    // stop reaches its children), no blocked signals and default handlers even where
    // the caller blocks or ignores some.
    SetSpawnSignals(setup.attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    std::vector<char*> argv = ArgumentVector(program, arguments);

    pid_t child = -1;
    // Our own write end is closed right after this; while it stayed open, the pipe would never
    // report its end.
    const int spawned = ::posix_spawn(&child, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    ::close(errorPipe[1]);
    // posix_spawn returns the error number itself. The pid is still -1 here, so Start may be tried
    // again.
    if (spawned != 0) {
        ::close(errorPipe[0]);
        CloseFd(wakeFd);
        return spawned;
    }
    pid = child;
    errorFd = errorPipe[0];
    ::fcntl(errorFd, F_SETFL, ::fcntl(errorFd, F_GETFL) | O_NONBLOCK);
    // Without pidfd (old kernels) Wait polls for the end instead.
    pidFd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    return 0;
}

// With untilEmpty false it does one successful read per call, so Wait gets back to its deadline
// even when the child writes without pause. With true it drains the pipe until it is empty or
// closed; the non-blocking descriptor keeps that from hanging on a process that still holds the
// write end.
void Process::ReadErrors(bool untilEmpty)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(errorFd, buffer, sizeof buffer);
        if (n > 0) {
            {
                std::lock_guard<std::mutex> guard(lock);
                errorTail.append(buffer, static_cast<size_t>(n));
                if (errorTail.size() > kErrorTailBytes)
                    errorTail.erase(0, errorTail.size() - kErrorTailBytes);
            }
            // Called without the lock, so the sink may use methods such as LastErrorLine that take
            // it.
            if (errorSink)
                errorSink(std::string_view(buffer, static_cast<size_t>(n)));
            if (untilEmpty)
                continue;
            return;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || errno != EAGAIN) {
            // End of the stream (everyone who held it is gone) or a broken pipe.
            std::lock_guard<std::mutex> guard(lock);
            CloseFd(errorFd);
        }
        return;
    }
}

ProcessEnd Process::Wait()
{
    for (;;) {
        int timeout = -1;
        {
            std::lock_guard<std::mutex> guard(lock);
            // Before a start, or once the child is reaped, the stored result comes back at once.
            if (pid < 0 || reaped)
                return end;
            if (terminating && !killed) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(killAt - std::chrono::steady_clock::now());
                // The cast drops fractions, so one millisecond is added to avoid waking just
                // before the deadline: 1.4 ms left gives a timeout of 2.
                timeout = left.count() < 0 ? 0 : static_cast<int>(left.count()) + 1;
            }
        }
        // Nothing wakes the poll at the child's end here, so the wait is capped at 20 ms: -1 and
        // 500 become 20, while 5 stays 5.
        if (pidFd < 0)
            timeout = timeout < 0 || timeout > 20 ? 20 : timeout;

        pollfd fds[3];
        nfds_t count = 0;
        // Absent descriptors shift the later ones, so each position is remembered. Without a pidfd
        // the pipe is at 0 and the eventfd at 1.
        const int pidSlot = pidFd >= 0 ? static_cast<int>(count) : -1;
        if (pidFd >= 0)
            fds[count++] = {pidFd, POLLIN, 0};
        const int errorSlot = errorFd >= 0 ? static_cast<int>(count) : -1;
        if (errorFd >= 0)
            fds[count++] = {errorFd, POLLIN, 0};
        const int wakeSlot = static_cast<int>(count);
        fds[count++] = {wakeFd, POLLIN, 0};

        if (::poll(fds, count, timeout) < 0)
            for (nfds_t i = 0; i < count; ++i)
                fds[i].revents = 0;  // interrupted: look again

        if (errorSlot >= 0 && fds[errorSlot].revents != 0)
            ReadErrors(false);
        if (fds[wakeSlot].revents != 0) {
            uint64_t value;
            // Reading resets the counter; left unread, it would make each following poll return at
            // once.
            while (::read(wakeFd, &value, sizeof value) > 0) {
            }
        }
        {
            std::lock_guard<std::mutex> guard(lock);
            if (terminating && !killed && std::chrono::steady_clock::now() >= killAt) {
                ::kill(-pid, SIGKILL);
                killed = true;
            }
        }

        bool ended = false;
        if (pidSlot >= 0) {
            ended = fds[pidSlot].revents != 0;
        } else {
            // WNOWAIT leaves the child unreaped, which keeps its pid reserved for the group kill
            // below. The zeroed info tells "nothing ended yet" apart, since waitid succeeds in
            // that case too.
            siginfo_t info{};
            ended = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
        }
        if (ended)
            break;
    }

    // What the child wrote before it ended is still in the pipe.
    if (errorFd >= 0)
        ReadErrors(true);

    std::lock_guard<std::mutex> guard(lock);
    // The ended child is not reaped yet, so the group id is still ours: whatever it
    // left running in its group goes with it.
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Set under the same lock as the reaping, so Terminate cannot signal a pid that the system has
    // already given away.
    reaped = true;
    if (WIFEXITED(status)) {
        end.kind = ProcessEnd::Kind::Exited;
        end.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.kind = ProcessEnd::Kind::Signaled;
        end.signal = WTERMSIG(status);
    }
    Release();
    return end;
}

// Asks the child to end and returns without waiting; the SIGKILL after the grace period comes from
// Wait, so someone must be in it or call it. Repeated calls do nothing and do not push the
// deadline back.
void Process::Terminate()
{
    std::lock_guard<std::mutex> guard(lock);
    if (pid < 0 || reaped || terminating)
        return;
    ::kill(pid, SIGTERM);
    // A stopped child (SIGSTOP, a debugger) would sit on the signal until the grace runs
    // out and then die unclean; the whole group resumes, so it ends its ffmpeg properly.
    ::kill(-pid, SIGCONT);
    terminating = true;
    killAt = std::chrono::steady_clock::now() + kTerminateGrace;
    // Makes the eventfd readable, so a sleeping Wait comes round and computes its timeout from
    // killAt.
    const uint64_t one = 1;
    (void)!::write(wakeFd, &one, sizeof one);
}

// The caller holds the lock. Wait and the destructor may both get here for the same child.
void Process::Release()
{
    CloseFd(pidFd);
    CloseFd(errorFd);
    CloseFd(wakeFd);
}

// Still gives the number after the child is reaped, when it may belong to another process.
pid_t Process::Id() const
{
    std::lock_guard<std::mutex> guard(lock);
    return pid;
}

bool Process::Started() const
{
    std::lock_guard<std::mutex> guard(lock);
    return pid >= 0;
}

ProcessEnd Process::End() const
{
    std::lock_guard<std::mutex> guard(lock);
    return end;
}

std::string Process::LastErrorLine() const
{
    std::lock_guard<std::mutex> guard(lock);
    // Only the newest kErrorTailBytes are kept, so a longer line comes back without its beginning.
    return LastLine(errorTail);
}

}  // namespace platform
