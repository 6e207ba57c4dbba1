#include "app/CConvertingProgressDialog.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <utility>

#include "controls/CDrawStringLabel.h"
#include "controls/CLabel.h"
#include "controls/CProgressListCtrl.h"
#include "controls/SkinFont.h"
#include "controls/SkinIds.h"
#include "controls/SkinImage.h"
#include "conversion/CEngineRunner.h"
#include "base/TimeSizeText.h"
#include "platform/DialogUnits.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "profiles/CMediaProfile.h"

namespace {

constexpr const char* kNotStarted = "Not started";
constexpr const char* kConverting = "Converting";
constexpr const char* kCompleted = "Compeleted";
constexpr const char* kError = "Error";
constexpr const char* kStartRefusedText = "error";

// The name shown for a source: what follows its last '/' (a backslash is part of a name).
QString FileName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? QString() : QString::fromLocal8Bit(path.substr(slash + 1).c_str());
}

}  // namespace

CConvertingProgressDialog::CConvertingProgressDialog(QWidget* owner, Batch batch, platform::IMessages& messages,
                                                     platform::IShell& shell)
    : CBkDialogST(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                             Qt::WindowCloseButtonHint),
      batch(std::move(batch)),
      messages(messages),
      shell(shell),
      fileSize(FileSizeOf)
{
    setWindowTitle(QStringLiteral("Clipforge"));
    setModal(true);
    setFixedSize(platform::DialogUnits(315, 170));
    skin::UseFormFont(*this);
    SetBitmap(skin::id::kProgressBackground);
    SetUpControls();

    // Each job starts from a timer event of its own, as soon as the one before has ended.
    startTimer.setSingleShot(true);
    startTimer.setInterval(0);
    tickTimer.setInterval(1000);
    connect(&startTimer, &QTimer::timeout, this, &CConvertingProgressDialog::StartNextJob);
    connect(&tickTimer, &QTimer::timeout, this, &CConvertingProgressDialog::OnTick);
    // The runner's events come from its worker thread, queued onto ours.
    connect(&this->batch.runner, &CEngineRunner::JobStarted, this, &CConvertingProgressDialog::OnJobStarted);
    connect(&this->batch.runner, &CEngineRunner::JobProgress, this, &CConvertingProgressDialog::OnJobProgress);
    connect(&this->batch.runner, &CEngineRunner::JobEnded, this, &CConvertingProgressDialog::OnJobEnded);
    startTimer.start();
}

CConvertingProgressDialog::~CConvertingProgressDialog()
{
    startTimer.stop();
    tickTimer.stop();
}

void CConvertingProgressDialog::SetFileSizeReader(std::function<int64_t(const std::string&)> reader)
{
    fileSize = std::move(reader);
}

