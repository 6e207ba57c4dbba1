/*
 * Paints the skin's dialog, labels and button and checks the result pixel by pixel or by colour.
 * Tests of appearance grab a widget without showing it and work on the image as ARGB32; where text
 * is drawn they gather or count colours, since glyph shapes make single positions unreliable. The
 * repaint test shows its window instead, because update() leads to a paint event only on a visible
 * widget, and counts the paints in two small subclasses. A control on a dialog is compared with
 * the dialog's background at the control's position plus the offset inside it.
 */
#include <QFontDatabase>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include "PixelChecks.h"
#include "controls/CBkDialogST.h"
#include "controls/CButtonST.h"
#include "controls/CDrawStringLabel.h"
#include "controls/CLabel.h"
#include "controls/SkinFont.h"

namespace {

// Upper limit in milliseconds; qWaitFor returns as soon as its condition holds, so only a failing
// test takes this long.
constexpr int kWait = 5000;

// Counts how often the label composes itself.
class CountingLabel : public CDrawStringLabel {
public:
    using CDrawStringLabel::CDrawStringLabel;
    void Draw(QPainter& painter, const QWidget* parent) override
    {
        ++draws;
        CDrawStringLabel::Draw(painter, parent);
    }
    int draws = 0;
};

// Shows that a paint pass has happened, which a label that rightly stays still cannot show by
// itself.
class PaintWitness : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

std::unique_ptr<SkinImage> SolidImage(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    auto skinImage = std::make_unique<SkinImage>();
    skinImage->CopyBitmapFrom(image);
    return skinImage;
}

// The set of colours in an image.
QSet<QRgb> Colours(const QImage& image)
{
    QSet<QRgb> colours;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // Alpha is forced to 255 so that colours compare as 0xFFrrggbb: a pixel 0x80808080 is entered
    // as 0xFF808080.
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            colours.insert(argb.pixel(x, y) | 0xFF000000);
    return colours;
}

}  // namespace

TEST(CBkDialogST, PaintsThePictureTiledFromTheTopLeft)
{
    CBkDialogST dialog;
    ASSERT_TRUE(dialog.SetBitmap(138));
    dialog.resize(355, 83);  // the loading window's height holds almost two tiles
    const QImage shot = dialog.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage& picture = dialog.BackgroundImage();
    // The tile is 46 pixels high, so row 56 repeats row 10 and the last row, 82, repeats row 36.
    EXPECT_EQ(shot.pixel(100, 10), picture.pixel(100, 10));
    EXPECT_EQ(shot.pixel(100, 56), picture.pixel(100, 10));
    EXPECT_EQ(shot.pixel(354, 82), picture.pixel(354, 82 - 46));
}

TEST(CDrawStringLabel, SameTextTwiceRepaintsOnce)
{
    CBkDialogST dialog;
    ASSERT_TRUE(dialog.SetBitmap(140));
    dialog.resize(473, 277);
    CountingLabel label(&dialog);
    label.setGeometry(103, 145, 90, 13);
    SkinImage picture;
    ASSERT_TRUE(picture.LoadFromResource(140));
    auto ground = std::make_unique<SkinImage>();
    ASSERT_TRUE(ground->CopyBitmapFrom(SkinImage::CropImage(picture, 103, 145, 90, 13)));
    // The label takes over the image and `ground` is null afterwards, so the crop has to be filled
    // first.
    label.SetBackgroundImage(std::move(ground));
    PaintWitness witness(&dialog);
    // Well apart from the label, which covers x 103 to 192 and y 145 to 157, so updating the
    // witness does not in itself ask for the label's area.
    witness.setGeometry(300, 240, 20, 20);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Both first paints must be over before counting starts, or one caused by showing the window
    // could pass for a repaint caused by SetText.
    ASSERT_TRUE(QTest::qWaitFor([&] { return label.draws > 0 && witness.paints > 0; }, kWait));

    struct Step {
        const char* text;
        int drawsAfter;
    };
    // Compared exactly: a change of case is a change.
    const Step steps[] = {{"00:00:01", 1}, {"00:00:01", 1}, {"1.2MB", 2}, {"1.2mb", 3}, {"1.2mb", 3}};
    label.draws = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        const int witnessBefore = witness.paints;
        label.SetText(QString::fromUtf8(step.text));
        witness.update();  // a repaint the label's would ride on, if it were pending
        // For an unchanged text the draw count is already reached, so the wait ends on the witness
        // alone. The condition uses >= so that a surplus draw ends the wait and then fails the
        // exact comparison below.
        ASSERT_TRUE(QTest::qWaitFor([&] { return witness.paints > witnessBefore && label.draws >= step.drawsAfter; }, kWait));
        EXPECT_EQ(label.draws, step.drawsAfter);
        EXPECT_EQ(label.Text(), QString::fromUtf8(step.text));
    }
}

