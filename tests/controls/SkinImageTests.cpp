/*
 * Checks how skin pictures are found by id, keyed, drawn, cropped and decoded. Small hand-made
 * pictures give pixels that can be predicted, while tests on real ids compare against the files
 * read directly with QImage. The decoding tests count entries in a list kept for the whole
 * process, so they skip themselves when an earlier test has already decoded the same picture.
 * Missing ids, empty images and null widgets are expected to give false or a null picture.
 */
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <algorithm>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <set>
#include <vector>

#include "controls/CBkDialogST.h"
#include "controls/SkinImage.h"
#include "controls/SkinResources.h"
#include "support/TestSupport.h"

namespace {

struct ImageCase {
    int id;
    int width;
    int height;
    bool binImageOnly;  // the seek-bar images exist only as BIN_IMAGE
};

// Every image the windows and controls load, with the size its place needs.
const ImageCase kImages[] = {
    {130, 720, 440, false}, {138, 355, 46, false}, {140, 473, 277, false},
    {142, 347, 22, false},  {143, 347, 22, false},
    {148, 30, 28, false},   {149, 30, 28, false},  {150, 30, 28, false},  {151, 30, 28, false},
    {152, 30, 28, false},   {153, 30, 28, false},  {154, 30, 28, false},  {155, 30, 28, false},
    {156, 30, 28, false},   {157, 30, 28, false},  {158, 30, 28, false},  {159, 30, 28, false},
    {166, 30, 28, false},   {167, 30, 28, false},  {168, 30, 28, false},  {169, 30, 28, false},
    {170, 30, 20, false},   {171, 30, 20, false},  {172, 30, 20, false},  {173, 30, 20, false},
    {162, 248, 20, true},   {160, 15, 14, true},   {163, 15, 14, true},   {164, 15, 14, true},
    {165, 15, 14, true},
};

// A 4 x 3 image, blue but for one red pixel at (1, 1).
QImage SmallImage()
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 255));
    // The odd pixel is off the corner, so keying by the top-left pixel makes blue transparent,
    // while keying red leaves the corner solid.
    image.setPixel(1, 1, qRgb(255, 0, 0));
    return image;
}

}  // namespace

TEST(SkinImage, EveryImageLoadsWithItsSizeAndSeekBarImagesComeFromTheFallback)
{
    skin::InitSkinResources();
    for (const ImageCase& c : kImages) {
        SCOPED_TRACE(c.id);
        SkinImage image;
        ASSERT_TRUE(image.LoadFromResource(c.id));
        EXPECT_EQ(image.Width(), c.width);
        EXPECT_EQ(image.Height(), c.height);
        // Each picture exists in exactly one of the two places, so a load that succeeds shows
        // which of them was used.
        EXPECT_EQ(QFile::exists(skin::BitmapPath(c.id)), !c.binImageOnly);
        EXPECT_EQ(QFile::exists(skin::BinImagePath(c.id)), c.binImageOnly);
    }
}

TEST(SkinImage, BitmapWinsOverBinImageAndPixelsArriveUnchanged)
{
    SkinImage image;
    // This id exists just as a BIN_IMAGE, so the pixels compared here come through the fallback.
    ASSERT_TRUE(image.LoadFromResource(160));
    const QImage file(skin::BinImagePath(160));
    EXPECT_EQ(image.Bitmap().pixel(7, 7), file.convertToFormat(QImage::Format_ARGB32).pixel(7, 7));
    // The thumbs stand on a transparent surround.
    EXPECT_EQ(qAlpha(image.Bitmap().pixel(0, 0)), 0);
}

TEST(SkinImage, MissingIdLeavesTheImageEmpty)
{
    SkinImage image;
    EXPECT_FALSE(image.LoadFromResource(9999));
    EXPECT_FALSE(image.HasBitmap());

    // Loads a picture first, to show that a failed load drops the old one instead of leaving it in
    // place.
    ASSERT_TRUE(image.LoadFromResource(142));
    EXPECT_FALSE(image.LoadFromResource(161));  // between the thumbs, never drawn
    EXPECT_FALSE(image.HasBitmap());
    // DrawAt accepts a painter or an image, so a bare nullptr would be ambiguous; the typed
    // pointer picks the painter.
    QPainter* none = nullptr;
    EXPECT_FALSE(image.DrawAt(none, 0, 0));
}

