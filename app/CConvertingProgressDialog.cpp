/*
 * Shows a batch of conversions in a modal window and steers it: a row with a bar and a status for
 * each job, four figures below, and buttons to pause and cancel. A zero-interval timer starts the
 * queue; from then on the queue's signals drive the window, and a one-second tick counts time and
 * reads file sizes in between. A batch that runs one job at a time shows figures for the current
 * file, kept in `progress`; when Parallel() holds they cover the whole batch instead. Three flags
 * guard the steps: `asking` puts off the next one while the cancel question is open, `finished`
 * turns Cancel into OK, and `closed` stops further work once the window is going. A job's id
 * doubles as its row in the list, so rows must not be sorted, inserted or removed.
 */
#include "app/CConvertingProgressDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <algorithm>
#include <utility>

#include "app/ShownText.h"
#include "controls/Mnemonics.h"
#include "controls/CButtonST.h"
#include "controls/CDrawStringLabel.h"
#include "controls/CLabel.h"
#include "controls/CProgressListCtrl.h"
#include "controls/NoticeLine.h"
#include "controls/SkinFont.h"
#include "controls/SkinIds.h"
#include "controls/SkinImage.h"
#include "conversion/BatchPercent.h"
#include "conversion/CEngineRunner.h"
#include "conversion/SleepGuard.h"
#include "base/TimeSizeText.h"
#include "platform/DialogUnits.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "profiles/CMediaProfile.h"

namespace {

// These stay untranslated here and are looked up with tr() at the moment of use. The text is also
// the key of its translation, so changing a letter of it loses the translations made for it.
constexpr const char* kNotStarted = QT_TRANSLATE_NOOP("CConvertingProgressDialog", "Not started");
constexpr const char* kConverting = QT_TRANSLATE_NOOP("CConvertingProgressDialog", "Converting");
constexpr const char* kCompleted = QT_TRANSLATE_NOOP("CConvertingProgressDialog", "Compeleted");
constexpr const char* kError = QT_TRANSLATE_NOOP("CConvertingProgressDialog", "Error");
constexpr const char* kStartRefusedText = QT_TRANSLATE_NOOP("CConvertingProgressDialog", "error");

// The name shown for a source: what follows its last '/' (a backslash is part of a name).
QString FileName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // A path without a '/' gives an empty name, not the whole path: "/video/a.avi" gives "a.avi",
    // "a.avi" gives nothing.
    return slash == std::string::npos ? QString() : QString::fromLocal8Bit(path.substr(slash + 1).c_str());
}

}  // namespace

// The `desktop` parameter is moved into the member of the same name, so everything after that must
// say this->desktop; the bare name is the emptied parameter. `whenDone` is built from the member
// too, which therefore has to be declared before it in the class.
CConvertingProgressDialog::CConvertingProgressDialog(QWidget* owner, JobQueue& batch, platform::IMessages& messages,
                                                     platform::IShell& shell, platform::Desktop desktop)
    : CBkDialogST(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                             Qt::WindowCloseButtonHint),
      messages(messages),
      shell(shell),
      fileSize(FileSizeOf),
      queue(&batch),
      desktop(std::move(desktop)),
      whenDone(this->desktop.power),
      parallel(batch.AtOnce())
{
    // Both helpers are handed the queue and a part of the member `desktop`. OnCancel() calls their
    // Update() itself once the queue is cancelled.
    sleepGuard = std::make_unique<SleepGuard>(*queue, this->desktop.inhibitor);
    batchPercent = std::make_unique<BatchPercent>(*queue, this->desktop.launcher);
    connect(batchPercent.get(), &BatchPercent::percentChanged, this,
            [this](int percent) { setWindowTitle(QString::fromLatin1(BatchPercent::Title(percent).c_str())); });
    // The plain title stands until the first percentChanged puts the batch's share in its place.
    setWindowTitle(QStringLiteral("Clipforge"));
    setModal(true);
    setFixedSize(platform::DialogUnits(315, 170));
    skin::UseFormFont(*this);
    SetBitmap(skin::id::kProgressBackground);
    // The order matters: SetUpEnding() puts its box after the Cancel button in the tab order, and
    // the loop below needs the rows and bars that are made here.
    SetUpControls();
    SetUpEnding();
    // A saved batch: what had ended shows so from the start.
    for (const QueuedJob& job : queue->Jobs()) {
        if (job.state == QueuedJob::State::Converted || job.state == QueuedJob::State::Warned) {
            SetStatus(job.id, kCompleted, QT_TRANSLATE_NOOP("CConvertingProgressDialog", "converted before the batch was interrupted"));
            list->FindProgressBar(job.id)->SetPos(100);
        } else if (job.state == QueuedJob::State::Failed) {
            // A failure from the earlier run is recorded as well, because FinishBatch() takes the
            // number of failed files from `failures` and everything else as converted.
            SetStatus(job.id, kError, job.reason);
            failures.emplace_back(FileName(job.source.sourcePath).toLocal8Bit().toStdString(), job.reason);
        }
    }

    // The batch starts from a timer event of its own, once the window shows.
    startTimer.setSingleShot(true);
    startTimer.setInterval(0);
    // OnTick() adds one second for each tick, so a different interval would make the elapsed time
    // wrong.
    tickTimer.setInterval(1000);
    connect(&startTimer, &QTimer::timeout, this, &CConvertingProgressDialog::StartNextJob);
    connect(&tickTimer, &QTimer::timeout, this, &CConvertingProgressDialog::OnTick);
    connect(queue, &JobQueue::jobStarted, this, &CConvertingProgressDialog::OnJobStarted);
    // OnJobStarted() clears the output path and this fills it in, so the queue has to send
    // jobStarted before jobOutput. When several jobs run at once the path is read from each job
    // instead.
    connect(queue, &JobQueue::jobOutput, this, [this](int id) {
        if (id == current)
            runningOutput = queue->Job(id).outputPath;
    });
    connect(queue, &JobQueue::jobProgress, this, &CConvertingProgressDialog::OnJobProgress);
    connect(queue, &JobQueue::jobEnded, this, &CConvertingProgressDialog::OnJobEnded);
    connect(queue, &JobQueue::startRefused, this, &CConvertingProgressDialog::OnStartRefused);
    connect(queue, &JobQueue::batchEnded, this, &CConvertingProgressDialog::OnBatchEnded);
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), this);
    connect(space, &QShortcut::activated, this, &CConvertingProgressDialog::TogglePause);
    startTimer.start();
}

