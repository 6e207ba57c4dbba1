#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/CBkDialogST.h"
#include "conversion/JobProgress.h"
#include "conversion/JobQueue.h"
#include "conversion/WhenDone.h"
#include "platform/Desktop.h"

class BatchPercent;
class CDrawStringLabel;
class CLabel;
class NoticeLine;
class QComboBox;
class SleepGuard;
class CProgressListCtrl;
class QPushButton;
class SkinImage;

namespace platform {
class IMessages;
class IShell;
}

// The modal window that converts a batch: a view of the batch's JobQueue, which runs up
// to its AtOnce() files at once. It shows each running row's bar, the figures as the
// engine reports them and once a second (of the running file with one at a time, of
// the whole batch with more), marks each row done or failed (the reason in the row's
// tooltip), pauses and resumes the engines, and at the end offers to open the output
// folder.
class CConvertingProgressDialog : public CBkDialogST {
    Q_OBJECT
public:
    static constexpr int kStartTimer = 1027;  // one-shot: start the next job
    static constexpr int kTickTimer = 1026;   // 1 s: the running job's elapsed time and figures
    // A running job that has shown no progress (no report from the engine, no growth of
    // its output) for this long says so in its row.
    static constexpr int kStallSeconds = 10;

    // Shows `batch` (the caller's; it outlives the window) and starts it once shown.
    // `desktop` keeps the computer awake while converting, shows the share done on the
    // launcher, and acts when done.
    CConvertingProgressDialog(QWidget* owner, JobQueue& batch, platform::IMessages& messages, platform::IShell& shell,
                              platform::Desktop desktop = platform::InstalledDesktop());
    ~CConvertingProgressDialog() override;

    // Reads an output file's size; -1 when it cannot be read. Tests put their own here.
    void SetFileSizeReader(std::function<int64_t(const std::string&)> reader);
    // The period of the per-second tick (tests move it out of the way).
    void SetTickInterval(int milliseconds) { tickTimer.setInterval(milliseconds); }
    // After how many seconds without progress the running row says so.
    void SetStallSeconds(int seconds) { stallSeconds = seconds; }

    // The timers' work, callable directly.
    void StartNextJob();
    void OnTick();
    void OnCancel();
    // Pause, or Resume when paused (the button and the space bar).
    void TogglePause();
    bool IsPaused() const { return queue->IsPaused(); }
    JobQueue& Queue() { return *queue; }
    // Refreshes the running job's figures from its output file.
    void UpdateProgress();

    // What the window shows.
    CProgressListCtrl* List() const { return list; }
    QPushButton* CancelButton() const { return cancelButton; }
    QPushButton* PauseButton() const { return pauseButton; }
    // What happens once the batch has ended, and the notice that counts down to it.
    QComboBox* WhenDoneBox() const { return whenDoneBox; }
    NoticeLine* CountdownNotice() const { return countdown; }
    WhenDone& Ending() { return whenDone; }
    QString EstimatedText() const;
    QString ElapsedText() const;
    QString RemainingText() const;
    QString ConvertedText() const;
    QString Status(int row) const;
    QString StatusTip(int row) const;
    bool IsTicking() const { return tickTimer.isActive(); }
    bool IsFinished() const { return finished; }

