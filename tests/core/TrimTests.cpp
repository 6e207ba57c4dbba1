// A part of a file: the times it is given in, the ranges refused or fitted to the file,
// the engine arguments that cut it, the estimate of the part and its place in a saved batch.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "conversion/JobCommandLine.h"
#include "conversion/QueueFile.h"
#include "profiles/CMediaProfile.h"
#include "profiles/Catalogue.h"
#include "sources/MediaFile.h"
#include "sources/Trim.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {

// An end of -1 leaves the range open, so that it runs to the end of the file: Range(10, -1) of a
// 60-second file is 50 seconds long.
TrimRange Range(double start, double end) { return TrimRange{start, end}; }

TEST(TrimTest, TimesAreSecondsOrClocks)
{
    // The seconds of a clock stay below 60, so 1:75 is refused, and a fraction may stand in the
    // last field alone. A sign is read on plain seconds but not on a clock: -3 passes here and is
    // left for TrimRefusal to turn down as a start before the file.
    const struct {
        const char* text;
        bool ok;
        double seconds;
    } cases[] = {
        {"12.5", true, 12.5},           {"90", true, 90},           {"0", true, 0},
        {"1:30", true, 90},             {"00:01:30.500", true, 90.5}, {"2:00:00", true, 7200},
        {"-3", true, -3},               {"1:75", false, 0},         {"1.5:10", false, 0},
        {"1:2:3:4", false, 0},          {"", false, 0},             {"12s", false, 0},
        {"1e3", false, 0},              {"::", false, 0},           {"-1:10", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // None of the expected times is -99, so a reader that reports success without storing a
        // time fails the comparison below. After a refusal the value is not looked at.
        double seconds = -99;
        EXPECT_EQ(ParseTrimTime(c.text, seconds), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(seconds, c.seconds);
        }
    }
}

TEST(TrimTest, RangesWithoutAPartAreRefusedAndAnEndPastTheFileIsItsEnd)
{
    // A part needs an end after its start, so 20 to 20 is refused like 20 to 5. Only an end past
    // the file is fitted: 10 to 90 of 60 seconds becomes 10 to 60, which leaves 50. With a
    // duration of 0 there is no file end to fit to, and 0 to 25 stays 25.
    const struct {
        TrimRange trim;
        double duration;
        const char* refusal;  // "" when it converts
        double seconds;       // what it converts
        bool clamped;
    } cases[] = {
        {Range(0, -1), 60, "", 60, false},
        {Range(10, 25), 60, "", 15, false},
        {Range(10, -1), 60, "", 50, false},
        {Range(0, 25), 0, "", 25, false},  // length not known: the range's own
        {Range(10, 90), 60, "", 50, true},
        {Range(-1, 20), 60, "the start (-1.000) is before the file's beginning", 0, false},
        {Range(20, 20), 60, "the end (20.000) is not after the start (20.000)", 0, false},
        {Range(20, 5), 60, "the end (5.000) is not after the start (20.000)", 0, false},
        {Range(60, -1), 60, "the start (60.000) is at or past the file's end (60.000)", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.trim.start) + ".." + std::to_string(c.trim.end));
        EXPECT_EQ(TrimRefusal(c.trim, c.duration), c.refusal);
        // A refused range has no part to fit or measure.
        if (*c.refusal)
            continue;
        std::string note;
        const TrimRange fitted = ClampTrim(c.trim, c.duration, &note);
        // The note is written only when the end had to be moved, so an untouched range leaves it
        // empty.
        EXPECT_EQ(!note.empty(), c.clamped) << note;
        EXPECT_DOUBLE_EQ(TrimmedSeconds(fitted, c.duration), c.seconds);
        // The range as given must measure the same as the fitted one, so a caller may ask for the
        // length without clamping first.
        EXPECT_DOUBLE_EQ(TrimmedSeconds(c.trim, c.duration), c.seconds);
    }
    EXPECT_EQ(TrimText(Range(10, 25), 60), "0:10\u20130:25");
    // Times are shown to a tenth, with 70.25 going up to 1:10.3, and an open end is shown as the
    // file's length: 3725 seconds are 1:02:05.
    EXPECT_EQ(TrimText(Range(70.25, -1), 3725), "1:10.3\u20131:02:05");
}

TEST(TrimTest, ThePartIsCutBeforeTheInputOnTheSourcesFrames)
{
    MediaFile source = VideoSource("/media/clip.mkv", 60);
    // At 25 frames a second a frame lasts 0.04 seconds. A start of 12.5 is frame 312.5, which goes
    // to 313, or 12.520; an end of 25.01 is frame 625.25, which goes to 625, or 25.000. The
    // engine's -t is a length and not an end, hence 15.000 for a start of 10.
    source.frameRate = 25;
    CMediaProfile profile;
    const struct {
        TrimRange trim;
        std::vector<std::string> arguments;
    } cases[] = {
        {Range(0, -1), {}},
        {Range(12.5, -1), {"-ss", "12.520"}},  // between two frames: the nearer one
        {Range(0, 30), {"-t", "30.000"}},
        {Range(10, 25.01), {"-ss", "10.000", "-t", "15.000"}},
        {Range(50, 75), {"-ss", "50.000"}},  // an end past the file's end is its end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trim.start);
        source.trim = c.trim;
        source.outputPath = "/out/clip.mp4";
        const JobCommand command = JobCommandFor(profile, source);
        std::vector<std::string> expected = c.arguments;
        // The engine applies options to the file that follows them, so -ss and -t must come before
        // -i to cut the input.
        expected.insert(expected.end(), {"-i", source.sourcePath});
        // The comparison below takes this many arguments from the front, so a shorter list has to
        // stop the test first.
        ASSERT_GE(command.arguments.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(command.arguments.begin(), command.arguments.begin() + expected.size()),
                  expected);
        // Searching backwards from position 0 can match only at the very start, so this checks
        // what the text begins with.
        EXPECT_EQ(command.text.rfind(c.arguments.empty() ? "-i \"" : c.arguments.front(), 0), 0u) << command.text;
    }
    // A sound file has no frames to fall on.
    MediaFile song;
    song.hasAudio = true;
    song.durationSeconds = 60;
    song.sourcePath = "/media/song.flac";
    song.trim = Range(12.5, -1);
    // With no frame rate to round to, 12.5 stays as given, where the video above moved to 12.520.
    EXPECT_EQ(TrimArguments(song), (std::vector<std::string>{"-ss", "12.500"}));
}