CConvertingProgressDialog::~CConvertingProgressDialog()
{
    startTimer.stop();
    tickTimer.stop();
}

// Replaces FileSizeOf for every size the window shows. The reader is also called with an empty
// path while a running job has not named its output yet; a result of zero or less counts as
// nothing written.
void CConvertingProgressDialog::SetFileSizeReader(std::function<int64_t(const std::string&)> reader)
{
    fileSize = std::move(reader);
}

// Builds from the back to the front: the captions have to exist before the values, which are
// placed by them, and the window picture has to be loaded before the values cut their backgrounds
// out of it.
void CConvertingProgressDialog::SetUpControls()
{
    cancelButton = new CPlainButton(tr("Cancel"), this);
    cancelButton->setGeometry(platform::DialogRect(130, 149, 50, 14));
    // Qt makes a push button in a dialog auto-default, and Enter would then press it; a stray
    // Enter must not cancel the batch.
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, &CConvertingProgressDialog::OnCancel);
    pauseButton = new CPlainButton(tr("Pause"), this);
    pauseButton->setGeometry(platform::DialogRect(75, 149, 50, 14));
    pauseButton->setAutoDefault(false);
    // Alt-keys for each text the buttons show: Cancel, OK; Pause, Resume.
    skin::SetMnemonics(cancelButton, tr("CO", "Alt-key letters of Cancel and OK"));
    skin::SetMnemonics(pauseButton, tr("PR", "Alt-key letters of Pause and Resume"));
    connect(pauseButton, &QPushButton::clicked, this, &CConvertingProgressDialog::TogglePause);

    // A copy of the window picture of its own, kept so that each value label can crop the piece it
    // stands on.
    skin = std::make_unique<SkinImage>();
    skin->LoadFromResource(skin::id::kProgressBackground);

    struct Caption {
        ValueLabel value;
        const char* text;
        QRect place;
    };
    const Caption layout[] = {
        {Elapsed, QT_TRANSLATE_NOOP("CConvertingProgressDialog", "Time Elapsed:"), platform::DialogRect(7, 89, 65, 8)},
        {Remaining, QT_TRANSLATE_NOOP("CConvertingProgressDialog", "Time Remaining:"), platform::DialogRect(7, 112, 66, 8)},
        {Converted, QT_TRANSLATE_NOOP("CConvertingProgressDialog", "Converted Size:"), platform::DialogRect(140, 90, 97, 8)},
        {Estimated, QT_TRANSLATE_NOOP("CConvertingProgressDialog", "Estimated Size:"), platform::DialogRect(140, 113, 97, 8)},
    };
    for (const Caption& caption : layout) {
        // As wide as its text where the form's place is narrower ("Time Remaining:" is),
        // up to a quarter more before the font gives way: a cut caption would run into
        // its value, which stands right of it.
        QRect room = caption.place;
        room.setWidth(room.width() * 5 / 4);
        CLabel* label = MakeFormCaption(tr(caption.text), this, room, 9, Qt::black);
        const int textWidth = label->fontMetrics().horizontalAdvance(label->text()) + 1;
        const int frame = label->width() - label->contentsRect().width();
        // For a place 100 wide the room is 125: a text that needs 80 gets 100, one that needs 110
        // gets 110, and one that needs 140 is held at 125. The frame is added because the text has
        // only the contents rectangle to itself.
        label->resize(std::max(caption.place.width(), std::min(room.width(), frame + textWidth)), label->height());
        captions[caption.value] = label;
    }

    list = new CProgressListCtrl(this);
    list->setGeometry(platform::DialogRect(7, 7, 301, 66));
    list->setColumnCount(4);
    list->setHorizontalHeaderLabels(
        {tr("No."), tr("File Name"), tr("Progress"), tr("Status")});
    // In pixels, by column. The last width gives way to the stretching of the last section set
    // below.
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
    // One row for each job, in the queue's order. The slots below use the job id they receive
    // directly as a row, here and in FindProgressBar().
    list->setRowCount(static_cast<int>(queue->Jobs().size()));
    for (int row = 0; row < list->rowCount(); ++row) {
        list->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
        const QueuedJob& job = queue->Job(row);
        auto* name = new QTableWidgetItem(FileName(job.source.sourcePath));
        // What of the file's tracks the output cannot keep, for as long as the row is shown.
        name->setToolTip(QString::fromUtf8(profiles::StreamsLeftOut(job.preset, job.source, job.streams).c_str()));
        list->setItem(row, 1, name);
        list->setItem(row, 2, new QTableWidgetItem(QStringLiteral("0%")));
        list->setItem(row, 3, new QTableWidgetItem(tr(kNotStarted)));
        list->CreateProgressBar(row);
    }

    // The values stand 5 pixels right of their captions, 90 wide, on the window picture.
    const std::pair<ValueLabel, const char*> initial[] = {
        {Estimated, "0KB"}, {Elapsed, "00:00:00"}, {Remaining, "00:00:00"}, {Converted, "0KB"}};
    for (const auto& [which, text] : initial) {
        const QRect caption = captions[which]->geometry();
        // QRect::right() is the last pixel inside, hence the 1 before the gap of 5: a caption at
        // 10 that is 80 wide ends at 89, and its value starts at 95.
        const QRect place(caption.right() + 1 + 5, caption.top(), 90, caption.height());
        auto* value = new CDrawStringLabel(this);
        value->setGeometry(place);
        value->SetFontSize(85);
        value->SetText(QString());
        auto background = std::make_unique<SkinImage>();
        // Only a label that got its piece of the picture takes the colours and alignment meant for
        // it. If the crop fails, the label keeps its own look and still shows its text.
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
        captions[which]->setBuddy(value);  // names the value for a screen reader
    }
    list->setAccessibleName(tr("Files"));
    // Reading order: the list, then the buttons left to right.
    setTabOrder(list, pauseButton);
    // The chain goes on in SetUpEnding(), which puts the choice box after Cancel.
    setTabOrder(pauseButton, cancelButton);
}

