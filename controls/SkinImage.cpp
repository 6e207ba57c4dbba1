#include "controls/SkinImage.h"

#include <QPainter>
#include <QWidget>

#include "controls/CBkDialogST.h"
#include "controls/SkinResources.h"

SkinImage::SkinImage() = default;
SkinImage::~SkinImage() = default;

void SkinImage::SetBitmap(QImage image)
{
    bitmap = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32);
    keyed = QImage();
}

bool SkinImage::LoadFromResource(int id)
{
    skin::InitSkinResources();
    QImage image(skin::BitmapPath(id));
    if (image.isNull())
        image = QImage(skin::BinImagePath(id));
    SetBitmap(image);
    return HasBitmap();
}

bool SkinImage::SetColorKey(QRgb colour, int mode)
{
    if (mode == 1) {
        if (!HasBitmap())
            return false;
        keyColor = bitmap.pixel(0, 0);
    } else if (mode == 2) {
        keyColor = colour;
    }
    keyMode = mode;
    keyed = QImage();
    return true;
}

const QImage& SkinImage::Drawable() const
{
    if (keyMode == 0)
        return bitmap;
    if (keyed.isNull()) {
        keyed = bitmap;
        for (int y = 0; y < keyed.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
            for (int x = 0; x < keyed.width(); ++x) {
                if (row[x] == keyColor)
                    row[x] = 0;
            }
        }
    }
    return keyed;
}

bool SkinImage::DrawAt(QPainter* target, int x, int y) const
{
    if (!target || !HasBitmap())
        return false;
    target->drawImage(QPoint(x, y), Drawable());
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
    target->drawImage(QRect(x, y, width, height), Drawable());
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
    target->drawImage(destination, Drawable(), QRect(sourceX, sourceY, sourceWidth, sourceHeight));
    return true;
}

bool SkinImage::PixelHitTest(int x, int y) const
{
    if (!HasBitmap() || x < 0 || y < 0 || x >= bitmap.width() || y >= bitmap.height())
        return false;
    if (keyMode == 0)
        return true;
    return bitmap.pixel(x, y) != keyColor;
}

bool SkinImage::CopyBitmapFrom(const QImage& source)
{
    if (!source.isNull())
        SetBitmap(source.copy());
    return HasBitmap();
}

QImage SkinImage::CropImage(const SkinImage& source, int x, int y, int width, int height)
{
    if (!source.HasBitmap() || width <= 0 || height <= 0 || source.Width() < width
        || source.Height() < height)
        return QImage();
    QImage crop(width, height, QImage::Format_ARGB32);
    crop.fill(Qt::transparent);
    QPainter painter(&crop);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    source.DrawPart(&painter, QRect(0, 0, width, height), x, y, width, height);
    return crop;
}

QImage SkinImage::CaptureWindowArea(const QWidget* parent, const QWidget* child)
{
    if (!parent || !child)
        return QImage();
    const CBkDialogST* dialog = nullptr;
    for (const QWidget* w = parent; w && !dialog; w = w->parentWidget())
        dialog = qobject_cast<const CBkDialogST*>(w);
    if (!dialog)
        return QImage();
    const QPoint origin = dialog->isAncestorOf(child) ? child->mapTo(dialog, QPoint(0, 0))
                                                      : dialog->mapFromGlobal(child->mapToGlobal(QPoint(0, 0)));
    return dialog->BackgroundArea(QRect(origin, child->size()));
}
