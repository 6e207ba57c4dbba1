/*
 * Starts cfengine as a child process with its standard error in a temporary file, and turns what
 * it leaves behind into plain values that tests can compare. RunEngine is the usual way in: it
 * builds an EngineProcess, waits for it, and only then reads the error file, which the destructor
 * deletes. Probe and ReadEngineLines parse text, the first from ffprobe's report on a media file,
 * the second from the engine's standard error. Ffmpeg makes input clips, and DryRunArguments asks
 * the command-line tool for the arguments a test then hands to the engine.
 */
#include "EngineTestSupport.h"

#include "EngineProtocol.h"
#include "conversion/EngineArguments.h"
#include "runner/ProcessScan.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace enginetest {

std::string EnginePath() { return CFENGINE_PATH; }
std::string CliPath() { return CLIPFORGE_CLI_PATH; }

namespace {
// Goes into the error file's name beside the process id, so that several engines started by one
// test program each write to a file of their own.
int counter = 0;
}

EngineProcess::EngineProcess(const std::vector<std::string>& args, const LaunchOptions& options)
{
    const char* base = std::getenv("TMPDIR");
    errPath_ = std::string(base && *base ? base : "/tmp") + "/cfengine-test-err-" +
               std::to_string(::getpid()) + "-" + std::to_string(++counter);
    // Close-on-exec applies to these two descriptors, not to the copies dup2 makes on 0 and 2, so
    // the engine keeps just the copies. Standard output is not redirected and stays the test's
    // own.
    const int errFd = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

    std::vector<std::string> argv = {EnginePath()};
    argv.insert(argv.end(), args.begin(), args.end());
    // These pointers lead into the strings of argv, which must not grow or change between here and
    // execv.
    std::vector<char*> cargv;
    for (auto& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);

    pid_ = ::fork();
    // The child leaves through _exit, so it neither runs the test program's exit handlers nor
    // flushes its copied output buffers. A test sees 126 when the folder or processor setup
    // failed, and 127 when the engine could not be executed.
    if (pid_ == 0) {
        for (const auto& [name, value] : options.env)
            ::setenv(name.c_str(), value.c_str(), 1);
        if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0)
            ::_exit(126);
        // An ignored signal stays ignored across exec, so a write past the limit fails with EFBIG
        // in the engine instead of killing it. Zero is a real limit, which is why only negative
        // values mean none.
        if (options.fileSizeLimit >= 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.processors > 0) {
            cpu_set_t mask, fewer;
            CPU_ZERO(&fewer);
            // Picks from the processors the test itself may use, since low numbers can be barred
            // to it: with 2, 3 and 6 allowed and two wanted, the engine gets 2 and 3. When fewer
            // are allowed than wanted, it gets them all.
            if (::sched_getaffinity(0, sizeof mask, &mask) == 0)
                for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < options.processors; ++cpu)
                    if (CPU_ISSET(cpu, &mask)) {
                        CPU_SET(cpu, &fewer);
                        ++kept;
                    }
            // The set is empty when the test's own mask could not be read. Ending here keeps a
            // test from passing on an engine that ran without the restriction.
            if (CPU_COUNT(&fewer) == 0 || ::sched_setaffinity(0, sizeof fewer, &fewer) != 0)
                ::_exit(126);
        }
        ::dup2(options.stdinFd >= 0 ? options.stdinFd : nullFd, 0);
        ::dup2(errFd, 2);
        ::execv(cargv[0], cargv.data());
        ::_exit(127);
    }
    ::close(errFd);
    ::close(nullFd);
}

EngineProcess::~EngineProcess()
{
    // A failed fork leaves pid_ at -1, and kill with -1 would signal every process the user may
    // reach, hence the check. Waiting after the kill reaps the child, so no zombie stays behind.
    if (pid_ > 0 && !ended_) {
        ::kill(pid_, SIGKILL);
        Wait(std::chrono::seconds(10));
    }
    ::unlink(errPath_.c_str());
}