TEST(CDrawStringLabel, WithoutTextShowsExactlyTheGroundUnderIt)
{
    CDrawStringLabel label;
    label.resize(90, 13);
    SkinImage picture;
    ASSERT_TRUE(picture.LoadFromResource(140));
    // Cut to the label's own 90 x 13, so the ground needs no scaling and the whole image can be
    // compared exactly.
    const QImage crop = SkinImage::CropImage(picture, 103, 168, 90, 13);
    auto ground = std::make_unique<SkinImage>();
    ASSERT_TRUE(ground->CopyBitmapFrom(crop));
    label.SetBackgroundImage(std::move(ground));
    EXPECT_EQ(label.grab().toImage().convertToFormat(QImage::Format_ARGB32), crop);
}

TEST(CDrawStringLabel, TextTakesTheEnabledOrDisabledColour)
{
    CDrawStringLabel label;
    label.resize(80, 40);
    label.SetBackgroundImage(SolidImage(QSize(10, 10), Qt::white));  // scaled to the label
    QFont big(skin::CaptionFamily());
    // Large enough for the stems of the H to cover whole pixels, which then hold the pure text
    // colour; small antialiased text might show only blends.
    big.setPixelSize(30);
    label.SetLabelFont(big);
    label.SetText(QStringLiteral("HH"));

    const QSet<QRgb> enabled = Colours(label.grab().toImage());
    EXPECT_TRUE(enabled.contains(0xFF000000));   // default text colour, solid stems
    EXPECT_FALSE(enabled.contains(0xFF808080));

    label.setEnabled(false);
    const QSet<QRgb> disabled = Colours(label.grab().toImage());
    EXPECT_TRUE(disabled.contains(0xFF808080));  // default disabled colour
    EXPECT_FALSE(disabled.contains(0xFF000000));
    // Antialiased edges blend the grey 0x80 with the white ground, so no red value may fall below
    // 0x80; a lower one would mean that the enabled black still shows.
    for (QRgb c : disabled)
        EXPECT_GE(qRed(c), 0x80) << "darker than the disabled colour";

    label.SetDisabledLabelTextColor(0xFFC04000);
    EXPECT_TRUE(Colours(label.grab().toImage()).contains(0xFFC04000));
}

TEST(CDrawStringLabel, FontSizeThenEmptyFamilyGivesEightPointCaptionFace)
{
    CDrawStringLabel label;
    label.SetFontSize(85);
    // The size is given in tenths of a point at 96 pixels per inch. At a logical 72 per inch the
    // font would hold 11.33 points, and 11.33 * 72 / 96 = 8.5.
    EXPECT_NEAR(label.font().pointSizeF() * label.logicalDpiY() / 96.0, 8.5, 0.01);
    // An empty family selects the caption face and also replaces the size set before: 8.5 becomes
    // 8.
    label.SetFontFamily(QString());
    EXPECT_EQ(label.font().family(), skin::CaptionFamily());
    EXPECT_NEAR(label.font().pointSizeF() * label.logicalDpiY() / 96.0, 8.0, 0.01);
    // QFont reports the family it was asked for even when none is installed, so the font database
    // is asked as well.
    EXPECT_TRUE(QFontDatabase::families().contains(skin::CaptionFamily()));
}

