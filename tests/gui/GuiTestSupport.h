#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "support/FakePlatform.h"
#include "support/TestSupport.h"

namespace testsupport {

// Turns the event loop until `condition` holds or the deadline passes.
inline bool WaitFor(const std::function<bool()>& condition, int milliseconds = 30000)
{
    return QTest::qWaitFor(condition, milliseconds);
}

// Holds the probes that wait on it on their worker threads until the test opens it (or
// a long deadline passes, so that a broken test still ends).
class ProbeGate {
public:
    void Open()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            open = true;
        }
        opened.notify_all();
    }
    void Hold()
    {
        std::unique_lock<std::mutex> guard(lock);
        opened.wait_for(guard, std::chrono::seconds(60), [this] { return open; });
    }

private:
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
};

// Files made once for a whole suite (by `make`, into a folder of their own).
class SuiteFiles {
public:
    explicit SuiteFiles(const std::function<void(const TempDir&)>& make) { make(folder); }
    std::string operator/(const std::string& name) const { return folder / name; }

private:
    TempDir folder;
};

// A home of its own for a window test: data folder, videos folder, settings.
class WindowHome {
public:
    WindowHome() { MakeFolder(home / "data"); }
    std::string DataFolder() const { return home / "data/Brevonix Clipforge"; }
    std::string SettingsPath() const { return DataFolder() + "/settings.ini"; }
    std::string Videos() const { return home / "Videos"; }

    TempDir home;

private:
    ScopedEnv homeVar{"HOME", home.path()};
    ScopedEnv dataVar{"XDG_DATA_HOME", home / "data"};
    ScopedEnv configVar{"XDG_CONFIG_HOME", home / "config"};
    ScopedEnv stateVar{"XDG_STATE_HOME", home / "state"};
};

}  // namespace testsupport
