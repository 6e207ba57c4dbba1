// The desktop's services for a batch over D-Bus: the sleep inhibition, the launcher's
// progress bar and the computer's suspend and power-off, against stand-in services on
// private buses (one as the session bus, one as the system bus).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QSignalSpy>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>

#include "app/CConvertingProgressDialog.h"
#include "controls/NoticeLine.h"
#include "conversion/QueuePolicy.h"
#include "conversion/WhenDone.h"
#include "gui/GuiTestSupport.h"
#include "gui/PrivateBus.h"
#include "gui/StandInService.h"
#include "controls/CProgressListCtrl.h"
#include "support/FakePlatform.h"
#include "platform/qt/DBusDesktop.h"
#include "profiles/CMediaProfile.h"
#include "support/EngineHome.h"

using namespace testsupport;
using Service = platform::DBusSleepInhibitor::Service;

namespace {

struct Where {
    bool system;  // on the system bus, else the session bus
    const char* name;
    const char* path;
};
// Anything not listed falls to logind's entry on the system bus, Service::None included, so pass
// real services only.
Where Of(Service service)
{
    switch (service) {
    case Service::Portal: return {false, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop"};
    case Service::SessionManager: return {false, "org.gnome.SessionManager", "/org/gnome/SessionManager"};
    case Service::ScreenSaver: return {false, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"};
    default: return {true, "org.freedesktop.login1", "/org/freedesktop/login1"};
    }
}

// Receives the launcher entry's Update signals on a bus.
class LauncherWatch : public QObject {
    Q_OBJECT
public:
    // The connection is registered under one fixed name, so two watches must not live at once in a
    // process: connectToBus would hand the second the first's connection. The empty service and
    // path match the signal from whatever sender and object.
    explicit LauncherWatch(const QString& address)
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("launcher-watch"));
        bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"),
                    this, SLOT(Update(QString, QVariantMap)));
    }
    // The constructor's QDBusConnection is only a handle; Qt keeps the connection itself under its
    // name until it is disconnected here.
    ~LauncherWatch() override { QDBusConnection::disconnectFromBus(QStringLiteral("launcher-watch")); }
    struct Update_ {
        QString uri;
        QVariantMap properties;
    };
    std::vector<Update_> updates;
public slots:
    void Update(const QString& uri, const QVariantMap& properties) { updates.push_back({uri, properties}); }
};

class DesktopBusTest : public EngineHomeTest {
protected:
    // A stand-in for each service in `services`, on its bus.
    void PutStandIns(std::initializer_list<Service> services)
    {
        for (Service service : services) {
            const Where where = Of(service);
            standIns[service] = std::make_unique<StandInService>(where.system ? system.Address() : session.Address(),
                                                                 QString::fromLatin1(where.name),
                                                                 QString::fromLatin1(where.path));
        }
    }
    // Throws std::out_of_range for a service that was not put up, which fails the test instead of
    // adding an empty entry.
    StandInService& StandIn(Service service) { return *standIns.at(service); }
    // Whether the `index`th inhibition taken from `service` has been given back.
    bool Released(Service service, size_t index)
    {
        // Each kind of service is given back in its own way: logind by closing the descriptor it
        // handed out, the portal by a Close call on the request's object, the other two by a call
        // carrying the cookie.
        StandInService& standIn = StandIn(service);
        switch (service) {
        case Service::Logind: return standIn.DescriptorClosed(index);
        case Service::Portal: {
            // Inhibitions count from 0 but request paths from 1, so index 0 looks for a Close on a
            // path ending in clipforge1. A Close on another interface or path does not count.
            const auto inhibits = standIn.Calls("Inhibit");
            for (const auto& close : standIn.Calls("Close"))
                if (close.interface == QLatin1String("org.freedesktop.portal.Request") &&
                    close.path == QStringLiteral("/org/freedesktop/portal/desktop/request/1/clipforge%1").arg(index + 1))
                    return true;
            return false;
        }
        default: {
            for (const auto& release : standIn.Calls(service == Service::ScreenSaver ? "UnInhibit" : "Uninhibit"))
                if (release.arguments.value(0).toUInt() == 41u + index)
                    return true;
            return false;
        }
        }
    }

