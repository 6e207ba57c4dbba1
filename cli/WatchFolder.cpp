/*
 * Watches a folder tree with inotify and converts each media file once it has stopped changing.
 * Paths flow one way: FolderTree reports them, Watch keeps them as arrivals until their size and
 * modification time hold still, then a probe sorts media from the rest and a batch converts it.
 * The outcome goes into a JSON record in the output folder, and a source whose stamp still matches
 * its entry is passed over, in later runs too. The record must therefore be loaded before arrivals
 * are judged. One loop drives all this, sleeping in poll until inotify, a stop or the settling
 * time wakes it.
 */
#include "cli/WatchFolder.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <map>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/PathServices.h"
#include "cli/LineText.h"
#include "conversion/JobQueue.h"
#include "profiles/CMediaProfile.h"
#include "sources/FolderScan.h"

namespace cli {
namespace {

using Clock = std::chrono::steady_clock;

// Shares its name with the type that holds Name: lookup before `::` ignores functions, so
// `Shown::Name` still reaches the type.
std::string Shown(const std::string& path) { return ForLine(path, Shown::Name); }

// Paths must pass through Shown before they get here, since a file name may hold a line break or
// control bytes.
void Say(const std::string& line)
{
    std::fprintf(stderr, "clipforge-cli: %s\n", line.c_str());
    std::fflush(stderr);
}

// Without a slash, rfind gives npos and npos + 1 wraps to 0, so the whole string comes back.
std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// "Clip.MP4" gives "mp4"; "README", ".profile" and "clip." give an empty string.
std::string LowerExtension(const std::string& name)
{
    const std::string::size_type dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return std::string();
    std::string extension = name.substr(dot + 1);
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 127 would be where char is signed.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// Hidden files and what downloads and copies write before the file is whole.
bool InTheMaking(const std::string& name)
{
    // An empty name is tested first, so name[0] is looked at only when there is one.
    if (name.empty() || name[0] == '.')
        return true;
    // Only the last extension counts: "film.mp4.part" is held back, and its final rename to
    // "film.mp4" arrives as a new path of its own.
    static const std::set<std::string> partial = {"part", "crdownload", "tmp", "partial", "download"};
    return partial.count(LowerExtension(name)) > 0;
}

// The identity of a file's content as far as the watch cares: a change in either number makes it a
// new file to convert. The default of -1 matches no real file, so a fresh Stamp differs from the
// first one read.
struct Stamp {
    int64_t size = -1;
    int64_t modified = -1;  // nanoseconds since the epoch
    bool operator==(const Stamp& other) const { return size == other.size && modified == other.modified; }
    bool operator!=(const Stamp& other) const { return !(*this == other); }
};

// A path in the record: as text when it is UTF-8, else its bytes in base64 under
// `key` + "Bytes", so that every name the file system allows is found again.
void PutPath(QJsonObject& item, const QString& key, const std::string& path)
{
    const QByteArray bytes = QByteArray::fromStdString(path);
    const QString text = QString::fromUtf8(bytes);
    // Bytes that are not UTF-8 decode to replacement characters and do not survive the way back.
    // "caf" followed by byte E9 comes back with EF BF BD at its end, so it is stored as "Y2Fm6Q=="
    // instead.
    if (text.toUtf8() == bytes)
        item[key] = text;
    else
        item[key + "Bytes"] = QString::fromLatin1(bytes.toBase64());
}

// The reverse of PutPath. With neither key present the result is an empty string, which Read takes
// as an entry without a source.
std::string GetPath(const QJsonObject& item, const QString& key)
{
    if (item.contains(key + "Bytes"))
        return QByteArray::fromBase64(item.value(key + "Bytes").toString().toLatin1()).toStdString();
    return item.value(key).toString().toUtf8().toStdString();
}

// What a watch did with each source, kept in the output folder and rewritten whole
// (through a new file put in its place) after every file.
class WatchRecord {
public:
    struct Entry {
        Stamp stamp;          // of the source when it was taken
        std::string output;   // converted: the file written
        std::string result;   // "converted", "failed" or "skipped" (not media)
        std::string reason;   // failed, skipped: why
    };

    explicit WatchRecord(std::string path) : path(std::move(path)) {}

    // Reads the record; one that cannot be read is put aside under a name of its own
    // and the watch starts a new one.
    void Load()
    {
        // decodeName turns the path's bytes into Qt's form of a file name. A missing file is no
        // error: the record starts empty and writable.
        QFile file(QFile::decodeName(path.c_str()));
        if (!file.exists())
            return;
        std::string problem;
        if (!file.open(QIODevice::ReadOnly)) {
            problem = file.errorString().toStdString();
        } else {
            QJsonParseError error{};
            const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
            if (error.error != QJsonParseError::NoError)
                problem = error.errorString().toStdString();
            else if (!document.isObject() || !document.object().value("files").isArray())
                problem = "it holds no list of files";
            else
                Read(document.object().value("files").toArray());
        }
        if (problem.empty())
            return;
        entries.clear();
        const std::string aside = PutAside();
        Say("the watch record " + Shown(path) + " cannot be read (" + ForLine(problem, Shown::Text) + "); " +
            (aside.empty() ? "it is left as it is and a new one cannot be written over it"
                           : "it is kept as " + Shown(aside) + " and a new record begins"));
        // If the unreadable file could not be moved, Save does nothing for the rest of this run,
        // so that file is not overwritten. Entries are still kept in memory, and finished sources
        // are not repeated within the run.
        writable = !aside.empty();
    }

    // The pointer leads into the map: it survives the adding of other sources, but a Put for the
    // same source changes what it shows.
    const Entry* Find(const std::string& source) const
    {
        const auto found = entries.find(source);
        return found == entries.end() ? nullptr : &found->second;
    }

    // Replaces any earlier entry of the source and saves at once, so a crash costs at most the
    // outcome of files not yet put.
    void Put(const std::string& source, Entry entry)
    {
        entries[source] = std::move(entry);
        Save();
    }

private:
    void Read(const QJsonArray& files)
    {
        // Tolerates damaged items: one that is no object, or has no source, is dropped, and of two
        // with the same source the later wins.
        for (const QJsonValue& value : files) {
            const QJsonObject item = value.toObject();
            Entry entry;
            // toInteger keeps all 64 bits. Nanoseconds since the epoch are about 1.7e18, beyond
            // the 9e15 up to which a double holds every integer, and a rounded stamp would make
            // each file look changed. A missing number becomes -1, which matches no file, so the
            // source is converted again.
            entry.stamp.size = item.value("size").toInteger(-1);
            entry.stamp.modified = item.value("modified").toInteger(-1);
            entry.output = GetPath(item, "output");
            entry.result = item.value("result").toString().toStdString();
            entry.reason = item.value("reason").toString().toStdString();
            const std::string source = GetPath(item, "source");
            if (!source.empty())
                entries[source] = std::move(entry);
        }
    }

    // The damaged record's new name, never one that is taken; empty when it cannot move.
    std::string PutAside() const
    {
        // The names tried are path.damaged for n = 0, then path.damaged.1, path.damaged.2 and so
        // on.
        return app::MoveAside(path, [&](int n) { return path + ".damaged" + (n == 0 ? std::string() : "." + std::to_string(n)); });
    }

    void Save()
    {
        if (!writable)
            return;
        QJsonArray files;
        for (const auto& [source, entry] : entries) {
            QJsonObject item;
            PutPath(item, "source", source);
            item["size"] = static_cast<qint64>(entry.stamp.size);
            item["modified"] = static_cast<qint64>(entry.stamp.modified);
            item["result"] = QString::fromStdString(entry.result);
            if (!entry.output.empty())
                PutPath(item, "output", entry.output);
            if (!entry.reason.empty())
                item["reason"] = QString::fromStdString(entry.reason);
            files.append(item);
        }
        QJsonObject document;
        document["files"] = files;
        // QSaveFile writes to a temporary file and commit() renames it over the record, so a
        // failure on the way leaves the old record whole. The failure is only reported: the
        // entries stay in memory and the next Put writes them all again.
        QSaveFile file(QFile::decodeName(path.c_str()));
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(document).toJson()) < 0 || !file.commit())
            Say("the watch record " + Shown(path) + " cannot be written: " +
                ForLine(file.errorString().toStdString(), Shown::Text));
    }

