#include "controls/CBkDialogST.h"

#include <QPaintEvent>
#include <QPainter>

#include "controls/SkinImage.h"
#include "controls/SkinResources.h"

CBkDialogST::CBkDialogST(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    // Every pixel is painted here; the system need not clear first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CBkDialogST::SetBitmap(int id)
{
    const QString path = skin::BitmapPath(id);
    SetBitmap(QImage());
    if (skin::PictureSize(path).isEmpty())
        return false;
    picturePath = path;
    pictureMade = false;
    fineMade = false;
    return true;
}

void CBkDialogST::SetBitmap(const QImage& newPicture)
{
    picture = newPicture.isNull() ? QImage() : newPicture.convertToFormat(QImage::Format_ARGB32);
    finePicture = QImage();
    picturePath.clear();
    pictureMade = true;
    fineMade = true;
    composed = QPixmap();
    update();
}

const QImage& CBkDialogST::BackgroundImage() const
{
    if (!pictureMade) {
        picture = skin::Picture(picturePath);
        pictureMade = true;
    }
    return picture;
}

const QImage& CBkDialogST::FineBackgroundImage() const
{
    if (!fineMade) {
        finePicture = skin::LoadFine(picturePath, skin::PictureSize(picturePath));
        fineMade = true;
    }
    return finePicture;
}

void CBkDialogST::PaintTiled(QPainter& painter, const QRect& area, qreal ratio) const
{
    painter.fillRect(area, palette().window());
    const QImage& tile = ratio > 1.0 && !FineBackgroundImage().isNull() ? FineBackgroundImage() : BackgroundImage();
    if (tile.isNull())
        return;
    // Only a twin shrunk onto a screen of a ratio between 1 and 2 is resampled.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, tile.devicePixelRatio() > ratio);
    painter.drawTiledPixmap(area, QPixmap::fromImage(tile), area.topLeft());
}

QImage CBkDialogST::BackgroundArea(const QRect& area) const
{
    return BackgroundArea(area, 1.0);
}

QImage CBkDialogST::BackgroundArea(const QRect& area, qreal ratio) const
{
    if (area.isEmpty())
        return QImage();
    QImage image(area.size() * ratio, QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    painter.translate(-area.topLeft());
    PaintTiled(painter, area, ratio);
    return image;
}

void CBkDialogST::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const qreal ratio = SkinImage::DeviceRatio(&painter);
    if (composed.size() != size() * ratio || composed.devicePixelRatio() != ratio) {
        composed = QPixmap(size() * ratio);
        composed.setDevicePixelRatio(ratio);
        QPainter buffer(&composed);
        PaintTiled(buffer, rect(), ratio);
    }
    // The source rectangle of drawPixmap is in the pixmap's own pixels.
    for (const QRect& r : event->region())
        painter.drawPixmap(QRectF(r), composed, QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio));
}

void CBkDialogST::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    update();
}

void CBkDialogST::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        composed = QPixmap();
    QDialog::changeEvent(event);
}