// This and the next three read back what the labels show, translated words included, so they hold
// for one file and for a whole batch alike.
QString CConvertingProgressDialog::EstimatedText() const { return values[Estimated]->Text(); }
QString CConvertingProgressDialog::ElapsedText() const { return values[Elapsed]->Text(); }
QString CConvertingProgressDialog::RemainingText() const { return values[Remaining]->Text(); }
QString CConvertingProgressDialog::ConvertedText() const { return values[Converted]->Text(); }

// The table returns null for a row it does not have, so a row out of range gives an empty text.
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

// For source texts marked for translation. A text that is already translated or has numbers filled
// in goes to the QString overload, as tr() would not find it.
void CConvertingProgressDialog::SetStatus(int row, const char* status, const std::string& tip)
{
    SetStatus(row, tr(status), tip);
}

// Status and tip are set together, so the tip of an earlier state does not stay behind under a new
// text. A row that does not exist is ignored.
void CConvertingProgressDialog::SetStatus(int row, const QString& status, const std::string& tip)
{
    if (QTableWidgetItem* item = list->item(row, 3)) {
        item->setText(status);
        // A fixed tip has a translation; a reason from elsewhere passes through as it is.
        item->setToolTip(tr(tip.c_str()));
    }
}

// The word for an unknown value is the only figure that is translated; times and sizes pass
// through as they are.
QString CConvertingProgressDialog::Figure(const std::string& text) const
{
    return text == kUnknownText ? tr(kUnknownText) : QString::fromLatin1(text.c_str());
}

// Runs a step at once, or keeps it until the cancel question is answered. There is room for one
// step, so a later one replaces an earlier one; OnCancel() runs it if the user goes on and drops
// it if the user stops.
void CConvertingProgressDialog::Then(std::function<void()> next)
{
    if (asking) {
        deferred = std::move(next);
        return;
    }
    next();
}

