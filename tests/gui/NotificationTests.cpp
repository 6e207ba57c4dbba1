// The notice at a batch's end: what it says and when, and its way to the desktop's
// notification service, over a private session bus with a stand-in service that records
// what it is sent.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <csignal>
#include <sys/types.h>

#include "app/BatchNotifier.h"
#include "app/CAppDlg.h"
#include "gui/GuiTestSupport.h"
#include "platform/qt/DBusNotifications.h"
#include "support/EngineHome.h"

using namespace testsupport;
using Notice = FakePlatform::Notice;

namespace {

// The notification service's side of org.freedesktop.Notifications, recording calls.
class StandInNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString appName;
        uint replacesId = 0;
        QString appIcon, summary, body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };
    QStringList capabilities{QStringLiteral("body")};
    std::vector<Call> calls;

public slots:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout)
    {
        calls.push_back({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
        return 100 + static_cast<uint>(calls.size());
    }
};

// A session bus of the test's own, with no services to start: dbus-daemon with a minimal
// configuration, ended with the object.
class PrivateBus {
public:
    PrivateBus()
    {
        WriteFile(folder / "bus.conf",
                  "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                  "<busconfig><type>session</type><listen>unix:dir=" + folder.path() + "</listen>"
                  "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        const ProgramResult started = RunProgram({"dbus-daemon", "--config-file=" + folder / "bus.conf",
                                                  "--print-address=1", "--print-pid=1", "--fork"});
        const std::vector<std::string> lines = SplitLines(started.out);
        if (started.exitCode != 0 || lines.size() < 2)
            throw std::runtime_error("dbus-daemon did not start: " + started.err);
        address = lines[0];
        pid = static_cast<pid_t>(std::stol(lines[1]));
    }
    ~PrivateBus() { Stop(); }
    void Stop()
    {
        if (pid > 0)
            ::kill(pid, SIGTERM);
        pid = -1;
    }
    QString Address() const { return QString::fromStdString(address); }

private:
    TempDir folder;
    std::string address;
    pid_t pid = -1;
};

class NotificationTest : public ::testing::Test {
protected:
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
            notifier.OnBatchEnded(c.converted, c.failed, c.firstFailure);
            EXPECT_EQ(fake.Notices(), active ? std::vector<Notice>{} : std::vector<Notice>{c.notice});
        }
    }
}

TEST_F(NotificationTest, ANoticeIsOneCallAndItsBodyIsEscapedOnlyWhereTheServiceReadsMarkup)
{
    RegisterStandIn();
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
        standIn.calls.clear();
        standIn.capabilities = c.capabilities;
        platform::DBusNotifications notifications(bus.Address());
        QSignalSpy finished(&notifications, &platform::DBusNotifications::finished);
        notifications.Notify("Conversion completed", body);
        ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; }));
        EXPECT_EQ(finished.at(0).at(0).toUInt(), 101u);
        EXPECT_EQ(finished.at(0).at(1).toString(), QString());
        ASSERT_EQ(standIn.calls.size(), 1u);
        const StandInNotifications::Call& call = standIn.calls[0];
        EXPECT_EQ(call.appName, QStringLiteral("Brevonix Clipforge"));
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
        std::function<QString()> address;  // for the notifier; empty: the session bus
        QString error;                      // the reason reported; empty: any
    };
    TempDir empty;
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
        platform::DBusNotifications notifications(c.address());
        QSignalSpy finished(&notifications, &platform::DBusNotifications::finished);
        notifications.Notify("Conversion completed", "1 file converted.");
        ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; }));
        EXPECT_EQ(finished.at(0).at(0).toUInt(), 0u);
        if (c.error.isEmpty())
            EXPECT_FALSE(finished.at(0).at(1).toString().isEmpty());
        else
            EXPECT_EQ(finished.at(0).at(1).toString(), c.error);
    }

    // The service and then the whole bus go away between two notices.
    RegisterStandIn();
    platform::DBusNotifications notifications(bus.Address());
    QSignalSpy finished(&notifications, &platform::DBusNotifications::finished);
    notifications.Notify("Conversion completed", "1 file converted.");
    ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; }));
    EXPECT_EQ(finished.at(0).at(0).toUInt(), 101u);
    bus.Stop();
    ASSERT_TRUE(WaitFor([&] { return !QDBusConnection(standInName).isConnected(); }));
    notifications.Notify("Conversion completed", "2 files converted.");
    ASSERT_TRUE(WaitFor([&] { return finished.count() == 2; }));
    EXPECT_EQ(finished.at(1).at(0).toUInt(), 0u);
    EXPECT_EQ(standIn.calls.size(), 1u);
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
    WriteFile(DataFolder() + "/settings.ini", "savedir=" + out + "\n");

    CAppDlg window(fake, fake);
    window.show();
    platform::DBusNotifications notifications(bus.Address());
    BatchNotifier notifier(notifications, [] { return false; });
    QObject::connect(&window, &CAppDlg::batchEnded, &window,
                     [&](int converted, int failed, const QString& firstFailure) {
                         notifier.OnBatchEnded(converted, failed, firstFailure.toStdString());
                     });
    window.AddFiles({*clips / "a.mp4", *clips / "notes.txt"});
    ASSERT_TRUE(WaitFor([&] { return !window.IsLoading() && window.Sources().size() == 2; }));
    fake.AnswerQuestions({false});
    window.OnConvert();  // returns when the batch's window has closed

    ASSERT_TRUE(WaitFor([&] { return !standIn.calls.empty(); }));
    ASSERT_EQ(standIn.calls.size(), 1u);
    EXPECT_EQ(standIn.calls[0].summary, QStringLiteral("Conversion completed"));
    const std::string body = standIn.calls[0].body.toStdString();
    const std::string start = "1 file converted, 1 failed.\nFirst failure: notes.txt: ";
    EXPECT_EQ(body.substr(0, start.size()), start);
    EXPECT_NE(body.find(*clips / "notes.txt"), std::string::npos) << body;
    QDBusConnection::disconnectFromBus(QStringLiteral("batch-stand-in"));
}

#include "NotificationTests.moc"
