#include "ClaimedOutput.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cfengine {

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

bool ClaimedOutput::StillOurs() const
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino;
}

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
    RemoveStale(base);
    std::string pattern = base + "/" + kPrefix + "XXXXXX";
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
    const auto slash = outputPath.find_last_of('/');
    std::string name = slash == std::string::npos ? outputPath : outputPath.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        name = "output";
    return dir + "/" + name;
}

bool TempLink::LinkTo(const std::string& at, int fd, std::string& error)
{
    const std::string target = "/proc/self/fd/" + std::to_string(fd);
    if (::symlink(target.c_str(), at.c_str()) != 0) {
        error = std::string("cannot prepare the output link: ") + std::strerror(errno);
        return false;
    }
    link = at;
    return true;
}

TempLink::~TempLink()
{
    if (!link.empty())
        ::unlink(link.c_str());
    if (!dir.empty())
        ::rmdir(dir.c_str());
    if (lockFd >= 0)
        ::close(lockFd);
}

void TempLink::RemoveStale(const std::string& base)
{
    DIR* folder = ::opendir(base.c_str());
    if (!folder)
        return;
    const int baseFd = ::dirfd(folder);
    while (dirent* e = ::readdir(folder)) {
        const std::string name = e->d_name;
        if (name.compare(0, std::strlen(kPrefix), kPrefix) != 0 || name.size() != std::strlen(kPrefix) + 6)
            continue;
        const int fd = ::openat(baseFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        // A folder just made may not be locked yet: only older ones count as left over.
        if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && std::time(nullptr) - st.st_mtime > 10 &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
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