    PrivateBus session, system;
    std::map<Service, std::unique_ptr<StandInService>> standIns;
};

}  // namespace

// Takes and releases an inhibition twice for each set of present services, once by Release and
// once by destroying the inhibitor.
TEST_F(DesktopBusTest, TheFirstServiceThereTakesOneInhibitionAndEachReleaseGivesItBack)
{
    struct Case {
        std::initializer_list<Service> present;
        Service holder;
        QVariantList arguments;  // of its Inhibit
    };
    const QVariantMap reason{{QStringLiteral("reason"), QStringLiteral("Converting")}};
    // Together the rows fix the order of preference: the portal before the session manager and
    // logind, the session manager before the screen saver, and the screen saver before logind.
    const Case cases[] = {
        {{Service::Portal, Service::SessionManager, Service::Logind}, Service::Portal, {QString(), 12u, reason}},
        {{Service::SessionManager, Service::ScreenSaver}, Service::SessionManager,
         {QStringLiteral("Clipforge"), 0u, QStringLiteral("Converting"), 12u}},
        {{Service::ScreenSaver, Service::Logind}, Service::ScreenSaver,
         {QStringLiteral("Clipforge"), QStringLiteral("Converting")}},
        {{Service::Logind}, Service::Logind,
         {QStringLiteral("sleep:idle"), QStringLiteral("Clipforge"), QStringLiteral("Converting"), QStringLiteral("block")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.holder));
        // Removes the services of the case before, since one of higher preference left on the bus
        // would take the inhibition instead.
        standIns.clear();
        PutStandIns(c.present);
        platform::DBusBuses buses(session.Address(), system.Address());
        auto inhibitor = std::make_unique<platform::DBusSleepInhibitor>(buses);
        inhibitor->Hold();
        // Holds are not counted: the second one makes no further Inhibit call, and the single
        // Release below undoes both.
        inhibitor->Hold();
        ASSERT_TRUE(WaitFor([&] { return inhibitor->Holder() == c.holder; }, 10000));
        const auto inhibits = StandIn(c.holder).Calls("Inhibit");
        ASSERT_EQ(inhibits.size(), 1u);
        EXPECT_EQ(inhibits[0].arguments, c.arguments);
        // The services passed over must not have been asked at all, not merely released again.
        for (Service other : c.present)
            if (other != c.holder)
                EXPECT_TRUE(StandIn(other).Calls("Inhibit").empty()) << static_cast<int>(other);
        EXPECT_FALSE(Released(c.holder, 0));

        inhibitor->Release();
        // The holder is cleared within Release itself, while the service learns of it over the
        // bus, hence the wait that follows.
        EXPECT_EQ(inhibitor->Holder(), Service::None);
        ASSERT_TRUE(WaitFor([&] { return Released(c.holder, 0); }, 10000));
        // Taken again, and given back when the inhibitor goes.
        inhibitor->Hold();
        ASSERT_TRUE(WaitFor([&] { return inhibitor->Holder() == c.holder; }, 10000));
        EXPECT_EQ(StandIn(c.holder).Calls("Inhibit").size(), 2u);
        // Index 1 is the second inhibition; index 0 was given back above and would say nothing
        // about this one.
        EXPECT_FALSE(Released(c.holder, 1));
        inhibitor.reset();
        ASSERT_TRUE(WaitFor([&] { return Released(c.holder, 1); }, 10000));
    }
}

