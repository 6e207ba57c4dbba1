#pragma once

#include <deque>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/Desktop.h"
#include "platform/Messages.h"
#include "platform/Notifications.h"
#include "platform/Shell.h"
#include "platform/SingleInstance.h"

namespace testsupport {

// The one stand-in for the desktop seams in tests: it records every box, dialog and
// folder opened and answers from scripts the test fills in. Safe to call from any thread.
class FakePlatform : public platform::IMessages,
                     public platform::IShell,
                     public platform::ISingleInstance,
                     public platform::INotifications,
                     public platform::ISleepInhibitor,
                     public platform::ILauncherEntry,
                     public platform::IPower {
public:
    struct Box {
        enum class Kind { Message, Question, Async, Choice, TextQuestion };
        Box(Kind kind = Kind::Message, std::string text = {}, std::string caption = {}, Icon icon = Icon::None,
            std::string details = {})
            : kind(kind), text(std::move(text)), caption(std::move(caption)), icon(icon), details(std::move(details))
        {
        }
        Kind kind;
        std::string text;
        std::string caption;  // the caption shown: an empty one shows the application title
        Icon icon;
        std::string details;  // what the box lets the user unfold
        std::vector<std::string> buttons;  // a choice's buttons
        bool operator==(const Box& other) const
        {
            return kind == other.kind && text == other.text && caption == other.caption && icon == other.icon &&
                   details == other.details && buttons == other.buttons;
        }
    };
    // A box with the OK button only.
    static Box Message(std::string text, std::string caption) { return {Box::Kind::Message, text, caption, Icon::None}; }
    struct Dialog {
        std::string title;
        std::string folder;
        std::string filter;
    };

    // Message boxes.
    void ShowMessage(const std::string& text, const std::string& caption) override;
    bool AskYesNo(const std::string& text, const std::string& caption, Icon icon) override;
    void ShowMessageWithDetails(const std::string& text, const std::string& caption,
                                const std::string& details) override;
    bool AskYesNoWithDetails(const std::string& text, const std::string& caption, Icon icon,
                             const std::string& details) override;
    void ShowMessageAsync(const std::string& text, const std::string& caption,
                          std::function<void()> dismissed) override;
    int AskChoice(const std::string& text, const std::string& caption,
                  const std::vector<std::string>& buttons) override;
    bool AskText(const std::string& text, const std::string& caption, std::string& value) override;
    std::vector<Box> Boxes() const;
    std::vector<std::string> Texts() const;
    void ClearBoxes();
    // Answers for the next questions, in order; a question beyond them is answered No.
    void AnswerQuestions(std::vector<bool> answers);
    // Buttons chosen for the next choices, by index; beyond them a choice is closed (-1).
    void AnswerChoices(std::vector<int> indexes);
    // Texts given to the next text questions; beyond them one is cancelled.
    void AnswerTexts(std::vector<std::string> texts);
    // Runs when a box opens (for example to act as a user would while it is open).
    void OnBox(std::function<void(const Box&)> hook);

    // Dialogs and the file browser.
    std::vector<std::string> OpenFiles(const std::string& title, const std::string& folder,
                                       const std::string& filter) override;
    bool ChooseFolder(const std::string& title, std::string& folder) override;
    bool OpenFolder(const std::string& folder) override;
    // Whether OpenFolder finds a file browser (it does unless told otherwise).
    bool fileBrowser = true;
    // What the next open-file dialogs return (an empty list is a cancel).
    void ChooseFiles(std::vector<std::string> files);
    // What the next folder choosers return; an empty text is a cancel.
    void ChooseFolderNext(std::string folder);
    bool SaveFile(const std::string& title, const std::string& suggested, const std::string& filter,
                  std::string& path) override;
    // What the next save-file dialogs return; an empty text is a cancel.
    void SaveFileNext(std::string path);
    // The save-file dialogs shown (`folder` holds the suggested path).
    std::vector<Dialog> SaveFileDialogs() const;
    std::vector<Dialog> OpenFileDialogs() const;
    std::vector<std::string> FolderChooserTitles() const;
    std::vector<std::string> OpenedFolders() const;

    // The single-instance lock.
    bool TryLock(const std::string& name) override;
    bool ActivateWindow(const std::string& title) override;
    bool lockFree = true;
    std::vector<std::string> lockNames;
    std::vector<std::string> activatedTitles;

    // Desktop notifications.
    struct Notice {
        std::string summary;
        std::string body;
        bool operator==(const Notice& other) const { return summary == other.summary && body == other.body; }
    };
    void Notify(const std::string& summary, const std::string& body) override;
    std::vector<Notice> Notices() const;

    // The desktop's batch services: what was held, shown and asked of the system.
    void Hold() override;
    void Release() override;
    void ShowProgress(double share) override;
    void HideProgress() override;
    void Act(Action action, std::function<void(const std::string& error)> done) override;
    platform::Desktop AsDesktop() { return {this, this, this, {}}; }
    bool Holding() const;
    int Holds() const;
    // The launcher's bar: the shares shown, -1 for each time it was hidden.
    std::vector<double> LauncherShares() const;
    std::vector<Action> PowerActions() const;
    // What the next power actions answer (empty: done).
    std::string powerError;

private:
    void Record(Box box);

    mutable std::mutex lock;
    std::vector<Box> boxes;
    std::deque<bool> answers;
    std::deque<int> choiceAnswers;
    std::deque<std::string> textAnswers;
    std::deque<std::string> saveChoices;
    std::vector<Dialog> saveDialogs;
    std::function<void(const Box&)> hook;
    std::deque<std::vector<std::string>> fileChoices;
    std::deque<std::string> folderChoices;
    std::vector<Dialog> fileDialogs;
    std::vector<std::string> folderTitles;
    std::vector<std::string> openedFolders;
    std::vector<Notice> notices;
    bool holding = false;
    int holds = 0;
    std::vector<double> launcherShares;
    std::vector<Action> powerActions;
};

void PrintTo(const FakePlatform::Box& box, std::ostream* out);
void PrintTo(const FakePlatform::Notice& notice, std::ostream* out);

}  // namespace testsupport
