/*
 * Runs an image-drawn slider. Mouse and key input change the value through SetPos and SetPosEx,
 * which move the thumb and ask for a repaint; the callers then compare old and new value and post
 * a notification, so a value set from code stays silent. A paint composes track, extras and thumb,
 * in that order, in a buffer before anything reaches the screen. A drag can end by release,
 * disabling, loss of focus or hiding, and all four pass through CaptureChanged.
 */
#include "controls/CImageSlider.h"

#include <QCoreApplication>

#include <QAccessible>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "controls/Mnemonics.h"
#include "controls/MainWindowLayout.h"

namespace {

constexpr int kHoverPollMs = 100;

// mapTo accepts only an ancestor, so for any other widget the position goes through global
// coordinates.
QPoint PlaceIn(const QWidget* parent, const QWidget* child)
{
    return parent->isAncestorOf(child) ? child->mapTo(parent, QPoint(0, 0))
                                       : parent->mapFromGlobal(child->mapToGlobal(QPoint(0, 0)));
}

}  // namespace

CImageSlider::CImageSlider(QWidget* parent) : QWidget(parent)
{
    // Every paint covers the whole slider with the composed image.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);  // hover needs moves without a button
    setFocusPolicy(Qt::StrongFocus);
    hoverTimer.setInterval(kHoverPollMs);
    connect(&hoverTimer, &QTimer::timeout, this, &CImageSlider::HoverTick);
}

CImageSlider::~CImageSlider() = default;

// Built anew on each call, so a change of the track or range takes effect at the next conversion
// with nothing to refresh.
SliderScale CImageSlider::Scale() const
{
    return SliderScale{trackRect.x(), trackRect.width(), lower, upper};
}

void CImageSlider::SetTrackRect(const QRect& rect)
{
    trackRect = rect;
    // The current value goes in unclamped, so the start value -1 stays outside the range 0..100
    // until SetPos is called.
    SetPosEx(value, false);
}

void CImageSlider::SetThumbRect(const QRect& rect)
{
    thumbRect = rect;
    UpdateThumbRect();
    if (thumbRect.x() != rect.x())
        update();
}

void CImageSlider::SetRange(double low, double high)
{
    lower = low;
    upper = high;
    update();
}

void CImageSlider::GetRange(double* low, double* high) const
{
    if (low)
        *low = lower;
    if (high)
        *high = upper;
}

void CImageSlider::SetPos(double newValue)
{
    // std::clamp needs a low bound that is not above the high one, so the upper bound is raised to
    // at least the lower: a range of 10 to 5 pins the value at 10.
    SetPosEx(std::clamp(newValue, lower, std::max(lower, upper)), false);
}

void CImageSlider::MoveByUser(double newValue)
{
    const double before = value;
    SetPos(newValue);
    // The doubles are compared but an int is sent, so a move from 10.2 to 10.7 posts 10 again.
    if (value != before)
        PostValue(SliderScale::Truncate(value));
}

double CImageSlider::KeyStep() const
{
    return std::max(0.0, upper - lower) / 100.0;
}

QString CImageSlider::ValueText() const
{
    if (valueText)
        if (QString text = valueText(value); !text.isEmpty())
            return text;
    // An empty or inverted range counts as 0, which avoids a division by zero. In 0..1000 a value
    // of 256 gives the share 0.256, then 26.1, and reads 26%.
    const double share = upper > lower ? (std::clamp(value, lower, upper) - lower) / (upper - lower) : 0.0;
    return QString::number(SliderScale::Truncate(share * 100.0 + 0.5)) + QLatin1Char('%');
}

void CImageSlider::SetPosEx(double newValue, bool force)
{
    const bool changed = newValue != value;
    // Stored before the accessibility event is sent, so a screen reader that asks back at once
    // gets the new value.
    value = newValue;
    if (changed && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, value);
        QAccessible::updateAccessibility(&event);
    }
    const int x = XFromPos(newValue);
    // Without force, a repaint needs a thumb that moved by a pixel or a dirty mark left by a
    // drag's start or end; a smaller change is stored without painting.
    if (x != thumbCentre) {
        thumbCentre = x;
        UpdateThumbRect();
        dirty = true;
    }
    if (force || dirty) {
        update();
        dirty = false;
    }
}

double CImageSlider::PosFromX(int x) const
{
    return Scale().PosFromX(x);
}

int CImageSlider::XFromPos(double v) const
{
    return Scale().XFromPos(v);
}

void CImageSlider::UpdateThumbRect()
{
    // The halving is in whole pixels: a thumb 15 wide centred on 100 starts at 93 and has 7 pixels
    // on each side of its centre.
    thumbRect.moveLeft(thumbCentre - thumbRect.width() / 2);
}

