#pragma once

#include <QColor>
#include <QRgb>

namespace skin {

// The least contrast a text keeps against its background (WCAG 2, level AA).
constexpr double kMinimumContrast = 4.5;
// What the program's own text colours aim at: a little more, since the smoothed strokes
// of small text fall short of their full colour on the screen.
constexpr double kAimedContrast = 5.0;

// WCAG 2 relative luminance of a colour (its alpha ignored): 0 for black, 1 for white.
double RelativeLuminance(QRgb colour);
// (lighter + 0.05) / (darker + 0.05): from 1 (the same) to 21 (black on white).
double ContrastRatio(QRgb a, QRgb b);
// `wanted` when it stands out from `background` by `minimum`; else the colour of the same
// hue and saturation made darker (or lighter, whichever side can stand out more) just
// far enough that it does, black or white at worst.
QColor ReadableOn(const QColor& wanted, const QColor& background, double minimum = kAimedContrast);

}  // namespace skin