bool EngineProcess::Wait(std::chrono::milliseconds timeout)
{
    // A child can be reaped only once, so later calls answer from the stored result instead of
    // asking waitpid again.
    if (ended_)
        return true;
    return WaitUntil(
        [this] {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) != pid_)
                return false;
            ended_ = true;
            // Death by a signal has no exit status and is reported as -1, the same value as before
            // the end.
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        },
        timeout);
}

std::string EngineProcess::Stderr() const { return testsupport::ReadFile(errPath_); }

EngineResult RunEngine(const std::vector<std::string>& args, const LaunchOptions& options)
{
    EngineProcess engine(args, options);
    EngineResult result;
    // On a timeout the result keeps its exit code of -1 and empty texts, and the destructor of
    // engine kills the process on return.
    if (!engine.Wait(std::chrono::minutes(10))) {
        ADD_FAILURE() << "cfengine did not end within ten minutes";
        return result;
    }
    result.exitCode = engine.exitCode();
    result.err = engine.Stderr();
    result.lastLine = LastLine(result.err);
    return result;
}

std::string LastLine(const std::string& text)
{
    std::string last;
    std::string line;
    for (char c : text) {
        // A carriage return ends a line too, because ffmpeg redraws its stats line with one:
        // "frame=1\rcfengine: wrote a" yields "cfengine: wrote a". Blank lines never replace the
        // last one found.
        if (c == '\n' || c == '\r') {
            if (line.find_first_not_of(" \t") != std::string::npos)
                last = line;
            line.clear();
        } else {
            line += c;
        }
    }
    if (line.find_first_not_of(" \t") != std::string::npos)
        last = line;
    return last;
}

std::vector<pid_t> ChildrenOf(pid_t pid)
{
    std::vector<pid_t> children;
    for (const scan::ProcInfo& child : scan::Living(scan::ChildrenOf(pid)))
        children.push_back(child.pid);
    return children;
}

bool IsRunning(pid_t pid)
{
    scan::ProcInfo info;
    // A process that ended keeps its entry until its parent reaps it, so finding the entry is not
    // enough and the state decides.
    return scan::ReadProc(pid, info) && info.state != 'Z' && info.state != 'X';
}

