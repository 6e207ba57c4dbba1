#include "preview/CDXGraph.h"

#include <QEvent>
#include <QImage>
#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <optional>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include "preview/VideoArea.h"

namespace {

// Where a seek goes: a time, or a share of the duration, which may not be known yet when
// it is asked for. Seeks are numbered in the order asked.
struct SeekTarget {
    gint64 position = 0;   // nanoseconds
    double fraction = -1;  // when >= 0: this share of the duration instead
    unsigned long number = 0;
};

}  // namespace

// A state change or seek for the graph's thread, or the open that comes first.
struct CDXGraph::Job {
    enum class Kind { Open, State, Seek };
    Kind kind = Kind::State;
    std::string path;                 // Open
    GstState state = GST_STATE_NULL;  // State
    SeekTarget seek;                  // Seek
};

// What GStreamer's threads share with the object: frames, render results and event
// notifications are posted to `graph` only while it is set, under the lock, so nothing
// is posted to an object that ReleaseGraph has let go of (it clears `graph` first).
struct CDXGraph::Relay {
    std::mutex lock;
    CDXGraph* graph = nullptr;
    bool notify = false;
    // The graph's event queue. The bus keeps nothing: a notification is posted only
    // after its event is here, so the handler always finds it.
    std::deque<long> events;
    std::condition_variable eventArrived;
    QImage frame;              // the latest frame, at the size the sink negotiated
    bool framePosted = false;  // a DeliverFrame is on its way (one at a time)

    // The graph's own thread: one call of GraphCallbacks::Work at a time runs the jobs
    // in order while `working` is set.
    std::deque<Job> jobs;
    bool working = false;

    // Seeks. Until the latest one asked for has been made and the pipeline has prerolled
    // there (or it was dropped), `settled` is below its number and the position is where
    // it goes.
    unsigned long seeksAsked = 0;
    SeekTarget asked;
    unsigned long settled = 0;
    // A seek fails while the pipeline is between states, so one reached in order waits
    // here until the pipeline has settled in PAUSED or PLAYING (and, for a share, until
    // the duration is known). While it waits for a change under way (`blocking`), the
    // jobs after it wait too; below PAUSED nothing settles by itself, so they go on and
    // the seek is made once the pipeline next reaches PAUSED.
    std::optional<SeekTarget> pending;
    bool blocking = false;
    bool recheck = false;        // the pipeline may have settled since `pending` was tried
    unsigned long inFlight = 0;  // the seek made last, until its preroll is done
    // Handed over by ReleaseGraph while the thread is busy: it stops and frees them.
    GstElement* leftPlaybin = nullptr;
    GstElement* leftCaps = nullptr;

    RenderState render = RenderState::None;
    RenderFailure failure;
    std::condition_variable renderEnded;
};

namespace {

bool InitGStreamer()
{
    static const bool ready = [] {
        GError* error = nullptr;
        const bool ok = gst_init_check(nullptr, nullptr, &error);
        if (error)
            g_error_free(error);
        return ok;
    }();
    return ready;
}

// A frame of the sink as an image that keeps the buffer mapped (no copy) until the
// last copy of the image is gone.
QImage ToImage(GstSample* sample)
{
    GstVideoInfo info;
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps))
        return {};
    auto* frame = new GstVideoFrame;
    if (!gst_video_frame_map(frame, &info, buffer, GST_MAP_READ)) {  // holds its own buffer reference
        delete frame;
        return {};
    }
    return QImage(
        static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(frame, 0)), GST_VIDEO_FRAME_WIDTH(frame),
        GST_VIDEO_FRAME_HEIGHT(frame), GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0), QImage::Format_RGB32,
        [](void* data) {
            auto* mapped = static_cast<GstVideoFrame*>(data);
            gst_video_frame_unmap(mapped);
            delete mapped;
        },
        frame);
}

// The system's audio output, or a silent sink that keeps time where none can be opened.
GstElement* MakeAudioSink()
{
    if (GstElement* sink = gst_element_factory_make("autoaudiosink", nullptr)) {
        const bool opens = gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
        gst_element_set_state(sink, GST_STATE_NULL);
        if (opens)
            return sink;
        gst_object_unref(gst_object_ref_sink(sink));
    }
    GstElement* silent = gst_element_factory_make("fakesink", "silent-audio");
    if (silent)
        g_object_set(silent, "sync", TRUE, nullptr);
    return silent;
}

