// The main window's preview pane: a player for the selected source, and snapshots.
#include <QTableView>

#include "app/CAppDlg.h"
#include "controls/CImageButton.h"
#include "controls/CImageSlider.h"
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

}  // namespace

void CAppDlg::CreatePreviewPane()
{
    videoArea = new ::VideoArea(this);
    videoArea->setGeometry(460, 45, 248, 186);

    seekBar = CSeekSlider::CreateSeekBar(this);
    connect(seekBar, &CSeekSlider::ValueNotify, this, &CAppDlg::OnSeek);

    struct Button {
        CHoverImageButton*& button;
        QPoint place;
        int normal, disabled, pressed, hovered;
        const char* tip;
    };
    const Button buttons[] = {
        {playButton, {460, 271}, 148, 149, 150, 151, "Play"},
        {pauseButton, {460, 271}, 152, 153, 154, 155, "Pause"},
        {stopButton, {490, 271}, 156, 157, 158, 159, "Stop"},
        {snapshotButton, {550, 271}, 166, 167, 168, 169, "Snapshot"},
        {snapshotMenuButton, {580, 271}, 170, 173, 172, 171, "Snapshot"},
    };
    for (const Button& b : buttons) {
        b.button = new CHoverImageButton(this);
        b.button->move(b.place);
        b.button->LoadImages(b.normal, b.disabled, b.pressed, b.hovered);
        b.button->SetToolTipText(QString::fromLatin1(b.tip));
    }
    pauseButton->hide();
    connect(playButton, &QPushButton::clicked, this, &CAppDlg::OnPlay);
    connect(pauseButton, &QPushButton::clicked, this, &CAppDlg::OnPause);
    connect(stopButton, &QPushButton::clicked, this, &CAppDlg::OnStop);
    for (CHoverImageButton* button : {snapshotButton, snapshotMenuButton})
        connect(button, &QPushButton::clicked, this, [this, button] { OnSnapshotButton(button); });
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
    // A file that cannot be played leaves nothing loaded: no graph, no file to take a
    // snapshot of, no position to follow.
    ClosePreview();
    previewFile.clear();
    positionTimer.stop();
    seekBar->SetPos(0.0);
    ShowPlay(true);
}

bool CAppDlg::OpenPreview(const std::string& path)
{
    ClosePreview();
    previewGraph = std::make_unique<CDXGraph>();
    if (!previewGraph->CreateGraph()) {
        messages.ShowMessage(kCreateGraphFailedText, "");
        return false;
    }
    if (!previewGraph->RenderMediaFile(path)) {
        messages.ShowMessage(kRenderFailedText, "");
        return false;
    }
    if (!previewGraph->SetDisplayWindow(videoArea)) {
        messages.ShowMessage(kDisplayFailedText, "");
        return false;
    }
    previewGraph->SetEventWindow(this, kGraphEvent);
    connect(previewGraph.get(), &CDXGraph::GraphEvent, this, &CAppDlg::OnGraphEvent);
    previewGraph->PauseGraph();
    previewFile = path;
    return true;
}

void CAppDlg::ClosePreview()
{
    if (!previewGraph)
        return;
    previewGraph->StopGraph();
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
    double duration = 1.0;
    if (!previewGraph->GetDurationSeconds(duration))
        duration = 1.0;
    previewGraph->SetPositionSeconds(duration * value / 1000.0);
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

void CAppDlg::OnOpenSnapshotFolder()
{
    shell.OpenFolder(folders.snapshotFolder);
}

void CAppDlg::OnChangeSnapshotFolder()
{
    std::string chosen;
    app::BrowseForFolder(folders, false, shell, messages, chosen);
}
