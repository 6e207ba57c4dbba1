// The preview pane: a player for the selected source, and snapshots.
#include "app/PreviewPane.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <iterator>

#include "app/ShownText.h"
#include "base/TimeSizeText.h"
#include "controls/CImageButton.h"
#include "controls/CImageSlider.h"
#include "controls/MainWindowLayout.h"
#include "controls/NoticeLine.h"
#include "platform/Messages.h"
#include "preview/PlaybackGraph.h"
#include "preview/SnapshotTaker.h"
#include "preview/VideoArea.h"

namespace {

// The shown form of a text of this pane.
std::string T(const char* text)
{
    return ShownText(QCoreApplication::translate("PreviewPane", text));
}

constexpr const char* kCreateGraphFailedText = QT_TRANSLATE_NOOP("PreviewPane", "Failed to play create graph.");
constexpr const char* kRenderFailedText =
    QT_TRANSLATE_NOOP("PreviewPane",
                      "Failed to play the file.\nTry to press 'Convert' button to convert the file to other format.");
constexpr const char* kDisplayFailedText = QT_TRANSLATE_NOOP("PreviewPane", "Failed to set player window.");
constexpr const char* kPlayFailedLine = QT_TRANSLATE_NOOP("PreviewPane", "Failed to play the file.\n");
constexpr const char* kSnapshotSavedText = QT_TRANSLATE_NOOP("PreviewPane", "Snapshot saved: ");
constexpr const char* kSnapshotNotSavedText = QT_TRANSLATE_NOOP("PreviewPane", "Snapshot not saved: ");

// Why `path` does not play. The advice to convert it stays for a file that no decoder
// plays; a file that is gone, is no file or cannot be read says that instead, with its
// path.
std::string RenderFailedText(const std::string& path, const PlaybackGraph::RenderFailure& failure)
{
    using Failure = PlaybackGraph::RenderFailure;
    switch (failure.kind) {
    case Failure::Kind::Missing:
        return T(kPlayFailedLine) + T(QT_TRANSLATE_NOOP("PreviewPane", "The file is gone: ")) + path;
    case Failure::Kind::NotAFile: {
        const char* what = QT_TRANSLATE_NOOP("PreviewPane", "is not a regular file.");
        switch (failure.fileType) {
        case Failure::FileType::Folder: what = QT_TRANSLATE_NOOP("PreviewPane", "is a folder, not a file."); break;
        case Failure::FileType::Pipe: what = QT_TRANSLATE_NOOP("PreviewPane", "is a named pipe, not a file."); break;
        case Failure::FileType::Device: what = QT_TRANSLATE_NOOP("PreviewPane", "is a device, not a file."); break;
        case Failure::FileType::Socket: what = QT_TRANSLATE_NOOP("PreviewPane", "is a socket, not a file."); break;
        case Failure::FileType::Other: break;
        }
        return T(kPlayFailedLine) + path + "\n" + T(what);
    }
    case Failure::Kind::Unreadable:
        return T(kPlayFailedLine) + path + "\n" + T(QT_TRANSLATE_NOOP("PreviewPane", "cannot be read: ")) +
               std::strerror(failure.errorNumber) + ".";
    case Failure::Kind::NoAnswer:
        return T(kPlayFailedLine) + path + "\n" + T(QT_TRANSLATE_NOOP("PreviewPane", "does not answer."));
    case Failure::Kind::None:
    case Failure::Kind::NotPlayable:
        break;
    }
    return T(kRenderFailedText);
}

}  // namespace