TEST(SkinImage, PixelHitTest)
{
    struct Case {
        int keyMode;
        int x, y;
        bool hit;
    };
    // The picture is 4 x 3, so x 4 and y 3 are the first positions outside. Outside is a miss with
    // or without a key, and with the red key the pixel at (1, 1) becomes a miss too.
    const Case cases[] = {
        {0, 0, 0, true},    {0, 1, 1, true},   {0, 3, 2, true},  // no key: every pixel
        {0, 4, 0, false},   {0, 0, 3, false},  {0, -1, 0, false}, {0, 0, -1, false},
        {2, 1, 1, false},   {2, 2, 1, true},   {2, 4, 2, false},  // red key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.keyMode << " at " << c.x << "," << c.y);
        SkinImage image;
        ASSERT_TRUE(image.CopyBitmapFrom(SmallImage()));
        ASSERT_TRUE(image.SetColorKey(qRgb(255, 0, 0), c.keyMode));
        EXPECT_EQ(image.PixelHitTest(c.x, c.y), c.hit);
    }
    SkinImage empty;
    EXPECT_FALSE(empty.PixelHitTest(0, 0));
}

TEST(SkinImage, KeyFromTopLeftPixelNeedsAnImage)
{
    SkinImage image;
    EXPECT_EQ(image.KeyColor(), 0u);  // defined from construction
    // Mode 1 reads the key from the picture. Without one it is refused, and the mode and colour
    // stay as they were.
    EXPECT_FALSE(image.SetColorKey(qRgb(1, 2, 3), 1));
    EXPECT_EQ(image.KeyMode(), 0);
    EXPECT_EQ(image.KeyColor(), 0u);

    ASSERT_TRUE(image.CopyBitmapFrom(SmallImage()));
    // The colour passed in is ignored in this mode: the key becomes the blue of pixel (0, 0),
    // which turns the hit test round, so that just the red pixel is hit.
    EXPECT_TRUE(image.SetColorKey(qRgb(1, 2, 3), 1));
    EXPECT_EQ(image.KeyColor(), qRgb(0, 0, 255));
    EXPECT_FALSE(image.PixelHitTest(0, 0));
    EXPECT_TRUE(image.PixelHitTest(1, 1));
}