// Reached from the start timer, or from OnCancel() if the timer fired while the question was open.
// After Start() the window only reacts to the queue's signals.
void CConvertingProgressDialog::StartNextJob()
{
    startTimer.stop();
    if (closed || finished)
        return;
    if (asking) {
        // No new file while the user is asked whether to stop.
        deferred = [this] { StartNextJob(); };
        return;
    }
    queue->Start();
}

// Neither `closed` nor `finished` is set here, so Cancel still asks its question and then cancels
// the queue.
void CConvertingProgressDialog::OnStartRefused(int id)
{
    // The window stalls here until the user cancels.
    SetStatus(id, kError, QT_TRANSLATE_NOOP("CConvertingProgressDialog", "the conversion could not be started"));
    messages.ShowMessage(ShownText(tr(kStartRefusedText)), "");
}

void CConvertingProgressDialog::OnJobStarted(int id)
{
    if (closed)
        return;
    const QueuedJob& job = queue->Job(id);
    // Started by the first job and not again. This clock runs on through pauses, while
    // `batchSeconds` counts only the ticks outside them: the first gives the length reported with
    // batchEnded, the second the elapsed time and pace of a parallel batch.
    if (!batchClock.isValid())
        batchClock.start();
    // The tick stops whenever no job runs, so a starting job has to wake it. During a pause it
    // stays off, and TogglePause() starts it again.
    if (!tickTimer.isActive() && !queue->IsPaused())
        tickTimer.start();
    SetStatus(id, kConverting, job.replacesPartial ? QT_TRANSLATE_NOOP("CConvertingProgressDialog", "the partial output of an interrupted run is converted again") : "");
    list->scrollToItem(list->item(id, 0));
    // With several jobs at once there is no current file; the state below belongs to the
    // one-at-a-time view.
    if (Parallel()) {
        UpdateBatchProgress();
        return;
    }
    current = id;
    jobRunning = true;
    jobClock.start();
    sinceProgress.start();
    stalled = false;
    // Marks that no size has been read for this file yet; UpdateProgress() relies on it to tell a
    // first reading from a change.
    lastWritten = -1;
    progress = JobProgress();
    // Otherwise the size of the file before would show as this one's until the queue names the new
    // output.
    runningOutput.clear();
}

void CConvertingProgressDialog::OnJobProgress(int id)
{
    if (closed)
        return;
    if (Parallel()) {
        UpdateBatchProgress();
        return;
    }
    // A report about any other file must not move the current file's figures.
    if (id != current)
        return;
    const QueuedJob& job = queue->Job(id);
    // The length on the job comes first; the source's trimmed length stands in while the job has
    // none.
    const double length = job.totalSeconds > 0 ? job.totalSeconds : TrimmedSeconds(job.source);
    // Only media time that has moved counts as a sign of life. An engine that keeps reporting the
    // same position does not hold off the stall notice.
    if (job.doneSeconds != progress.doneSeconds)
        sinceProgress.start();
    progress.Media(job.doneSeconds, length, static_cast<double>(jobClock.elapsed()) / 1000.0);
    UpdateProgress();
}

// Worked out from the preset and the source alone, so it does not change with what has been
// written so far.
int64_t CConvertingProgressDialog::Estimate(int row) const
{
    const QueuedJob& job = queue->Job(row);
    CMediaProfile profile;
    profile.SetPreset(job.preset);
    return profile.EstimateOutputSize(job.source);
}

bool CConvertingProgressDialog::LengthUnknown() const
{
    // Neither the probe nor the engine knows the length (an elementary stream, a file
    // still growing): no share of it can be shown.
    return current >= 0 && queue->Job(current).source.durationSeconds <= 0 && progress.totalSeconds <= 0;
}

// Refreshes the current file's figures, bar and stall notice. It runs on each tick as well as on
// each report, so the size and the stall notice keep up when the engine says nothing.
void CConvertingProgressDialog::UpdateProgress()
{
    if (Parallel()) {
        UpdateBatchProgress();
        return;
    }
    // No file has started yet, so there is no row or job to read.
    if (current < 0)
        return;
    const int64_t written = fileSize(runningOutput);
    if (written != lastWritten) {
        // A change of size counts as progress too, but a first reading of an empty file does not.
        // Going from -1 to 0 leaves the stall clock alone, from 0 to 4096 restarts it, and a
        // second 4096 leaves it alone again.
        if (lastWritten >= 0 || written > 0)
            sinceProgress.start();
        lastWritten = written;
    }
    // Update() comes before the unknown texts are put in, as it works out the figures that they
    // replace.
    progress.Update(static_cast<double>(Estimate(current)), written);
    const bool unknown = jobRunning && LengthUnknown();
    if (unknown) {
        progress.estimatedText = kUnknownText;
        progress.remainingText = kUnknownText;
    }
    ShowFigures();
    CTextProgressCtrl* bar = list->FindProgressBar(current);
    if (bar)
        bar->SetBusy(unknown);
    // Until a byte is written or a media time is known the bar stays where it was, and a busy bar
    // gets no percent.
    if (bar && !unknown && (written > 0 || progress.doneSeconds >= 0))
        bar->SetPos(progress.percent);
    // After ShowFigures(), because a stall overwrites the remaining time that has just been shown.
    ShowStall();
}