PreviewPane::PreviewPane(QWidget& host, platform::IMessages& messages)
    : QObject(&host), messages(messages), snapshots(std::make_unique<SnapshotTaker>(messages))
{
    videoArea = new ::VideoArea(&host);
    videoArea->setGeometry(layout::kVideoArea);
    videoArea->setAccessibleName(tr("Video"));

    seekBar = CSeekSlider::CreateSeekBar(&host);
    connect(seekBar, &CSeekSlider::ValueNotify, this, &PreviewPane::OnSeek);
    // Spoken as the time it stands for once the clip's length is known.
    seekBar->SetValueText([this](double value) {
        double duration = 0.0;
        if (!graph || !graph->GetDurationSeconds(duration) || !(duration > 0.0))
            return QString();
        const auto clock = [](double seconds) { return QString::fromLatin1(FormatSeconds(static_cast<int32_t>(seconds)).c_str()); };
        return tr("%1 of %2", "position of duration").arg(clock(duration * value / 1000.0), clock(duration));
    });

    const std::pair<CHoverImageButton*&, const layout::PreviewButton&> buttons[] = {
        {playButton, layout::kPlayButton},
        {pauseButton, layout::kPauseButton},
        {stopButton, layout::kStopButton},
        {snapshotButton, layout::kSnapshotButton},
        {snapshotMenuButton, layout::kSnapshotMenuButton},
    };
    for (const auto& [button, place] : buttons)
        button = CHoverImageButton::CreatePreviewButton(place, &host);
    pauseButton->hide();
    connect(playButton, &QPushButton::clicked, this, &PreviewPane::playRequested);
    connect(pauseButton, &QPushButton::clicked, this, &PreviewPane::OnPause);
    connect(stopButton, &QPushButton::clicked, this, &PreviewPane::OnStop);
    for (CHoverImageButton* button : {snapshotButton, snapshotMenuButton})
        connect(button, &QPushButton::clicked, this,
                [this, button] { emit snapshotMenuRequested(button->mapToGlobal(QPoint(0, button->height()))); });

    // Over the foot of the video area, above it.
    notice = new NoticeLine(&host);
    notice->SetArea(videoArea->geometry());
    snapshots->SetListener([this](const SnapshotResult& result) { OnSnapshotEnded(result); });

    positionTimer.setInterval(kPositionPeriodMs);
    connect(&positionTimer, &QTimer::timeout, this, &PreviewPane::OnPositionTimer);
}

void PreviewPane::SetOffset(const QPoint& offset)
{
    videoArea->setGeometry(layout::kVideoArea.translated(offset));
    seekBar->move(layout::kSeekBar.topLeft() + offset);
    // In the order of layout::kPreviewButtons.
    CHoverImageButton* const buttons[] = {playButton, pauseButton, stopButton, snapshotButton, snapshotMenuButton};
    for (std::size_t k = 0; k < std::size(buttons); ++k)
        buttons[k]->move(layout::kPreviewButtons[k].at + offset);
    notice->SetArea(videoArea->geometry());
}

PreviewPane::~PreviewPane()
{
    Close();
}

void PreviewPane::ShowPlay(bool play)
{
    // The one shown takes the focus from the one it replaces.
    CHoverImageButton* shown = play ? playButton : pauseButton;
    CHoverImageButton* gone = play ? pauseButton : playButton;
    shown->setVisible(true);
    if (gone->hasFocus())
        shown->setFocus(Qt::TabFocusReason);
    gone->setVisible(false);
}

void PreviewPane::Play(const std::string& path, const std::string& knownProblem)
{
    if (!knownProblem.empty()) {
        // The advice to convert would not help a file that cannot be converted either.
        Reset();
        messages.ShowMessage(T(kPlayFailedLine) + path + ": " + knownProblem, "");
        return;
    }
    if (Open(path)) {
        Start();
        return;
    }
    Reset();
}

