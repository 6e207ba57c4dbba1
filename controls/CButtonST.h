#pragma once

#include <QColor>
#include <QImage>
#include <QPushButton>

// A push button for skinned windows. Transparent (the default), it shows the window
// picture under itself; otherwise the palette's Button colour. Raised 3D border in the
// palette's Light and Midlight (top, left) and Shadow and Dark (bottom, right) colours,
// which the button sets to the skin's blues (change them with setPalette);
// pressed, a one-pixel frame in Dark. The caption is centred and word-wrapped, embossed
// when disabled, its Alt-key letter (skin::SetMnemonics) underlined; a focus rectangle
// sits 3 pixels inside the edge. The button is never
// flat and tracks no hover.
class CButtonST : public QPushButton {
    Q_OBJECT
public:
    enum class ColorRole { PressedText, NormalText, FocusedText };
    // The caption keeps this far from the edge (the bevel is two pixels), and shrinks
    // down to this size (pixels, or points for a point-sized font) to do so.
    static constexpr int kTextMargin = 3;
    static constexpr int kSmallestCaption = 7;

    explicit CButtonST(QWidget* parent = nullptr);
    explicit CButtonST(const QString& text, QWidget* parent = nullptr);

    // Caption colours; pressed wins over focused, focused over normal. All start as the
    // palette's ButtonText.
    void SetColor(ColorRole role, const QColor& colour);
    // The cursor over the button: cursor resource 132 is the hand, any other id the arrow.
    void SetBtnCursor(int cursorId);
    void DrawTransparent(bool transparent);
    // The font the caption is drawn in: the button's, made smaller until the caption fits.
    QFont CaptionFont() const;
    // Where the caption is drawn, and how.
    QRect CaptionRect() const { return rect().adjusted(kTextMargin, kTextMargin, -kTextMargin, -kTextMargin); }
    static constexpr int kCaptionFlags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Init();

    QColor pressedText, normalText, focusedText;
    bool transparent = true;
    QImage ground;  // the window picture under the button at the screen's ratio, taken on first paint
};

// A button of the program's forms: cyan caption (magenta while pressed), the hand cursor,
// and never a default button, so Enter works the focused button only.
CButtonST* MakeFormButton(const QString& text, QWidget* parent, const QRect& place);

// A push button in the desktop's look whose Alt-key letter (skin::SetMnemonics) is
// underlined in its text, while the text itself stays as it is.
class CPlainButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};
