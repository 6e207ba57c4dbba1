#include "ClaimedOutput.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace cfengine {

// O_EXCL makes the existence check and the creation one step, and it refuses a symbolic link too,
// even a dangling one. The descriptor stays open until destruction.
Ending ClaimedOutput::Claim(const std::string& at)
{
    path = at;
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            return Ending::Failed(kExitOutputExists, "output already exists, not overwriting: " + path);
        return Ending::Failed(kExitFailed, "cannot create output file " + path + ": " + std::strerror(errno));
    }
    struct stat claimed;
    ::fstat(fd, &claimed);
    dev = claimed.st_dev;
    ino = claimed.st_ino;
    return {};
}

// lstat does not follow a link put in the file's place, so such a link compares as a different
// file.
bool ClaimedOutput::StillOurs() const
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino;
}

// The descriptor is still open here, which keeps the inode number from being reused and makes the
// comparison reliable. After a failed claim fd is -1 and nothing is removed.
void ClaimedOutput::Remove()
{
    if (fd >= 0 && StillOurs())
        ::unlink(path.c_str());
}

ClaimedOutput::~ClaimedOutput()
{
    if (fd >= 0)
        ::close(fd);
}

bool TempLink::Make(const std::string& base, std::string& error)
{
    // Runs before the new folder exists, so the scan never meets it.
    RemoveStale(base);
    std::string pattern = base + "/" + kPrefix + "XXXXXX";
    // mkdtemp replaces the six X characters in place and creates the folder for this user alone.
    if (!::mkdtemp(pattern.data())) {
        error = "cannot create a private folder in " + base + ": " + std::strerror(errno);
        return false;
    }
    dir = pattern;
    lockFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lockFd >= 0)
        ::flock(lockFd, LOCK_EX);
    return true;
}

std::string TempLink::PathFor(const std::string& outputPath) const
{
    // "clips/a.mp4" gives a.mp4 in the folder; "clips/" leaves an empty name, which becomes
    // "output".
    const auto slash = outputPath.find_last_of('/');
    std::string name = slash == std::string::npos ? outputPath : outputPath.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        name = "output";
    return dir + "/" + name;
}

bool TempLink::LinkTo(const std::string& at, int fd, std::string& error)
{
    // /proc/self is resolved by whichever process opens the link, so fd is a number in the ffmpeg
    // run's table, not in the engine's.
    const std::string target = "/proc/self/fd/" + std::to_string(fd);
    if (::symlink(target.c_str(), at.c_str()) != 0) {
        error = std::string("cannot prepare the output link: ") + std::strerror(errno);
        return false;
    }
    link = at;
    return true;
}

