#include "preview/CDXGraph.h"

#include <QEvent>
#include <QImage>
#include <QMetaObject>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <unistd.h>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include "preview/VideoArea.h"

// What GStreamer's threads share with the object: frames and event notifications are
// posted to `graph` only while it is set, under the lock, so nothing is posted to an
// object that ReleaseGraph has let go of (it clears `graph` first).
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

bool IsPlaybin(GstElement* element)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    if (!factory)
        return false;
    const std::string name = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
    return name == "playbin" || name == "playbin3";
}

// Whether `element` has settled in `target`; a change still under way says no.
bool IsInState(GstElement* element, GstState target)
{
    GstState current = GST_STATE_VOID_PENDING;
    const GstStateChangeReturn result = gst_element_get_state(element, &current, nullptr, 10 * GST_MSECOND);
    return (result == GST_STATE_CHANGE_SUCCESS || result == GST_STATE_CHANGE_NO_PREROLL) && current == target;
}

}  // namespace

// C callbacks of the sinks and the bus; they run on GStreamer's threads. Each
// registration holds its own reference to the relay (freed by FreeHolder).
struct GraphCallbacks {
    using RelayHolder = std::shared_ptr<CDXGraph::Relay>;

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

    // Queues the end of stream and errors as events, tells the object when asked to,
    // and drops every message from the bus.
    static GstBusSyncReply BusMessage(GstBus*, GstMessage* message, gpointer data)
    {
        const GstMessageType type = GST_MESSAGE_TYPE(message);
        if (type != GST_MESSAGE_EOS && type != GST_MESSAGE_ERROR)
            return GST_BUS_DROP;
        const RelayHolder& relay = *static_cast<RelayHolder*>(data);
        std::lock_guard<std::mutex> guard(relay->lock);
        relay->events.push_back(type == GST_MESSAGE_EOS ? CDXGraph::EC_COMPLETE : CDXGraph::EC_ERRORABORT);
        relay->eventArrived.notify_all();
        if (relay->graph && relay->notify) {
            CDXGraph* graph = relay->graph;
            QMetaObject::invokeMethod(graph, [graph, relay] { graph->DeliverEvent(relay); }, Qt::QueuedConnection);
        }
        return GST_BUS_DROP;
    }
};

CDXGraph::CDXGraph(QObject* parent) : QObject(parent) {}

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

    GError* error = nullptr;
    GstElement* videoSink = gst_parse_bin_from_description(
        "videoconvertscale ! capsfilter name=size caps=video/x-raw,format=BGRx "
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

    videoCaps = gst_bin_get_by_name(GST_BIN(videoSink), "size");
    GstElement* frames = gst_bin_get_by_name(GST_BIN(videoSink), "frames");
    GstAppSinkCallbacks callbacks = {};
    callbacks.new_preroll = &GraphCallbacks::Preroll;
    callbacks.new_sample = &GraphCallbacks::Sample;
    gst_app_sink_set_callbacks(GST_APP_SINK(frames), &callbacks, new GraphCallbacks::RelayHolder(relay),
                               &GraphCallbacks::FreeHolder);
    gst_object_unref(frames);
    g_object_set(playbin, "video-sink", videoSink, "audio-sink", audioSink, nullptr);

    GstBus* bus = gst_element_get_bus(playbin);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);  // an attached graph's own handler goes
    gst_bus_set_sync_handler(bus, &GraphCallbacks::BusMessage, new GraphCallbacks::RelayHolder(relay),
                             &GraphCallbacks::FreeHolder);
    gst_object_unref(bus);
    return true;
}

void CDXGraph::ReleaseGraph()
{
    if (relay) {
        std::lock_guard<std::mutex> guard(relay->lock);
        relay->graph = nullptr;
        relay->notify = false;
        relay->frame = QImage();
    }
    relay.reset();
    if (area) {
        area->removeEventFilter(this);
        area->Clear();
    }
    area = nullptr;
    if (playbin) {
        gst_element_set_state(playbin, GST_STATE_NULL);
        GstBus* bus = gst_element_get_bus(playbin);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(videoCaps);
        gst_object_unref(playbin);
    }
    playbin = nullptr;
    videoCaps = nullptr;
}

