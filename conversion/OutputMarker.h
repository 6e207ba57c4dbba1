#pragma once

#include <cstdint>
#include <mutex>
#include <string>

// The note kept beside an output while the engine writes it (by the window for every
// job, by `clipforge-cli --skip-existing`): a hidden file in the output folder
// (".clipforge-<hash>.converting"), locked with flock for as long as the run lives. It is what lets a later run tell apart
//   - a finished output: it has no marker (the marker goes once the engine finished);
//   - the partial output of an interrupted run of ours: the marker is there, unlocked,
//     and records the very file (inode and birth time) that the engine was writing;
//   - an output that another run is writing right now (on this machine or another one
//     over a shared folder): the marker is locked;
//   - anybody else's file: no marker, or one that does not name this file.
// A marker is only ever removed or rewritten while its lock is held.
class OutputMarker {
public:
    enum class Taken {
        Fresh,        // there was none; this run made it
        Interrupted,  // one an interrupted run left; this run holds it now
        Busy,         // another living run holds it
        Foreign,      // something else stands at its name; left alone
        Failed,       // it cannot be made or read (see the error text)
    };

    OutputMarker() = default;
    // Lets go of the lock; the marker stays (Remove takes it away).
    ~OutputMarker();
    OutputMarker(const OutputMarker&) = delete;
    OutputMarker& operator=(const OutputMarker&) = delete;

    // The marker's path for an output path.
    static std::string PathFor(const std::string& outputPath);

    // Takes the marker of `outputPath`, made for `sourcePath`. Only Fresh and Interrupted
    // leave it held.
    Taken Take(const std::string& outputPath, const std::string& sourcePath, std::string& error);
    // After Interrupted: true when the file now at the output path is the one the
    // interrupted run recorded, i.e. its partial output.
    bool HoldsOutput() const;
    // The output is about to be written anew: forget what an earlier run recorded.
    bool Restart(std::string& error);
    // Records the file now at the output path as this run's (the engine writes it).
    // Once; safe from any thread.
    void RecordOutput();
    // Removes the marker: the output is finished, or there is none to look after.
    void Remove();
    // Lets go of the marker, which stays for a later run.
    void Release();

private:
    struct FileId {
        uint64_t inode = 0;
        int64_t bornSeconds = -1;  // -1: the file system does not say
        uint32_t bornNanoseconds = 0;
        bool known = false;
    };
    static bool Identify(const std::string& path, FileId& id);
    bool StillAtPath() const;
    std::string Text(const FileId* recorded) const;
    bool Parse(const std::string& text, const std::string& outputName, FileId& recorded) const;
    void Close();

    mutable std::mutex lock;
    int fd = -1;
    std::string path;
    std::string outputPath;
    std::string sourcePath;
    FileId recorded;  // the output an interrupted run recorded, then the one this run writes
    bool ownRecord = false;
};

