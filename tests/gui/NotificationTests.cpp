// The notice at a batch's end: what it says and when, and its way to the desktop's
// notification service, over a private session bus with a stand-in service that records
// what it is sent.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "app/BatchNotifier.h"
#include "app/CAppDlg.h"
#include "gui/GuiTestSupport.h"
#include "gui/PrivateBus.h"
#include "platform/qt/DBusNotifications.h"
#include "support/EngineHome.h"

using namespace testsupport;
using Notice = FakePlatform::Notice;
// Handed to each DBusNotifications built here and expected back as the appName of the recorded
// call.
const QString kSender = QStringLiteral("Brevonix Clipforge");

namespace {

// The notification service's side of org.freedesktop.Notifications, recording calls.
class StandInNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // The fields stand in the order of Notify's parameters, because Notify fills a Call by
    // position. Moving one means changing both.
    struct Call {
        QString appName;
        uint replacesId = 0;
        QString appIcon, summary, body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };
    // What GetCapabilities answers. A test sets it before it sends a notice; the default offers a
    // body without markup.
    QStringList capabilities{QStringLiteral("body")};
    std::vector<Call> calls;

public slots:
    // The public slots are what ExportAllSlots puts on the bus, so their names and parameter types
    // are the D-Bus methods themselves. Calls are delivered in this object's thread, so a test has
    // to keep its event loop turning to be served.
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout)
    {
        calls.push_back({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
        // The size is taken after the call is stored, so the first notice gets 101, the second
        // 102. An id is thus never 0, which the tests read as a notice that was not shown.
        return 100 + static_cast<uint>(calls.size());
    }
};

// A stand-in bus that takes every connection and never says a word, as a hung bus
// does. It lets its connections go after `releaseMs`, so a client that waits on it is
// stuck that long instead of for ever.
class SilentBus {
public:
    // Binds and listens before the thread starts, so a client can connect as soon as the
    // constructor returns.
    explicit SilentBus(const std::string& path, int releaseMs = 20000) : path(path)
    {
        listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroed first, because copy writes no terminator: with at most size - 1 bytes copied, the
        // path still ends in a null.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0)
            throw std::runtime_error("the silent bus cannot listen at " + path);
        // The accepted sockets belong to this thread alone. It ends at `stop` or at the release
        // time, whichever comes first, and then closes them, which frees any client still waiting
        // for an answer.
        taker = std::thread([this, releaseMs] {
            std::vector<int> held;
            const auto release = std::chrono::steady_clock::now() + std::chrono::milliseconds(releaseMs);
            while (!stop && std::chrono::steady_clock::now() < release) {
                pollfd wait{listener, POLLIN, 0};
                // The 50 ms limit is what lets the loop look at `stop` and the clock again when
                // nobody connects.
                if (::poll(&wait, 1, 50) == 1) {
                    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                    if (fd >= 0) {
                        // Kept open and neither read nor written. Closing it here would tell the
                        // client at once that the bus is gone, which is a different case from
                        // silence.
                        held.push_back(fd);
                        ++accepted;
                    }
                }
            }
            for (int fd : held)
                ::close(fd);
        });
    }
    ~SilentBus()
    {
        // The flag has to be set before the join, or the destructor would wait until the release
        // time. The listener is closed only after the join because the thread polls it, and the
        // socket's file is removed because closing leaves it behind.
        stop = true;
        taker.join();
        ::close(listener);
        ::unlink(path.c_str());
    }
    // The path goes in as it is, without escaping; a test that wants an escaped address spells it
    // out itself.
    QString Address() const { return QString::fromStdString("unix:path=" + path); }

    // Counted in the taker's thread and read in the test's, hence atomic. It runs on over the
    // bus's whole life, so a test compares it with an earlier value or reckons with the sum.
    std::atomic<int> accepted{0};

private:
    std::string path;
    int listener = -1;
    std::atomic<bool> stop{false};
    // Started in the constructor's body, when the other members it uses are already initialised.
    std::thread taker;
};

// Counts the turns of the event loop while it lives: a GUI thread held up by a call
// turns it no more.
class LoopTurns {
public:
    // The timer fires only from the event loop of the thread that made it. Two seconds of a free
    // loop give about 100 turns, while a blocked one gives next to none.
    LoopTurns()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { ++count; });
        timer.start(20);
    }
    int count = 0;

private:
    QTimer timer;
};

