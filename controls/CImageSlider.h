#pragma once

#include <QRect>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "controls/SkinImage.h"
#include "controls/SliderScale.h"

// A horizontal slider drawn from images: a track image as background and a thumb image
// chosen by state (normal, pressed while dragging, hovered, disabled). The value is a
// double within the range; clicking anywhere in the thumb's row jumps there and starts a
// drag. Value changes made with the mouse and the start and end of a drag are reported
// through ValueNotify and DragNotify. It takes the focus with Tab or a click, shows it
// with a ring, and the arrow keys, Page Up and Down, Home and End move the value as the
// mouse does.
//
// Posted notifications are emitted from the event loop after the mouse event that caused
// them; the end of a drag by a release is emitted at once as well, so a receiver sees that
// end twice (first at once, then posted) and must treat it as a state, not count it.
// Connect with the default (direct) connection to keep that order.
class CImageSlider : public QWidget {
    Q_OBJECT
public:
    explicit CImageSlider(QWidget* parent = nullptr);
    ~CImageSlider() override;

    // Passed as the first argument of every notification.
    void SetNotifyId(int id) { notifyId = id; }
    int NotifyId() const { return notifyId; }
    // The track in client pixels; only x and width take part in the value mapping.
    // Re-places the thumb for the current value.
    void SetTrackRect(const QRect& rect);
    // The thumb: its width centres it on the value, y and height bound the row that takes
    // clicks and the hover area.
    void SetThumbRect(const QRect& rect);
    void SetRange(double lower, double upper);
    const QRect& TrackRect() const { return trackRect; }
    const QRect& ThumbRect() const { return thumbRect; }
    // Drawn in the thumb's place when the image for the current state is missing.
    void SetThumbColor(QRgb colour) { thumbColor = colour; }

    virtual void GetRange(double* lower, double* upper) const;
    // Clamped to the range; never notifies.
    virtual void SetPos(double value);
    // A change the user makes (the keys, a screen reader): clamped to the range, and
    // notified through ValueNotify as a mouse move is.
    void MoveByUser(double value);
    // How far an arrow key moves the value: a hundredth of the range (Page Up and Page
    // Down move ten times as far, Home and End to the ends).
    double KeyStep() const;
    // The value as a screen reader speaks it; the share of the range in whole percent
    // unless the owner says how (an empty text from the owner falls back to it).
    QString ValueText() const;
    void SetValueText(std::function<QString(double)> text) { valueText = std::move(text); }
    double GetPos() const { return value; }
    int ThumbCentre() const { return thumbCentre; }
    bool IsDragging() const { return dragging; }
    bool IsHovering() const { return hovering; }

    // Composes the slider onto `painter`, at the slider's place in `parent`'s client
    // coordinates when a parent is given, else at (0, 0). An owner that paints the area
    // under the slider itself calls DrawIfVisible from its own paint.
    virtual void DrawIfVisible(QWidget* parent, QPainter* painter);
    virtual void Draw(QWidget* parent, QPainter* painter);

    // Track 162, thumbs 160 (normal), 165 (pressed), 164 (disabled), 163 (hovered); hover
    // is tracked only when 163 loaded. True only if all five loaded.
    bool LoadSkinImages();
    // Pure red (0xFFFF0000) becomes transparent on every thumb that holds an image.
    bool SetThumbColorKeys();

signals:
    // The value changed through the mouse: the new value truncated to an int (posted).
    void ValueNotify(int notifyId, int value);
    // A drag begins (1) or ends (0).
    void DragNotify(int notifyId, int begins);

protected:
    virtual void DrawExtras(QWidget* parent, QPainter* painter);
    virtual void DrawThumb(QWidget* parent, QPainter* painter);
    virtual void PrepareBackground(QWidget* parent, QPainter* painter);
    virtual SkinImage* GetThumbImage() const;
    virtual double PosFromX(int x) const;
    virtual int XFromPos(double value) const;
    virtual void TrackCursor();
    virtual void SetPosEx(double value, bool force);
    virtual void UpdateThumbRect();
    virtual bool IsThumbInTrack() const;
    // Repaints the slider's area at once: through the top-level window, so that an owner
    // painting under the slider repaints with it.
    virtual void Redraw();

    void TrackAndNotify();
    // Ends a drag that lost the mouse to another window, a popup or a hide.
    void CaptureChanged();

    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    SliderScale Scale() const;
    bool CursorOverThumb(const QPoint& at) const;
    void HoverTick();
    void PostValue(int value);
    void PostDrag(int begins);

    int notifyId = 0;
    std::unique_ptr<SkinImage> buffer = std::make_unique<SkinImage>();
    std::unique_ptr<SkinImage> track = std::make_unique<SkinImage>();
    std::unique_ptr<SkinImage> thumbNormal = std::make_unique<SkinImage>();
    std::unique_ptr<SkinImage> thumbPressed = std::make_unique<SkinImage>();
    std::unique_ptr<SkinImage> thumbDisabled = std::make_unique<SkinImage>();
    std::unique_ptr<SkinImage> thumbHovered = std::make_unique<SkinImage>();
    QRect trackRect;
    QRect thumbRect;
    QRgb thumbColor = 0xFF00FA9A;
    double lower = 0.0;
    double upper = 100.0;
    double value = -1.0;
    int thumbCentre = 0;
    bool dragging = false;
    bool dirty = false;
    bool hovering = false;
    bool hoverEnabled = false;
    std::function<QString(double)> valueText;
    QPoint cursor;  // client position of the mouse event or timer tick being handled
    QTimer hoverTimer;
};

// The preview pane's seek bar: repaints only itself.
class CSeekSlider : public CImageSlider {
    Q_OBJECT
public:
    using CImageSlider::CImageSlider;

    // The seek bar as the main window places it: notify id 1, 248 x 20 at (460, 241) in
    // `parent`, track x 8 width 231, thumb 15 x 14 at y 3, the skin images keyed on red,
    // range 0..1000, value 0, named "Position".
    static CSeekSlider* CreateSeekBar(QWidget* parent);

protected:
    void Redraw() override;
};
