/*
 * Draws popup menus in the skin's colours by stepping in front of a base style. The panel and the
 * empty area share one background painter, which lays gradients over one another and then the
 * sidebar. Item drawing, item size and the menu margins have to agree: the margins put the items
 * inside the inset, the size adds room for the sidebar, and drawing moves the item past it.
 * Everything else goes on to the base style.
 */
#include "controls/SkinMenuStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <algorithm>

namespace {

int Channel(float value)
{
    // The cast truncates, so 227.9 becomes 227; only the upper end is capped, as the inputs are
    // not negative.
    return std::min(255, int(value));
}

// f x c + (1 - f) x a per channel.
QColor Blend(const QColor& a, const QColor& c, float f)
{
    return QColor(Channel(f * c.red() + (1 - f) * a.red()), Channel(f * c.green() + (1 - f) * a.green()),
                  Channel(f * c.blue() + (1 - f) * a.blue()));
}

// Each channel doubled, capped at 255: the sidebar's bottom colour.
QColor Doubled(const QColor& c)
{
    return QColor(std::min(255, c.red() * 2), std::min(255, c.green() * 2), std::min(255, c.blue() * 2));
}

// Room on the left of each item for the sidebar.
constexpr int kItemShift = SkinMenuStyle::kSidebarWidth + 1;

}  // namespace

namespace skin {

void FillVerticalGradient(QPainter& painter, const QRect& area, QColor top, QColor bottom)
{
    if (area.isEmpty())
        return;
    if (top == bottom) {
        painter.fillRect(area, top);
        return;
    }
    const int end = area.top() + area.height();
    for (int y = area.top(); y < end; ++y) {
        // Four rows get f = 1, 0.75, 0.5 and 0.25: the first row is exactly the top colour, while
        // the last stops one step short of the bottom colour.
        const float f = float(end - y) / float(area.height());
        painter.fillRect(QRect(area.left(), y, area.width(), 1), Blend(bottom, top, f));
    }
}

void FillMenuGradient(QPainter& painter, const std::optional<QRect>& inner, const QRect& outer)
{
    const QColor menu = QColor::fromRgb(SkinMenuStyle::kMenuColor);
    const QColor white(255, 255, 255);
    if (!inner) {
        FillVerticalGradient(painter, outer, menu, white);
        return;
    }
    // Windows-style edges: bottom and outer bottom are one past the last row.
    int top = inner->top(), bottom = inner->top() + inner->height();
    const int outerTop = outer.top(), outerBottom = outer.top() + outer.height();
    if (bottom - top < 100 && outer.height() > 100) {
        // An inner area from 10 to 50 in an outer one from 0 to 300 grows by 30 each way to -20
        // and 80, then is moved down to 0 and 100. The halving drops a remainder, so 41 rows
        // become 99.
        const int grow = (100 - (bottom - top)) / 2;
        top -= grow;
        bottom += grow;
        if (top < outerTop) {
            bottom += outerTop - top;
            top = outerTop;
        } else if (bottom > outerBottom) {
            top -= bottom - outerBottom;
            bottom = outerBottom;
        }
    }
    const float h = float(outer.height());
    // When inner and outer are the same rectangle, as PaintMenuBackground passes them, the two
    // fractions are 1 and 0, and the fill runs from the menu colour to white.
    const QColor topColor = Blend(white, menu, float(outerBottom - top) / h);
    const QColor bottomColor = Blend(white, topColor, float(outerBottom - bottom) / h);
    FillVerticalGradient(painter, QRect(inner->left(), top, inner->width(), bottom - top), topColor,
                         bottomColor);
}

void InstallSkinMenus(QApplication& application)
{
    // A fresh instance is made by name because the proxy takes ownership of its base, and
    // setStyle() deletes the style it replaces; wrapping the current object would leave the proxy
    // on a deleted one.
    QStyle* base = QStyleFactory::create(application.style()->name());
    application.setStyle(new SkinMenuStyle(base));
}

}  // namespace skin

SkinMenuStyle::SkinMenuStyle(QStyle* base) : QProxyStyle(base) {}

void SkinMenuStyle::PaintMenuBackground(QPainter* painter, const QRect& menuRect) const
{
    // The order matters, as each fill covers the one before: the full gradient remains only as a
    // rim of 3 pixels, and the sidebar lies on the inner one. A 100 x 200 menu has a client area
    // of 94 x 194. The sidebar runs from 70, 100, 130 to 140, 200, 255, the last channel capped
    // from 260.
    painter->save();
    skin::FillMenuGradient(*painter, std::nullopt, menuRect);
    const QRect client = menuRect.adjusted(kInset, kInset, -kInset, -kInset);
    skin::FillMenuGradient(*painter, client, client);
    const QColor sidebarTop = QColor::fromRgb(kBorderColor);
    skin::FillVerticalGradient(*painter, QRect(client.left(), client.top(), kSidebarWidth, client.height()),
                               sidebarTop, Doubled(sidebarTop));
    painter->restore();
}

void SkinMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    switch (element) {
    case PE_PanelMenu:
        PaintMenuBackground(painter, option->rect);
        return;
    case PE_FrameMenu:
        painter->save();
        painter->setPen(QColor::fromRgb(kBorderColor));
        painter->setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so it is
        // shrunk to keep the right and bottom edges inside.
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void SkinMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    if (element == CE_MenuEmptyArea) {
        const auto* menu = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // The whole menu's rectangle keeps the gradient rows in line with the panel's; the area's
        // own rectangle would start the gradient afresh.
        PaintMenuBackground(painter, menu ? menu->menuRect : option->rect);
        return;
    }
    if (element == CE_MenuItem) {
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            QStyleOptionMenuItem skinned = *item;
            // Items start at x = 3 like the sidebar, which fills 3 to 10; the shift of 9 puts them
            // at 12 with one pixel between. Only the left edge moves, so the item loses the 9
            // pixels that sizeFromContents added.
            skinned.rect.setLeft(skinned.rect.left() + kItemShift);
            const QColor text = QColor::fromRgb(kMenuTextColor);
            // The disabled group is left alone, so disabled items keep the palette's own colours.
            // Three text roles are set because base styles differ in the one they read.
            for (auto group : {QPalette::Active, QPalette::Inactive}) {
                for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
                    skinned.palette.setColor(group, role, text);
                skinned.palette.setColor(group, QPalette::HighlightedText, QColor::fromRgb(kHighlightTextColor));
            }
            QProxyStyle::drawControl(element, &skinned, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

int SkinMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    // The frame's 1 and the margin's 2 add up to kInset, which lines the items up with the client
    // area of the background.
    case PM_MenuPanelWidth: return 1;
    case PM_MenuHMargin:
    case PM_MenuVMargin: return kInset - 1;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize SkinMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                      const QWidget* widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_MenuItem)
        result.rwidth() += kItemShift;
    return result;
}
