// The list's Set Start, Set End and Clear Trim without the window: the part of a row set
// from the preview's position, shown in its duration and estimate, refused with the reason.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/SourceListModel.h"
#include "app/TrimControl.h"
#include "base/TimeSizeText.h"
#include "conversion/Session.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {

// Drives TrimControl against a real SourceListModel and Session, with no window. Each test passes
// a row, the path playing in the preview and a position in seconds, then reads the outcome back
// through the model: the stored trim, the duration text and the estimate text. An empty returned
// string means the change was accepted; otherwise the string holds the reason and row 0's trim
// stays as it was.
class TrimControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Row 0 is a usable 60 s clip; row 1 below carries a problem text, which makes every trim
        // on it refused.
        list.Append(VideoSource(clip, 60), "00:01:00");
        MediaFile broken = VideoSource(other, 0);
        broken.problem = "no audio or video stream";
        list.Append(broken, "");
    }
    std::string Duration(int row) const { return list.index(row, SourceListModel::DurationColumn).data().toString().toStdString(); }
    std::string Estimate(int row) const { return list.index(row, SourceListModel::EstimateColumn).data().toString().toStdString(); }
    // The estimate of the same file were it `seconds` long.
    std::string EstimateOf(float seconds) const
    {
        // Uses the session's own profile and formatter, so the tests compare text with text and
        // hold no sizes that depend on the settings.
        return FormatByteSize(session.Profile().EstimateOutputSize(VideoSource(clip, seconds)));
    }
    const TrimRange& Trim(int row) const { return list.Files()[static_cast<size_t>(row)].trim; }

    const std::string clip = "/media/clip.mkv";
    const std::string other = "/media/other.mkv";
    // Declaration order matters: members are built top to bottom, and the list takes the session,
    // then the control takes the list.
    Session session;
    SourceListModel list{session};
    TrimControl trims{list};
};

TEST_F(TrimControlTest, StartAndEndComeFromThePreviewsPositionAndClearGoesBackToTheWhole)
{
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    EXPECT_EQ(trims.SetStart(0, clip, 10), "");
    // An end of -1 means no end is set, so the part runs to the file's end: 60 - 10 = 50 s for the
    // estimate.
    EXPECT_EQ(Trim(0), (TrimRange{10, -1}));
    EXPECT_EQ(Duration(0), "0:10\u20131:00");
    EXPECT_EQ(Estimate(0), EstimateOf(50));
    EXPECT_EQ(changed.count(), 1);

    EXPECT_EQ(trims.SetEnd(0, clip, 25.5), "");
    EXPECT_EQ(Trim(0), (TrimRange{10, 25.5}));
    EXPECT_EQ(Duration(0), "0:10\u20130:25.5");
    EXPECT_EQ(Estimate(0), EstimateOf(15.5f));

    // The start moved past the end: refused, the part stays.
    const std::string refused = trims.SetStart(0, clip, 30);
    EXPECT_NE(refused.find("the end (25.500) is not after the start (30.000)"), std::string::npos) << refused;
    EXPECT_EQ(Trim(0), (TrimRange{10, 25.5}));

    EXPECT_EQ(trims.Clear(0), "");
    EXPECT_FALSE(Trim(0).IsSet());
    EXPECT_EQ(Duration(0), "00:01:00");
    EXPECT_EQ(Estimate(0), EstimateOf(60));
    // The accepted end and the clear add one signal each to the first; the refused start adds
    // none.
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(TrimControlTest, NothingIsSetWithoutOneRowItsFileInThePreviewAndAPart)
{
    const struct {
        const char* what;
        int row;
        std::string playing;
        double position;
        const char* said;
    } cases[] = {
        {"no row chosen", -1, clip, 5, "Select one file in the list first."},
        {"another file in the preview", 0, other, 5, "Play the selected file in the preview"},
        {"nothing loaded", 0, "", -1, "Play the selected file in the preview"},
        {"a file that cannot be converted", 1, other, 5, "This file cannot be converted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(trims.SetStart(c.row, c.playing, c.position).find(c.said), std::string::npos);
        EXPECT_NE(trims.SetEnd(c.row, c.playing, c.position).find(c.said), std::string::npos);
        // Row 0 is checked in every case, so a refusal for another row must not touch it either.
        EXPECT_FALSE(Trim(0).IsSet());
    }
    EXPECT_EQ(trims.Clear(-1), "Select one file in the list first.");
}

TEST_F(TrimControlTest, AnEndPastTheFilesEndIsItsEndAndSaidSo)
{
    // 61.2 s exceeds the 60 s length, and the end is refused rather than cut down to 60.
    const std::string said = trims.SetEnd(0, clip, 61.2);
    EXPECT_NE(said.find("the end (61.200) is past the file's end: it ends at 60.000"), std::string::npos) << said;
    EXPECT_FALSE(Trim(0).IsSet());
    EXPECT_EQ(trims.SetEnd(0, clip, 45), "");
    // With only an end set, the start is shown as 0:00.
    EXPECT_EQ(Duration(0), "0:00\u20130:45");
}

}  // namespace
