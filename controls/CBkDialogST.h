#pragma once

#include <QDialog>
#include <QImage>
#include <QPixmap>

#include "controls/WindowPicture.h"

// A dialog that paints a picture as its background, tiled from the top-left corner over
// the dialog's background colour. The composed background is kept for the current size
// and device pixel ratio and copied onto the screen on every paint, so children that paint
// over it never flicker. Above ratio 1 the picture's twin drawn at twice the size is tiled,
// over the same logical area. Dragging the dialog by its client area is not offered.
class CBkDialogST : public QDialog, public WindowPicture {
    Q_OBJECT
public:
    explicit CBkDialogST(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // Sets the picture from bitmap resource `id` (:/bitmap/<id>.png, with its twin
    // <id>@2x.png); returns whether it loaded. A missing picture leaves the plain
    // background colour.
    bool SetBitmap(int id);
    // A picture without a twin (pixel-doubled above ratio 1).
    void SetBitmap(const QImage& picture);
    // Lets the picture follow a dialog larger than `fixedSize`: the picture's columns and
    // rows under `band` (picture pixels) stretch to take the width and height the dialog
    // has beyond `fixedSize`, and what lies right of and below them moves with the right
    // and bottom edges. The rest keeps its pixels, so borders and corners never smear.
    // The band's columns (rows) should be alike along each row (column). Without a band
    // the picture is tiled.
    void SetStretch(const QRect& band, const QSize& fixedSize);

    // The picture as set (not tiled), for children that cut their ground from it. A
    // picture from the resources is decoded when it is first painted or asked for.
    const QImage& BackgroundImage() const;
    // The twin at twice the size (device pixel ratio 2), or a null image; decoded only
    // when a paint above ratio 1 (or a caller) first asks for it.
    const QImage& FineBackgroundImage() const;
    // The dialog's background as painted under `area` (client coordinates): the tiled
    // picture over the background colour. Null for an empty area. With a `ratio`, an
    // image of that device pixel ratio, drawn from the twin where the ratio asks for it.
    QImage BackgroundArea(const QRect& area) const;
    QImage BackgroundArea(const QRect& area, qreal ratio) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void PaintTiled(QPainter& painter, const QRect& area, qreal ratio) const;
    // The picture drawn in nine parts, the band's taking the dialog's growth.
    void PaintStretched(QPainter& painter, const QRect& area, const QPixmap& pixmap) const;
    // The picture (or its twin, when `fine`) as a pixmap, made once: the children that cut
    // their ground from the background each paint from it.
    const QPixmap& Tile(bool fine) const;

    QString picturePath;  // the resource both pictures come from; empty for a given picture
    mutable QImage picture;
    mutable QImage finePicture;
    mutable bool pictureMade = true;
    mutable bool fineMade = true;
    mutable QPixmap tile;
    mutable bool tileIsFine = false;
    QRect stretchBand;  // empty: tiled
    QSize stretchFrom;
    QPixmap composed;  // the whole client area, rebuilt after a size, ratio or picture change
};