// Turns the decoded picture the way the file says it is shown (its image-orientation
// tag: a phone clip's display rotation), before the sink scales it. Null where the
// element is not installed; the picture then plays as stored.
GstElement* MakeUprightFilter()
{
    GstElement* flip = gst_element_factory_make("videoflip", "upright");
    if (flip)
        gst_util_set_object_arg(G_OBJECT(flip), "video-direction", "auto");
    return flip;
}

bool IsPlaybin(GstElement* element)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    if (!factory)
        return false;
    const std::string name = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
    return name == "playbin" || name == "playbin3";
}

// Whether `path` is a regular file that can be read, found out without waiting on it:
// nothing that is not a regular file is opened (opening a named pipe waits for its
// writer), and the open itself does not wait (O_NONBLOCK) and checks again what it got.
CDXGraph::RenderFailure CheckFile(const std::string& path)
{
    using Failure = CDXGraph::RenderFailure;
    Failure failure;
    const auto failed = [&failure](Failure::Kind kind, int error) {
        failure.kind = error == ENOENT || error == ENOTDIR ? Failure::Kind::Missing : kind;
        failure.errorNumber = error;
        return failure;
    };
    const auto notAFile = [&failure](mode_t mode) {
        failure.kind = Failure::Kind::NotAFile;
        failure.fileType = S_ISDIR(mode)                    ? Failure::FileType::Folder
                           : S_ISFIFO(mode)                 ? Failure::FileType::Pipe
                           : S_ISCHR(mode) || S_ISBLK(mode) ? Failure::FileType::Device
                           : S_ISSOCK(mode)                 ? Failure::FileType::Socket
                                                            : Failure::FileType::Other;
        return failure;
    };

    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return failed(Failure::Kind::Unreadable, errno);
    if (!S_ISREG(info.st_mode))
        return notAFile(info.st_mode);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failed(Failure::Kind::Unreadable, errno);
    // Replaced since the first look? A read tells whether it answers at all.
    char first = 0;
    int error = 0;
    bool regular = false;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if ((regular = S_ISREG(info.st_mode)) && ::pread(fd, &first, 1, 0) < 0)
        error = errno;
    ::close(fd);
    if (error != 0)
        return failed(Failure::Kind::Unreadable, error);
    if (!regular)
        return notAFile(info.st_mode);
    return failure;
}

}  // namespace

// C callbacks of the sinks, the bus and the graph's thread; they run on GStreamer's
// threads. Each registration holds its own reference to the relay (freed by FreeHolder).
struct GraphCallbacks {
    using RelayHolder = std::shared_ptr<CDXGraph::Relay>;
    using Job = CDXGraph::Job;

    static void FreeHolder(gpointer data) { delete static_cast<RelayHolder*>(data); }

    static GstFlowReturn Frame(GstSample* sample, gpointer data)
    {
        if (!sample)
            return GST_FLOW_OK;
        const QImage image = ToImage(sample);
        gst_sample_unref(sample);
        const RelayHolder& relay = *static_cast<RelayHolder*>(data);
        std::lock_guard<std::mutex> guard(relay->lock);
        if (!relay->graph || image.isNull())
            return GST_FLOW_OK;
        relay->frame = image;
        if (!relay->framePosted) {
            relay->framePosted = true;
            CDXGraph* graph = relay->graph;
            QMetaObject::invokeMethod(graph, [graph, relay] { graph->DeliverFrame(relay); }, Qt::QueuedConnection);
        }
        return GST_FLOW_OK;
    }
    static GstFlowReturn Preroll(GstAppSink* sink, gpointer data)
    {
        return Frame(gst_app_sink_pull_preroll(sink), data);
    }
    static GstFlowReturn Sample(GstAppSink* sink, gpointer data) { return Frame(gst_app_sink_pull_sample(sink), data); }