// With one file converted to 10 MB, one running with 4 MB written and 20 MB expected, and one
// waiting with 30 MB expected, the converted size is 14 MB and the estimated size 60 MB. Failed
// and stopped files add to neither.
void CConvertingProgressDialog::UpdateBatchProgress()
{
    // The whole batch: media time done against the media time of every file, at the
    // pace kept so far; the sizes written and to expect over all files.
    const BatchMedia media = MediaOf(queue->Jobs());
    int64_t written = 0;
    double estimate = 0;
    for (const QueuedJob& job : queue->Jobs()) {
        const bool ended = job.Ended();
        if (ended && job.state != QueuedJob::State::Converted && job.state != QueuedJob::State::Warned)
            continue;  // nothing more to do for it
        // A waiting job has no size even when its output path is already known, and -1 is raised
        // to 0 before it is added.
        const int64_t size = job.outputPath.empty() || job.state == QueuedJob::State::Waiting ? -1 : fileSize(job.outputPath);
        // The true size replaces the guess once a file is done, so the estimate closes in on the
        // real total as the batch goes on.
        if (ended) {
            written += std::max<int64_t>(0, size);
            estimate += static_cast<double>(std::max<int64_t>(0, size));
            continue;
        }
        estimate += static_cast<double>(Estimate(job.id));
        if (job.state == QueuedJob::State::Waiting)
            continue;
        written += std::max<int64_t>(0, size);
        const BatchMedia part = JobMedia(job);
        if (CTextProgressCtrl* bar = list->FindProgressBar(job.id)) {
            // No known length means a busy bar and also keeps the division below from dividing by
            // zero. Otherwise 30 of 120 seconds gives 25 percent, rounded down.
            const bool unknown = part.all <= 0;
            bar->SetBusy(unknown);
            if (!unknown)
                bar->SetPos(static_cast<int>(part.done * 100 / part.all));
        }
    }
    values[Elapsed]->SetText(QString::fromLatin1(FormatSeconds(batchSeconds).c_str()));
    values[Converted]->SetText(QString::fromLatin1(FormatByteSize(written).c_str()));
    values[Estimated]->SetText(QString::fromLatin1(FormatByteSize(static_cast<int64_t>(estimate)).c_str()));
    // Stays unknown until some media time is done and a second has been counted. With 150 of 600
    // media seconds done in 60 seconds, the 450 left take 450 * 60 / 150 = 180 seconds; the 0.5
    // rounds to the nearest second.
    std::string remaining = kUnknownText;
    if (media.done >= media.all && media.all > 0)
        remaining = FormatSeconds(0);
    else if (media.done > 0 && batchSeconds > 0)
        remaining = FormatSeconds(static_cast<int32_t>((media.all - media.done) * batchSeconds / media.done + 0.5));
    values[Remaining]->SetText(Figure(remaining));
}

// Compares the whole seconds since the last sign of life with `stallSeconds`. If that is 10, then
// 9999 ms counts as 9 and shows nothing, while 10000 ms brings the notice, whose number then grows
// with each tick.
void CConvertingProgressDialog::ShowStall()
{
    if (!jobRunning || !sinceProgress.isValid())
        return;
    const int quiet = static_cast<int>(sinceProgress.elapsed() / 1000);
    if (quiet >= stallSeconds) {
        stalled = true;
        // The format is translated first and filled afterwards, so a translation has to keep its
        // place for one integer.
        SetStatus(current, QString::asprintf(tr(kNoProgressFormat).toUtf8().constData(), quiet), kNoProgressTip);
        // A pace that has stopped says nothing about the time left.
        values[Remaining]->SetText(tr(kUnknownText));
    } else if (stalled) {
        // The status is put back only after a real stall. Writing it on every call would wipe the
        // tip OnJobStarted() gave about a partial output.
        stalled = false;
        SetStatus(current, kConverting);
    }
}

void CConvertingProgressDialog::ShowFigures()
{
    values[Elapsed]->SetText(Figure(progress.elapsedText));
    values[Estimated]->SetText(Figure(progress.estimatedText));
    values[Converted]->SetText(Figure(progress.convertedText));
    values[Remaining]->SetText(Figure(progress.remainingText));
}

