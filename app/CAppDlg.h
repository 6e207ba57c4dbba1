#pragma once

#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "app/CLoadingDialog.h"
#include "app/SourceListModel.h"
#include "app/FolderAdding.h"
#include "app/SourceLoader.h"
#include "app/TrimControl.h"
#include "controls/CBkDialogST.h"
#include "conversion/Session.h"
#include "app/UserPresetMenu.h"
#include "sources/MediaFile.h"
#include "sources/MediaInfoBinding.h"

class CEngineRunner;
class NoticeLine;
class QueueStore;
class CHoverImageButton;
class CHtmlCtrl;
class PreviewPane;
class CLabel;
class CButtonST;
class QCheckBox;
class QLineEdit;
class QMenu;
class QTableView;

namespace platform {
class IMessages;
class IShell;
}

// The main window: the source list (or the start page in its place), the output format
// and folder, Convert, and the preview pane. What it works on (the chosen preset, the
// folders, the sources and the batch) is its Session, which holds no widget: the window
// shows it and forwards the user's commands to it.
class CAppDlg : public CBkDialogST {
    Q_OBJECT
public:
    static constexpr int kPendingFilesTimer = 1025;
    static constexpr int kPendingFilesPeriodMs = SourceLoader::kPendingFilesPeriodMs;
    // A dropped path is read into a buffer of this many bytes, terminator included.
    static constexpr std::size_t kDropPathBuffer = 512;
    static constexpr int kFormatMenu = 135;
    static constexpr int kSnapshotMenu = 174;
    static constexpr int kTakeSnapshotCommand = 32946;
    static constexpr int kOpenSnapshotFolderCommand = 32945;
    static constexpr int kChangeSnapshotFolderCommand = 32947;
    // The list's menu: the part of the selected file to convert, from the preview's position.
    static constexpr int kTrimMenu = 175;
    static constexpr int kSetTrimStartCommand = 33101;
    static constexpr int kSetTrimEndCommand = 33102;
    static constexpr int kClearTrimCommand = 33103;
    // The user's presets' commands, at the format menu's foot (see UserPresetMenu).
    static constexpr int kSaveAsNewPresetCommand = UserPresetMenu::kSaveAsNewPresetCommand;

    CAppDlg(platform::IMessages& messages, platform::IShell& shell, QWidget* parent = nullptr);
    // The form's size: the window is never smaller.
    static QSize SmallestSize();
    ~CAppDlg() override;

    // Commands.
    void OnConvert();
    void OnInstructionsCommand(const std::string& command);
    void AddFilesFromDialog();
    void AddDroppedFiles(const std::vector<std::string>& paths);
    // Files from the command line or from a later start, taken as if chosen with Add
    // Files. While a batch runs, or the Open dialog is up, they wait until it has closed.
    void AddFiles(const std::vector<std::string>& paths);
    void RemoveSelectedFiles();
    void OnFormatButton();
    void OnBrowse();
    // Names...: asks for the naming template (empty: the default).
    void OnNames();
    // Takes a naming template, or says why it cannot be one (then keeps the last);
    // true when taken.
    bool SetNameTemplate(const std::string& nameTemplate);
    // The beside-the-source check.
    void SetBesideSource(bool beside);
    // A command of the format menu (its item id); false for an id that is none of them.
    // "Fit in ..." asks for the size first.
    bool OnFormatCommand(int command);
    void SelectPreset(const profiles::Preset& chosen);
    // A command of any popup menu.
    void OnMenuCommand(int command);
    void UpdateProfileDisplay();

    // The preview: Play plays the selected file (or the only one) in the preview pane.
    void OnPlay();
    void TakeSnapshot();
    void OnOpenSnapshotFolder();
    void OnChangeSnapshotFolder();
    // Set Start, Set End or Clear Trim for the selected file; says why when nothing was set.
    void OnTrimCommand(int command);

    // Shows menu `menuId` with its top-left corner at the screen point and runs the chosen
    // item's command. Returns that command id, 0 when the menu was dismissed.
    int ShowPopupMenu(int menuId, int x, int y);
    // Fills `menu` with the items of menu `menuId` (each action's data is its command id).
    // The format menu's are the presets that come with the program.
    static void BuildMenu(int menuId, QMenu& menu);
    // The format menu as shown: BuildMenu's groups, then the user's presets (UserPresetMenu).
    void BuildFormatMenu(QMenu& menu) const;

    // Imports preset files; the refused ones are named with their reasons, none is added
    // to the list of sources.
    void ImportPresetFiles(const std::vector<std::string>& paths);
    // The file of the chosen user preset; empty when the choice is no user preset.
    const std::string& ChosenUserPresetPath() const { return session.ChosenUserPath(); }