    std::string path;
    std::map<std::string, Entry> entries;  // by source path
    bool writable = true;
};

// The watched folder and the folders below it, through inotify. Links to folders are
// not followed (so a cycle of them is no trouble); the output folder, when it lies
// inside, and hidden folders are left out.
class FolderTree {
public:
    FolderTree(std::string root, std::string outputFolder)
        : root(std::move(root)), outputFolder(std::move(outputFolder)),
          fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
    }
    ~FolderTree()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FolderTree(const FolderTree&) = delete;
    FolderTree& operator=(const FolderTree&) = delete;

    int Descriptor() const { return fd; }

    // Watches `folder` and every folder below it; `files` gets the files found there.
    void Add(const std::string& folder, std::vector<std::string>& files)
    {
        // Compared as text, so both paths must be spelled the same way for the output folder to be
        // left out.
        if (folder == outputFolder)
            return;
        // The watch is set before the folder is listed. A file made in between is then reported
        // twice, which Consider absorbs; in the other order it could be missed. IN_ATTRIB brings
        // in changes of the modification time alone.
        const int wd = ::inotify_add_watch(fd, folder.c_str(),
                                           IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_ATTRIB |
                                               IN_ONLYDIR | IN_DONT_FOLLOW);
        if (wd < 0) {
            Say("cannot watch " + Shown(folder) + ": " + std::strerror(errno));
            return;
        }
        // inotify gives the same number for a folder already watched, so adding it again after a
        // rename or an overflow just puts its current path here.
        folders[wd] = folder;
        DIR* listing = ::opendir(folder.c_str());
        if (listing == nullptr)
            return;
        std::vector<std::string> below;
        while (const dirent* item = ::readdir(listing)) {
            const std::string name = item->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + "/" + name;
            struct stat info;
            // lstat does not follow links, so a link to a folder lands among the files; Settled
            // drops it later as not a regular file.
            if (::lstat(path.c_str(), &info) != 0)
                continue;
            if (S_ISDIR(info.st_mode)) {
                if (name[0] != '.')
                    below.push_back(path);
            } else {
                files.push_back(path);
            }
        }
        ::closedir(listing);
        std::sort(below.begin(), below.end());
        for (const std::string& path : below)
            Add(path, files);
    }