TEST(SkinImage, DrawingMakesKeyPixelsTransparent)
{
    SkinImage image;
    ASSERT_TRUE(image.CopyBitmapFrom(SmallImage()));
    ASSERT_TRUE(image.SetColorKey(qRgb(255, 0, 0), 2));
    QImage target(8, 6, QImage::Format_ARGB32);
    target.fill(Qt::green);
    {
        // The inner block ends this painter before the image itself is handed to DrawAt further
        // down, as an image can be painted by one painter at a time.
        QPainter p(&target);
        EXPECT_TRUE(image.DrawAt(&p, 0, 0));
        // Stretches 4 columns to 8 at rows 3 to 5, so source pixel (1, 1) lands on x 2 and 3 in
        // row 4.
        EXPECT_TRUE(image.DrawStretched(&p, 0, 3, 8, 3));       // twice as wide
        EXPECT_TRUE(image.DrawPart(&p, QRect(6, 0, 2, 2), 1, 1, 1, 1));  // the key pixel only
    }
    EXPECT_EQ(target.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(target.pixel(1, 1), qRgb(0, 255, 0));  // key pixel: ground shows
    EXPECT_EQ(target.pixel(2, 4), qRgb(0, 255, 0));  // the stretched key pixel covers x 2..3
    EXPECT_EQ(target.pixel(3, 4), qRgb(0, 255, 0));
    // Column 4 comes from source column 2, which is blue: the transparent part ends exactly at the
    // edge of the key pixel.
    EXPECT_EQ(target.pixel(4, 4), qRgb(0, 0, 255));
    // The whole 2 x 2 target of DrawPart comes from the key pixel, so nothing is painted there.
    EXPECT_EQ(target.pixel(7, 1), qRgb(0, 255, 0));

    // Without a key the same pixel is drawn red.
    ASSERT_TRUE(image.SetColorKey(0, 0));
    EXPECT_TRUE(image.DrawAt(&target, 0, 0));
    EXPECT_EQ(target.pixel(1, 1), qRgb(255, 0, 0));
}

TEST(SkinImage, CopyBitmapFromKeepsTheImageWhenGivenNone)
{
    SkinImage image;
    // The result tells whether the image holds a picture afterwards: false here as there was none,
    // true below as the old one is kept.
    EXPECT_FALSE(image.CopyBitmapFrom(QImage()));
    ASSERT_TRUE(image.CopyBitmapFrom(SmallImage()));
    EXPECT_TRUE(image.CopyBitmapFrom(QImage()));
    EXPECT_EQ(image.Width(), 4);
}

TEST(SkinImage, CropImageTestsOnlyTheSize)
{
    SkinImage background;
    ASSERT_TRUE(background.LoadFromResource(140));
    ASSERT_EQ(background.Width(), 473);
    ASSERT_EQ(background.Height(), 277);

    // Reaches 17 pixels right of and 13 below the picture, yet passes.
    const QImage crop = SkinImage::CropImage(background, 400, 270, 90, 20);
    ASSERT_FALSE(crop.isNull());
    EXPECT_EQ(crop.size(), QSize(90, 20));
    EXPECT_EQ(crop.pixel(0, 0), background.Bitmap().pixel(400, 270));
    // The picture's last pixel (472, 276) lands at (472 - 400, 276 - 270) = (72, 6) in the crop.
    EXPECT_EQ(crop.pixel(72, 6), background.Bitmap().pixel(472, 276));
    EXPECT_EQ(qAlpha(crop.pixel(80, 15)), 0);  // beyond the picture

    // One pixel wider than 473, or in the next line taller than 277, is refused even from the
    // origin.
    EXPECT_TRUE(SkinImage::CropImage(background, 0, 0, 474, 10).isNull());
    EXPECT_TRUE(SkinImage::CropImage(background, 0, 0, 10, 278).isNull());
    EXPECT_TRUE(SkinImage::CropImage(SkinImage(), 0, 0, 1, 1).isNull());
}

TEST(SkinImage, CaptureWindowAreaCutsTheTiledWindowPicture)
{
    CBkDialogST dialog;
    ASSERT_TRUE(dialog.SetBitmap(130));
    // Larger than the 720 x 440 picture, so the picture has to repeat to fill the dialog.
    dialog.resize(800, 500);
    QWidget frame(&dialog);
    frame.setGeometry(100, 300, 600, 190);
    QWidget inner(&frame);
    inner.setGeometry(5, 21, 347, 22);  // (105, 321) in the dialog
    QWidget beyond(&dialog);
    beyond.setGeometry(700, 430, 40, 20);  // runs past the picture's 720 x 440

    const QImage& picture = dialog.BackgroundImage();
    // The frame has no picture of its own; the one cut from is the dialog's, at the offsets of
    // frame and inner added up.
    const QImage under = SkinImage::CaptureWindowArea(&frame, &inner);
    ASSERT_EQ(under.size(), QSize(347, 22));
    EXPECT_EQ(under, picture.copy(105, 321, 347, 22));

    const QImage tiled = SkinImage::CaptureWindowArea(&dialog, &beyond);
    ASSERT_EQ(tiled.size(), QSize(40, 20));
    // Pixel (19, 9) is (719, 439) in the dialog, the last one of the first tile. Pixel (25, 15) is
    // (725, 445), which wraps round to (5, 5) of the next.
    EXPECT_EQ(tiled.pixel(19, 9), picture.pixel(719, 439));
    EXPECT_EQ(tiled.pixel(25, 15), picture.pixel(5, 5));

    // Neither this window nor a parent of it has a picture, so there is nothing to cut from.
    QWidget plain;
    QWidget child(&plain);
    EXPECT_TRUE(SkinImage::CaptureWindowArea(&plain, &child).isNull());
    EXPECT_TRUE(SkinImage::CaptureWindowArea(nullptr, &inner).isNull());
    EXPECT_TRUE(SkinImage::CaptureWindowArea(&dialog, nullptr).isNull());
}

// Pictures are decoded when first drawn, once however many images or dialogs show them,
// and the twin only when something is drawn at ratio 2.
TEST(SkinImage, PicturesAreDecodedOnFirstDrawOnceAndOnlyAtTheRatioDrawn)
{
    struct Case {
        const char* what;
        QString path;
        std::function<QSize()> load;                 // loads the picture twice, draws nothing
        std::function<void(qreal ratio)> draw;       // draws both at `ratio`
    };
    // Two images and two dialogs share one picture each, so a decode made per object would show up
    // as a count of 2.
    SkinImage first, second;
    CBkDialogST dialog, otherDialog;
    const QRect area(0, 0, 40, 20);
    const Case cases[] = {
        {"skin image", skin::BitmapPath(142),
         [&] {
             EXPECT_TRUE(first.LoadFromResource(142));
             EXPECT_TRUE(second.LoadFromResource(142));
             EXPECT_TRUE(second.HasFineBitmap());  // known from the resources, not decoded
             // Takes the width from one image and the height from the other, so both must know
             // their size before anything is drawn.
             return QSize(first.Width(), second.Height());
         },
         [&](qreal ratio) {
             // At ratio 2 the target has 694 x 44 pixels but is still addressed as 347 x 22, and
             // the pixel compared below is (200, 20) of the twin file.
             QImage target(QSize(347, 22) * ratio, QImage::Format_ARGB32);
             target.setDevicePixelRatio(ratio);
             target.fill(Qt::transparent);
             EXPECT_TRUE(first.DrawAt(&target, 0, 0));
             EXPECT_TRUE(second.DrawAt(&target, 0, 0));
             // The picture drawn is the file's.
             const QImage file(ratio > 1.0 ? skin::FinePath(skin::BitmapPath(142)) : skin::BitmapPath(142));
             EXPECT_EQ(target.pixel(QPoint(100, 10) * ratio), file.convertToFormat(QImage::Format_ARGB32).pixel(QPoint(100, 10) * ratio));
         }},
        {"dialog background", skin::BitmapPath(140),
         [&] {
             EXPECT_TRUE(dialog.SetBitmap(140));
             EXPECT_TRUE(otherDialog.SetBitmap(140));
             return skin::PictureSize(skin::BitmapPath(140));
         },
         [&](qreal ratio) {
             EXPECT_FALSE(dialog.BackgroundArea(area, ratio).isNull());
             EXPECT_FALSE(otherDialog.BackgroundArea(area, ratio).isNull());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString fine = skin::FinePath(c.path);
        // The list cannot be started afresh here, so an earlier decode would spoil the counts. The
        // skip leaves the whole test, not just this case.
        if (skin::DecodedPictures().contains(c.path) || skin::DecodedPictures().contains(fine))
            GTEST_SKIP() << "decoded by an earlier test of this process (ctest runs each test alone)";
        // Reading the file through QImage bypasses the shared pictures, so it adds nothing to the
        // list checked next.
        EXPECT_EQ(c.load(), QImage(c.path).size());
        EXPECT_FALSE(skin::DecodedPictures().contains(c.path));
        c.draw(1.0);
        EXPECT_EQ(skin::DecodedPictures().count(c.path), 1);
        EXPECT_FALSE(skin::DecodedPictures().contains(fine));
        // Drawing at ratio 2 brings in the twin, and going back to ratio 1 must find the first
        // picture still there; both counts therefore stay at 1.
        c.draw(2.0);
        c.draw(1.0);
        EXPECT_EQ(skin::DecodedPictures().count(c.path), 1);
        EXPECT_EQ(skin::DecodedPictures().count(fine), 1);
    }
}

TEST(SkinImage, PicturesAskedFromManyThreadsAtOnceAreDecodedOnceWithNoImagePlugin)
{
    // Asking every image plugin whether it knows a file loads them all (and libjpeg).
    const auto imagePluginsLoaded = [] {
        // On Linux this file lists each library mapped into the process, and Qt keeps its image
        // plugins in a directory named imageformats.
        return testsupport::ReadFile("/proc/self/maps").find("/imageformats/") != std::string::npos;
    };
    const QString path = skin::BitmapPath(143);
    // A plugin loaded by an earlier test would stay mapped, and the last check could no longer
    // tell who loaded it.
    if (skin::DecodedPictures().contains(path) || imagePluginsLoaded())
        GTEST_SKIP() << "done by an earlier test of this process (ctest runs each test alone)";
    std::vector<std::future<QImage>> askers;
    // The async policy gives each asker its own thread; the default policy could put the calls off
    // until get() and run them one after another, which would test no contention.
    for (int i = 0; i < 4; ++i)
        askers.push_back(std::async(std::launch::async, [&path] { return skin::Picture(path); }));
    std::set<qint64> pictures;
    // Copies of one QImage share a cache key and separate decodes have different ones, so a single
    // key in the set means that all four got the same picture.
    for (std::future<QImage>& asker : askers)
        pictures.insert(asker.get().cacheKey());
    EXPECT_EQ(pictures.size(), 1u) << "each asker got its own decode";
    EXPECT_EQ(skin::DecodedPictures().count(path), 1);
    EXPECT_EQ(skin::Picture(path).size(), QSize(347, 22));

    EXPECT_FALSE(skin::AppIcon().isNull());
    // An id without a file gives an empty size and a null picture. These calls and the icon come
    // before the last check, so it covers them too.
    EXPECT_TRUE(skin::PictureSize(skin::BitmapPath(999)).isEmpty());
    EXPECT_TRUE(skin::Picture(skin::BitmapPath(999)).isNull());
    EXPECT_FALSE(imagePluginsLoaded());
}

TEST(SkinImage, TheWindowIconHoldsTheSizesAWindowShows)
{
    const QList<QSize> sizes = skin::AppIcon().availableSizes();
    // Stops the test here on an empty list, as the result of max_element is dereferenced below.
    ASSERT_FALSE(sizes.isEmpty());
    const int largest = std::max_element(sizes.begin(), sizes.end(), [](QSize a, QSize b) {
                            return a.width() < b.width();
                        })->width();
    // The expected size depends on the screen: 128 where one logical pixel takes more than one
    // device pixel, otherwise 64.
    EXPECT_EQ(largest, qApp->devicePixelRatio() > 1.0 ? 128 : 64);
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
}
