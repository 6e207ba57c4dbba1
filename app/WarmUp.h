#pragma once

#include <future>

// Work of the window's first start done on the second core while the main thread loads
// Qt and builds the window. Each step fills a cache the window reads anyway (the built-in
// presets, the decoded skin pictures, the font database); the window waits for a step
// only when it gets there first. The destructor waits as Finish() does.
class WarmUp {
public:
    WarmUp() = default;
    WarmUp(const WarmUp&) = delete;
    WarmUp& operator=(const WarmUp&) = delete;
    ~WarmUp();

    // Before the connection to the window system: the built-in presets and the window
    // icon's pictures, which need no QApplication.
    void BeforeApplication();
    // Once the QApplication stands: the font database, and the main window's background
    // for a screen of device pixel `ratio`.
    void AfterApplication(double ratio);
    // Waits for both steps.
    void Finish();

private:
    std::future<void> early;
    std::future<void> late;
};
