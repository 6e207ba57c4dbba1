#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>
#include <memory>
#include <string>

class PlaybackGraph;
class CHoverImageButton;
class CSeekSlider;
class NoticeLine;
class SnapshotTaker;
struct SnapshotResult;
class VideoArea;
class QWidget;

namespace platform { class IMessages; }

// The preview pane: the player for one source (video area, seek bar, Play/Pause and
// Stop), the snapshot buttons and the passing notice line over the video. Its controls
// sit on the host window at the window's layout places, so that they draw over the
// window's own picture; the host decides what to play and shows the snapshot menu.
class PreviewPane : public QObject {
    Q_OBJECT
public:
    static constexpr int kGraphEvent = 1044;
    static constexpr int kPositionPeriodMs = 100;

    PreviewPane(QWidget& host, platform::IMessages& messages);
    ~PreviewPane() override;

    // Plays `path` from its beginning in place of what was loaded. The file is opened by
    // the graph's own thread: nothing here waits for it, and a file that turns out not to
    // play is reported and unloaded when the graph says so. `knownProblem`: why the
    // probe found the file unconvertible; then it is not opened, and the reason is said.
    void Play(const std::string& path, const std::string& knownProblem = {});
    void OnPause();
    void OnStop();
    void OnGraphEvent();
    void OnPositionTimer();
    void OnSeek(int notifyId, int value);
    // A snapshot of what is loaded, into `snapshotFolder` (which may be replaced when it
    // is gone); how it ended shows in the notice line.
    void TakeSnapshot(std::string& snapshotFolder);
    void OnSnapshotEnded(const SnapshotResult& result);

    // Places the pane's controls `offset` away from their layout places (the host has grown).
    void SetOffset(const QPoint& offset);

    ::VideoArea* VideoArea() const { return videoArea; }
    CSeekSlider* SeekBar() const { return seekBar; }
    CHoverImageButton* PlayButton() const { return playButton; }
    CHoverImageButton* PauseButton() const { return pauseButton; }
    CHoverImageButton* StopButton() const { return stopButton; }
    CHoverImageButton* SnapshotButton() const { return snapshotButton; }
    CHoverImageButton* SnapshotMenuButton() const { return snapshotMenuButton; }
    NoticeLine* Notice() const { return notice; }
    PlaybackGraph* Graph() const { return graph.get(); }
    const std::string& File() const { return file; }
    bool IsPositionTimerRunning() const { return positionTimer.isActive(); }

signals:
    // Play was pressed: the host answers with Play() for the file to play, or says why
    // there is none.
    void playRequested();
    // A snapshot button was pressed: the host shows the snapshot menu at this screen point
    // (the button's bottom-left corner).
    void snapshotMenuRequested(const QPoint& at);

private:
    bool Open(const std::string& path);
    void OnRendered(bool ready);
    void Close();
    // Back to nothing loaded: no graph, no file, no position to follow.
    void Reset();
    void Start();
    void ShowPlay(bool play);

    platform::IMessages& messages;
    ::VideoArea* videoArea = nullptr;
    CSeekSlider* seekBar = nullptr;
    CHoverImageButton* playButton = nullptr;
    CHoverImageButton* pauseButton = nullptr;
    CHoverImageButton* stopButton = nullptr;
    CHoverImageButton* snapshotButton = nullptr;
    CHoverImageButton* snapshotMenuButton = nullptr;
    NoticeLine* notice = nullptr;
    std::unique_ptr<PlaybackGraph> graph;
    unsigned long serial = 0;  // which graph a queued render result is of
    std::string file;
    QTimer positionTimer;
    std::unique_ptr<SnapshotTaker> snapshots;
};
