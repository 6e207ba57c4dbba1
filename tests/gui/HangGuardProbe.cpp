// Tests for the hang guard to run, one at a time, in a process of their own (see
// HangGuardTests.cpp); never run as part of a suite.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/TestSupport.h"

TEST(HangGuardProbe, ADeliberateBlockIsNoHang)
{
    const testsupport::ProgramResult slept = testsupport::RunProgram({"sleep", "7"});
    EXPECT_EQ(slept.exitCode, 0);
}

TEST(HangGuardProbe, BlocksTheGuiThread)
{
    std::this_thread::sleep_for(std::chrono::seconds(60));
}
