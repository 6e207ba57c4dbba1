/*
 * Keeps a small text file beside an output for as long as that output is being written, and holds
 * an flock on it, so another run can tell a live conversion from an interrupted one. Take creates
 * or opens the marker and leaves it open and locked when it returns Fresh or Interrupted. After
 * Interrupted, HoldsOutput tells whether the file at the output's name is the recorded one, and
 * Restart clears the old record before RecordOutput adds a new one. Remove ends a finished run;
 * Release leaves the marker behind for a later Take to find.
 */
#include "conversion/OutputMarker.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Parse compares this text byte for byte, so changing it turns markers already on disk into
// Foreign ones. Its final newline also serves as the start of Parse's search for the output line.
constexpr const char* kHeader = "clipforge-cli: converting; while this file is here the output is not finished\n";

std::string FolderOf(const std::string& path)
{
    // "a.mp4" gives ".", "/a.mp4" gives "/", and "/v/a.mp4" gives "/v".
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Fixed length whatever the output's name: the marker's own name always fits. FNV-1a,
// the same on every machine that shares the folder.
std::string NameHash(const std::string& name)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, hash);
    return text;
}

// One line per field whatever bytes a name holds.
std::string Escaped(const std::string& text)
{
    // Backslashes are doubled so that a real newline and a literal backslash followed by n stay
    // different in the marker.
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

bool ReadAll(int fd, std::string& text)
{
    text.clear();
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // The size check bounds the memory spent on a big file that happens to have the marker's
        // name; the cut text still counts as read and is left to Parse.
        if (n == 0 || text.size() > 65536)
            return true;
        text.append(buffer, static_cast<size_t>(n));
        at += n;
    }
}

bool WriteAll(int fd, const std::string& text, off_t at)
{
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

OutputMarker::~OutputMarker() { Close(); }

std::string OutputMarker::PathFor(const std::string& outputPath)
{
    return FolderOf(outputPath) + "/.clipforge-" + NameHash(NameOf(outputPath)) + ".converting";
}

// Fails for a symbolic link or anything else that is no regular file, leaving `id` untouched.
// Without a birth time bornSeconds is -1, which HoldsOutput takes as unknown.
bool OutputMarker::Identify(const std::string& path, FileId& id)
{
    struct statx info;
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME | STATX_TYPE, &info) != 0 ||
        !S_ISREG(info.stx_mode))
        return false;
    id.inode = info.stx_ino;
    id.known = true;
    if (info.stx_mask & STATX_BTIME) {
        id.bornSeconds = info.stx_btime.tv_sec;
        id.bornNanoseconds = info.stx_btime.tv_nsec;
    } else {
        id.bornSeconds = -1;
        id.bornNanoseconds = 0;
    }
    return true;
}

std::string OutputMarker::Text(const FileId* file) const
{
    std::string text = std::string(kHeader) + "output=" + Escaped(NameOf(outputPath)) + "\nsource=" +
                       Escaped(sourcePath) + "\n";
    if (file && file->known) {
        char line[96];
        // Parse reads the padded fraction back as a whole number: 5 ns is written as 000000005 and
        // read as 5.
        std::snprintf(line, sizeof line, "file=%" PRIu64 " %" PRId64 ".%09" PRIu32 "\n", file->inode, file->bornSeconds,
                      file->bornNanoseconds);
        text += line;
    }
    return text;
}

bool OutputMarker::Parse(const std::string& text, const std::string& outputName, FileId& file) const
{
    if (text.compare(0, std::strlen(kHeader), kHeader) != 0)
        return false;
    const std::string nameLine = "\noutput=" + Escaped(outputName) + "\n";
    // The output line must follow the header directly. Comparing the full name also catches two
    // names with the same hash, which would share one marker path.
    if (text.find(nameLine) != std::strlen(kHeader) - 1)
        return false;
    file = FileId();
    const std::string::size_type at = text.find("\nfile=");
    // No file line is still a valid marker: that run stopped before it recorded its output, and
    // `file` stays unknown.
    if (at == std::string::npos)
        return true;
    unsigned long long inode = 0;
    long long seconds = -1;
    unsigned nanoseconds = 0;
    if (std::sscanf(text.c_str() + at + 6, "%llu %lld.%u", &inode, &seconds, &nanoseconds) == 3) {
        file.inode = inode;
        file.bornSeconds = seconds;
        file.bornNanoseconds = nanoseconds;
        file.known = true;
    }
    return true;
}

