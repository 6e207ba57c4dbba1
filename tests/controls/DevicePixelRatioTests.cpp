#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

#include "PixelChecks.h"
#include "controls/CBkDialogST.h"
#include "controls/CButtonST.h"
#include "controls/CDrawStringLabel.h"
#include "controls/CImageButton.h"
#include "controls/CImageSlider.h"
#include "controls/SkinImage.h"
#include "controls/SkinResources.h"
#include "platform/DialogUnits.h"

namespace {

// Every picture of the skin by resource path, the twins left out.
QStringList SkinPictures()
{
    skin::InitSkinResources();
    QStringList paths;
    for (const char* folder : {":/bitmap", ":/BIN_IMAGE", ":/icon", ":/cursor"}) {
        QDirIterator it(QString::fromLatin1(folder), {QStringLiteral("*.png")}, QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.contains(QLatin1String("@2x")))
                paths << path;
        }
    }
    paths.sort();
    return paths;
}

// `widget` painted into an image of device pixel ratio `ratio`, as a screen of that ratio
// would show it.
QImage Rendered(QWidget& widget, qreal ratio)
{
    QImage image(widget.size() * ratio, QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

QImage Argb(const QImage& image)
{
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    argb.setDevicePixelRatio(1.0);
    return argb;
}

// `area` (logical pixels) of an image of any device pixel ratio, in its own pixels.
QImage Part(const QImage& image, const QRect& area)
{
    const qreal ratio = image.devicePixelRatio();
    return Argb(image).copy(QRect(area.topLeft() * ratio, area.size() * ratio));
}

// Every pixel doubled both ways: what a picture drawn at ratio 1 becomes on a ratio-2 screen.
QImage Doubled(const QImage& image)
{
    return Argb(image).scaled(image.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// How many 2 x 2 blocks of `image` hold more than one colour.
int UnevenBlocks(const QImage& image)
{
    const QImage argb = Argb(image);
    int uneven = 0;
    for (int y = 0; y + 1 < argb.height(); y += 2) {
        for (int x = 0; x + 1 < argb.width(); x += 2) {
            const QRgb first = argb.pixel(x, y);
            uneven += argb.pixel(x + 1, y) != first || argb.pixel(x, y + 1) != first || argb.pixel(x + 1, y + 1) != first;
        }
    }
    return uneven;
}

// How many 2 x 2 blocks of `with` are changed by the drawing that `without` lacks in some
// of their pixels but not in all: a drawing made on twice the pixels has such edges, one
// made on the small pixels and doubled has none.
int SplitBlocks(const QImage& with, const QImage& without)
{
    const QImage a = Argb(with), b = Argb(without);
    int split = 0;
    for (int y = 0; y + 1 < a.height(); y += 2) {
        for (int x = 0; x + 1 < a.width(); x += 2) {
            int changed = 0;
            for (int i = 0; i < 4; ++i)
                changed += a.pixel(x + i % 2, y + i / 2) != b.pixel(x + i % 2, y + i / 2);
            split += changed > 0 && changed < 4;
        }
    }
    return split;
}

// Mean difference per channel between a picture and its twin shrunk to its size (each 2 x 2
// block averaged, colours weighted by alpha): small when the twin draws the same picture.
double MeanDifference(const QImage& picture, const QImage& twin)
{
    const QImage small = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage fine = twin.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double sum = 0;
    for (int y = 0; y < small.height(); ++y) {
        for (int x = 0; x < small.width(); ++x) {
            int channel[4] = {0, 0, 0, 0};
            for (int i = 0; i < 4; ++i) {
                const QRgb p = fine.pixel(2 * x + i % 2, 2 * y + i / 2);
                channel[0] += qRed(p), channel[1] += qGreen(p), channel[2] += qBlue(p), channel[3] += qAlpha(p);
            }
            const QRgb s = small.pixel(x, y);
            sum += std::abs(channel[0] / 4.0 - qRed(s)) + std::abs(channel[1] / 4.0 - qGreen(s))
                   + std::abs(channel[2] / 4.0 - qBlue(s)) + std::abs(channel[3] / 4.0 - qAlpha(s));
        }
    }
    return sum / (4.0 * small.width() * small.height());
}

// A picture keyed on pure red, in both sizes: a blue disc on the left, a blue bar on the
// right with a one-pixel red slit in it.
std::unique_ptr<SkinImage> KeyedPicture()
{
    auto image = std::make_unique<SkinImage>();
    image->CreateBitmap(QSize(60, 24), 2.0);
    image->Compose([](QPainter& p) {
        p.fillRect(QRect(0, 0, 60, 24), QColor(255, 0, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 255));
        p.drawEllipse(QRect(2, 2, 20, 20));
        p.fillRect(QRect(30, 4, 28, 16), QColor(0, 0, 255));
        p.fillRect(QRect(44, 4, 1, 16), QColor(255, 0, 0));
    });
    image->SetColorKey(0xFFFF0000, 2);
    return image;
}

struct HitCase {
    QPoint at;
    bool hit;
};

// Points of KeyedPicture, away from the disc's rim where the two sizes may round apart.
const HitCase kHitCases[] = {
    {{12, 12}, true},  {{5, 12}, true},   {{1, 1}, false},  {{3, 3}, false},  {{21, 21}, false},
    {{26, 12}, false}, {{30, 4}, true},   {{57, 19}, true}, {{58, 19}, false}, {{30, 3}, false},
    {{43, 10}, true},  {{44, 10}, false}, {{45, 10}, true}, {{59, 23}, false}, {{60, 10}, false},
};

constexpr QRgb kGround = 0xFF20A020;

}  // namespace

TEST(SkinArtwork, EveryPictureHasATwinDrawnAtTwiceTheSize)
{
    const QStringList pictures = SkinPictures();
    ASSERT_FALSE(pictures.isEmpty());
    EXPECT_TRUE(pictures.contains(skin::BitmapPath(130)));
    EXPECT_TRUE(pictures.contains(skin::BinImagePath(160)));
    EXPECT_TRUE(pictures.contains(QStringLiteral(":/cursor/132.png")));
    for (const QString& path : pictures) {
        SCOPED_TRACE(path.toStdString());
        const QImage picture(path);
        ASSERT_FALSE(picture.isNull());
        const QImage twin(skin::FinePath(path));
        ASSERT_FALSE(twin.isNull()) << "no twin";
        EXPECT_EQ(twin.size(), picture.size() * 2);
        EXPECT_EQ(twin.hasAlphaChannel(), picture.hasAlphaChannel());
        EXPECT_FALSE(skin::LoadFine(path, picture.size()).isNull());
        // Drawn, not enlarged: an enlarged picture has one colour in every 2 x 2 block...
        EXPECT_GT(UnevenBlocks(twin), 0);
        // ... yet it is the same picture. The icon has fine parts from so many device pixels
        // on, so its twin is the icon drawn for as many pixels where there is one.
        const QString sameSize = QStringLiteral(":/icon/128-%1.png").arg(twin.width());
        if (path.startsWith(QLatin1String(":/icon/")) && QFile::exists(sameSize))
            EXPECT_EQ(Argb(twin), Argb(QImage(sameSize)));
        else
            EXPECT_LT(MeanDifference(picture, twin), 3.0);
    }
    // No twin without its picture.
    for (const char* folder : {":/bitmap", ":/BIN_IMAGE", ":/icon", ":/cursor"}) {
        QDirIterator it(QString::fromLatin1(folder), {QStringLiteral("*@2x.png")}, QDir::Files);
        while (it.hasNext()) {
            QString path = it.next();
            EXPECT_TRUE(pictures.contains(path.remove(QLatin1String("@2x")))) << path.toStdString();
        }
    }
}

TEST(SkinImage, DrawsTheTwinWhereThePainterHasMoreThanOneDevicePixel)
{
    SkinImage play;
    ASSERT_TRUE(play.LoadFromResource(148));
    EXPECT_EQ(play.Width(), 30);
    ASSERT_TRUE(play.HasFineBitmap());
    EXPECT_EQ(play.FineBitmap().size(), QSize(60, 56));
    EXPECT_EQ(play.FineBitmap().devicePixelRatio(), 2.0);

    struct Case {
        qreal ratio;
        bool fine;
    };
    const Case cases[] = {{1.0, false}, {2.0, true}, {1.5, true}, {3.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        QImage target(QSize(30, 28) * c.ratio, QImage::Format_ARGB32);
        target.setDevicePixelRatio(c.ratio);
        target.fill(Qt::transparent);
        QPainter p(&target);
        EXPECT_DOUBLE_EQ(SkinImage::DeviceRatio(&p), c.ratio);
        EXPECT_EQ(&play.Bitmap(c.ratio), c.fine ? &play.FineBitmap() : &play.Bitmap());
        if (c.ratio == 1.0 || c.ratio == 2.0) {
            ASSERT_TRUE(play.DrawAt(&p, 0, 0));
            p.end();
            EXPECT_EQ(Argb(target), Argb(play.Bitmap(c.ratio)));
        }
    }
    EXPECT_DOUBLE_EQ(SkinImage::DeviceRatio(nullptr), 1.0);

    // Parts and crops are given in the picture's pixels and cut from the twin alike.
    SkinImage ground;
    ASSERT_TRUE(ground.LoadFromResource(140));
    QImage target(QSize(90, 13) * 2, QImage::Format_ARGB32);
    target.setDevicePixelRatio(2.0);
    QPainter p(&target);
    ASSERT_TRUE(ground.DrawPart(&p, QRect(0, 0, 90, 13), 103, 145, 90, 13));
    p.end();
    const QImage expected = Part(ground.FineBitmap(), QRect(103, 145, 90, 13));
    EXPECT_EQ(Argb(target), expected);
    SkinImage crop;
    ASSERT_TRUE(crop.CropFrom(ground, 103, 145, 90, 13));
    EXPECT_EQ(crop.Bitmap(), SkinImage::CropImage(ground, 103, 145, 90, 13));
    EXPECT_EQ(Argb(crop.FineBitmap()), expected);
    EXPECT_FALSE(crop.CropFrom(ground, 0, 0, 474, 10));

    // The key clears its colour in the twin too.
    const auto keyed = KeyedPicture();
    QImage onGreen(QSize(60, 24) * 2, QImage::Format_ARGB32);
    onGreen.setDevicePixelRatio(2.0);
    onGreen.fill(kGround);
    ASSERT_TRUE(keyed->DrawAt(&onGreen, 0, 0));
    EXPECT_EQ(onGreen.pixel(2, 2), kGround);
    EXPECT_EQ(onGreen.pixel(88, 20), kGround);  // the slit
    EXPECT_EQ(onGreen.pixel(24, 24), 0xFF0000FFu);
}

// A window as the main window builds its preview pane and format row, painted at ratio 1
// and 2: each control shows its picture of that ratio, pixel for pixel.
TEST(PaintedAtRatioTwo, EachControlShowsThePictureOfTheRatio)
{
    CBkDialogST window;
    ASSERT_TRUE(window.SetBitmap(130));
    window.resize(720, 440);
    CHoverImageButton play(&window);
    play.move(460, 271);
    ASSERT_TRUE(play.LoadImages(148, 149, 150, 151));
    CHoverImageButton selector(&window);
    selector.move(105, 321);
    ASSERT_TRUE(selector.LoadImages(142, 142, 142, 143));
    CSeekSlider* seek = CSeekSlider::CreateSeekBar(&window);
    seek->SetPos(500.0);  // thumb at x 116..130 of the bar
    CButtonST add(&window);
    add.setGeometry(11, 9, 80, 24);
    add.DrawTransparent(true);
    CDrawStringLabel label(&window);
    label.setGeometry(120, 360, 90, 13);
    SkinImage picture, track, thumb;
    ASSERT_TRUE(picture.LoadFromResource(130));
    ASSERT_TRUE(track.LoadFromResource(162));
    ASSERT_TRUE(thumb.LoadFromResource(160));
    auto ground = std::make_unique<SkinImage>();
    ASSERT_TRUE(ground->CropFrom(picture, 120, 360, 90, 13));
    label.SetBackgroundImage(std::move(ground));

    auto loaded = [](int id, qreal ratio) {
        SkinImage image;
        image.LoadFromResource(id);
        return Argb(image.Bitmap(ratio));
    };
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage shot = Rendered(window, ratio);
        ASSERT_EQ(shot.size(), QSize(720, 440) * ratio);
        struct Case {
            const char* what;
            QRect area;  // in the window
            QImage expected;
        };
        const Case cases[] = {
            {"window picture", QRect(120, 0, 400, 40), Part(picture.Bitmap(ratio), QRect(120, 0, 400, 40))},
            {"play button", QRect(460, 271, 30, 28), loaded(148, ratio)},
            {"format selector", QRect(105, 321, 347, 22), loaded(142, ratio)},
            {"seek bar left of the thumb", QRect(460, 241, 116, 20), Part(track.Bitmap(ratio), QRect(0, 0, 116, 20))},
            {"button ground inside the edge", QRect(14, 12, 74, 18), Part(picture.Bitmap(ratio), QRect(14, 12, 74, 18))},
            {"label without text", QRect(120, 360, 90, 13), Part(picture.Bitmap(ratio), QRect(120, 360, 90, 13))},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(Part(shot, c.area), c.expected);
        }
        // The thumb's opaque pixels over the track.
        const QImage thumbShown = Part(shot, QRect(460 + 116, 241 + 3, 15, 14));
        const QImage thumbPicture = Argb(thumb.Bitmap(ratio));
        int opaque = 0;
        for (int y = 0; y < thumbPicture.height(); ++y) {
            for (int x = 0; x < thumbPicture.width(); ++x) {
                if (qAlpha(thumbPicture.pixel(x, y)) == 255) {
                    ++opaque;
                    EXPECT_EQ(thumbShown.pixel(x, y), thumbPicture.pixel(x, y)) << x << "," << y;
                }
            }
        }
        EXPECT_GT(opaque, thumbPicture.width() * thumbPicture.height() / 2);
    }
    // The twins differ from their pictures doubled, or the checks above prove nothing.
    EXPECT_NE(loaded(148, 2.0), Doubled(loaded(148, 1.0)));
    EXPECT_NE(Argb(track.FineBitmap()), Doubled(track.Bitmap()));
}

// Captions and label texts are composed on the screen's pixels, not doubled from small ones.
TEST(PaintedAtRatioTwo, CaptionsAndLabelTextsAreDrawnOnTheFinePixels)
{
    CHoverImageButton selector;
    ASSERT_TRUE(selector.LoadImages(142, 142, 142, 143));
    selector.SetFontSize(72);
    selector.SetAlign(skin::StringAlignment::Near);

    CDrawStringLabel label;
    label.resize(90, 13);
    label.SetFontSize(85);
    SkinImage picture;
    ASSERT_TRUE(picture.LoadFromResource(140));
    auto ground = std::make_unique<SkinImage>();
    ASSERT_TRUE(ground->CropFrom(picture, 103, 145, 90, 13));
    label.SetBackgroundImage(std::move(ground));
    label.SetFontFamily(QString());

    struct Case {
        const char* what;
        QWidget* widget;
        std::function<void(const QString&)> setText;
    };
    const Case cases[] = {
        {"format selector caption", &selector, [&](const QString& t) { selector.setText(t); }},
        {"progress value", &label, [&](const QString& t) { label.SetText(t); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setText(QString());
        const QImage bare = Rendered(*c.widget, 2.0);
        c.setText(QStringLiteral("MP4 - 00:12:34"));
        const QImage text = Rendered(*c.widget, 2.0);
        ASSERT_NE(Argb(text), Argb(bare));
        // A caption drawn small and doubled has no edge inside a block; this one has many.
        EXPECT_GT(SplitBlocks(text, bare), 40);
    }
}

// Holds at the screen's own ratio; ctest runs it on a screen of ratio 1 and again of ratio 2.
TEST(OnScreen, KeyedButtonTakesClicksWhereItsPictureShows)
{
    const qreal screenRatio = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0;
    QWidget host;
    host.resize(200, 100);
    QPalette green = host.palette();
    green.setColor(QPalette::Window, QColor::fromRgb(kGround));
    host.setPalette(green);
    host.setAutoFillBackground(true);
    CImageButton button(&host);
    button.move(10, 10);
    ASSERT_TRUE(button.SetImages(KeyedPicture(), nullptr, nullptr));
    EXPECT_EQ(button.size(), QSize(60, 24));
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ASSERT_DOUBLE_EQ(host.devicePixelRatioF(), screenRatio);

    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    const QImage onScreen = host.grab().toImage();
    ASSERT_EQ(onScreen.devicePixelRatio(), screenRatio);
    for (const HitCase& c : kHitCases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        EXPECT_EQ(button.HitTest(c.at.x(), c.at.y()), c.hit);
        clicked.clear();
        QTest::mouseClick(&button, Qt::LeftButton, {}, c.at);
        EXPECT_EQ(clicked.count(), c.hit ? 1 : 0);
        // Shown alike in every device pixel of the point, on the screen and in images of
        // either ratio.
        for (const QImage& shown : {onScreen, Rendered(host, 1.0), Rendered(host, 2.0)}) {
            const QImage block = Part(shown, QRect(c.at + button.pos(), QSize(1, 1)));
            EXPECT_EQ(CountColour(block, block.rect(), c.hit ? 0xFF0000FF : kGround), block.width() * block.height())
                << "at ratio " << shown.devicePixelRatio();
        }
    }
}

TEST(OnScreen, HandCursorFitsTheScreen)
{
    const qreal screenRatio = qApp->devicePixelRatio();
    const QCursor hand = skin::HandCursor();
    EXPECT_EQ(hand.pixmap().size(), QSize(32, 32) * screenRatio);
    EXPECT_EQ(hand.pixmap().devicePixelRatio(), screenRatio);
}

// A caption as wide as "Remove Files" on its 50-unit button keeps off the border at every
// scale: no text-coloured pixel in the three logical pixels along the edge.
TEST(ButtonCaption, StaysInsideTheBorderAtEveryScale)
{
    QWidget form;
    QFont font = form.font();
    font.setPixelSize(11);
    form.setFont(font);
    CButtonST button(QStringLiteral("Remove Files"), &form);
    button.setGeometry(platform::DialogRect(77, 7, 50, 14));
    button.SetColor(CButtonST::ColorRole::NormalText, QColor(0, 255, 255));
    button.SetColor(CButtonST::ColorRole::FocusedText, QColor(0, 255, 255));
    for (qreal ratio : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage shot = Argb(Rendered(button, ratio));
        const int band = static_cast<int>(CButtonST::kTextMargin * ratio);
        int captionPixels = 0, onTheEdge = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                if (pixel.green() < 160 || pixel.blue() < 160 || pixel.red() > 120)
                    continue;  // not the caption's cyan
                ++captionPixels;
                onTheEdge += x < band || y < band || x >= shot.width() - band || y >= shot.height() - band;
            }
        }
        EXPECT_GT(captionPixels, 50) << "the caption is drawn";
        EXPECT_EQ(onTheEdge, 0);
    }
}
