// The hang guard of the widget suites, on a probe program whose tests block on purpose.
#include <gtest/gtest.h>

#include <chrono>

#include "support/TestSupport.h"

using namespace testsupport;

TEST(HangGuard, FailsATestWhoseEventLoopStopsAndNamesIt)
{
    const auto start = std::chrono::steady_clock::now();
    const ProgramResult hung = RunProgram({HANG_GUARD_PROBE, "--gtest_filter=HangGuardProbe.BlocksTheGuiThread"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(hung.exitCode, 1);
    EXPECT_NE(hung.err.find("*** HangGuardProbe.BlocksTheGuiThread: the event loop has not turned for 5 s"),
              std::string::npos)
        << hung.err;
    // Where the GUI thread was: a backtrace follows.
    EXPECT_NE(hung.err.find("The GUI thread is at:\n"), std::string::npos);
    EXPECT_NE(hung.err.find("[  FAILED  ] HangGuardProbe.BlocksTheGuiThread (hung)"), std::string::npos);
    // Long before the test's own minute is up.
    EXPECT_LT(took, std::chrono::seconds(30));
}

TEST(HangGuard, LeavesADeliberateWaitAlone)
{
    const ProgramResult waited = RunProgram({HANG_GUARD_PROBE, "--gtest_filter=HangGuardProbe.ADeliberateBlockIsNoHang"});
    EXPECT_EQ(waited.exitCode, 0) << waited.err;
    EXPECT_EQ(waited.err.find("has not turned"), std::string::npos) << waited.err;
}
