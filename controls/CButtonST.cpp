/*
 * Draws push buttons that seem to stand on the window picture. A paint lays down the ground cut
 * from the parent, then the border, the caption and the focus frame, each over the one before. The
 * ground is kept between paints and dropped when the button moves or changes size. The caption's
 * font is worked out anew on each paint by measuring with the rectangle and flags it is drawn
 * with. MakeFormButton sets up the forms' variant, and CPlainButton leaves the drawing to the
 * desktop style.
 */
#include "controls/CButtonST.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "controls/Mnemonics.h"
#include "controls/SkinIds.h"
#include "controls/SkinImage.h"
#include "controls/SkinResources.h"

CButtonST::CButtonST(QWidget* parent) : QPushButton(parent)
{
    Init();
}

CButtonST::CButtonST(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    Init();
}

void CButtonST::Init()
{
    // The 3D edge in the skin's blues rather than the desktop's greys, which would
    // look pasted on over the dark window picture.
    QPalette skinned = palette();
    skinned.setColor(QPalette::Light, QColor(140, 200, 255));
    skinned.setColor(QPalette::Midlight, QColor(90, 130, 170));
    skinned.setColor(QPalette::Dark, QColor(24, 40, 58));
    skinned.setColor(QPalette::Shadow, QColor(6, 12, 20));
    skinned.setColor(QPalette::Button, QColor(46, 72, 98));
    setPalette(skinned);
    // The caption colours are copied once, so a later setPalette changes the border but not the
    // caption; SetColor does that.
    pressedText = normalText = focusedText = palette().color(QPalette::ButtonText);
    setAttribute(Qt::WA_Hover, false);
}

void CButtonST::SetColor(ColorRole role, const QColor& colour)
{
    switch (role) {
    case ColorRole::PressedText: pressedText = colour; break;
    case ColorRole::NormalText: normalText = colour; break;
    case ColorRole::FocusedText: focusedText = colour; break;
    }
    update();
}

void CButtonST::SetBtnCursor(int cursorId)
{
    setCursor(cursorId == skin::id::kHandCursor ? skin::HandCursor() : QCursor(Qt::ArrowCursor));
}

void CButtonST::DrawTransparent(bool on)
{
    transparent = on;
    // Dropped so that turning transparency on again takes a fresh piece of the picture.
    ground = QImage();
    update();
}

void CButtonST::moveEvent(QMoveEvent* event)
{
    ground = QImage();  // it now stands on another part of the picture
    QPushButton::moveEvent(event);
}

void CButtonST::resizeEvent(QResizeEvent* event)
{
    // The kept piece has the old size and would leave part of a larger button uncovered.
    ground = QImage();
    QPushButton::resizeEvent(event);
}

