/*
 * Checks image buttons by grabbing what they paint and comparing it with the same skin pictures
 * loaded directly by id. The tests cover the picture chosen from the enabled, down and hover
 * flags, the start and end of hovering, clicks on key-coloured pixels, and the place and colour of
 * a caption. Where mouse events or the cursor matter, the host window is shown and waited for
 * first; the other tests grab the button without showing it.
 */
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "PixelChecks.h"
#include "controls/CImageButton.h"

namespace {

// Upper limit in milliseconds; qWaitFor returns as soon as its condition holds, so a quick run
// does not pay for it.
constexpr int kWait = 5000;

QImage Shot(QWidget& widget)
{
    // QImage's comparison also takes the format into account, so both sides must be ARGB32 before
    // they can be equal.
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage Loaded(int id)
{
    SkinImage image;
    image.LoadFromResource(id);
    return image.Bitmap();
}

}  // namespace

TEST(CHoverImageButton, ShowsTheImageOfEachStateAtItsSize)
{
    QWidget host;
    host.resize(720, 440);
    CHoverImageButton play(&host);
    play.setGeometry(460, 271, 100, 100);  // the normal image decides the size
    // The ids go in as normal, disabled, pressed, hovered; the cases below rely on that order.
    ASSERT_TRUE(play.LoadImages(148, 149, 150, 151));
    EXPECT_EQ(play.geometry(), QRect(460, 271, 30, 28));

    struct Case {
        const char* state;
        bool enabled, down, hover;
        int image;
    };
    const Case cases[] = {
        {"normal", true, false, false, 148},
        {"disabled", false, false, false, 149},
        {"pressed", true, true, false, 150},
        {"hovered", true, false, true, 151},
        {"pressed wins over hovered", true, true, true, 150},
        {"disabled wins over hovered", false, false, true, 149},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        play.setEnabled(c.enabled);
        play.setDown(c.down);
        play.SetHover(c.hover);
        EXPECT_EQ(Shot(play), Loaded(c.image));
    }
    // Four different pictures, or the checks above prove nothing.
    EXPECT_NE(Loaded(148), Loaded(149));
    EXPECT_NE(Loaded(148), Loaded(150));
    EXPECT_NE(Loaded(148), Loaded(151));

    // With no images given the call is refused, and the button keeps the size it took from the
    // earlier ones.
    EXPECT_FALSE(play.SetImages(nullptr, nullptr, nullptr));
    EXPECT_EQ(play.size(), QSize(30, 28));
}

TEST(CHoverImageButton, HoverBeginsWithAMoveAndEndsByTheTimer)
{
    QWidget host;
    host.resize(720, 440);
    CHoverImageButton stop(&host);
    stop.move(490, 271);
    ASSERT_TRUE(stop.LoadImages(156, 157, 158, 159));
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    const QPoint centre(15, 14);
    // The synthetic move starts the hover, but the real cursor is put on the button first, so the
    // position seen by the hover timer agrees with it.
    QCursor::setPos(stop.mapToGlobal(centre));
    QTest::mouseMove(&stop, centre);
    EXPECT_TRUE(stop.IsHovering());
    EXPECT_EQ(Shot(stop), Loaded(159));

    QCursor::setPos(host.mapToGlobal(QPoint(10, 10)));  // off the button; no move reaches it
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stop.IsHovering(); }, kWait));
    EXPECT_EQ(Shot(stop), Loaded(156));
}

TEST(CImageButton, KeyColouredPixelsTakeNoClick)
{
    QWidget host;
    host.resize(200, 100);
    // Left half pure red (the key), right half blue.
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(0xFF0000FF);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            picture.setPixel(x, y, 0xFFFF0000);
    auto normal = std::make_unique<SkinImage>();
    normal->CopyBitmapFrom(picture);
    // Mode 2 keys the colour passed in; the tolerance for a match is not tested here, as the
    // picture holds just pure red and pure blue.
    ASSERT_TRUE(normal->SetColorKey(0xFFFF0000, 2));
    CImageButton button(&host);
    button.move(10, 10);
    ASSERT_TRUE(button.SetImages(std::move(normal), nullptr, nullptr));
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    struct Case {
        QPoint at;
        bool clicks;
    };
    // Columns 19 and 20 are the last red and the first blue one, so the edge between them is
    // tested to the pixel.
    const Case cases[] = {{{5, 10}, false}, {{19, 0}, false}, {{20, 0}, true}, {{39, 19}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.x());
        clicked.clear();
        QTest::mouseClick(&button, Qt::LeftButton, {}, c.at);
        EXPECT_EQ(clicked.count(), c.clicks ? 1 : 0);
    }
    // The key pixels let the window under the button show.
    const QImage shot = Shot(host);
    // The button stands at (10, 10), so host pixel (15, 15) is picture pixel (5, 5), which is red,
    // and (45, 15) is (35, 5), which is blue.
    EXPECT_EQ(shot.pixel(15, 15), host.palette().window().color().rgba());
    EXPECT_EQ(shot.pixel(45, 15), 0xFF0000FFu);
}

TEST(CHoverImageButton, FormatSelectorCaptionIsLeftAlignedInItsColour)
{
    CHoverImageButton selector;
    ASSERT_TRUE(selector.LoadImages(142, 142, 142, 143));
    selector.SetFontSize(72);
    selector.SetAlign(skin::StringAlignment::Near);
    selector.setText(QStringLiteral("MP4 - MPEG-4 Video"));
    // The font size is given in tenths of a point at 96 dpi: at 120 dpi the font must have 5.76
    // points, as 5.76 * 120 / 96 = 7.2.
    EXPECT_NEAR(selector.CaptionFont().pointSizeF() * selector.logicalDpiY() / 96.0, 7.2, 0.01);
    EXPECT_EQ(selector.CaptionFont().family(), skin::CaptionFamily());

    struct Case {
        const char* state;
        bool enabled;
        QRgb colour;       // expected caption colour
        QRgb otherColour;  // the colour of the other state, which must not show
    };
    selector.SetCaptionColor(0xFF0000FF);
    selector.SetDisabledCaptionColor(0xFFFF00FF);
    const Case cases[] = {{"enabled", true, 0xFF0000FF, 0xFFFF00FF}, {"disabled", false, 0xFFFF00FF, 0xFF0000FF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        selector.setEnabled(c.enabled);
        const QImage shot = Shot(selector);
        ASSERT_EQ(shot.size(), QSize(347, 22));
        // Anti-aliasing blends the letter edges with the ground, hence the tolerance of 60 and a
        // minimum count instead of exact pixels.
        EXPECT_GT(CountColour(shot, QRect(0, 0, 120, 22), c.colour, 60), 20) << "text at the left";
        EXPECT_EQ(CountColour(shot, QRect(0, 0, 1, 22), c.colour, 60), 0) << "clear of the border";
        EXPECT_EQ(CountColour(shot, QRect(174, 0, 173, 22), c.colour, 60), 0) << "nothing in the right half";
        EXPECT_EQ(CountColour(shot, shot.rect(), c.otherColour, 60), 0);
    }
}
