/*
 * Plays the desktop for tests without showing anything: calls are noted in lists and answered at
 * once from queues the test filled beforehand. Boxes and questions go through Record, which stores
 * the box and runs the test's hook; a question takes its answer only after that. Dialogs take
 * theirs in the same locked step that notes them. One non-recursive mutex guards the private lists
 * and queues, so code holding it must not call another method that takes it, and callbacks run
 * with it free. List getters return copies, which later calls do not change.
 */
#include "support/FakePlatform.h"

#include <ostream>

namespace testsupport {
namespace {
constexpr const char* kApplicationTitle = "Brevonix Clipforge";
}

// Prints the text and caption only: two boxes that differ in kind, icon, details or buttons print
// alike, although operator== tells them apart.
void PrintTo(const FakePlatform::Box& box, std::ostream* out)
{
    *out << "{\"" << box.text << "\", \"" << box.caption << "\"}";
}

void PrintTo(const FakePlatform::Notice& notice, std::ostream* out)
{
    *out << "{\"" << notice.summary << "\", \"" << notice.body << "\"}";
}

void FakePlatform::Record(Box box)
{
    // Filled in before the box is stored, so the hook and Boxes() both see the application title
    // where the caller passed an empty caption.
    if (box.caption.empty())
        box.caption = kApplicationTitle;
    std::function<void(const Box&)> run;
    {
        std::lock_guard<std::mutex> guard(lock);
        boxes.push_back(box);
        // The hook is copied here and run after the lock is released. It may therefore call
        // Boxes(), AnswerQuestions() or even OnBox(), which would hang if this thread still held
        // the mutex.
        run = hook;
    }
    if (run)
        run(box);
}

void FakePlatform::ShowMessage(const std::string& text, const std::string& caption)
{
    Record({Box::Kind::Message, text, caption, Icon::None});
}

void FakePlatform::ShowMessageWithDetails(const std::string& text, const std::string& caption,
                                          const std::string& details)
{
    Record({Box::Kind::Message, text, caption, Icon::None, details});
}

bool FakePlatform::AskYesNo(const std::string& text, const std::string& caption, Icon icon)
{
    return AskYesNoWithDetails(text, caption, icon, {});
}

bool FakePlatform::AskYesNoWithDetails(const std::string& text, const std::string& caption, Icon icon,
                                       const std::string& details)
{
    Record({Box::Kind::Question, text, caption, icon, details});
    // The answer is taken only now, after the hook has run, so a hook can script the reply to the
    // very box that is open. With answers {true, false}, three questions get yes, no and, from the
    // empty queue, no.
    std::lock_guard<std::mutex> guard(lock);
    if (answers.empty())
        return false;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
}

int FakePlatform::AskChoice(const std::string& text, const std::string& caption,
                            const std::vector<std::string>& buttons)
{
    Box box{Box::Kind::Choice, text, caption, Icon::Question};
    box.buttons = buttons;
    Record(box);
    std::lock_guard<std::mutex> guard(lock);
    if (choiceAnswers.empty())
        return -1;
    const int chosen = choiceAnswers.front();
    choiceAnswers.pop_front();
    return chosen;
}

bool FakePlatform::AskText(const std::string& text, const std::string& caption, std::string& value)
{
    Box box{Box::Kind::TextQuestion, text, caption, Icon::Question};
    // The text the caller offers as a start is kept in details, where a test can check it.
    box.details = value;
    Record(box);
    std::lock_guard<std::mutex> guard(lock);
    // A cancel leaves value as the caller passed it. An empty scripted text is not a cancel here,
    // unlike in SaveFile and ChooseFolder: it is handed over and the call returns true.
    if (textAnswers.empty())
        return false;
    value = textAnswers.front();
    textAnswers.pop_front();
    return true;
}

void FakePlatform::AnswerChoices(std::vector<int> indexes)
{
    std::lock_guard<std::mutex> guard(lock);
    // Replaces whatever is left of an earlier script, as AnswerTexts and AnswerQuestions do;
    // SaveFileNext, ChooseFiles and ChooseFolderNext append to theirs.
    choiceAnswers.assign(indexes.begin(), indexes.end());
}

void FakePlatform::AnswerTexts(std::vector<std::string> texts)
{
    std::lock_guard<std::mutex> guard(lock);
    textAnswers.assign(texts.begin(), texts.end());
}

bool FakePlatform::SaveFile(const std::string& title, const std::string& suggested, const std::string& filter,
                            std::string& path)
{
    std::lock_guard<std::mutex> guard(lock);
    saveDialogs.push_back({title, suggested, filter});
    // Both kinds of cancel leave path untouched, but a scripted empty text is used up. After
    // SaveFileNext("") and SaveFileNext("/a.mp4"), the first dialog is cancelled and the second
    // returns /a.mp4.
    if (saveChoices.empty() || saveChoices.front().empty()) {
        if (!saveChoices.empty())
            saveChoices.pop_front();
        return false;
    }
    path = saveChoices.front();
    saveChoices.pop_front();
    return true;
}

void FakePlatform::SaveFileNext(std::string path)
{
    std::lock_guard<std::mutex> guard(lock);
    saveChoices.push_back(std::move(path));
}

std::vector<FakePlatform::Dialog> FakePlatform::SaveFileDialogs() const
{
    std::lock_guard<std::mutex> guard(lock);
    return saveDialogs;
}

void FakePlatform::ShowMessageAsync(const std::string& text, const std::string& caption,
                                    std::function<void()> dismissed)
{
    Record({Box::Kind::Async, text, caption, Icon::None});
    // Called before this method returns, on the caller's thread and after the hook, so dismissed
    // must hold a callable function.
    dismissed();
}

std::vector<FakePlatform::Box> FakePlatform::Boxes() const
{
    std::lock_guard<std::mutex> guard(lock);
    return boxes;
}

std::vector<std::string> FakePlatform::Texts() const
{
    std::vector<std::string> texts;
    // Boxes() takes the lock and returns a copy, so this method must not lock as well; the copy
    // lives until the loop ends.
    for (const Box& box : Boxes())
        texts.push_back(box.text);
    return texts;
}

void FakePlatform::ClearBoxes()
{
    std::lock_guard<std::mutex> guard(lock);
    boxes.clear();
}

void FakePlatform::AnswerQuestions(std::vector<bool> next)
{
    std::lock_guard<std::mutex> guard(lock);
    answers.assign(next.begin(), next.end());
}

void FakePlatform::OnBox(std::function<void(const Box&)> run)
{
    std::lock_guard<std::mutex> guard(lock);
    hook = std::move(run);
}

std::vector<std::string> FakePlatform::OpenFiles(const std::string& title, const std::string& folder,
                                                 const std::string& filter)
{
    std::lock_guard<std::mutex> guard(lock);
    fileDialogs.push_back({title, folder, filter});
    if (fileChoices.empty())
        return {};
    std::vector<std::string> files = fileChoices.front();
    fileChoices.pop_front();
    return files;
}

bool FakePlatform::ChooseFolder(const std::string& title, std::string& folder)
{
    std::lock_guard<std::mutex> guard(lock);
    folderTitles.push_back(title);
    if (folderChoices.empty())
        return false;
    const std::string next = folderChoices.front();
    folderChoices.pop_front();
    // The entry is already off the queue, so an empty text cancels just this one chooser, and
    // folder keeps the caller's value.
    if (next.empty())
        return false;
    folder = next;
    return true;
}

bool FakePlatform::OpenFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> guard(lock);
    // A refused call is not noted: OpenedFolders() lists only folders for which this returned
    // true.
    if (!fileBrowser)
        return false;
    openedFolders.push_back(folder);
    return true;
}

