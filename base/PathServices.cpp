/*
 * Finds the user's folders and the program's own files in them, and does the careful file work
 * this takes: moving aside, opening, copying. IgnoreInvalidUserFolders corrects the environment
 * QStandardPaths reads, so it has to run before the folder getters. GetDataFilePath creates the
 * data folder and settles the engine through ResolveEngine, which can fall back on the path
 * UseBuildTreeEngine stored. Both set-up calls change shared state without a lock, so they belong
 * before the first thread. Failures come back as return values, with a text where the user is to
 * be told.
 */
#include "base/PathServices.h"

#include <QDir>
#include <QStandardPaths>
#include <QString>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/CoreText.h"
#include "base/AppNames.h"

namespace app {
std::string WithoutTrailingSeparator(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string MoveAside(const std::string& path, const std::function<std::string(int)>& aside)
{
    for (int n = 0; n < 1000; ++n) {
        const std::string name = aside(n);
        struct stat st;
        // lstat rather than stat, so that a symbolic link leading nowhere also counts as a taken
        // name.
        if (::lstat(name.c_str(), &st) == 0)
            continue;
        // Never over anything: the name was free a moment ago, and a link makes sure.
        if (::link(path.c_str(), name.c_str()) == 0) {
            ::unlink(path.c_str());
            return name;
        }
        if (errno == EEXIST)
            continue;
        // Not a file that can be linked (a folder, a pipe): moved when the name is still free.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
            return name;
        if (errno == EEXIST)
            continue;
        // EINVAL is the answer of a file system that lacks the flag. Other errors are not about
        // the name being taken, so trying the next name is no use.
        if (errno != EINVAL)
            return {};
        // A file system without the flag: the name was free a moment ago.
        return ::rename(path.c_str(), name.c_str()) == 0 ? name : std::string();
    }
    return {};
}

namespace {

std::string StandardFolder(QStandardPaths::StandardLocation location)
{
    // An empty location stays empty here, which callers test for.
    return WithoutTrailingSeparator(QStandardPaths::writableLocation(location).toLocal8Bit().toStdString());
}

// Set once at start-up, before any worker thread reads it.
std::string buildTreeEngine;
// Atomic because ResolveEngine may run on several threads; the exchange there lets one of them
// print the notice.
std::atomic<bool> buildTreeEngineNamed{false};

std::string RealPath(const std::string& path)
{
    // Given a null buffer, realpath allocates the result itself, so it is freed once copied.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return std::string();
    std::string result(resolved);
    std::free(resolved);
    return result;
}

// Makes `folder` and any missing parents. 0, or the error of the step that failed.
int MakeFolderPath(const std::string& folder)
{
    // Starts at 1 to step over the leading '/'. "/a/b" makes "/a" first; then no slash is left,
    // substr takes the whole path, and the loop ends after making "/a/b".
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        // EEXIST is also what a plain file at that name gives, so 0 does not prove that a folder
        // stands there; GetDataFilePath checks that afterwards.
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return errno;
        if (slash == std::string::npos)
            return 0;
    }
}

}  // namespace

std::string DataFolderFailedText(const std::string& folder, int error)
{
    return CoreText(kDataFolderFailedText) + "\n" + folder + ": " + std::strerror(error);
}

std::string DataFolderBlockedText(const std::string& folder, const std::string& kind)
{
    return CoreText(kDataFolderFailedText) + "\n" +
           CoreText(QT_TRANSLATE_NOOP("Core", "%1: %2 stands where the folder should be; move it away or remove it, then try again"),
                    {folder, kind});
}

std::string FileKindText(unsigned mode)
{
    switch (mode & S_IFMT) {
    case S_IFREG: return CoreText(QT_TRANSLATE_NOOP("Core", "a regular file"));
    case S_IFDIR: return CoreText(QT_TRANSLATE_NOOP("Core", "a folder"));
    case S_IFIFO: return CoreText(QT_TRANSLATE_NOOP("Core", "a named pipe"));
    case S_IFSOCK: return CoreText(QT_TRANSLATE_NOOP("Core", "a socket"));
    case S_IFCHR: return CoreText(QT_TRANSLATE_NOOP("Core", "a character device"));
    case S_IFBLK: return CoreText(QT_TRANSLATE_NOOP("Core", "a block device"));
    // The callers here pass a link's own mode only after following the link has failed.
    case S_IFLNK: return CoreText(QT_TRANSLATE_NOOP("Core", "a symbolic link that leads nowhere"));
    default: return CoreText(QT_TRANSLATE_NOOP("Core", "an unknown kind of file"));
    }
}

std::string NotRegularText(const std::string& path, unsigned mode)
{
    return CoreText(QT_TRANSLATE_NOOP("Core", "%1 is %2, not a regular file"), {path, FileKindText(mode)});
}

int OpenRegularFile(const std::string& path, std::string& problem)
{
    problem.clear();
    // O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the
    // descriptor out of programs started later.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0) {
        // Saved at once, since the lstat and stat below may overwrite errno before the text is
        // made.
        const int error = errno;
        struct stat link;
        if (::lstat(path.c_str(), &link) != 0)
            return -1;  // nothing there
        // A socket cannot be opened at all, nor can a link that leads nowhere: name them.
        if (::stat(path.c_str(), &info) != 0)
            info = link;
        problem = S_ISREG(info.st_mode) ? CoreText(QT_TRANSLATE_NOOP("Core", "%1 cannot be read: %2"), {path, std::strerror(error)})
                                        : NotRegularText(path, info.st_mode);
        return -1;
    }
    // The type is read from the descriptor, so it is that of the file really opened, even if the
    // path has changed hands since.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = NotRegularText(path, info.st_mode);
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

void IgnoreInvalidUserFolders()
{
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const char* value = std::getenv(name);
        // An empty value needs no removal: the XDG rules treat it as unset already.
        if (value && *value && value[0] != '/')
            ::unsetenv(name);
    }
    for (const char* name : {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
        const char* value = std::getenv(name);
        if (!value)
            continue;
        std::string kept;
        const std::string list = value;
        // Each pass takes one entry between colons, and "<=" lets the pass after a final colon end
        // the loop normally. "/a:rel:/b" becomes "/a:/b"; empty entries go as relative ones do.
        for (std::size_t start = 0; start <= list.size();) {
            std::size_t end = list.find(':', start);
            if (end == std::string::npos)
                end = list.size();
            if (end > start && list[start] == '/')
                kept += (kept.empty() ? "" : ":") + list.substr(start, end - start);
            start = end + 1;
        }
        // With no absolute entry left the variable is removed, so that the standard defaults
        // apply.
        if (kept.empty())
            ::unsetenv(name);
        else if (kept != list)
            ::setenv(name, kept.c_str(), 1);
    }
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return;
    // Without it Qt takes "/" for the home, and the videos folder would be "//Videos".
    std::vector<char> buffer(16384);
    // The strings of entry lie in buffer, so buffer must live until setenv has copied pw_dir. A
    // user without an entry gives 0 with found still null, hence both tests.
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        ::setenv("HOME", found->pw_dir, 1);
}

std::string GetAppDataFolder()
{
    return StandardFolder(QStandardPaths::GenericDataLocation);
}

std::string GetVideosFolder()
{
    return StandardFolder(QStandardPaths::MoviesLocation);
}

// An empty folder gives "/name", a path at the root; GetDataFilePath and PlaceBundledEngine
// therefore test the base folder for empty before they create anything.
std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + '/' + name;
}

