#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <memory>
#include <string>

#include "preview/PlaybackGraph.h"

class VideoArea;
typedef struct _GstElement GstElement;

// The preview's PlaybackGraph. It lives in the preview module (with GStreamer), which the
// program loads on the first Play; tests and tools link it directly.
//
// One playback graph: a GStreamer playbin that opens one media file, decodes it, sends
// its picture into a VideoArea and reports position, duration and the end of the clip.
// Times are seconds (double) at this interface.
//
// The preview uses one object per previewed file: construct, CreateGraph,
// SetDisplayWindow, SetEventWindow, RenderMediaFile, then RunGraph / PauseGraph /
// StopGraph / SetPositionSeconds, and destroy it (or ReleaseGraph) before the next file.
// Without a graph every call fails (false) or does nothing.
//
// Threads: every member is called on the GUI thread (the thread that owns the object),
// and none of them waits for the file: opening it, state changes and seeks run in order
// on a thread of the graph's own, so a file that does not answer (a stalled network
// mount, say) holds that thread, never the caller's. GStreamer's threads never call back
// into the caller directly: frames, the result of the open and event notifications are
// posted to this object and handled on its thread. Only WaitRendered blocks, for callers
// without a window (tools, tests).
//
// Audio goes to the system's audio output; where none can be opened the sound goes to
// a silent sink that keeps time, so the picture still plays.
//
// When GST_DEBUG_DUMP_DOT_DIR names a folder, the built graph is written there as
// "clipforge-graph-<pid>-<n>.dot" for graph-inspection tools, once it has been rendered.
class CDXGraph : public PlaybackGraph {
    Q_OBJECT

public:
    explicit CDXGraph(QObject* parent = nullptr);
    // ReleaseGraph().
    ~CDXGraph() override;
    CDXGraph(const CDXGraph&) = delete;
    CDXGraph& operator=(const CDXGraph&) = delete;

    // Makes a new, empty playbin. False, changing nothing, when a graph already exists;
    // false when GStreamer or its playbin cannot be loaded (the object stays empty).
    bool CreateGraph() override;
    // Stops and frees the graph: no frame, render result or event notification of it is
    // delivered afterwards, and the video area it painted is cleared to black. Safe on an
    // empty object and any number of times. Does not wait for a file: while the graph's
    // thread is still busy (a file that does not answer), that thread stops and frees
    // the graph when it is done.
    void ReleaseGraph() override;
    // ReleaseGraph(), then takes over `playbin` (one reference is added; a floating
    // element is sunk, so it then belongs to this object): it is set to NULL state, its
    // bus handler is replaced and it gets this object's video and audio sinks. A null
    // element leaves the object empty and returns true. An element that is not a
    // playbin is not taken and gives false. The preview does not use this.
    virtual bool AttachGraph(GstElement* playbin);

    // True while a graph exists.
    bool HasGraph() const override;

    // Starts opening `path` (a local file name in the program's 8-bit encoding) and
    // prerolling it into the paused state, and returns at once. On the graph's thread
    // the path must first be a regular file that can be opened for reading (checked
    // without waiting on it: a named pipe, device, socket or folder is refused unopened),
    // then the whole decoding chain is built. The result arrives as Rendered(true) once
    // the first frame (or sound) is ready, or Rendered(false) with RenderFailureReason
    // saying why; a graph that failed is left stopped (NULL). Calls such as RunGraph
    // made meanwhile take effect in order once the file is open. False (and no signal)
    // without a graph, for an empty path, or when called a second time on a graph.
    bool RenderMediaFile(const std::string& path) override;
    // Blocks until the render started by RenderMediaFile has finished or `timeoutMs` has
    // passed (a render still going on then fails as NoAnswer). True when it is ready.
    // For callers without a window to keep answering: tools and tests.
    bool WaitRendered(int timeoutMs = kOpenTimeoutMs) override;
    RenderState GetRenderState() const override;
    RenderFailure RenderFailureReason() const override;
    // True once rendered when the file has a video stream; false for sound only.
    bool HasVideo() const override;

