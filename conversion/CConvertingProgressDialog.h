#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/CBkDialogST.h"
#include "conversion/CEngineRunner.h"
#include "conversion/JobProgress.h"
#include "profiles/CMediaProfile.h"
#include "sources/MediaFile.h"

class CDrawStringLabel;
class CLabel;
class CProgressListCtrl;
class QPushButton;
class SkinImage;

namespace platform {
class IMessages;
class IShell;
}

// The modal window that converts a batch: it starts each job through the engine runner
// as soon as the one before has ended, shows the running job's figures as the engine
// reports them and once a second, marks each row done or failed (the reason in the
// row's tooltip), and at the end offers to open the output folder.
class CConvertingProgressDialog : public CBkDialogST {
    Q_OBJECT
public:
    static constexpr int kStartTimer = 1027;  // one-shot: start the next job
    static constexpr int kTickTimer = 1026;   // 1 s: the running job's elapsed time and figures

    struct Batch {
        std::vector<MediaFile> jobs;  // copies of the sources, in list order
        CEngineRunner& runner;
        CMediaProfile profile;
        std::string outputFolder;
    };

    CConvertingProgressDialog(QWidget* owner, Batch batch, platform::IMessages& messages, platform::IShell& shell);
    ~CConvertingProgressDialog() override;

    // Reads an output file's size; -1 when it cannot be read. Tests put their own here.
    void SetFileSizeReader(std::function<int64_t(const std::string&)> reader);
    // The period of the per-second tick (tests move it out of the way).
    void SetTickInterval(int milliseconds) { tickTimer.setInterval(milliseconds); }

    // The timers' work, callable directly.
    void StartNextJob();
    void OnTick();
    void OnCancel();
    // Refreshes the running job's figures from its output file.
    void UpdateProgress();

    // What the window shows.
    CProgressListCtrl* List() const { return list; }
    QPushButton* CancelButton() const { return cancelButton; }
    QString EstimatedText() const;
    QString ElapsedText() const;
    QString RemainingText() const;
    QString ConvertedText() const;
    QString Status(int row) const;
    QString StatusTip(int row) const;
    bool IsTicking() const { return tickTimer.isActive(); }
    bool IsFinished() const { return finished; }

    static constexpr const char* kAbortQuestion = "Are you sure you want to abort the converting?";
    static constexpr const char* kDoneQuestion = "Conversion completed! Do you want to view converted files?";
    static constexpr const char* kFailedQuestionFormat =
        "Conversion completed, but %d of %d files failed. Do you want to view converted files?";
    static constexpr const char* kNoneConvertedFormat = "None of the %d files was converted.";
    static constexpr const char* kOneNotConvertedText = "The file was not converted.";
    static constexpr const char* kNothingCanConvertText = "Nothing can be converted: %s.";

signals:
    // The batch has ended by itself (after its last file, or when nothing more can be
    // converted), before the window asks or tells the user anything: the files
    // converted, the files failed (those never tried included) and the first failure as
    // "name: reason" (empty when none failed). Not sent when the user stops the batch.
    void batchEnded(int converted, int failed, const QString& firstFailure);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override { OnCancel(); }

private:
    enum ValueLabel { Estimated, Elapsed, Remaining, Converted };

    void SetUpControls();
    void SetStatus(int row, const char* status, const std::string& tip = {});
    void OnJobStarted(int index, const QString& outputPath);
    void OnJobProgress(int index, double doneSeconds, double totalSeconds);
    void OnJobEnded(const EngineJob& job);
    void StopForMissingPiece(const EngineJob& job);
    void FinishBatch();
    void ShowFigures();
    std::string FailureDetails() const;

    Batch batch;
    platform::IMessages& messages;
    platform::IShell& shell;
    std::function<int64_t(const std::string&)> fileSize;
    CProgressListCtrl* list = nullptr;
    QPushButton* cancelButton = nullptr;
    std::unique_ptr<SkinImage> skin;
    std::array<CLabel*, 4> captions{};
    std::array<CDrawStringLabel*, 4> values{};
    JobProgress progress;
    std::string runningOutput;  // the running (or last) job's output file
    int nextJob = 0;
    std::vector<std::pair<std::string, std::string>> failures;  // file name, reason
    bool finished = false;  // nothing runs any more; OK closes the window
    bool closed = false;
    QTimer startTimer;
    QTimer tickTimer;
    QElapsedTimer jobClock;  // since the running job's start
};
