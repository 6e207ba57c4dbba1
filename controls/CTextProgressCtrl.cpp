/*
 * Draws a progress bar from a range and a position, or a moving block while busy, and tells
 * listeners when its spoken text changes. The setters store the new state, ask for a repaint and
 * call Changed, which emits only when the text differs from the last one told. Painting only reads
 * that state; the timer moves the block a step at each tick.
 */
#include "controls/CTextProgressCtrl.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>

#include "controls/Contrast.h"

namespace {
constexpr int kSweepSteps = 20;
constexpr int kSweepPeriodMs = 60;
constexpr const char* kBusyText = "in progress";
}  // namespace

CTextProgressCtrl::CTextProgressCtrl(QWidget* parent) : QWidget(parent)
{
    // Qt no longer clears the background, so paintEvent has to cover the whole widget, which its
    // first fillRect does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    sweepTimer.setInterval(kSweepPeriodMs);
    connect(&sweepTimer, &QTimer::timeout, this, [this] {
        // 40 steps of 60 ms make a round trip of 2.4 seconds.
        sweep = (sweep + 1) % (2 * kSweepSteps);
        update();
    });
}

void CTextProgressCtrl::SetBusy(bool on)
{
    if (busy == on)
        return;
    busy = on;
    sweep = 0;
    if (busy)
        sweepTimer.start();
    else
        sweepTimer.stop();
    update();
    Changed();
}

void CTextProgressCtrl::SetRange(int low, int high)
{
    lower = low;
    upper = high;
    // std::clamp needs its bounds in order, so a reversed range holds the position at lower.
    position = std::clamp(position, lower, std::max(lower, upper));
    update();
    Changed();
}

int CTextProgressCtrl::SetPos(int next)
{
    const int previous = position;
    position = std::clamp(next, lower, std::max(lower, upper));
    if (position != previous) {
        update();
        // In a range of 0 to 1000, a move from 500 to 501 repaints but still reads 50%, so no
        // signal goes out.
        Changed();
    }
    return previous;
}

int CTextProgressCtrl::Percent() const
{
    if (lower >= upper)
        return 0;
    // Adding 0.5 before the cut rounds to nearest: 2 in a range of 0 to 3 gives 67.17, shown as
    // 67.
    return static_cast<int>(static_cast<double>(position - lower) / (upper - lower) * 100.0 + 0.5);
}

QString CTextProgressCtrl::Text() const
{
    return busy ? QString() : QString::asprintf("%d%%", Percent());
}

QString CTextProgressCtrl::SpokenText() const
{
    return busy ? QString::fromLatin1(kBusyText) : Text();
}

void CTextProgressCtrl::Changed()
{
    const QString now = SpokenText();
    if (now == spoken)
        return;
    spoken = now;
    emit spokenTextChanged(spoken);
}

void CTextProgressCtrl::PaintBusy(QPainter& painter, const QRect& inner)
{
    // A block a quarter of the bar wide, there and back again.
    const int block = std::max(1, inner.width() / 4);
    // The second half runs backwards: sweep 30 gives step 10. With an inner width of 100 the block
    // is 25 wide and then starts 75 * 10 / 20 = 37 pixels in.
    const int step = sweep <= kSweepSteps ? sweep : 2 * kSweepSteps - sweep;
    const int left = inner.left() + (inner.width() - block) * step / kSweepSteps;
    painter.fillRect(QRect(left, inner.top(), block, inner.height()), palette().highlight());
}

void CTextProgressCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.button());
    if (lower >= upper)
        return;
    // A flat sunken edge: dark at the top and left, light at the bottom and right.
    const QRect edge = rect().adjusted(0, 0, -1, -1);
    painter.setPen(colours.color(QPalette::Shadow));
    painter.drawLine(edge.topLeft(), edge.topRight());
    painter.drawLine(edge.topLeft(), edge.bottomLeft());
    painter.setPen(colours.color(QPalette::Light));
    painter.drawLine(edge.bottomLeft(), edge.bottomRight());
    painter.drawLine(edge.topRight(), edge.bottomRight());

    const QRect inner = rect().adjusted(1, 1, -1, -1);
    if (busy) {
        PaintBusy(painter, inner);
        return;
    }
    // The product is made in 64 bits, as a width times a large position could overflow an int.
    const int filledWidth =
        static_cast<int>(static_cast<qint64>(inner.width()) * (position - lower) / (upper - lower));
    const QRect filled(inner.left(), inner.top(), filledWidth, inner.height());
    painter.fillRect(filled, colours.highlight());

    const QString text = Text();
    // The same text is drawn at the same place on both sides of the fill's edge, each time clipped
    // to one side, so a digit lying across the edge changes colour there.
    painter.setClipRect(filled);
    // Where the window colour stands out too little from the highlight (as in most light
    // palettes), a halo of the highlight made deeper (or lighter) rings the strokes.
    const QColor overFill = colours.color(QPalette::Window);
    const QColor halo = skin::ReadableOn(colours.color(QPalette::Highlight), overFill);
    if (halo != colours.color(QPalette::Highlight)) {
        painter.setPen(halo);
        for (const QPoint& offset : {QPoint(-1, -1), QPoint(0, -1), QPoint(1, -1), QPoint(-1, 0), QPoint(1, 0),
                                     QPoint(-1, 1), QPoint(0, 1), QPoint(1, 1)})
            painter.drawText(inner.translated(offset), Qt::AlignCenter, text);
    }
    painter.setPen(overFill);
    painter.drawText(inner, Qt::AlignCenter, text);
    painter.setClipRegion(QRegion(inner).subtracted(filled));
    painter.setPen(skin::ReadableOn(colours.color(QPalette::WindowText), colours.color(QPalette::Button)));
    painter.drawText(inner, Qt::AlignCenter, text);
}
