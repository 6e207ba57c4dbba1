#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QLockFile>
#include <QObject>
#include <QTimer>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "conversion/JobQueue.h"

// The batch as it is saved while it runs, so that a crash, a kill or a power loss does
// not lose it: $XDG_STATE_HOME/Brevonix Clipforge/queue.json (~/.local/state when
// unset), written whole or not at all.

enum class QueueRead {
    None,      // there is no saved batch
    Loaded,    // `saved` holds it
    Broken,    // it is cut short or damaged as a whole; `reason` says why and nothing was taken from it
    Unusable,  // a batch of a newer version, or a file that cannot be read: `reason` says why; to be kept
};

// A job of a saved batch that could not be read, and was left out of it.
struct DroppedJob {
    int place = 0;       // its place in the file, from 1
    std::string source;  // its source's path, when that much could be read
    std::string reason;
};

struct SavedQueue {
    std::vector<QueuedJob> jobs;
    bool paused = false;
    std::vector<DroppedJob> dropped;  // the jobs left out, in file order

    // Jobs that had not ended: what a next start offers to continue.
    size_t Unfinished() const;
};

// The jobs left out, each with its place, source and reason, for a sentence of the
// caller's; empty when none was.
std::string DroppedText(const std::vector<DroppedJob>& dropped);

// One step of the queue file's upgrade chain: turns the root object of a saved batch of
// one version into that of the next (the step of version N is the N-th, from 1), so that
// the reader of a version reads the one before it with one step more. False, with the
// reason, when it cannot.
using QueueFileStep = bool (*)(QJsonObject& root, std::string& reason);
// The chain as it stands; the version written is the one it leads to.
inline constexpr std::array<QueueFileStep, 0> kQueueFileSteps{};

inline constexpr const char* kQueueFileFormat = "clipforge-queue";
inline constexpr int kQueueFileVersion = 1 + static_cast<int>(kQueueFileSteps.size());
inline constexpr qint64 kMaxQueueFileBytes = 64 << 20;

// Brings `root` (a saved batch's root object, of the version it names) to the version that
// `steps` lead to, one step per version. Unusable, with the reason, when its version is
// newer than that, is no version at all, or a step fails: the file is then to be kept.
QueueRead UpgradeQueueObject(QJsonObject& root, const QueueFileStep* steps, size_t count, std::string& reason);

std::string QueueFilePath();
QByteArray QueueText(const std::vector<QueuedJob>& jobs, bool paused);

// Reads the file job by job, through the upgrade chain: a file cut short or not parseable
// is Broken; a job that cannot be read is left out (SavedQueue::dropped), and only when
// every job is left out is the batch Broken.
QueueRead ReadQueueFile(const std::string& path, SavedQueue& saved, std::string& reason);
// Moves a saved batch that is not used out of the way of the next one, to the first free
// name of "queue.json.unused", "queue.json.unused(1)", ... beside it. The name it got, or
// empty when it could not be moved.
std::string KeepAside(const std::string& path);
// Replaces the file at once (QSaveFile), making its folder when missing.
bool WriteQueueFile(const std::string& path, const QByteArray& text, std::string& error);

// Keeps the saved batch up to date with a running JobQueue: every change of a job's
// state is written at once, progress at most every kProgressMs. It holds a lock beside
// the file (queue.json.lock) from Lock until it is gone, so that the same saved batch is
// never run by two programs at once; a lock left by a process that died is taken over.
class QueueStore : public QObject {
    Q_OBJECT
public:
    static constexpr int kProgressMs = 250;

    explicit QueueStore(std::string path);
    ~QueueStore() override;

    // False when another living program holds the batch, or a lock that names another
    // machine (see HolderElsewhere).
    bool Lock();
    // After Lock failed: the machine and process that the lock names, when that machine
    // is not this one (QLockFile cannot tell whether that process lives). Empty when a
    // program on this machine holds it.
    std::string HolderElsewhere() const;
    // Takes over a lock that names another machine: only when no other Clipforge runs on
    // this one, which could be the lock's holder under another name. False when it
    // cannot (`reason` says why).
    bool TakeOver(std::string& reason);
    bool IsLocked() const { return lock && lock->isLocked(); }
    // Follows `queue` until Forget; saves it now.
    void Follow(JobQueue& queue);
    void Save();
    // The batch is over: its file goes (the lock stays until the store goes).
    void Forget();
    // Drops the saved batch without running it.
    void Remove();
    const std::string& Path() const { return path; }
    const std::string& LastError() const { return lastError; }

private:
    void SaveProgress();

    std::string path;
    std::unique_ptr<QLockFile> lock;
    JobQueue* queue = nullptr;
    QElapsedTimer sinceSave;
    QTimer progressTimer;
    std::string lastError;
    std::vector<QMetaObject::Connection> connections;
};
