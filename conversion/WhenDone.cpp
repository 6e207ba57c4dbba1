/*
 * Counts down after a batch and then quits, suspends or powers off as chosen. Start arms a
 * repeating timer, Step counts `left` down on each tick, and at zero Act carries out the choice or
 * emits stopped with the reason. Before a suspend or power-off, /proc is searched by default for
 * engines started by other processes.
 */
#include "conversion/WhenDone.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

#include "platform/Desktop.h"

WhenDone::WhenDone(platform::IPower* power, std::function<bool()> othersConverting)
    : power(power), othersConverting(std::move(othersConverting))
{
    // `this->` matters: the parameter of the same name has been moved from by now.
    if (!this->othersConverting)
        this->othersConverting = [] { return OthersConverting(); };
    step.setInterval(1000);
    connect(&step, &QTimer::timeout, this, &WhenDone::Step);
}

bool WhenDone::Start()
{
    if (choice == Choice::Nothing || step.isActive())
        return false;
    left = kCountdownSeconds;
    step.start();
    emit counting(left);
    return true;
}

void WhenDone::Cancel()
{
    if (!step.isActive())
        return;
    step.stop();
    emit stopped(QString());
}

const char* WhenDone::CountdownAction(Choice choice)
{
    return choice == Choice::Quit      ? QT_TRANSLATE_NOOP("Core", "Quitting Clipforge")
           : choice == Choice::Suspend ? QT_TRANSLATE_NOOP("Core", "Suspending the computer")
                                       : QT_TRANSLATE_NOOP("Core", "Powering off the computer");
}

std::string WhenDone::CountdownText(Choice choice, int seconds)
{
    return QString::fromLatin1(kCountdownFormat)
        .arg(QString::fromLatin1(CountdownAction(choice)))
        .arg(seconds)
        .toStdString();
}

void WhenDone::Step()
{
    // Start announces 60 and the ticks 59 down to 1; the sixtieth tick brings 0, which is not
    // announced but acts.
    if (--left > 0) {
        emit counting(left);
        return;
    }
    step.stop();
    Act();
}

void WhenDone::Act()
{
    // Quitting needs neither the power interface nor the check for other batches.
    if (choice == Choice::Quit) {
        emit quitRequested();
        return;
    }
    // Checked at the last moment: a batch may have started during the countdown.
    if (othersConverting()) {
        emit stopped(QString::fromLatin1(kOtherBatchText));
        return;
    }
    if (!power) {
        emit stopped(QString::fromLatin1(kNoPowerText));
        return;
    }
    const auto action = choice == Choice::Suspend ? platform::IPower::Action::Suspend : platform::IPower::Action::PowerOff;
    // The callback uses this object, which must therefore still exist when the answer comes.
    power->Act(action, [this](const std::string& error) {
        if (error.empty())
            emit acted();
        else
            emit stopped(QString::fromLocal8Bit(error.c_str()));
    });
}

bool WhenDone::OthersConverting(const std::string& engineName)
{
    // /proc/<pid>/stat: "pid (name) state ppid ..."; the name is the program file's, cut
    // to 15 bytes, and readable for every user's processes.
    const QByteArray engine = QByteArray::fromStdString(engineName).left(15);
    const qint64 self = ::getpid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // A program's name may hold brackets itself, so it runs from the first '(' to the last
        // ')'.
        const int open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open || line.mid(open + 1, close - open - 1) != engine)
            continue;
        // Skips ") ", so the state comes first and the parent's pid second: "812 (x) S 40" gives
        // "S" and "40". Were 40 this process, the engine would be its own and not another batch's.
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        // A zombie is an engine that has ended.
        if (rest.size() >= 2 && rest[0] != "Z" && rest[1].toLongLong() != self)
            return true;
    }
    return false;
}
