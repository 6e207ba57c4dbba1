/*
 * Launches a program in a forked child with a chosen descriptor table and turns a failed exec into
 * an ordinary error. Start prepares arguments and mappings before the fork, then blocks on a
 * close-on-exec pipe: end of file without data counts as a successful start, an errno value as a
 * failure. FindFfmpeg supplies the program path, and JoinForLog renders the same program and
 * arguments as readable text.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cfengine {

namespace {

// The regular-file test is needed because a directory can pass the X_OK check too.
bool IsExecutableFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

void CloseIfOpen(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

}  // namespace

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<FdMapping>& extra, int stdoutFd, std::string& error)
{
    // errPipe carries the child's standard error for its whole life; execPipe carries at most one
    // errno, sent when the child cannot become the program.
    int errPipe[2] = {-1, -1};
    int execPipe[2] = {-1, -1};
    int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    auto closeAll = [&] {
        for (int* fd : {&devNull, &errPipe[0], &errPipe[1], &execPipe[0], &execPipe[1]})
            CloseIfOpen(*fd);
    };
    // The tests stop at the first failure, so descriptors not made yet are still -1 and closeAll
    // skips them.
    if (devNull < 0 || ::pipe2(errPipe, O_CLOEXEC) != 0 || ::pipe2(execPipe, O_CLOEXEC) != 0) {
        error = std::string("cannot create pipes: ") + std::strerror(errno);
        closeAll();
        return false;
    }

    // Everything the child needs is prepared here: after fork it may only call
    // async-signal-safe functions.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    std::vector<FdMapping> mappings = {{devNull, 0}, {stdoutFd >= 0 ? stdoutFd : devNull, 1}, {errPipe[1], 2}};
    mappings.insert(mappings.end(), extra.begin(), extra.end());
    // Taken before the fork: if the engine dies before the child has asked for its death signal,
    // getppid no longer matches and the child exits.
    const pid_t parent = ::getpid();

    const pid_t child = ::fork();
    if (child < 0) {
        error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
        closeAll();
        return false;
    }
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        // Lift every source above the targets first so that no dup2 clobbers another
        // source; the copies are close-on-exec, the targets are not.
        int lifted[16];
        const size_t n = mappings.size() < 16 ? mappings.size() : 16;
        for (size_t i = 0; i < n; ++i) {
            // With 4 going to 3 and 3 going to 4, a direct dup2 onto 3 would destroy the second
            // source. Copies at 32 or above stay out of the way as long as the targets are below
            // 32.
            lifted[i] = ::fcntl(mappings[i].source, F_DUPFD_CLOEXEC, 32);
            if (lifted[i] < 0)
                goto failed;
        }
        for (size_t i = 0; i < n; ++i)
            if (::dup2(lifted[i], mappings[i].target) < 0)
                goto failed;
        ::execv(program.c_str(), argv.data());
    failed:
        const int e = errno;
        (void)!::write(execPipe[1], &e, sizeof e);
        ::_exit(127);
    }

    CloseIfOpen(devNull);
    CloseIfOpen(errPipe[1]);
    // The parent's copy has to go before the read below, or the pipe would never report its end
    // and Start would hang.
    CloseIfOpen(execPipe[1]);
    int childErrno = 0;
    ssize_t got;
    do
        got = ::read(execPipe[0], &childErrno, sizeof childErrno);
    while (got < 0 && errno == EINTR);
    CloseIfOpen(execPipe[0]);
    // A whole int means a mapping or execv failed. The child is exiting, so it is reaped here and
    // pid stays unset.
    if (got == static_cast<ssize_t>(sizeof childErrno)) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        CloseIfOpen(errPipe[0]);
        error = "cannot start " + program + ": " + std::strerror(childErrno);
        return false;
    }
    pid = child;
    stderrFd = errPipe[0];
    return true;
}

std::string FindFfmpeg(std::string& error)
{
    // A configured path that cannot be used is an error, not a reason to fall back to PATH.
    if (const char* configured = std::getenv("CLIPFORGE_FFMPEG"); configured && *configured) {
        if (IsExecutableFile(configured))
            return configured;
        error = std::string("ffmpeg not found: CLIPFORGE_FFMPEG=") + configured +
                " is not an executable file";
        return {};
    }
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The <= lets a trailing colon count as an empty entry: "/usr/bin:" has 9 characters, so the
    // second round starts at 9, finds nothing and looks in ".".
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty())
            dir = ".";
        const std::string candidate = dir + "/ffmpeg";
        if (IsExecutableFile(candidate))
            return candidate;
        start = end + 1;
    }
    error = "ffmpeg not found on PATH; install ffmpeg or set CLIPFORGE_FFMPEG to its path";
    return {};
}

std::string QuoteForLog(const std::string& arg)
{
    if (!arg.empty() && arg.find_first_of(" \t\n\"'\\$`") == std::string::npos)
        return arg;
    // Inside single quotes only the quote itself needs care: it's becomes 'it'\''s', and an empty
    // argument shows as ''.
    std::string q = "'";
    for (char c : arg) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

std::string JoinForLog(const std::string& program, const std::vector<std::string>& args)
{
    std::string line = QuoteForLog(program);
    for (const std::string& a : args)
        line += " " + QuoteForLog(a);
    return line;
}

}  // namespace cfengine