// Both counters move in either mode: `batchSeconds` serves the parallel view,
// `progress.elapsedSeconds` the single one. Time spent paused enters neither.
void CConvertingProgressDialog::OnTick()
{
    if (queue->IsPaused())
        return;
    ++batchSeconds;
    ++progress.elapsedSeconds;
    UpdateProgress();
}

// Does nothing once the batch is over. The queue holds the paused state, and the window only asks
// for it, so there is no second flag to keep in step.
void CConvertingProgressDialog::TogglePause()
{
    if (closed || finished)
        return;
    if (queue->IsPaused()) {
        queue->Resume();
        ShowRunStates();
        pauseButton->setText(tr("Pause"));
        // The quiet time of a pause is no stall.
        sinceProgress.start();
        // With no job running there is nothing to time; OnJobStarted() starts the tick when the
        // next one begins.
        if (queue->Running() > 0)
            tickTimer.start();
        return;
    }
    queue->Pause();
    pauseButton->setText(tr("Resume"));
    tickTimer.stop();
    ShowRunStates();
}

// Has to follow Pause() or Resume(), as it takes its text from IsPaused(). Waiting and ended rows
// keep what they show.
void CConvertingProgressDialog::ShowRunStates()
{
    // The rows that run say whether they are paused; the queue's own states follow a
    // moment later, when its engines have been told.
    for (const QueuedJob& job : queue->Jobs())
        if (job.state == QueuedJob::State::Converting || job.state == QueuedJob::State::Paused)
            SetStatus(job.id, queue->IsPaused() ? QT_TRANSLATE_NOOP("CConvertingProgressDialog", "Paused") : kConverting);
}

// Closes the row of one job, whatever its outcome. The last figures are taken first, then the
// final status is written over anything the update may have put there.
void CConvertingProgressDialog::OnJobEnded(int id)
{
    const QueuedJob& job = queue->Job(id);
    if (closed || finished)
        return;
    const int row = id;
    const bool wasCurrent = !Parallel() && row == current && jobRunning;
    if (wasCurrent) {
        // The path is taken from the job once more so that the last size read is that of the
        // finished output. `jobRunning` is cleared only afterwards, because the update treats the
        // file as running.
        runningOutput = job.outputPath;
        UpdateProgress();
        jobRunning = false;
        stalled = false;
    }
    // Other jobs of a parallel batch may still need the tick.
    if (queue->Running() == 0)
        tickTimer.stop();
    // Done for every outcome, so that a file of unknown length does not leave its bar moving after
    // it failed or was stopped.
    if (CTextProgressCtrl* bar = list->FindProgressBar(row))
        bar->SetBusy(false);
    if (job.state == QueuedJob::State::Converted || job.state == QueuedJob::State::Warned) {
        // A warned file is whole; the tooltip says what the engine noticed.
        SetStatus(row, kCompleted, job.skipped ? QT_TRANSLATE_NOOP("CConvertingProgressDialog", "already converted") : job.engine.warning);
        if (CTextProgressCtrl* bar = list->FindProgressBar(row))
            bar->SetPos(100);
    } else if (job.state == QueuedJob::State::Stopped) {
        // Cancelled: the row keeps what it showed.
    } else if (job.engine.nothingCanConvert || (job.neverTried && queue->IsHalted())) {
        // Said once, when the batch ends.
    } else {
        SetStatus(row, kError, job.reason);
        // One entry for each failed job: the size of this list is the failed count in
        // FinishBatch(), and its first entry is the reason sent with batchEnded.
        failures.emplace_back(FileName(job.source.sourcePath).toLocal8Bit().toStdString(), job.reason);
    }
    if (Parallel())
        UpdateBatchProgress();
}

// Chooses between the two endings, a halted queue or a batch that ran to its end. Either goes
// through Then(), so no closing message appears on top of an open cancel question.
void CConvertingProgressDialog::OnBatchEnded()
{
    if (closed || finished)
        return;
    if (queue->IsHalted()) {
        const QueuedJob* cause = nullptr;
        for (const QueuedJob& job : queue->Jobs())
            if (!cause && job.engine.nothingCanConvert)
                cause = &job;
        // Copied by value, since the step may run only after the question is answered. If no job
        // carries the cause, an empty one is used.
        EngineJob engine = cause ? cause->engine : EngineJob();
        Then([this, engine] { StopForMissingPiece(engine); });
        return;
    }
    Then([this] { FinishBatch(); });
}

