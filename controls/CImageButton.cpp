/*
 * Draws push buttons entirely from skin images and adds a variant with a hover picture. A paint
 * gets the image for the current state from the virtual GetStateImage, copies it into a buffer,
 * draws the caption on the copy and puts the result on the widget, so the skin images stay
 * unmarked. Clicks and hover both go through the virtual HitTest, which asks the normal image. The
 * hover variant turns hover on from a mouse move and off from a polling timer.
 */
#include "controls/CImageButton.h"

#include <QCoreApplication>

#include <QCursor>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "controls/Mnemonics.h"
#include "controls/MainWindowLayout.h"

namespace {

constexpr int kHoverPollMs = 100;

// Turns a null image into an empty one, so the state checks can call HasBitmap on the result
// without testing the pointer first.
std::unique_ptr<SkinImage> OrEmpty(std::unique_ptr<SkinImage> image)
{
    return image ? std::move(image) : std::make_unique<SkinImage>();
}

}  // namespace

CImageButton::CImageButton(QWidget* parent) : QPushButton(parent)
{
    setAutoDefault(false);  // inside a dialog Enter must not press a picture button
    // Reached with Tab, not taken by a click: a click leaves the focus where the user works.
    setFocusPolicy(Qt::TabFocus);
    // SetFontSize ends in the virtual SetCaptionFont; during construction that reaches this
    // class's version, not an override in a derived class.
    SetFontSize(85);
}

CImageButton::~CImageButton() = default;

bool CImageButton::SetImages(std::unique_ptr<SkinImage> normal, std::unique_ptr<SkinImage> pressed,
                             std::unique_ptr<SkinImage> disabled)
{
    // Without a normal image the button keeps its old pictures and size; the other two arguments
    // were passed by value, so they are freed on return.
    if (!normal)
        return false;
    // The old images are destroyed from here on, so a pointer kept from GetStateImage must not be
    // used afterwards.
    normalImage = std::move(normal);
    pressedImage = OrEmpty(std::move(pressed));
    disabledImage = OrEmpty(std::move(disabled));
    resize(normalImage->Width(), normalImage->Height());
    return normalImage->HasBitmap();
}

QSize CImageButton::sizeHint() const
{
    return normalImage->HasBitmap() ? normalImage->Bitmap().size() : QPushButton::sizeHint();
}

bool CImageButton::HitTest(int x, int y) const
{
    // The normal image decides even while another state's picture is shown, so the clickable shape
    // does not change when the button is pressed or disabled.
    return normalImage->PixelHitTest(x, y);
}

// Qt asks this to decide on mouse presses. Because it calls the virtual HitTest, a derived class
// changes the clickable area by overriding that one method.
bool CImageButton::hitButton(const QPoint& pos) const
{
    return HitTest(pos.x(), pos.y());
}

void CImageButton::SetCaptionFont(const QFont& font)
{
    captionFont = font;
    update();
}

void CImageButton::SetLineAlign(skin::StringAlignment alignment)
{
    verticalOffset = 0;
    vertical = skin::VerticalAlignment(alignment);
    update();
}

void CImageButton::SetCaptionOffset(int x, int y)
{
    horizontalOffset = x;
    verticalOffset = y;
    update();
}

void CImageButton::SetAlign(skin::StringAlignment alignment)
{
    horizontalOffset = 0;
    horizontal = skin::HorizontalAlignment(alignment);
    update();
}

const SkinImage* CImageButton::GetStateImage() const
{
    // The enabled state is the widget's own, so a disabled button shows its disabled image.
    if (!isEnabled() && disabledImage->HasBitmap())
        return disabledImage.get();
    if (isDown() && pressedImage->HasBitmap())
        return pressedImage.get();
    return normalImage.get();
}

QRgb CImageButton::GetCaptionColor() const
{
    return isEnabled() ? captionColor : disabledCaptionColor;
}

void CImageButton::SetFontSize(int tenths)
{
    SetCaptionFont(skin::CaptionFont(tenths, this));
}

void CImageButton::SetCaptionColor(QRgb colour)
{
    if (colour == captionColor)
        return;
    captionColor = colour;
    update();
}

void CImageButton::SetDisabledCaptionColor(QRgb colour)
{
    if (colour == disabledCaptionColor)
        return;
    disabledCaptionColor = colour;
    update();
}

void CImageButton::DrawCaption(SkinImage& target)
{
    if (!target.HasBitmap() || text().isEmpty())
        return;
    // The box runs from the offsets to 3 pixels short of the right edge: at width 100 and offset 4
    // it is 93 wide and ends at 97.
    const QRectF layout(horizontalOffset, verticalOffset, width() - horizontalOffset - 3,
                        height() - verticalOffset);
    // Like the usual text layout of the skin's drawing, a sixth of the em is kept free at
    // each side, so near-aligned text does not touch the image's edge.
    const qreal pad = QFontInfo(captionFont).pixelSize() / 6.0;
    target.Compose([&](QPainter& p) {
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setClipRect(layout);
        p.setFont(captionFont);
        p.setPen(QColor::fromRgba(GetCaptionColor()));
        p.drawText(layout.adjusted(pad, 0, -pad, 0), int(horizontal | vertical) | Qt::TextWordWrap, text());
    });
}

