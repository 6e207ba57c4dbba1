// Files from the command line and from later starts: the hand-over socket between a
// later start and the running copy (in one process, and with bad peers), the program
// itself started twice on the offscreen platform, and the window taking handed files.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTableView>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "app/CAppApp.h"
#include "app/CAppDlg.h"
#include "app/CConvertingProgressDialog.h"
#include "gui/GuiTestSupport.h"
#include "gui/MainWindowFixture.h"
#include "platform/qt/HandOverClient.h"
#include "platform/qt/HandOverServer.h"
#include "platform/qt/QtShell.h"

using namespace testsupport;
using platform::HandOverClient;
using platform::HandOverMessage;
using platform::HandOverServer;

namespace {

// A local static: the clips are made on the first call and shared by the program and window tests,
// so no test may change them.
const SuiteFiles& SuiteClips()
{
    static const SuiteFiles clips([](const TempDir& folder) {
        for (const char* name : {"a.mp4", "b.mkv", "c.mp4"})
            MakeClip(folder / name, 64, 48, 1.0, 1);
        MakeFolder(folder / "sub");
        // A name that is not UTF-8 (Latin-1 "été"), next to the working folder of a later start.
        MakeClip(folder / "sub/\xe9t\xe9.mp4", 64, 48, 1.0, 0);
        // Names that Qt would take for options of its own.
        for (const char* name : {"-reverse", "-style", "-platform"})
            WriteFile(folder / name, ReadFile(folder / "a.mp4"));
    });
    return clips;
}

// Sends from a thread of its own while this thread turns the event loop for the server.
bool SendTurningTheLoop(const QString& path, const HandOverMessage& message)
{
    // Atomic, since this thread polls it while the client thread sets it. `accepted` can stay
    // plain: it is read only after the join.
    std::atomic<bool> done{false};
    bool accepted = false;
    std::thread client([&] {
        accepted = HandOverClient::Send(path, message);
        done = true;
    });
    const bool finished = WaitFor([&] { return done.load(); }, 60000);
    // Joined even after a timeout: destroying a running std::thread ends the process, and the
    // client still writes to this function's locals.
    client.join();
    return finished && accepted;
}

// A peer that speaks raw bytes, to misbehave in ways the client never would.
class RawPeer {
public:
    // The socket doesn't block, so Write and Closed return at once and can be polled from the
    // event loop that the server needs too. A failed connect is only noted in `connected`, which
    // lets a test borrow the bare socket.
    explicit RawPeer(const std::string& path)
    {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // One byte less than the field holds, so the zeroed structure keeps its closing NUL.
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawPeer() { ::close(fd); }
    // Writes what the socket takes now; false once the other end has gone.
    bool Write(std::string_view& bytes)
    {
        // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE
        // and end the whole test program.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // A send may take only part of the bytes. The rest stays in the view, and the next call
        // carries on from there.
        if (n > 0)
            bytes.remove_prefix(static_cast<std::size_t>(n));
        // EAGAIN only says that the socket's buffer is full; the peer is still there.
        return n >= 0 || errno == EAGAIN;
    }
    // True once the server has closed the connection; `answer` gets what it sent first.
    bool Closed(std::string& answer)
    {
        char buffer[256];
        // One read of at most 256 bytes a call. A call that gets data reports the connection as
        // open, and a later one finds the end.
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0)
            answer.append(buffer, static_cast<std::size_t>(n));
        // Zero is an orderly close. An error such as a reset, which comes when the server closes
        // with bytes still unread, counts as closed too; EAGAIN does not.
        return n == 0 || (n < 0 && errno != EAGAIN);
    }