// The ending for a halted queue. Every row that is not converted gets this reason, even one that
// had failed for another: of 10 files with 3 converted, 3 and 7 are reported. The window then
// stays open until OK is pressed.
void CConvertingProgressDialog::StopForMissingPiece(const EngineJob& job)
{
    // Nothing after this file could convert either: said once, and every row left
    // carries the reason.
    finished = true;
    tickTimer.stop();
    int converted = 0;
    for (const QueuedJob& queued : queue->Jobs()) {
        if (queued.state == QueuedJob::State::Converted || queued.state == QueuedJob::State::Warned)
            ++converted;
        else
            SetStatus(queued.id, kError, job.failureReason);
    }
    cancelButton->setText(tr("OK"));
    pauseButton->setEnabled(false);
    const int total = static_cast<int>(queue->Jobs().size());
    // A failure recorded earlier is named first; only without one does the file that halted the
    // queue stand in.
    const std::string first = failures.empty() ? FileName(job.sourcePath).toLocal8Bit().toStdString() + ": " + job.failureReason
                                               : failures.front().first + ": " + failures.front().second;
    emit batchEnded(converted, total - converted, QString::fromLocal8Bit(first.c_str()), BatchSeconds());
    std::string text =
        ShownText(QString::asprintf(tr(kNothingCanConvertText).toUtf8().constData(), job.failureReason.c_str()));
    // Reinstalling is no help when something stands where the data folder should be.
    if (job.state == EngineJob::State::NotLaunched && job.failureReason.rfind(kDataFolderReason, 0) != 0)
        text = ShownText(QCoreApplication::translate("Core", kEngineLoadFailedText)) + "\n\n" + text;
    messages.ShowMessage(text, ShownText(QCoreApplication::translate("Core", kEngineLoadFailedCaption)));
}

// Whole seconds since the first job started, pauses included, rounded down. It is 0 if no job ever
// started.
int CConvertingProgressDialog::BatchSeconds() const
{
    return batchClock.isValid() ? static_cast<int>(batchClock.elapsed() / 1000) : 0;
}

// Sets up the choice of what happens after the batch and links it to the notice that counts down.
// `whenDone` does the counting; the notice shows it and passes a cancel back.
void CConvertingProgressDialog::SetUpEnding()
{
    // Beside Cancel, as far as the list's right edge.
    CLabel* caption =
        MakeFormCaption(tr("When done:"), this, platform::DialogRect(184, 152, 47, 8), 8, Qt::black);
    whenDoneBox = new QComboBox(this);
    // A combo box speaks its current item; the caption labels it for a screen reader.
    caption->setBuddy(whenDoneBox);
    setTabOrder(cancelButton, whenDoneBox);
    whenDoneBox->setGeometry(platform::DialogRect(231, 149, 77, 14));
    // The position in the box is cast straight to WhenDone::Choice, so these texts must stand in
    // the order of that enum.
    for (const char* text : WhenDone::kChoiceTexts)
        whenDoneBox->addItem(QCoreApplication::translate("Core", text));
    // Connected after the box is filled: adding the first item moves the index from -1 to 0, and
    // that is not a choice by the user.
    connect(whenDoneBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { whenDone.SetChoice(static_cast<WhenDone::Choice>(index)); });
    countdown = new NoticeLine(this);
    // Lies over the four figures, which are no longer needed once the batch has ended.
    countdown->SetArea(platform::DialogRect(7, 76, 301, 70));
    connect(&whenDone, &WhenDone::counting, this, [this](int seconds) {
        const QString action = QCoreApplication::translate("Core", WhenDone::CountdownAction(whenDone.GetChoice()));
        countdown->ShowChoice(QCoreApplication::translate("Core", WhenDone::kCountdownFormat).arg(action).arg(seconds),
                              NoticeLine::Tone::Done, {tr("Cancel")});
    });
    // Cancel is the only choice the notice offers, so there is no need to look at which one was
    // taken.
    connect(countdown, &NoticeLine::chosen, &whenDone, &WhenDone::Cancel);
    // An empty reason just takes the notice away; any other reason stays on show as a failure.
    connect(&whenDone, &WhenDone::stopped, this, [this](const QString& why) {
        if (why.isEmpty())
            countdown->hide();
        else
            countdown->ShowNotice(QCoreApplication::translate("Core", why.toUtf8().constData()), NoticeLine::Tone::Failed);
    });
    // `closed` is set before done(), so that nothing arriving later works on a window that is
    // going. The quit function is optional and is called last.
    connect(&whenDone, &WhenDone::quitRequested, this, [this] {
        closed = true;
        done(QDialog::Accepted);
        if (desktop.quit)
            desktop.quit();
    });
}

// One line for each failure in the order they were recorded, such as "a.avi: no space left".
std::string CConvertingProgressDialog::FailureDetails() const
{
    std::string details;
    for (const auto& [name, reason] : failures)
        details += name + ": " + reason + "\n";
    return details;
}

