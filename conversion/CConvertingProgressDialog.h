#pragma once

#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/CBkDialogST.h"
#include "conversion/JobProgress.h"
#include "sources/MediaFile.h"

class CDrawStringLabel;
class CEngineRunner;
class CLabel;
class CMediaProfile;
class CProgressListCtrl;
class QPushButton;
class SkinImage;

namespace platform {
class IMessages;
class IShell;
}

// The modal window that converts a batch: it starts each job through the engine runner,
// shows the running job's figures once a second from the size of its growing output,
// marks each row done or failed, and at the end offers to open the output folder.
class CConvertingProgressDialog : public CBkDialogST {
    Q_OBJECT
public:
    static constexpr int kStartTimer = 1027;  // 10 ms, one-shot: start the next job
    static constexpr int kTickTimer = 1026;   // 1 s: the running job's tick

    struct Batch {
        std::vector<MediaFile> jobs;  // copies of the sources, in list order
        CEngineRunner& runner;        // runs over the owner's sources, profile and folder
        const CMediaProfile& profile;
        std::string outputFolder;
    };

    CConvertingProgressDialog(QWidget* owner, Batch batch, platform::IMessages& messages, platform::IShell& shell);
    ~CConvertingProgressDialog() override;

    // Reads an output file's size; -1 when it cannot be read. Tests put their own here.
    void SetFileSizeReader(std::function<int64_t(const std::string&)> reader);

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
    bool IsTicking() const { return tickTimer.isActive(); }

    static constexpr const char* kAbortQuestion = "Are you sure you want to abort the converting?";
    static constexpr const char* kDoneQuestion = "Conversion completed! Do you want to view converted files?";
    static constexpr const char* kFailedQuestionFormat =
        "Conversion completed, but %d of %d files failed. Do you want to view converted files?";

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override { OnCancel(); }

private:
    enum ValueLabel { Estimated, Elapsed, Remaining, Converted };

    void SetUpControls();
    void SetStatus(int row, const char* status);
    void FinishBatch();
    void ShowFigures();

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
    int nextJob = 0;
    int failedJobs = 0;
    bool closed = false;
    QTimer startTimer;
    QTimer tickTimer;
};
