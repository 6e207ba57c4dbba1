/*
 * Paints a dialog's background through a chain of caches: the decoded picture or its twin, a
 * pixmap made from it, and the composed client area that paint events copy to the screen. A new
 * picture empties the whole chain, while a new stretch or palette drops the composed stage alone.
 * Painting rebuilds what is empty or no longer fits the size or ratio. Children that ask for a
 * piece of the background get it from the same painting routine, so it matches what the dialog
 * shows.
 */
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
    // Clears the old picture first, so a failed load leaves the plain colour. The call also
    // empties picturePath and marks both pictures as made, which is why these are set after it.
    SetBitmap(QImage());
    if (skin::PictureSize(path).isEmpty())
        return false;
    picturePath = path;
    pictureMade = false;
    fineMade = false;
    tile = QPixmap();
    return true;
}

void CBkDialogST::SetBitmap(const QImage& newPicture)
{
    picture = newPicture.isNull() ? QImage() : newPicture.convertToFormat(QImage::Format_ARGB32);
    finePicture = QImage();
    picturePath.clear();
    // Nothing is left to decode for a picture given directly, even a null one, so the getters must
    // not turn to the now empty path.
    pictureMade = true;
    fineMade = true;
    tile = QPixmap();
    composed = QPixmap();
    update();
}

void CBkDialogST::SetStretch(const QRect& band, const QSize& fixedSize)
{
    stretchBand = band;
    stretchFrom = fixedSize;
    // The tile stays, because a stretch changes where parts land and not the picture itself.
    composed = QPixmap();
    update();
}

const QImage& CBkDialogST::BackgroundImage() const
{
    // A flag is tested rather than a null image, so a picture that failed to decode is not tried
    // again on every paint.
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

const QPixmap& CBkDialogST::Tile(bool fine) const
{
    // One pixmap serves both pictures, so going from one kind to the other converts again.
    if (tile.isNull() || tileIsFine != fine) {
        const QImage& image = fine ? FineBackgroundImage() : BackgroundImage();
        tile = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
        tileIsFine = fine;
    }
    return tile;
}

void CBkDialogST::PaintTiled(QPainter& painter, const QRect& area, qreal ratio) const
{
    // At ratio 1.5 the twin is used if there is one; without it the ordinary picture is enlarged.
    const QPixmap& pixmap = Tile(ratio > 1.0 && !FineBackgroundImage().isNull());
    // The tiles cover the whole area; the colour shows only through a picture's holes.
    if (pixmap.isNull() || pixmap.hasAlpha())
        painter.fillRect(area, palette().window());
    if (pixmap.isNull())
        return;
    // Only a twin shrunk onto a screen of a ratio between 1 and 2 is resampled.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, pixmap.devicePixelRatio() > ratio);
    // The offset ties the pattern to the dialog's corner whatever area is painted: with a picture
    // 100 wide, an area starting at x 130 begins 30 pixels into it.
    if (stretchBand.isEmpty())
        painter.drawTiledPixmap(area, pixmap, area.topLeft());
    else
        PaintStretched(painter, area, pixmap);
}

void CBkDialogST::PaintStretched(QPainter& painter, const QRect& area, const QPixmap& pixmap) const
{
    // Growth never goes below zero, so a dialog smaller than stretchFrom shows the picture
    // unshrunk and cut off.
    const QSize growth = (size() - stretchFrom).expandedTo(QSize(0, 0));
    // Measured in logical pixels, so a twin 200 pixels wide at ratio 2 counts as 100 and the same
    // band fits both pictures.
    const QSize whole = pixmap.deviceIndependentSize().toSize();
    // Picture edges of the three columns and rows, and where each lands on the dialog.
    const int xs[] = {0, stretchBand.left(), stretchBand.right() + 1, whole.width()};
    const int ys[] = {0, stretchBand.top(), stretchBand.bottom() + 1, whole.height()};
    // Edges after the band move by the growth. With a picture 100 wide, a band over columns 10 to
    // 19 and a growth of 40, the edges 0, 10, 20, 100 land on 0, 10, 60, 140: the band widens from
    // 10 to 50 and the right part moves unchanged.
    const auto placed = [](const int* edges, int k, int grown) { return edges[k] + (k >= 2 ? grown : 0); };
    const qreal scale = pixmap.devicePixelRatio();
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRect from(QPoint(xs[column], ys[row]), QPoint(xs[column + 1] - 1, ys[row + 1] - 1));
            const QRect to(QPoint(placed(xs, column, growth.width()), placed(ys, row, growth.height())),
                           QPoint(placed(xs, column + 1, growth.width()) - 1,
                                  placed(ys, row + 1, growth.height()) - 1));
            // A band touching the picture's edge leaves an empty row or column beside it, which is
            // skipped.
            if (from.isEmpty() || !to.intersects(area))
                continue;
            // Copied out first, so that a stretched part never samples its neighbours.
            const QPixmap part = pixmap.copy(QRectF(QPointF(from.topLeft()) * scale, QSizeF(from.size()) * scale).toRect());
            painter.drawPixmap(QRectF(to), part, QRectF(part.rect()));
        }
    }
    painter.restore();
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
    // Moves the area's corner to the image's origin, so PaintTiled can work in dialog coordinates
    // as it does for the screen.
    painter.translate(-area.topLeft());
    PaintTiled(painter, area, ratio);
    return image;
}

void CBkDialogST::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const qreal ratio = SkinImage::DeviceRatio(&painter);
    // A null pixmap fails this test too, which is how the setters ask for a rebuild. A dialog of
    // 400 by 300 at ratio 2 needs 800 by 600 pixels.
    if (composed.size() != size() * ratio || composed.devicePixelRatio() != ratio) {
        composed = QPixmap(size() * ratio);
        composed.setDevicePixelRatio(ratio);
        // This painter ends with the block, before composed is drawn from.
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
    // With a stretch band a new size moves parts already on screen, so the whole client area is
    // repainted.
    update();
}

void CBkDialogST::changeEvent(QEvent* event)
{
    // The window colour is painted into composed, so it must be made again; the tile holds no
    // palette colour and stays.
    if (event->type() == QEvent::PaletteChange)
        composed = QPixmap();
    QDialog::changeEvent(event);
}