void CImageButton::paintEvent(QPaintEvent*)
{
    const SkinImage* image = GetStateImage();
    if (!image->HasBitmap())
        return;
    QPainter painter(this);
    // Composed at the screen's ratio, so the caption is as sharp as the picture.
    buffer->CopyBitmapFrom(*image, SkinImage::DeviceRatio(&painter));
    // The buffer may have held another state's image before, so it takes the key of the one just
    // copied; mode 0 stays 0 and any other becomes 2.
    buffer->SetColorKey(image->KeyColor(), image->KeyMode() == 0 ? 0 : 2);
    DrawCaption(*buffer);
    buffer->DrawAt(&painter, 0, 0);
    if (hasFocus() && focusShown)
        skin::DrawFocusRing(painter, rect());
}

void CImageButton::focusInEvent(QFocusEvent* event)
{
    // The ring shows for focus the keyboard brought, and stays while the window is left
    // and entered again; focus given any other way (a window's first focus) shows none.
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        focusShown = true;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        break;
    default:
        focusShown = false;
        break;
    }
    QPushButton::focusInEvent(event);
}

CHoverImageButton::CHoverImageButton(QWidget* parent) : CImageButton(parent)
{
    setMouseTracking(true);  // hover begins with a move without a button
    hoverTimer.setInterval(kHoverPollMs);
    connect(&hoverTimer, &QTimer::timeout, this, &CHoverImageButton::HoverTick);
}

CHoverImageButton::~CHoverImageButton() = default;

bool CHoverImageButton::LoadImages(int normal, int disabled, int pressed, int hovered)
{
    auto load = [](int id, bool& all) {
        auto image = std::make_unique<SkinImage>();
        // The load is the left operand, so it runs even after an earlier failure and one missing
        // picture does not keep the others from loading.
        all = image->LoadFromResource(id) && all;
        return image;
    };
    bool all = true;
    auto normalImage = load(normal, all);
    auto disabledImage = load(disabled, all);
    auto pressedImage = load(pressed, all);
    SetHoverImage(load(hovered, all));
    // SetImages takes pressed before disabled, the reverse of this method's own parameters.
    SetImages(std::move(normalImage), std::move(pressedImage), std::move(disabledImage));
    return all;
}

CHoverImageButton* CHoverImageButton::CreatePreviewButton(const layout::PreviewButton& place, QWidget* parent)
{
    auto* button = new CHoverImageButton(parent);
    button->move(place.at);
    const skin::id::ButtonFaces& faces = place.faces;
    button->LoadImages(faces.normal, faces.disabled, faces.pressed, faces.hovered);
    button->SetToolTipText(QCoreApplication::translate("PreviewButton", place.tip));
    button->setAccessibleName(QCoreApplication::translate("PreviewButton", place.name));
    skin::SetMnemonics(button, QString(QLatin1Char(place.key)), skin::MnemonicShown::NotDrawn);
    return button;
}

CHoverImageButton* CHoverImageButton::CreateFormatSelector(QWidget* parent)
{
    auto* selector = new CHoverImageButton(parent);
    selector->move(layout::kFormatSelector.topLeft());
    // Normal, disabled and pressed share one picture, so only hovering changes the image, and the
    // caption colour alone marks the disabled state.
    selector->LoadImages(skin::id::kFormatSelector, skin::id::kFormatSelector, skin::id::kFormatSelector,
                         skin::id::kFormatSelectorHovered);
    selector->SetFontSize(72);
    selector->SetCaptionColor(0xFF000000);
    selector->SetDisabledCaptionColor(0xFF808080);
    // SetAlign must come before SetCaptionOffset, because it puts the horizontal offset back to 0.
    selector->SetAlign(skin::StringAlignment::Near);
    // Clear of the bar's rounded left end.
    selector->SetCaptionOffset(4, 0);
    return selector;
}

void CHoverImageButton::SetHoverImage(std::unique_ptr<SkinImage> image)
{
    hoverImage = image ? std::move(image) : std::make_unique<SkinImage>();
}

void CHoverImageButton::SetToolTipText(const QString& text)
{
    setToolTip(text);
}

bool CHoverImageButton::HitTest(int x, int y) const
{
    return isVisible() && CImageButton::HitTest(x, y);
}

const SkinImage* CHoverImageButton::GetStateImage() const
{
    // Hover ranks below disabled and pressed; without a hover picture the base class's choice
    // stands.
    if (isEnabled() && !isDown() && hovering && hoverImage->HasBitmap())
        return hoverImage.get();
    return CImageButton::GetStateImage();
}

void CHoverImageButton::SetHover(bool on)
{
    hovering = on;
}

void CHoverImageButton::RepaintArea()
{
    // Through the parent, so that whatever it paints under a keyed image repaints too.
    if (QWidget* parent = parentWidget())
        parent->repaint(geometry());
    else
        repaint();
}

void CHoverImageButton::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // Only the first move onto the button gets in: later moves find hovering set, so they neither
    // repaint nor restart the timer.
    if (!hovering && isEnabled() && HitTest(at.x(), at.y())) {
        SetHover(true);
        RepaintArea();
        hoverTimer.start();
    }
    CImageButton::mouseMoveEvent(event);
}

void CHoverImageButton::HoverTick()
{
    // While disabled, hovering and the timer are left as they are; GetStateImage passes over the
    // hover picture meanwhile, and the first tick after enabling checks the cursor again.
    if (!isEnabled())
        return;
    const QPoint at = mapFromGlobal(QCursor::pos());
    if (rect().contains(at) && HitTest(at.x(), at.y()))
        return;
    SetHover(false);
    hoverTimer.stop();
    RepaintArea();
}