namespace {

void RemoveFilesIn(const std::string& dir)
{
    if (DIR* inside = ::opendir(dir.c_str())) {
        // Skipping directories also skips "." and ".."; the clean-up does not descend.
        while (dirent* f = ::readdir(inside))
            if (f->d_type != DT_DIR)
                ::unlinkat(::dirfd(inside), f->d_name, 0);
        ::closedir(inside);
    }
}

// The sweeper's life: wait until every write end of the pipe on descriptor 3 is closed
// (the engine ended), then clean up. The engine's ffmpeg runs die with it but may not
// be gone yet: the folder is emptied until it can be removed, after which nothing can
// be written into it.
[[noreturn]] void Sweep(const std::string& dir, const std::string& outputPath, dev_t dev, ino_t ino)
{
    bool keep = false;
    for (;;) {
        char c;
        const ssize_t n = ::read(3, &c, 1);
        // A byte is KeepOutput's message and waiting goes on; zero is the end of the engine. An
        // interrupted read is tried again.
        if (n == 1)
            keep = true;
        else if (n == 0 || errno != EINTR)
            break;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        RemoveFilesIn(dir);
        // ENOENT means the engine's own destructor got there first. Otherwise it retries every 20
        // ms for about 10 seconds, since a dying run may still add a file.
        if (::rmdir(dir.c_str()) == 0 || errno == ENOENT || std::chrono::steady_clock::now() > until)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    struct stat st;
    if (!keep && !outputPath.empty() && ::lstat(outputPath.c_str(), &st) == 0 && st.st_dev == dev &&
        st.st_ino == ino)
        ::unlink(outputPath.c_str());
    ::_exit(0);
}

}  // namespace

bool TempLink::StartSweeper(const ClaimedOutput& output, std::string& error)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot create pipes: ") + std::strerror(errno);
        return false;
    }
    // The child inherits copies of every engine descriptor, the pipe's write end and the folder
    // lock among them, and must drop both before it waits.
    const pid_t child = ::fork();
    if (child < 0) {
        error = std::string("cannot start the clean-up process: ") + std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (child == 0) {
        // Out of the caller's process group and deaf to the stop signals: a caller that
        // stops the engine's whole group must not stop the clean-up after it.
        ::setsid();
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGPIPE})
            ::signal(sig, SIG_IGN);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // It holds nothing of the engine's open: above all not the caller's pipes,
        // whose end the caller waits for.
        const int devNull = ::open("/dev/null", O_RDWR);
        // With 0 to 2 on /dev/null and the read end moved to 3, everything from 4 up can be
        // closed. A surviving copy of the write end would keep Sweep from ever seeing the end.
        for (int fd = 0; fd <= 2; ++fd)
            ::dup2(devNull, fd);
        ::dup2(fds[0], 3);
        ::close_range(4, ~0U, 0);
        Sweep(dir, output.path, output.dev, output.ino);
    }
    ::close(fds[0]);
    sweeperFd_ = fds[1];
    sweeper_ = child;
    return true;
}

// The byte stays in the pipe if the engine dies right after, and the sweeper reads it before the
// end of file.
void TempLink::KeepOutput()
{
    if (sweeperFd_ >= 0)
        (void)!::write(sweeperFd_, "k", 1);
}

TempLink::~TempLink()
{
    if (!link.empty())
        ::unlink(link.c_str());
    // The folder is the engine's own: whatever ffmpeg wrote beside the output goes too.
    if (!dir.empty()) {
        RemoveFilesIn(dir);
        ::rmdir(dir.c_str());
    }
    if (lockFd >= 0)
        ::close(lockFd);
    if (sweeperFd_ >= 0)
        ::close(sweeperFd_);
    if (sweeper_ > 0)
        while (::waitpid(sweeper_, nullptr, 0) < 0 && errno == EINTR) {
        }
}

void TempLink::RemoveStale(const std::string& base)
{
    DIR* folder = ::opendir(base.c_str());
    if (!folder)
        return;
    const int baseFd = ::dirfd(folder);
    while (dirent* e = ::readdir(folder)) {
        const std::string name = e->d_name;
        // The prefix has 9 characters and mkdtemp adds 6, so only names of 15 characters are
        // considered.
        if (name.compare(0, std::strlen(kPrefix), kPrefix) != 0 || name.size() != std::strlen(kPrefix) + 6)
            continue;
        // O_NOFOLLOW and O_DIRECTORY skip a link or plain file that merely carries a matching
        // name.
        const int fd = ::openat(baseFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        // A folder just made may not be locked yet: only older ones count as left over.
        if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && std::time(nullptr) - st.st_mtime > 10 &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // closedir closes the descriptor it was given, so it gets a duplicate; fd keeps the
            // lock until the folder is removed.
            if (DIR* inside = ::fdopendir(::dup(fd))) {
                while (dirent* f = ::readdir(inside))
                    if (f->d_type != DT_DIR)
                        ::unlinkat(::dirfd(inside), f->d_name, 0);
                ::closedir(inside);
            }
            ::unlinkat(baseFd, name.c_str(), AT_REMOVEDIR);
        }
        ::close(fd);
    }
    ::closedir(folder);
}

}  // namespace cfengine