    int fd = -1;
    bool connected = false;
};

// The server lives on the test's own thread and works only while the event loop turns. A test that
// talks to it must therefore wait with WaitFor, or send from another thread as SendTurningTheLoop
// does. `path` is built from `folder`, so their order matters.
class HandOverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::chmod(folder.path().c_str(), 0700);
        received.reserve(8);
        QObject::connect(&server, &HandOverServer::handedOver, &server,
                         [this](const HandOverMessage& message) { received.push_back(message); });
    }
    bool Listen() { return server.Listen(QString::fromStdString(path)); }

    TempDir folder;
    std::string path = folder / "Brevonix Clipforge Mutex.socket";
    HandOverServer server;
    std::vector<HandOverMessage> received;
};

}  // namespace

TEST_F(HandOverTest, FilesAndTokenArriveByteForByteOnASocketOnlyThisUserCanOpen)
{
    ASSERT_TRUE(Listen());
    struct stat info;
    // lstat rather than stat, so that a link to a socket elsewhere would not pass.
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // 077 picks out the rights of group and others: 0600 leaves 0, while 0755 would leave 055.
    EXPECT_EQ(info.st_mode & 077, 0u) << std::oct << info.st_mode;
    EXPECT_EQ(info.st_uid, ::geteuid());

    HandOverMessage message;
    // The second path holds bytes that are not valid UTF-8 and a line feed, so a trip through text
    // conversion or a line-based format would show up as a difference.
    message.paths = {"/home/u/a b.mp4", "/tmp/\xff\xfe\n.avi"};
    message.activationToken = "wayland-token_1";
    ASSERT_TRUE(SendTurningTheLoop(QString::fromStdString(path), message));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].paths, message.paths);
    EXPECT_EQ(received[0].activationToken, message.activationToken);

    // No files: the message still comes, asking for the window only.
    ASSERT_TRUE(SendTurningTheLoop(QString::fromStdString(path), HandOverMessage()));
    ASSERT_EQ(received.size(), 2u);
    EXPECT_TRUE(received[1].paths.empty());

    server.Close();
    EXPECT_FALSE(Exists(path));
    // Called on this thread without turning the loop, as there is no server left that would have
    // to answer.
    EXPECT_FALSE(HandOverClient::Send(QString::fromStdString(path), message, 500));
}

TEST_F(HandOverTest, BadPeersAreCutOffAndTheServerStaysUsable)
{
    ASSERT_TRUE(Listen());
    // The peers that fall silent are cut off by this deadline alone, so it has to end well before
    // WaitFor's own 30 seconds.
    server.SetDeadline(2000);
    HandOverMessage good;
    good.paths = {"/a.mp4"};
    const std::string valid = good.Encode();
    // The length 4 is given because the text begins with a NUL byte; without it the string would
    // come out empty.
    const std::string hugeHeader =
        std::string(HandOverMessage::kMagic) + std::string("\x00\x40\x00\x00", 4);  // exactly the limit
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"garbage", "GET / HTTP/1.1\r\nHost: x\r\n\r\n"},
        {"a header that announces 4 GB", std::string(HandOverMessage::kMagic) + "\xff\xff\xff\xff"},
        {"half a header, then silence", std::string(HandOverMessage::kMagic.substr(0, 6))},
        {"nothing at all", ""},
        {"a whole message and more", valid + valid},
        {"a relative path", [] {
             std::string bytes = HandOverMessage{{"/a.mp4"}, ""}.Encode();
             // Index 20 is the '/' of "/a.mp4". Turning it into 'x' leaves every length as it was,
             // so the relative path is the only thing wrong with the message.
             bytes[12 + 4 + 4] = 'x';  // the path's first byte
             return bytes;
         }()},
        // The largest frame the server takes, filled with a body that does not parse,
        // followed by more: cut off at the frame's end, never kept beyond it.
        {"the largest frame of garbage, and more", hugeHeader + std::string(HandOverMessage::kMaxBodyBytes + 65536, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawPeer peer(path);
        ASSERT_TRUE(peer.connected);
        std::string_view rest = c.bytes;
        std::string answer;
        bool closed = false;
        // Each turn writes what fits and then looks for the close, so the big frame drains bit by
        // bit as the server reads in between. The wait ends when either the write or the read
        // finds the server gone.
        ASSERT_TRUE(WaitFor([&] {
            if (!rest.empty() && !peer.Write(rest))
                return true;  // the server closed while it was still being written to
            closed = peer.Closed(answer);
            return closed;
        }));
        EXPECT_EQ(answer, "");
    }
    // This covers the doubled message as well: its first half is valid alone, yet it must not be
    // delivered when more bytes follow.
    EXPECT_TRUE(received.empty());
    ASSERT_TRUE(SendTurningTheLoop(QString::fromStdString(path), good));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].paths, good.paths);
}