// Covers the time between the Inhibit call and its answer, then the case where no service can
// answer.
TEST_F(DesktopBusTest, AReleaseBeforeTheAnswerGivesBackWhatTheAnswerBringsAndNoServiceFailsNothing)
{
    PutStandIns({Service::Logind});
    platform::DBusBuses buses(session.Address(), system.Address());
    platform::DBusSleepInhibitor inhibitor(buses);
    // Keeps the reply back until AnswerHeld, so that Release is certain to run while the call is
    // still out.
    StandIn(Service::Logind).holdInhibit = true;
    inhibitor.Hold();
    ASSERT_TRUE(WaitFor([&] { return StandIn(Service::Logind).Calls("Inhibit").size() == 1; }, 10000));
    inhibitor.Release();
    // A second pair of calls during the same wait must leave the end state released and send no
    // second Inhibit, which the count of 1 below confirms.
    inhibitor.Hold();
    inhibitor.Release();
    StandIn(Service::Logind).AnswerHeld();
    // The descriptor count is tested first, so closure is asked about only once the late answer
    // has really brought a descriptor.
    ASSERT_TRUE(WaitFor([&] { return StandIn(Service::Logind).Descriptors() == 1 && Released(Service::Logind, 0); }, 10000));
    EXPECT_EQ(inhibitor.Holder(), Service::None);
    EXPECT_EQ(StandIn(Service::Logind).Calls("Inhibit").size(), 1u);

    // Without any service, and without a system bus, holding fails quietly.
    standIns.clear();
    // The session bus is running but has no services left, while the system address names a socket
    // that cannot be opened, so both kinds of absence are met at once.
    platform::DBusBuses none(session.Address(), QStringLiteral("unix:path=/nonexistent/bus"));
    platform::DBusSleepInhibitor alone(none);
    QSignalSpy held(&alone, &platform::DBusSleepInhibitor::held);
    alone.Hold();
    // Holder is None before the attempt as well as after it, so the signal is what shows that the
    // search has ended.
    ASSERT_TRUE(WaitFor([&] { return held.count() == 1; }, 10000));
    EXPECT_EQ(held.at(0).at(0).value<Service>(), Service::None);
    EXPECT_EQ(alone.Holder(), Service::None);
}

// Runs the inhibitor in a separate process, because SIGKILL leaves a process no chance to clean up
// and could not be tried on the test itself.
TEST_F(DesktopBusTest, AKilledProcessLeavesNoInhibitionBehind)
{
    // logind's ends with the descriptor, which the kernel closes; the session's services
    // end theirs when the caller's connection goes, which the bus sees.
    for (Service service : {Service::Logind, Service::ScreenSaver}) {
        SCOPED_TRACE(static_cast<int>(service));
        standIns.clear();
        PutStandIns({service});
        QProcess probe;
        probe.start(QStringLiteral(SLEEP_INHIBIT_PROBE), {session.Address(), system.Address()});
        ASSERT_TRUE(probe.waitForStarted());
        // The probe prints the number of the service that holds, so this also checks that it chose
        // the one put up here and not merely that it started.
        ASSERT_TRUE(WaitFor([&] {
            return probe.readAllStandardOutput().contains(QByteArray("held ") + QByteArray::number(static_cast<int>(service)));
        }, 10000)) << probe.readAllStandardError().toStdString();
        const auto inhibits = StandIn(service).Calls("Inhibit");
        ASSERT_EQ(inhibits.size(), 1u);
        // The sender is the unique name the bus gave the probe's connection; it goes when that
        // connection does, so its absence later shows that the bus noticed the death.
        const QString caller = inhibits[0].sender;
        EXPECT_TRUE(StandIn(service).IsOnBus(caller));
        if (service == Service::Logind)
            EXPECT_FALSE(StandIn(service).DescriptorClosed(0));
        ::kill(static_cast<pid_t>(probe.processId()), SIGKILL);
        ASSERT_TRUE(probe.waitForFinished());
        if (service == Service::Logind)
            EXPECT_TRUE(WaitFor([&] { return StandIn(service).DescriptorClosed(0); }, 10000));
        EXPECT_TRUE(WaitFor([&] { return !StandIn(service).IsOnBus(caller); }, 10000));
        // No release call can have been sent by a killed process, so the inhibition ended only
        // through the descriptor or the lost connection.
        EXPECT_TRUE(StandIn(service).Calls("UnInhibit").empty());
    }
}

