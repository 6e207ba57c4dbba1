/*
 * Shows a message band at the foot of an area and takes it away again. ShowNotice resets what an
 * earlier notice left, lays the text out and starts the hold timer; its timeout starts the opacity
 * animation, whose end hides the widget. ShowChoice builds on ShowNotice but stops that timer and
 * adds buttons, so the band waits for a press. Layout computes the lines that paintEvent later
 * draws.
 */
#include "controls/NoticeLine.h"

#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTextLayout>
#include <algorithm>

namespace {

constexpr int kMargin = 4;    // between the band and the area's edges
constexpr int kPadding = 5;   // between the band's edge and the text
constexpr int kRadius = 3;

// `text` broken into lines of at most `width` pixels, at blanks where it can and
// anywhere else where it must.
QStringList WrapLines(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    // A line's extent is settled by setLineWidth, so the text range is read after it; createLine
    // returns an invalid line once the text is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

}  // namespace

NoticeLine::NoticeLine(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    opacity = new QGraphicsOpacityEffect(this);
    opacity->setOpacity(1.0);
    setGraphicsEffect(opacity);
    fading = new QPropertyAnimation(opacity, "opacity", this);
    fading->setDuration(kFadeMs);
    fading->setStartValue(1.0);
    fading->setEndValue(0.0);
    connect(fading, &QPropertyAnimation::finished, this, &QWidget::hide);
    holdTimer.setSingleShot(true);
    holdTimer.setInterval(kHoldMs);
    connect(&holdTimer, &QTimer::timeout, this, &NoticeLine::FadeOut);
    hide();
}

void NoticeLine::SetArea(const QRect& place)
{
    area = place;
    Layout();
}

void NoticeLine::ShowNotice(const QString& shown, Tone kind)
{
    // Leftover buttons would still take room in Layout and make mousePressEvent ignore clicks.
    qDeleteAll(buttons);
    buttons.clear();
    setCursor(Qt::PointingHandCursor);
    text = shown;
    tone = kind;
    setToolTip(text);
    // A fade under way would go on to hide the new notice; stopping it leaves the opacity where it
    // was, hence the reset to 1.0.
    fading->stop();
    opacity->setOpacity(1.0);
    Layout();
    show();
    raise();
    update();
    holdTimer.start();
}

void NoticeLine::ShowChoice(const QString& shown, Tone kind, const QStringList& choices)
{
    ShowNotice(shown, kind);
    // ShowNotice has just started the hold timer, which would fade the choice away unanswered.
    holdTimer.stop();
    unsetCursor();
    for (int i = 0; i < choices.size(); ++i) {
        auto* button = new QPushButton(choices[i], this);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, i] {
            hide();
            qDeleteAll(buttons);
            buttons.clear();
            // Emitted last, so that a directly connected slot can show another notice without the
            // hide above undoing it.
            emit chosen(i);
        });
        button->show();
        buttons << button;
    }
    // The layout made in ShowNotice had no buttons; now they narrow the text and may raise the
    // band's height.
    Layout();
}

QPushButton* NoticeLine::ChoiceButton(int index) const
{
    return index >= 0 && index < buttons.size() ? buttons[index] : nullptr;
}

void NoticeLine::Layout()
{
    if (area.isEmpty())
        return;
    int buttonsWidth = 0;
    for (QPushButton* button : buttons)
        buttonsWidth += button->sizeHint().width() + kPadding;
    // An area 248 wide without buttons leaves 248 - 2 * (4 + 5) = 230 pixels for the text.
    const int textWidth = area.width() - 2 * (kMargin + kPadding) - buttonsWidth;
    lines = WrapLines(text, font(), textWidth);
    if (lines.size() > kMaxLines) {
        // The rest goes into the last line, cut in its middle: both ends of a path stay.
        const QStringList kept = lines.mid(0, kMaxLines - 1);
        const QString rest = lines.mid(kMaxLines - 1).join(QString());
        lines = kept;
        lines << fontMetrics().elidedText(rest, Qt::ElideMiddle, textWidth);
    }
    int height = static_cast<int>(lines.size()) * fontMetrics().lineSpacing() + 2 * kPadding;
    for (QPushButton* button : buttons)
        height = std::max(height, button->sizeHint().height() + 2 * kPadding);
    // QRect::bottom() is top + height - 1, hence the + 1: an area with top 45 and height 186 ends
    // at 231, which puts the band's lower edge at 227.
    setGeometry(area.left() + kMargin, area.bottom() + 1 - kMargin - height, area.width() - 2 * kMargin, height);
    // The buttons in a row at the right end, in the order given.
    int x = width() - kPadding;
    // Placed from the right edge inwards, so the last choice is positioned first.
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
        const QSize size = (*it)->sizeHint();
        x -= size.width();
        (*it)->setGeometry(x, (height - size.height()) / 2, size.width(), size.height());
        x -= kPadding;
    }
}

void NoticeLine::FadeOut()
{
    fading->start();
}

void NoticeLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor::fromRgba(kBorderColor));
    painter.setBrush(QColor::fromRgba(kBandColor));
    // The half-pixel inset puts the one-pixel border on pixel centres, which keeps it sharp under
    // antialiasing.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.setPen(QColor::fromRgba(tone == Tone::Done ? kDoneTextColor : kFailedTextColor));
    const int lineSpacing = fontMetrics().lineSpacing();
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QRect(kPadding, kPadding + i * lineSpacing, width() - 2 * kPadding, lineSpacing),
                         Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
}

void NoticeLine::mousePressEvent(QMouseEvent*)
{
    // A choice is made with its buttons only.
    if (!buttons.isEmpty())
        return;
    // Neither a pending timeout nor a running fade may act on the widget after it was dismissed.
    holdTimer.stop();
    fading->stop();
    hide();
}
