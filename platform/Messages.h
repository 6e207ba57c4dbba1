#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Notice.h"

namespace platform {

// The message boxes. The GUI routes them to QMessageBox on the GUI thread, the CLI prints
// them, tests record them. Core code does not take this: it hands back Notices.
class IMessages {
public:
    virtual ~IMessages() = default;
    // A message box with the OK button only. An empty caption shows the application
    // title.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;

    enum class Icon { None, Question };
    // A question with the Yes and No buttons; true for Yes. Programs that cannot ask
    // (no one to answer) keep this default, which answers No.
    virtual bool AskYesNo(const std::string& text, const std::string& caption, Icon icon)
    {
        (void)text, (void)caption, (void)icon;
        return false;
    }

    // The same boxes with `details`: a longer text the user can unfold under the message.
    // Programs that cannot show it keep these defaults, which leave the details out.
    virtual void ShowMessageWithDetails(const std::string& text, const std::string& caption,
                                        const std::string& details)
    {
        (void)details;
        ShowMessage(text, caption);
    }
    virtual bool AskYesNoWithDetails(const std::string& text, const std::string& caption, Icon icon,
                                     const std::string& details)
    {
        (void)details;
        return AskYesNo(text, caption, icon);
    }

    // A question with buttons of its own (at least one); returns the index of the button
    // chosen, -1 when the box was closed without one. Programs that cannot ask keep this
    // default, which answers -1.
    virtual int AskChoice(const std::string& text, const std::string& caption, const std::vector<std::string>& buttons)
    {
        (void)text, (void)caption, (void)buttons;
        return -1;
    }
    // Asks for a line of text, starting from `value`; false when cancelled. Programs that
    // cannot ask keep this default, which cancels.
    virtual bool AskText(const std::string& text, const std::string& caption, std::string& value)
    {
        (void)text, (void)caption, (void)value;
        return false;
    }

    // A message box raised on a worker thread. `dismissed` runs once the user has
    // closed it, on whatever thread that happens. The worker waits for that, but an
    // abort may release it earlier, so a window layer must show the box without
    // blocking the caller (post it to the GUI thread) and must not assume the worker is
    // still there when the box closes. This default shows it at once with ShowMessage,
    // which suits programs without a GUI thread.
    virtual void ShowMessageAsync(const std::string& text, const std::string& caption,
                                  std::function<void()> dismissed)
    {
        ShowMessage(text, caption);
        dismissed();
    }
};

// Shows each notice in its own box, in order.
void ShowNotices(IMessages& messages, const Notices& notices);

// Prints each message as one line on standard error: "caption: text".
class StderrMessages : public IMessages {
public:
    void ShowMessage(const std::string& text, const std::string& caption) override;
};

}  // namespace platform
