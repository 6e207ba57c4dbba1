#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <string>
#include <utility>

#include "base/AppNames.h"

namespace platform {
class IPower;
}

// What happens once a batch has ended, chosen while it runs: nothing, the program
// quits, or the computer suspends or powers off, each after a countdown that can be
// cancelled. The computer is never suspended or powered off while another batch
// converts.
class WhenDone : public QObject {
    Q_OBJECT
public:
    enum class Choice { Nothing, Quit, Suspend, PowerOff };
    static constexpr int kCountdownSeconds = 60;
    static constexpr const char* kChoiceTexts[] = {QT_TRANSLATE_NOOP("Core", "Do nothing"), QT_TRANSLATE_NOOP("Core", "Quit Clipforge"), QT_TRANSLATE_NOOP("Core", "Suspend"),
                                                   QT_TRANSLATE_NOOP("Core", "Power off")};
    static constexpr const char* kOtherBatchText =
        QT_TRANSLATE_NOOP("Core", "Another batch is converting, so the computer stays on.");
    static constexpr const char* kNoPowerText =
        QT_TRANSLATE_NOOP("Core", "The computer cannot be suspended or powered off from here.");

    // `power` may be null (only Quit can be done). `othersConverting` tells whether another
    // batch converts now (by default: OthersConverting()).
    explicit WhenDone(platform::IPower* power, std::function<bool()> othersConverting = {});

    void SetChoice(Choice choice) { this->choice = choice; }
    // Tests that run beside other programs' engines say for themselves.
    void SetOthersConverting(std::function<bool()> check) { othersConverting = std::move(check); }
    Choice GetChoice() const { return choice; }
    // The period of a countdown step (tests make it short).
    void SetStepInterval(int milliseconds) { step.setInterval(milliseconds); }

    // The batch has ended: with something chosen, the countdown starts (true).
    bool Start();
    void Cancel();
    bool IsCounting() const { return step.isActive(); }
    int SecondsLeft() const { return left; }
    // "Powering off in 60 s." and its kind for the other choices.
    static std::string CountdownText(Choice choice, int seconds);
    // What the countdown of `choice` leads to: "Powering off the computer".
    static const char* CountdownAction(Choice choice);
    static constexpr const char* kCountdownFormat = QT_TRANSLATE_NOOP("Core", "%1 in %2 s.");

    // Whether an engine (a program called `engineName`) runs that is not one of this
    // process's children: another batch (another copy of the program, or its command
    // line, of any user) is converting.
    static bool OthersConverting(const std::string& engineName = app::kEngineFileName);

signals:
    // A step of the countdown (the first comes from Start).
    void counting(int secondsLeft);
    // The countdown ended without acting: cancelled, or refused with `why`.
    void stopped(const QString& why);
    // The program is to quit now.
    void quitRequested();
    // The system took the request to suspend or power off.
    void acted();

private:
    void Step();
    void Act();

    platform::IPower* power;
    std::function<bool()> othersConverting;
    Choice choice = Choice::Nothing;
    QTimer step;
    int left = 0;
};
