#include "preview/VideoArea.h"

#include <QPainter>

VideoArea::VideoArea(QWidget* parent) : QWidget(parent)
{
    // Every pixel is painted each time: no background fill by Qt first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoArea::SetFrame(const QImage& image)
{
    frame = image;
    update();
}

void VideoArea::Clear()
{
    frame = QImage();
    update();
}

void VideoArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (frame.size() == size()) {
        painter.drawImage(0, 0, frame);
        return;
    }
    // A frame of another size (the area was just resized) keeps its shape too.
    painter.fillRect(rect(), Qt::black);
    if (frame.isNull())
        return;
    QRect place(QPoint(0, 0), frame.size().scaled(size(), Qt::KeepAspectRatio));
    place.moveCenter(rect().center());
    painter.drawImage(place, frame);
}