    static constexpr const char* kAbortQuestion = QT_TRANSLATE_NOOP("CConvertingProgressDialog", "Are you sure you want to abort the converting?");
    static constexpr const char* kDoneQuestion = QT_TRANSLATE_NOOP("CConvertingProgressDialog", "Conversion completed! Do you want to view converted files?");
    static constexpr const char* kFailedQuestionFormat =
        QT_TRANSLATE_NOOP("CConvertingProgressDialog", "Conversion completed, but %d of %d files failed. Do you want to view converted files?");
    static constexpr const char* kNoneConvertedFormat = QT_TRANSLATE_NOOP("CConvertingProgressDialog", "None of the %d files was converted.");
    static constexpr const char* kOneNotConvertedText = QT_TRANSLATE_NOOP("CConvertingProgressDialog", "The file was not converted.");
    static constexpr const char* kNothingCanConvertText = QT_TRANSLATE_NOOP("CConvertingProgressDialog", "Nothing can be converted: %s.");
    static constexpr const char* kNoProgressFormat = QT_TRANSLATE_NOOP("CConvertingProgressDialog", "no progress for %d s");
    static constexpr const char* kNoProgressTip =
        QT_TRANSLATE_NOOP("CConvertingProgressDialog", "The conversion engine has reported nothing for a while and its output has not grown: it may be "
        "stopped or stuck. Cancel stops it.");
    // What cannot be known for a source of unknown length (the size to expect, the time left).
    static constexpr const char* kUnknownText = QT_TRANSLATE_NOOP("CConvertingProgressDialog", "unknown");

signals:
    // The batch has ended by itself (after its last file, or when nothing more can be
    // converted), before the window asks or tells the user anything: the files
    // converted, the files failed (those never tried included) and the first failure as
    // "name: reason" (empty when none failed), and the seconds since its first file
    // started. Not sent when the user stops the batch.
    void batchEnded(int converted, int failed, const QString& firstFailure, int seconds);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override { OnCancel(); }

private:
    enum ValueLabel { Estimated, Elapsed, Remaining, Converted };

    void SetUpControls();
    // The status is a fixed text, shown translated; the tip is shown translated when it is one.
    void SetStatus(int row, const char* status, const std::string& tip = {});
    void SetStatus(int row, const QString& status, const std::string& tip = {});
    // A figure as shown: "unknown" in the shown language, clock and size texts as they are.
    QString Figure(const std::string& text) const;
    void OnJobStarted(int id);
    void OnJobProgress(int id);
    void OnJobEnded(int id);
    void OnStartRefused(int id);
    void OnBatchEnded();
    void StopForMissingPiece(const EngineJob& job);
    // More than one at a time: the figures of the whole batch, each running row's bar.
    bool Parallel() const { return parallel > 1; }
    void UpdateBatchProgress();
    int64_t Estimate(int row) const;
    void FinishBatch();
    int BatchSeconds() const;
    void ShowRunStates();
    void SetUpEnding();
    // Runs `next` now, or once the abort question is answered No when it is open (Yes
    // drops it): the batch takes no step of its own while the user is asked.
    void Then(std::function<void()> next);
    void ShowFigures();
    void ShowStall();
    bool LengthUnknown() const;
    std::string FailureDetails() const;

    platform::IMessages& messages;
    platform::IShell& shell;
    std::function<int64_t(const std::string&)> fileSize;
    CProgressListCtrl* list = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* pauseButton = nullptr;
    JobQueue* queue;
    platform::Desktop desktop;
    std::unique_ptr<SleepGuard> sleepGuard;
    std::unique_ptr<BatchPercent> batchPercent;
    WhenDone whenDone;
    QComboBox* whenDoneBox = nullptr;
    NoticeLine* countdown = nullptr;
    QElapsedTimer batchClock;  // since the first file's start
    int parallel = 1;
    int current = -1;  // one at a time: the running (or last) row
    int32_t batchSeconds = 0;  // more at a time: seconds of the batch, pauses left out
    std::unique_ptr<SkinImage> skin;
    std::array<CLabel*, 4> captions{};
    std::array<CDrawStringLabel*, 4> values{};
    JobProgress progress;
    std::string runningOutput;  // the running (or last) job's output file
    std::vector<std::pair<std::string, std::string>> failures;  // file name, reason
    bool finished = false;  // nothing runs any more; OK closes the window
    bool closed = false;
    bool jobRunning = false;        // one at a time: the job of row `current` has not ended
    bool asking = false;            // the abort question is open
    std::function<void()> deferred;  // the step held while it is open
    int stallSeconds = kStallSeconds;
    bool stalled = false;           // the running row says "no progress"
    int64_t lastWritten = -1;       // the output's size at the last look
    QElapsedTimer sinceProgress;    // since the running job last moved on
    QTimer startTimer;
    QTimer tickTimer;
    QElapsedTimer jobClock;  // since the running job's start
};
