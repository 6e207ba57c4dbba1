#pragma once

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "support/TestSupport.h"

namespace previewtest {

// Runs ffmpeg (after "-hide_banner -loglevel error -nostdin -y"); fails the test when it fails.
inline void Ffmpeg(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = testsupport::RunProgram(argv);
    ASSERT_EQ(r.exitCode, 0) << "ffmpeg failed: " << r.err;
}

// Waits for `condition` with a deadline while the GUI thread's events are handled.
inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    return testsupport::WaitUntil(
        [&] {
            QCoreApplication::processEvents();
            return condition();
        },
        timeout);
}

class RecordingMessages : public platform::IMessages {
public:
    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        std::lock_guard<std::mutex> guard(lock);
        shown.push_back({text, caption});
    }
    std::vector<std::pair<std::string, std::string>> Shown() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return shown;
    }

private:
    mutable std::mutex lock;
    std::vector<std::pair<std::string, std::string>> shown;
};

}  // namespace previewtest