// The ending for a batch that ran through: final figures first, then the signal, then either the
// countdown or a question to the user. A countdown leaves the window open.
void CConvertingProgressDialog::FinishBatch()
{
    finished = true;
    tickTimer.stop();
    pauseButton->setEnabled(false);
    if (Parallel()) {
        UpdateBatchProgress();
        values[Remaining]->SetText(QString::fromLatin1(FormatSeconds(0).c_str()));
    } else {
        // At the end the remaining time is zero even if it was unknown before, and the last file's
        // real size takes the place of its estimate; a size that cannot be read shows as zero.
        progress.remainingText = FormatSeconds(0);
        const int64_t lastSize = fileSize(runningOutput);
        progress.estimatedText = FormatByteSize(lastSize > 0 ? lastSize : 0);
        ShowFigures();
    }
    cancelButton->setText(tr("OK"));
    const int total = static_cast<int>(queue->Jobs().size());
    const int failed = static_cast<int>(failures.size());
    const std::string first = failures.empty() ? std::string() : failures.front().first + ": " + failures.front().second;
    // Whatever is not in `failures` counts as converted: 5 files with 2 failures are reported as 3
    // and 2.
    emit batchEnded(total - failed, failed, QString::fromLocal8Bit(first.c_str()), BatchSeconds());
    whenDoneBox->setEnabled(false);
    // Whoever chose what happens next may be away: the window asks nothing and counts down.
    if (whenDone.Start())
        return;
    // An empty queue ends up here too, since 0 equals 0, and so does not reach the front() call
    // below.
    if (failed == total) {
        // Nothing to look at in the folder; the reasons are what the user needs.
        const std::string text =
            total == 1 ? ShownText(tr(kOneNotConvertedText))
                       : ShownText(QString::asprintf(tr(kNoneConvertedFormat).toUtf8().constData(), total));
        messages.ShowMessageWithDetails(text, "", FailureDetails());
        // The window may have been closed while the message was open; done() must not be called a
        // second time.
        if (!closed) {
            closed = true;
            done(QDialog::Accepted);
        }
        return;
    }
    const bool open =
        failed == 0 ? messages.AskYesNo(ShownText(tr(kDoneQuestion)), "", platform::IMessages::Icon::Question)
                    : messages.AskYesNoWithDetails(ShownText(QString::asprintf(tr(kFailedQuestionFormat).toUtf8().constData(), failed, total)),
                                                   "", platform::IMessages::Icon::Question, FailureDetails());
    if (closed)
        return;
    // Beside the sources: the folder of the first output.
    const QueuedJob& firstJob = queue->Jobs().front();
    // With output beside the source, "/video/a/out.mp4" gives "/video/a". If the first job never
    // got an output path, its output folder is used.
    const std::string folder = firstJob.naming.besideSource && !firstJob.outputPath.empty()
                                   ? firstJob.outputPath.substr(0, firstJob.outputPath.rfind('/'))
                                   : firstJob.outputFolder;
    if (open && !shell.OpenFolder(folder))
        messages.ShowMessage(platform::NoFileBrowserText(folder), "");
    closed = true;
    done(QDialog::Accepted);
}

// Serves the one button in both its roles, Cancel while the batch runs and OK after it.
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
    // The question is already open; a second press must not stack another one on it.
    if (asking)
        return;
    // While the question is open the running files may end, but the batch takes no
    // further step: the answer decides whether the next file starts (or the batch
    // ends) or nothing more happens.
    asking = true;
    // Two holds are needed: the queue starts no further file, and `asking` makes the window store
    // its own next step instead of taking it.
    queue->SetHeld(true);
    const bool abort = messages.AskYesNo(ShownText(tr(kAbortQuestion)), "", platform::IMessages::Icon::None);
    asking = false;
    // Emptied as it is taken, so that a stored step can run only once, and not at all if the user
    // chooses to stop.
    std::function<void()> next = std::exchange(deferred, nullptr);
    if (closed)
        return;
    if (!abort) {
        if (next)
            next();
        queue->SetHeld(false);
        return;
    }
    // Set before the queue is cancelled, so the jobEnded and batchEnded signals that may follow
    // find the window closed and change nothing.
    closed = true;
    tickTimer.stop();
    startTimer.stop();
    // The window goes at once; an engine that does not answer (stopped, stuck) is
    // ended by the runner in its own time, never on this thread.
    queue->Cancel();
    // Both are brought up to date with the cancelled queue before the window goes.
    sleepGuard->Update();
    batchPercent->Update();
    // The only ending that returns Rejected; a batch that reached its end returns Accepted, even
    // if every file failed.
    done(QDialog::Rejected);
}

void CConvertingProgressDialog::keyPressEvent(QKeyEvent* event)
{
    // The window has no OK: Enter must not end it while jobs run.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    CBkDialogST::keyPressEvent(event);
}
