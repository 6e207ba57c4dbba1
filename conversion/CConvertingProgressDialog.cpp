/*
 * Converts a batch one job at a time, driven by two timers. The single-shot timer starts job
 * nextJob and sets the repeating timer going; each tick reads the size of the output file,
 * refreshes the figures and, once the runner is idle, records the row's result and either arms the
 * single-shot timer again or finishes the batch. nextJob advances as soon as a job has started, so
 * the running job's row is nextJob - 1. Finishing and cancelling both ask a question during which
 * the other may happen, so each tests closed again afterwards.
 */
#include "conversion/CConvertingProgressDialog.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>

#include "controls/CDrawStringLabel.h"
#include "controls/CLabel.h"
#include "controls/SkinFont.h"
#include "controls/CProgressListCtrl.h"
#include "controls/SkinImage.h"
#include "conversion/CEngineRunner.h"
#include "conversion/TimeSizeText.h"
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
    // A path without a slash gives an empty name; "/a/b.avi" gives "b.avi".
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? QString() : QString::fromLocal8Bit(path.substr(slash + 1).c_str());
}

}  // namespace

// The window owns its copy of the job list, but the runner inside the batch, the messages and the
// shell are references and must outlive it.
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
    SetBitmap(140);
    SetUpControls();

    startTimer.setSingleShot(true);
    startTimer.setInterval(10);
    tickTimer.setInterval(1000);
    connect(&startTimer, &QTimer::timeout, this, &CConvertingProgressDialog::StartNextJob);
    connect(&tickTimer, &QTimer::timeout, this, &CConvertingProgressDialog::OnTick);
    // The first job starts from the event loop, after the constructor has returned, so a caller
    // can still replace the file size reader before anything runs.
    startTimer.start();
}

CConvertingProgressDialog::~CConvertingProgressDialog()
{
    startTimer.stop();
    tickTimer.stop();
}

// The reader serves both the running figures and the final size. It must not be empty, because
// calling an empty std::function throws.
void CConvertingProgressDialog::SetFileSizeReader(std::function<int64_t(const std::string&)> reader)
{
    fileSize = std::move(reader);
}

void CConvertingProgressDialog::SetUpControls()
{
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setGeometry(platform::DialogRect(130, 149, 50, 14));
    // A dialog's push buttons are auto-default unless told otherwise, and Enter on the focused
    // button would then click it before keyPressEvent of the window sees the key.
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, &CConvertingProgressDialog::OnCancel);

    // Kept as a source for the value labels' backgrounds, so it must be loaded before the crops
    // below.
    skin = std::make_unique<SkinImage>();
    skin->LoadFromResource(140);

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
    list->verticalHeader()->hide();
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->verticalHeader()->setDefaultSectionSize(22);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setShowGrid(false);
    list->setWordWrap(false);
    list->setRowCount(static_cast<int>(batch.jobs.size()));
    // Row and job index are the same number throughout, so the rows must stay in batch order.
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
        // QRect::right() is left + width - 1, hence the extra 1: a caption at x 10 that is 100
        // wide has right() 109, and its value starts at 115.
        const QRect caption = captions[which]->geometry();
        const QRect place(caption.right() + 1 + 5, caption.top(), 90, caption.height());
        auto* value = new CDrawStringLabel(this);
        value->setGeometry(place);
        value->SetFontSize(85);
        value->SetText(QString());
        auto background = std::make_unique<SkinImage>();
        // The label gets its own piece of the window picture, cut at the label's position. If the
        // crop fails, the label keeps its default look but still shows its text.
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

// Gives an empty string for a row outside the list.
QString CConvertingProgressDialog::Status(int row) const
{
    const QTableWidgetItem* item = list->item(row, 3);
    return item ? item->text() : QString();
}

void CConvertingProgressDialog::SetStatus(int row, const char* status)
{
    if (QTableWidgetItem* item = list->item(row, 3))
        item->setText(QString::fromLatin1(status));
}

