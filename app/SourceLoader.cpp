#include "app/SourceLoader.h"

#include <QWidget>
#include <algorithm>
#include <iostream>
#include <utility>

#include "platform/Messages.h"
#include "sources/FolderScan.h"

SourceLoader::SourceLoader(QWidget& owner, platform::IMessages& messages, std::string libraryPath, int workerCount)
    : owner(owner), messages(messages)
{
    // Runs on a worker: only posts, and only when no call is on its way already.
    pool = std::make_unique<sources::ProbePool>(std::move(libraryPath), workerCount, std::cout, [this] {
        if (!takePosted.exchange(true))
            QMetaObject::invokeMethod(this, &SourceLoader::OutcomesReady, Qt::QueuedConnection);
    });
    pendingFilesTimer.setInterval(kPendingFilesPeriodMs);
    pendingFilesTimer.setSingleShot(true);
    connect(&pendingFilesTimer, &QTimer::timeout, this, &SourceLoader::ProcessPendingFiles);
    takeTimer.setInterval(kTakePeriodMs);
    takeTimer.setSingleShot(true);
    connect(&takeTimer, &QTimer::timeout, this, &SourceLoader::TakeOutcomes);
    // Runs on the lister's thread: only posts.
    lister = std::make_unique<sources::FolderLister>([this](sources::ListedFiles files) {
        QMetaObject::invokeMethod(
            this, [this, files = std::move(files)] { FilesListed(files); }, Qt::QueuedConnection);
    });
}

SourceLoader::~SourceLoader()
{
    lister.reset();
    // Joins the workers before anything they post to could go.
    pool.reset();
}

bool SourceLoader::QueueFiles(const std::vector<std::string>& paths)
{
    std::vector<std::string> accepted, refused;
    for (const std::string& path : paths)
        (sources::IsSpecialFile(path) ? refused : accepted).push_back(path);
    if (!refused.empty())
        ShowRefused(refused);
    if (accepted.empty())
        return false;
    // Files added during a load join it, behind the files before them. Probing starts
    // at once; the outcomes wait for the timer. Behind a folder still being read, and
    // with folders of their own, they go through the lister, which keeps the order.
    if (listingAdds > 0 || std::any_of(accepted.begin(), accepted.end(), sources::IsFolderPath)) {
        ++listingAdds;
        readsFolders = true;
        lister->Queue(accepted, kinds);
    } else {
        pool->Add(accepted);
        listed += static_cast<int>(accepted.size());
    }
    if (state == State::Idle)
        StartLoading();
    return true;
}

void SourceLoader::ShowRefused(const std::vector<std::string>& refused)
{
    std::string text;
    if (refused.size() == 1) {
        text = kNotRegularText + refused.front();
    } else {
        text = kNotRegularManyText;
        for (const std::string& path : refused)
            text += "\n" + path;
    }
    messages.ShowMessage(text, "");
}

void SourceLoader::FilesListed(const sources::ListedFiles& files)
{
    if (files.generation != lister->Generation() || state == State::Idle)
        return;
    if (files.addDone) {
        --listingAdds;
        skipped += static_cast<int>(files.skipped);
        unreadable += static_cast<int>(files.unreadable);
        // The last outcomes may all have been taken already.
        TakeOutcomes();
    } else {
        pool->Add(files.files, files.root);
        listed += static_cast<int>(files.files.size());
    }
    ShowProgress();
}

void SourceLoader::ShowProgress()
{
    if (loadingWindow && readsFolders)
        loadingWindow->ShowProgress(taken, listed, listingAdds > 0);
}

void SourceLoader::StartLoading()
{
    state = State::Queued;
    owner.setAcceptDrops(false);
    pendingFilesTimer.start();
    loadingWindow = new CLoadingDialog(&owner);
    PlaceLoadingWindow();
    loadingWindow->show();
}

void SourceLoader::PlaceLoadingWindow()
{
    loadingWindow->move(owner.frameGeometry().topLeft() + QPoint(150, 150));
}

void SourceLoader::OwnerMoved()
{
    if (loadingWindow && loadingClosedOnce == 0) {
        PlaceLoadingWindow();
        loadingWindow->show();
    }
}

void SourceLoader::ProcessPendingFiles()
{
    state = State::Probing;
    owner.setEnabled(false);
    TakeOutcomes();
}

void SourceLoader::OutcomesReady()
{
    takePosted = false;
    if (!takeTimer.isActive())
        takeTimer.start();
}

void SourceLoader::TakeOutcomes()
{
    // A message box below runs the event loop, and with it this again: the outer call
    // takes what comes meanwhile, so rows and boxes keep the given order.
    if (taking || state != State::Probing)
        return;
    taking = true;
    while (std::optional<sources::ProbeOutcome> outcome = pool->TakeNext()) {
        // As the probe would have told it on this thread: the row first (a failure to
        // close the file comes after it), then the boxes, then the lines for stdout.
        ++taken;
        if (outcome->notRegular)
            ShowRefused({outcome->path});
        // Found in a folder and no media of the kinds asked for: counted, not listed.
        const bool kept = outcome->addedRoot.empty() || sources::KeepsFoundFile(outcome->path, outcome->facts, kinds);
        if (!kept)
            ++skipped;
        if (outcome->described && kept) {
            addedFromFolders += outcome->addedRoot.empty() ? 0 : 1;
            emit sourceProbed(outcome->path, outcome->facts, outcome->addedRoot);
        }
        platform::ShowNotices(messages, outcome->messages);
        if (!outcome->diagnostics.empty()) {
            std::cout << outcome->diagnostics;
            std::cout.flush();
        }
    }
    taking = false;
    ShowProgress();
    if (state == State::Probing && pool->Outstanding() == 0 && listingAdds == 0)
        FinishLoading();
}

bool SourceLoader::DropQueued()
{
    lister->Cancel();
    listingAdds = 0;
    if (state == State::Queued) {
        // Nothing has been shown of this load yet: none of it is added.
        pendingFilesTimer.stop();
        pool->DropAll();
        FinishLoading();
    } else if (state == State::Probing) {
        pool->DropQueued();
        if (!taking && pool->Outstanding() == 0)
            FinishLoading();
    }
    return state == State::Idle;
}

void SourceLoader::FinishLoading()
{
    if (loadingWindow) {
        // It refuses to close by itself (Enter and Escape), so it is ended and destroyed.
        loadingWindow->done(0);
        loadingWindow->deleteLater();
        loadingWindow = nullptr;
        loadingClosedOnce = 1;
    }
    state = State::Idle;
    owner.setEnabled(true);
    owner.setAcceptDrops(true);
    if (std::exchange(readsFolders, false))
        emit foldersRead(addedFromFolders, skipped, unreadable);
    listed = taken = addedFromFolders = skipped = unreadable = 0;
    emit loadingFinished();
}