void CButtonST::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    const QPalette& pal = palette();
    const bool pressed = isDown();

    const qreal ratio = SkinImage::DeviceRatio(&p);
    // Taken again when the window comes to a screen of another ratio, where the kept piece would
    // have the wrong sharpness.
    if (transparent && (ground.isNull() || ground.devicePixelRatio() != ratio))
        ground = SkinImage::CaptureWindowArea(parentWidget(), this, ratio);
    // If no ground could be captured, the button falls back to the palette's colour.
    if (transparent && !ground.isNull())
        p.drawImage(0, 0, ground);
    else
        p.fillRect(r, pal.button());

    if (pressed) {
        p.setPen(pal.color(QPalette::Dark));
        // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and
        // height, hence the -1: a button 50 wide is framed on columns 0 and 49.
        p.drawRect(r.adjusted(0, 0, -1, -1));
    } else {
        // These are the last pixels inside, 49 for a width of 50. The light lines stop one short
        // of them, so the corners they share with the dark edges belong to Shadow.
        const int right = r.right(), bottom = r.bottom();
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(0, 0, right - 1, 0);
        p.drawLine(0, 0, 0, bottom - 1);
        p.setPen(pal.color(QPalette::Midlight));
        p.drawLine(1, 1, right - 2, 1);
        p.drawLine(1, 1, 1, bottom - 2);
        p.setPen(pal.color(QPalette::Shadow));
        p.drawLine(0, bottom, right, bottom);
        p.drawLine(right, 0, right, bottom);
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(1, bottom - 1, right - 1, bottom - 1);
        p.drawLine(right - 1, 1, right - 1, bottom - 1);
    }

    const int flags = kCaptionFlags;
    const QString caption = skin::MnemonicText(this);
    const QRect textRect = CaptionRect();
    p.setFont(CaptionFont());
    if (!isEnabled()) {
        // The light copy, one pixel right and down, goes first; the dark caption drawn over it
        // below leaves a light rim that looks engraved.
        p.setPen(pal.color(QPalette::Light));
        p.drawText(textRect.translated(1, 1), flags, caption);
        p.setPen(pal.color(QPalette::Dark));
    } else {
        p.setPen(pressed ? pressedText : hasFocus() ? focusedText : normalText);
    }
    p.drawText(textRect, flags, caption);

    if (hasFocus()) {
        // Takes the caption's current colour, so the frame follows the pressed and focused
        // colours.
        QPen dots(p.pen().color(), 1, Qt::DotLine);
        p.setPen(dots);
        // The 4 allows for drawRect's extra pixel: on a width of 50 the frame runs from column 3
        // to 46, leaving three free on either side.
        p.drawRect(r.adjusted(3, 3, -4, -4));
    }
}

QFont CButtonST::CaptionFont() const
{
    // Inside the bevel and a pixel more. A caption too wide for that ("Remove Files" on a
    // 50-unit button, at any scale, or a longer word of another language) takes a smaller
    // font rather than touching the border.
    const QString caption = skin::MnemonicText(this);
    const QRect textRect = CaptionRect();
    QFont captionFont = font();
    for (;;) {
        // Measured with the painting flags, so lines wrap here as they will on the button and the
        // Alt-key marker is not counted as a letter.
        const QRectF needed = QFontMetricsF(captionFont, this).boundingRect(QRectF(textRect), kCaptionFlags, caption);
        // A font set in points reports a pixel size of -1, so its point size is compared instead.
        const qreal size = captionFont.pixelSize() > 0 ? captionFont.pixelSize() : captionFont.pointSizeF();
        // The lower limit ends the loop even when the caption still does not fit. A 9-point font
        // tries 9, 8.5, 8, 7.5 and 7, and 7 is returned whatever its width; a font already smaller
        // is left alone.
        if ((needed.width() <= textRect.width() && needed.height() <= textRect.height()) || size <= kSmallestCaption)
            return captionFont;
        if (captionFont.pixelSize() > 0)
            captionFont.setPixelSize(captionFont.pixelSize() - 1);
        else
            captionFont.setPointSizeF(captionFont.pointSizeF() - 0.5);
    }
}

CButtonST* MakeFormButton(const QString& text, QWidget* parent, const QRect& place)
{
    auto* button = new CButtonST(text, parent);
    // The place is in the parent's coordinates, and the parent deletes the button.
    button->setGeometry(place);
    button->setAutoDefault(false);
    button->setDefault(false);
    // Normal and focused share one colour, so only the dotted frame shows the focus.
    button->SetColor(CButtonST::ColorRole::NormalText, QColor(0, 255, 255));
    button->SetColor(CButtonST::ColorRole::FocusedText, QColor(0, 255, 255));
    button->SetColor(CButtonST::ColorRole::PressedText, QColor(255, 0, 255));
    button->SetBtnCursor(skin::id::kHandCursor);
    return button;
}

void CPlainButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Only the style option gets the marked text. The button's own text() stays as set, so code
    // that reads it, such as the accessible name, sees no marker.
    option.text = skin::MnemonicText(this);
    painter.drawControl(QStyle::CE_PushButton, option);
}
