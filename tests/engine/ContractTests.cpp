// What the rest of the system relies on from the engine: it never overwrites, never
// reads standard input, leaves no broken file after a failure, grows its output while
// it works, and stops with all of its processes at once.
#include "EngineTestSupport.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace enginetest;

namespace {

// Runs the engine as a process of its own on files in a temporary folder and judges it by exit
// code, last message line, files left behind and child processes. The fixture makes a short clip
// and points TMPDIR at an empty folder, so an empty listing there shows that the engine's private
// folder is gone. RunEngine serves the runs that are judged after they end, and EngineProcess
// those that are watched or signalled midway. Many tests run both the plain route and the AMR
// route, which uses two child processes instead of one. Cases that change the environment, limits,
// input or working folder do so on a copy of the fixture's options.
std::string ReadLink(const std::string& path)
{
    char buf[4096];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

// GoogleTest builds a new fixture object for each test, so folder, clip and options are never
// shared between tests.
class EngineContract : public ::testing::Test {
protected:
    void SetUp() override
    {
        clip = dir / "clip.mp4";
        // testsrc produces RGB pictures; without yuv420p, libx264 would choose a 4:4:4 format that
        // many players cannot show.
        Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1", "-f", "lavfi", "-i",
                "sine=frequency=440:duration=1", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", clip});
        // The engine keeps its private link folder here, so the tests can see it go.
        engineTmp = dir / "engine-tmp";
        testsupport::MakeFolder(engineTmp);
        options.env["TMPDIR"] = engineTmp;
    }

    // The output path must stay the last word, because the failure test reads it back with
    // args.back(). Options such as -s and -vcodec must stay followed by their values, since that
    // test also replaces them by position.
    std::vector<std::string> Mp4(const std::string& in, const std::string& out) const
    {
        return {"-i", in, "-s", "320x240", "-f", "mp4", "-vb", "600000", "-vcodec", "libx264",
                "-acodec", "aac", "-strict", "experimental", "-ab", "96000", out};
    }
    // H.263 allows only a few fixed picture sizes, 176x144 among them, and AMR-NB is 8000 Hz mono
    // with 12200 bit/s as its highest rate. A change to one of these values can make the encoder
    // refuse the job.
    std::vector<std::string> Amr3gp(const std::string& in, const std::string& out) const
    {
        return {"-i", in, "-s", "176x144", "-aspect", "4:3", "-f", "3gp", "-vb", "160000", "-r", "15",
                "-vcodec", "h263", "-acodec", "libopencore_amrnb", "-ab", "12200", "-ar", "8000", "-ac", "1", out};
    }

    testsupport::TempDir dir;
    std::string clip;
    std::string engineTmp;
    LaunchOptions options;
};

// --- never overwrite -------------------------------------------------------------------

struct Occupant {
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing. The folder is
    // passed in as well, since the link cases need a target beside the path.
    void (*make)(const std::string& path, const std::string& dir);
};

const Occupant kOccupants[] = {
    {"a file", [](const std::string& p, const std::string&) { testsupport::WriteFile(p, "user data\n\x01\x02"); }},
    {"a folder", [](const std::string& p, const std::string&) {
         testsupport::MakeFolder(p);
         testsupport::WriteFile(p + "/inside.txt", "x");
     }},
    {"a dangling link", [](const std::string& p, const std::string& d) {
         // A check that follows links finds nothing here and would call the path free; opening it
         // to create a file would then make nowhere.mp4 through the link.
         ASSERT_EQ(::symlink((d + "/nowhere.mp4").c_str(), p.c_str()), 0);
     }},
    {"a link to a file", [](const std::string& p, const std::string& d) {
         // Writing through this link would destroy target.mp4 while the link itself stayed the
         // same, so the target's content is part of the fingerprint.
         testsupport::WriteFile(d + "/target.mp4", "target data");
         ASSERT_EQ(::symlink((d + "/target.mp4").c_str(), p.c_str()), 0);
     }},
};

// Everything at and behind a path, to compare before and after.
std::string Fingerprint(const std::string& path, const std::string& dir)
{
    // lstat describes the link itself, where stat would follow it and fail on the dangling one.
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return "(nothing)";
    // Content alone is not enough: a new inode number shows a file replaced by an identical copy,
    // and the modification time in nanoseconds shows one rewritten with the same bytes.
    std::string print = std::to_string(st.st_mode) + "|" + std::to_string(st.st_ino) + "|" +
                        std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "|";
    if (S_ISLNK(st.st_mode))
        print += "link:" + ReadLink(path) + "|" + testsupport::ReadFile(dir + "/target.mp4");
    else if (S_ISDIR(st.st_mode))
        for (const auto& n : ListFolder(path))
            print += n + "=" + testsupport::ReadFile(path + "/" + n) + ";";
    else
        print += testsupport::ReadFile(path);
    return print;
}

TEST_F(EngineContract, LeavesAnythingAtTheOutputPathUntouched)
{
    // Counts across both loops, so the four occupants and two routes use eight separate paths,
    // from taken0.mp4 to taken7.3gp.
    int n = 0;
    for (const Occupant& o : kOccupants) {
        SCOPED_TRACE(o.what);
        for (bool amr : {false, true}) {
            const std::string out = dir / ("taken" + std::to_string(n++) + (amr ? ".3gp" : ".mp4"));
            o.make(out, dir.path());
            // Taken after the occupant is made and before the engine starts, so any difference
            // later comes from the run.
            const std::string before = Fingerprint(out, dir.path());

            const EngineResult r = RunEngine(amr ? Amr3gp(clip, out) : Mp4(clip, out), options);
            // Exit code 3 stands for an output path that is already taken, on both routes and for
            // every kind of occupant.
            EXPECT_EQ(r.exitCode, 3) << r.err;
            EXPECT_NE(r.lastLine.find("already exists"), std::string::npos) << r.lastLine;
            EXPECT_EQ(Fingerprint(out, dir.path()), before);
        }
    }
    EXPECT_TRUE(ListFolder(engineTmp).empty());
}

// --- failures ----------------------------------------------------------------------------

TEST_F(EngineContract, FailureLeavesNoOutputAndEndsWithOneClearLine)
{
    // The name promises a video but the content is text, so the path checks pass and ffmpeg itself
    // has to reject it.
    const std::string text = dir / "notes.mp4";
    testsupport::WriteFile(text, "these are not pictures\n");
    const std::string folder = dir / "folder.mp4";
    testsupport::MakeFolder(folder);
    // Nothing ever writes to this FIFO. Opening it for reading would block, so the engine has to
    // look at the file type before anyone opens it.
    const std::string fifo = dir / "fifo.mp4";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // An ffmpeg that cannot even load its libraries: the input is not to blame.
    const std::string broken = dir / "broken-ffmpeg";
    testsupport::WriteFile(broken, "#!/bin/sh\necho 'ffmpeg: error while loading shared libraries: libavdevice.so.59' >&2\nexit 127\n");
    ::chmod(broken.c_str(), 0755);

    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        // -1 in every case but the last, which is the one that runs under a limit.
        long fileSizeLimit;
        int exitCode;
        const char* says;
    };
    // Each case writes to its own name, so that one wrongly left file cannot hide another.
    int n = 0;
    // Braced initialisers are evaluated from left to right, so the counter hands out result0,
    // result1 and so on in the order of the table.
    const auto mp4 = [&](const std::string& in) { return Mp4(in, dir / ("result" + std::to_string(n++) + ".mp4")); };
    const auto amr = [&](const std::string& in) { return Amr3gp(in, dir / ("result" + std::to_string(n++) + ".3gp")); };
    // Replaces the word after an option: with(args, "-s", "4100x4100") turns the 320x240 that
    // follows -s into 4100x4100. The option must be present, because otherwise find returns the
    // end and the write lands outside the vector.
    const auto with = [](std::vector<std::string> a, const std::string& option, const std::string& value) {
        a[std::find(a.begin(), a.end(), option) - a.begin() + 1] = value;
        return a;
    };
    // The exit codes sort failures by cause: 4 for an input path that cannot be used, 5 for an
    // ffmpeg that cannot be run, 1 for a conversion that started and failed. The frame size case
    // relies on MPEG-1 allowing at most 4095 in each direction, so 4100 is just over.
    const std::vector<Case> cases = {
        {"missing input", mp4(dir / "missing.mp4"), {}, -1, 4, "input file not found"},
        {"input is a folder", mp4(folder), {}, -1, 4, "folder"},
        {"input is not media", mp4(text), {}, -1, 1, "Invalid data"},
        {"not media, AMR route", amr(text), {}, -1, 1, "Invalid data"},
        {"input is a FIFO", mp4(fifo), {}, -1, 4, "not a regular file"},
        {"ffmpeg broken", mp4(clip), {{"CLIPFORGE_FFMPEG", broken}}, -1, 5, "ffmpeg does not work"},
        {"ffmpeg broken, AMR route", amr(clip), {{"CLIPFORGE_FFMPEG", broken}}, -1, 5, "ffmpeg does not work"},
        {"CLIPFORGE_FFMPEG names nothing", mp4(clip), {{"CLIPFORGE_FFMPEG", dir / "no-ffmpeg"}}, -1, 5,
         "ffmpeg not found"},
        {"no ffmpeg on PATH", mp4(clip), {{"CLIPFORGE_FFMPEG", ""}, {"PATH", dir / "empty-path"}}, -1, 5,
         "ffmpeg not found on PATH"},
        {"encoder refuses the frame size", with(with(mp4(clip), "-vcodec", "mpeg1video"), "-s", "4100x4100"), {}, -1,
         1, "4095"},
        {"encoder refuses, AMR route", with(amr(clip), "-s", "2000x2000"), {}, -1, 1, "h263"},
        // Noise keeps the encoder from squeezing the file under the limit; the limit
        // still leaves room for the engine's log.
        {"writing fails (file size limit)",
         {"-f", "lavfi", "-i", "testsrc=size=640x480:rate=25:duration=2,noise=alls=100:allf=t", "-f", "mp4",
          "-vcodec", "mpeg4", "-q:v", "2", dir / ("result" + std::to_string(n++) + ".mp4")},
         {}, 256 * 1024, 1, "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case; otherwise the broken ffmpeg of one case would stay in the
        // environment of the next.
        LaunchOptions o = options;
        for (const auto& [k, v] : c.env)
            o.env[k] = v;
        o.fileSizeLimit = c.fileSizeLimit;
        const EngineResult r = RunEngine(c.args, o);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        // "cfengine: error:" is 16 characters long, and compare gives 0 only if the line begins
        // with exactly these.
        EXPECT_EQ(r.lastLine.compare(0, 16, "cfengine: error:"), 0) << r.lastLine;
        EXPECT_NE(r.lastLine.find(c.says), std::string::npos) << r.lastLine;
        // With exit code 5 ffmpeg is at fault, so a message that mentions the input would send the
        // user looking in the wrong place.
        if (c.exitCode == 5) {
            EXPECT_EQ(r.lastLine.find("input"), std::string::npos) << "blames the input: " << r.lastLine;
        }
        EXPECT_FALSE(testsupport::Exists(c.args.back()));
        EXPECT_TRUE(ListFolder(engineTmp).empty());
    }
}

TEST_F(EngineContract, RefusesToReadStandardInputAsASource)
{
    // Both spellings mean standard input to ffmpeg, so refusing only "-" would leave the other one
    // open.
    for (const char* input : {"-", "pipe:0"}) {
        SCOPED_TRACE(input);
        const EngineResult r = RunEngine(Mp4(input, dir / "out.mp4"), options);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.lastLine.find("standard input"), std::string::npos) << r.lastLine;
        EXPECT_FALSE(testsupport::Exists(dir / "out.mp4"));
    }
}

// --- standard input ------------------------------------------------------------------------

TEST_F(EngineContract, NeverTouchesStandardInput)
{
    for (bool amr : {false, true}) {
        SCOPED_TRACE(amr ? "AMR route" : "plain route");
        int fds[2];
        // The pipe plays the part of a terminal with typed answers waiting. Its few bytes fit in
        // the pipe's buffer, so the write returns although nobody reads yet.
        ASSERT_EQ(::pipe(fds), 0);
        // "y" is what ffmpeg accepts at its overwrite question, so a child that inherited this
        // input could take it as consent.
        const std::string answer = "y\ny\ny\n";
        ASSERT_EQ(::write(fds[1], answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
        LaunchOptions o = options;
        o.stdinFd = fds[0];
        const std::string out = dir / (amr ? "stdin.3gp" : "stdin.mp4");
        const EngineResult r = RunEngine(amr ? Amr3gp(clip, out) : Mp4(clip, out), o);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // Whatever was waiting on standard input is still there, unread.
        ::close(fds[1]);
        char buf[64];
        // The write end is closed by now, so if the engine had consumed the bytes this read would
        // return 0 for end of file instead of blocking.
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        ::close(fds[0]);
        EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), answer);
    }
}

// --- growing output --------------------------------------------------------------------------

TEST_F(EngineContract, OutputAppearsAtOnceAndGrowsWhileTheEngineWorks)
{
    // Real-time sources make a four-second conversion whatever the machine's speed; noise
    // keeps the bit rate up, since ffmpeg writes to the file in 256 KiB steps.
    const std::vector<std::string> sources = {"-re", "-f", "lavfi", "-i",
                                              "testsrc=size=352x288:rate=25:duration=4,noise=alls=60:allf=t",
                                              "-re", "-f", "lavfi", "-i", "sine=frequency=300:duration=4"};
    struct Case {
        const char* what;
        std::vector<std::string> options;
        const char* name;
    };
    const std::vector<Case> cases = {
        {"MPEG-4 in MP4", {"-f", "mp4", "-vb", "4000000", "-vcodec", "libxvid", "-acodec", "aac"}, "grow.mp4"},
        {"H.263 + AMR in 3GP",
         {"-s", "352x288", "-f", "3gp", "-vb", "4000000", "-vcodec", "h263", "-acodec", "libopencore_amrnb", "-ab",
          "12200", "-ar", "8000", "-ac", "1"},
         "grow.3gp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = dir / c.name;
        // The sources carry -re once before each -i, because ffmpeg applies an input option only
        // to the next input.
        std::vector<std::string> args = sources;
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(out);

        EngineProcess engine(args, options);
        // A set keeps each size once, so its count is the number of different sizes seen and not
        // the number of polls.
        std::set<long long> sizesWhileRunning;
        WaitUntil(
            [&] {
                // The size is read before the engine is asked whether it has ended. In the other
                // order the engine could finish in between, and the final size would be counted as
                // one seen during the run.
                const long long size = FileSize(out);
                if (engine.Ended())
                    return true;
                // FileSize is negative while the file does not exist, and such polls are not
                // recorded.
                if (size >= 0)
                    sizesWhileRunning.insert(size);
                return false;
            },
            std::chrono::seconds(60));
        ASSERT_TRUE(engine.Ended());
        EXPECT_EQ(engine.exitCode(), 0) << engine.Stderr();
        ASSERT_FALSE(sizesWhileRunning.empty()) << "the output never appeared while the engine ran";
        // Seen at several sizes before the end: it grew on disk, not in one piece at the end.
        EXPECT_GE(sizesWhileRunning.size(), 3u) << "sizes seen: " << sizesWhileRunning.size();
        // The set is sorted, so rbegin is the largest size seen; the finished file must not be
        // smaller.
        EXPECT_GE(FileSize(out), *sizesWhileRunning.rbegin());
    }
}

// --- stopping ----------------------------------------------------------------------------

TEST_F(EngineContract, StopSignalEndsEveryChildWithinASecondAndKeepsThePartialOutput)
{
    // Ten minutes of source keep the conversion from finishing before the signal is sent.
    const std::vector<std::string> longSource = {"-f", "lavfi", "-i", "testsrc=size=640x480:rate=25:duration=600",
                                                 "-f", "lavfi", "-i", "sine=frequency=300:duration=600"};
    struct Case {
        const char* what;
        int signal;
        bool amr;
    };
    const Case cases[] = {
        {"SIGTERM", SIGTERM, false},
        {"SIGINT", SIGINT, false},
        {"SIGTERM, AMR route", SIGTERM, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = dir / ("long" + std::to_string(n++) + (c.amr ? ".3gp" : ".mp4"));
        std::vector<std::string> args = longSource;
        const std::vector<std::string> tail =
            c.amr ? std::vector<std::string>{"-s", "352x288", "-f", "3gp", "-vcodec", "h263", "-acodec",
                                             "libopencore_amrnb", "-ar", "8000", "-ac", "1", out}
                  : std::vector<std::string>{"-f", "mp4", "-vcodec", "libx264", "-acodec", "aac", out};
        args.insert(args.end(), tail.begin(), tail.end());

        EngineProcess engine(args, options);
        // The AMR route runs two processes at once, so both have to be up before the signal, or
        // the test would miss the one that started late.
        const size_t expectedChildren = c.amr ? 2 : 1;
        std::vector<pid_t> children;
        // Waits for bytes in the output as well as for the children: without them there would be
        // no partial file to check. The list filled by the last poll is the one used below.
        ASSERT_TRUE(WaitUntil(
            [&] {
                children = ChildrenOf(engine.pid());
                return FileSize(out) > 0 && children.size() == expectedChildren;
            },
            std::chrono::seconds(30)))
            << engine.Stderr();

        // Only the engine is signalled, not its process group, so the children can learn of it
        // only through the engine.
        ASSERT_EQ(::kill(engine.pid(), c.signal), 0);
        EXPECT_TRUE(WaitUntil(
            [&] { return std::none_of(children.begin(), children.end(), IsRunning); }, std::chrono::seconds(1)))
            << "a child of the engine still runs a second after the signal";
        ASSERT_TRUE(engine.Wait(std::chrono::seconds(5)));
        // The shell's convention for death by signal: SIGINT is 2 and gives 130, SIGTERM is 15 and
        // gives 143.
        EXPECT_EQ(engine.exitCode(), 128 + c.signal);
        EXPECT_NE(LastLine(engine.Stderr()).find("stopped by signal"), std::string::npos) << engine.Stderr();
        EXPECT_GT(FileSize(out), 0) << "the partial output must stay";
        // ffmpeg got one signal and wrote the file's end: the partial file plays.
        const ProbeInfo partial = Probe(out);
        EXPECT_TRUE(partial.ok) << partial.error;
        // MP4 and 3GP normally get their index when the file is closed, and without it no stream
        // can be read. Finding a video stream therefore shows that ffmpeg finished the file and
        // was not cut off.
        ASSERT_NE(partial.First("video"), nullptr);
        EXPECT_GT(partial.First("video")->frames, 0);
        EXPECT_TRUE(ListFolder(engineTmp).empty());
    }
}

TEST_F(EngineContract, ChildrenDieWithAKilledEngine)
{
    const std::string out = dir / "killed.3gp";
    EngineProcess engine({"-f", "lavfi", "-i", "testsrc=size=352x288:rate=25:duration=600", "-f", "lavfi", "-i",
                          "sine=duration=600", "-s", "352x288", "-f", "3gp", "-vcodec", "h263", "-acodec",
                          "libopencore_amrnb", out},
                         options);
    std::vector<pid_t> children;
    // The process ids must be collected while the engine lives; once it is dead its children get
    // another parent and can no longer be found through it.
    ASSERT_TRUE(WaitUntil(
        [&] {
            children = ChildrenOf(engine.pid());
            return FileSize(out) > 0 && children.size() == 2;
        },
        std::chrono::seconds(30)));
    // SIGKILL cannot be caught, so no handler of the engine runs and the children have to end
    // without its help.
    ASSERT_EQ(::kill(engine.pid(), SIGKILL), 0);
    ASSERT_TRUE(engine.Wait(std::chrono::seconds(5)));
    EXPECT_TRUE(
        WaitUntil([&] { return std::none_of(children.begin(), children.end(), IsRunning); }, std::chrono::seconds(1)))
        << "ffmpeg outlived the engine";
}

// --- the AMR-NB library ---------------------------------------------------------------------

bool MapsLibrary(pid_t pid, const std::string& name)
{
    // On Linux /proc/<pid>/maps lists the files mapped into a process, loaded libraries included.
    // Searching for part of the name makes the test independent of folder and version suffix.
    return testsupport::ReadFile("/proc/" + std::to_string(pid) + "/maps").find(name) != std::string::npos;
}

TEST_F(EngineContract, AmrLibraryIsOpenedOnlyForAmrJobs)
{
    const std::vector<std::string> longSource = {"-f", "lavfi", "-i", "testsrc=size=352x288:rate=25:duration=600",
                                                 "-f", "lavfi", "-i", "sine=duration=600"};
    struct Case {
        const char* what;
        std::vector<std::string> output;
        bool loaded;
    };
    const Case cases[] = {
        {"H.264", {"-f", "mp4", "-vcodec", "libx264", "-acodec", "aac", dir / "long.mp4"}, false},
        {"AMR-NB", {"-s", "352x288", "-f", "3gp", "-vcodec", "h263", "-acodec", "libopencore_amrnb", dir / "long.3gp"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = longSource;
        args.insert(args.end(), c.output.begin(), c.output.end());
        EngineProcess engine(args, options);
        // The first bytes of output show that the conversion is under way, so a library needed for
        // it has been opened by now.
        ASSERT_TRUE(WaitUntil([&] { return FileSize(c.output.back()) > 0; })) << engine.Stderr();
        // The engine's own process is examined and not its children, since the AMR library is
        // loaded into the engine.
        EXPECT_EQ(MapsLibrary(engine.pid(), "libopencore-amrnb"), c.loaded);
        // The source would run for ten minutes, so the engine is stopped as soon as the answer is
        // known.
        ASSERT_EQ(::kill(engine.pid(), SIGTERM), 0);
        ASSERT_TRUE(engine.Wait(std::chrono::seconds(10)));
    }
}

TEST_F(EngineContract, MissingAmrLibraryFailsAmrJobsOnlyAndSaysWhy)
{
    LaunchOptions o = options;
    // Points at a file that does not exist, which stands in for a system without the library.
    o.env["CLIPFORGE_AMRNB_LIBRARY"] = dir / "no-such-libopencore-amrnb.so.0";
    const std::string amr = dir / "amr.3gp";
    const EngineResult failed = RunEngine(Amr3gp(clip, amr), o);
    EXPECT_EQ(failed.exitCode, 1) << failed.err;
    EXPECT_NE(failed.lastLine.find("AMR-NB library cannot be loaded"), std::string::npos) << failed.lastLine;
    EXPECT_FALSE(testsupport::Exists(amr));

    const std::string mp4 = dir / "plain.mp4";
    // Uses the same environment as the failed job, so success here shows that the plain route does
    // not depend on the library.
    const EngineResult converted = RunEngine(Mp4(clip, mp4), o);
    EXPECT_EQ(converted.exitCode, 0) << converted.err;
    EXPECT_GT(FileSize(mp4), 0);
}

// --- names -------------------------------------------------------------------------------------

TEST_F(EngineContract, FileNamesNeverChangeWhatIsRun)
{
    // Relative names, so nothing but the engine keeps them from looking like options,
    // protocols or patterns to ffmpeg.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"-an.mp4", "out -an.mp4"},
        {"http:clip.mp4", "pipe:1.mp4"},
        {"100%d \"quoted\" 'x'.mp4", "frame%03d.mp4"},
        {"ünïcødé ☃.mp4", "ünïcødé ☃ out.mp4"},
    };
    // Handed over as they are, "-an.mp4" would be read as an option, "http:" as a network
    // protocol, "pipe:1" as standard output and "%03d" as a frame number pattern.
    for (const auto& [source, output] : names) {
        SCOPED_TRACE(source + " -> " + output);
        testsupport::WriteFile(dir / source, testsupport::ReadFile(clip));
        // Listed after the source copy is written, so that the output is the only difference to
        // expect.
        const auto before = ListFolder(dir.path());
        LaunchOptions o = options;
        // The names are relative, so the engine has to run in this folder to find the source and
        // place the output here.
        o.cwd = dir.path();
        const EngineResult r = RunEngine(Mp4(source, output), o);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const ProbeInfo info = Probe(dir / output);
        ASSERT_TRUE(info.ok) << info.error;
        ASSERT_NE(info.First("video"), nullptr);
        EXPECT_EQ(info.First("video")->codec, "h264");
        ASSERT_NE(info.First("audio"), nullptr);
        // Exactly one new entry: the output under its own name.
        auto after = ListFolder(dir.path());
        // erase needs an element that exists; the successful probe above has already shown that
        // the output is in this folder.
        after.erase(std::find(after.begin(), after.end(), output));
        EXPECT_EQ(after, before);
    }
}

// --- AMR without sound ----------------------------------------------------------------------------

TEST_F(EngineContract, AmrPresetOnASilentClipGivesPicturesOnly)
{
    const std::string silent = dir / "silent.mp4";
    Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1", "-c:v", "libx264", "-pix_fmt", "yuv420p",
            silent});
    const std::string out = dir / "silent.3gp";
    // The preset still asks for an AMR track, so the engine has to notice that the source has no
    // sound and leave that part out.
    const EngineResult r = RunEngine(Amr3gp(silent, out), options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const ProbeInfo info = Probe(out);
    ASSERT_NE(info.First("video"), nullptr);
    EXPECT_EQ(info.First("video")->codec, "h263");
    EXPECT_GT(info.First("video")->frames, 0);
    // No audio stream at all is expected, not an empty one.
    EXPECT_EQ(info.First("audio"), nullptr);
}

// --- only the one output -------------------------------------------------------------------

TEST_F(EngineContract, WritesNoFileButItsOutput)
{
    const std::string existing = dir / "precious.log";
    const std::string content = "someone's notes\n";
    struct Case {
        const char* what;
        std::vector<std::string> extra;  // before the output path
    };
    // Each row is an ffmpeg feature that writes a second file. They must be refused before ffmpeg
    // starts, because by the time it fails the other file may already be overwritten.
    const Case cases[] = {
        {"-vstats_file at an existing file", {"-vstats_file", existing}},
        {"-passlogfile", {"-pass", "1", "-passlogfile", dir / "precious"}},
        {"-pass alone (a log in the working folder)", {"-pass", "1"}},
        {"a second output through the tee muxer", {"-f", "tee", "-map", "0"}},
        {"a report file", {"-report"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written again for each case, so damage done by one is reported there and not in those
        // that follow.
        testsupport::WriteFile(existing, content);
        // ffmpeg names the log of the first pass by adding "-0.log" to the prefix, so
        // "-passlogfile precious" would hit exactly this file.
        testsupport::WriteFile(dir / "precious-0.log", content);
        std::vector<std::string> args = {"-i", clip};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const std::string out = dir / ("one" + std::to_string(n++) + ".mp4");
        // The tee muxer splits its output name at "|". Only that case begins with -f, and its
        // argument becomes one3.mp4 and precious.log joined by the bar, which would write to both.
        args.push_back(c.extra[0] == "-f" ? out + "|" + existing : out);
        const auto before = ListFolder(dir.path());
        LaunchOptions o = options;
        // -pass alone and -report put their files into the working folder, so it is set to the
        // folder whose listing is compared.
        o.cwd = dir.path();
        const EngineResult r = RunEngine(args, o);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.lastLine.find("only its one output"), std::string::npos) << r.lastLine;
        EXPECT_EQ(testsupport::ReadFile(existing), content);
        EXPECT_EQ(testsupport::ReadFile(dir / "precious-0.log"), content);
        // Equal listings also mean that the refused run did not create its own output.
        EXPECT_EQ(ListFolder(dir.path()), before);
    }
}

// --- private folder --------------------------------------------------------------------------

// A muxer that writes segments beside its playlist writes them into the private folder,
// which goes with everything in it however the run ends.
TEST_F(EngineContract, PrivateFolderGoesWithWhatAMuxerWroteBesideTheOutput)
{
    // The extensions select ffmpeg's HLS and DASH muxers, which write media segments next to the
    // playlist.
    for (const char* name : {"list.m3u8", "manifest.mpd"}) {
        SCOPED_TRACE(name);
        const std::string out = dir / name;
        // The exit code is deliberately not checked here; what counts is that no files are left,
        // whether the run succeeds or fails.
        const EngineResult r = RunEngine({"-i", clip, "-vcodec", "libx264", "-acodec", "aac", out}, options);
        EXPECT_TRUE(ListFolder(engineTmp).empty()) << r.err;
        // The playlist may or may not remain, but no segment may lie beside it. The file is
        // removed at the end of each round, or the second round would find list.m3u8 and report it
        // as a stray.
        for (const std::string& left : ListFolder(dir.path()))
            EXPECT_TRUE(left == "clip.mp4" || left == "engine-tmp" || left == name) << left;
        ::unlink(out.c_str());
    }
}

TEST_F(EngineContract, FolderLeftByAKilledEngineGoesAtTheNextStart)
{
    const std::string out = dir / "killed.mp4";
    EngineProcess engine({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=600", "-f", "mp4", out},
                         options);
    ASSERT_TRUE(WaitUntil([&] { return FileSize(out) > 0; }));
    // SIGKILL leaves the engine no chance to remove its folder, which is how a stale one comes
    // about.
    ASSERT_EQ(::kill(engine.pid(), SIGKILL), 0);
    ASSERT_TRUE(engine.Wait(std::chrono::seconds(5)));
    const std::vector<std::string> left = ListFolder(engineTmp);
    ASSERT_EQ(left.size(), 1u);
    // Left over for a while (a folder just made is never taken for a stale one).
    const timespec old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    // Sets access and modification time to one hour ago, 3600 seconds, so the test need not wait
    // for the folder to grow old.
    ASSERT_EQ(::utimensat(AT_FDCWD, (engineTmp + "/" + left[0]).c_str(), old, 0), 0);

    // A running engine's folder is locked and stays, however old; the dead one's goes.
    const std::string longOut = dir / "running.mp4";
    EngineProcess running({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=600", "-f", "mp4", longOut},
                          options);
    ASSERT_TRUE(WaitUntil([&] { return FileSize(longOut) > 0; }));
    std::string runningFolder;
    // Picks the folder that is not the dead engine's. This works whether or not the running engine
    // has already cleared that one away at its own start.
    for (const std::string& name : ListFolder(engineTmp))
        if (name != left[0])
            runningFolder = name;
    ASSERT_FALSE(runningFolder.empty());
    // The running engine's folder is made just as old, so age cannot be what saves it, only the
    // lock.
    ASSERT_EQ(::utimensat(AT_FDCWD, (engineTmp + "/" + runningFolder).c_str(), old, 0), 0);

    const EngineResult r = RunEngine(Mp4(clip, dir / "next.mp4"), options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The dead engine's folder and the one this run made for itself must both be gone, leaving
    // just the folder in use.
    EXPECT_EQ(ListFolder(engineTmp), std::vector<std::string>{runningFolder});
    ASSERT_EQ(::kill(running.pid(), SIGTERM), 0);
    ASSERT_TRUE(running.Wait(std::chrono::seconds(10)));
    // A stopped engine still clears up after itself, even though its folder was made to look
    // stale.
    EXPECT_TRUE(ListFolder(engineTmp).empty());
}

// --- length of the output ------------------------------------------------------------------------

TEST_F(EngineContract, OutputFarShorterThanTheSourceIsNeverPlainlyDone)
{
    // A four-second source, and the same cut in half on disk (its header still says 4 s).
    const std::string whole = dir / "whole.mp4";
    // +faststart puts the index at the front of the file. Without it the half that is cut away
    // would contain the index, and the cut file could not be opened at all.
    Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=4", "-f", "lavfi", "-i",
            "sine=frequency=440:duration=4", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-movflags",
            "+faststart", whole});
    const std::string cut = dir / "cut.mp4";
    const std::string bytes = testsupport::ReadFile(whole);
    testsupport::WriteFile(cut, bytes.substr(0, bytes.size() / 2));
    // An ffmpeg that stops its conversions after one second, as a failing muxer or
    // encoder would, while it reads sources in full.
    const std::string stopsEarly = dir / "stops-early";
    // The script tells a conversion from a mere reading of the source by the -abort_on argument,
    // so the engine has to pass it for conversions only. "-t 1" goes ahead of all other arguments,
    // therefore before the first -i, and limits that input to one second. exec replaces the shell,
    // so ffmpeg's exit status and signals reach the engine directly.
    testsupport::WriteFile(stopsEarly,
                           "#!/bin/sh\nfor a; do case $a in -abort_on) exec ffmpeg -t 1 \"$@\";; esac; done\n"
                           "exec ffmpeg \"$@\"\n");
    ::chmod(stopsEarly.c_str(), 0755);

    struct Case {
        const char* what;
        std::string source;
        std::string ffmpeg;  // empty: the real one
        int exitCode;
        const char* lastLineSays;
        double minSeconds, maxSeconds;  // of the output, when one is left
    };
    // Half of the bytes should hold about 2 s, but the data is not spread evenly over time, hence
    // the wide range of 1.0 to 3.0. A source that is short itself is converted with a warning and
    // exit code 0; a run that loses part of a whole source is an error.
    const Case cases[] = {
        {"whole source", whole, "", 0, "wrote ", 3.8, 4.2},
        {"source cut short on disk: what it has, and said so", cut, "", 0, "warning: the source ends after", 1.0, 3.0},
        {"the run falls short", whole, stopsEarly, 1, "the output holds only 1.0 s of the source's 4.0 s", 0, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LaunchOptions o = options;
        // Left unset for the first two cases, so that they run with the fixture's usual ffmpeg.
        if (!c.ffmpeg.empty())
            o.env["CLIPFORGE_FFMPEG"] = c.ffmpeg;
        const std::string out = dir / ("length" + std::to_string(n++) + ".mp4");
        const EngineResult r = RunEngine(Mp4(c.source, out), o);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.lastLine.find(c.lastLineSays), std::string::npos) << r.lastLine;
        if (c.exitCode == 0) {
            const double seconds = Probe(out).duration;
            EXPECT_GE(seconds, c.minSeconds);
            EXPECT_LE(seconds, c.maxSeconds);
        } else {
            // The one-second result would play, yet it must be removed, or it could be taken for
            // the complete conversion.
            EXPECT_FALSE(testsupport::Exists(out));
        }
    }
}

}  // namespace
