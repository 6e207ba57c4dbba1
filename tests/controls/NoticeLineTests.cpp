/*
 * Checks the notice band at the foot of a video area: its place, its line breaks, its colour by
 * tone and its dismissal by a click. ShowNotice takes the whole text, while ShownLines gives the
 * pieces that are drawn. The tests measure those pieces with the band's own font against its own
 * width, so they do not depend on exact glyph sizes.
 */
#include <QTest>
#include <gtest/gtest.h>

#include "PixelChecks.h"
#include "controls/NoticeLine.h"
#include "controls/SkinFont.h"

namespace {

// The preview pane's place: the band covers the foot of the video area.
class NoticeLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(715, 438);
        skin::UseFormFont(window);
        notice = new NoticeLine(&window);
        notice->SetArea(area);
        window.show();
    }
    // The band's text must fit inside it, less its padding.
    int TextWidth() const { return notice->width() - 10; }
    // Reads the geometry at each call, since the band changes its size with the text, and grabs
    // through the window so that the band is seen over its ground.
    QImage Shown() { return window.grab(notice->geometry()).toImage(); }

    const QRect area{460, 45, 248, 186};
    QWidget window;
    NoticeLine* notice = nullptr;
};

TEST_F(NoticeLineTest, ShortNoticeIsOneLineAtTheFootOfTheArea)
{
    // Showing the window also shows its children unless they are hidden explicitly, so the band
    // has to stay hidden by itself until it has a notice.
    EXPECT_FALSE(notice->isVisible());
    notice->ShowNotice(QStringLiteral("Snapshot saved: /v/a.png"), NoticeLine::Tone::Done);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->ShownLines(), QStringList{QStringLiteral("Snapshot saved: /v/a.png")});
    EXPECT_TRUE(area.contains(notice->geometry()));
    // QRect's bottom is the last row inside: the area ends at row 230, so the band ends at row
    // 226.
    EXPECT_EQ(area.bottom() - notice->geometry().bottom(), 4);
    EXPECT_LT(notice->height(), 30);
    EXPECT_GT(CountColour(Shown(), Shown().rect(), NoticeLine::kDoneTextColor, 60), 20) << "cyan text";

    notice->ShowNotice(QStringLiteral("Snapshot not saved: no room"), NoticeLine::Tone::Failed);
    // The second notice replaces the first, and no pixel of the former tone's colour may remain.
    EXPECT_EQ(CountColour(Shown(), Shown().rect(), NoticeLine::kDoneTextColor, 60), 0);
    EXPECT_GT(CountColour(Shown(), Shown().rect(), NoticeLine::kFailedTextColor, 60), 20);

    QTest::mouseClick(notice, Qt::LeftButton);
    EXPECT_FALSE(notice->isVisible()) << "a click dismisses it";
}

TEST_F(NoticeLineTest, LongPathsWrapAnywhereAndTheRestIsCutInTheMiddle)
{
    // A path without blanks still wraps, and nothing of it is lost.
    const QString path = QStringLiteral("/home/someone/Videos/Holidays/2023-summer-trip/snapshots/beach-evening.png");
    notice->ShowNotice(QStringLiteral("Snapshot saved: ") + path, NoticeLine::Tone::Done);
    const QStringList lines = notice->ShownLines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_LE(lines.size(), NoticeLine::kMaxLines);
    QString whole = QStringLiteral("Snapshot saved: ") + path;
    // Blanks are taken out of both sides, because a line broken at a blank may lose it; every
    // other character must survive in order.
    EXPECT_EQ(lines.join(QString()).remove(QLatin1Char(' ')), whole.remove(QLatin1Char(' ')));
    for (const QString& line : lines)
        EXPECT_LE(notice->fontMetrics().horizontalAdvance(line), TextWidth()) << line.toStdString();
    EXPECT_TRUE(area.contains(notice->geometry()));

    // Too long for the lines there are: the last one keeps the end, cut in its middle.
    const QString deep = QStringLiteral("/deep") + QString(QStringLiteral("/folder")).repeated(60) + QStringLiteral("/end.png");
    notice->ShowNotice(QStringLiteral("Snapshot saved: ") + deep, NoticeLine::Tone::Done);
    const QStringList cut = notice->ShownLines();
    ASSERT_EQ(cut.size(), NoticeLine::kMaxLines);
    EXPECT_TRUE(cut.first().startsWith(QStringLiteral("Snapshot saved:")));
    // The character is the ellipsis that stands for the part cut out.
    EXPECT_TRUE(cut.last().contains(QChar(0x2026))) << cut.last().toStdString();
    EXPECT_TRUE(cut.last().endsWith(QStringLiteral("/end.png"))) << cut.last().toStdString();
    EXPECT_LE(notice->fontMetrics().horizontalAdvance(cut.last()), TextWidth());
    EXPECT_EQ(notice->Text(), QStringLiteral("Snapshot saved: ") + deep) << "the whole text is kept";
    // The tooltip lets the user read what the shown lines leave out.
    EXPECT_EQ(notice->toolTip(), notice->Text());
    EXPECT_TRUE(area.contains(notice->geometry()));
}

}  // namespace