    // Shows the rendered file's video in `owner`, letterboxed: frames are scaled by
    // GStreamer to fit the area's current size (and again whenever it is resized) with
    // their shape kept, black bars filling the rest, and painted there. The picture is
    // shown as the file says: turned by its display rotation, at its display shape (its
    // pixel aspect), as the snapshot and the conversions make it. May be called
    // before or after RenderMediaFile; the area is black until a frame arrives and stays
    // black for a file without video. A null owner shows nothing. False, changing
    // nothing, when there is no graph. An area destroyed before the graph simply stops
    // being painted.
    bool SetDisplayWindow(VideoArea* owner) override;

    // Event notification: once set, each end of stream and each error of this graph
    // emits GraphEvent(message) on this object's thread, always through Qt's event queue
    // (never from inside a call of this class). Connect GraphEvent to the handler, which
    // then drains the queue with GetEvent. A null window stops the notifications (the
    // events still queue up). A notification left behind by a released graph, or by a
    // destroyed window or graph object, is dropped: it never acts on a later graph.
    // An error while the file is being rendered is no event: the render fails instead.
    void SetEventWindow(QObject* window, int message) override;

    // State changes, asked for and not waited for; each runs after what was asked
    // before it (after a seek asked before it, too: see SetPositionSeconds). The state
    // asked for last counts: asking for it again does nothing.
    //   RunGraph:   playing.
    //   PauseGraph: paused. False without a graph, else true (a refusal by GStreamer
    //               shows later as an error event).
    //   StopGraph:  stopped (GStreamer's READY state: no position or duration is known
    //               from the call on).
    void RunGraph() override;
    bool PauseGraph() override;
    void StopGraph() override;

    // The clip's duration and the current position. False, leaving `seconds` untouched,
    // without a graph, while stopped or not yet rendered, or when the value is unknown.
    // Until the seek asked for last has been made and the pipeline has prerolled there,
    // the position is where it was asked to go (for a share of a duration not yet known,
    // where the pipeline is).
    bool GetDurationSeconds(double& seconds) const override;
    bool GetPositionSeconds(double& seconds) const override;

    // Seeks to `seconds` from the start: flushing, to the key frame at or before it,
    // the stop position unchanged. Returns whether the seek was taken; it is made in the
    // order asked, after the calls before it. GStreamer seeks only in a pipeline settled
    // in PAUSED or PLAYING, so a seek that comes while a state change is under way (just
    // after PauseGraph, or before the file has prerolled) is kept and made once the
    // change is done, and the calls after it wait for it (but for a stop, which drops
    // it). One that comes while stopped or before the file is open is made when the
    // graph next reaches PAUSED, unless a stop comes first. Of seeks waiting together only the latest is made. A paused
    // graph shows the new frame shortly after. False without a graph or for a negative
    // or non-finite time.
    bool SetPositionSeconds(double seconds) override;
    // The same to `fraction` (0 to 1) of the clip's duration, as the seek bar asks: the
    // duration is read when the seek is made, and a seek waits until it is known.
    // False without a graph or for a share outside 0..1.
    bool SetPositionFraction(double fraction) override;

    // Takes the next event of this graph's queue: EC_COMPLETE or EC_ERRORABORT. Waits
    // up to `timeoutMs` for one (0: does not wait). False when none came or without a
    // graph. Events that nobody takes stay queued until the graph is released.
    bool GetEvent(long& code, int timeoutMs = 0) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct GraphCallbacks;
    struct Relay;
    struct Job;

    bool Adopt(GstElement* playbin);
    void Queue(const Job& job);
    void RequestState(int state);
    void GiveUpOpening();
    void DeliverFrame(const std::shared_ptr<Relay>& from);
    void DeliverEvent(const std::shared_ptr<Relay>& from);
    void DeliverRendered(const std::shared_ptr<Relay>& from);
    void FitVideoTo(QSize size);
    void DumpGraph();

    GstElement* playbin = nullptr;
    GstElement* videoCaps = nullptr;  // capsfilter before the appsink: frame size
    std::shared_ptr<Relay> relay;     // shared with GStreamer's threads while a graph exists
    QPointer<VideoArea> area;
    QPointer<QObject> eventWindow;
    int eventMessage = 0;
    int requestedState = 0;    // the GstState asked for last
    bool renderStarted = false;
    bool renderReported = false;  // Rendered has been emitted for this graph
    bool dumped = false;
    QTimer* openTimer = nullptr;
    unsigned long serial = 0;  // which graph of this process (names the dumped graph)
};
