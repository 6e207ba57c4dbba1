/*
 * Pins the exact wording of durations, byte sizes and engine option numbers. Two tests walk tables
 * of values around the points where the format changes. The third switches the process to a
 * decimal-comma locale, builds both kinds of text, and switches back before it checks them.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "base/TimeSizeText.h"
#include "support/TestSupport.h"
#include "profiles/CMediaProfile.h"
#include "sources/MediaFile.h"

TEST(FormatSeconds, ClockText)
{
    // Below one hour the hour field is a fixed "00"; from 3600 on it is unpadded and may grow past
    // two digits. 100000 s is 27 h (97200) + 46 min (2760) + 40 s.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "00:00:00"},       {59, "00:00:59"},   {60, "00:01:00"},     {3599, "00:59:59"},
        {3600, "1:00:00"},     {36000, "10:00:00"}, {100000, "27:46:40"}, {-5, "00:00:-05"},
        {INT32_MAX, "596523:14:07"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(FormatSeconds(seconds), text) << seconds;
}

TEST(FormatByteSize, SizeText)
{
    // A unit starts one byte above its power of 1024, so 1024 stays in bytes and 1025 is already
    // "1.0 KB". GB is the largest unit: 2^40 gives "1024.0 GB".
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0 bytes"},
        {1024, "1024 bytes"},
        {1025, "1.0 KB"},
        {1536, "1.5 KB"},
        {1048576, "1024.0 KB"},
        {1048577, "1.0 MB"},
        {1073741824, "1024.0 MB"},
        {1073741825, "1.0 GB"},
        {4294967296LL, "4.0 GB"},
        {5368709120LL, "5.0 GB"},
        {1099511627776LL, "1024.0 GB"},
        {-1, "-1 bytes"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FormatByteSize(bytes), text) << bytes;
}

TEST(NumberText, DoesNotFollowTheUserLocale)
{
    // A locale with a decimal comma must not reach engine options or size texts. Build
    // one for this test so that it does not depend on what the machine has compiled.
    testsupport::TempDir folder;
    const auto built = testsupport::RunProgram({"localedef", "-i", "de_DE", "-f", "UTF-8", folder / "de_DE.UTF-8"});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    testsupport::ScopedEnv locpath("LOCPATH", folder.path());
    const char* chosen = "de_DE.UTF-8";
    // LOCPATH must be set by now, because setlocale looks there for the new locale.
    ASSERT_NE(std::setlocale(LC_NUMERIC, chosen), nullptr);
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    const std::string localText = probe;

    CMediaProfile profile;
    profile.SetPreset(72);
    MediaFile source;
    source.width = 640;
    source.height = 480;
    const std::string options = profile.BuildOptions(source);
    const std::string size = FormatByteSize(1536);
    // Restored ahead of the checks: setlocale acts on the whole process, and a failing ASSERT
    // returns at once.
    std::setlocale(LC_NUMERIC, "C");

    ASSERT_EQ(localText, "1,5") << chosen;
    EXPECT_NE(options.find("-r 29.969999 "), std::string::npos) << options;
    EXPECT_EQ(size, "1.5 KB");
}