    // The end of a render, under the relay's lock: told to whoever waits and to the object.
    static void EndRender(const RelayHolder& relay, CDXGraph::RenderState state,
                          const CDXGraph::RenderFailure& failure = {})
    {
        relay->render = state;
        relay->failure = failure;
        if (state == CDXGraph::RenderState::Failed) {
            relay->jobs.clear();  // what was asked for the file cannot happen now
            DropSeeks(relay);
            relay->settled = relay->asked.number;
        }
        relay->renderEnded.notify_all();
        if (relay->graph) {
            CDXGraph* graph = relay->graph;
            QMetaObject::invokeMethod(graph, [graph, relay] { graph->DeliverRendered(relay); }, Qt::QueuedConnection);
        }
    }

    // The render ends when the whole graph has prerolled (ASYNC_DONE of the pipeline) or
    // with its first error. Later, the end of stream and errors are queued as events, and
    // the object is told when it asked to be. Every message is dropped from the bus.
    static GstBusSyncReply BusMessage(GstBus*, GstMessage* message, gpointer data)
    {
        Handle(message, *static_cast<RelayHolder*>(data));
        // A dropped message is the handler's to free; it holds its source, the graph too.
        gst_message_unref(message);
        return GST_BUS_DROP;
    }
    static void Handle(GstMessage* message, const RelayHolder& relay)
    {
        const GstMessageType type = GST_MESSAGE_TYPE(message);
        const bool fromPipeline = GST_IS_PIPELINE(GST_MESSAGE_SRC(message));
        if (type == GST_MESSAGE_ASYNC_DONE && fromPipeline) {
            bool start = false;
            {
                std::lock_guard<std::mutex> guard(relay->lock);
                if (relay->render == CDXGraph::RenderState::Opening)
                    EndRender(relay, CDXGraph::RenderState::Ready);
                SeekLanded(relay);
                start = Recheck(relay);
            }
            if (start)
                StartWork(message, relay);
            return;
        }
        // A change that completes at once posts no ASYNC_DONE; a share waits for the duration.
        if ((type == GST_MESSAGE_STATE_CHANGED && fromPipeline) || type == GST_MESSAGE_DURATION_CHANGED) {
            bool start = false;
            {
                std::lock_guard<std::mutex> guard(relay->lock);
                start = Recheck(relay);
            }
            if (start)
                StartWork(message, relay);
            return;
        }
        if (type != GST_MESSAGE_EOS && type != GST_MESSAGE_ERROR)
            return;
        bool start = false;
        std::unique_lock<std::mutex> guard(relay->lock);
        if (type == GST_MESSAGE_EOS) {
            SeekLanded(relay);
        } else {
            // A broken pipeline makes no seek; what waited behind one goes on.
            DropSeeks(relay);
            start = Recheck(relay);
        }
        Notify(message, relay);
        guard.unlock();
        if (start)
            StartWork(message, relay);
    }
    // Under the lock: the end of stream or an error ends a render, or is queued as an
    // event and told to the object when it asked to be.
    static void Notify(GstMessage* message, const RelayHolder& relay)
    {
        const GstMessageType type = GST_MESSAGE_TYPE(message);
        if (relay->render == CDXGraph::RenderState::Opening) {
            CDXGraph::RenderFailure failure;
            failure.kind = CDXGraph::RenderFailure::Kind::NotPlayable;
            EndRender(relay, CDXGraph::RenderState::Failed, failure);
            return;
        }
        if (relay->render == CDXGraph::RenderState::Failed)
            return;  // what a failed render still says
        relay->events.push_back(type == GST_MESSAGE_EOS ? CDXGraph::EC_COMPLETE : CDXGraph::EC_ERRORABORT);
        relay->eventArrived.notify_all();
        if (relay->graph && relay->notify) {
            CDXGraph* graph = relay->graph;
            QMetaObject::invokeMethod(graph, [graph, relay] { graph->DeliverEvent(relay); }, Qt::QueuedConnection);
        }
    }