void CConvertingProgressDialog::SetUpControls()
{
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setGeometry(platform::DialogRect(130, 149, 50, 14));
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, &CConvertingProgressDialog::OnCancel);

    skin = std::make_unique<SkinImage>();
    skin->LoadFromResource(skin::id::kProgressBackground);

    struct Caption {
        ValueLabel value;
        const char* text;
        QRect place;
    };
    const Caption layout[] = {
        {Elapsed, "Time Elapsed:", platform::DialogRect(7, 89, 65, 8)},
        {Remaining, "Time Remaining:", platform::DialogRect(7, 112, 66, 8)},
        {Converted, "Converted Size:", platform::DialogRect(140, 90, 97, 8)},
        {Estimated, "Estimated Size:", platform::DialogRect(140, 113, 97, 8)},
    };
    for (const Caption& caption : layout) {
        captions[caption.value] =
            MakeFormCaption(QString::fromLatin1(caption.text), this, caption.place, 9, Qt::black);
    }

    list = new CProgressListCtrl(this);
    list->setGeometry(platform::DialogRect(7, 7, 301, 66));
    list->setColumnCount(4);
    list->setHorizontalHeaderLabels(
        {QStringLiteral("No."), QStringLiteral("File Name"), QStringLiteral("Progress"), QStringLiteral("Status")});
    const int widths[] = {20, 100, 150, 100};
    for (int column = 0; column < 4; ++column)
        list->setColumnWidth(column, widths[column]);
    list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The status takes the room left of the list's width, so "no progress for 12 s" shows whole.
    list->horizontalHeader()->setStretchLastSection(true);
    list->verticalHeader()->hide();
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->verticalHeader()->setDefaultSectionSize(22);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setShowGrid(false);
    list->setWordWrap(false);
    list->setRowCount(static_cast<int>(batch.jobs.size()));
    for (int row = 0; row < list->rowCount(); ++row) {
        list->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
        list->setItem(row, 1, new QTableWidgetItem(FileName(batch.jobs[row].sourcePath)));
        list->setItem(row, 2, new QTableWidgetItem(QStringLiteral("0%")));
        list->setItem(row, 3, new QTableWidgetItem(QString::fromLatin1(kNotStarted)));
        list->CreateProgressBar(row);
    }

    // The values stand 5 pixels right of their captions, 90 wide, on the window picture.
    const std::pair<ValueLabel, const char*> initial[] = {
        {Estimated, "0KB"}, {Elapsed, "00:00:00"}, {Remaining, "00:00:00"}, {Converted, "0KB"}};
    for (const auto& [which, text] : initial) {
        const QRect caption = captions[which]->geometry();
        const QRect place(caption.right() + 1 + 5, caption.top(), 90, caption.height());
        auto* value = new CDrawStringLabel(this);
        value->setGeometry(place);
        value->SetFontSize(85);
        value->SetText(QString());
        auto background = std::make_unique<SkinImage>();
        if (background->CropFrom(*skin, place.x(), place.y(), place.width(), place.height())) {
            value->SetBackgroundImage(std::move(background));
            value->SetFontFamily(QString());
            value->SetLabelTextColor(0xFF000000);
            value->SetDisabledLabelTextColor(0xFF808080);
            value->SetAlign(skin::StringAlignment::Near);
        }
        value->SetText(QString::fromLatin1(text));
        value->show();
        values[which] = value;
    }
}

QString CConvertingProgressDialog::EstimatedText() const { return values[Estimated]->Text(); }
QString CConvertingProgressDialog::ElapsedText() const { return values[Elapsed]->Text(); }
QString CConvertingProgressDialog::RemainingText() const { return values[Remaining]->Text(); }
QString CConvertingProgressDialog::ConvertedText() const { return values[Converted]->Text(); }

QString CConvertingProgressDialog::Status(int row) const
{
    const QTableWidgetItem* item = list->item(row, 3);
    return item ? item->text() : QString();
}

QString CConvertingProgressDialog::StatusTip(int row) const
{
    const QTableWidgetItem* item = list->item(row, 3);
    return item ? item->toolTip() : QString();
}

void CConvertingProgressDialog::SetStatus(int row, const char* status, const std::string& tip)
{
    if (QTableWidgetItem* item = list->item(row, 3)) {
        item->setText(QString::fromLatin1(status));
        item->setToolTip(QString::fromLocal8Bit(tip.c_str()));
    }
}

void CConvertingProgressDialog::Then(std::function<void()> next)
{
    if (asking) {
        deferred = std::move(next);
        return;
    }
    next();
}

void CConvertingProgressDialog::StartNextJob()
{
    startTimer.stop();
    if (closed || finished || nextJob >= static_cast<int>(batch.jobs.size()))
        return;
    if (asking) {
        // No new file while the user is asked whether to stop.
        deferred = [this] { StartNextJob(); };
        return;
    }
    if (batch.runner.IsStopping()) {
        // The job of a batch stopped a moment ago is still ending; its end starts ours.
        waitingForRunner = true;
        return;
    }
    ConversionJob job{nextJob, batch.jobs[static_cast<size_t>(nextJob)], batch.profile, batch.outputFolder, {}, false};
    if (!batch.runner.StartJob(std::move(job))) {
        // The window stalls here until the user cancels.
        SetStatus(nextJob, kError, "the conversion could not be started");
        messages.ShowMessage(kStartRefusedText, "");
        return;
    }
    ++nextJob;
    jobRunning = true;
    tickTimer.start();
    jobClock.start();
    sinceProgress.start();
    stalled = false;
    lastWritten = -1;
    progress = JobProgress();
    runningOutput.clear();
    SetStatus(nextJob - 1, kConverting);
    list->scrollToItem(list->item(nextJob - 1, 0));
}

void CConvertingProgressDialog::OnJobStarted(int index, const QString& outputPath)
{
    if (index == nextJob - 1)
        runningOutput = outputPath.toLocal8Bit().toStdString();
}

