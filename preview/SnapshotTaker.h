#pragma once

#include <memory>
#include <string>
#include <vector>

class CDXGraph;
namespace platform { class IMessages; }

inline constexpr const char* kNoVideoPlayingText = "No video playing. Please select a video and play it.";

// The engine's argument text of a snapshot: the frame at `positionSeconds`, truncated
// to whole seconds, of `previewFile`, as one 320x240 PNG at `snapshotPath`:
//   -itsoffset -75  -i "<previewFile>" -vcodec png -vframes 1 -an -f rawvideo -s 320x240 "<snapshotPath>"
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

// Takes snapshots of the previewed file: each one runs the engine once more, unattended,
// to write the frame at the preview's position as a PNG in the snapshot folder. The main
// window owns one for its whole life and calls it on the GUI thread.
//
// Several snapshots may run at once. The names of those still being written count as
// taken, so two quick snapshots get two names. Engines are not waited for, are reaped
// when they end, and keep running (and finish their picture) when the program exits;
// destroying the taker does not stop them either.
class SnapshotTaker {
public:
    explicit SnapshotTaker(platform::IMessages& messages);
    ~SnapshotTaker();
    SnapshotTaker(const SnapshotTaker&) = delete;
    SnapshotTaker& operator=(const SnapshotTaker&) = delete;

    // Takes a snapshot of `previewFile` at `previewGraph`'s position (0 when the graph
    // cannot tell it). Shows kNoVideoPlayingText when there is no graph or
    // MakeSnapshotPath fails, and the data folder's own messages when the engine cannot
    // be found; then nothing is started. `snapshotFolder` may be replaced as
    // MakeSnapshotPath says. True when an engine was started; whether it writes the
    // picture is not reported.
    bool TakeSnapshot(const CDXGraph* previewGraph, const std::string& previewFile, std::string& snapshotFolder);

    // The next free snapshot path for `previewFile`: <folder>/<title>.png, or
    // <folder>/<title>1.png, <title>2.png, ... when that is taken (a file or folder is
    // there, or a running snapshot writes it). A `snapshotFolder` that is not an
    // existing folder is replaced by the videos folder first (only in memory: the
    // caller saves settings as usual). False when `previewFile` is empty, names no
    // existing file, or has an empty title.
    bool MakeSnapshotPath(const std::string& previewFile, std::string& snapshotFolder, std::string& path) const;

    // How many snapshot engines have not ended yet.
    int RunningCount() const;

private:
    struct Writing;

    platform::IMessages& messages;
    std::shared_ptr<Writing> writing;  // shared with the threads that reap the engines
};