    // Under the lock. The seek made last has prerolled (or ended in the end of stream).
    static void SeekLanded(const RelayHolder& relay)
    {
        relay->settled = std::max(relay->settled, relay->inFlight);
        relay->inFlight = 0;
    }
    // Under the lock. Seeks not yet made are dropped: a stop forgets the position.
    static void DropSeeks(const RelayHolder& relay)
    {
        if (relay->pending)
            relay->settled = std::max(relay->settled, relay->pending->number);
        relay->pending.reset();
        relay->blocking = false;
        SeekLanded(relay);
    }
    // Under the lock. The pipeline may have settled: a seek that waits for that is tried
    // again by the graph's thread. True when that thread is idle and is to be started
    // (StartWork, after the lock is let go).
    static bool Recheck(const RelayHolder& relay)
    {
        relay->recheck = true;
        if (relay->working || (!relay->pending && relay->jobs.empty()))
            return false;
        relay->working = true;
        return true;
    }
    // Starts the graph's thread on the pipeline that `message` came from.
    static void StartWork(GstMessage* message, const RelayHolder& relay)
    {
        GstObject* top = GST_OBJECT(gst_object_ref(GST_MESSAGE_SRC(message)));
        while (GstObject* parent = gst_object_get_parent(top)) {
            gst_object_unref(top);
            top = parent;
        }
        if (GST_IS_PIPELINE(top)) {
            gst_element_call_async(GST_ELEMENT(top), &Work, new RelayHolder(relay), &FreeHolder);
        } else {  // taken out of its pipeline meanwhile
            std::unique_lock<std::mutex> guard(relay->lock);
            Idle(relay, guard);
        }
        gst_object_unref(top);
    }

    // On the graph's thread: makes the waiting seek if the pipeline can take it now.
    static void TrySeek(GstElement* element, const RelayHolder& relay)
    {
        GstState current = GST_STATE_VOID_PENDING, next = GST_STATE_VOID_PENDING;
        const GstStateChangeReturn change = gst_element_get_state(element, &current, &next, 0);
        std::unique_lock<std::mutex> guard(relay->lock);
        if (!relay->pending)
            return;
        if (change == GST_STATE_CHANGE_ASYNC) {
            relay->blocking = true;  // ASYNC_DONE or the state reached tries again
            return;
        }
        relay->blocking = false;
        if (change == GST_STATE_CHANGE_FAILURE || current < GST_STATE_PAUSED)
            return;
        SeekTarget target = *relay->pending;
        if (target.fraction >= 0) {
            guard.unlock();
            gint64 duration = -1;
            const bool known = gst_element_query_duration(element, GST_FORMAT_TIME, &duration) && duration > 0;
            guard.lock();
            if (!relay->pending || relay->pending->number != target.number || !known)
                return;  // released meanwhile, or DURATION_CHANGED tries again
            target.position = static_cast<gint64>(std::llround(target.fraction * static_cast<double>(duration)));
        }
        relay->pending.reset();
        relay->inFlight = target.number;
        guard.unlock();
        // A flushing seek prerolls again, which ends in ASYNC_DONE.
        const bool made = gst_element_seek(element, 1.0, GST_FORMAT_TIME,
                                           static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
                                           GST_SEEK_TYPE_SET, target.position, GST_SEEK_TYPE_NONE, -1);
        guard.lock();
        if (!made) {  // a settled pipeline refuses only what it cannot seek in
            relay->settled = std::max(relay->settled, target.number);
            if (relay->inFlight == target.number)
                relay->inFlight = 0;
        }
    }

