#pragma once

#include <QSize>
#include <QtGlobal>

namespace app {

// Room the window manager's frame takes around a window, in device pixels (it draws the
// frame at the screen's own size, whatever the program's scale).
constexpr QSize kWindowFrame(16, 48);

// The device pixel ratio for a window whose smallest size is `smallest` (pixels at ratio
// 1), framed, to fit `available` (device pixels): `ratio` when it fits or is 1 or less,
// else the largest of the quarter steps below it, down to 1, that fits (1 when none).
qreal FittingRatio(const QSize& smallest, const QSize& available, qreal ratio);

// The scale factor (QT_SCALE_FACTOR) to start the program again with, so that a window
// of `smallest` size fits the primary screen's available area; 0 when it fits as it is.
qreal ScaleFactorToFit(const QSize& smallest);

}  // namespace app
