/*
 * Holds a picture in two resolutions, the plain one and an optional twin of exactly double size,
 * and draws, crops and composes it. Pictures are set at once or given as makers that run on first
 * use. The draw functions take the target's resolution from DeviceRatio and the pixels from
 * Drawable, which applies the colour key and keeps the keyed copies. Whatever changes the pixels
 * or the key has to clear those copies. Source coordinates are in pixels of the plain picture,
 * also when the twin is used.
 */
#include "controls/SkinImage.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <memory>

#include "controls/SkinResources.h"
#include "controls/WindowPicture.h"

namespace {

// The picture with every pixel of the key colour made transparent.
QImage WithoutKey(const QImage& source, QRgb key)
{
    // The copy shares its pixels until scanLine detaches it, so source stays as it was. The
    // comparison below includes alpha: a key matches only pixels of the same opacity.
    QImage keyed = source;
    for (int y = 0; y < keyed.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            if (row[x] == key)
                row[x] = 0;
        }
    }
    return keyed;
}

QImage Blank(const QSize& size, qreal ratio)
{
    // The size counts plain pixels: 30x28 at ratio 2 makes 60x56 pixels that still draw as 30x28.
    QImage image(size * ratio, QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

SkinImage::SkinImage() = default;
SkinImage::~SkinImage() = default;

void SkinImage::SetBitmap(QImage image, QImage fineImage)
{
    bitmap = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32);
    bitmap.setDevicePixelRatio(1.0);
    size = bitmap.isNull() ? QSize() : bitmap.size();
    // A twin that does not line up with the picture would draw something else.
    if (bitmap.isNull() || fineImage.size() != bitmap.size() * 2) {
        fine = QImage();
    } else {
        fine = fineImage.convertToFormat(QImage::Format_ARGB32);
        fine.setDevicePixelRatio(2.0);
    }
    hasFine = !fine.isNull();
    // A maker left from an earlier lazy picture would overwrite the new one at its first use.
    makeBitmap = nullptr;
    makeFine = nullptr;
    keyed = QImage();
    keyedFine = QImage();
}

void SkinImage::SetLazyBitmap(const QSize& pictureSize, Maker makePicture, Maker makeFinePicture)
{
    // Clears the old picture and makers first, so an empty size or a missing maker leaves the
    // image empty.
    SetBitmap(QImage());
    if (pictureSize.isEmpty() || !makePicture)
        return;
    size = pictureSize;
    makeBitmap = std::move(makePicture);
    makeFine = std::move(makeFinePicture);
    hasFine = static_cast<bool>(makeFine);
}

// Const to the caller, but the first call runs the maker and stores the result. The maker is
// dropped even when it gives a null picture, so it is not tried again.
const QImage& SkinImage::Bitmap() const
{
    if (makeBitmap) {
        QImage made = makeBitmap();
        makeBitmap = nullptr;
        // Drawn in the size measured before, whatever the decoder gave.
        if (!made.isNull() && made.size() != size)
            made = made.scaled(size);
        bitmap = made.isNull() ? QImage() : made.convertToFormat(QImage::Format_ARGB32);
        bitmap.setDevicePixelRatio(1.0);
    }
    return bitmap;
}

const QImage& SkinImage::FineBitmap() const
{
    if (makeFine) {
        QImage made = makeFine();
        makeFine = nullptr;
        fine = made.size() == size * 2 ? made.convertToFormat(QImage::Format_ARGB32) : QImage();
        fine.setDevicePixelRatio(2.0);
    }
    return fine;
}

// Tries the bitmap path, then the BIN_IMAGE one. Only sizes are asked for here; the makers fetch
// the pictures on first use, and a twin counts only if it measures exactly double.
bool SkinImage::LoadFromResource(int id)
{
    QString path = skin::BitmapPath(id);
    QSize pictureSize = skin::PictureSize(path);
    if (pictureSize.isEmpty()) {
        path = skin::BinImagePath(id);
        pictureSize = skin::PictureSize(path);
    }
    Maker makeFinePicture;
    if (!pictureSize.isEmpty() && skin::PictureSize(skin::FinePath(path)) == pictureSize * 2)
        makeFinePicture = [path, pictureSize] { return skin::LoadFine(path, pictureSize); };
    SetLazyBitmap(pictureSize, [path] { return skin::Picture(path); }, std::move(makeFinePicture));
    return HasBitmap();
}

// Mode 0 draws without a key, 1 takes the top left pixel as the key, 2 takes the given colour.
// Mode 1 reads that pixel now, so it needs a picture already set, and a later picture keeps the
// old key.
bool SkinImage::SetColorKey(QRgb colour, int mode)
{
    if (mode == 1) {
        if (!HasBitmap())
            return false;
        keyColor = Bitmap().pixel(0, 0);
    } else if (mode == 2) {
        keyColor = colour;
    }
    keyMode = mode;
    keyed = QImage();
    keyedFine = QImage();
    return true;
}

const QImage& SkinImage::Bitmap(qreal ratio) const
{
    return ratio > 1.0 && HasFineBitmap() ? FineBitmap() : Bitmap();
}

const QImage& SkinImage::Drawable(qreal ratio) const
{
    const bool useFine = ratio > 1.0 && HasFineBitmap();
    if (keyMode == 0)
        return Bitmap(ratio);
    // Each resolution has its own keyed copy, made at its first draw and used until the picture or
    // the key changes.
    QImage& cache = useFine ? keyedFine : keyed;
    if (cache.isNull())
        cache = WithoutKey(Bitmap(ratio), keyColor);
    return cache;
}

qreal SkinImage::DeviceRatio(const QPainter* painter)
{
    if (!painter || !painter->isActive())
        return 1.0;
    // The device transform holds the device pixel ratio of the surface really painted on.
    const QTransform t = painter->deviceTransform();
    // hypot gives the scale of an axis even when it is turned: a quarter turn at ratio 2 has m11 =
    // 0 and m12 = 2, which is still 2.
    return std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
}

bool SkinImage::DrawAt(QPainter* target, int x, int y) const
{
    if (!target || !HasBitmap())
        return false;
    const qreal ratio = DeviceRatio(target);
    const QImage& image = Drawable(ratio);
    // Only a twin shrunk onto a screen of a ratio between 1 and 2 is resampled.
    const bool shrinks = image.devicePixelRatio() > ratio;
    // At ratio 1.5 a picture 30 wide covers 45 device pixels, drawn from 60 of the twin. The
    // caller's own hint is put back afterwards.
    const bool smooth = target->testRenderHint(QPainter::SmoothPixmapTransform);
    if (shrinks)
        target->setRenderHint(QPainter::SmoothPixmapTransform);
    target->drawImage(QPoint(x, y), image);
    if (shrinks)
        target->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    return true;
}

bool SkinImage::DrawAt(QPaintDevice* target, int x, int y) const
{
    if (!target || !HasBitmap())
        return false;
    QPainter painter;
    return painter.begin(target) && DrawAt(&painter, x, y);
}

bool SkinImage::DrawStretched(QPainter* target, int x, int y, int width, int height) const
{
    if (!target || !HasBitmap())
        return false;
    target->drawImage(QRect(x, y, width, height), Drawable(DeviceRatio(target)));
    return true;
}

bool SkinImage::DrawStretched(QPaintDevice* target, int x, int y, int width, int height) const
{
    if (!target || !HasBitmap())
        return false;
    QPainter painter;
    return painter.begin(target) && DrawStretched(&painter, x, y, width, height);
}

bool SkinImage::DrawPart(QPainter* target, const QRect& destination, int sourceX, int sourceY,
                         int sourceWidth, int sourceHeight) const
{
    if (!target || !HasBitmap())
        return false;
    const QImage& image = Drawable(DeviceRatio(target));
    const qreal scale = image.devicePixelRatio();  // the source is given in the picture's pixels
    // A part of 30x28 at 10, 0 is read from the twin as 60x56 at 20, 0.
    target->drawImage(QRectF(destination), image,
                      QRectF(sourceX * scale, sourceY * scale, sourceWidth * scale, sourceHeight * scale));
    return true;
}

bool SkinImage::PixelHitTest(int x, int y) const
{
    if (!HasBitmap() || x < 0 || y < 0 || x >= bitmap.width() || y >= bitmap.height())
        return false;
    // Without a key every pixel inside counts as hit, transparent ones too.
    if (keyMode == 0)
        return true;
    return Bitmap().pixel(x, y) != keyColor;
}

// A null source changes nothing, so a true result may mean the earlier picture.
bool SkinImage::CopyBitmapFrom(const QImage& source)
{
    if (!source.isNull())
        SetBitmap(source.copy());
    return HasBitmap();
}

bool SkinImage::CopyBitmapFrom(const SkinImage& source, qreal ratio)
{
    // The pixels are copied without the source's key applied, and the key itself is not taken
    // over.
    if (source.HasBitmap())
        SetBitmap(source.Bitmap(), ratio > 1.0 && source.HasFineBitmap() ? source.FineBitmap() : QImage());
    return HasBitmap();
}

bool SkinImage::CreateBitmap(const QSize& size, qreal ratio)
{
    if (size.isEmpty())
        return false;
    // SetBitmap accepts a twin of exactly double size only, so a ratio of 1.25 gets one of 2 as
    // well.
    SetBitmap(Blank(size, 1.0), ratio > 1.0 ? Blank(size, 2.0) : QImage());
    return HasBitmap();
}

// Runs draw once for each resolution with the same coordinates, which the twin's device pixel
// ratio scales, so draw has to give the same picture each time.
void SkinImage::Compose(const std::function<void(QPainter&)>& draw)
{
    // Drawn into, so both pictures are made now.
    Bitmap();
    FineBitmap();
    makeBitmap = nullptr;
    makeFine = nullptr;
    for (QImage* picture : {&bitmap, &fine}) {
        if (picture->isNull())
            continue;
        QPainter painter(picture);
        draw(painter);
    }
    keyed = QImage();
    keyedFine = QImage();
}

bool SkinImage::CropFrom(const SkinImage& source, int x, int y, int width, int height)
{
    if (!source.HasBitmap() || width <= 0 || height <= 0 || source.Width() < width
        || source.Height() < height)
        return false;
    // DrawPart chooses plain or twin by the ratio of the blank it paints on and takes keyed
    // pixels, so areas in the key colour come out transparent in the crop.
    auto cut = [x, y, width, height](const SkinImage& from, qreal ratio) {
        QImage crop = Blank(QSize(width, height), ratio);
        QPainter painter(&crop);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        from.DrawPart(&painter, QRect(0, 0, width, height), x, y, width, height);
        return crop;
    };
    Maker cutFine;
    if (source.HasFineBitmap()) {
        // The twin of the part is cut when a draw first asks for it, from the source's twin
        // as it is now (the source may be gone or loaded anew by then).
        auto twin = std::make_shared<SkinImage>();
        // SetBitmap clears the twin and its maker, so the fields below are set after it. Copying
        // makeFine along with fine lets a twin not yet made stay so until it is needed.
        twin->SetBitmap(source.Bitmap());
        twin->size = source.size;
        twin->hasFine = true;
        twin->fine = source.fine;
        twin->makeFine = source.makeFine;
        twin->keyColor = source.keyColor;
        twin->keyMode = source.keyMode;
        cutFine = [twin, cut] { return cut(*twin, 2.0); };
    }
    // The source is read before SetLazyBitmap clears this object, so an image can be cropped from
    // itself.
    const QImage part = cut(source, 1.0);
    SetLazyBitmap(part.size(), [part] { return part; }, std::move(cutFine));
    return true;
}

QImage SkinImage::CropImage(const SkinImage& source, int x, int y, int width, int height)
{
    SkinImage part;
    return part.CropFrom(source, x, y, width, height) ? part.Bitmap() : QImage();
}

QImage SkinImage::CaptureWindowArea(const QWidget* parent, const QWidget* child)
{
    return CaptureWindowArea(parent, child, 1.0);
}

// Walks up from parent, itself included, to the nearest WindowPicture and asks it for the
// background behind child; the result is null when there is none.
QImage SkinImage::CaptureWindowArea(const QWidget* parent, const QWidget* child, qreal ratio)
{
    if (!parent || !child)
        return QImage();
    const QWidget* window = parent;
    while (window && !dynamic_cast<const WindowPicture*>(window))
        window = window->parentWidget();
    if (!window)
        return QImage();
    const auto* picture = dynamic_cast<const WindowPicture*>(window);
    // mapTo works only towards an ancestor, so a child elsewhere goes through screen coordinates.
    const QPoint origin = window->isAncestorOf(child) ? child->mapTo(window, QPoint(0, 0))
                                                      : window->mapFromGlobal(child->mapToGlobal(QPoint(0, 0)));
    return picture->BackgroundArea(QRect(origin, child->size()), ratio);
}