bool PreviewPane::Open(const std::string& path)
{
    Close();
    std::string problem;
    graph = preview::CreatePlaybackGraph(problem);
    if (!graph) {
        // Without the module there is no player at all: say why, once per Play.
        messages.ShowMessage(T(kCreateGraphFailedText) + "\n" + problem, "");
        return false;
    }
    if (!graph->CreateGraph()) {
        messages.ShowMessage(T(kCreateGraphFailedText), "");
        return false;
    }
    // A file with sound only plays with the area left black.
    if (!graph->SetDisplayWindow(videoArea)) {
        messages.ShowMessage(T(kDisplayFailedText), "");
        return false;
    }
    graph->SetEventWindow(this, kGraphEvent);
    connect(graph.get(), &PlaybackGraph::GraphEvent, this, &PreviewPane::OnGraphEvent);
    // Queued, so that the graph is never destroyed inside its own signal; the serial
    // drops the result of a graph that has been replaced meanwhile.
    const unsigned long opened = ++serial;
    connect(
        graph.get(), &PlaybackGraph::Rendered, this,
        [this, opened](bool ready) {
            if (opened == serial)
                OnRendered(ready);
        },
        Qt::QueuedConnection);
    if (!graph->RenderMediaFile(path)) {
        messages.ShowMessage(T(kRenderFailedText), "");
        return false;
    }
    graph->PauseGraph();
    file = path;
    return true;
}

void PreviewPane::OnRendered(bool ready)
{
    if (ready || !graph)
        return;
    const std::string path = file;
    const PlaybackGraph::RenderFailure failure = graph->RenderFailureReason();
    Reset();
    messages.ShowMessage(RenderFailedText(path, failure), "");
}

void PreviewPane::Reset()
{
    Close();
    file.clear();
    positionTimer.stop();
    seekBar->SetPos(0.0);
    ShowPlay(true);
}

void PreviewPane::Close()
{
    if (!graph)
        return;
    // Destroying the graph stops it. A stop asked for first would keep the graph's
    // thread busy, and a busy thread is left to free the graph itself.
    graph->SetEventWindow(nullptr, kGraphEvent);
    graph.reset();
}

void PreviewPane::Start()
{
    if (!graph)
        return;
    graph->RunGraph();
    if (!positionTimer.isActive())
        positionTimer.start();
    ShowPlay(false);
}

void PreviewPane::OnPause()
{
    if (!graph)
        return;
    graph->PauseGraph();
    if (!positionTimer.isActive())
        positionTimer.start();
    ShowPlay(true);
}

void PreviewPane::OnStop()
{
    if (!graph)
        return;
    graph->SetPositionSeconds(0.0);
    graph->StopGraph();
    positionTimer.stop();
    seekBar->SetPos(0.0);
    ShowPlay(true);
}

void PreviewPane::OnGraphEvent()
{
    if (!graph)
        return;
    long code = 0;
    while (graph && graph->GetEvent(code)) {
        if (code == PlaybackGraph::EC_COMPLETE) {
            OnPause();
            graph->SetPositionSeconds(0.0);
            seekBar->SetPos(0.0);
        } else if (code == PlaybackGraph::EC_USERABORT || code == PlaybackGraph::EC_ERRORABORT) {
            OnStop();
        }
    }
}

void PreviewPane::OnPositionTimer()
{
    if (!graph)
        return;
    double position = 0.0, duration = 0.0;
    graph->GetPositionSeconds(position);
    // An unknown or zero duration gives no place on the bar; the thumb stays where it is.
    if (!graph->GetDurationSeconds(duration) || !(duration > 0.0))
        return;
    const int value = static_cast<int>(position * 1000.0 / duration);
    if (value != static_cast<int>(seekBar->GetPos()))
        seekBar->SetPos(value);
}

void PreviewPane::OnSeek(int notifyId, int)
{
    if (notifyId != 1)
        return;
    const int value = static_cast<int>(seekBar->GetPos());
    if (!graph)
        return;
    // The graph maps the share to the duration once that is known.
    graph->SetPositionFraction(std::clamp(value / 1000.0, 0.0, 1.0));
}

void PreviewPane::TakeSnapshot(std::string& snapshotFolder)
{
    snapshots->TakeSnapshot(graph.get(), file, snapshotFolder);
}

void PreviewPane::OnSnapshotEnded(const SnapshotResult& result)
{
    const std::string text =
        result.saved ? T(kSnapshotSavedText) + result.path : T(kSnapshotNotSavedText) + result.reason;
    notice->ShowNotice(QString::fromLocal8Bit(text.c_str()),
                              result.saved ? NoticeLine::Tone::Done : NoticeLine::Tone::Failed);
}