// Sends one show and one hide, and checks both signals as a launcher would receive them.
TEST_F(DesktopBusTest, TheLauncherEntryShowsTheShareAndHidesIt)
{
    // Subscribed before the launcher sends anything, as a bus does not repeat earlier signals to a
    // late listener.
    LauncherWatch watch(session.Address());
    platform::DBusBuses buses(session.Address(), system.Address());
    platform::DBusLauncherEntry launcher(buses);
    launcher.ShowProgress(0.37);
    launcher.HideProgress();
    // Both signals come over one connection, which keeps their order, so index 0 is the show and
    // index 1 the hide.
    ASSERT_TRUE(WaitFor([&] { return watch.updates.size() == 2; }, 10000));
    for (const auto& update : watch.updates)
        EXPECT_EQ(update.uri, QStringLiteral("application://clipforge.desktop"));
    EXPECT_DOUBLE_EQ(watch.updates[0].properties.value(QStringLiteral("progress")).toDouble(), 0.37);
    EXPECT_TRUE(watch.updates[0].properties.value(QStringLiteral("progress-visible")).toBool());
    EXPECT_FALSE(watch.updates[1].properties.value(QStringLiteral("progress-visible")).toBool());
}

// Runs the countdown once for each row, with logind answering, refusing or not being asked, and
// checks that exactly one of stopped, acted and quitRequested ends it.
TEST_F(DesktopBusTest, WhenDoneCountsDownThenAsksLogindUnlessCancelledRefusedOrAnotherBatchConverts)
{
    PutStandIns({Service::Logind});
    platform::DBusBuses buses(session.Address(), system.Address());
    platform::DBusPower power(buses);
    using Choice = WhenDone::Choice;
    struct Case {
        const char* what;
        Choice choice;
        bool cancel;
        bool otherBatch;
        QString error;       // logind's answer
        const char* member;  // the call logind gets; null: none
        const char* stopped; // why the countdown stopped; null: it acted (or quit)
    };
    // The other batch holds back the power-off, whereas the quit row has one too and still goes
    // ahead, since quitting does not touch the computer.
    const Case cases[] = {
        {"suspend", Choice::Suspend, false, false, {}, "Suspend", nullptr},
        {"power off", Choice::PowerOff, false, false, {}, "PowerOff", nullptr},
        {"refused", Choice::PowerOff, false, false, QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), "PowerOff",
         "refused by the stand-in"},
        {"another batch", Choice::PowerOff, false, true, {}, nullptr, WhenDone::kOtherBatchText},
        {"cancelled", Choice::Suspend, true, false, {}, nullptr, ""},
        {"quit", Choice::Quit, false, true, {}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandIn(Service::Logind).calls.clear();
        StandIn(Service::Logind).powerError = c.error;
        // The question about other batches is passed in as a function, so no second engine process
        // is needed here.
        WhenDone whenDone(&power, [&c] { return c.otherBatch; });
        whenDone.SetStepInterval(5);
        whenDone.SetChoice(c.choice);
        // The spies are connected before Start, which emits the first counting signal itself: the
        // check after it reads that signal without waiting.
        QSignalSpy counting(&whenDone, &WhenDone::counting), stopped(&whenDone, &WhenDone::stopped),
            acted(&whenDone, &WhenDone::acted), quit(&whenDone, &WhenDone::quitRequested);
        ASSERT_TRUE(whenDone.Start());
        EXPECT_EQ(counting.at(0).at(0).toInt(), WhenDone::kCountdownSeconds);
        if (c.cancel) {
            // Cancels in mid-count, after three signals, so that a running countdown is what gets
            // stopped.
            ASSERT_TRUE(WaitFor([&] { return counting.count() == 3; }, 10000));
            whenDone.Cancel();
        }
        ASSERT_TRUE(WaitFor([&] { return stopped.count() + acted.count() + quit.count() == 1; }, 10000));
        if (!c.cancel) {
            // One signal for each value from kCountdownSeconds down to 1, and none for 0: a count
            // of 3 would give 3, 2, 1.
            EXPECT_EQ(counting.count(), WhenDone::kCountdownSeconds);
            EXPECT_EQ(counting.last().at(0).toInt(), 1);
        }
        EXPECT_EQ(quit.count(), c.choice == Choice::Quit ? 1 : 0);
        if (c.stopped) {
            ASSERT_EQ(stopped.count(), 1);
            EXPECT_TRUE(stopped.at(0).at(0).toString().contains(QString::fromLatin1(c.stopped)))
                << stopped.at(0).at(0).toString().toStdString();
        }
        // Acted is expected only when nothing stopped the count and the choice was not to quit: 1
        // for "suspend", 0 for "refused" and 0 for "quit".
        EXPECT_EQ(acted.count(), !c.stopped && c.choice != Choice::Quit ? 1 : 0);
        const auto& calls = StandIn(Service::Logind).calls;
        if (c.member) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].member, QString::fromLatin1(c.member));
            // The single argument is logind's interactive flag; false means that it is not to ask
            // the user for authorization.
            EXPECT_EQ(calls[0].arguments, QVariantList{false});
        } else {
            EXPECT_TRUE(calls.empty());
        }
    }
    // Nothing chosen: nothing counts down.
    WhenDone nothing(&power);
    // Start reports false when no choice has been set, so a caller can tell that no signal will
    // follow.
    EXPECT_FALSE(nothing.Start());
}

