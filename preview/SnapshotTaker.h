#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class PlaybackGraph;
class QObject;
namespace platform { class IMessages; }

inline constexpr const char* kNoVideoPlayingText = "No video playing. Please select a video and play it.";

// Scales the frame to fit 320x240 with the picture's own shape: square pixels first (an
// anamorphic source shows as it plays), then as large as fits, so 4:3 gives 320x240
// and 16:9 gives 320x180.
inline constexpr const char* kSnapshotFilter =
    "scale=iw*sar:ih,setsar=1,scale=320:240:force_original_aspect_ratio=decrease";

// The engine's argument text of a snapshot: the frame at `positionSeconds`, truncated
// to whole seconds, of `previewFile`, as one PNG of at most 320x240 at `snapshotPath`:
//   -itsoffset -75  -i "<previewFile>" -vcodec png -vframes 1 -an -f rawvideo -vf <kSnapshotFilter> "<snapshotPath>"
// A position below one second (or negative) gives "-itsoffset -0". For showing and
// logging; the engine is started with SnapshotArguments.
std::string SnapshotParameterText(double positionSeconds, const std::string& previewFile,
                                  const std::string& snapshotPath);
// The same run as an argument vector (no quoting: the paths are single arguments).
std::vector<std::string> SnapshotArguments(double positionSeconds, const std::string& previewFile,
                                           const std::string& snapshotPath);
// The file title of `path`: the name after its last '/', cut before its last dot.
// Empty for "", "/videos/" or ".avi".
std::string SnapshotTitle(const std::string& path);

// How a snapshot ended: the picture saved at `path`, or not, and why not in plain words
// (for a line such as "Snapshot not saved: <reason>").
struct SnapshotResult {
    bool saved = false;
    std::string path;
    std::string reason;
};

// Takes snapshots of the previewed file: each one runs the engine once more, unattended,
// to write the frame at the preview's position as a PNG in the snapshot folder. The main
// window owns one for its whole life and calls it on the GUI thread.
//
// Several snapshots may run at once. The names of those still being written count as
// taken, so two quick snapshots get two names. Engines are not waited for and are
// reaped when they end; destroying the taker does not stop them. Each snapshot that
// gets as far as a path ends with one SnapshotResult for the listener, on the taker's
// thread through Qt's event queue: saved, or why not (a folder that cannot be written,
// a file without a picture, the engine's own reason). None arrives after the taker is
// destroyed.
class SnapshotTaker {
public:
    using Listener = std::function<void(const SnapshotResult&)>;

    explicit SnapshotTaker(platform::IMessages& messages);
    ~SnapshotTaker();
    SnapshotTaker(const SnapshotTaker&) = delete;
    SnapshotTaker& operator=(const SnapshotTaker&) = delete;

    // Who hears how each snapshot ended.
    void SetListener(Listener listener);

    // Takes a snapshot of `previewFile` at `previewGraph`'s position (0 when the graph
    // cannot tell it). Shows kNoVideoPlayingText when there is no graph or
    // MakeSnapshotPath fails, and the data folder's own messages when the engine cannot
    // be found; then nothing is started and no result follows. `snapshotFolder` may be
    // replaced as MakeSnapshotPath says. No engine is started either, but a result says
    // why, when the folder cannot be written or the rendered file has no picture. True
    // when an engine was started; its result follows when it ends.
    bool TakeSnapshot(const PlaybackGraph* previewGraph, const std::string& previewFile, std::string& snapshotFolder);

    // The next free snapshot path for `previewFile`: <folder>/<title>.png, or
    // <folder>/<title>1.png, <title>2.png, ... when that is taken (a file or folder is
    // there, or a running snapshot writes it); a title that ends in a digit takes a dash
    // before the counter (clip1-1.png, clip1-2.png). A `snapshotFolder` that is not an
    // existing folder is replaced by the videos folder first (only in memory: the
    // caller saves settings as usual). False when `previewFile` is empty, names no
    // existing file, or has an empty title.
    bool MakeSnapshotPath(const std::string& previewFile, std::string& snapshotFolder, std::string& path) const;

    // How many snapshot engines have not ended yet.
    int RunningCount() const;

private:
    struct Writing;

    void Report(const SnapshotResult& result);
    static void Post(Writing& writing, const SnapshotResult& result);

    platform::IMessages& messages;
    std::shared_ptr<Writing> writing;  // shared with the threads that reap the engines
    std::unique_ptr<QObject> context;  // results are posted to it; gone with the taker
    Listener listener;
};
