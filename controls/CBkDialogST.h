#pragma once

#include <QDialog>
#include <QImage>
#include <QPixmap>

// A dialog that paints a picture as its background, tiled from the top-left corner over
// the dialog's background colour. The composed background is kept for the current size
// and copied onto the screen on every paint, so children that paint over it never flicker.
// Dragging the dialog by its client area is not offered.
class CBkDialogST : public QDialog {
    Q_OBJECT
public:
    explicit CBkDialogST(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // Sets the picture from bitmap resource `id` (:/bitmap/<id>.png); returns whether it
    // loaded. A missing picture leaves the plain background colour.
    bool SetBitmap(int id);
    void SetBitmap(const QImage& picture);

    // The picture as set (not tiled), for children that cut their ground from it.
    const QImage& BackgroundImage() const { return picture; }
    // The dialog's background as painted under `area` (client coordinates): the tiled
    // picture over the background colour. Null for an empty area.
    QImage BackgroundArea(const QRect& area) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void PaintTiled(QPainter& painter, const QRect& area) const;

    QImage picture;
    QPixmap composed;  // the whole client area, rebuilt after a size or picture change
};
