#pragma once

#include <QColor>
#include <QProxyStyle>
#include <QRect>
#include <optional>

class QApplication;

// The program's colours for every popup menu (its own menus, their sub-menus and Qt's
// built-in context menus alike): a light-blue-to-white gradient, an 8-pixel gradient
// sidebar inset 3 pixels from the menu's edge, a flat one-pixel border, dark
// blue-green text and white highlighted text. Everything else is the base style's.
class SkinMenuStyle : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr QRgb kMenuColor = 0xFFC8EBFF;       // 200, 235, 255
    static constexpr QRgb kMenuTextColor = 0xFF004664;   // 0, 70, 100
    static constexpr QRgb kHighlightTextColor = 0xFFFFFFFF;
    static constexpr QRgb kBorderColor = 0xFF466482;     // 70, 100, 130, also the sidebar's top
    static constexpr int kSidebarWidth = 8;
    static constexpr int kInset = 3;  // sidebar and items from the menu's edge

    // Takes ownership of `base`; null means the application's default style.
    explicit SkinMenuStyle(QStyle* base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;

private:
    void PaintMenuBackground(QPainter* painter, const QRect& menuRect) const;
};

namespace skin {

// Gives `application` the skinned menus, over the style it has now.
void InstallSkinMenus(QApplication& application);

// Vertical gradient, row by row: row y gets f x top + (1 - f) x bottom, f = (bottom - y) /
// height, channels truncated. Nothing for an empty rectangle.
void FillVerticalGradient(QPainter& painter, const QRect& area, QColor top, QColor bottom);

// The menu background: without `inner`, `outer` from the menu colour to white. With it,
// the inner area (grown to 100 pixels about its centre when shorter and `outer` is
// taller, kept inside `outer`) gets the colours the outer gradient has there.
void FillMenuGradient(QPainter& painter, const std::optional<QRect>& inner, const QRect& outer);

}  // namespace skin
