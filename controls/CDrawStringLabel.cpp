/*
 * Draws a text label by way of an off-screen buffer: the background is scaled into it, the text
 * drawn on top, and the result put on the widget in one step. The background lasts from paint to
 * paint, while the buffer is composed anew each time at the ratio of that paint. With no
 * background the buffer stays empty and the text goes straight to the painter.
 */
#include "controls/CDrawStringLabel.h"

#include <QPainter>

#include "controls/Mnemonics.h"

CDrawStringLabel::CDrawStringLabel(QWidget* parent)
    : QWidget(parent), buffer(std::make_unique<SkinImage>()), background(std::make_unique<SkinImage>())
{
    // Nothing is erased first: every paint covers the whole label.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CDrawStringLabel::~CDrawStringLabel() = default;

void CDrawStringLabel::SetText(const QString& newText)
{
    if (newText == text)
        return;
    text = newText;
    update();
}

void CDrawStringLabel::Draw(QPainter& painter, const QWidget* parent)
{
    // Set before the steps below, because PrepareBackground sizes the buffer by it. The background
    // must come before the text, which it would otherwise cover.
    paintRatio = SkinImage::DeviceRatio(&painter);
    PrepareBackground(parent);
    DrawLabelText(painter);
    buffer->DrawAt(&painter, 0, 0);
}

void CDrawStringLabel::PrepareBackground(const QWidget* parent)
{
    // A captured background is kept, so later calls do not capture again. paintEvent passes the
    // label itself and so never captures.
    if (!background->HasBitmap() && parent && parent != this)
        background->CopyBitmapFrom(SkinImage::CaptureWindowArea(parent, this));
    if (!background->HasBitmap())
        return;
    // Composed at the ratio of the paint, so the text is as sharp as the screen.
    buffer->CreateBitmap(size(), paintRatio);
    buffer->Compose([&](QPainter& p) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);  // nearest neighbour
        background->DrawStretched(&p, 0, 0, width(), height());
    });
}

void CDrawStringLabel::DrawLabelText(QPainter& painter)
{
    // Three pixels are kept free on the right: in a label 100 wide, right-aligned text ends at 97.
    const QRectF layout(0, 0, width() - 3, height());
    auto drawOn = [&](QPainter& p) {
        p.setFont(font());
        p.setPen(QColor::fromRgba(GetLabelTextColor()));
        p.drawText(layout, int(horizontal | vertical) | Qt::TextWordWrap, text);
    };
    if (buffer->HasBitmap()) {
        buffer->Compose(drawOn);
    } else {
        drawOn(painter);
    }
}

QRgb CDrawStringLabel::GetLabelTextColor() const
{
    return isEnabled() ? textColor : disabledTextColor;
}

void CDrawStringLabel::SetLineAlign(skin::StringAlignment alignment)
{
    vertical = skin::VerticalAlignment(alignment);
    update();
}

void CDrawStringLabel::SetAlign(skin::StringAlignment alignment)
{
    horizontal = skin::HorizontalAlignment(alignment);
    update();
}

void CDrawStringLabel::SetFontSize(int tenths)
{
    SetLabelFont(skin::CaptionFont(tenths, this));
}

void CDrawStringLabel::SetFontFamily(const QString& family)
{
    QFont changed(family.isEmpty() ? font().family() : family);
    // Eight points at 96 pixels per inch are 768/96. At 120 the result is 6.4 points, which covers
    // the same number of pixels. The font is built from the family alone, so a size set earlier by
    // SetFontSize is replaced.
    changed.setPointSizeF(768.0 / (logicalDpiY() > 0 ? logicalDpiY() : 96));
    SetLabelFont(changed);
}

void CDrawStringLabel::SetLabelFont(const QFont& newFont)
{
    setFont(newFont);
    update();
}

void CDrawStringLabel::SetBackgroundImage(std::unique_ptr<SkinImage> image)
{
    // Null becomes an empty image, so the code can use background without testing the pointer.
    background = image ? std::move(image) : std::make_unique<SkinImage>();
    // The old buffer still holds the former background, and DrawLabelText would go on drawing into
    // it if the new image is empty.
    buffer = std::make_unique<SkinImage>();
    update();
}

void CDrawStringLabel::SetLabelTextColor(QRgb colour)
{
    if (colour == textColor)
        return;
    textColor = colour;
    update();
}

void CDrawStringLabel::SetDisabledLabelTextColor(QRgb colour)
{
    if (colour == disabledTextColor)
        return;
    disabledTextColor = colour;
    update();
}

void CDrawStringLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The widget is marked opaque, so Qt erases nothing and the ground must be filled here when no
    // image covers it.
    if (!background->HasBitmap())
        painter.fillRect(rect(), palette().window());
    Draw(painter, this);
}