void CConvertingProgressDialog::StartNextJob()
{
    // Cancels a pending start when this is called directly, so that one call does not lead to two
    // starts.
    startTimer.stop();
    if (closed)
        return;
    if (!batch.runner.StartJob(nextJob)) {
        // The window stalls here until the user cancels.
        SetStatus(nextJob, kError);
        messages.ShowMessage(kStartRefusedText, "");
        return;
    }
    // Advanced only after the runner accepts the job: for the first one nextJob goes from 0 to 1
    // and row 0 is marked as converting.
    ++nextJob;
    tickTimer.start();
    // The elapsed time counts from zero for each job, not for the whole batch.
    progress.elapsedSeconds = 0;
    SetStatus(nextJob - 1, kConverting);
}

void CConvertingProgressDialog::UpdateProgress()
{
    const EngineJob job = batch.runner.RunningJob();
    const int64_t written = fileSize(job.outputPath);
    // Progress is measured as bytes written against the size estimated from the job's duration and
    // the profile. This must precede ShowFigures, which only copies the resulting texts.
    progress.Update(static_cast<double>(batch.profile.EstimateOutputSize(job.durationSeconds)), written);
    ShowFigures();
    // While the output is missing (-1) or still empty, the bar stays where it is.
    if (written > 0) {
        if (CTextProgressCtrl* bar = list->FindProgressBar(nextJob - 1))
            bar->SetPos(progress.percent);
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
    // Time is counted in ticks, so a changed tick interval changes what a second means here.
    ++progress.elapsedSeconds;
    // Done before the busy test, so the tick that finds the job ended also shows its last figures.
    UpdateProgress();
    if (batch.runner.IsEngineBusy())
        return;
    // Stopped before FinishBatch opens its question, since a tick arriving meanwhile would handle
    // the same job's end again.
    tickTimer.stop();
    const int row = nextJob - 1;
    const EngineJob::State state = batch.runner.RunningJob().state;
    if (state == EngineJob::State::Converted) {
        SetStatus(row, kCompleted);
        // The percentage rests on an estimate and may not have reached 100 by itself.
        if (CTextProgressCtrl* bar = list->FindProgressBar(row))
            bar->SetPos(100);
    } else {
        // The engine failed or never ran (the runner has said why); the batch goes on.
        SetStatus(row, kError);
        ++failedJobs;
    }
    // nextJob already counts the job that just ended: with 3 jobs it is 3 after the last one, and
    // the batch finishes.
    if (nextJob < static_cast<int>(batch.jobs.size())) {
        startTimer.start();
        return;
    }
    FinishBatch();
}

void CConvertingProgressDialog::FinishBatch()
{
    progress.remainingText = FormatSeconds(0);
    // The runner still describes the last job after its end. Its real size replaces the estimate,
    // and an unreadable file (-1) counts as 0.
    const int64_t lastSize = fileSize(batch.runner.RunningJob().outputPath);
    progress.estimatedText = FormatByteSize(lastSize > 0 ? lastSize : 0);
    ShowFigures();
    cancelButton->setText(QStringLiteral("OK"));
    // With 2 failures among 5 jobs the text says "2 of 5 files failed".
    const std::string question =
        failedJobs == 0 ? std::string(kDoneQuestion)
                        : QString::asprintf(kFailedQuestionFormat, failedJobs, static_cast<int>(batch.jobs.size()))
                              .toStdString();
    const bool open = messages.AskYesNo(question, "", platform::IMessages::Icon::Question);
    // A cancel confirmed while the question was open has already ended the dialog, so the answer
    // is dropped.
    if (closed)
        return;
    if (open)
        shell.OpenFolder(batch.outputFolder);
    closed = true;
    done(QDialog::Accepted);
}

// The button and reject() both lead here. The timers keep running during the question, so the
// conversion goes on until the user confirms.
void CConvertingProgressDialog::OnCancel()
{
    if (closed)
        return;
    const bool abort = messages.AskYesNo(kAbortQuestion, "", platform::IMessages::Icon::None);
    // The batch may have ended while the question was open; then there is nothing to stop.
    if (!abort || closed)
        return;
    // Set before the abort, together with stopping the timers: the abort leaves the runner idle,
    // which a later tick would take for a job's end and go on to the next one.
    closed = true;
    tickTimer.stop();
    startTimer.stop();
    batch.runner.AbortConversion();
    done(QDialog::Rejected);
}

void CConvertingProgressDialog::keyPressEvent(QKeyEvent* event)
{
    // The window has no OK: Enter must not end it while jobs run.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    CBkDialogST::keyPressEvent(event);
}