bool CImageSlider::IsThumbInTrack() const
{
    // Both ends count: a track at x 8 with width 231 takes centres from 8 to 239. Outside them
    // DrawThumb draws no thumb.
    return thumbCentre >= trackRect.x() && thumbCentre <= trackRect.x() + trackRect.width();
}

void CImageSlider::TrackCursor()
{
    // Clamped to the track first, so a drag past either end holds the value at that end.
    SetPos(PosFromX(Scale().ClampToTrack(cursor.x())));
}

void CImageSlider::TrackAndNotify()
{
    const double before = value;
    TrackCursor();
    if (value != before)
        PostValue(SliderScale::Truncate(value));
}

void CImageSlider::PostValue(int newValue)
{
    // The id is captured now, so a later SetNotifyId does not relabel a waiting notification, and
    // Qt drops the call if the slider is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, id = notifyId, newValue] { emit ValueNotify(id, newValue); }, Qt::QueuedConnection);
}

void CImageSlider::PostDrag(int begins)
{
    QMetaObject::invokeMethod(
        this, [this, id = notifyId, begins] { emit DragNotify(id, begins); }, Qt::QueuedConnection);
}

bool CImageSlider::CursorOverThumb(const QPoint& at) const
{
    return thumbRect.contains(at);  // half-open in both directions, as QRect is
}

SkinImage* CImageSlider::GetThumbImage() const
{
    if (!isEnabled())
        return thumbDisabled.get();
    if (dragging)
        return thumbPressed.get();
    return hovering ? thumbHovered.get() : thumbNormal.get();
}

bool CImageSlider::LoadSkinImages()
{
    bool all = track->LoadFromResource(skin::id::kSeekGroove);
    all = thumbNormal->LoadFromResource(skin::id::kSeekThumb) && all;
    all = thumbPressed->LoadFromResource(skin::id::kSeekThumbPressed) && all;
    all = thumbDisabled->LoadFromResource(skin::id::kSeekThumbDisabled) && all;
    // Kept apart from the others: without this picture hovering stays off, so the thumb does not
    // turn into a plain colour block under the mouse.
    hoverEnabled = thumbHovered->LoadFromResource(skin::id::kSeekThumbHovered);
    return all && hoverEnabled;
}

bool CImageSlider::SetThumbColorKeys()
{
    bool all = true;
    for (SkinImage* thumb : {thumbNormal.get(), thumbPressed.get(), thumbDisabled.get(), thumbHovered.get()}) {
        if (thumb->HasBitmap())
            all = thumb->SetColorKey(0xFFFF0000, 2) && all;
    }
    return all;
}

void CImageSlider::DrawIfVisible(QWidget* parent, QPainter* painter)
{
    if (isVisible())
        Draw(parent, painter);
}

void CImageSlider::Draw(QWidget* parent, QPainter* painter)
{
    PrepareBackground(parent, painter);
    DrawExtras(parent, painter);
    DrawThumb(parent, painter);
    if (!buffer->HasBitmap())
        return;
    if (!painter) {
        update();  // only a paint may draw on the widget itself
        return;
    }
    const QPoint at = parent && parent != this ? PlaceIn(parent, this) : QPoint(0, 0);
    buffer->DrawAt(painter, at.x(), at.y());
}

void CImageSlider::DrawExtras(QWidget*, QPainter*) {}

void CImageSlider::DrawThumb(QWidget*, QPainter*)
{
    if (!IsThumbInTrack() || !buffer->HasBitmap())
        return;
    const SkinImage* thumb = GetThumbImage();
    buffer->Compose([&](QPainter& p) {
        if (thumb && thumb->HasBitmap())
            thumb->DrawAt(&p, thumbRect.x(), thumbRect.y());  // its twin on the buffer's twin
        else
            p.fillRect(thumbRect, QColor::fromRgba(thumbColor));
    });
}

void CImageSlider::PrepareBackground(QWidget* parent, QPainter* painter)
{
    // Once a capture has given the track a picture, later paints reuse it and do not capture
    // again.
    if (!track->HasBitmap() && parent && parent != this && painter)
        track->CopyBitmapFrom(SkinImage::CaptureWindowArea(parent, this));
    // Composed at the ratio of the surface it is presented on.
    buffer->CopyBitmapFrom(*track, SkinImage::DeviceRatio(painter));
}

void CImageSlider::Redraw()
{
    QWidget* top = window();
    if (top != this)
        top->repaint(QRect(PlaceIn(top, this), size()));
    else
        repaint();
}

void CImageSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The parent is passed only so that a missing track can be cut from the window
    // picture; the composed image goes to (0, 0) of the slider.
    PrepareBackground(parentWidget(), &painter);
    DrawExtras(nullptr, &painter);
    DrawThumb(nullptr, &painter);
    buffer->DrawAt(&painter, 0, 0);
    if (hasFocus())
        skin::DrawFocusRing(painter, rect());
}