void CConvertingProgressDialog::OnJobProgress(int index, double doneSeconds, double totalSeconds)
{
    if (index != nextJob - 1 || closed)
        return;
    const double length = totalSeconds > 0 ? totalSeconds : batch.jobs[static_cast<size_t>(index)].durationSeconds;
    if (doneSeconds != progress.doneSeconds)
        sinceProgress.start();
    progress.Media(doneSeconds, length, static_cast<double>(jobClock.elapsed()) / 1000.0);
    UpdateProgress();
}

bool CConvertingProgressDialog::LengthUnknown() const
{
    // Neither the probe nor the engine knows the length (an elementary stream, a file
    // still growing): no share of it can be shown.
    return batch.jobs[static_cast<size_t>(nextJob - 1)].durationSeconds <= 0 && progress.totalSeconds <= 0;
}

void CConvertingProgressDialog::UpdateProgress()
{
    if (nextJob <= 0)
        return;
    const int64_t written = fileSize(runningOutput);
    if (written != lastWritten) {
        if (lastWritten >= 0 || written > 0)
            sinceProgress.start();
        lastWritten = written;
    }
    progress.Update(static_cast<double>(batch.profile.EstimateOutputSize(batch.jobs[static_cast<size_t>(nextJob - 1)])),
                    written);
    const bool unknown = jobRunning && LengthUnknown();
    if (unknown) {
        progress.estimatedText = kUnknownText;
        progress.remainingText = kUnknownText;
    }
    ShowFigures();
    CTextProgressCtrl* bar = list->FindProgressBar(nextJob - 1);
    if (bar)
        bar->SetBusy(unknown);
    if (bar && !unknown && (written > 0 || progress.doneSeconds >= 0))
        bar->SetPos(progress.percent);
    ShowStall();
}

void CConvertingProgressDialog::ShowStall()
{
    if (!jobRunning || !sinceProgress.isValid())
        return;
    const int quiet = static_cast<int>(sinceProgress.elapsed() / 1000);
    if (quiet >= stallSeconds) {
        stalled = true;
        SetStatus(nextJob - 1, QString::asprintf(kNoProgressFormat, quiet).toLatin1().constData(), kNoProgressTip);
        // A pace that has stopped says nothing about the time left.
        values[Remaining]->SetText(QString::fromLatin1(kUnknownText));
    } else if (stalled) {
        stalled = false;
        SetStatus(nextJob - 1, kConverting);
    }
}

void CConvertingProgressDialog::ShowFigures()
{
    values[Elapsed]->SetText(QString::fromLatin1(progress.elapsedText.c_str()));
    values[Estimated]->SetText(QString::fromLatin1(progress.estimatedText.c_str()));
    values[Converted]->SetText(QString::fromLatin1(progress.convertedText.c_str()));
    values[Remaining]->SetText(QString::fromLatin1(progress.remainingText.c_str()));
}

void CConvertingProgressDialog::OnTick()
{
    ++progress.elapsedSeconds;
    UpdateProgress();
}

void CConvertingProgressDialog::OnJobEnded(const EngineJob& job)
{
    if (waitingForRunner) {
        // The earlier batch's job has ended: ours may start.
        waitingForRunner = false;
        startTimer.start();
        return;
    }
    const int row = nextJob - 1;
    if (closed || finished || job.index != row || !jobRunning)
        return;
    tickTimer.stop();
    runningOutput = job.outputPath;
    UpdateProgress();
    jobRunning = false;
    stalled = false;
    if (CTextProgressCtrl* bar = list->FindProgressBar(row))
        bar->SetBusy(false);
    if (job.state == EngineJob::State::Converted) {
        // A warned file is whole; the tooltip says what the engine noticed.
        SetStatus(row, kCompleted, job.warning);
        if (CTextProgressCtrl* bar = list->FindProgressBar(row))
            bar->SetPos(100);
    } else if (job.nothingCanConvert) {
        Then([this, job] { StopForMissingPiece(job); });
        return;
    } else {
        SetStatus(row, kError, job.failureReason);
        failures.emplace_back(FileName(job.sourcePath).toLocal8Bit().toStdString(), job.failureReason);
    }
    if (nextJob < static_cast<int>(batch.jobs.size())) {
        Then([this] { startTimer.start(); });
        return;
    }
    Then([this] { FinishBatch(); });
}