bool OutputMarker::StillAtPath() const
{
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

OutputMarker::Taken OutputMarker::Take(const std::string& output, const std::string& source, std::string& error)
{
    std::lock_guard<std::mutex> guard(lock);
    Close();
    outputPath = output;
    sourcePath = source;
    path = PathFor(output);
    recorded = FileId();
    ownRecord = false;
    const std::string hidden = NameOf(path);
    auto failed = [&](const std::string& what) {
        // The message is built before Close, which may change errno.
        error = what + " " + path + ": " + std::strerror(errno);
        Close();
        return Taken::Failed;
    };

    // A marker that a finishing run removes between our open and our lock is no longer
    // at its name: look again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // The flock belongs to the open file, so without O_CLOEXEC a program started from here
        // could inherit it and keep the marker Busy after this process ended.
        fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno != ENOENT)
            return errno == ELOOP ? Taken::Foreign : failed("cannot open the marker");
        if (fd < 0) {
            // Made whole and locked under a name of its own, then linked into place: nobody
            // ever sees it empty or unlocked.
            char host[64] = "";
            ::gethostname(host, sizeof host - 1);
            const std::string draft = FolderOf(path) + "/" + hidden + "." + Escaped(host) + "." +
                                      std::to_string(::getpid()) + "." + std::to_string(attempt);
            fd = ::open(draft.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd < 0)
                return failed("cannot create the marker");
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !WriteAll(fd, Text(nullptr), 0)) {
                const int why = errno;
                ::unlink(draft.c_str());
                errno = why;
                return failed("cannot write the marker");
            }
            // link, unlike rename, fails with EEXIST when another run placed its marker first; the
            // next round then opens that one. The lock stays with the file, whatever its name.
            const int linked = ::link(draft.c_str(), path.c_str());
            const int why = errno;
            ::unlink(draft.c_str());
            if (linked == 0)
                return Taken::Fresh;
            Close();
            if (why != EEXIST) {
                errno = why;
                return failed("cannot place the marker");
            }
            continue;
        }
        // The kernel drops the lock when its holder dies, so a marker that can be locked belongs
        // to no running conversion.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) {
                Close();
                return Taken::Busy;
            }
            return failed("cannot lock the marker");
        }
        if (!StillAtPath()) {
            Close();
            continue;
        }
        std::string text;
        if (!ReadAll(fd, text))
            return failed("cannot read the marker");
        if (!Parse(text, NameOf(output), recorded)) {
            Close();
            return Taken::Foreign;
        }
        return Taken::Interrupted;
    }
    errno = EAGAIN;
    return failed("cannot take the marker");
}

// The same inode born at another time is a different file. If either birth time is unknown, the
// inode number alone decides.
bool OutputMarker::HoldsOutput() const
{
    std::lock_guard<std::mutex> guard(lock);
    FileId now;
    if (fd < 0 || !recorded.known || !Identify(outputPath, now))
        return false;
    // A birth time tells a new file from an old one that had the same inode number;
    // some file systems keep none.
    const bool bornKnown = recorded.bornSeconds >= 0 && now.bornSeconds >= 0;
    return now.inode == recorded.inode &&
           (!bornKnown ||
            (now.bornSeconds == recorded.bornSeconds && now.bornNanoseconds == recorded.bornNanoseconds));
}

// Rewrites the marker in place, so the lock is held throughout and the name never disappears.
bool OutputMarker::Restart(std::string& error)
{
    std::lock_guard<std::mutex> guard(lock);
    recorded = FileId();
    ownRecord = false;
    if (fd >= 0 && ::ftruncate(fd, 0) == 0 && WriteAll(fd, Text(nullptr), 0))
        return true;
    error = "cannot write the marker " + path + ": " + std::strerror(errno);
    return false;
}

// May be called repeatedly: it does nothing until the output exists, and nothing more once a
// record is written. After Interrupted, Restart must come first, because Parse reads the first
// file line.
void OutputMarker::RecordOutput()
{
    std::lock_guard<std::mutex> guard(lock);
    if (fd < 0 || ownRecord)
        return;
    FileId now;
    if (!Identify(outputPath, now))
        return;
    struct stat info;
    // Cutting off the text without a file leaves just the file line, which is appended at the
    // marker's end.
    if (::fstat(fd, &info) != 0 || !WriteAll(fd, Text(&now).substr(Text(nullptr).size()), info.st_size))
        return;
    recorded = now;
    ownRecord = true;
}

// Unlinks before the lock is dropped, so a run that already opened this marker gets the lock
// afterwards, fails StillAtPath and looks again.
void OutputMarker::Remove()
{
    std::lock_guard<std::mutex> guard(lock);
    if (fd >= 0 && StillAtPath())
        ::unlink(path.c_str());
    Close();
}

void OutputMarker::Release()
{
    std::lock_guard<std::mutex> guard(lock);
    Close();
}

// Callers other than the destructor already hold the mutex, so locking it here would deadlock.
// Closing also gives up the flock.
void OutputMarker::Close()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}