// Runs one program first as a direct child and then as a grandchild, and expects only the second
// to count as another batch.
TEST_F(DesktopBusTest, AnotherBatchIsAnEngineThatIsNotOneOfOurs)
{
    // A program under a name of this test's own (other suites' engines run meanwhile),
    // once a child of ours and once a shell's.
    const std::string name = "cfprobe" + std::to_string(::getpid() % 100000);
    // At most twelve characters, seven of text and five digits: process 4194301 gives
    // cfprobe94301. That fits the fifteen Linux keeps of a process's name.
    const std::string engine = *clips / name;
    // A copy of sleep gives a harmless process under the wanted name. Only the contents are
    // copied, so the execute permission has to be set separately.
    WriteFile(engine, ReadFile("/bin/sleep"));
    ::chmod(engine.c_str(), 0755);
    // The baseline: with the program written but not running, nothing may be found.
    EXPECT_FALSE(WhenDone::OthersConverting(name));
    QProcess ours;
    ours.start(QString::fromStdString(engine), {QStringLiteral("30")});
    ASSERT_TRUE(ours.waitForStarted());
    EXPECT_FALSE(WhenDone::OthersConverting(name));
    ours.kill();
    // Waits until the child is gone, so that it cannot be mistaken for the shell's engine below.
    ours.waitForFinished();
    QProcess shell;
    // The ampersand makes the engine a child of the shell instead of the test, and echo reports
    // its process id. The wait keeps the shell alive, so the engine keeps that parent while it is
    // looked for.
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromStdString(engine + " 30 & echo $!; wait")});
    ASSERT_TRUE(shell.waitForStarted());
    QByteArray pid;
    // Output may come in pieces, so it is gathered up to the newline; a number cut short would
    // name another process.
    ASSERT_TRUE(WaitFor([&] { pid += shell.readAllStandardOutput(); return pid.contains('\n'); }, 10000));
    EXPECT_TRUE(WhenDone::OthersConverting(name));
    ::kill(static_cast<pid_t>(pid.trimmed().toLongLong()), SIGKILL);
    // The shell is not killed: it ends by itself once its wait sees the engine die.
    ASSERT_TRUE(shell.waitForFinished());
    EXPECT_TRUE(WaitFor([&] { return !WhenDone::OthersConverting(name); }, 10000));
}

