#pragma once

#include <QObject>
#include <memory>
#include <string>
#include <vector>

class VideoArea;

// What the preview asks of a playback graph. The graph itself (CDXGraph, over GStreamer)
// lives in a module of its own that is loaded on the first Play, so a window that never
// plays never loads GStreamer. CDXGraph states what each call does.
class PlaybackGraph : public QObject {
    Q_OBJECT

public:
    // Event codes that GetEvent gives.
    static constexpr long EC_COMPLETE = 1;    // the clip played to its end
    static constexpr long EC_USERABORT = 2;   // (not produced; kept for the handler's switch)
    static constexpr long EC_ERRORABORT = 3;  // playback stopped on an error
    // How long a file may take to open and show its first frame before it counts as
    // not answering.
    static constexpr int kOpenTimeoutMs = 10000;

    // Where a render stands.
    enum class RenderState { None, Opening, Ready, Failed };
    // Why a render failed.
    struct RenderFailure {
        enum class Kind {
            None,
            Missing,      // nothing at the path (errorNumber says what stat said)
            NotAFile,     // a folder, named pipe, device or socket (fileType says which)
            Unreadable,   // there, but cannot be opened for reading (errorNumber)
            NotPlayable,  // no installed decoder plays it (not media, unknown codec)
            NoAnswer,     // not opened within kOpenTimeoutMs
        };
        enum class FileType { Other, Folder, Pipe, Device, Socket };
        Kind kind = Kind::None;
        FileType fileType = FileType::Other;
        int errorNumber = 0;
    };

    explicit PlaybackGraph(QObject* parent = nullptr);
    ~PlaybackGraph() override;

    virtual bool CreateGraph() = 0;
    virtual void ReleaseGraph() = 0;
    virtual bool HasGraph() const = 0;
    virtual bool RenderMediaFile(const std::string& path) = 0;
    virtual bool WaitRendered(int timeoutMs = kOpenTimeoutMs) = 0;
    virtual RenderState GetRenderState() const = 0;
    virtual RenderFailure RenderFailureReason() const = 0;
    virtual bool HasVideo() const = 0;
    virtual bool SetDisplayWindow(VideoArea* owner) = 0;
    virtual void SetEventWindow(QObject* window, int message) = 0;
    virtual void RunGraph() = 0;
    virtual bool PauseGraph() = 0;
    virtual void StopGraph() = 0;
    virtual bool GetDurationSeconds(double& seconds) const = 0;
    virtual bool GetPositionSeconds(double& seconds) const = 0;
    virtual bool SetPositionSeconds(double seconds) = 0;
    virtual bool SetPositionFraction(double fraction) = 0;
    virtual bool GetEvent(long& code, int timeoutMs = 0) = 0;

signals:
    // See CDXGraph::SetEventWindow.
    void GraphEvent(int message);
    // The end of a render that RenderMediaFile started: once per render, on this
    // object's thread, through Qt's event queue.
    void Rendered(bool ready);
};

namespace preview {

// The file name of the module that holds the graph.
inline constexpr const char* kGraphModuleName = "libclipforge-gstreamer.so";
// Set to a path, the module is loaded from there and nowhere else.
inline constexpr const char* kGraphModuleVariable = "CLIPFORGE_PREVIEW_MODULE";

// Where the module is looked for, in order: the variable's path when it is set; else
// beside the program, where it is installed (lib/.../clipforge), then where the build
// put it.
std::vector<std::string> GraphModuleCandidates(const std::string& programFolder);

// A new, empty graph from the module, which is loaded on the first call (GUI thread).
// Null when the module cannot be loaded or has no graph, with `problem` saying why; the
// next call tries again.
std::unique_ptr<PlaybackGraph> CreatePlaybackGraph(std::string& problem);
// True once the module has been loaded in this process.
bool GraphModuleLoaded();

}  // namespace preview

// The module's entry point: a new CDXGraph, owned by the caller.
extern "C" PlaybackGraph* clipforge_create_playback_graph();