void CImageSlider::keyPressEvent(QKeyEvent* event)
{
    const double step = KeyStep();
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down: MoveByUser(value - step); break;
    case Qt::Key_Right:
    case Qt::Key_Up: MoveByUser(value + step); break;
    case Qt::Key_PageDown: MoveByUser(value - 10 * step); break;
    case Qt::Key_PageUp: MoveByUser(value + 10 * step); break;
    case Qt::Key_Home: MoveByUser(lower); break;
    case Qt::Key_End: MoveByUser(upper); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void CImageSlider::focusInEvent(QFocusEvent* event)
{
    update();  // the ring
    QWidget::focusInEvent(event);
}

void CImageSlider::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // A disabled widget gets no mouse events, so a running drag would never see its
        // release: end it as a lost capture.
        if (!isEnabled() && dragging) {
            cursor = mapFromGlobal(QCursor::pos());
            CaptureChanged();
        }
        update();
    }
    QWidget::changeEvent(event);
}

void CImageSlider::mouseMoveEvent(QMouseEvent* event)
{
    cursor = event->position().toPoint();
    if (dragging) {
        TrackAndNotify();
        Redraw();
    } else if (hoverEnabled && !hovering && CursorOverThumb(cursor)) {
        hovering = true;
        Redraw();
        hoverTimer.start();
    }
    QWidget::mouseMoveEvent(event);
}

void CImageSlider::HoverTick()
{
    if (!isEnabled())
        return;
    cursor = mapFromGlobal(QCursor::pos());
    if (CursorOverThumb(cursor))
        return;
    hovering = false;
    hoverTimer.stop();
    Redraw();
}

void CImageSlider::mousePressEvent(QMouseEvent* event)
{
    cursor = event->position().toPoint();
    // Any x is accepted, so a click beside the thumb jumps there. With y 3 and height 14, rows 3
    // to 17 take clicks.
    if (event->button() != Qt::LeftButton || cursor.y() < thumbRect.y()
        || cursor.y() > thumbRect.y() + thumbRect.height()) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    dragging = true;
    // Makes SetPosEx repaint even if the click leaves the thumb where it is, since the pressed
    // picture must appear.
    dirty = true;
    // Posted before the value, so a receiver learns of the drag before its first ValueNotify.
    PostDrag(1);
    TrackAndNotify();
    event->accept();
}

void CImageSlider::mouseReleaseEvent(QMouseEvent* event)
{
    // Only the release of a press that began a drag counts: the slider gets no other.
    if (event->button() != Qt::LeftButton || !dragging) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    cursor = event->position().toPoint();
    CaptureChanged();  // letting go of the mouse ends the drag as a lost capture too
    dragging = false;
    dirty = true;
    emit DragNotify(notifyId, 0);
    // CaptureChanged has already tracked this cursor position, so normally the value is unchanged
    // and nothing is posted; with dirty set a paint is still scheduled.
    TrackAndNotify();
    event->accept();
}

void CImageSlider::CaptureChanged()
{
    if (!dragging)
        return;
    dragging = false;
    PostDrag(0);
    dirty = true;
    TrackAndNotify();
}

void CImageSlider::focusOutEvent(QFocusEvent* event)
{
    update();
    if (dragging) {  // another window or a popup took the mouse
        // No mouse event led here, so cursor is refreshed before CaptureChanged takes the final
        // value from it.
        cursor = mapFromGlobal(QCursor::pos());
        CaptureChanged();
    }
    QWidget::focusOutEvent(event);
}

void CImageSlider::hideEvent(QHideEvent* event)
{
    if (dragging) {
        cursor = mapFromGlobal(QCursor::pos());
        CaptureChanged();
    }
    QWidget::hideEvent(event);
}

CSeekSlider* CSeekSlider::CreateSeekBar(QWidget* parent)
{
    auto* bar = new CSeekSlider(parent);
    bar->SetNotifyId(1);
    bar->setGeometry(layout::kSeekBar);
    bar->SetTrackRect(layout::kSeekTrack);
    bar->SetThumbRect(layout::kSeekThumb);
    bar->LoadSkinImages();
    bar->SetThumbColorKeys();
    // The range comes before SetPos, which clamps to it and also places the thumb; SetRange alone
    // leaves thumbCentre as it was.
    bar->SetRange(0.0, 1000.0);
    bar->SetPos(0.0);
    bar->setAccessibleName(QCoreApplication::translate("PreviewButton", "Position"));
    bar->show();
    return bar;
}

void CSeekSlider::Redraw()
{
    // Each drag move calls Redraw synchronously, so painting the bar alone spares the work of
    // repainting the window beneath it.
    repaint();
}
