#pragma once

#include <QImage>
#include <QRect>

// A window that paints a picture as its background and can tell what lies under an area
// of it, so that a child cuts its own ground from the picture instead of grabbing the
// screen.
class WindowPicture {
public:
    virtual ~WindowPicture() = default;
    // The background as painted under `area` (client coordinates), as an image of device
    // pixel ratio `ratio`; null for an empty area.
    virtual QImage BackgroundArea(const QRect& area, qreal ratio) const = 0;
};
