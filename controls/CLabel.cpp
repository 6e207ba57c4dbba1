/*
 * Sets up text labels with fonts sized in pixels and no background fill, and builds form captions
 * whose font shrinks until the text fits the width.
 */
#include "controls/CLabel.h"

#include <QFontMetrics>

namespace {

// Points at 96 pixels per inch, as the windows' templates assume.
int PixelsForPoints(int points)
{
    // Adding 36, half of 72, rounds to the nearest pixel: 8 points give 804 / 72 = 11, where 768 /
    // 72 would be cut to 10.
    return (points * 96 + 36) / 72;
}

}  // namespace

CLabel::CLabel(QWidget* parent) : QLabel(parent)
{
    Init();
}

CLabel::CLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    Init();
}

void CLabel::Init()
{
    QFont start = font();
    start.setFamily(QStringLiteral("Lucida Sans"));
    start.setPixelSize(PixelsForPoints(8));
    setFont(start);
    SetTransparent(true);
}

void CLabel::SetTransparent(bool transparent)
{
    setAutoFillBackground(!transparent);
    update();
}

void CLabel::SetFontName(const QString& face)
{
    QFont changed = font();
    changed.setFamily(face);
    setFont(changed);
}

void CLabel::SetFontSize(int points)
{
    QFont changed = font();
    changed.setPixelSize(PixelsForPoints(points));
    setFont(changed);
}

void CLabel::SetTextColor(const QColor& colour)
{
    QPalette changed = palette();
    changed.setColor(QPalette::WindowText, colour);
    setPalette(changed);
}

CLabel* MakeFormCaption(const QString& text, QWidget* parent, const QRect& place, int points, const QColor& colour)
{
    auto* label = new CLabel(text, parent);
    label->setGeometry(place);
    label->SetTransparent(true);
    label->SetFontName(QStringLiteral("Ariel"));
    label->SetFontSize(points);
    label->SetTextColor(colour);
    QFont fitted = label->font();
    // Steps down a pixel at a time and stops at 7, even if the text is still too wide. From 8
    // points, which is 11 pixels, that is at most four steps.
    while (!label->wordWrap() && fitted.pixelSize() > 7 &&
           QFontMetrics(fitted).horizontalAdvance(text) > label->contentsRect().width())
        fitted.setPixelSize(fitted.pixelSize() - 1);
    label->setFont(fitted);
    return label;
}
