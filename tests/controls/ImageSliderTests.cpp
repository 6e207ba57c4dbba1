/*
 * Checks the seek bar from its arithmetic through its notifications to its painted pixels. The
 * fixture logs each notification with a flag telling whether it arrived while a mouse action was
 * still running, which separates direct from posted ones; posted ones show up in the log once
 * Settle has run the event loop. The track begins at x 8 and spans 231 pixels for the values 0 to
 * 1000, and the expected positions and values follow from these numbers.
 */
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "PixelChecks.h"
#include "controls/CBkDialogST.h"
#include "controls/CImageSlider.h"
#include "controls/SliderScale.h"

namespace {

constexpr int kWait = 5000;

// One notification as a receiver sees it; `direct` when it arrived inside the mouse
// event that caused it.
struct Note {
    int message;  // 1126 value, 1128 drag
    int id;
    int arg;
    bool direct;
    // All four fields count, so a notification with the right value that arrives directly instead
    // of posted still fails.
    bool operator==(const Note& o) const
    {
        return message == o.message && id == o.id && arg == o.arg && direct == o.direct;
    }
};

// Lets a failed comparison of note lists print readable fields instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Note& n)
{
    return out << "{" << n.message << ", " << n.id << ", " << n.arg << (n.direct ? ", direct}" : ", posted}");
}

// The seek bar as the main window makes it, on a 720 x 440 window, with its
// notifications logged.
class SeekBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.resize(720, 440);
        bar = CSeekSlider::CreateSeekBar(&host);
        // A lambda connected without a receiver object runs at the moment of the emit, so inEvent
        // is read while it still tells where the signal came from.
        QObject::connect(bar, &CImageSlider::ValueNotify, [this](int id, int v) { notes.push_back({1126, id, v, inEvent}); });
        QObject::connect(bar, &CImageSlider::DragNotify, [this](int id, int b) { notes.push_back({1128, id, b, inEvent}); });
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    // Runs one mouse action with the log marking what arrives inside it.
    template <typename F>
    void Mouse(F action)
    {
        // The flag is up just while the action runs. What the slider posts is delivered later by
        // Settle, when the flag is down again, and so is logged as not direct.
        inEvent = true;
        action();
        inEvent = false;
    }
    void Press(QPoint at) { Mouse([&] { QTest::mousePress(bar, Qt::LeftButton, {}, at); }); }
    void Move(QPoint at) { Mouse([&] { QTest::mouseMove(bar, at); }); }
    void Release(QPoint at) { Mouse([&] { QTest::mouseRelease(bar, Qt::LeftButton, {}, at); }); }
    // Lets the posted notifications arrive.
    void Settle() { QCoreApplication::processEvents(); }

    QWidget host;
    CSeekSlider* bar = nullptr;
    std::vector<Note> notes;
    bool inEvent = false;
};

}  // namespace

TEST(SliderScale, MapsValuesAndPixelsAsTheSeekBarNeeds)
{
    // The fields are the first pixel, the length in pixels, and the lower and upper bound.
    const SliderScale seek{8, 231, 0.0, 1000.0};
    struct Case {
        SliderScale scale;
        double value;
        int x;
    };
    // In a valid range x is (value - lower) / (upper - lower) * length + start. A value of -5 in
    // the range 100 to 200 is first raised to 0, not to 100, which gives (0 - 100) / 100 * 231 + 8
    // = -223, left of the track.
    const Case cases[] = {
        {seek, 0.0, 8},
        {seek, 500.0, 123},   // 115.5 + 8, truncated
        {seek, 1000.0, 239},
        {seek, -5.0, 8},      // a negative value counts as 0
        {{8, 231, 100.0, 200.0}, -5.0, -223},  // ... not as the lower bound
        {{8, 231, 5.0, 5.0}, 5.0, 0},          // empty range
        {{8, 231, 10.0, 0.0}, 5.0, 0},         // inverted range
        {seek, 1e300, std::numeric_limits<int>::max()},  // saturates instead of overflowing
        {seek, std::nan(""), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.scale.XFromPos(c.value), c.x);
    }

    EXPECT_DOUBLE_EQ(seek.PosFromX(8), 0.0);
    EXPECT_DOUBLE_EQ(seek.PosFromX(239), 1000.0);
    // Pixel 123 lies 115 of 231 steps along, which is about 497.8. A value of 500 is drawn at this
    // pixel, so going to pixels and back does not restore the value.
    EXPECT_DOUBLE_EQ(seek.PosFromX(123), 115.0 * 1000.0 / 231.0);
    // A track without length gives 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ((SliderScale{8, 0, 0.0, 1000.0}.PosFromX(100)), 0.0);
    EXPECT_EQ(seek.ClampToTrack(-40), 8);
    EXPECT_EQ(seek.ClampToTrack(400), 239);
}