long long FileSize(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// The pointer leads into streams, so it is good only while this ProbeInfo lives and its list is
// unchanged.
const StreamInfo* ProbeInfo::First(const std::string& type) const
{
    for (const StreamInfo& s : streams)
        if (s.type == type)
            return &s;
    return nullptr;
}

namespace {

double Rational(const std::string& text)
{
    const auto slash = text.find('/');
    if (slash == std::string::npos)
        return std::atof(text.c_str());
    // "30000/1001" gives about 29.97, as atof stops at the slash when it reads the numerator. A
    // rate of "0/0" gives 0 instead of a division by zero.
    const double den = std::atof(text.c_str() + slash + 1);
    return den == 0 ? 0 : std::atof(text.c_str()) / den;
}

}  // namespace

ProbeInfo Probe(const std::string& path)
{
    // The "file:" prefix keeps a colon in the path from being taken for a protocol name. Counting
    // frames makes ffprobe read the streams through, so the time taken grows with the file.
    const auto r = testsupport::RunProgram(
        {"ffprobe", "-v", "error", "-count_frames", "-show_entries",
         "stream=index,codec_type,codec_name,width,height,r_frame_rate,sample_rate,channels,nb_read_frames:"
         "stream_disposition=attached_pic:format=format_name,duration:format_tags=major_brand",
         "-of", "compact=nk=0", "file:" + path});
    ProbeInfo info;
    info.ok = r.exitCode == 0;
    info.error = r.err;
    // Keyed by stream index, so a stream listed both under a program and on its own is counted
    // once.
    std::map<std::string, StreamInfo> byIndex;
    for (std::string line : testsupport::SplitLines(r.out)) {
        if (line.compare(0, 8, "program|") == 0)
            line = line.substr(8);
        const auto cells = testsupport::Split(line, '|');
        if (cells.empty())
            continue;
        std::map<std::string, std::string> kv;
        // The first cell names the section and the rest are key=value pairs, split at the first
        // equals sign so that a value may hold others. A key that is absent reads as empty below,
        // and so becomes 0 where a number is wanted.
        for (size_t i = 1; i < cells.size(); ++i) {
            const auto eq = cells[i].find('=');
            if (eq != std::string::npos)
                kv[cells[i].substr(0, eq)] = cells[i].substr(eq + 1);
        }
        if (cells[0] == "format") {
            info.formatName = kv["format_name"];
            info.duration = std::atof(kv["duration"].c_str());
            info.majorBrand = kv["tag:major_brand"];
            // Brands are padded with spaces to four characters, so "qt  " is compared as "qt".
            while (!info.majorBrand.empty() && info.majorBrand.back() == ' ')
                info.majorBrand.pop_back();
        } else if (cells[0] == "stream") {
            StreamInfo s;
            // A picture attached to the sound (cover art) is no picture stream.
            s.type = kv["disposition:attached_pic"] == "1" ? "cover" : kv["codec_type"];
            s.codec = kv["codec_name"];
            s.width = std::atoi(kv["width"].c_str());
            s.height = std::atoi(kv["height"].c_str());
            s.frameRate = Rational(kv["r_frame_rate"]);
            s.sampleRate = std::atoi(kv["sample_rate"].c_str());
            s.channels = std::atoi(kv["channels"].c_str());
            s.frames = std::atol(kv["nb_read_frames"].c_str());
            byIndex[kv["index"]] = s;
        }
    }
    for (auto& [index, s] : byIndex)
        info.streams.push_back(s);
    return info;
}

void Ffmpeg(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = testsupport::RunProgram(argv);
    // The assertion returns from this helper only; the calling test is marked as failed but runs
    // on.
    ASSERT_EQ(r.exitCode, 0) << "ffmpeg failed: " << r.err;
}

std::vector<std::string> ListFolder(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(path.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

EngineLines ReadEngineLines(const std::string& err)
{
    const std::string prefix = std::string(cfengine::protocol::kLinePrefix);
    const std::string progressTag = prefix + std::string(cfengine::protocol::kProgressTag);
    EngineLines lines;
    bool finalSeen = false;
    size_t start = 0;
    while (start < err.size()) {
        size_t end = err.find('\n', start);
        if (end == std::string::npos)
            end = err.size();
        const std::string line = err.substr(start, end - start);
        start = end + 1;
        if (line.compare(0, progressTag.size(), progressTag) == 0) {
            Progress p{};
            if (cfengine::protocol::ParseProgressText(line.substr(progressTag.size()), p.done, p.total))
                lines.progress.push_back(p);
            else
                lines.malformed.push_back(line);
            // A malformed progress line counts here as well, and once set the flag stays set.
            lines.progressAfterFinal = lines.progressAfterFinal || finalSeen;
        } else if (line.compare(0, prefix.size(), prefix) == 0) {
            const std::string rest = line.substr(prefix.size());
            if (rest.compare(0, 6, "wrote ") == 0 || rest.compare(0, 8, "warning:") == 0 ||
                rest.compare(0, 6, "error:") == 0)
                finalSeen = true;
        }
    }
    return lines;
}

std::vector<std::string> DryRunArguments(const std::vector<std::string>& choice, const std::string& source,
                                         const std::string& outDir)
{
    std::vector<std::string> argv = {CliPath()};
    argv.insert(argv.end(), choice.begin(), choice.end());
    argv.insert(argv.end(), {"--output", outDir, "--dry-run", source});
    const auto r = testsupport::RunProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto lines = testsupport::SplitLines(r.out);
    if (lines.size() != 1)
        return {};
    // The line holds two cells split by a tab, and the second is the argument text.
    const auto cells = testsupport::SplitTabs(lines[0]);
    return cells.size() == 2 ? SplitEngineArguments(cells[1]) : std::vector<std::string>();
}

}  // namespace enginetest