TEST(TrimTest, EveryEstimateFollowsThePartsLength)
{
    const profiles::Catalogue& catalogue = profiles::Catalogue::Instance();
    for (const profiles::Preset& preset : catalogue.Presets()) {
        SCOPED_TRACE(preset.name);
        CMediaProfile profile;
        profile.SetPreset(preset);
        MediaFile whole = VideoSource("/media/clip.mkv", 60);
        whole.hasAudio = true;
        whole.audioSampleRate = 48000;
        whole.audioChannels = 2;
        whole.frameRate = 25;
        MediaFile part = whole;
        // From 20 to 35 is 15 seconds, the full length given to asLong, so both must give the same
        // estimate.
        part.trim = Range(20, 35);
        MediaFile asLong = whole;
        asLong.durationSeconds = 15;
        EXPECT_EQ(profile.EstimateOutputSize(part), profile.EstimateOutputSize(asLong));
        // Equality alone would also hold for an estimate that ignored the length; this rules that
        // out.
        EXPECT_LT(profile.EstimateOutputSize(part), profile.EstimateOutputSize(whole));
    }
}

TEST(TrimTest, ASavedBatchKeepsEachPartAndAnOlderOneConvertsWholeFiles)
{
    TempDir home;
    // The queue file's path depends on this variable, so it is set before the first call of
    // QueueFilePath() and keeps the test out of the user's own saved batch.
    ScopedEnv state("XDG_STATE_HOME", home.path());
    CMediaProfile profile;
    std::vector<QueuedJob> jobs(3);
    for (QueuedJob& job : jobs) {
        job.preset = profile.Selected();
        job.source = VideoSource(home / "clip.mkv", 60);
        job.outputFolder = home.path();
    }
    // The third job keeps its unset range, so the round trip covers a part with both ends, one
    // with an end alone and a whole file.
    jobs[0].source.trim = Range(10.25, 25.5);
    jobs[1].source.trim = Range(0, 30);
    std::string error, reason;
    ASSERT_TRUE(WriteQueueFile(QueueFilePath(), QueueText(jobs, false), error)) << error;
    SavedQueue saved;
    ASSERT_EQ(ReadQueueFile(QueueFilePath(), saved, reason), QueueRead::Loaded) << reason;
    // The loop below indexes saved.jobs by the count of jobs, so a short list must stop the test
    // here.
    ASSERT_EQ(saved.jobs.size(), 3u);
    for (size_t i = 0; i < jobs.size(); ++i)
        EXPECT_EQ(saved.jobs[i].source.trim, jobs[i].source.trim) << i;

    // A batch of the version before ranges: every file whole.
    QJsonObject root = QJsonDocument::fromJson(QueueText({jobs[2]}, false)).object();
    root["version"] = 1;
    ASSERT_TRUE(WriteQueueFile(QueueFilePath(), QJsonDocument(root).toJson(), error)) << error;
    ASSERT_EQ(ReadQueueFile(QueueFilePath(), saved, reason), QueueRead::Loaded) << reason;
    // The same SavedQueue held three jobs before this read; one job now shows that reading
    // replaces its contents rather than adding to them.
    ASSERT_EQ(saved.jobs.size(), 1u);
    EXPECT_FALSE(saved.jobs[0].source.trim.IsSet());

    // A range that has no part is left out with its reason; the others load.
    root = QJsonDocument::fromJson(QueueText(jobs, false)).object();
    // Qt hands out the array and the object as copies, so the changed job has to be put back into
    // the list and the list into the root before writing.
    QJsonArray list = root["jobs"].toArray();
    QJsonObject bad = list[1].toObject();
    bad["trim"] = QJsonObject{{"start", 30}, {"end", 20}};
    list[1] = bad;
    root["jobs"] = list;
    ASSERT_TRUE(WriteQueueFile(QueueFilePath(), QJsonDocument(root).toJson(), error)) << error;
    // One unusable job does not fail the batch: the read still reports Loaded, with two of the
    // three jobs kept and the other listed in dropped.
    ASSERT_EQ(ReadQueueFile(QueueFilePath(), saved, reason), QueueRead::Loaded) << reason;
    EXPECT_EQ(saved.jobs.size(), 2u);
    ASSERT_EQ(saved.dropped.size(), 1u);
    // The reason carries the same wording that TrimRefusal gives for an end before its start.
    EXPECT_NE(saved.dropped[0].reason.find("its range cannot be used: the end (20.000) is not after the start (30.000)"),
              std::string::npos)
        << saved.dropped[0].reason;
}

}  // namespace