// Gives each test its own bus. The service is absent from it until RegisterStandIn is called, so a
// test can also begin without one.
class NotificationTest : public ::testing::Test {
protected:
    // Runs while the members still live, so the object leaves the connection before it is
    // destroyed. An empty name means that RegisterStandIn was not called and there is nothing to
    // undo.
    void TearDown() override
    {
        if (!standInName.isEmpty()) {
            QDBusConnection(standInName).unregisterObject(QString::fromLatin1(platform::DBusNotifications::kPath));
            QDBusConnection::disconnectFromBus(standInName);
        }
    }
    // Puts the stand-in on the bus under the service's name.
    void RegisterStandIn()
    {
        static int count = 0;
        standInName = QStringLiteral("stand-in-%1").arg(++count);
        QDBusConnection connection = QDBusConnection::connectToBus(bus.Address(), standInName);
        ASSERT_TRUE(connection.isConnected());
        // The object is registered before the service name: once the name is on the bus a call may
        // come in, and it must find the object there.
        ASSERT_TRUE(connection.registerObject(QString::fromLatin1(platform::DBusNotifications::kPath), &standIn,
                                              QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(connection.registerService(QString::fromLatin1(platform::DBusNotifications::kService)));
    }

    PrivateBus bus;
    StandInNotifications standIn;
    QString standInName;
};

}  // namespace

TEST(BatchNotifierTest, SaysTheCountsAndTheFirstFailureOnlyWhenTheUserLooksElsewhere)
{
    struct Case {
        int converted, failed;
        std::string firstFailure;
        Notice notice;
    };
    // One converted file is enough for "completed", even beside two failures; only a batch with
    // none converted is "failed". The wording also changes between one file and several, and the
    // first failure gets a line of its own.
    const Case cases[] = {
        {2, 0, "", {"Conversion completed", "2 files converted."}},
        {1, 0, "", {"Conversion completed", "1 file converted."}},
        {1, 2, "x.avi: the source has no audio or video",
         {"Conversion completed", "1 file converted, 2 failed.\nFirst failure: x.avi: the source has no audio or video"}},
        {0, 1, "a.mp4: input file not found", {"Conversion failed", "The file was not converted.\nFirst failure: a.mp4: input file not found"}},
        {0, 3, "a.mp4: engine missing", {"Conversion failed", "None of the 3 files was converted.\nFirst failure: a.mp4: engine missing"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice.body);
        for (bool active : {true, false}) {
            FakePlatform fake;
            BatchNotifier notifier(fake, [active] { return active; });
            // No duration is given, so the default must count as a short batch, or the active
            // rounds would see a notice.
            notifier.OnBatchEnded(c.converted, c.failed, c.firstFailure);
            // Comparing the whole list also catches a second notice, not just a wrong text.
            EXPECT_EQ(fake.Notices(), active ? std::vector<Notice>{} : std::vector<Notice>{c.notice});
        }
    }
}

TEST(BatchNotifierTest, ABatchOfMoreThanAMinuteIsToldEvenWhileTheProgramIsActive)
{
    // The limit itself is still short: exactly kLongBatchSeconds gives no notice, one second more
    // gives one.
    for (int seconds : {0, BatchNotifier::kLongBatchSeconds, BatchNotifier::kLongBatchSeconds + 1, 3600}) {
        SCOPED_TRACE(seconds);
        FakePlatform fake;
        BatchNotifier notifier(fake, [] { return true; });
        notifier.OnBatchEnded(2, 0, "", seconds);
        EXPECT_EQ(fake.Notices().size(), seconds > BatchNotifier::kLongBatchSeconds ? 1u : 0u);
    }
}

TEST_F(NotificationTest, ANoticeIsOneCallAndItsBodyIsEscapedOnlyWhereTheServiceReadsMarkup)
{
    RegisterStandIn();
    // Holds <, >, & and a double quote, so each replacement shows up in the markup case, while the
    // line break must come through unchanged in both.
    const std::string body = "1 file converted, 1 failed.\nFirst failure: <b>&.avi: no \"video\"";
    struct Case {
        const char* what;
        QStringList capabilities;
        QString shownBody;
    };
    const Case cases[] = {
        {"plain text", {"body", "actions"}, QString::fromStdString(body)},
        {"markup", {"body", "body-markup"},
         "1 file converted, 1 failed.\nFirst failure: &lt;b&gt;&amp;.avi: no &quot;video&quot;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, as both the expected id 101 and the single recorded call depend
        // on starting from none.
        standIn.calls.clear();
        standIn.capabilities = c.capabilities;
        platform::DBusNotifications notifications(kSender, bus.Address());
        // Set up before Notify, so the signal is caught however early it comes. Its arguments are
        // the id and the error text.
        QSignalSpy finished(&notifications, &platform::DBusNotifications::finished);
        notifications.Notify("Conversion completed", body);
        ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; }));
        EXPECT_EQ(finished.at(0).at(0).toUInt(), 101u);
        EXPECT_EQ(finished.at(0).at(1).toString(), QString());
        ASSERT_EQ(standIn.calls.size(), 1u);
        const StandInNotifications::Call& call = standIn.calls[0];
        EXPECT_EQ(call.appName, kSender);
        // Zero replaces no earlier notice; the -1 below leaves the display time to the service.
        EXPECT_EQ(call.replacesId, 0u);
        EXPECT_EQ(call.appIcon, QStringLiteral("clipforge"));
        EXPECT_EQ(call.summary, QStringLiteral("Conversion completed"));
        EXPECT_EQ(call.body, c.shownBody);
        EXPECT_TRUE(call.actions.isEmpty());
        EXPECT_EQ(call.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("clipforge"));
        EXPECT_EQ(call.hints.value(QStringLiteral("urgency")).toInt(), 1);
        EXPECT_EQ(call.expireTimeout, -1);
    }
}

