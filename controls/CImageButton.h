#pragma once

#include <QFont>
#include <QPushButton>
#include <QRgb>
#include <QTimer>
#include <memory>

#include "controls/SkinFont.h"
#include "controls/SkinImage.h"

namespace layout { struct PreviewButton; }

// A push button that draws nothing of the platform's button look: only the image of its
// state (normal, pressed, disabled), sized to the normal image, with the caption drawn
// anti-aliased over it. With a colour key on the normal image, clicks on key-coloured
// pixels do not reach the button.
class CImageButton : public QPushButton {
    Q_OBJECT
public:
    // Caption centred both ways, 8.5 points.
    explicit CImageButton(QWidget* parent = nullptr);
    ~CImageButton() override;

    // Takes the images; a missing pressed or disabled image falls back to the normal one.
    // Resizes the button to the normal image. False (nothing changed) without a normal
    // image object; else whether the normal image holds a picture.
    bool SetImages(std::unique_ptr<SkinImage> normal, std::unique_ptr<SkinImage> pressed,
                   std::unique_ptr<SkinImage> disabled);

    // Whether a client point belongs to the button.
    virtual bool HitTest(int x, int y) const;
    virtual void SetCaptionFont(const QFont& font);
    // Each resets its caption offset to 0.
    virtual void SetLineAlign(skin::StringAlignment alignment);
    virtual void SetAlign(skin::StringAlignment alignment);
    virtual const SkinImage* GetStateImage() const;
    virtual QRgb GetCaptionColor() const;

    // The caption font in tenths of a point, keeping its pixel size at any resolution.
    void SetFontSize(int tenths);
    // ARGB; defaults 0xFF000000 and 0xFF808080. Repaint only when changed.
    void SetCaptionColor(QRgb colour);
    void SetDisabledCaptionColor(QRgb colour);

    // Where the caption's box starts inside the image (SetAlign and SetLineAlign reset it).
    void SetCaptionOffset(int x, int y);

    const QFont& CaptionFont() const { return captionFont; }
    QSize sizeHint() const override;

protected:
    virtual void DrawCaption(SkinImage& target);

    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

    std::unique_ptr<SkinImage> normalImage = std::make_unique<SkinImage>();
    std::unique_ptr<SkinImage> pressedImage = std::make_unique<SkinImage>();
    std::unique_ptr<SkinImage> disabledImage = std::make_unique<SkinImage>();
    bool focusShown = false;  // the focus came from the keyboard

private:
    std::unique_ptr<SkinImage> buffer = std::make_unique<SkinImage>();
    QFont captionFont;
    QRgb captionColor = 0xFF000000;
    QRgb disabledCaptionColor = 0xFF808080;
    Qt::Alignment horizontal = Qt::AlignHCenter;
    Qt::Alignment vertical = Qt::AlignVCenter;
    int horizontalOffset = 0;
    int verticalOffset = 0;
};

// An image button that shows a hover image while the mouse rests on it, found by polling
// the cursor every 100 ms once the mouse has moved onto it.
class CHoverImageButton : public CImageButton {
    Q_OBJECT
public:
    explicit CHoverImageButton(QWidget* parent = nullptr);
    ~CHoverImageButton() override;

    // Loads the four images from the skin, in the order the main window lists them, and
    // hands them to SetImages and SetHoverImage. True only if all four loaded.
    bool LoadImages(int normal, int disabled, int pressed, int hovered);
    void SetHoverImage(std::unique_ptr<SkinImage> image);
    // A round button of the preview pane at its place, with its faces, tip, name and Alt-key.
    static CHoverImageButton* CreatePreviewButton(const layout::PreviewButton& place, QWidget* parent);
    // The output format selector at its place, its caption left-aligned in black.
    static CHoverImageButton* CreateFormatSelector(QWidget* parent);
    void SetToolTipText(const QString& text);

    bool HitTest(int x, int y) const override;
    const SkinImage* GetStateImage() const override;
    virtual void SetHover(bool on);
    bool IsHovering() const { return hovering; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void HoverTick();
    void RepaintArea();

    std::unique_ptr<SkinImage> hoverImage = std::make_unique<SkinImage>();
    bool hovering = false;
    QTimer hoverTimer;
};
