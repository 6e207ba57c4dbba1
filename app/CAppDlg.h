#pragma once

#include <QPointer>
#include <QTimer>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/SettingsFile.h"
#include "controls/CBkDialogST.h"
#include "profiles/CMediaProfile.h"
#include "sources/MediaFile.h"
#include "sources/CLoadingDialog.h"
#include "sources/MediaInfoBinding.h"

class CEngineRunner;
class CHtmlCtrl;
class CLabel;
class CButtonST;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;

namespace platform {
class IMessages;
class IShell;
}

// The main window: the source list (or the start page in its place), the output format
// and folder, Convert, and the preview pane. It owns the state of the whole program.
class CAppDlg : public CBkDialogST {
    Q_OBJECT
public:
    static constexpr int kPendingFilesTimer = 1025;
    static constexpr int kPendingFilesPeriodMs = 200;
    // A dropped path is read into a buffer of this many bytes, terminator included.
    static constexpr std::size_t kDropPathBuffer = 512;
    static constexpr int kFormatMenu = 135;

    CAppDlg(platform::IMessages& messages, platform::IShell& shell, QWidget* parent = nullptr);
    ~CAppDlg() override;

    // Commands.
    void OnConvert();
    void OnInstructionsCommand(const std::string& command);
    void AddFilesFromDialog();
    void AddDroppedFiles(const std::vector<std::string>& paths);
    void RemoveSelectedFiles();
    void OnFormatButton();
    void OnBrowse();
    // A command of the format menu (its item id); false for an id that is none of them.
    bool OnFormatCommand(int command);
    void UpdateProfileDisplay();

    // Shows menu `menuId` with its top-left corner at the screen point and runs the chosen
    // item's command. Returns that command id, 0 when the menu was dismissed.
    int ShowPopupMenu(int menuId, int x, int y);
    // Fills `menu` with the items of menu `menuId` (each action's data is its command id).
    static void BuildMenu(int menuId, QMenu& menu);

    // What the window shows and holds.
    QTableWidget* SourceListView() const { return sourceListView; }
    CHtmlCtrl* InstructionsPane() const { return instructionsPane; }
    QPushButton* FormatButton() const { return formatButton; }
    QLineEdit* OutputPathBox() const { return outputPathBox; }
    QWidget* VideoArea() const { return videoArea; }
    CLoadingDialog* LoadingWindow() const { return loadingWindow; }
    const std::vector<MediaFile>& Sources() const { return sources; }
    const std::string& OutputFolder() const { return folders.outputFolder; }
    const std::string& SnapshotFolder() const { return folders.snapshotFolder; }
    const CMediaProfile& Profile() const { return profile; }
    CEngineRunner& Runner() { return *runner; }
    // True from the moment files are queued until the last of them has been probed.
    bool IsLoading() const { return loadState != LoadState::Idle; }

    // The start page: start.html in the program's folder.
    static QString StartPagePath();

signals:
    // The last queued file has been probed and the window is usable again.
    void loadingFinished();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class LoadState { Idle, Queued, Probing };

    void CreateControls();
    void LoadSettings();
    void QueueFiles(const std::vector<std::string>& paths);
    void StartLoading();
    void ProcessPendingFiles();
    void ProbeNextFile();
    void FinishLoading();
    void AddSource(const std::string& path, const sources::ProbeFacts& facts);
    void PlaceLoadingWindow();

    platform::IMessages& messages;
    platform::IShell& shell;

    CHtmlCtrl* instructionsPane = nullptr;
    QTableWidget* sourceListView = nullptr;
    CButtonST* addFilesButton = nullptr;
    CButtonST* removeFilesButton = nullptr;
    QPushButton* formatButton = nullptr;
    CButtonST* changeButton = nullptr;
    CButtonST* browseButton = nullptr;
    CButtonST* convertButton = nullptr;
    CLabel* formatCaption = nullptr;
    CLabel* pathCaption = nullptr;
    QLineEdit* outputPathBox = nullptr;
    QWidget* videoArea = nullptr;

    sources::CMediaInfoBinding mediaInfo;
    app::FolderSettings folders;
    std::deque<std::string> pendingFiles;
    std::vector<MediaFile> sources;
    QPointer<CLoadingDialog> loadingWindow;
    int loadingClosedOnce = 0;
    LoadState loadState = LoadState::Idle;
    bool closeRequested = false;
    QTimer pendingFilesTimer;
    CMediaProfile profile;
    std::unique_ptr<CEngineRunner> runner;
};
