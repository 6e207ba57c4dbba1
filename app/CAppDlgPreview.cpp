// The main window's preview pane: a player for the selected source, and snapshots.
#include <QTableView>
#include <algorithm>
#include <cstring>

#include "app/CAppDlg.h"
#include "controls/CImageButton.h"
#include "controls/CImageSlider.h"
#include "controls/MainWindowLayout.h"
#include "controls/NoticeLine.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "preview/CDXGraph.h"
#include "preview/SnapshotTaker.h"
#include "preview/VideoArea.h"

namespace {

constexpr const char* kNoFileAddedText = "No file added. Please add a file to play.";
constexpr const char* kNoFileSelectedText = "No file selected. Please select a file from list to play.";
constexpr const char* kCreateGraphFailedText = "Failed to play create graph.";
constexpr const char* kRenderFailedText =
    "Failed to play the file.\nTry to press 'Convert' button to convert the file to other format.";
constexpr const char* kDisplayFailedText = "Failed to set player window.";
constexpr const char* kPlayFailedLine = "Failed to play the file.\n";
constexpr const char* kSnapshotSavedText = "Snapshot saved: ";
constexpr const char* kSnapshotNotSavedText = "Snapshot not saved: ";

// Why `path` does not play. The advice to convert it stays for a file that no decoder
// plays; a file that is gone, is no file or cannot be read says that instead, with its
// path.
std::string RenderFailedText(const std::string& path, const CDXGraph::RenderFailure& failure)
{
    using Failure = CDXGraph::RenderFailure;
    switch (failure.kind) {
    case Failure::Kind::Missing:
        return kPlayFailedLine + std::string("The file is gone: ") + path;
    case Failure::Kind::NotAFile: {
        const char* what = "is not a regular file.";
        switch (failure.fileType) {
        case Failure::FileType::Folder: what = "is a folder, not a file."; break;
        case Failure::FileType::Pipe: what = "is a named pipe, not a file."; break;
        case Failure::FileType::Device: what = "is a device, not a file."; break;
        case Failure::FileType::Socket: what = "is a socket, not a file."; break;
        case Failure::FileType::Other: break;
        }
        return kPlayFailedLine + path + "\n" + what;
    }
    case Failure::Kind::Unreadable:
        return kPlayFailedLine + path + "\ncannot be read: " + std::strerror(failure.errorNumber) + ".";
    case Failure::Kind::NoAnswer:
        return kPlayFailedLine + path + "\ndoes not answer.";
    case Failure::Kind::None:
    case Failure::Kind::NotPlayable:
        break;
    }
    return kRenderFailedText;
}

}  // namespace

void CAppDlg::CreatePreviewPane()
{
    videoArea = new ::VideoArea(this);
    videoArea->setGeometry(layout::kVideoArea);

    seekBar = CSeekSlider::CreateSeekBar(this);
    connect(seekBar, &CSeekSlider::ValueNotify, this, &CAppDlg::OnSeek);

    const std::pair<CHoverImageButton*&, const layout::PreviewButton&> buttons[] = {
        {playButton, layout::kPlayButton},
        {pauseButton, layout::kPauseButton},
        {stopButton, layout::kStopButton},
        {snapshotButton, layout::kSnapshotButton},
        {snapshotMenuButton, layout::kSnapshotMenuButton},
    };
    for (const auto& [button, place] : buttons)
        button = CHoverImageButton::CreatePreviewButton(place, this);
    pauseButton->hide();
    connect(playButton, &QPushButton::clicked, this, &CAppDlg::OnPlay);
    connect(pauseButton, &QPushButton::clicked, this, &CAppDlg::OnPause);
    connect(stopButton, &QPushButton::clicked, this, &CAppDlg::OnStop);
    for (CHoverImageButton* button : {snapshotButton, snapshotMenuButton})
        connect(button, &QPushButton::clicked, this, [this, button] { OnSnapshotButton(button); });

    // Over the foot of the video area, above it.
    previewNotice = new NoticeLine(this);
    previewNotice->SetArea(videoArea->geometry());
    snapshots->SetListener([this](const SnapshotResult& result) { OnSnapshotEnded(result); });
}

void CAppDlg::ShowPlay(bool play)
{
    playButton->setVisible(play);
    pauseButton->setVisible(!play);
}

void CAppDlg::OnPlay()
{
    // Nothing to play leaves the preview as it is: a playing video keeps playing and
    // stays the one a snapshot is taken of.
    if (!sourceListView->isVisible()) {
        messages.ShowMessage(kNoFileAddedText, "");
        return;
    }
    const QModelIndexList selected = sourceListView->selectionModel()->selectedRows();
    int row = -1;
    for (const QModelIndex& index : selected)
        row = row < 0 ? index.row() : std::min(row, index.row());
    if (row < 0) {
        if (sourceList->rowCount() != 1) {
            messages.ShowMessage(kNoFileSelectedText, "");
            return;
        }
        row = 0;
    }
    const std::string path = Sources()[static_cast<std::size_t>(row)].sourcePath;
    if (OpenPreview(path)) {
        StartPreview();
        return;
    }
    ResetPreview();
}

