#pragma once

#include <QObject>
#include <QRect>
#include <functional>
#include <string>

#include "base/MediaKinds.h"
#include "platform/Notice.h"

class QAction;
class QMenu;
class QWidget;
class NoticeLine;

namespace app { struct FolderSettings; }
namespace platform { class IShell; }

// The window's side of adding folders: the menu that adds one and chooses which kinds of
// files a folder gives (kept in settings.ini as "kinds="), and the notice that says what
// a load of folders added and skipped.
class FolderAdding : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kAddFolderText = QT_TRANSLATE_NOOP("FolderAdding", "Add &Folder...");
    static constexpr const char* kChooserTitle = QT_TRANSLATE_NOOP("FolderAdding", "Add Folder");
    static constexpr const char* kAllKindsText = QT_TRANSLATE_NOOP("FolderAdding", "Folders Give Video and Audio Files");
    static constexpr const char* kVideoText = QT_TRANSLATE_NOOP("FolderAdding", "Folders Give Video Files Only");
    static constexpr const char* kAudioText = QT_TRANSLATE_NOOP("FolderAdding", "Folders Give Audio Files Only");
    static constexpr const char* kReadText =
        QT_TRANSLATE_NOOP("FolderAdding", "From the folders: %1 media files added, %2 other files skipped.");
    static constexpr const char* kUnreadableText = QT_TRANSLATE_NOOP("FolderAdding", " %1 folders could not be read.");
    static constexpr const char* kNotRememberedText =
        QT_TRANSLATE_NOOP("FolderAdding", "The choice is used until Clipforge ends, but it cannot be remembered: ");

    // `settings` outlives this; `area` gives the list's place for the notice, asked again
    // when the owner is resized.
    FolderAdding(QWidget& owner, app::FolderSettings& settings, platform::IShell& shell, std::function<QRect()> area);

    // Add Folder..., then the three kinds (the one chosen checked).
    QMenu* Menu() const { return menu; }
    QAction* KindAction(app::MediaKinds kinds) const;
    // Adds the menu's items to `into` (a menu of their place's own), the kind in use checked.
    void AddTo(QMenu& into);
    NoticeLine* Notice() const { return notice; }
    // Asks for a folder: the chosen one, or empty when the chooser was cancelled.
    std::string ChooseFolder();
    // Takes `kinds` for the folders added from now on and saves it.
    void SetKinds(app::MediaKinds kinds);
    // What a load of folders came to: said in the notice.
    void FoldersRead(int added, int skipped, int unreadable);

signals:
    void addFolderRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowChecked();

    app::FolderSettings& settings;
    platform::IShell& shell;
    std::function<QRect()> area;
    QMenu* menu;
    QAction* kindActions[3] = {};
    NoticeLine* notice;
};