    // The graph's thread: runs the queued jobs in order until none is left or the next
    // must wait for a seek, then frees what ReleaseGraph handed over meanwhile. Only here
    // does anything wait for the file.
    static void Work(GstElement* element, gpointer data)
    {
        const RelayHolder& relay = *static_cast<RelayHolder*>(data);
        std::unique_lock<std::mutex> guard(relay->lock);
        for (;;) {
            if (relay->pending && relay->recheck) {
                relay->recheck = false;
                guard.unlock();
                TrySeek(element, relay);
                guard.lock();
                continue;
            }
            if (relay->pending && relay->blocking) {
                // A stop further on drops the seek anyway: it need not wait for it.
                const bool stopComing = std::any_of(relay->jobs.begin(), relay->jobs.end(), [](const Job& next) {
                    return next.kind == Job::Kind::State && next.state < GST_STATE_PAUSED;
                });
                if (!stopComing)
                    break;
                DropSeeks(relay);
            }
            if (relay->jobs.empty())
                break;
            const Job job = relay->jobs.front();
            relay->jobs.pop_front();
            if (job.kind == Job::Kind::Seek) {
                relay->pending = job.seek;  // the latest one counts
                relay->recheck = true;
                continue;
            }
            guard.unlock();
            if (job.kind == Job::Kind::Open) {
                const CDXGraph::RenderFailure problem = CheckFile(job.path);
                gchar* uri = problem.kind == CDXGraph::RenderFailure::Kind::None
                                 ? gst_filename_to_uri(job.path.c_str(), nullptr)
                                 : nullptr;
                if (uri)
                    g_object_set(element, "uri", uri, nullptr);
                g_free(uri);
                guard.lock();
                if (relay->render == CDXGraph::RenderState::Opening && !uri) {
                    CDXGraph::RenderFailure failure = problem;
                    if (failure.kind == CDXGraph::RenderFailure::Kind::None)
                        failure.kind = CDXGraph::RenderFailure::Kind::NotPlayable;
                    EndRender(relay, CDXGraph::RenderState::Failed, failure);
                }
            } else {
                const GstStateChangeReturn result = gst_element_set_state(element, job.state);
                guard.lock();
                if (result == GST_STATE_CHANGE_FAILURE && relay->render == CDXGraph::RenderState::Opening) {
                    CDXGraph::RenderFailure failure;
                    failure.kind = CDXGraph::RenderFailure::Kind::NotPlayable;
                    EndRender(relay, CDXGraph::RenderState::Failed, failure);
                }
                if (job.state < GST_STATE_PAUSED)
                    DropSeeks(relay);
            }
        }
        Idle(relay, guard);
    }
    // With `guard` holding the lock: the graph's thread is done for now, and frees what
    // ReleaseGraph handed over meanwhile.
    static void Idle(const RelayHolder& relay, std::unique_lock<std::mutex>& guard)
    {
        relay->working = false;
        GstElement* leftPlaybin = std::exchange(relay->leftPlaybin, nullptr);
        GstElement* leftCaps = std::exchange(relay->leftCaps, nullptr);
        guard.unlock();
        if (leftPlaybin) {
            gst_element_set_state(leftPlaybin, GST_STATE_NULL);
            gst_object_unref(leftCaps);
            gst_object_unref(leftPlaybin);
        }
    }
};

CDXGraph::CDXGraph(QObject* parent) : PlaybackGraph(parent), openTimer(new QTimer(this))
{
    openTimer->setSingleShot(true);
    openTimer->setInterval(kOpenTimeoutMs);
    connect(openTimer, &QTimer::timeout, this, &CDXGraph::GiveUpOpening);
}

CDXGraph::~CDXGraph()
{
    ReleaseGraph();
}

bool CDXGraph::HasGraph() const
{
    return playbin != nullptr;
}

bool CDXGraph::CreateGraph()
{
    if (playbin || !InitGStreamer())
        return false;
    GstElement* made = gst_element_factory_make("playbin", nullptr);
    return made && Adopt(GST_ELEMENT(gst_object_ref_sink(made)));
}

bool CDXGraph::AttachGraph(GstElement* element)
{
    ReleaseGraph();
    if (!element)
        return true;
    if (!InitGStreamer() || !IsPlaybin(element))
        return false;
    return Adopt(GST_ELEMENT(gst_object_ref_sink(element)));
}

