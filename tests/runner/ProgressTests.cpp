// The per-second progress figures of a running job.
#include <gtest/gtest.h>

#include "conversion/JobProgress.h"

TEST(ProgressTest, FiguresFollowTheWrittenSizeAgainstTheEstimate)
{
    struct Step {
        double estimate;
        int64_t written;  // -1: cannot be read
        int percent;
        const char* converted;
        const char* remaining;
    };
    // One job, one tick per second, in order.
    const Step steps[] = {
        {100000.0, -1, 0, "0KB", "00:00:00"},           // no file yet: only time and estimate move
        {100000.0, 0, 0, "0KB", "00:00:00"},            // empty file: the same
        {100000.0, 1000, 1, "1000 bytes", "00:00:00"},  // 1024 bytes or less: no remaining time yet
        {100000.0, 20000, 20, "19.5 KB", "00:00:16"},   // 5000 B/s, 80000 to go
        {100000.0, 50000, 50, "48.8 KB", "00:00:05"},   // 10000 B/s, 50000 to go
        {100000.0, -1, 50, "48.8 KB", "00:00:05"},      // unreadable: keeps the last figures
        {100000.0, 140000, 100, "136.7 KB", "00:00:00"},  // past the estimate: capped at 100
    };
    JobProgress progress;
    int second = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(++second);
        progress.Tick(step.estimate, step.written);
        EXPECT_EQ(progress.elapsedSeconds, second);
        EXPECT_EQ(progress.estimatedText, "97.7 KB");
        EXPECT_EQ(progress.percent, step.percent);
        EXPECT_EQ(progress.convertedText, step.converted);
        EXPECT_EQ(progress.remainingText, step.remaining);
    }
    EXPECT_EQ(progress.elapsedText, "00:00:07");
}

TEST(ProgressTest, ZeroEstimateShowsFullAsSoonAsSomethingIsWritten)
{
    JobProgress progress;
    progress.Tick(0.0, 4096);
    EXPECT_EQ(progress.estimatedText, "0 bytes");
    EXPECT_EQ(progress.percent, 100);
    EXPECT_EQ(progress.remainingText, "00:00:00");
    // Before the first tick there is no rate to divide by.
    JobProgress first;
    first.Update(1e12, 4096);
    EXPECT_EQ(first.remainingText, "00:00:00");
    EXPECT_EQ(first.percent, 0);
}

TEST(ProgressTest, LargeFilesAndRatesThatCannotDivide)
{
    constexpr int64_t GiB = int64_t(1) << 30;
    struct Case {
        const char* what;
        int seconds;      // ticks before the update
        double estimate;
        int64_t written;
        int percent;
        const char* converted;
        const char* remaining;  // after "01:00:00" from an earlier update
    };
    const Case cases[] = {
        {"above 2 GiB", 10, 6.0 * GiB, 3 * GiB, 50, "3.0 GB", "00:00:10"},
        {"above 4 GiB, past the estimate", 100, 4.0 * GiB, 5 * GiB, 100, "5.0 GB", "00:00:00"},
        {"fewer bytes than seconds: a rate of 0 keeps the text", 5000, 1e6, 2048, 0, "2.0 KB", "01:00:00"},
        {"a wild estimate stays a clock", 1, 1e30, 2048, 0, "2.0 KB", "596523:14:07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JobProgress progress;
        progress.remainingText = "01:00:00";
        progress.elapsedSeconds = c.seconds;
        progress.Update(c.estimate, c.written);
        EXPECT_EQ(progress.percent, c.percent);
        EXPECT_EQ(progress.convertedText, c.converted);
        EXPECT_EQ(progress.remainingText, c.remaining);
    }
}

TEST(ProgressTest, TheShareOfTheSourceDoneDecidesOnceTheEngineSaysIt)
{
    // A song whose estimate is far off: the size would say 10 %, the engine says half.
    JobProgress progress;
    progress.Tick(1e6, 100000);
    EXPECT_EQ(progress.percent, 10);
    EXPECT_EQ(progress.remainingText, "00:00:09");
    struct Step {
        double done, total;
        int64_t written;
        int percent;
        const char* remaining;
        const char* converted;
    };
    const Step steps[] = {
        {30.0, 60.0, 100000, 50, "00:00:02", "97.7 KB"},   // 2 s for half: 2 s to go
        {45.0, 60.0, -1, 75, "00:00:01", "97.7 KB"},       // the size unreadable: the share still counts
        {0.1, 60.0, 120000, 0, "00:00:01", "117.2 KB"},    // too little to judge the pace by: kept
        {90.0, 60.0, 150000, 100, "00:00:00", "146.5 KB"}, // past the declared length
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.done);
        progress.Media(step.done, step.total);
        progress.Tick(1e6, step.written);
        EXPECT_EQ(progress.percent, step.percent);
        EXPECT_EQ(progress.remainingText, step.remaining);
        EXPECT_EQ(progress.convertedText, step.converted);
        EXPECT_EQ(progress.estimatedText, "976.6 KB");
    }
}

TEST(ProgressTest, BetweenReportsATickCountsOnAtThePaceSoFar)
{
    struct Case {
        const char* what;
        double done, at;  // the engine's last report: media seconds, at which second of the job
        int ticks;
        int percent;
    };
    // A 100 s source converted at 20 s a second.
    const Case cases[] = {
        {"a quarter second after the report", 15.0, 0.75, 1, 20},
        {"no further than half a second past it", 15.0, 0.75, 2, 25},
        {"never past the end", 95.0, 4.75, 5, 100},
        {"a report without its moment is taken as it stands", 15.0, -1, 1, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JobProgress progress;
        progress.Media(c.done, 100.0, c.at);
        for (int i = 0; i < c.ticks; ++i)
            progress.Tick(1e6, 1000);
        EXPECT_EQ(progress.percent, c.percent);
    }
}
