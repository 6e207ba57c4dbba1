#pragma once

#include <QRgb>
#include <QString>
#include <QWidget>
#include <memory>

#include "controls/SkinFont.h"
#include "controls/SkinImage.h"

// One line (wrapping onto more when needed) of anti-aliased text drawn over a background
// image that the owner cuts from the window picture, composed off-screen so that a value
// changing once a second never flickers. Without a background image the text stands on
// the palette's Window colour. The composition has the device pixel ratio of the paint
// (the background's twin and the text at twice the size on a ratio-2 screen).
//
// A screen reader takes its name from the caption whose buddy it is, and its text as its
// value.
//
// Set-up as the progress window does it:
//   label->SetFontSize(85);
//   label->SetBackgroundImage(std::move(imageCutFromTheWindowPicture));  // SkinImage::CropFrom
//   label->SetFontFamily(QString());   // keeps the face, 8 pt
//   label->SetText(...);
class CDrawStringLabel : public QWidget {
    Q_OBJECT
public:
    explicit CDrawStringLabel(QWidget* parent = nullptr);
    ~CDrawStringLabel() override;

    // Repaints only when the text differs from the current one (exact comparison).
    virtual void SetText(const QString& text);
    const QString& Text() const { return text; }

    // Composes the label onto `painter`: PrepareBackground, DrawLabelText, then the
    // composed image at (0, 0). `parent` (other than the label) is where an empty
    // background is captured from; the label's own painting passes itself.
    virtual void Draw(QPainter& painter, const QWidget* parent);
    virtual void PrepareBackground(const QWidget* parent);
    virtual void DrawLabelText(QPainter& painter);
    // The enabled or the disabled colour, after the widget's real enabled state.
    virtual QRgb GetLabelTextColor() const;
    virtual void SetLineAlign(skin::StringAlignment alignment);
    virtual void SetAlign(skin::StringAlignment alignment);

    // Verdana (else Arial, else the system sans) at `tenths` tenths of a point.
    void SetFontSize(int tenths);
    // The family (the current one when empty) at 8 pt on a 96-pixels-per-inch screen.
    void SetFontFamily(const QString& family);
    void SetLabelFont(const QFont& font);
    void SetBackgroundImage(std::unique_ptr<SkinImage> image);
    // ARGB colours; repaint only when changed. Defaults 0xFF000000 and 0xFF808080.
    void SetLabelTextColor(QRgb colour);
    void SetDisabledLabelTextColor(QRgb colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text;
    std::unique_ptr<SkinImage> buffer;  // background at the label's size, text drawn in
    std::unique_ptr<SkinImage> background;
    qreal paintRatio = 1.0;  // device pixels per pixel of the paint under way
    QRgb textColor = 0xFF000000;
    QRgb disabledTextColor = 0xFF808080;
    Qt::Alignment horizontal = Qt::AlignLeft;
    Qt::Alignment vertical = Qt::AlignTop;
};