// The progress window with the real services on the private buses.
class ProgressWindowBusTest : public DesktopBusTest {
protected:
    // Builds the queue and the window over `files` and shows it, which is all a test does to set
    // the batch going. Call it after PutStandIns, so that the inhibitor finds its service.
    CConvertingProgressDialog& Open(std::vector<MediaFile> files, int parallel)
    {
        sources = std::move(files);
        std::vector<CEngineRunner*> runners{&runner};
        // The member runner is the first, so only parallel - 1 more are made: one for two jobs at
        // once, none for a single job.
        for (int i = 1; i < parallel; ++i) {
            more.push_back(std::make_unique<CEngineRunner>());
            runners.push_back(more.back().get());
        }
        QueuePolicy policy = QueuePolicy::Window();
        // Kept equal to the number of runners gathered above.
        policy.jobs = parallel;
        queue = std::make_unique<JobQueue>(policy, runners);
        for (const MediaFile& source : sources)
            queue->Add(source, profile.Selected(), out);
        // The sleep inhibitor and the launcher entry are the real ones on the private buses; the
        // fake takes the other roles, among them answering the window's questions.
        window = std::make_unique<CConvertingProgressDialog>(nullptr, *queue, fake, fake,
                                                             platform::Desktop{&inhibitor, &launcher, &fake, {}});
        window->show();
        return *window;
    }
    void TearDown() override
    {
        // The window was given a reference to the queue, and the queue pointers to the runners, so
        // they go in this order, before the members they rely on.
        window.reset();
        queue.reset();
        DesktopBusTest::TearDown();
    }
    std::vector<QString> Statuses() const
    {
        std::vector<QString> statuses;
        for (int row = 0; row < window->List()->rowCount(); ++row)
            statuses.push_back(window->Status(row));
        return statuses;
    }
    size_t Inhibits() { return StandIn(Service::Logind).Calls("Inhibit").size(); }
    // Looks at the newest inhibition only, since earlier ones may rightly be closed. The count is
    // checked first because 0 - 1 would wrap round to a huge index.
    bool Holding() { return Inhibits() > 0 && !StandIn(Service::Logind).DescriptorClosed(Inhibits() - 1); }
    // The last launcher update's share, or -1 when it hid the bar.
    double LastShare()
    {
        // -2 means no update yet, which keeps a wait for -1 from succeeding before the bar was
        // ever hidden.
        if (watch.updates.empty())
            return -2;
        const QVariantMap& last = watch.updates.back().properties;
        return last.value(QStringLiteral("progress-visible")).toBool() ? last.value(QStringLiteral("progress")).toDouble() : -1;
    }

    // The order of these members matters: the inhibitor and launcher are built from buses, and the
    // window, declared last, would be destroyed first.
    LauncherWatch watch{session.Address()};
    platform::DBusBuses buses{session.Address(), system.Address()};
    platform::DBusSleepInhibitor inhibitor{buses};
    platform::DBusLauncherEntry launcher{buses};
    FakePlatform fake;
    CMediaProfile profile;
    CEngineRunner runner;
    std::unique_ptr<JobQueue> queue;
    std::vector<std::unique_ptr<CEngineRunner>> more;
    std::vector<MediaFile> sources;
    std::unique_ptr<CConvertingProgressDialog> window;
};