    // Takes what inotify said: `files` gets the files that were written, made or moved
    // in, with those of any new folder. After an overflow, everything is looked at again.
    void Read(std::vector<std::string>& files)
    {
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            // Zero or less ends the reading; an empty queue gives -1 with EAGAIN.
            if (n <= 0)
                return;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Events vary in length: a 16-byte header with a name field of 16 bytes moves `at`
                // by 32. It moves before any `continue`, or the loop would meet the same event
                // forever.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                // Must come before the lookup: an overflow belongs to no folder and carries the
                // watch number -1.
                if (event->mask & IN_Q_OVERFLOW) {
                    Add(root, files);
                    continue;
                }
                const auto folder = folders.find(event->wd);
                if (folder == folders.end())
                    continue;
                // The kernel has already removed this watch, for instance because the folder was
                // deleted, so only the map entry is left to drop.
                if (event->mask & IN_IGNORED) {
                    folders.erase(folder);
                    continue;
                }
                // An event without a name concerns the watched folder itself, not something in it.
                if (event->len == 0)
                    continue;
                const std::string name = event->name;
                const std::string path = folder->second + "/" + name;
                if (!(event->mask & IN_ISDIR))
                    files.push_back(path);
                else if ((event->mask & (IN_CREATE | IN_MOVED_TO)) && name[0] != '.')
                    Add(path, files);
            }
        }
    }

private:
    std::string root;
    std::string outputFolder;
    int fd;
    std::map<int, std::string> folders;  // by watch
};

// A file seen in the tree, waiting to come to rest.
struct Arrival {
    Stamp stamp;
    Clock::time_point since;  // the stamp is the same from then on
};

