#include "app/SourceLoader.h"

#include <QWidget>
#include <iostream>
#include <utility>

#include "platform/Messages.h"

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
}

SourceLoader::~SourceLoader()
{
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
    // at once; the outcomes wait for the timer.
    pool->Add(accepted);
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
        if (outcome->notRegular)
            ShowRefused({outcome->path});
        if (outcome->described)
            emit sourceProbed(outcome->path, outcome->facts);
        platform::ShowNotices(messages, outcome->messages);
        if (!outcome->diagnostics.empty()) {
            std::cout << outcome->diagnostics;
            std::cout.flush();
        }
    }
    taking = false;
    if (state == State::Probing && pool->Outstanding() == 0)
        FinishLoading();
}

bool SourceLoader::DropQueued()
{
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
    emit loadingFinished();
}