std::string NormalisedPath(const std::string& absolute)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= absolute.size()) {
        std::size_t end = absolute.find('/', start);
        if (end == std::string::npos)
            end = absolute.size();
        const std::string part = absolute.substr(start, end - start);
        // Takes back the part before it, and at the root does nothing: "/a/./b//../c" gives
        // "/a/c", and "/../x" gives "/x".
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string joined;
    for (const std::string& part : parts)
        joined += "/" + part;
    return joined.empty() ? "/" : joined;
}

std::string WorkingFolder()
{
    std::vector<char> buffer(PATH_MAX);
    return ::getcwd(buffer.data(), buffer.size()) ? std::string(buffer.data()) : std::string();
}

std::string GetDataFolder()
{
    return JoinPath(GetAppDataFolder(), kDataFolderName);
}

bool GetDataFilePath(DataFile kind, std::string& path, platform::Notices& said)
{
    const std::string base = GetAppDataFolder();
    const std::string folder = JoinPath(base, kDataFolderName);
    // On a new account ~/.local/share itself may not exist yet: its missing parents are
    // made too.
    const int failure = base.empty() ? ENOENT : MakeFolderPath(folder);
    if (failure != 0) {
        said.push_back({DataFolderFailedText(folder, failure), kAppTitle});
        return false;
    }
    // Something else standing there is named: no reinstall would move it.
    struct stat standing;
    // stat follows links, so a link to a folder is accepted as the data folder. When it fails,
    // lstat below still finds a dead link, which is then described by its own mode.
    const bool followed = ::stat(folder.c_str(), &standing) == 0;
    if (!followed || !S_ISDIR(standing.st_mode)) {
        struct stat link;
        if (::lstat(folder.c_str(), &link) == 0) {
            said.push_back({DataFolderBlockedText(folder, FileKindText((followed ? standing : link).st_mode)), kAppTitle});
            return false;
        }
    }
    const std::string candidate = kind == DataFile::Engine ? ResolveEngine(folder) : JoinPath(folder, kSettingsFileName);
    // Only the engine has to exist already; the settings path is given whether or not the file is
    // there.
    if (kind == DataFile::Engine) {
        struct stat info;
        if (::stat(candidate.c_str(), &info) != 0) {
            said.push_back({CoreText(kEngineMissingText), kEngineMissingCaption});
            return false;
        }
    }
    // Assigned last, so the caller's path is unchanged after any failure above.
    path = candidate;
    return true;
}