TEST_F(SeekBar, SetPosPlacesTheThumbAndNotifiesNothing)
{
    struct Case {
        double value;
        double pos;
        int centre;
    };
    // Values outside 0 to 1000 are held at the nearer bound, both in the stored position and in
    // the thumb's place.
    const Case cases[] = {{500.0, 500.0, 123}, {1000.0, 1000.0, 239}, {2000.0, 1000.0, 239}, {-3.0, 0.0, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        bar->SetPos(c.value);
        EXPECT_DOUBLE_EQ(bar->GetPos(), c.pos);
        EXPECT_EQ(bar->ThumbCentre(), c.centre);
        // The thumb is 15 pixels wide and reaches 7 to each side of its centre: centre 123 covers
        // x 116 to 130.
        EXPECT_EQ(bar->ThumbRect(), QRect(c.centre - 7, 3, 15, 14));
    }
    // Without this an unwanted posted notification would still be waiting and the check below
    // would pass wrongly.
    Settle();
    EXPECT_TRUE(notes.empty());
}

TEST_F(SeekBar, ClickAndReleaseJumpsThereAndEndsTheDragTwiceDirectFirst)
{
    Press(QPoint(123, 10));
    EXPECT_TRUE(bar->IsDragging());
    EXPECT_EQ(bar->ThumbCentre(), 123);
    EXPECT_TRUE(notes.empty()) << "the press's notifications are posted";
    Settle();
    // The notification carries a whole number, so 497.8 is cut to 497, not rounded.
    const int jump = int(115.0 * 1000.0 / 231.0);  // 497
    EXPECT_EQ(notes, (std::vector<Note>{{1128, 1, 1, false}, {1126, 1, jump, false}}));

    Release(QPoint(123, 10));
    EXPECT_FALSE(bar->IsDragging());
    // Inside the release one more note has arrived, the direct end of the drag; its posted twin
    // follows after Settle.
    EXPECT_EQ(notes.size(), 3u);
    Settle();
    EXPECT_EQ(notes, (std::vector<Note>{{1128, 1, 1, false},
                                        {1126, 1, jump, false},
                                        {1128, 1, 0, true},
                                        {1128, 1, 0, false}}));
}

TEST_F(SeekBar, DraggingPastTheEndsHoldsTheBoundWithoutFurtherValues)
{
    // Starts inside the track at about 225, so that the first step to either bound is a real
    // change of value.
    Press(QPoint(60, 3));
    Settle();
    notes.clear();
    struct Step {
        int x;
        double pos;
        std::vector<Note> notes;  // what this step adds
    };
    // Each x is first held to 8..239. A move to 300 becomes 239 and reports 1000; 400 and 239 then
    // yield the same value and report nothing. The same happens at the lower end with -50, 8 and
    // -100.
    const std::vector<Step> steps = {
        {300, 1000.0, {{1126, 1, 1000, false}}},
        {400, 1000.0, {}},
        {239, 1000.0, {}},
        {-50, 0.0, {{1126, 1, 0, false}}},
        {8, 0.0, {}},
        {-100, 0.0, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.x);
        notes.clear();
        Move(QPoint(step.x, 40));  // rows outside the track do not matter while dragging
        Settle();
        EXPECT_DOUBLE_EQ(bar->GetPos(), step.pos);
        EXPECT_EQ(notes, step.notes);
    }
    notes.clear();
    Release(QPoint(-100, 40));
    Settle();
    EXPECT_EQ(notes, (std::vector<Note>{{1128, 1, 0, true}, {1128, 1, 0, false}}));
}

TEST_F(SeekBar, OnlyTheThumbRowsTakeAClick)
{
    struct Case {
        int y;
        bool takes;
    };
    // The thumb is drawn on rows 3 to 16, yet row 17 still takes the click; row 18 is the first
    // one below that does not.
    const Case cases[] = {{0, false}, {2, false}, {3, true}, {17, true}, {18, false}, {19, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        // Going back to 0 makes a taken click at x 200 visible as a value above 0, and SetPos
        // itself adds no notes.
        bar->SetPos(0.0);
        notes.clear();
        Press(QPoint(200, c.y));
        Release(QPoint(200, c.y));
        Settle();
        EXPECT_EQ(bar->GetPos() > 0.0, c.takes);
        // A taken click gives four notes: drag begun, value, and the end of the drag both direct
        // and posted.
        EXPECT_EQ(notes.size(), c.takes ? 4u : 0u);
    }
}

TEST_F(SeekBar, LosingTheMouseEndsTheDrag)
{
    QLineEdit other(&host);
    other.setGeometry(10, 10, 100, 20);
    other.show();
    struct Case {
        const char* how;
        std::function<void()> lose;
        std::function<void()> undo;
    };
    const Case cases[] = {
        {"focus taken", [&] { other.setFocus(Qt::OtherFocusReason); }, [] {}},
        {"hidden", [&] { bar->hide(); }, [&] { bar->show(); }},
        {"disabled", [&] { bar->setEnabled(false); }, [&] { bar->setEnabled(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Press(QPoint(100, 8));
        ASSERT_TRUE(bar->IsDragging());
        // The first case takes the focus away, which means nothing unless the press has given it
        // to the bar.
        ASSERT_TRUE(bar->hasFocus());
        Settle();
        notes.clear();
        c.lose();
        EXPECT_FALSE(bar->IsDragging());
        Settle();
        ASSERT_FALSE(notes.empty());
        // No mouse action runs during lose(), so the flag is false however the note was sent; this
        // checks the drag's end, not its way of delivery.
        EXPECT_EQ(notes.front(), (Note{1128, 1, 0, false}));
        // The release that follows belongs to no drag.
        notes.clear();
        // The bar must be visible and enabled again, or the release might not reach it and the
        // empty log would prove nothing.
        c.undo();
        Release(QPoint(100, 8));
        Settle();
        EXPECT_TRUE(notes.empty());
    }
}

TEST_F(SeekBar, DrawsTheThumbImageOfItsState)
{
    SkinImage track, normal, pressed, disabled;
    ASSERT_TRUE(track.LoadFromResource(162));
    ASSERT_TRUE(normal.LoadFromResource(160));
    ASSERT_TRUE(pressed.LoadFromResource(165));
    ASSERT_TRUE(disabled.LoadFromResource(164));
    bar->SetPos(500.0);  // thumb at x 116..130
    const QPoint inThumb(7, 9);  // an opaque pixel of every thumb, below the gloss
    struct Case {
        const char* state;
        const SkinImage* thumb;
    };
    const Case cases[] = {{"normal", &normal}, {"dragging", &pressed}, {"disabled", &disabled}};
    // The cases build on each other and must keep their order: the second presses and holds, the
    // third releases and then disables the bar.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        if (c.thumb == &pressed)
            Press(QPoint(123, 10));
        if (c.thumb == &disabled) {
            Release(QPoint(123, 10));
            bar->setEnabled(false);
        }
        // A translucent pixel would be mixed with the track beneath, and the exact comparison
        // below could not hold.
        ASSERT_EQ(qAlpha(c.thumb->Bitmap().pixel(inThumb)), 255);
        const QImage shot = bar->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(shot.pixel(116 + inThumb.x(), 3 + inThumb.y()), c.thumb->Bitmap().pixel(inThumb));
        EXPECT_EQ(shot.pixel(60, 5), track.Bitmap().pixel(60, 5) | 0xFF000000) << "the track around it";
    }
    // If the thumbs agreed at this pixel, drawing the wrong one would go unnoticed.
    EXPECT_NE(normal.Bitmap().pixel(inThumb), pressed.Bitmap().pixel(inThumb));
    EXPECT_NE(normal.Bitmap().pixel(inThumb), disabled.Bitmap().pixel(inThumb));
}

TEST(CImageSlider, WithoutImagesFillsTheThumbOverTheWindowPicture)
{
    CBkDialogST dialog;
    ASSERT_TRUE(dialog.SetBitmap(130));
    dialog.resize(720, 440);
    CSeekSlider slider(&dialog);
    slider.setGeometry(460, 241, 248, 20);
    slider.SetTrackRect(QRect(8, 3, 231, 5));
    slider.SetThumbRect(QRect(1, 3, 15, 14));
    slider.SetRange(0.0, 1000.0);
    slider.SetPos(1000.0);
    const QImage shot = slider.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // At value 1000 the centre is 239, so the left edge is 239 - 7 = 232; the x given to
    // SetThumbRect gives way to the value. The second count, over the whole slider, shows that the
    // colour appears nowhere else.
    EXPECT_EQ(CountColour(shot, QRect(232, 3, 15, 14), 0xFF00FA9A), 15 * 14);
    EXPECT_EQ(CountColour(shot, shot.rect(), 0xFF00FA9A), 15 * 14);
    // Slider pixel (100, 10) is (560, 251) in the dialog, as the slider stands at (460, 241).
    EXPECT_EQ(shot.pixel(100, 10), dialog.BackgroundImage().pixel(560, 251));
}

TEST_F(SeekBar, HoverShowsTheHoveredThumbUntilTheTimerFindsTheCursorGone)
{
    SkinImage normal, hovered;
    ASSERT_TRUE(normal.LoadFromResource(160));
    ASSERT_TRUE(hovered.LoadFromResource(163));
    const QPoint inThumb(7, 9);
    const QPoint onThumb(8, 10);  // value 0: the thumb spans x 1..15
    auto thumbPixel = [&] {
        return bar->grab().toImage().convertToFormat(QImage::Format_ARGB32).pixel(1 + inThumb.x(), 3 + inThumb.y());
    };
    QCursor::setPos(bar->mapToGlobal(onThumb));
    Move(onThumb);
    EXPECT_TRUE(bar->IsHovering());
    EXPECT_EQ(thumbPixel(), hovered.Bitmap().pixel(inThumb));

    // The cursor is still inside the slider but off the thumb, and the hover must end all the
    // same.
    QCursor::setPos(bar->mapToGlobal(QPoint(100, 10)));  // no move reaches the slider
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar->IsHovering(); }, kWait));
    EXPECT_EQ(thumbPixel(), normal.Bitmap().pixel(inThumb));
}