// Keeps the reference to `element` that the caller took, fitted with our sinks.
bool CDXGraph::Adopt(GstElement* element)
{
    static std::atomic<unsigned long> graphs{0};

    gst_element_set_state(element, GST_STATE_NULL);

    // The scaler keeps the picture's shape: square pixels out, black bars around.
    GError* error = nullptr;
    GstElement* videoSink = gst_parse_bin_from_description(
        "videoconvertscale add-borders=true ! capsfilter name=size caps=video/x-raw,format=BGRx,pixel-aspect-ratio=1/1 "
        "! appsink name=frames sync=true max-buffers=1 drop=true qos=true enable-last-sample=false wait-on-eos=false",
        TRUE, &error);
    GstElement* audioSink = MakeAudioSink();
    if (error)
        g_error_free(error);
    if (!videoSink || !audioSink) {
        for (GstElement* made : {videoSink, audioSink})
            if (made)
                gst_object_unref(gst_object_ref_sink(made));
        gst_object_unref(element);
        return false;
    }

    playbin = element;
    serial = ++graphs;
    relay = std::make_shared<Relay>();
    relay->graph = this;
    requestedState = GST_STATE_NULL;

    videoCaps = gst_bin_get_by_name(GST_BIN(videoSink), "size");
    GstElement* frames = gst_bin_get_by_name(GST_BIN(videoSink), "frames");
    GstAppSinkCallbacks callbacks = {};
    callbacks.new_preroll = &GraphCallbacks::Preroll;
    callbacks.new_sample = &GraphCallbacks::Sample;
    gst_app_sink_set_callbacks(GST_APP_SINK(frames), &callbacks, new GraphCallbacks::RelayHolder(relay),
                               &GraphCallbacks::FreeHolder);
    gst_object_unref(frames);
    g_object_set(playbin, "video-sink", videoSink, "audio-sink", audioSink, nullptr);
    if (GstElement* upright = MakeUprightFilter())
        g_object_set(playbin, "video-filter", upright, nullptr);

    GstBus* bus = gst_element_get_bus(playbin);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);  // an attached graph's own handler goes
    gst_bus_set_sync_handler(bus, &GraphCallbacks::BusMessage, new GraphCallbacks::RelayHolder(relay),
                             &GraphCallbacks::FreeHolder);
    gst_object_unref(bus);
    return true;
}

void CDXGraph::ReleaseGraph()
{
    // A thread still busy with the graph (a file that does not answer) frees it when it
    // is done; otherwise the graph is freed here, which waits for nothing but GStreamer.
    bool handedOver = false;
    if (relay) {
        std::lock_guard<std::mutex> guard(relay->lock);
        relay->graph = nullptr;
        relay->notify = false;
        relay->frame = QImage();
        relay->jobs.clear();
        GraphCallbacks::DropSeeks(relay);
        if (relay->working && playbin) {
            relay->leftPlaybin = playbin;
            relay->leftCaps = videoCaps;
            handedOver = true;
        }
    }
    relay.reset();
    openTimer->stop();
    if (area) {
        area->removeEventFilter(this);
        area->Clear();
    }
    area = nullptr;
    // A graph handed over keeps its bus handler, which drops what the graph still says
    // (a message left on the bus would hold the graph).
    if (playbin && !handedOver) {
        gst_element_set_state(playbin, GST_STATE_NULL);
        GstBus* bus = gst_element_get_bus(playbin);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(videoCaps);
        gst_object_unref(playbin);
    }
    playbin = nullptr;
    videoCaps = nullptr;
    requestedState = GST_STATE_NULL;
    renderStarted = false;
    renderReported = false;
    dumped = false;
}

void CDXGraph::Queue(const Job& job)
{
    bool start = false;
    {
        std::lock_guard<std::mutex> guard(relay->lock);
        Job queued = job;
        if (job.kind == Job::Kind::Seek) {
            queued.seek.number = ++relay->seeksAsked;
            relay->asked = queued.seek;
        } else if (job.kind == Job::Kind::State && job.state < GST_STATE_PAUSED) {
            relay->settled = relay->asked.number;  // the stop will drop what is not made by then
        }
        // While the thumb is dragged only the latest of the waiting seeks matters.
        if (job.kind == Job::Kind::Seek && !relay->jobs.empty() && relay->jobs.back().kind == Job::Kind::Seek)
            relay->jobs.back() = queued;
        else
            relay->jobs.push_back(queued);
        start = !relay->working;
        relay->working = true;
    }
    if (start)
        gst_element_call_async(playbin, &GraphCallbacks::Work, new GraphCallbacks::RelayHolder(relay),
                               &GraphCallbacks::FreeHolder);
}

