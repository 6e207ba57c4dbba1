#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/CLoadingDialog.h"
#include "base/MediaKinds.h"
#include "sources/FolderLister.h"
#include "sources/MediaInfoBinding.h"
#include "sources/ProbePool.h"

class QWidget;

namespace platform { class IMessages; }

// Adds files to the source list: queues them, shows the loading window, and probes them
// on a pool of worker threads. The probes start at once; 200 ms after the first file was
// queued the owner window is disabled and the GUI thread starts taking the outcomes, in
// the order the files were given: it adds their rows (through sourceProbed) and shows
// their messages, so it stays free to paint meanwhile.
//
// A folder gives the media files inside it, through every folder below: they are listed on
// a thread of their own and join the probes as they are found, behind the files given
// before the folder and ahead of those after it. A file found in a folder that the probe
// finds to be no media of the kinds asked for gets no row; foldersRead counts them.
//
// Lives on the GUI thread. Destroying it drops the queued files and waits for the probes
// under way.
class SourceLoader : public QObject {
    Q_OBJECT
public:
    static constexpr int kPendingFilesPeriodMs = 200;
    // Outcomes are taken at most this often, so that a run of quick probes adds its rows
    // a batch at a time instead of repainting the list after each one.
    static constexpr int kTakePeriodMs = 25;
    static constexpr const char* kNotRegularText = "Not a regular file, so it was not added: ";
    static constexpr const char* kNotRegularManyText = "Not regular files, so they were not added:";

    // `owner` is the main window: the loading window stands beside it, and it is disabled
    // while files are probed. `workerCount` below 1 takes ProbePool::DefaultWorkerCount().
    SourceLoader(QWidget& owner, platform::IMessages& messages, std::string libraryPath, int workerCount = 0);
    ~SourceLoader() override;

    // The files and folders of one add. A FIFO, device or socket is refused with one
    // message for all of them; the rest are queued, or join the load under way. False when
    // nothing was queued.
    bool QueueFiles(const std::vector<std::string>& paths);
    // True from the moment files are queued until the last of them has been taken.
    bool IsLoading() const { return state != State::Idle; }
    CLoadingDialog* LoadingWindow() const { return loadingWindow; }
    // The owner is closing: the files not yet probed are dropped (before the 200 ms are
    // up, every file is). True when the load is over; false while probes are still
    // running (loadingFinished follows their rows).
    bool DropQueued();
    // Keeps the loading window beside the owner when that moves.
    void OwnerMoved();

    // Which files the folders of later adds give.
    void SetKinds(app::MediaKinds chosen) { kinds = chosen; }

    // For tests: the pool that probes.
    sources::ProbePool& Pool() { return *pool; }

signals:
    // A probed file is to be added as a row. Emitted on the GUI thread, in the given order.
    // `addedRoot` is the folder the file was found in; empty for a file added by itself.
    void sourceProbed(const std::string& path, const sources::ProbeFacts& facts, const std::string& addedRoot);
    // A load that read folders has ended: `added` files found in them got rows, `skipped`
    // were not media of the kinds asked for, `unreadable` folders could not be read.
    // Right before loadingFinished.
    void foldersRead(int added, int skipped, int unreadable);
    // The last queued file has been taken and the owner is usable again.
    void loadingFinished();

private:
    enum class State { Idle, Queued, Probing };

    void StartLoading();
    void ProcessPendingFiles();
    void OutcomesReady();
    void TakeOutcomes();
    void FinishLoading();
    void PlaceLoadingWindow();
    void ShowRefused(const std::vector<std::string>& refused);
    void FilesListed(const sources::ListedFiles& listed);
    void ShowProgress();

    QWidget& owner;
    platform::IMessages& messages;
    std::unique_ptr<sources::ProbePool> pool;  // holds the pending files
    QTimer pendingFilesTimer;
    QTimer takeTimer;
    QPointer<CLoadingDialog> loadingWindow;
    int loadingClosedOnce = 0;
    State state = State::Idle;
    bool taking = false;                 // TakeOutcomes is running (a box may be open in it)
    std::atomic<bool> takePosted{false};  // a call of OutcomesReady is on its way
    // Folders: the adds the lister still reads, and what this load has found and skipped.
    app::MediaKinds kinds = app::MediaKinds::All;
    int listingAdds = 0;
    bool readsFolders = false;
    int listed = 0;
    int taken = 0;
    int addedFromFolders = 0;
    int skipped = 0;
    int unreadable = 0;
    std::unique_ptr<sources::FolderLister> lister;  // made before the pool goes, gone first
};