std::string ProgramFolder()
{
    const std::string self = RealPath("/proc/self/exe");
    // An empty self stays empty: rfind gives npos, and substr then takes the whole of it.
    return self.substr(0, self.rfind('/'));
}

void UseBuildTreeEngine(const std::string& programFolder, const std::string& engine)
{
    const std::string folder = RealPath(programFolder);
    // Both sides have their links resolved, so a build folder reached through a link still
    // matches. The empty test keeps two unreadable paths from counting as equal.
    if (!folder.empty() && ProgramFolder() == folder)
        buildTreeEngine = engine;
}

std::string ResolveEngine(const std::string& dataFolder)
{
    const std::string own = JoinPath(dataFolder, kEngineFileName);
    struct stat info;
    // The data folder's engine wins whenever it exists. Its path is also the answer when neither
    // exists, so that the caller's own check reports the engine missing there.
    if (buildTreeEngine.empty() || ::stat(own.c_str(), &info) == 0 || ::stat(buildTreeEngine.c_str(), &info) != 0)
        return own;
    if (!buildTreeEngineNamed.exchange(true))
        std::fprintf(stderr, "%s: no engine in the data folder; using the engine of the build tree: %s\n",
                     program_invocation_short_name, buildTreeEngine.c_str());
    return buildTreeEngine;
}

namespace {

bool CopyFile(int from, int to)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may take less than it was given: if 40000 of 65536 bytes go out, the next pass
        // sends the remaining 25536 from where it stopped.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
    }
}

}  // namespace

// The copy is written under a temporary name and linked to the engine's name once complete, so a
// half-written engine is never found there.
bool PlaceBundledEngine(const std::string& bundledEngine)
{
    const std::string folder = GetDataFolder();
    const std::string engine = JoinPath(folder, kEngineFileName);
    struct stat info;
    if (::stat(engine.c_str(), &info) == 0)
        return true;
    if (GetAppDataFolder().empty() || !QDir().mkpath(QString::fromLocal8Bit(folder.c_str())))
        return false;
    std::string problem;
    const int from = OpenRegularFile(bundledEngine, problem);
    if (from < 0)
        return false;
    // mkostemp replaces the six X's in place, so temporary holds the real name afterwards. It lies
    // in the engine's own folder because a hard link cannot cross file systems.
    std::string temporary = engine + ".XXXXXX";
    const int to = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (to < 0) {
        ::close(from);
        return false;
    }
    // mkostemp creates the file readable and writable by its owner only; without 0755 the engine
    // could not be run.
    const bool copied = CopyFile(from, to) && ::fchmod(to, 0755) == 0;
    ::close(from);
    // Some write errors are reported only on closing, so its result decides too.
    const bool closed = ::close(to) == 0;
    // link() refuses to replace anything that appeared meanwhile.
    const bool placed = copied && closed && ::link(temporary.c_str(), engine.c_str()) == 0;
    ::unlink(temporary.c_str());
    // A failed link still counts as success when another process has placed an engine in the
    // meantime.
    return placed || ::stat(engine.c_str(), &info) == 0;
}

}  // namespace app
