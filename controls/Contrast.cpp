/*
 * Measures how far two colours stand apart in luminance and shifts one in lightness until it can
 * be read on the other. ReadableOn tests each step with ContrastRatio, which compares two
 * luminances built from the channels that Linear has turned into linear light. No state is kept.
 */
#include "controls/Contrast.h"

#include <algorithm>
#include <cmath>

namespace skin {

namespace {

double Linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

double RelativeLuminance(QRgb colour)
{
    return 0.2126 * Linear(qRed(colour)) + 0.7152 * Linear(qGreen(colour)) + 0.0722 * Linear(qBlue(colour));
}

double ContrastRatio(QRgb a, QRgb b)
{
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& wanted, const QColor& background, double minimum)
{
    const QRgb ground = background.rgb();
    if (ContrastRatio(wanted.rgb(), ground) >= minimum)
        return wanted;
    // On a grey of 128, white reaches 3.95 and black 5.32, so the colour goes darker.
    const bool lighter = ContrastRatio(qRgb(255, 255, 255), ground) > ContrastRatio(qRgb(0, 0, 0), ground);
    const QColor hsl = wanted.toHsl();
    // Lightness moves one step at a time from the wanted colour towards white or black.
    for (int lightness = hsl.lightness(); lightness >= 0 && lightness <= 255; lightness += lighter ? 1 : -1) {
        const QColor step = QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness, wanted.alpha());
        if (ContrastRatio(step.rgb(), ground) >= minimum)
            return step;
    }
    // Reached when even the end of the scale falls short: on some middling backgrounds neither
    // white nor black reaches 5.
    return lighter ? QColor(255, 255, 255, wanted.alpha()) : QColor(0, 0, 0, wanted.alpha());
}

}  // namespace skin
