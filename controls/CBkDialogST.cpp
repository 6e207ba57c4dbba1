#include "controls/CBkDialogST.h"

#include <QPaintEvent>
#include <QPainter>

#include "controls/SkinResources.h"

CBkDialogST::CBkDialogST(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    // Every pixel is painted here; the system need not clear first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CBkDialogST::SetBitmap(int id)
{
    skin::InitSkinResources();
    SetBitmap(QImage(skin::BitmapPath(id)));
    return !picture.isNull();
}

void CBkDialogST::SetBitmap(const QImage& newPicture)
{
    picture = newPicture.isNull() ? QImage() : newPicture.convertToFormat(QImage::Format_ARGB32);
    composed = QPixmap();
    update();
}

void CBkDialogST::PaintTiled(QPainter& painter, const QRect& area) const
{
    painter.fillRect(area, palette().window());
    if (!picture.isNull())
        painter.drawTiledPixmap(area, QPixmap::fromImage(picture), area.topLeft());
}

QImage CBkDialogST::BackgroundArea(const QRect& area) const
{
    if (area.isEmpty())
        return QImage();
    QImage image(area.size(), QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.translate(-area.topLeft());
    PaintTiled(painter, area);
    return image;
}

void CBkDialogST::paintEvent(QPaintEvent* event)
{
    if (composed.size() != size()) {
        composed = QPixmap(size());
        QPainter buffer(&composed);
        PaintTiled(buffer, rect());
    }
    QPainter painter(this);
    for (const QRect& r : event->region())
        painter.drawPixmap(r, composed, r);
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