class Watch {
public:
    Watch(const WatchOptions& options, const CMediaProfile& profile, const WatchProbeFn& probe, StopSignals& stop)
        : options(options), profile(profile), probe(probe), stop(stop),
          record(app::JoinPath(options.outputFolder, kWatchRecordName)),
          tree(options.folder, options.outputFolder), wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
          settle(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.settleSeconds)))
    {
    }
    ~Watch()
    {
        // Unhooked before the close: the handler holds the descriptor's number, and a late stop
        // could otherwise write to whatever file had been given that number since.
        stop.OnStop(nullptr);
        if (wake >= 0)
            ::close(wake);
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // Returns false only when inotify or the eventfd could not be set up; a watch ended by a stop
    // returns true.
    bool Run()
    {
        if (tree.Descriptor() < 0 || wake < 0) {
            Say(std::string("cannot watch folders: ") + std::strerror(errno));
            return false;
        }
        record.Load();
        std::vector<std::string> found;
        // The first listing goes through the same waiting as later arrivals, so files already
        // there are also left until they hold still.
        tree.Add(options.folder, found);
        Consider(found);
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", options.settleSeconds);
        Say("watching " + Shown(options.folder) + " (a file is taken once it stays unchanged for " + seconds +
            " s); the record is " + Shown(app::JoinPath(options.outputFolder, kWatchRecordName)));
        for (;;) {
            // Each batch and probe hooks the stop for itself; between them it wakes us.
            const int fd = wake;
            // Hooked anew on each round, since Take's probe and batch replace the handler. The
            // hook precedes the Stopped() check, so a stop falling between the two still leaves
            // the eventfd readable and Wait returns at once.
            stop.OnStop([fd] {
                const uint64_t one = 1;
                (void)!::write(fd, &one, sizeof one);
            });
            if (stop.Stopped())
                break;
            Clock::time_point next = Clock::time_point::max();
            std::vector<std::string> ready = Settled(Clock::now(), next);
            if (!ready.empty()) {
                // After a batch the loop starts over without waiting. Changes made meanwhile are
                // queued in the kernel and are read once nothing is ready.
                Take(ready);
                continue;
            }
            Wait(next);
            std::vector<std::string> changed;
            // Safe to call after a mere timeout, as the read does not block.
            tree.Read(changed);
            Consider(changed);
        }
        Say("stopped watching " + Shown(options.folder));
        return true;
    }

private:
    void Consider(const std::vector<std::string>& paths)
    {
        for (const std::string& path : paths)
            if (!InTheMaking(NameOf(path)))
                arrivals.try_emplace(path, Arrival{});
    }

    // The files that came to rest, in name order; `next`: when the next one may.
    std::vector<std::string> Settled(Clock::time_point now, Clock::time_point& next)
    {
        std::vector<std::string> ready;
        for (auto it = arrivals.begin(); it != arrivals.end();) {
            Stamp stamp;
            struct stat info;
            // stat follows links, so a link to a regular file is taken. Files that have vanished
            // are dropped here, which is why deletions need no inotify event.
            if (::stat(it->first.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
                !SourceStamp(it->first, stamp.size, stamp.modified)) {
                it = arrivals.erase(it);
                continue;
            }
            // Done before, and unchanged since: nothing to do, however it went.
            const WatchRecord::Entry* done = record.Find(it->first);
            // This also keeps failed sources from being tried in a loop; touching or rewriting the
            // file changes its stamp and gives it another chance.
            if (done != nullptr && done->stamp == stamp) {
                it = arrivals.erase(it);
                continue;
            }
            Arrival& arrival = it->second;
            if (arrival.stamp != stamp) {
                arrival = {stamp, now};
            } else if (now - arrival.since >= settle) {
                ready.push_back(it->first);
                it = arrivals.erase(it);
                continue;
            }
            // Reached only by files still waiting, so `next` ends up as the earliest moment one of
            // them could be ready, or stays at max when none waits.
            next = std::min(next, arrival.since + settle);
            ++it;
        }
        return ready;
    }

    // Converts what came to rest; what is no media is recorded as skipped.
    void Take(const std::vector<std::string>& ready)
    {
        std::vector<std::string> probed;
        for (const std::string& path : ready) {
            // The extension test comes first so that the probe is run only on files that could be
            // media.
            if (sources::HasMediaExtension(path, app::MediaKinds::All))
                probed.push_back(path);
            else
                Skip(path, "not a media file");
        }
        if (probed.empty())
            return;
        std::vector<MediaFile> media;
        std::vector<std::string> notMedia;
        probe(probed, media, notMedia, stop);
        for (const std::string& path : notMedia)
            Skip(path, "no audio or video in it");
        if (media.empty() || stop.Stopped())
            return;
        // Stamps are read before converting. If a source changes during the batch, its entry keeps
        // the old stamp, and the event for that change finds a mismatch and has it converted
        // again.
        std::map<std::string, Stamp> stamps;
        for (const MediaFile& source : media) {
            Say("converting " + Shown(source.sourcePath));
            SourceStamp(source.sourcePath, stamps[source.sourcePath].size, stamps[source.sourcePath].modified);
        }
        // A copy, because `ended` is set for this batch alone. It captures `stamps` by reference,
        // so it must not be called once Take has returned.
        BatchOptions batch = options.batch;
        batch.ended = [&](const QueuedJob& job) {
            WatchRecord::Entry entry;
            entry.stamp = stamps[job.source.sourcePath];
            if (job.state == QueuedJob::State::Converted || job.state == QueuedJob::State::Warned) {
                entry.result = "converted";
                // The path the engine reports wins over the planned one, which serves when the
                // engine gives none.
                entry.output = job.engine.outputPath.empty() ? job.outputPath : job.engine.outputPath;
            } else if (job.state == QueuedJob::State::Failed) {
                entry.result = "failed";
                entry.reason = job.engine.failureReason.empty() ? job.reason : job.engine.failureReason;
            } else {
                // Stopped: taken again next time; the partial file it wrote in this run goes.
                if (!job.neverTried && !job.engine.outputPath.empty() && ::unlink(job.engine.outputPath.c_str()) == 0)
                    Say("removed the partial output " + Shown(job.engine.outputPath));
                return;
            }
            record.Put(job.source.sourcePath, entry);
        };
        ConvertBatch(media, static_cast<int>(media.size()), 0, profile, options.outputFolder, batch, stop);
    }

    // The entry holds the stamp, so the file is passed over until it changes, and the reason is
    // said once and not at every start.
    void Skip(const std::string& path, const std::string& why)
    {
        Say("skipped, " + why + ": " + Shown(path));
        WatchRecord::Entry entry;
        SourceStamp(path, entry.stamp.size, entry.stamp.modified);
        entry.result = "skipped";
        entry.reason = why;
        record.Put(path, entry);
    }

    // Until inotify or a stop says something, or `until`.
    void Wait(Clock::time_point until)
    {
        int timeout = -1;
        if (until != Clock::time_point::max()) {
            // Rounded up: 0.4 ms left becomes 1 ms, where rounding down would give 0 and spin
            // until the time came.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
            // The cap of 1000 ms means waiting files are looked at about once a second even when
            // no event comes. With nothing waiting the timeout stays -1 and poll sleeps until a
            // descriptor is readable.
            timeout = static_cast<int>(std::clamp<long long>(left, 0, 1000));
        }
        pollfd fds[2] = {{tree.Descriptor(), POLLIN, 0}, {wake, POLLIN, 0}};
        ::poll(fds, 2, timeout);
    }

    // The four references belong to the caller and must outlive the Watch.
    const WatchOptions& options;
    const CMediaProfile& profile;
    const WatchProbeFn& probe;
    StopSignals& stop;
    WatchRecord record;
    FolderTree tree;
    // An eventfd that is written by a stop and never read, so it stays readable from then on.
    int wake;
    Clock::duration settle;
    std::map<std::string, Arrival> arrivals;  // by path
};

}  // namespace

// Blocks until a stop arrives. The Watch lives only for this call, so its references to the
// arguments stay valid and its descriptors are closed on return.
bool WatchFolder(const WatchOptions& options, const CMediaProfile& profile, const WatchProbeFn& probe,
                 StopSignals& stop)
{
    Watch watch(options, profile, probe, stop);
    return watch.Run();
}

}  // namespace cli