void CDXGraph::RequestState(int state)
{
    if (!playbin || requestedState == state)
        return;
    requestedState = state;
    Job job;
    job.kind = Job::Kind::State;
    job.state = static_cast<GstState>(state);
    Queue(job);
}

bool CDXGraph::RenderMediaFile(const std::string& path)
{
    if (!playbin || path.empty() || renderStarted)
        return false;
    renderStarted = true;
    {
        std::lock_guard<std::mutex> guard(relay->lock);
        relay->render = RenderState::Opening;
    }
    Job open;
    open.kind = Job::Kind::Open;
    open.path = path;
    Queue(open);
    requestedState = GST_STATE_NULL;
    RequestState(GST_STATE_PAUSED);
    openTimer->start();
    return true;
}

bool CDXGraph::WaitRendered(int timeoutMs)
{
    if (!relay)
        return false;
    bool ready = false;
    {
        std::unique_lock<std::mutex> guard(relay->lock);
        relay->renderEnded.wait_for(guard, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                    [this] { return relay->render != RenderState::Opening; });
        ready = relay->render == RenderState::Ready;
    }
    if (GetRenderState() == RenderState::Opening)
        GiveUpOpening();
    if (ready)
        DumpGraph();
    else if (GetRenderState() == RenderState::Failed)
        RequestState(GST_STATE_NULL);
    return ready;
}

CDXGraph::RenderState CDXGraph::GetRenderState() const
{
    if (!relay)
        return RenderState::None;
    std::lock_guard<std::mutex> guard(relay->lock);
    return relay->render;
}

CDXGraph::RenderFailure CDXGraph::RenderFailureReason() const
{
    if (!relay)
        return {};
    std::lock_guard<std::mutex> guard(relay->lock);
    return relay->failure;
}

bool CDXGraph::HasVideo() const
{
    if (GetRenderState() != RenderState::Ready)
        return false;
    gint videoStreams = 0;
    g_object_get(playbin, "n-video", &videoStreams, nullptr);
    return videoStreams > 0;
}

void CDXGraph::GiveUpOpening()
{
    if (!relay)
        return;
    std::lock_guard<std::mutex> guard(relay->lock);
    if (relay->render != RenderState::Opening)
        return;
    RenderFailure failure;
    failure.kind = RenderFailure::Kind::NoAnswer;
    GraphCallbacks::EndRender(relay, RenderState::Failed, failure);
}

bool CDXGraph::SetDisplayWindow(VideoArea* owner)
{
    if (!playbin)
        return false;
    if (area && area != owner) {
        area->removeEventFilter(this);
        area->Clear();
    }
    area = owner;
    if (owner) {
        owner->installEventFilter(this);
        FitVideoTo(owner->size());
        QImage shown;
        {
            std::lock_guard<std::mutex> guard(relay->lock);
            shown = relay->frame;
        }
        if (shown.isNull())
            owner->Clear();
        else
            owner->SetFrame(shown);
    }
    return true;
}

void CDXGraph::SetEventWindow(QObject* window, int message)
{
    eventWindow = window;
    eventMessage = message;
    if (relay) {
        std::lock_guard<std::mutex> guard(relay->lock);
        relay->notify = window != nullptr;
    }
}

void CDXGraph::RunGraph()
{
    RequestState(GST_STATE_PLAYING);
}

bool CDXGraph::PauseGraph()
{
    if (!playbin)
        return false;
    RequestState(GST_STATE_PAUSED);
    return true;
}

void CDXGraph::StopGraph()
{
    RequestState(GST_STATE_READY);
}

bool CDXGraph::GetDurationSeconds(double& seconds) const
{
    gint64 duration = -1;
    if (!playbin || requestedState < GST_STATE_PAUSED || GetRenderState() == RenderState::Failed ||
        !gst_element_query_duration(playbin, GST_FORMAT_TIME, &duration) || duration < 0)
        return false;
    seconds = static_cast<double>(duration) / GST_SECOND;
    return true;
}