TEST_F(NotificationTest, WithoutAServiceOrABusNothingFails)
{
    struct Case {
        const char* what;
        // A function, so the address is worked out when its case runs.
        std::function<QString()> address;  // for the notifier; empty: the session bus
        QString error;                      // the reason reported; empty: any
    };
    TempDir empty;
    // Both places a session bus could be found are overridden, the runtime folder by an empty one,
    // so the machine's own bus takes no part in the test.
    ScopedEnv noSession("DBUS_SESSION_BUS_ADDRESS", "");
    ScopedEnv runtime("XDG_RUNTIME_DIR", empty.path());
    const Case cases[] = {
        {"a bus without the service", [&] { return bus.Address(); },
         QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown")},
        {"no session bus named anywhere", [] { return QString(); }, QStringLiteral("no session bus")},
        {"a bus address where nothing listens",
         [&] { return QString::fromStdString("unix:path=" + empty / "no-bus"); }, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::DBusNotifications notifications(kSender, c.address());
        QSignalSpy finished(&notifications, &platform::DBusNotifications::finished);
        notifications.Notify("Conversion completed", "1 file converted.");
        ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; }));
        EXPECT_EQ(finished.at(0).at(0).toUInt(), 0u);
        // With nothing listening the exact wording is left open; there only has to be a reason.
        if (c.error.isEmpty())
            EXPECT_FALSE(finished.at(0).at(1).toString().isEmpty());
        else
            EXPECT_EQ(finished.at(0).at(1).toString(), c.error);
    }

    // The service and then the whole bus go away between two notices.
    RegisterStandIn();
    platform::DBusNotifications notifications(kSender, bus.Address());
    QSignalSpy finished(&notifications, &platform::DBusNotifications::finished);
    notifications.Notify("Conversion completed", "1 file converted.");
    ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; }));
    EXPECT_EQ(finished.at(0).at(0).toUInt(), 101u);
    bus.Stop();
    ASSERT_TRUE(WaitFor([&] { return !QDBusConnection(standInName).isConnected(); }));
    notifications.Notify("Conversion completed", "2 files converted.");
    ASSERT_TRUE(WaitFor([&] { return finished.count() == 2; }));
    // The same notifier that succeeded before must now report failure instead of relying on its
    // old connection. The count below shows that the second notice did not arrive.
    EXPECT_EQ(finished.at(1).at(0).toUInt(), 0u);
    EXPECT_EQ(standIn.calls.size(), 1u);
}

TEST(SilentBusTest, ABusThatNeverAnswersCostsTheWindowNothing)
{
    TempDir folder;
    // The file name matters: with XDG_RUNTIME_DIR set to this folder, the second case has to find
    // the socket as "bus" inside it.
    SilentBus silent(folder / "bus");
    struct Case {
        const char* what;
        QString address;  // for the notifier; empty: the session bus
    };
    ScopedEnv noSession("DBUS_SESSION_BUS_ADDRESS", "");
    ScopedEnv runtime("XDG_RUNTIME_DIR", folder.path());
    const Case cases[] = {
        {"named", silent.Address()},
        {"found as the user bus in the runtime folder", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = silent.accepted;
        platform::DBusNotifications notifications(kSender, c.address);
        QSignalSpy finished(&notifications, &platform::DBusNotifications::finished);
        // Tells waiting apart from blocking: the id and the error would be the same if Notify held
        // up the thread, but the turns would be missing.
        LoopTurns turns;
        notifications.Notify("Conversion completed", "1 file converted.");
        ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; }, 10000));
        EXPECT_EQ(finished.at(0).at(0).toUInt(), 0u);
        EXPECT_EQ(finished.at(0).at(1).toString(), QStringLiteral("the session bus does not answer"));
        EXPECT_GT(silent.accepted, before) << "the bus was never tried";
        // Waiting out the greeting's 2 s, the loop kept turning every 20 ms.
        EXPECT_GT(turns.count, 20);
    }

    // Going away while a notice waits on the bus does not wait for it either.
    const auto start = std::chrono::steady_clock::now();
    {
        platform::DBusNotifications notifications(kSender, silent.Address());
        notifications.Notify("Conversion completed", "1 file converted.");
        // Two connections from the cases above and one from this notifier make 3, which relies on
        // each notifier connecting just once. Reaching it means the notifier is destroyed in the
        // middle of its greeting.
        ASSERT_TRUE(WaitFor([&] { return silent.accepted == 3; }, 5000));
    }
    // The clock started before the notifier was built, so building, connecting and destroying
    // together must take less than one greeting timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(platform::DBusNotifications::kGreetingTimeoutMs));
}