void CConvertingProgressDialog::StopForMissingPiece(const EngineJob& job)
{
    // Nothing after this file could convert either: said once, and every row left
    // carries the reason.
    finished = true;
    for (int row = nextJob - 1; row < static_cast<int>(batch.jobs.size()); ++row)
        SetStatus(row, kError, job.failureReason);
    cancelButton->setText(QStringLiteral("OK"));
    const int total = static_cast<int>(batch.jobs.size());
    const int converted = nextJob - 1 - static_cast<int>(failures.size());
    const std::string first = failures.empty() ? FileName(job.sourcePath).toLocal8Bit().toStdString() + ": " + job.failureReason
                                               : failures.front().first + ": " + failures.front().second;
    emit batchEnded(converted, total - converted, QString::fromLocal8Bit(first.c_str()));
    std::string text = QString::asprintf(kNothingCanConvertText, job.failureReason.c_str()).toStdString();
    // Reinstalling is no help when something stands where the data folder should be.
    if (job.state == EngineJob::State::NotLaunched && job.failureReason.rfind(kDataFolderReason, 0) != 0)
        text = std::string(kEngineLoadFailedText) + "\n\n" + text;
    messages.ShowMessage(text, kEngineLoadFailedCaption);
}

std::string CConvertingProgressDialog::FailureDetails() const
{
    std::string details;
    for (const auto& [name, reason] : failures)
        details += name + ": " + reason + "\n";
    return details;
}

void CConvertingProgressDialog::FinishBatch()
{
    finished = true;
    progress.remainingText = FormatSeconds(0);
    const int64_t lastSize = fileSize(runningOutput);
    progress.estimatedText = FormatByteSize(lastSize > 0 ? lastSize : 0);
    ShowFigures();
    cancelButton->setText(QStringLiteral("OK"));
    const int total = static_cast<int>(batch.jobs.size());
    const int failed = static_cast<int>(failures.size());
    const std::string first = failures.empty() ? std::string() : failures.front().first + ": " + failures.front().second;
    emit batchEnded(total - failed, failed, QString::fromLocal8Bit(first.c_str()));
    if (failed == total) {
        // Nothing to look at in the folder; the reasons are what the user needs.
        const std::string text =
            total == 1 ? kOneNotConvertedText : QString::asprintf(kNoneConvertedFormat, total).toStdString();
        messages.ShowMessageWithDetails(text, "", FailureDetails());
        if (!closed) {
            closed = true;
            done(QDialog::Accepted);
        }
        return;
    }
    const bool open =
        failed == 0 ? messages.AskYesNo(kDoneQuestion, "", platform::IMessages::Icon::Question)
                    : messages.AskYesNoWithDetails(QString::asprintf(kFailedQuestionFormat, failed, total).toStdString(),
                                                   "", platform::IMessages::Icon::Question, FailureDetails());
    if (closed)
        return;
    if (open && !shell.OpenFolder(batch.outputFolder))
        messages.ShowMessage(platform::NoFileBrowserText(batch.outputFolder), "");
    closed = true;
    done(QDialog::Accepted);
}

void CConvertingProgressDialog::OnCancel()
{
    if (closed)
        return;
    if (finished) {
        // Nothing runs any more: OK just closes.
        closed = true;
        done(QDialog::Accepted);
        return;
    }
    if (asking)
        return;
    // While the question is open the running file may end, but the batch takes no
    // further step: the answer decides whether the next file starts (or the batch
    // ends) or nothing more happens.
    asking = true;
    const bool abort = messages.AskYesNo(kAbortQuestion, "", platform::IMessages::Icon::None);
    asking = false;
    std::function<void()> next = std::exchange(deferred, nullptr);
    if (closed)
        return;
    if (!abort) {
        if (next)
            next();
        return;
    }
    closed = true;
    tickTimer.stop();
    startTimer.stop();
    // The window goes at once; an engine that does not answer (stopped, stuck) is
    // ended by the runner in its own time, never on this thread.
    batch.runner.RequestAbort();
    done(QDialog::Rejected);
}

void CConvertingProgressDialog::keyPressEvent(QKeyEvent* event)
{
    // The window has no OK: Enter must not end it while jobs run.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    CBkDialogST::keyPressEvent(event);
}
