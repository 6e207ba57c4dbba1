// How many files at once by default: from the encoder, the processors and the memory.
#include <gtest/gtest.h>

#include <sched.h>
#include <thread>

#include "base/JobCount.h"
#include "base/Processors.h"
#include "conversion/Parallel.h"
#include "profiles/Catalogue.h"

namespace {

const profiles::Preset& Shelf(int offset)
{
    return *profiles::Catalogue::Instance().Find(profiles::Catalogue::kShelfFirstId + offset);
}

// 64 bits wide because the cases multiply it: 20 of these do not fit in a 32-bit int.
constexpr int64_t kGigabyte = 1000 * 1000 * 1000;

}  // namespace

TEST(DefaultJobs, FollowTheEncoderTheProcessorsAndTheMemory)
{
    const profiles::Catalogue& catalogue = profiles::Catalogue::Instance();
    const profiles::Preset& mp3 = *catalogue.FindByName("MP3 (.mp3)");
    const profiles::Preset& h264 = Shelf(0);
    const profiles::Preset& av1 = Shelf(2);
    const profiles::Preset& vp9 = Shelf(3);
    struct Case {
        const char* what;
        const profiles::Preset& preset;
        int processors;
        int64_t memory;
        int jobs;
    };
    // Half the processors is rounded up, so 15 give 8 and 2 give 1. The SVT-AV1 row takes 80% of 4
    // GB, 3.2 GB, divided by the bytes per job and cut to a whole number; it holds only while that
    // quotient is at least 1 and within what 15 processors allow. Memory of 0 still leaves one
    // job, whereas -1 lifts the memory limit.
    const Case cases[] = {
        {"one-core encoder: one per processor", mp3, 15, 20 * kGigabyte, 15},
        {"one-core encoder on two", mp3, 2, 20 * kGigabyte, 2},
        {"x264 keeps several busy: half as many", h264, 15, 20 * kGigabyte, 8},
        {"x264 on two", h264, 2, 20 * kGigabyte, 1},
        {"VP9: one per processor", vp9, 8, 20 * kGigabyte, 8},
        {"SVT-AV1 within the memory", av1, 15, 4 * kGigabyte, static_cast<int>(4 * kGigabyte * 0.8 / parallel::BytesPerJob(av1))},
        {"no memory to speak of: still one", av1, 15, 0, 1},
        {"memory unknown: the processors decide", mp3, 4, -1, 4},
        {"no processor counted: one", mp3, 0, 20 * kGigabyte, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parallel::DefaultJobs(c.preset, c.processors, c.memory), c.jobs);
    }
    EXPECT_GT(parallel::BytesPerJob(av1), parallel::BytesPerJob(mp3));
}

// The processors counted are those the program may run on, as taskset or a container's
// cpuset leaves them; the default follows.
TEST(DefaultJobs, CountTheProcessorsOfTheAffinityMask)
{
    // An ASSERT that fails inside the lambda only leaves the lambda, so these stay 0 and the
    // checks after the join fail too.
    int counted = 0, jobs = 0;
    // Affinity set with pid 0 applies to the calling thread, so a thread of its own keeps the
    // pinning away from the other tests.
    std::thread pinned([&] {
        cpu_set_t mask;
        CPU_ZERO(&mask);
        ASSERT_EQ(::sched_getaffinity(0, sizeof mask, &mask), 0);
        cpu_set_t one;
        CPU_ZERO(&one);
        // Takes the first processor already allowed, as processor 0 may be outside the mask and
        // asking for it alone would then fail.
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &mask)) {
                CPU_SET(cpu, &one);
                break;
            }
        ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
        counted = app::UsableProcessors();
        jobs = parallel::DefaultJobs(*profiles::Catalogue::Instance().FindByName("MP3 (.mp3)"));
    });
    // The join has to come before counted and jobs are read, since the thread writes them without
    // a lock.
    pinned.join();
    EXPECT_EQ(counted, 1);
    EXPECT_EQ(jobs, 1);
    EXPECT_GE(app::UsableProcessors(), 1);
}

// settings.ini's jobs= and --jobs say the count in one form, with one limit; the count a
// batch runs is decided from it in one place.
TEST(JobsAtOnce, TheUsersCountElseThePresetsDefaultNeverMoreThanTheFiles)
{
    const profiles::Preset& mp3 = *profiles::Catalogue::Instance().FindByName("MP3 (.mp3)");
    // Depends on the machine, so the expected values refer to it instead of a fixed number.
    const int byDefault = parallel::DefaultJobs(mp3);
    struct Case {
        const char* text;  // as the user wrote it
        int parsed;        // -1: refused
        size_t files;
        int atOnce;  // 0: refused, nothing to run
    };
    // A count of 0 is valid and means the preset's default, which a single file still cuts to 1.
    // Leading zeros pass, but signs, spaces, empty text and numbers above the limit or too long
    // for an integer give -1. With no files at all the answer is still 1.
    const Case cases[] = {
        {"0", 0, 1000, byDefault},
        {"0", 0, 1, 1},
        {"3", 3, 1000, 3},
        {"3", 3, 2, 2},
        {"007", 7, 1000, 7},
        {"64", app::kMaxJobs, 1000, app::kMaxJobs},
        {"65", -1, 1000, 0},
        {"256", -1, 1000, 0},
        {"", -1, 1000, 0},
        {"-1", -1, 1000, 0},
        {"+2", -1, 1000, 0},
        {"2 ", -1, 1000, 0},
        {"99999999999999999999", -1, 1000, 0},
        {"1", 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" over " + std::to_string(c.files) + " files");
        const int said = app::ParseJobCount(c.text);
        EXPECT_EQ(said, c.parsed);
        // A refused count stops here and is not handed on as a number of jobs.
        if (said >= 0) {
            EXPECT_EQ(parallel::JobsAtOnce(said, mp3, c.files), c.atOnce);
        }
    }
    // Without a number of files, nothing caps the default.
    EXPECT_EQ(parallel::JobsAtOnce(0, mp3), byDefault);
}
