// Looks at processes, threads and descriptors through /proc, and waits for conditions
// with deadlines (tests never sleep for a fixed time).
#pragma once

#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace scan {

inline std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return names;
    while (dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    return names;
}

// Open descriptors and threads of this process.
inline size_t OpenFds() { return Entries("/proc/self/fd").size(); }
inline size_t Threads() { return Entries("/proc/self/task").size(); }

struct ProcInfo {
    pid_t pid = 0;
    pid_t ppid = 0;
    pid_t pgid = 0;
    pid_t sid = 0;
    char state = '?';
    std::string name;
};

// pid, state, parent, process group and session of a process from /proc/<pid>/stat.
inline bool ReadProc(pid_t pid, ProcInfo& info)
{
    // Plain read(): a process that ends between open and read gives ESRCH, which a
    // std::ifstream turns into an exception.
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    const std::string text(buffer, static_cast<size_t>(n));
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos)
        return false;
    info.pid = pid;
    info.name = text.substr(open + 1, close - open - 1);
    std::istringstream rest(text.substr(close + 2));
    rest >> info.state >> info.ppid >> info.pgid >> info.sid;
    return static_cast<bool>(rest);
}

inline std::vector<ProcInfo> AllProcesses()
{
    std::vector<ProcInfo> found;
    for (const std::string& name : Entries("/proc")) {
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        ProcInfo info;
        if (ReadProc(static_cast<pid_t>(std::stol(name)), info))
            found.push_back(info);
    }
    return found;
}

// Processes whose `field` (ppid, pgid, sid) is `value`, zombies included.
inline std::vector<ProcInfo> ProcessesWith(pid_t ProcInfo::*field, pid_t value)
{
    std::vector<ProcInfo> found;
    for (const ProcInfo& info : AllProcesses())
        if (info.*field == value)
            found.push_back(info);
    return found;
}
inline std::vector<ProcInfo> ChildrenOf(pid_t parent) { return ProcessesWith(&ProcInfo::ppid, parent); }
inline std::vector<ProcInfo> GroupMembers(pid_t group) { return ProcessesWith(&ProcInfo::pgid, group); }
inline std::vector<ProcInfo> SessionMembers(pid_t session) { return ProcessesWith(&ProcInfo::sid, session); }

// Those that have not ended (zombies left out).
inline std::vector<ProcInfo> Living(const std::vector<ProcInfo>& processes)
{
    std::vector<ProcInfo> living;
    for (const ProcInfo& info : processes)
        if (info.state != 'Z' && info.state != 'X')
            living.push_back(info);
    return living;
}

// The engine processes this test process started, still living.
inline std::vector<ProcInfo> OurEngines()
{
    std::vector<ProcInfo> engines;
    for (const ProcInfo& child : Living(ChildrenOf(::getpid())))
        if (child.name == "cfengine")
            engines.push_back(child);
    return engines;
}

inline std::string LinkTarget(const std::string& path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    return n < 0 ? std::string() : std::string(buffer, static_cast<size_t>(n));
}

inline std::string Describe(const std::vector<ProcInfo>& processes)
{
    std::string text;
    for (const ProcInfo& info : processes)
        text += std::to_string(info.pid) + " " + info.name + " (" + info.state + ") ";
    return text;
}

}  // namespace scan
