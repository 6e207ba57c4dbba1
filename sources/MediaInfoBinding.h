#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "platform/Notice.h"
#include "sources/MediaFile.h"

namespace sources {

// What one probe learns about a file.
struct ProbeFacts {
    int32_t width = 0;
    int32_t height = 0;
    bool hasVideo = false;
    bool hasAudio = false;
    bool hasCoverArt = false;
    float durationSeconds = 0.0f;
    std::string durationText;  // hh:mm:ss, cut at the last full stop
    float frameRate = 0.0f;
    int32_t audioSampleRate = 0;
    int32_t audioChannels = 0;
    int32_t audioBitDepth = 0;
    MediaContents contents;
    // Why the file cannot be converted, when the probe can tell already; empty otherwise.
    std::string problem;
};

// The source record of a probed file.
MediaFile SourceRecord(const std::string& path, const ProbeFacts& facts);

// Why `path` cannot be converted, from what the file system and the probe say: "not
// found", "a folder", "an empty file", "cannot be read: <why>", "no audio or video
// stream". Empty when nothing is known against it.
std::string UnconvertibleReason(const std::string& path, const ProbeFacts& facts);

// Receives the facts of a probed file (the source list appends its row here).
using AddSourceFn = std::function<void(const std::string& path, const ProbeFacts& facts)>;

// Binding to libmediainfo's C interface, opened at run time. Entry points are looked up
// by name at each use. One analysis handle serves every file; it is opened and closed
// per file. Failures are kept as notices, in order, for the owner to show or print
// (TakeNotices), or written to `diagnostics` (the lines that go to standard output in
// the GUI).
class CMediaInfoBinding {
public:
    // `libraryPath` is handed to dlopen as is (a soname or a path).
    // `informTrace` receives the full per-file report; null discards it.
    CMediaInfoBinding(std::string libraryPath, std::ostream* informTrace, std::ostream& diagnostics);
    ~CMediaInfoBinding();
    CMediaInfoBinding(const CMediaInfoBinding&) = delete;
    CMediaInfoBinding& operator=(const CMediaInfoBinding&) = delete;

    // The library that is used unless a caller names another: $CLIPFORGE_MEDIAINFO_LIBRARY
    // when set and not empty, else "libmediainfo.so.0".
    static std::string DefaultLibraryPath();

    bool LoadMediaInfo();
    // The library is open and the analysis handle made.
    bool IsLoaded() const { return mediaInfoHandle != nullptr; }
    // Probes one file and hands its facts to addSource. False when the probe failed
    // (already reported); addSource may have been called even then (a failure after it).
    bool ProbeSource(const std::string& path, const AddSourceFn& addSource);
    void ReleaseMediaInfo();
    // What the binding had to say since the last call, oldest first.
    platform::Notices TakeNotices();

private:
    void* Resolve(const char* name) const;

    platform::Notices notices;
    std::string libraryPath;
    std::ostream* informTrace;
    std::ostream& diagnostics;
    void* mediaInfoModule = nullptr;
    void* mediaInfoHandle = nullptr;
};

// Leading decimal integer of a text: leading blanks and a sign allowed, no digits gives 0,
// clamped to the 32-bit range.
int32_t ParseLeadingInt(const std::string& text);
// Keeps what precedes the last full stop; a text without one stays as it is.
std::string CutAtLastFullStop(const std::string& text);

}  // namespace sources
