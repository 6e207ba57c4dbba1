/*
 * Takes a snapshot by choosing a free PNG name, checking that a picture can be made and written
 * there, and starting the engine unattended. The name then stays in a locked set shared with the
 * callback that runs when the engine ends. That callback turns the engine's output into a result,
 * frees the name and posts the result to the taker's thread. The shared state is held by shared
 * pointer, so a callback that comes after the taker is gone still finds it valid, with nowhere
 * left to post.
 */
#include "preview/SnapshotTaker.h"

#include <QMetaObject>
#include <QObject>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "base/AppNames.h"
#include "base/PathServices.h"
#include "conversion/EngineOutputReader.h"
#include "platform/Messages.h"
#include "preview/PlaybackGraph.h"
#include "preview/UnattendedProcess.h"

// The paths that running snapshot engines write, and where their results go.
struct SnapshotTaker::Writing {
    // Guards the three members below: engine-end callbacks use them on other threads while the
    // taker's thread reads, fills or clears them.
    mutable std::mutex lock;
    std::set<std::string> paths;
    SnapshotTaker* taker = nullptr;  // cleared when the taker goes
    QObject* context = nullptr;
};

namespace {

// For example, 75.9 gives "75", while 0.99, -3 and NaN all give "0".
std::string WholeSeconds(double positionSeconds)
{
    // Truncated toward zero; what cannot be a time counts as the start.
    if (!std::isfinite(positionSeconds) || positionSeconds < 1.0)
        return "0";
    // Keeps the cast below within the range of long long; converting a larger double would be
    // undefined. Infinity does not get here, as it already gave "0".
    if (positionSeconds >= 1e15)
        positionSeconds = 1e15;
    return std::to_string(static_cast<long long>(positionSeconds));
}

// Anything there, even a dangling link, makes the name taken.
bool Exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// Follows links, so a link to a folder counts as one.
bool IsFolder(const std::string& path)
{
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Anything but a folder passes, with links followed; a path that cannot be examined does not.
bool IsFile(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// Why no picture can be written in `folder`; empty when one can.
std::string WhyNotWritable(const std::string& folder)
{
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? "the folder " + folder + " does not exist"
                                                   : "the folder " + folder + " cannot be reached: " + std::strerror(errno);
    if (!S_ISDIR(info.st_mode))
        return folder + " is not a folder";
    // Creating an entry in a folder takes both write and search permission. AT_EACCESS tests the
    // effective user and group, the ones that count when a file is really created.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return "the folder " + folder + " cannot be written: " + std::strerror(errno);
    return {};
}

}  // namespace

// Keep the options and their order in step with SnapshotArguments, or the text shown will no
// longer describe the run.
std::string SnapshotParameterText(double positionSeconds, const std::string& previewFile,
                                  const std::string& snapshotPath)
{
    return "-itsoffset -" + WholeSeconds(positionSeconds) + "  -i \"" + previewFile +
           "\" -vcodec png -vframes 1 -an -f rawvideo -vf " + kSnapshotFilter + " \"" + snapshotPath + "\"";
}

std::vector<std::string> SnapshotArguments(double positionSeconds, const std::string& previewFile,
                                           const std::string& snapshotPath)
{
    return {"-itsoffset", "-" + WholeSeconds(positionSeconds),
            "-i",         previewFile,
            "-vcodec",    "png",
            "-vframes",   "1",
            "-an",        "-f",
            "rawvideo",   "-vf",
            kSnapshotFilter, snapshotPath};
}

std::string SnapshotTitle(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    // The folder part goes first, so a dot in a folder name cannot cut the title: "/a.b/clip"
    // gives "clip", and "/videos/trip.day1.avi" gives "trip.day1".
    std::string title = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string::size_type dot = title.rfind('.');
    if (dot != std::string::npos)
        title.erase(dot);
    return title;
}

// The context object belongs to the thread that constructs the taker, and that is where queued
// results are delivered.
SnapshotTaker::SnapshotTaker(platform::IMessages& messages)
    : messages(messages), writing(std::make_shared<Writing>()), context(std::make_unique<QObject>())
{
    writing->taker = this;
    writing->context = context.get();
}

// Taking the lock lets a Post under way on another thread finish first; later ones find no context
// and return.
SnapshotTaker::~SnapshotTaker()
{
    // Results still on their way are dropped with the context they were posted to.
    std::lock_guard<std::mutex> guard(writing->lock);
    writing->taker = nullptr;
    writing->context = nullptr;
}

void SnapshotTaker::SetListener(Listener heard)
{
    listener = std::move(heard);
}

// For failures found before an engine runs. They are queued too, so the listener is not called
// from inside TakeSnapshot.
void SnapshotTaker::Report(const SnapshotResult& result)
{
    std::lock_guard<std::mutex> guard(writing->lock);
    Post(*writing, result);
}

// With `writing`'s lock held, so that the taker cannot go meanwhile.
void SnapshotTaker::Post(Writing& writing, const SnapshotResult& result)
{
    if (!writing.context)
        return;
    SnapshotTaker* taker = writing.taker;
    // With the context as receiver, Qt drops the queued call once the context is destroyed, which
    // keeps the raw taker pointer valid whenever the lambda runs. The listener is looked up at
    // delivery, so one set in the meantime gets the result.
    QMetaObject::invokeMethod(
        writing.context,
        [taker, result] {
            if (taker->listener)
                taker->listener(result);
        },
        Qt::QueuedConnection);
}

// The path is only chosen here, not reserved; TakeSnapshot does that. The folder may already have
// been replaced when an empty title gives false.
bool SnapshotTaker::MakeSnapshotPath(const std::string& previewFile, std::string& snapshotFolder,
                                     std::string& path) const
{
    if (previewFile.empty() || !IsFile(previewFile))
        return false;
    if (!IsFolder(snapshotFolder))
        snapshotFolder = app::GetVideosFolder();
    const std::string title = SnapshotTitle(previewFile);
    if (title.empty())
        return false;

    // A counter straight after a title that ends in a digit would read as part of it
    // (clip1 + 2 = clip12, the name of clip's twelfth): such titles get a dash first.
    const std::string counterAfter =
        title + (std::isdigit(static_cast<unsigned char>(title.back())) ? "-" : "");
    std::lock_guard<std::mutex> guard(writing->lock);
    std::string candidate = app::JoinPath(snapshotFolder, title + ".png");
    // Both tests are needed, since a running engine may not have created its file yet. With
    // clip.png on disk and clip1.png reserved, clip.avi gets clip2.png.
    for (unsigned long n = 1; Exists(candidate) || writing->paths.count(candidate) != 0; ++n)
        candidate = app::JoinPath(snapshotFolder, counterAfter + std::to_string(n) + ".png");
    path = candidate;
    return true;
}

bool SnapshotTaker::TakeSnapshot(const PlaybackGraph* previewGraph, const std::string& previewFile,
                                 std::string& snapshotFolder)
{
    std::string snapshotPath;
    if (!previewGraph || !MakeSnapshotPath(previewFile, snapshotFolder, snapshotPath)) {
        messages.ShowMessage(kNoVideoPlayingText, app::kAppTitle);
        return false;
    }
    std::string enginePath;
    platform::Notices said;
    if (!app::GetDataFilePath(app::DataFile::Engine, enginePath, said)) {
        platform::ShowNotices(messages, said);
        return false;
    }

    SnapshotResult result;
    result.path = snapshotPath;
    // HasVideo means something only once the render is ready; before that, false does not show
    // that the picture is missing.
    if (previewGraph->GetRenderState() == PlaybackGraph::RenderState::Ready && !previewGraph->HasVideo())
        result.reason = previewFile + " has no picture, only sound";
    else
        result.reason = WhyNotWritable(snapshotFolder);
    if (!result.reason.empty()) {
        Report(result);
        return false;
    }

    // Stays 0 when the position is unknown, because GetPositionSeconds then leaves it untouched.
    double position = 0.0;
    previewGraph->GetPositionSeconds(position);
    const std::string workingFolder = app::GetDataFolder();

    // The name is reserved before the engine exists, so no later snapshot can pick it.
    std::shared_ptr<Writing> shared = writing;
    {
        // A quick engine may end before StartUnattended returns; inserting the name after that
        // would leave it reserved for good.
        std::lock_guard<std::mutex> guard(shared->lock);
        shared->paths.insert(snapshotPath);
    }
    const auto release = [shared, snapshotPath] {
        std::lock_guard<std::mutex> guard(shared->lock);
        shared->paths.erase(snapshotPath);
    };
    // On the thread that reaped the engine: its result goes to the taker's thread.
    const auto ended = [shared, release, result](const platform::ProcessEnd& end, const std::string& errors) mutable {
        EngineOutputReader reader;
        reader.Feed(errors);
        const EngineOutcome outcome = reader.Finish(end);
        result.saved = outcome.kind == EngineOutcome::Kind::Converted;
        result.reason = result.saved ? std::string() : outcome.reason;
        // Must come before the guard below: release takes the same non-recursive mutex and would
        // deadlock under it. It also means the name is free before the listener hears the result.
        release();
        std::lock_guard<std::mutex> guard(shared->lock);
        Post(*shared, result);
    };
    if (StartUnattended(enginePath, SnapshotArguments(position, previewFile, snapshotPath), workingFolder,
                        ended) < 0) {
        // Saved at once, as building the message could change errno.
        const int error = errno;
        result.reason = "the engine " + enginePath + " cannot be started: " + std::strerror(error);
        release();
        Report(result);
        return false;
    }
    return true;
}

// Each engine holds one reserved name until its end callback releases it, so the size of the set
// is the count.
int SnapshotTaker::RunningCount() const
{
    std::lock_guard<std::mutex> guard(writing->lock);
    return static_cast<int>(writing->paths.size());
}