bool CDXGraph::GetPositionSeconds(double& seconds) const
{
    gint64 position = -1;
    if (!playbin || requestedState < GST_STATE_PAUSED || GetRenderState() == RenderState::Failed)
        return false;
    std::optional<SeekTarget> going;
    {
        std::lock_guard<std::mutex> guard(relay->lock);
        if (relay->asked.number > relay->settled)
            going = relay->asked;
    }
    gint64 duration = -1;
    if (going && going->fraction < 0)
        position = going->position;
    else if (going && gst_element_query_duration(playbin, GST_FORMAT_TIME, &duration) && duration > 0)
        position = static_cast<gint64>(std::llround(going->fraction * static_cast<double>(duration)));
    if (position < 0 && (!gst_element_query_position(playbin, GST_FORMAT_TIME, &position) || position < 0))
        return false;
    seconds = static_cast<double>(position) / GST_SECOND;
    return true;
}

bool CDXGraph::SetPositionSeconds(double seconds)
{
    if (!playbin || !std::isfinite(seconds) || seconds < 0 || seconds * GST_SECOND >= 9.2e18)
        return false;
    Job seek;
    seek.kind = Job::Kind::Seek;
    seek.seek.position = static_cast<gint64>(seconds * GST_SECOND);
    Queue(seek);
    return true;
}

bool CDXGraph::SetPositionFraction(double fraction)
{
    if (!playbin || !(fraction >= 0.0 && fraction <= 1.0))
        return false;
    Job seek;
    seek.kind = Job::Kind::Seek;
    seek.seek.fraction = fraction;
    Queue(seek);
    return true;
}

bool CDXGraph::GetEvent(long& code, int timeoutMs)
{
    if (!relay)
        return false;
    std::unique_lock<std::mutex> guard(relay->lock);
    if (!relay->eventArrived.wait_for(guard, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                      [this] { return !relay->events.empty(); }))
        return false;
    code = relay->events.front();
    relay->events.pop_front();
    return true;
}

bool CDXGraph::eventFilter(QObject* watched, QEvent* event)
{
    // Type first: a widget being destroyed still sends events, and is no VideoArea then.
    if (event->type() == QEvent::Resize && watched == area)
        FitVideoTo(area->size());
    return QObject::eventFilter(watched, event);
}

void CDXGraph::DeliverFrame(const std::shared_ptr<Relay>& from)
{
    if (from != relay)
        return;  // a frame of a released graph
    QImage frame;
    {
        std::lock_guard<std::mutex> guard(relay->lock);
        frame = relay->frame;
        relay->framePosted = false;
    }
    if (area && !frame.isNull())
        area->SetFrame(frame);
}

void CDXGraph::DeliverEvent(const std::shared_ptr<Relay>& from)
{
    if (from == relay && eventWindow)
        emit GraphEvent(eventMessage);
}

void CDXGraph::DeliverRendered(const std::shared_ptr<Relay>& from)
{
    if (from != relay || renderReported)
        return;
    const RenderState state = GetRenderState();
    if (state == RenderState::Opening)
        return;
    renderReported = true;
    openTimer->stop();
    const bool ready = state == RenderState::Ready;
    if (ready)
        DumpGraph();
    else
        RequestState(GST_STATE_NULL);
    emit Rendered(ready);
}

// The sink scales to the area, so the GUI thread paints frames without scaling them.
void CDXGraph::FitVideoTo(QSize size)
{
    if (!videoCaps || size.isEmpty())
        return;
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT,
                                        size.width(), "height", G_TYPE_INT, size.height(), "pixel-aspect-ratio",
                                        GST_TYPE_FRACTION, 1, 1, nullptr);
    g_object_set(videoCaps, "caps", caps, nullptr);
    gst_caps_unref(caps);
}

void CDXGraph::DumpGraph()
{
    const char* folder = std::getenv("GST_DEBUG_DUMP_DOT_DIR");
    if (dumped || !playbin || !folder || !*folder)
        return;
    dumped = true;
    gchar* dot = gst_debug_bin_to_dot_data(GST_BIN(playbin), GST_DEBUG_GRAPH_SHOW_ALL);
    std::ofstream(std::string(folder) + "/clipforge-graph-" + std::to_string(::getpid()) + "-" +
                  std::to_string(serial) + ".dot")
        << dot;
    g_free(dot);
}
