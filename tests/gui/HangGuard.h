// Fails a widget test suite instead of letting it hang: while a test runs, a watchdog
// thread checks that the GUI thread's event loop still turns (a timer there beats every
// 100 ms). After kHangSeconds without a beat it names the test, prints where the GUI
// thread is, and ends the process with a failure. Stretches marked DeliberateBlock (a
// child program, a poll with its own deadline) do not count.
#pragma once

#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <execinfo.h>
#include <gtest/gtest.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "support/TestSupport.h"

namespace testsupport {

class HangGuard : public ::testing::EmptyTestEventListener {
public:
    static constexpr int kHangSeconds = 5;

    // Call on the GUI thread once the application object exists.
    HangGuard() : guiThread(::pthread_self())
    {
        // backtrace() loads its unwinder at the first call: not inside a signal handler.
        void* frames[4];
        ::backtrace(frames, 4);
        struct sigaction dump {};
        dump.sa_handler = &HangGuard::DumpGuiThread;
        ::sigaction(DumpSignal(), &dump, nullptr);
        Beat();
        heartbeat.setInterval(100);
        QObject::connect(&heartbeat, &QTimer::timeout, [this] { Beat(); });
        heartbeat.start();
        watchdog = std::thread([this] { Watch(); });
    }
    ~HangGuard() override
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            stopping = true;
        }
        wake.notify_all();
        watchdog.join();
    }

    void OnTestStart(const ::testing::TestInfo& info) override
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            testName = std::string(info.test_suite_name()) + "." + info.name();
        }
        Beat();
        running = true;
    }
    void OnTestEnd(const ::testing::TestInfo&) override { running = false; }

private:
    static int DumpSignal() { return SIGRTMIN + 7; }
    static int64_t NowMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void Beat() { lastBeatMs = NowMs(); }

    static void DumpGuiThread(int)
    {
        void* frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
        dumped = true;
    }

    void Watch()
    {
        std::unique_lock<std::mutex> guard(lock);
        while (!wake.wait_for(guard, std::chrono::milliseconds(200), [this] { return stopping; })) {
            if (!running || DeliberateBlock::Active())
                continue;
            const int64_t since = std::max(lastBeatMs.load(), DeliberateBlock::LastEndedMs());
            if (NowMs() - since < kHangSeconds * 1000)
                continue;
            std::fprintf(stderr,
                         "\n*** %s: the event loop has not turned for %d s; the test fails instead of hanging. "
                         "The GUI thread is at:\n",
                         testName.c_str(), kHangSeconds);
            std::fflush(stderr);
            ::pthread_kill(guiThread, DumpSignal());
            for (int wait = 0; wait < 40 && !dumped; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::fprintf(stderr, "*** [  FAILED  ] %s (hung)\n", testName.c_str());
            std::fflush(stderr);
            ::_exit(1);
        }
    }

    pthread_t guiThread;
    QTimer heartbeat;
    std::thread watchdog;
    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
    std::string testName;  // guarded by lock
    std::atomic<bool> running{false};
    std::atomic<int64_t> lastBeatMs{0};
    static inline volatile std::sig_atomic_t dumped = 0;
};

// Installs a guard for the tests run until it goes.
class HangGuardScope {
public:
    HangGuardScope() : guard(new HangGuard) { ::testing::UnitTest::GetInstance()->listeners().Append(guard); }
    ~HangGuardScope()
    {
        ::testing::UnitTest::GetInstance()->listeners().Release(guard);
        delete guard;
    }

private:
    HangGuard* guard;
};

}  // namespace testsupport