TEST_F(HandOverTest, ConnectionsBeyondTheLimitAreRefusedAtOnce)
{
    ASSERT_TRUE(Listen());
    // A short deadline would free places during the test, and the extra connection could then be
    // let in.
    server.SetDeadline(600000);  // the idle ones stay until they go themselves
    std::vector<std::unique_ptr<RawPeer>> idle;
    for (int i = 0; i < HandOverServer::kMaxConnections; ++i)
        idle.push_back(std::make_unique<RawPeer>(path));
    // The kernel completes a connect before the server has accepted it. Waiting for the count
    // makes sure that the places are really taken before the extra peer comes.
    ASSERT_TRUE(WaitFor([&] { return server.OpenConnections() == HandOverServer::kMaxConnections; }));
    RawPeer extra(path);
    // Being connected is no contradiction to being refused: the kernel queues the connection, and
    // the refusal shows only as the close that follows.
    ASSERT_TRUE(extra.connected);
    std::string answer;
    ASSERT_TRUE(WaitFor([&] { return extra.Closed(answer); }));
    for (auto& peer : idle)
        EXPECT_FALSE(peer->Closed(answer));
    EXPECT_EQ(server.OpenConnections(), HandOverServer::kMaxConnections);
    // Once they have gone, their places are free again.
    idle.clear();
    // The peers' destructors close their sockets, but the server learns of it only when the loop
    // turns.
    ASSERT_TRUE(WaitFor([&] { return server.OpenConnections() == 0; }));
    HandOverMessage good;
    good.paths = {"/b.mp4"};
    EXPECT_TRUE(SendTurningTheLoop(QString::fromStdString(path), good));
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(HandOverTest, APeerOfAnotherUserIsRefused)
{
    // Only root can switch the child to another user id below.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    ASSERT_TRUE(Listen());
    // Open the way for the other user; the server itself must still say no.
    ::chmod(folder.path().c_str(), 0755);
    ::chmod(path.c_str(), 0777);
    HandOverMessage good;
    good.paths = {"/c.mp4"};
    // The message and the address are prepared before the fork. Allocating memory in the child
    // could hang on a lock that another thread held at that moment.
    const std::string bytes = good.Encode();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    const pid_t child = ::fork();
    // The group is changed before the user, because once root is given up the group can no longer
    // be changed.
    if (child == 0) {
        // System calls only from here on: the parent has threads.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        // A blocking socket this time: the child has no event loop, and its recv should simply
        // wait until the server answers or closes.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(3);
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // One byte received means that the server answered and gives exit code 1. A close or an
        // error gives 0, the refusal wanted here.
        char answer = 0;
        ::_exit(::recv(fd, &answer, 1, 0) == 1 ? 1 : 0);
    }
    int status = -1;
    // Polled with WNOHANG so that the loop keeps turning. A blocking waitpid would stop the server
    // that the child is waiting for.
    ASSERT_TRUE(WaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the server answered; 2, 3: the peer could not be set up";
    EXPECT_TRUE(received.empty());
}

TEST_F(HandOverTest, OnlyACrashedCopysSocketIsReplaced)
{
    // A socket nobody serves, as a killed copy leaves it.
    {
        // Only the peer's descriptor is wanted here; its own connect with the empty path plays no
        // part.
        RawPeer stale("");
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        // bind creates the socket file, and closing the descriptor does not remove it. As listen
        // was never called, a connect to it is refused.
        ASSERT_EQ(::bind(stale.fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ASSERT_TRUE(Exists(path));
    EXPECT_TRUE(Listen());
    server.Close();

    // Anything else standing there is left alone, and there is no hand-over.
    WriteFile(path, "a file of the user's");
    EXPECT_FALSE(Listen());
    EXPECT_EQ(ReadFile(path), "a file of the user's");
    EXPECT_FALSE(server.IsListening());
}

TEST(HandOverFolderTest, TheSocketGoesOnlyIntoAFolderNobodyElseCanEnter)
{
    TempDir folder;
    struct Case {
        const char* what;
        std::string path;
        mode_t mode;
        bool isPrivate;
    };
    WriteFile(folder / "file", "");
    // 0711 lets others enter without listing the folder and is still too open. The file fails
    // although its mode is private, because it is no folder. Mode 0 marks the path that is never
    // created.
    const Case cases[] = {
        {"0700", folder / "private", 0700, true},
        {"group may read", folder / "group", 0750, false},
        {"everyone may enter", folder / "open", 0711, false},
        {"a file", folder / "file", 0600, false},
        {"missing", folder / "missing", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // "file" exists already and so stays a file; the other paths with a mode become folders
        // here.
        if (c.mode != 0 && !Exists(c.path))
            MakeFolder(c.path);
        // Set after creation, so the umask has no say in the mode.
        if (c.mode != 0)
            ::chmod(c.path.c_str(), c.mode);
        EXPECT_EQ(HandOverServer::IsPrivateFolder(QString::fromStdString(c.path)), c.isPrivate);
    }
    // Uses the folder that the first case has created with mode 0700.
    ScopedEnv runtime("XDG_RUNTIME_DIR", folder / "private");
    EXPECT_EQ(HandOverServer::SocketPath("Brevonix Clipforge Mutex").toStdString(),
              folder / "private/Brevonix Clipforge Mutex.socket");
}

TEST(CommandLineFilesTest, NamesAreMadeAbsoluteFromTheWorkingFolderAsBytes)
{
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string workingFolder;
        std::vector<std::string> files;
        std::string errors;
    };
    // As long as a whole path may be, so with "/w/" in front it is three bytes too long.
    const std::string tooLong(HandOverMessage::kMaxPathBytes, 'x');
    // Going up stops at the root: "../../../d.mp4" from /home/u climbs one level more than there
    // is and gives /d.mp4. Only a leading "--" is dropped; a second one is a file name. A name
    // that is left out costs one line of error text, and the others still come through in order.
    const Case cases[] = {
        {"relative and absolute, in order", {"a.mp4", "/v/b.mkv", "sub/c.avi"}, "/home/u",
         {"/home/u/a.mp4", "/v/b.mkv", "/home/u/sub/c.avi"}, ""},
        {"dots by name", {"./a.mp4", "../x/b.mkv", "/v/./w/../c.mp4", "../../../d.mp4"}, "/home/u",
         {"/home/u/a.mp4", "/home/x/b.mkv", "/v/c.mp4", "/d.mp4"}, ""},
        {"bytes that are not UTF-8, and blanks", {"\xe9t\xe9 1.mp4"}, "/m\xfc", {"/m\xfc/\xe9t\xe9 1.mp4"}, ""},
        {"an empty argument is no file", {"", "a.mp4"}, "/w", {"/w/a.mp4"}, ""},
        {"names like options are files; a first -- is skipped", {"--", "-reverse", "--", "-style"}, "/w",
         {"/w/-reverse", "/w/--", "/w/-style"}, ""},
        {"no working folder: relative names are left out", {"a.mp4", "/v/b.mkv"}, "", {"/v/b.mkv"},
         "clipforge: a.mp4 is left out: the working folder cannot be read\n"},
        {"a name no file can have", {tooLong, "/ok.mp4"}, "/w", {"/ok.mp4"},
         "clipforge: " + tooLong + " is left out: the name is too long\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ostringstream errors;
        EXPECT_EQ(CAppApp::CommandLineFiles(c.arguments, c.workingFolder, errors), c.files);
        EXPECT_EQ(errors.str(), c.errors);
    }
}

// --- The program, started twice -------------------------------------------------------

namespace {

// A copy of clipforge on the offscreen platform, started from `folder` with `arguments`
// as raw bytes, with a home and runtime folder of the test's.
class Program {
public:
    Program(const std::vector<std::string>& arguments, const std::string& folder, const std::string& log)
    {
        std::vector<std::string> argv = {CLIPFORGE_GUI};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // The pointers lead into the strings of `argv`, which must not grow or change until the
        // spawn is done.
        std::vector<char*> args;
        for (std::string& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // Appending matters because a first copy and later ones write to the same log at the same
        // time. The file actions run in the order given, so this one must come before standard
        // error is pointed at the same place.
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // This makes `folder` the child's working folder only; the test itself stays where it is.
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        // The child inherits the environment as it is now, so variables have to be set before the
        // start. After a failed spawn the pid of -1 makes Kill do nothing and Ended stay false,
        // and the caller's wait runs out.
        if (::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program() { Kill(); }
    void Kill()
    {
        // Once the process is reaped, its pid may belong to another one, so it must not be
        // signalled again. After SIGKILL the blocking waitpid returns soon.
        if (pid > 0 && !exited) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            exited = true;
        }
    }
    // True once it has ended (reaped); its exit code then in `code` (-1: a signal).
    bool Ended(int& code)
    {
        if (!exited && pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid)
            exited = true;
        // Also -1 while the program is still running, so `code` means something only together with
        // the result. The status is kept, and later calls give the same answer.
        code = exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exited;
    }

    pid_t pid = -1;

private:
    int status = 0;
    bool exited = false;
};

// Each test gets its own home, runtime folder and list file, so a copy of the program running
// elsewhere can't be mistaken for the first one. The variables are members built after `home`,
// whose paths they use, and are in place before a test starts a program.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clips = &SuiteClips();
        MakeFolder(home / "home");
        MakeFolder(home / "run");
        ::chmod((home / "run").c_str(), 0700);
    }
    std::unique_ptr<Program> Start(const std::vector<std::string>& arguments, const std::string& folder)
    {
        return std::make_unique<Program>(arguments, folder, home / "log");
    }
    // The window's list as it last wrote it.
    std::vector<std::string> List() const
    {
        std::vector<std::string> paths;
        const std::string text = ReadFile(listFile);
        // Each path ends with a NUL: "a\0b\0" gives two entries. A tail without its NUL is left
        // out, so a half-written last path is never taken for a whole one.
        for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
            paths.push_back(text.substr(start, end - start));
        return paths;
    }
    // Compares the whole list, order and duplicates included, again and again until it matches or
    // time runs out.
    bool ListIs(const std::vector<std::string>& expected, int milliseconds = 60000) const
    {
        return WaitFor([&] { return List() == expected; }, milliseconds);
    }
    // Runs a later start to its end; its exit code (-1 when it did not end in time).
    int RunLater(const std::vector<std::string>& arguments, const std::string& folder)
    {
        std::unique_ptr<Program> later = Start(arguments, folder);
        int code = -1;
        // On a timeout the returning function destroys `later`, which kills the process, so it
        // can't disturb the next step.
        if (!WaitFor([&] { return later->Ended(code); }))
            return -1;
        return code;
    }
    std::string Log() const { return ReadFile(home / "log"); }

    const SuiteFiles* clips = nullptr;
    TempDir home;
    std::string listFile = home / "list";
    ScopedEnv platformVar{"QT_QPA_PLATFORM", "offscreen"};
    ScopedEnv homeVar{"HOME", home / "home"};
    ScopedEnv dataVar{"XDG_DATA_HOME", home / "home/data"};
    ScopedEnv configVar{"XDG_CONFIG_HOME", home / "home/config"};
    ScopedEnv runtimeVar{"XDG_RUNTIME_DIR", home / "run"};
    ScopedEnv listVar{CAppApp::kSourceListVariable, listFile};
};

}  // namespace

TEST_F(ProgramTest, FilesOfTheFirstStartAndOfLaterStartsEndUpInTheOneWindow)
{
    const std::string folder = *clips / "";
    std::unique_ptr<Program> first = Start({"a.mp4", "sub/../b.mkv", *clips / "c.mp4"}, folder);
    // Waiting for the list also makes sure that the first copy is up before another one starts.
    ASSERT_TRUE(ListIs({*clips / "a.mp4", *clips / "b.mkv", *clips / "c.mp4"})) << Log();

    // Names are relative to the later start's own working folder, and stay bytes.
    EXPECT_EQ(RunLater({"\xe9t\xe9.mp4", "../a.mp4"}, *clips / "sub"), 0) << Log();
    // a.mp4 appears twice: from "sub", "../a.mp4" names a file already listed, and it is added
    // once more.
    ASSERT_TRUE(ListIs({*clips / "a.mp4", *clips / "b.mkv", *clips / "c.mp4", *clips / "sub/\xe9t\xe9.mp4",
                        *clips / "a.mp4"}))
        << Log();

    // Without files a later start only calls the window; the next files come alone.
    EXPECT_EQ(RunLater({}, folder), 0);
    EXPECT_EQ(RunLater({"c.mp4"}, folder), 0);
    EXPECT_TRUE(ListIs({*clips / "a.mp4", *clips / "b.mkv", *clips / "c.mp4", *clips / "sub/\xe9t\xe9.mp4",
                        *clips / "a.mp4", *clips / "c.mp4"}))
        << Log();
    int code = 0;
    EXPECT_FALSE(first->Ended(code)) << "the first copy ended";
}

TEST_F(ProgramTest, AKilledCopysSocketDoesNotStopTheNextOne)
{
    const std::string folder = *clips / "";
    std::unique_ptr<Program> crashed = Start({"a.mp4"}, folder);
    ASSERT_TRUE(ListIs({*clips / "a.mp4"})) << Log();
    crashed->Kill();
    // Shows that the kill left the socket file behind; without it the rest would prove nothing.
    ASSERT_TRUE(Exists(home / "run/Brevonix Clipforge Mutex.socket"));

    std::unique_ptr<Program> next = Start({"b.mkv"}, folder);
    // The list holds b.mkv alone, so this copy opened a window of its own and did not add to the
    // old list.
    ASSERT_TRUE(ListIs({*clips / "b.mkv"})) << Log();
    EXPECT_EQ(RunLater({"c.mp4"}, folder), 0);
    EXPECT_TRUE(ListIs({*clips / "b.mkv", *clips / "c.mp4"})) << Log();
}

TEST_F(ProgramTest, EveryArgumentIsAFileEvenOneThatLooksLikeAQtOption)
{
    const std::string folder = *clips / "";
    // If Qt read these, "-style" would take a.mp4 as its value and "-platform" would take b.mkv,
    // and four or more names would be missing from the list.
    std::unique_ptr<Program> first = Start({"-reverse", "-style", "a.mp4", "-platform", "b.mkv"}, folder);
    ASSERT_TRUE(ListIs({*clips / "-reverse", *clips / "-style", *clips / "a.mp4", *clips / "-platform", *clips / "b.mkv"}))
        << Log();
    EXPECT_EQ(RunLater({"--", "-style"}, folder), 0) << Log();
    EXPECT_TRUE(ListIs({*clips / "-reverse", *clips / "-style", *clips / "a.mp4", *clips / "-platform", *clips / "b.mkv",
                        *clips / "-style"}))
        << Log();
}

TEST_F(ProgramTest, AnActivationTokenTheWindowWouldRefuseDoesNotCostTheFiles)
{
    const std::string folder = *clips / "";
    std::unique_ptr<Program> first = Start({"a.mp4"}, folder);
    // All cases go to the same window, so the list grows by one b.mkv each time.
    std::vector<std::string> expected = {*clips / "a.mp4"};
    ASSERT_TRUE(ListIs(expected)) << Log();
    struct Case {
        const char* what;
        std::string token;
    };
    const Case cases[] = {
        {"a blank", "has space"},
        {"a control byte", "token\x01"},
        {"a line break", "token\n"},
        {"a byte beyond ASCII", "t\xc3\xa9"},
        {"longer than 1024 bytes", std::string(HandOverMessage::kMaxTokenBytes + 1, 'x')},
        {"a good one", "wayland-token_1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reaches only the later start; the first copy was started before and keeps its
        // environment.
        ScopedEnv token("XDG_ACTIVATION_TOKEN", c.token);
        EXPECT_EQ(RunLater({"b.mkv"}, folder), 0) << Log();
        expected.push_back(*clips / "b.mkv");
        EXPECT_TRUE(ListIs(expected)) << Log();
    }
    // The log gathers the output of every start, so one look after the loop covers all the tokens.
    EXPECT_EQ(Log().find("could not be reached"), std::string::npos) << Log();
}

TEST_F(ProgramTest, ARelativeRuntimeFolderIsIgnoredAndOneCopyStillRuns)
{
    // Ignored, the runtime folder is Qt's fallback in the temporary folder.
    MakeFolder(home / "tmp");
    ScopedEnv temporary("TMPDIR", home / "tmp");
    ScopedEnv relative("XDG_RUNTIME_DIR", "run");
    // Two working folders, where "run" names two usable but different folders.
    for (const char* folder : {"w1", "w2"}) {
        MakeFolder(home / folder);
        MakeFolder(home / folder + "/run");
        ::chmod((home / folder + "/run").c_str(), 0700);
    }
    // Absolute names, because the clips lie in neither working folder.
    std::unique_ptr<Program> first = Start({*clips / "a.mp4"}, home / "w1");
    ASSERT_TRUE(ListIs({*clips / "a.mp4"})) << Log();
    EXPECT_EQ(RunLater({*clips / "b.mkv"}, home / "w2"), 0) << Log();
    // Had "run" been taken as it stands, each start would have used a folder of its own, and b.mkv
    // would have gone to a second window.
    EXPECT_TRUE(ListIs({*clips / "a.mp4", *clips / "b.mkv"})) << Log();
    // Qt names its fallback folder after the user, so the name is looked up for the effective user
    // id.
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    EXPECT_TRUE(Exists(home / "tmp/runtime-" + user->pw_name + "/Brevonix Clipforge Mutex.lock"));
    for (const char* folder : {"w1", "w2"})
        EXPECT_FALSE(Exists(home / folder + "/run/Brevonix Clipforge Mutex.lock")) << folder;
}

// --- The window taking handed files ----------------------------------------------------

namespace {

class HandedFilesWindowTest : public MainWindowFixture {
protected:
    void SetUp() override { clips = &SuiteClips(); }

    const SuiteFiles* clips = nullptr;
};

}  // namespace

TEST_F(HandedFilesWindowTest, HandedFilesJoinALoadInProgress)
{
    fake.ChooseFiles({*clips / "a.mp4", *clips / "b.mkv"});
    Window().AddFilesFromDialog();
    // A QPointer turns null when the dialog is deleted, so the comparison below can't match a dead
    // address.
    QPointer<CLoadingDialog> loading = window->LoadingWindow();
    ASSERT_NE(loading, nullptr);
    window->AddFiles({*clips / "c.mp4"});
    EXPECT_EQ(window->LoadingWindow(), loading);
    ASSERT_TRUE(WaitFor([&] { return !window->IsLoading(); }));
    EXPECT_EQ(SourcePaths(), (std::vector<std::string>{*clips / "a.mp4", *clips / "b.mkv", *clips / "c.mp4"}));
    EXPECT_TRUE(window->SourceListView()->isVisible());
}

TEST_F(HandedFilesWindowTest, TheOpenDialogKeepsTheFocusAndTheHandedFilesFollowIt)
{
    // This test brings its own shell and window, which hides the fixture's `window`, since it
    // checks real activation and focus.
    platform::QtShell shell;
    CAppDlg window(fake, shell);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &window; }));

    // The flags start with the values that make the test fail, so a hand-over that never takes
    // place can't pass.
    bool handed = false;
    bool dialogActive = false;
    bool dialogFocused = false;
    bool loadingMeanwhile = true;
    // The function names itself to try again, and the timers copy it. It and the locals it refers
    // to must outlive the last try.
    std::function<void()> handOverWhenOpen = [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || QApplication::activeWindow() != dialog) {
            QTimer::singleShot(10, handOverWhenOpen);
            return;
        }
        HandOverMessage message;
        message.paths = {*clips / "c.mp4"};
        CAppApp::TakeHandOver(window, message);
        handed = true;
        // The activation requests are window-system events: delivered here.
        QCoreApplication::processEvents();
        dialogActive = QApplication::activeWindow() == dialog;
        dialogFocused = QApplication::focusWidget() && dialog->isAncestorOf(QApplication::focusWidget());
        loadingMeanwhile = window.IsLoading();
        // Lets AddFilesFromDialog return; until then the test is held inside the dialog's own
        // loop.
        dialog->close();
    };
    // Queued beforehand, because the next call returns only after the dialog has closed.
    QTimer::singleShot(0, handOverWhenOpen);
    window.AddFilesFromDialog();
    ASSERT_TRUE(handed);
    EXPECT_TRUE(dialogActive);
    EXPECT_TRUE(dialogFocused);
    EXPECT_FALSE(loadingMeanwhile) << "a load would disable the dialog";
    // Once the dialog has gone, the handed file is added.
    ASSERT_TRUE(WaitFor([&] { return !window.IsLoading() && window.Sources().size() == 1; }));
    EXPECT_EQ(window.Sources()[0].sourcePath, *clips / "c.mp4");
}

TEST_F(HandedFilesWindowTest, FilesHandedDuringABatchWaitUntilItsWindowHasClosed)
{
    const std::string out = home.home / "out";
    MakeFolder(out);
    MakeFolder(home.DataFolder());
    // Written before the first call of Window(), so that the settings are there when the window
    // reads them.
    WriteFile(home.SettingsPath(), "savedir=" + out + "\n");
    Window().AddFiles({*clips / "a.mp4"});
    ASSERT_TRUE(WaitFor([&] { return !window->IsLoading() && window->Sources().size() == 1; }));

    bool loadingDuringBatch = true;
    std::function<void()> handOverWhenOpen = [&] {
        // The cast gives null both when no modal window is open and when it is of another kind;
        // either way the function tries again.
        auto* progress = qobject_cast<CConvertingProgressDialog*>(QApplication::activeModalWidget());
        if (!progress) {
            QTimer::singleShot(0, handOverWhenOpen);
            return;
        }
        window->AddFiles({*clips / "b.mkv", *clips / "c.mp4"});
        loadingDuringBatch = window->IsLoading();
        // The answers must be ready before OnCancel, which asks for them.
        fake.AnswerQuestions({true, false});
        progress->OnCancel();
    };
    QTimer::singleShot(0, handOverWhenOpen);
    window->OnConvert();
    EXPECT_FALSE(loadingDuringBatch) << "a load would disable the progress window";
    // Checked straight after OnConvert, before the loop turns again, so the load must already have
    // been started by then.
    ASSERT_TRUE(window->IsLoading()) << "the held files are queued once the batch window has closed";
    ASSERT_TRUE(WaitFor([&] { return !window->IsLoading(); }));
    EXPECT_EQ(SourcePaths(), (std::vector<std::string>{*clips / "a.mp4", *clips / "b.mkv", *clips / "c.mp4"}));
}
