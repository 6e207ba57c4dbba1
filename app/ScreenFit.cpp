/*
 * Works out whether a window of a given smallest size fits the primary screen, and if not, which
 * smaller scale factor would let it fit; FittingRatio does the arithmetic, ScaleFactorToFit
 * supplies the screen's figures.
 */
#include "app/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace app {

qreal FittingRatio(const QSize& smallest, const QSize& available, qreal ratio)
{
    const auto fits = [&](qreal r) {
        return smallest.width() * r + kWindowFrame.width() <= available.width() &&
               smallest.height() * r + kWindowFrame.height() <= available.height();
    };
    if (ratio <= 1.0 || fits(ratio))
        return ratio;
    // Starts at the nearest quarter strictly below the ratio: 1.6 gives ceil(5.4) / 4 = 1.5, and
    // 1.75 gives 1.5 too.
    for (qreal step = std::ceil(ratio * 4.0 - 1.0) / 4.0; step > 1.0; step -= 0.25) {
        if (fits(step))
            return step;
    }
    return 1.0;
}

qreal ScaleFactorToFit(const QSize& smallest)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 0;
    const qreal ratio = screen->devicePixelRatio();
    // Qt reports the area in scaled units; the ratio turns it back into device pixels.
    const QSize available = (QSizeF(screen->availableGeometry().size()) * ratio).toSize();
    const qreal fitting = FittingRatio(smallest, available, ratio);
    if (qFuzzyCompare(fitting, ratio))
        return 0;
    // The factor asked for (1 when none) times the step down from the ratio it gave.
    bool given = false;
    const qreal asked = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&given);
    return (given && asked > 0 ? asked : 1.0) * fitting / ratio;
}

}  // namespace app