void FakePlatform::ChooseFiles(std::vector<std::string> files)
{
    std::lock_guard<std::mutex> guard(lock);
    fileChoices.push_back(std::move(files));
}

void FakePlatform::ChooseFolderNext(std::string folder)
{
    std::lock_guard<std::mutex> guard(lock);
    folderChoices.push_back(std::move(folder));
}

std::vector<FakePlatform::Dialog> FakePlatform::OpenFileDialogs() const
{
    std::lock_guard<std::mutex> guard(lock);
    return fileDialogs;
}

std::vector<std::string> FakePlatform::FolderChooserTitles() const
{
    std::lock_guard<std::mutex> guard(lock);
    return folderTitles;
}

std::vector<std::string> FakePlatform::OpenedFolders() const
{
    std::lock_guard<std::mutex> guard(lock);
    return openedFolders;
}

bool FakePlatform::TryLock(const std::string& name)
{
    // The name is noted even when the lock is then refused.
    lockNames.push_back(name);
    return lockFree;
}

bool FakePlatform::ActivateWindow(const std::string& title)
{
    activatedTitles.push_back(title);
    return true;
}

void FakePlatform::Notify(const std::string& summary, const std::string& body)
{
    std::lock_guard<std::mutex> guard(lock);
    notices.push_back({summary, body});
}

std::vector<FakePlatform::Notice> FakePlatform::Notices() const
{
    std::lock_guard<std::mutex> guard(lock);
    return notices;
}

void FakePlatform::Hold()
{
    std::lock_guard<std::mutex> guard(lock);
    // Only the step from free to held counts, and holds do not nest. Hold, Hold, Release, Hold
    // gives Holds() == 2, and a single Release ends the hold however often Hold was called.
    if (!holding)
        ++holds;
    holding = true;
}

void FakePlatform::Release()
{
    std::lock_guard<std::mutex> guard(lock);
    holding = false;
}

bool FakePlatform::Holding() const
{
    std::lock_guard<std::mutex> guard(lock);
    return holding;
}

int FakePlatform::Holds() const
{
    std::lock_guard<std::mutex> guard(lock);
    return holds;
}

void FakePlatform::ShowProgress(double share)
{
    std::lock_guard<std::mutex> guard(lock);
    launcherShares.push_back(share);
}

void FakePlatform::HideProgress()
{
    std::lock_guard<std::mutex> guard(lock);
    // Hiding goes into the same list as the shares to keep their order: showing 0.5 and then
    // hiding gives {0.5, -1}.
    launcherShares.push_back(-1);
}

std::vector<double> FakePlatform::LauncherShares() const
{
    std::lock_guard<std::mutex> guard(lock);
    return launcherShares;
}

void FakePlatform::Act(Action action, std::function<void(const std::string& error)> done)
{
    std::string error;
    {
        std::lock_guard<std::mutex> guard(lock);
        powerActions.push_back(action);
        // Copied under the lock so that done can run without it and may call PowerActions(). The
        // action is noted even when an error is reported, and done runs before Act returns.
        error = powerError;
    }
    done(error);
}

std::vector<FakePlatform::Action> FakePlatform::PowerActions() const
{
    std::lock_guard<std::mutex> guard(lock);
    return powerActions;
}

}  // namespace testsupport
