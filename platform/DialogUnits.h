#pragma once

#include <QRect>
#include <QSize>

namespace platform {

// Dialog layouts are given in dialog units of the dialog font: 1.5 pixels wide and
// 1.625 pixels high.
inline int DialogX(double units) { return qRound(units * 1.5); }
inline int DialogY(double units) { return qRound(units * 1.625); }
inline QSize DialogUnits(double width, double height) { return {DialogX(width), DialogY(height)}; }
inline QRect DialogRect(double x, double y, double width, double height)
{
    return {DialogX(x), DialogY(y), DialogX(width), DialogY(height)};
}

}  // namespace platform
