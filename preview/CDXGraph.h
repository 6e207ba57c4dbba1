#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <memory>
#include <string>

class VideoArea;
typedef struct _GstElement GstElement;

// One playback graph: a GStreamer playbin that opens one media file, decodes it, sends
// its picture into a VideoArea and reports position, duration and the end of the clip.
// Times are seconds (double) at this interface.
//
// The preview uses one object per previewed file: construct, CreateGraph,
// RenderMediaFile, SetDisplayWindow, SetEventWindow, PauseGraph, then RunGraph /
// PauseGraph / StopGraph / SetPositionSeconds, and destroy it (or ReleaseGraph) before
// the next file. Without a graph every call fails (false) or does nothing.
//
// Threads: every member is called on the GUI thread (the thread that owns the object).
// GStreamer's streaming threads never call back into the caller directly: frames and
// event notifications are posted to this object and handled on its thread.
//
// Audio goes to the system's audio output; where none can be opened the sound goes to
// a silent sink that keeps time, so the picture still plays.
//
// When GST_DEBUG_DUMP_DOT_DIR names a folder, RenderMediaFile writes the built graph
// there as "clipforge-graph-<pid>-<n>.dot" for graph-inspection tools.
class CDXGraph : public QObject {
    Q_OBJECT

public:
    // Event codes that GetEvent gives.
    static constexpr long EC_COMPLETE = 1;    // the clip played to its end
    static constexpr long EC_USERABORT = 2;   // (not produced; kept for the handler's switch)
    static constexpr long EC_ERRORABORT = 3;  // playback stopped on an error
    // The longest RenderMediaFile blocks while the file prerolls.
    static constexpr int kPrerollTimeoutMs = 5000;

    explicit CDXGraph(QObject* parent = nullptr);
    // ReleaseGraph().
    ~CDXGraph() override;
    CDXGraph(const CDXGraph&) = delete;
    CDXGraph& operator=(const CDXGraph&) = delete;

    // Makes a new, empty playbin. False, changing nothing, when a graph already exists;
    // false when GStreamer or its playbin cannot be loaded (the object stays empty).
    virtual bool CreateGraph();
    // Stops and frees the graph: no frame or event notification of it is delivered
    // afterwards, and the video area it painted is cleared to black. Safe on an empty
    // object and any number of times.
    virtual void ReleaseGraph();
    // ReleaseGraph(), then takes over `playbin` (one reference is added; a floating
    // element is sunk, so it then belongs to this object): it is set to NULL state, its
    // bus handler is replaced and it gets this object's video and audio sinks. A null
    // element leaves the object empty and returns true. An element that is not a
    // playbin is not taken and gives false. The preview does not use this.
    virtual bool AttachGraph(GstElement* playbin);

    // True while a graph exists.
    bool HasGraph() const;

    // Opens `path` (a local file name in the program's 8-bit encoding) and prerolls it
    // into the paused state, blocking the caller at most kPrerollTimeoutMs. True when the
    // whole decoding chain was built and the first frame (or sound) is ready. False for
    // what no installed decoder can play (not media, unknown codec, missing or unreadable
    // file), on timeout, or without a graph; the graph is then left stopped (NULL).
    // Call once per graph.
    bool RenderMediaFile(const std::string& path);

    // Shows the rendered file's video in `owner`: frames are scaled by GStreamer to the
    // area's current size (and again whenever it is resized) and painted there, starting
    // with the frame prerolled now. A null owner shows nothing. False, changing nothing,
    // when there is no graph or the rendered file has no video stream (audio-only).
    // An area destroyed before the graph simply stops being painted.
    bool SetDisplayWindow(VideoArea* owner);

    // Event notification: once set, each end of stream and each error of this graph
    // emits GraphEvent(message) on this object's thread, always through Qt's event queue
    // (never from inside a call of this class). Connect GraphEvent to the handler, which
    // then drains the queue with GetEvent. A null window stops the notifications (the
    // events still queue up). A notification left behind by a released graph, or by a
    // destroyed window or graph object, is dropped: it never acts on a later graph.
    void SetEventWindow(QObject* window, int message);

    // State changes. The state is first asked with a 10 ms wait; a change still in
    // progress counts as not being in the state.
    //   RunGraph:   playing, unless already playing.
    //   PauseGraph: paused, unless already paused. True when already paused or when the
    //               change succeeded or is in progress; false without a graph or when
    //               GStreamer refused it.
    //   StopGraph:  stopped (GStreamer's READY state: no position or duration is known
    //               afterwards), unless already stopped.
    void RunGraph();
    bool PauseGraph();
    void StopGraph();

    // The clip's duration and the current position. False, leaving `seconds` untouched,
    // without a graph, while stopped, or when the value is unknown.
    bool GetDurationSeconds(double& seconds) const;
    bool GetPositionSeconds(double& seconds) const;

    // Seeks to `seconds` from the start: flushing, to the key frame at or before it,
    // the stop position unchanged. Returns whether the seek was accepted (not whether it
    // has completed; a paused graph shows the new frame shortly after). False without a
    // graph, for a negative or non-finite time, or when the seek is refused.
    bool SetPositionSeconds(double seconds);

    // Takes the next event of this graph's queue: EC_COMPLETE or EC_ERRORABORT. Waits
    // up to `timeoutMs` for one (0: does not wait). False when none came or without a
    // graph. Events that nobody takes stay queued until the graph is released.
    bool GetEvent(long& code, int timeoutMs = 0);

signals:
    // See SetEventWindow.
    void GraphEvent(int message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct GraphCallbacks;
    struct Relay;

    bool Adopt(GstElement* playbin);
    void DeliverFrame(const std::shared_ptr<Relay>& from);
    void DeliverEvent(const std::shared_ptr<Relay>& from);
    void FitVideoTo(QSize size);
    void DumpGraph() const;

    GstElement* playbin = nullptr;
    GstElement* videoCaps = nullptr;  // capsfilter before the appsink: frame size
    std::shared_ptr<Relay> relay;     // shared with GStreamer's threads while a graph exists
    QPointer<VideoArea> area;
    QPointer<QObject> eventWindow;
    int eventMessage = 0;
    unsigned long serial = 0;  // which graph of this process (names the dumped graph)
};
