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
    if (frame.isNull())
        painter.fillRect(rect(), Qt::black);
    else if (frame.size() == size())
        painter.drawImage(0, 0, frame);
    else
        painter.drawImage(rect(), frame);
}