    // What the window shows and holds.
    QTableView* SourceListView();
    SourceListModel* SourceList() const { return sourceList; }
    CButtonST* AddFilesButton() const { return addFilesButton; }
    CButtonST* RemoveFilesButton() const { return removeFilesButton; }
    CButtonST* BrowseButton() const { return browseButton; }
    CButtonST* NamesButton() const { return namesButton; }
    QCheckBox* BesideSourceBox() const { return besideSourceBox; }
    CButtonST* ConvertButton() const { return convertButton; }
    CHtmlCtrl* InstructionsPane() const { return instructionsPane; }
    CHoverImageButton* FormatButton() const { return formatButton; }
    QLineEdit* OutputPathBox() const { return outputPathBox; }
    PreviewPane& Preview() const { return *preview; }
    CLoadingDialog* LoadingWindow() const { return loader->LoadingWindow(); }
    const std::vector<MediaFile>& Sources() const { return session.Sources(); }
    const std::string& OutputFolder() const { return session.Folders().outputFolder; }
    const std::string& SnapshotFolder() const { return session.Folders().snapshotFolder; }
    const CMediaProfile& Profile() const { return session.Profile(); }
    CEngineRunner& Runner() { return session.Runner(); }
    // A batch that a crash or a kill interrupted: its unfinished files are back in the
    // list and the notice offers Continue (the same outputs, finished ones untouched)
    // and Discard. A saved batch that cannot be read is said and dropped.
    void CheckSavedBatch();
    // Reads the saved batch on a thread of its own; the window shows it once read
    // (ShowSavedBatch), unless a batch was started meanwhile.
    void StartSavedBatchCheck();
    void ShowSavedBatch(Session::SavedBatch found, const std::string& reason);
    void ContinueSavedBatch();
    void DiscardSavedBatch();
    // The saved batch's lock names another machine: take it over, then offer the batch.
    void TakeOverSavedBatch();
    NoticeLine* BatchNotice() const { return batchNotice; }
    bool HasSavedBatch() const { return session.HasSavedBatch(); }
    SourceLoader& Loader() { return *loader; }
    FolderAdding& Folders() { return *folderAdding; }
    // Asks for a folder and adds the media files in it (Add Folder...).
    void AddFolderFromDialog();
    // A right click on `part` offers the folder menu.
    void ShowFolderMenuOn(QWidget* part);
    // True from the moment files are queued until the last of them has been probed.
    bool IsLoading() const { return loader->IsLoading(); }

    // The start page: start.html in `programFolder`, else where it is installed (share/
    // beside the program's bin/); the first when neither exists.
    static QString StartPagePath(const QString& programFolder);

signals:
    // Preset files handed over or dropped have been imported (or refused).
    void presetFilesImported();
    // The last queued file has been probed and the window is usable again.
    void loadingFinished();
    // A batch has ended (not when the user stopped it): how many files were converted,
    // how many failed, and the first failure ("name: reason", empty when none).
    void batchEnded(int converted, int failed, const QString& firstFailure, int seconds);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The Open dialog's filter in the shown language.
    std::string FileFilter() const;
    void CreateControls();
    void SetTabOrder();
    // Keeps `part`, placed for the smallest window, at the given edges (layout::Edge).
    void Anchor(QWidget* part, unsigned edges);
    QSize Growth() const;  // beyond the smallest size
    void PlaceControls();
    void LoadStartPage();
    void ShowSourceList();  // in place of the start page
    QModelIndexList SelectedRows() const;
    void LoadSettings();
    void QueueFiles(const std::vector<std::string>& paths);
    void AddSource(const std::string& path, const sources::ProbeFacts& facts, const std::string& addedRoot);
    void OnLoadingFinished();
    // Takes the preset files out of `paths`, to be imported once the caller has returned.
    std::vector<std::string> TakePresetFiles(const std::vector<std::string>& paths);
    const MediaFile* ShownSource() const;

    platform::IMessages& messages;
    platform::IShell& shell;
    Session session;  // what the window shows; the list model below goes first (see the destructor)

    CHtmlCtrl* instructionsPane = nullptr;
    QTableView* sourceListView = nullptr;
    SourceListModel* sourceList = nullptr;
    CButtonST* addFilesButton = nullptr;
    CButtonST* removeFilesButton = nullptr;
    CHoverImageButton* formatButton = nullptr;
    CButtonST* changeButton = nullptr;
    CButtonST* browseButton = nullptr;
    CButtonST* namesButton = nullptr;
    QCheckBox* besideSourceBox = nullptr;
    CButtonST* convertButton = nullptr;
    CLabel* formatCaption = nullptr;
    CLabel* pathCaption = nullptr;
    QLineEdit* outputPathBox = nullptr;
    PreviewPane* preview = nullptr;
    std::unique_ptr<TrimControl> trimControl;

    std::unique_ptr<SourceLoader> loader;
    FolderAdding* folderAdding = nullptr;
    bool headerMeasurePending = false;  // the list's columns are measured in the next turn
    bool closeRequested = false;
    bool batchRunning = false;
    std::thread savedBatchReader;
    bool savedBatchPending = false;  // read, not yet shown
    bool choosingFiles = false;          // the Open dialog is up
    std::vector<std::string> heldFiles;  // handed over during a batch or the Open dialog
    std::vector<std::string> pendingPresetFiles;
    std::unique_ptr<UserPresetMenu> presetMenu;
    void RunBatch(std::vector<QueuedJob> restored);
    NoticeLine* batchNotice = nullptr;
    struct AnchoredPart {
        QWidget* widget;
        QRect place;  // in the smallest window
        unsigned edges;
    };
    std::vector<AnchoredPart> anchoredParts;
    bool noticeOffersTakeOver = false;  // the notice's one choice is Take Over
};
