/*
 * Gives tests their scratch folders, media files, child programs, waiting and small text helpers.
 * Media files come from ffmpeg, started through RunProgram, which passes an argument vector
 * without a shell and collects both output streams. RunProgram and WaitUntil each hold a
 * DeliberateBlock while they block, and its process-wide counter and end time let a watcher tell
 * such waits from a hang. The classes with destructors tie a resource to a scope: busy threads, a
 * folder, an environment variable or a blocking mark. The media makers throw std::runtime_error
 * when ffmpeg fails, while RunProgram reports a failed start or exit in its result.
 */
#include "support/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testsupport {

BusyCores::BusyCores()
{
    // hardware_concurrency may return 0 when the count is unknown; at least one loop runs even
    // then.
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
        loops.emplace_back([this] {
            while (!stop.load(std::memory_order_relaxed)) {
            }
        });
}

BusyCores::~BusyCores()
{
    // Must come before the joins, since the loops end only when they see the flag.
    stop = true;
    for (std::thread& loop : loops)
        loop.join();
}


TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/clipforge-test-XXXXXX";
    // mkdtemp replaces the six X's in place with a unique ending, so pattern holds the real folder
    // name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed: " + std::string(std::strerror(errno)));
    root = pattern;
}

TempDir::~TempDir()
{
    // The "--" ends rm's options, and without a shell a path with spaces needs no quoting.
    RunProgram({"rm", "-rf", "--", root});
}