TEST(CButtonST, ShowsTheWindowPictureInsideItsRaisedBorder)
{
    CBkDialogST dialog;
    ASSERT_TRUE(dialog.SetBitmap(130));
    dialog.resize(720, 440);
    CButtonST button(QStringLiteral("Convert"), &dialog);
    button.setGeometry(40, 389, 75, 23);
    button.SetColor(CButtonST::ColorRole::NormalText, QColor(0, 255, 255));
    button.SetColor(CButtonST::ColorRole::PressedText, QColor(255, 0, 255));
    button.SetBtnCursor(132);
    EXPECT_EQ(button.cursor().shape(), Qt::BitmapCursor);

    const QPalette& pal = button.palette();
    const QImage& picture = dialog.BackgroundImage();
    QImage up = button.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Raised, the edge is two pixels deep: Light and Midlight at the top left, Shadow and Dark at
    // the bottom right, whose last pixel is (74, 22) on a 75 x 23 button.
    EXPECT_EQ(up.pixel(0, 0), pal.color(QPalette::Light).rgba());
    EXPECT_EQ(up.pixel(1, 1), pal.color(QPalette::Midlight).rgba());
    EXPECT_EQ(up.pixel(74, 22), pal.color(QPalette::Shadow).rgba());
    EXPECT_EQ(up.pixel(73, 21), pal.color(QPalette::Dark).rgba());
    EXPECT_EQ(up.pixel(4, 4), picture.pixel(44, 393));  // the ground, not a face colour
    EXPECT_GT(CountColour(up, up.rect(), qRgb(0, 255, 255), 40), 5);

    button.setDown(true);
    QImage down = button.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(down.pixel(0, 0), pal.color(QPalette::Dark).rgba());
    EXPECT_EQ(down.pixel(74, 22), pal.color(QPalette::Dark).rgba());
    // Pressed, the frame is one pixel deep, so (1, 1) already shows the picture, at 40 + 1 and 389
    // + 1.
    EXPECT_EQ(down.pixel(1, 1), picture.pixel(41, 390));
    EXPECT_GT(CountColour(down, down.rect(), qRgb(255, 0, 255), 40), 5);
    // The pressed colour replaces the normal one; no cyan may be left beside the magenta.
    EXPECT_EQ(CountColour(down, down.rect(), qRgb(0, 255, 255), 40), 0);

    // Moved, it stands on another part of the picture.
    button.setDown(false);
    button.move(457, 350);
    QImage moved = button.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The offset (4, 4) now falls on 457 + 4 and 350 + 4, so a ground kept from the old position
    // would fail here.
    EXPECT_EQ(moved.pixel(4, 4), picture.pixel(461, 354));
}

TEST(CLabel, StartsTransparentInLucidaSansAndTakesItsSettings)
{
    CBkDialogST dialog;
    CLabel label(QStringLiteral("Output Format:"));
    EXPECT_FALSE(label.autoFillBackground());
    EXPECT_EQ(label.font().family(), QStringLiteral("Lucida Sans"));
    EXPECT_EQ(label.font().pixelSize(), 11);  // 8 pt at 96 pixels per inch

    label.SetFontName(QStringLiteral("Ariel"));
    label.SetFontSize(9);
    label.SetTextColor(Qt::white);
    EXPECT_EQ(label.font().family(), QStringLiteral("Ariel"));
    // 9 points * 96 / 72 = 12 pixels, with no rounding.
    EXPECT_EQ(label.font().pixelSize(), 12);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::white));

    // Transparent: a parent's picture shows around the white text.
    ASSERT_TRUE(dialog.SetBitmap(130));
    dialog.resize(720, 440);
    label.setParent(&dialog);
    label.setGeometry(10, 321, 95, 24);
    const QImage shot = dialog.grab(QRect(10, 321, 95, 24)).toImage().convertToFormat(QImage::Format_ARGB32);
    // The label's top right corner, clear of the text: 10 + 94 = 104 across and 321 down in the
    // dialog.
    EXPECT_EQ(shot.pixel(94, 0), dialog.BackgroundImage().pixel(104, 321));
    EXPECT_GT(CountColour(shot, shot.rect(), qRgb(255, 255, 255), 40), 5);
}