// Follows one batch through start, pause, resume and cancel, checking the inhibition, the launcher
// and the title at each stage.
TEST_F(ProgressWindowBusTest, TwoFilesAtOnceHoldOneInhibitionExceptWhilePausedAndTheTitleAndLauncherShowTheShare)
{
    PutStandIns({Service::Logind});
    // Three files for two runners, so one is still waiting when the first two convert.
    CConvertingProgressDialog& w = Open({VideoSource(LongClip(), 30.0f), VideoSource(LongClip(), 30.0f),
                                         VideoSource(LongClip(), 30.0f)}, 2);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Clipforge"));
    ASSERT_TRUE(WaitFor([&] { return Statuses() == std::vector<QString>{"Converting", "Converting", "Not started"}; }));
    ASSERT_TRUE(WaitFor([&] { return Holding(); }, 10000));
    ASSERT_TRUE(WaitFor([&] { return LastShare() > 0; }, 30000));
    EXPECT_EQ(Inhibits(), 1u);
    // The title and the launcher say the same share of the whole batch.
    const QRegularExpression title(QStringLiteral("^([0-9]+)% - Clipforge$"));
    ASSERT_TRUE(WaitFor([&] { return title.match(w.windowTitle()).hasMatch() && title.match(w.windowTitle()).captured(1).toInt() > 0; }, 30000))
        << w.windowTitle().toStdString();
    // The cast drops the fraction, so a share of 0.378 must match a title of 37%. The two may be
    // updated at different moments, hence the wait.
    ASSERT_TRUE(WaitFor([&] { return static_cast<int>(LastShare() * 100) == title.match(w.windowTitle()).captured(1).toInt(); }, 5000));
    // The files are equally long, so two complete ones would make 2/3, about 0.667; a larger share
    // would mean the waiting file had been left out of the total.
    EXPECT_LT(LastShare(), 0.67);  // a third file waits

    w.PauseButton()->click();
    EXPECT_EQ(Statuses(), (std::vector<QString>{"Paused", "Paused", "Not started"}));
    ASSERT_TRUE(WaitFor([&] { return StandIn(Service::Logind).DescriptorClosed(0); }, 10000));
    w.PauseButton()->click();
    // Resuming takes a new inhibition instead of reviving the old one, so the count rises to 2 and
    // the newest is at index 1.
    ASSERT_TRUE(WaitFor([&] { return Inhibits() == 2 && Holding(); }, 10000));
    // Both rows say again that they convert, and go on saying it.
    EXPECT_EQ(Statuses(), (std::vector<QString>{"Converting", "Converting", "Not started"}));
    // Waiting for the share to pass this value proves that the engines really run again, so the
    // rows are then checked after fresh progress.
    const double before = LastShare();
    ASSERT_TRUE(WaitFor([&] { return LastShare() > before; }, 30000));
    // Asks the queue which jobs convert, since one may have finished meanwhile. The job's id
    // serves as its row number here.
    for (const QueuedJob& job : w.Queue().Jobs())
        if (job.state == QueuedJob::State::Converting)
            EXPECT_EQ(w.Status(job.id), QStringLiteral("Converting")) << job.id;

    // A cancel gives everything back at once.
    fake.AnswerQuestions({true});
    w.OnCancel();
    EXPECT_TRUE(WaitFor([&] { return StandIn(Service::Logind).DescriptorClosed(1); }, 10000));
    EXPECT_TRUE(WaitFor([&] { return LastShare() == -1; }, 10000));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Clipforge"));
    // Still two: cancelling must not take another inhibition on the way out.
    EXPECT_EQ(Inhibits(), 2u);
}

// Lets a batch of three short files run to its end with a single runner.
TEST_F(ProgressWindowBusTest, OneFileAtATimeHoldsOneInhibitionAcrossTheFilesUntilTheEnd)
{
    PutStandIns({Service::Logind});
    // Given before the window opens, since the question comes by itself when the batch is done.
    fake.AnswerQuestions({false});
    CConvertingProgressDialog& w = Open({VideoSource(*clips / "a.mp4", 1.0f), VideoSource(*clips / "b.mkv", 1.0f),
                                         VideoSource(*clips / "a.mp4", 1.0f)}, 1);
    ASSERT_TRUE(WaitFor([&] { return w.IsFinished(); }, 60000));
    // One call for three files shows that the inhibition is not dropped and retaken between them,
    // which would leave gaps in which the computer could sleep.
    EXPECT_EQ(Inhibits(), 1u);
    EXPECT_TRUE(WaitFor([&] { return StandIn(Service::Logind).DescriptorClosed(0); }, 10000));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Clipforge"));
    EXPECT_TRUE(WaitFor([&] { return LastShare() == -1; }, 10000));
    // Compares the whole list, so the closing question must have come exactly once, with no other
    // message beside it.
    EXPECT_EQ(fake.Texts(), std::vector<std::string>{CConvertingProgressDialog::kDoneQuestion});
}

#include "DesktopBusTests.moc"
