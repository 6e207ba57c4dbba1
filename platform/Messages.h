#pragma once

#include <string>

namespace platform {

// The one way core code shows a message box. The GUI routes it to QMessageBox on the
// GUI thread, the CLI prints it, tests record it.
class IMessages {
public:
    virtual ~IMessages() = default;
    // A message box with the OK button only.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
};

// Prints each message as one line on standard error: "caption: text".
class StderrMessages : public IMessages {
public:
    void ShowMessage(const std::string& text, const std::string& caption) override;
};

}  // namespace platform
