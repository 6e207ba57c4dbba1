#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/MediaKinds.h"
#include "sources/MediaInfoBinding.h"

namespace sources {

// True when the name's extension (after its last full stop, in any case) is one of the
// media extensions of `kinds`: for video avi mpg mpeg mpe vob m1v m2v mpv mp4 m4v mov qt
// 3gp 3g2 ts m2ts m2t mts tp trp tod wmv asf rm rmvb flv f4v mkv webm dv nut nsv ogv ogm divx
// mxf y4m h264 264 hevc h265 ivf dat mod; for audio mp3 mp2 mp1 mpa m4a m4b aac ac3 eac3 dts
// wma ogg oga opus spx flac wav wave aif aiff aifc ra ram amr awb ape wv mka weba mpc caf au
// tta; both lists for all. Looks at the name only (a folder's files, a watched folder's).
bool HasMediaExtension(const std::string& path, app::MediaKinds kinds);

// Whether a file found in an added folder is kept, from what the probe found: media the
// program can convert, of the kinds asked for (video: a moving picture; audio: sound and
// no moving picture).
bool KeepsFoundFile(const std::string& path, const ProbeFacts& facts, app::MediaKinds kinds);

// Lists the media files in folders, through every folder below them. Symbolic links are
// followed; a folder reached again (the same device and inode: a link cycle, or a link
// to a folder already read) is read once, and a file reached twice is given once. Names
// are taken in byte order, a folder's files and folders as they come in that order.
// Files without a media extension of the kinds asked for, and FIFOs, devices and sockets,
// are skipped without being opened. A folder that cannot be read is skipped and counted.
//
// One scan may walk several folders (one add); what it has seen counts for all of them.
// Not thread-safe: one thread walks.
class FolderScan {
public:
    // Receives the found files a few at a time, in order.
    using BatchFn = std::function<void(std::vector<std::string> files)>;
    static constexpr std::size_t kBatchFiles = 256;

    // `stop` (when given) ends a walk early once it reads true.
    explicit FolderScan(app::MediaKinds kinds, const std::atomic<bool>* stop = nullptr);

    // Walks `root` (a folder). Returns how many files it gave to `batch`.
    std::size_t Walk(const std::string& root, const BatchFn& batch);
    // Walks `root` and returns what it found, in order (for callers that want it whole).
    std::vector<std::string> List(const std::string& root);

    std::size_t Skipped() const { return skipped; }
    std::size_t Unreadable() const { return unreadable; }

private:
    void Read(const std::string& folder, std::vector<std::string>& found, const BatchFn& batch, std::size_t& given);
    bool Stopped() const { return stop && stop->load(); }

    const app::MediaKinds kinds;
    const std::atomic<bool>* stop;
    std::set<std::pair<dev_t, ino_t>> folders;
    std::set<std::pair<dev_t, ino_t>> files;
    std::size_t skipped = 0;
    std::size_t unreadable = 0;
};

// True for a path that is a folder (after following links).
bool IsFolderPath(const std::string& path);

}  // namespace sources
