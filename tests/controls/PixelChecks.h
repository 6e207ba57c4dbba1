#pragma once

#include <QColor>
#include <QImage>
#include <cstdlib>
#include <gtest/gtest.h>

// Whether two colours are within `tolerance` per channel (alpha ignored).
inline ::testing::AssertionResult Near(QRgb actual, QRgb expected, int tolerance)
{
    if (std::abs(qRed(actual) - qRed(expected)) <= tolerance
        && std::abs(qGreen(actual) - qGreen(expected)) <= tolerance
        && std::abs(qBlue(actual) - qBlue(expected)) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << QColor::fromRgba(actual).name().toStdString()
                                         << " is not within " << tolerance << " of "
                                         << QColor::fromRgba(expected).name().toStdString();
}

// Number of pixels in `area` within `tolerance` per channel of `colour` (alpha ignored);
// a tolerance lets anti-aliased text of small sizes count.
inline int CountColour(const QImage& image, const QRect& area, QRgb colour, int tolerance = 0)
{
    int count = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            count += bool(Near(image.pixel(x, y), colour, tolerance));
    return count;
}