bool CDXGraph::RenderMediaFile(const std::string& path)
{
    if (!playbin || path.empty())
        return false;
    gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
    if (!uri)
        return false;
    gst_element_set_state(playbin, GST_STATE_NULL);
    g_object_set(playbin, "uri", uri, nullptr);
    g_free(uri);

    // An unplayable file posts an error while the state change stays pending, so the
    // events are watched as well as the state.
    bool ready = false;
    if (gst_element_set_state(playbin, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPrerollTimeoutMs);
        for (;;) {
            {
                std::unique_lock<std::mutex> guard(relay->lock);
                if (relay->eventArrived.wait_for(guard, std::chrono::milliseconds(10),
                                                 [this] { return !relay->events.empty(); }))
                    break;
            }
            const GstStateChangeReturn state = gst_element_get_state(playbin, nullptr, nullptr, 0);
            if (state == GST_STATE_CHANGE_SUCCESS || state == GST_STATE_CHANGE_NO_PREROLL)
                ready = true;
            if (state != GST_STATE_CHANGE_ASYNC || std::chrono::steady_clock::now() >= deadline)
                break;
        }
    }
    if (!ready) {
        gst_element_set_state(playbin, GST_STATE_NULL);
        std::lock_guard<std::mutex> guard(relay->lock);
        relay->events.clear();  // they tell of this failed render only
        return false;
    }
    DumpGraph();
    return true;
}

bool CDXGraph::SetDisplayWindow(VideoArea* owner)
{
    if (!playbin)
        return false;
    gint videoStreams = 0;
    g_object_get(playbin, "n-video", &videoStreams, nullptr);
    if (videoStreams <= 0)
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
        if (!shown.isNull())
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
    if (playbin && !IsInState(playbin, GST_STATE_PLAYING))
        gst_element_set_state(playbin, GST_STATE_PLAYING);
}

bool CDXGraph::PauseGraph()
{
    if (!playbin)
        return false;
    if (IsInState(playbin, GST_STATE_PAUSED))
        return true;
    return gst_element_set_state(playbin, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE;
}

void CDXGraph::StopGraph()
{
    if (playbin && !IsInState(playbin, GST_STATE_READY))
        gst_element_set_state(playbin, GST_STATE_READY);
}

bool CDXGraph::GetDurationSeconds(double& seconds) const
{
    gint64 duration = -1;
    if (!playbin || !gst_element_query_duration(playbin, GST_FORMAT_TIME, &duration) || duration < 0)
        return false;
    seconds = static_cast<double>(duration) / GST_SECOND;
    return true;
}

bool CDXGraph::GetPositionSeconds(double& seconds) const
{
    gint64 position = -1;
    if (!playbin || !gst_element_query_position(playbin, GST_FORMAT_TIME, &position) || position < 0)
        return false;
    seconds = static_cast<double>(position) / GST_SECOND;
    return true;
}

bool CDXGraph::SetPositionSeconds(double seconds)
{
    if (!playbin || !std::isfinite(seconds) || seconds < 0 || seconds * GST_SECOND >= 9.2e18)
        return false;
    const auto position = static_cast<gint64>(seconds * GST_SECOND);
    return gst_element_seek(playbin, 1.0, GST_FORMAT_TIME,
                            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), GST_SEEK_TYPE_SET,
                            position, GST_SEEK_TYPE_NONE, -1);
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

// The sink scales to the area, so the GUI thread paints frames without scaling them.
void CDXGraph::FitVideoTo(QSize size)
{
    if (!videoCaps || size.isEmpty())
        return;
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT,
                                        size.width(), "height", G_TYPE_INT, size.height(), nullptr);
    g_object_set(videoCaps, "caps", caps, nullptr);
    gst_caps_unref(caps);
}

void CDXGraph::DumpGraph() const
{
    const char* folder = std::getenv("GST_DEBUG_DUMP_DOT_DIR");
    if (!folder || !*folder)
        return;
    gchar* dot = gst_debug_bin_to_dot_data(GST_BIN(playbin), GST_DEBUG_GRAPH_SHOW_ALL);
    std::ofstream(std::string(folder) + "/clipforge-graph-" + std::to_string(::getpid()) + "-" +
                  std::to_string(serial) + ".dot")
        << dot;
    g_free(dot);
}
