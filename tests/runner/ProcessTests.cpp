// platform::Process on small shell programs: how a child is started, how its end and
// its last error line are kept, and how it is stopped.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <thread>

#include "platform/Process.h"
#include "runner/ProcessScan.h"
#include "support/TestSupport.h"

using namespace testsupport;
using platform::Process;
using platform::ProcessEnd;

namespace {

ProcessEnd RunShell(Process& process, const std::string& script, const std::string& folder = "/")
{
    EXPECT_EQ(process.Start("/bin/sh", {"-c", script}, folder), 0);
    return process.Wait();
}

}  // namespace

TEST(ProcessTest, KeepsHowTheChildEndedAndItsLastErrorLine)
{
    struct Case {
        const char* script;
        ProcessEnd::Kind kind;
        int code;
        const char* lastLine;
    };
    const Case cases[] = {
        {"exit 0", ProcessEnd::Kind::Exited, 0, ""},
        {"echo first >&2; echo 'last words' >&2; exit 3", ProcessEnd::Kind::Exited, 3, "last words"},
        // Progress lines end in carriage returns; blank lines do not count.
        {"printf 'frame=1\\rframe=2\\rdone badly\\n\\n  \\n' >&2; exit 1", ProcessEnd::Kind::Exited, 1, "done badly"},
        {"echo dying >&2; kill -KILL $$", ProcessEnd::Kind::Signaled, SIGKILL, "dying"},
        // Far more than the kept tail: nothing blocks, the tail is bounded, the end is right.
        {"i=0; while [ $i -lt 3000 ]; do echo \"line $i of a long chatter\" >&2; i=$((i+1)); done; exit 7",
         ProcessEnd::Kind::Exited, 7, "line 2999 of a long chatter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Process process;
        const ProcessEnd end = RunShell(process, c.script);
        EXPECT_EQ(end.kind, c.kind);
        EXPECT_EQ(c.kind == ProcessEnd::Kind::Exited ? end.exitStatus : end.signal, c.code);
        EXPECT_EQ(end.Succeeded(), c.kind == ProcessEnd::Kind::Exited && c.code == 0);
        EXPECT_EQ(process.LastErrorLine(), c.lastLine);
        EXPECT_EQ(process.Wait().kind, c.kind) << "a second wait returns the same end";
    }
}

TEST(ProcessTest, ChildRunsInItsFolderAndGroupWithNothingOnInput)
{
    TempDir folder;
    const size_t fds = scan::OpenFds();
    Process process;
    // Reports where it runs, its group, and what each of its descriptors is.
    const ProcessEnd end = RunShell(process,
                                    "t=\"$(pwd)|$(cut -d' ' -f5 /proc/$$/stat)\"; "
                                    "for f in /proc/$$/fd/*; do t=\"$t|${f##*/}=$(readlink $f)\"; done; echo \"$t\" >&2",
                                    folder.path());
    ASSERT_TRUE(end.Succeeded());
    const std::vector<std::string> facts = Split(process.LastErrorLine(), '|');
    ASSERT_GE(facts.size(), 5u) << process.LastErrorLine();
    EXPECT_EQ(facts[0], folder.path());
    EXPECT_EQ(facts[1], std::to_string(process.Id())) << "its own process group";
    std::map<int, std::string> descriptors;
    for (size_t i = 2; i < facts.size(); ++i) {
        const std::vector<std::string> pair = Split(facts[i], '=');
        descriptors[std::stoi(pair.at(0))] = pair.at(1);
    }
    EXPECT_EQ(descriptors[0], "/dev/null");
    EXPECT_EQ(descriptors[1], "/dev/null");
    // None of our descriptors reached it: not the read end of its error pipe (the same
    // pipe as its descriptor 2), not our eventfd or pidfd.
    for (const auto& [number, target] : descriptors) {
        if (number == 2)
            continue;
        EXPECT_NE(target, descriptors[2]) << number;
        EXPECT_EQ(target.find("anon_inode:"), std::string::npos) << number << " " << target;
    }
    EXPECT_EQ(scan::OpenFds(), fds);
    EXPECT_EQ(scan::ChildrenOf(::getpid()).size(), 0u);
}

TEST(ProcessTest, StartFailuresGiveTheErrorNumberAndLeaveNothingOpen)
{
    TempDir folder;
    WriteFile(folder / "plain", "#!/bin/sh\n");
    const size_t fds = scan::OpenFds();
    struct Case {
        std::string program, folder;
        int error;
    };
    const Case cases[] = {
        {folder / "missing", folder.path(), ENOENT},
        {folder / "plain", folder.path(), EACCES},
        {"/bin/true", folder / "no such folder", ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " in " + c.folder);
        Process process;
        EXPECT_EQ(process.Start(c.program, {}, c.folder), c.error);
        EXPECT_FALSE(process.Started());
        EXPECT_EQ(process.Wait().kind, ProcessEnd::Kind::NotEnded);
        EXPECT_EQ(scan::OpenFds(), fds);
        EXPECT_EQ(scan::ChildrenOf(::getpid()).size(), 0u);
    }
}

TEST(ProcessTest, TerminateStopsTheWholeGroupWhileAnotherThreadWaits)
{
    struct Case {
        const char* name;
        const char* script;
        ProcessEnd::Kind kind;
        int signal;
    };
    const Case cases[] = {
        {"plain group", "sleep 1000 & sleep 1000 & echo started >&2; wait", ProcessEnd::Kind::Signaled, SIGTERM},
        // A group that shrugs off SIGTERM gets SIGKILL after the grace period.
        {"deaf group", "trap '' TERM; sleep 1000 & echo started >&2; while :; do wait; done", ProcessEnd::Kind::Signaled,
         SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Process process;
        ASSERT_EQ(process.Start("/bin/sh", {"-c", c.script}, "/"), 0);
        ProcessEnd end;
        std::thread waiter([&] { end = process.Wait(); });
        ASSERT_TRUE(WaitUntil([&] { return process.LastErrorLine() == "started"; }));
        const pid_t group = process.Id();
        ASSERT_GE(scan::GroupMembers(group).size(), 2u);
        process.Terminate();
        process.Terminate();  // twice is harmless
        waiter.join();
        EXPECT_EQ(end.kind, c.kind);
        EXPECT_EQ(end.signal, c.signal);
        // SIGKILL has been sent to what was left of the group; it takes effect as the
        // kernel delivers it, and the dead may stay zombies until their adopter reaps them.
        EXPECT_TRUE(WaitUntil([&] { return scan::Living(scan::GroupMembers(group)).empty(); }))
            << scan::Describe(scan::GroupMembers(group));
        EXPECT_EQ(scan::ChildrenOf(::getpid()).size(), 0u);
        process.Terminate();  // after the end: nothing to signal, nothing happens
    }
}

TEST(ProcessTest, DestroyingARunningProcessStopsAndReapsIt)
{
    const size_t fds = scan::OpenFds();
    pid_t pid;
    {
        Process process;
        ASSERT_EQ(process.Start("/bin/sleep", {"1000"}, "/"), 0);
        pid = process.Id();
        ASSERT_TRUE(WaitUntil([&] {
            scan::ProcInfo info;
            return scan::ReadProc(pid, info) && info.name == "sleep";
        }));
    }
    scan::ProcInfo info;
    EXPECT_FALSE(scan::ReadProc(pid, info)) << "still there: " << info.name << " " << info.state;
    EXPECT_EQ(scan::OpenFds(), fds);
}