// The file is opened by the graph's own thread, so nothing here waits for it: the pane
// shows it playing at once, and a file that turns out not to play is reported and
// unloaded when the graph says so (OnPreviewRendered).
bool CAppDlg::OpenPreview(const std::string& path)
{
    ClosePreview();
    previewGraph = std::make_unique<CDXGraph>();
    if (!previewGraph->CreateGraph()) {
        messages.ShowMessage(kCreateGraphFailedText, "");
        return false;
    }
    // A file with sound only plays with the area left black.
    if (!previewGraph->SetDisplayWindow(videoArea)) {
        messages.ShowMessage(kDisplayFailedText, "");
        return false;
    }
    previewGraph->SetEventWindow(this, kGraphEvent);
    connect(previewGraph.get(), &CDXGraph::GraphEvent, this, &CAppDlg::OnGraphEvent);
    // Queued, so that the graph is never destroyed inside its own signal; the serial
    // drops the result of a graph that has been replaced meanwhile.
    const unsigned long serial = ++previewSerial;
    connect(
        previewGraph.get(), &CDXGraph::Rendered, this,
        [this, serial](bool ready) {
            if (serial == previewSerial)
                OnPreviewRendered(ready);
        },
        Qt::QueuedConnection);
    if (!previewGraph->RenderMediaFile(path)) {
        messages.ShowMessage(kRenderFailedText, "");
        return false;
    }
    previewGraph->PauseGraph();
    previewFile = path;
    return true;
}

void CAppDlg::OnPreviewRendered(bool ready)
{
    if (ready || !previewGraph)
        return;
    const std::string path = previewFile;
    const CDXGraph::RenderFailure failure = previewGraph->RenderFailureReason();
    ResetPreview();
    messages.ShowMessage(RenderFailedText(path, failure), "");
}

void CAppDlg::ResetPreview()
{
    ClosePreview();
    previewFile.clear();
    positionTimer.stop();
    seekBar->SetPos(0.0);
    ShowPlay(true);
}

void CAppDlg::ClosePreview()
{
    if (!previewGraph)
        return;
    // Destroying the graph stops it. A stop asked for first would keep the graph's
    // thread busy, and a busy thread is left to free the graph itself.
    previewGraph->SetEventWindow(nullptr, kGraphEvent);
    previewGraph.reset();
}

void CAppDlg::StartPreview()
{
    if (!previewGraph)
        return;
    previewGraph->RunGraph();
    if (!positionTimer.isActive())
        positionTimer.start();
    ShowPlay(false);
}

void CAppDlg::OnPause()
{
    if (!previewGraph)
        return;
    previewGraph->PauseGraph();
    if (!positionTimer.isActive())
        positionTimer.start();
    ShowPlay(true);
}

void CAppDlg::OnStop()
{
    if (!previewGraph)
        return;
    previewGraph->SetPositionSeconds(0.0);
    previewGraph->StopGraph();
    positionTimer.stop();
    seekBar->SetPos(0.0);
    ShowPlay(true);
}

void CAppDlg::OnGraphEvent()
{
    if (!previewGraph)
        return;
    long code = 0;
    while (previewGraph && previewGraph->GetEvent(code)) {
        if (code == CDXGraph::EC_COMPLETE) {
            OnPause();
            previewGraph->SetPositionSeconds(0.0);
            seekBar->SetPos(0.0);
        } else if (code == CDXGraph::EC_USERABORT || code == CDXGraph::EC_ERRORABORT) {
            OnStop();
        }
    }
}

void CAppDlg::OnPositionTimer()
{
    if (!previewGraph)
        return;
    double position = 0.0, duration = 0.0;
    previewGraph->GetPositionSeconds(position);
    // An unknown or zero duration gives no place on the bar; the thumb stays where it is.
    if (!previewGraph->GetDurationSeconds(duration) || !(duration > 0.0))
        return;
    const int value = static_cast<int>(position * 1000.0 / duration);
    if (value != static_cast<int>(seekBar->GetPos()))
        seekBar->SetPos(value);
}

void CAppDlg::OnSeek(int notifyId, int)
{
    if (notifyId != 1)
        return;
    const int value = static_cast<int>(seekBar->GetPos());
    if (!previewGraph)
        return;
    // The graph maps the share to the duration once that is known.
    previewGraph->SetPositionFraction(std::clamp(value / 1000.0, 0.0, 1.0));
}

void CAppDlg::OnSnapshotButton(QWidget* button)
{
    const QPoint bottomLeft = button->mapToGlobal(QPoint(0, button->height()));
    ShowPopupMenu(kSnapshotMenu, bottomLeft.x(), bottomLeft.y());
}

void CAppDlg::TakeSnapshot()
{
    snapshots->TakeSnapshot(previewGraph.get(), previewFile, folders.snapshotFolder);
}

void CAppDlg::OnSnapshotEnded(const SnapshotResult& result)
{
    const std::string text =
        result.saved ? kSnapshotSavedText + result.path : kSnapshotNotSavedText + result.reason;
    previewNotice->ShowNotice(QString::fromLocal8Bit(text.c_str()),
                              result.saved ? NoticeLine::Tone::Done : NoticeLine::Tone::Failed);
}

void CAppDlg::OnOpenSnapshotFolder()
{
    if (!shell.OpenFolder(folders.snapshotFolder))
        messages.ShowMessage(platform::NoFileBrowserText(folders.snapshotFolder), "");
}

void CAppDlg::OnChangeSnapshotFolder()
{
    std::string chosen;
    app::BrowseForFolder(folders, false, shell, messages, chosen);
}
