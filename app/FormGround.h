#pragma once

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

// The ground of the program's small dialogs: the main window's blue, darkening
// downwards, without the panels of its picture.
inline QImage FormGround(const QSize& size)
{
    QImage ground(size, QImage::Format_RGB32);
    QPainter painter(&ground);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, QColor(39, 61, 84));
    gradient.setColorAt(1, QColor(17, 31, 46));
    painter.fillRect(ground.rect(), gradient);
    return ground;
}