ScopedEnv::ScopedEnv(const char* variable, const std::string& value) : name(variable)
{
    // The old value is copied before setenv, which may invalidate the pointer from getenv.
    // hadValue keeps a variable that was set but empty apart from one that was not set, which the
    // destructor must remove again.
    const char* old = std::getenv(variable);
    hadValue = old != nullptr;
    if (old)
        oldValue = old;
    ::setenv(variable, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (hadValue)
        ::setenv(name.c_str(), oldValue.c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

namespace {
// A counter rather than a flag, because blocks may nest or overlap on several threads.
std::atomic<int> deliberateBlocks{0};
std::atomic<int64_t> lastBlockEndedMs{0};
int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

DeliberateBlock::DeliberateBlock() { ++deliberateBlocks; }
DeliberateBlock::~DeliberateBlock()
{
    // The time is stored before the count drops, so a thread that sees no active block also sees
    // when the last one ended.
    lastBlockEndedMs = SteadyMs();
    --deliberateBlocks;
}
bool DeliberateBlock::Active() { return deliberateBlocks.load() > 0; }
int64_t DeliberateBlock::LastEndedMs() { return lastBlockEndedMs.load(); }

// Starts the child, reads both pipes until they close, then reaps it. argv must hold at least the
// program name. There is no time limit: the call lasts until the child has ended and its output
// pipes are closed.
ProgramResult RunProgram(const std::vector<std::string>& argv)
{
    DeliberateBlock waiting;
    int outPipe[2], errPipe[2];
    // Close-on-exec keeps the pipe ends themselves out of the child; the copies that dup2 makes as
    // descriptors 1 and 2 stay open there.
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // The argument array must end in a null pointer. The other entries point into argv's strings,
    // which outlive the call.
    args.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    // The parent's write ends are closed next; while one stayed open, the reads below would never
    // reach end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);

    ProgramResult result;
    // posix_spawnp returns the error number instead of setting errno. exitCode keeps its -1 and
    // err says what could not be started.
    if (spawned != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        result.err = "could not start " + argv[0] + ": " + std::strerror(spawned);
        return result;
    }
    // Both pipes are watched together. Reading one to its end first could hang: the child may fill
    // the other pipe and wait for it to be emptied.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            // A hang-up also sets revents, so output still in the pipe is read first, and a later
            // read returns 0 at the end.
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // poll skips negative descriptors, so the other stream goes on alone until open
                // reaches 0.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal has no exit code and gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

void RunFfmpeg(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProgramResult result = RunProgram(argv);
    if (result.exitCode != 0)
        throw std::runtime_error("ffmpeg failed: " + result.err);
}

void MakeMultiTrackMatroska(const std::string& path)
{
    // The side files are made first: subtitles as SubRip, an ASS version that ffmpeg converts from
    // them, chapters in milliseconds (0 to 500 and 500 to 1000), and 512 letters standing in for a
    // font.
    WriteFile(path + ".srt", "1\n00:00:00,000 --> 00:00:00,900\nHello\n");
    RunFfmpeg({"-i", path + ".srt", path + ".ass"});
    WriteFile(path + ".chapters", ";FFMETADATA1\ntitle=Multi\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=500\ntitle=One\n"
                                  "[CHAPTER]\nTIMEBASE=1/1000\nSTART=500\nEND=1000\ntitle=Two\n");
    WriteFile(path + ".ttf", std::string(512, 'f'));
    // Inputs count from 0 in the order given: picture, two tones, SubRip, ASS, chapter file. The
    // -map options keep that order in the output, so s:s:0 is SubRip and s:s:1 is ASS, and input 5
    // supplies only the title and chapters. Adding an input before the end shifts these numbers.
    RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-f", "lavfi", "-i", "sine=duration=1",
               "-f", "lavfi", "-i", "sine=frequency=880:duration=1", "-i", path + ".srt", "-i", path + ".ass",
               "-i", path + ".chapters", "-map", "0", "-map", "1", "-map", "2", "-map", "3", "-map", "4",
               "-map_metadata", "5", "-map_chapters", "5", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac",
               "-c:s", "copy", "-metadata:s:a:0", "language=jpn", "-metadata:s:a:0", "title=Japanese",
               "-metadata:s:a:1", "language=eng", "-metadata:s:a:1", "title=English", "-metadata:s:s:0",
               "language=eng", "-metadata:s:s:1", "language=fre", "-disposition:a:0", "default", "-disposition:a:1",
               "0", "-disposition:s:0", "0", "-disposition:s:1", "forced", "-attach", path + ".ttf",
               "-metadata:s:t", "mimetype=application/x-truetype-font", path});
}

// At least one of width and channels must be above 0; with neither, ffmpeg has no input and this
// throws.
void MakeClip(const std::string& path, int width, int height, double seconds, int channels)
{
    const std::string duration = std::to_string(seconds);
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    if (width > 0) {
        argv.insert(argv.end(), {"-f", "lavfi", "-i",
                                 "testsrc=size=" + std::to_string(width) + "x" + std::to_string(height) +
                                     ":rate=25:duration=" + duration});
    }
    if (channels > 0) {
        argv.insert(argv.end(), {"-f", "lavfi", "-i",
                                 "sine=frequency=440:sample_rate=44100:duration=" + duration});
        argv.insert(argv.end(), {"-ac", std::to_string(channels)});
    }
    if (width > 0)
        argv.insert(argv.end(), {"-pix_fmt", "yuv420p"});
    argv.push_back(path);
    const ProgramResult result = RunProgram(argv);
    if (result.exitCode != 0)
        throw std::runtime_error("ffmpeg could not make " + path + ": " + result.err);
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    DeliberateBlock waiting;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Checked before the deadline, so the condition is tried at least once even with a zero
        // timeout, and once more after the last sleep. A condition that itself blocks is not
        // interrupted.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened gives an empty text, just like an empty file; use Exists to
    // tell them apart.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

void MakeFolder(const std::string& path)
{
    // An existing folder is accepted. Only the last part of the path is made, so parents must come
    // first.
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot make folder " + path);
}

bool Exists(const std::string& path)
{
    struct stat info;
    // lstat does not follow links, so a link whose target is gone still exists here.
    return ::lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final newline adds no extra line, but blank lines inside are kept: "a\n\nb\n" gives "a",
    // "" and "b".
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> Split(const std::string& line, char separator)
{
    std::vector<std::string> cells;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = line.find(separator, start);
        // Empty cells are kept: "a,,b" split at commas gives "a", "" and "b", a trailing separator
        // adds an empty cell, and an empty line gives one empty cell.
        cells.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return cells;
        start = end + 1;
    }
}

// Fills in the fields by hand; nothing is read from disk, so path need not exist.
MediaFile VideoSource(const std::string& path, float seconds)
{
    MediaFile file;
    file.width = 320;
    file.height = 240;
    file.hasVideo = true;
    file.durationSeconds = seconds;
    file.sourcePath = path;
    return file;
}

}  // namespace testsupport