TEST_F(NotificationTest, OnlyABusThatAnswersItsGreetingIsConnectedTo)
{
    TempDir folder;
    // The space in the name forces an escape, so the %20 in the address below must be decoded to
    // reach the socket.
    MakeFolder(folder / "a b");
    SilentBus silent(folder / "a b/bus");
    struct Case {
        const char* what;
        QString address;
        bool answers;
        QString why;  // the start of the reason when it does not
    };
    const QString missing = QString::fromStdString("unix:path=" + folder / "none");
    // Entries are tried in order. A missing one passes on to the next, but a silent one settles
    // the matter as false even with a running bus behind it. An address that is no local socket is
    // not probed and counts as answering.
    const Case cases[] = {
        {"a running bus", bus.Address(), true, {}},
        {"a bus that never answers, its name escaped", QString::fromStdString("unix:path=" + folder / "a%20b/bus"),
         false, QStringLiteral("the session bus does not answer")},
        {"nothing there", missing, false, QStringLiteral("the session bus cannot be reached: ")},
        {"the first entry missing, the second a bus", missing + ";" + bus.Address(), true, {}},
        {"the first entry silent, the second a bus", silent.Address() + ";" + bus.Address(), false,
         QStringLiteral("the session bus does not answer")},
        {"not a local socket: not tried", QStringLiteral("tcp:host=localhost,port=1"), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString why;
        EXPECT_EQ(platform::DBusNotifications::BusAnswers(c.address, 500, why), c.answers);
        // Only the start is compared, since the reason for an unreachable bus goes on after the
        // colon with details that are not fixed here.
        if (!c.answers) {
            EXPECT_TRUE(why.startsWith(c.why)) << why.toStdString();
        }
    }
}

namespace {

class BatchNoticeTest : public EngineHomeTest {
protected:
    PrivateBus bus;
    StandInNotifications standIn;
    FakePlatform fake;
};

}  // namespace

TEST_F(BatchNoticeTest, ABatchEndingWhileTheUserLooksElsewhereReachesTheServiceOnce)
{
    QDBusConnection service = QDBusConnection::connectToBus(bus.Address(), QStringLiteral("batch-stand-in"));
    ASSERT_TRUE(service.registerObject(QString::fromLatin1(platform::DBusNotifications::kPath), &standIn,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QString::fromLatin1(platform::DBusNotifications::kService)));
    // Written before the window is built, so the setting is in place whenever the window reads it.
    WriteFile(DataFolder() + "/settings.ini", "savedir=" + out + "\n");

    CAppDlg window(fake, fake);
    window.show();
    // The fake serves the window, but the notice takes the real way over the private bus.
    platform::DBusNotifications notifications(kSender, bus.Address());
    // The program never counts as active, so this short batch must be told.
    BatchNotifier notifier(notifications, [] { return false; });
    QObject::connect(&window, &CAppDlg::batchEnded, &window,
                     [&](int converted, int failed, const QString& firstFailure) {
                         notifier.OnBatchEnded(converted, failed, firstFailure.toStdString());
                     });
    // One file that converts and one that cannot give the counts 1 and 1 expected below.
    window.AddFiles({*clips / "a.mp4", *clips / "notes.txt"});
    ASSERT_TRUE(WaitFor([&] { return !window.IsLoading() && window.Sources().size() == 2; }));
    // Has to be set beforehand, because OnConvert does not return until the batch's window has
    // closed.
    fake.AnswerQuestions({false});
    window.OnConvert();  // returns when the batch's window has closed

    // The notice travels over the bus on its own, so it may arrive only after OnConvert has
    // returned.
    ASSERT_TRUE(WaitFor([&] { return !standIn.calls.empty(); }));
    ASSERT_EQ(standIn.calls.size(), 1u);
    EXPECT_EQ(standIn.calls[0].summary, QStringLiteral("Conversion completed"));
    const std::string body = standIn.calls[0].body.toStdString();
    const std::string start = "1 file converted, 1 failed.\nFirst failure: notes.txt: ";
    // Only the fixed beginning is compared; of the reason that follows, the test asks just that it
    // names the file with its full path.
    EXPECT_EQ(body.substr(0, start.size()), start);
    EXPECT_NE(body.find(*clips / "notes.txt"), std::string::npos) << body;
    QDBusConnection::disconnectFromBus(QStringLiteral("batch-stand-in"));
}

#include "NotificationTests.moc"
