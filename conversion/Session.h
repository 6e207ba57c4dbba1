#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/SettingsFile.h"
#include "conversion/BatchHost.h"
#include "conversion/CEngineRunner.h"
#include "conversion/OutputName.h"
#include "conversion/QueueFile.h"
#include "profiles/CMediaProfile.h"
#include "sources/MediaFile.h"

// What the main window works on, without a widget: the chosen preset, the folders, the
// list of sources and the batch (its engines, its saved file, and a saved batch offered
// to continue). The window shows it and forwards the user's commands.
class Session {
public:
    Session();
    ~Session();

    // --- The chosen preset
    const CMediaProfile& Profile() const { return profile; }
    void Choose(const profiles::Preset& preset);
    // The chosen preset's file when it is one of the user's; empty otherwise.
    const std::string& ChosenUserPath() const { return chosenUserPath; }
    void ForgetUserPath() { chosenUserPath.clear(); }
    // The sound and subtitle tracks the next batch's jobs keep.
    const profiles::StreamChoice& Tracks() const { return tracks; }
    void ChooseTracks(const profiles::StreamChoice& choice) { tracks = choice; }

    // --- The folders (settings.ini)
    // Reads the folders; what the settings file and the data folder say is handed back,
    // for the window to show.
    platform::Notices LoadSettings()
    {
        platform::Notices said;
        folders = app::LoadSettings(said);
        return said;
    }
    app::FolderSettings& Folders() { return folders; }
    const app::FolderSettings& Folders() const { return folders; }
    // Takes the naming template and the beside-the-source choice and saves them; a
    // template that cannot name outputs is not taken, and why is returned.
    std::string SetNaming(const std::string& nameTemplate, bool besideSource, platform::Notices& said);
    // How a batch made now names its outputs (the settings' template and choice, today).
    OutputNaming Naming() const;
    // The output path job `row` of a batch made now would get, before "(1)" (which only
    // the job's start can tell).
    std::string PlannedOutput(size_t row) const;

    // --- The sources, in the order they were added
    const std::vector<MediaFile>& Sources() const { return sources; }
    void AddSource(MediaFile file) { sources.push_back(std::move(file)); }
    void SetTrim(size_t index, const TrimRange& trim) { sources.at(index).trim = trim; }
    void RemoveSources(size_t first, size_t count);
    // The row of the source at `path`; -1 when it is not listed.
    int FindSource(const std::string& path) const;

    // --- The batch
    // Files converted at once with `preset`: settings.ini's jobs=, else the encoder's
    // default for this machine (see parallel::JobsAtOnce).
    int Parallel(const profiles::Preset& preset) const;
    CEngineRunner& Runner() { return batches.Runner(); }
    // Makes the batch the window shows, by the window's policy: the listed sources with
    // the chosen preset into the output folder, or `saved` (a saved batch taken up
    // again). It lives until the next batch, so that the runners' last words reach it
    // after its window has gone. It is saved as it runs when the saved batch is this
    // session's (see UnsavedBecause), and forgotten once it ends or is stopped.
    JobQueue& NewBatch(std::vector<QueuedJob> saved = {});
    // The batch now on, or the last one; null before the first.
    JobQueue* Batch() { return batches.Current(); }
    // The store that saves the batch while it runs; null when another copy of the
    // program holds the saved batch (this one then runs unsaved).
    QueueStore* LockedStore();

    // --- A batch that was interrupted
    enum class SavedBatch { None, Broken, Kept, HeldElsewhere, Finished, Offered };
    // Looks for a batch an earlier run left unfinished. Offered: it waits for Continue or
    // Discard, and the window lists its unfinished files. Broken: it is cut short or
    // damaged (`reason` says why) and was dropped; Kept: it is of another version or cannot
    // be read, and was moved aside, not deleted (`reason` says why and where);
    // HeldElsewhere: its lock names another machine (`reason` says which), so it is not
    // offered and a new batch would run unsaved, until TakeOverSavedBatch; Finished:
    // nothing was left to do. Offered and Finished: the jobs of it that could not be read
    // are left out, and `reason` names them (empty when there were none).
    SavedBatch CheckSavedBatch(std::string& reason) { return TakeFoundBatch(ReadSavedBatch(), reason); }
    // The two halves of CheckSavedBatch, so that a large saved batch is read off the
    // window's thread: the read takes nothing and may run on any thread; the rest (the
    // lock, the offer, the drop) runs where the session lives.
    struct FoundBatch {
        QueueRead read = QueueRead::None;
        SavedQueue saved;
        std::string reason;
    };
    static FoundBatch ReadSavedBatch();
    SavedBatch TakeFoundBatch(FoundBatch found, std::string& reason);
    const SavedQueue& Recovered() const { return recovered; }
    bool HasSavedBatch() const { return !recovered.jobs.empty(); }
    // Continue: the saved jobs, which the offer then leaves.
    std::vector<QueuedJob> TakeSavedBatch();
    // Discard: its file goes; returns the sources it had put back in the list, which go
    // again (files added since stay).
    std::vector<std::string> DiscardSavedBatch();
    // After HeldElsewhere: takes the lock over and looks again (CheckSavedBatch). False,
    // with the reason, when it cannot be taken (another Clipforge runs here).
    bool TakeOverSavedBatch(std::string& reason);
    // Why a batch would run unsaved now (its lock names another machine); empty when it
    // is saved as it runs.
    std::string UnsavedBecause();
    // A new batch takes the place of the one offered.
    void ForgetSavedBatch() { recovered = SavedQueue(); }

private:
    CMediaProfile profile;
    profiles::StreamChoice tracks;
    std::string chosenUserPath;
    app::FolderSettings folders;
    std::vector<MediaFile> sources;
    std::unique_ptr<QueueStore> store;  // goes after the batches, whose queue it follows
    BatchHost batches;
    SavedQueue recovered;
};
