#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>
#include <memory>

#include "PixelChecks.h"
#include "controls/SkinMenuStyle.h"

namespace {

constexpr QRgb kMenu = qRgb(200, 235, 255);
constexpr QRgb kBorder = qRgb(70, 100, 130);
constexpr QRgb kSidebarBottom = qRgb(140, 200, 255);
constexpr QRgb kText = qRgb(0, 70, 100);
constexpr QRgb kWhite = qRgb(255, 255, 255);

QImage Shot(QMenu& menu)
{
    return menu.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// What every skinned popup shows: border, sidebar, background, text colours.
void ExpectSkinned(QMenu& menu, QAction* highlighted, QAction* plain)
{
    const QImage shot = Shot(menu);
    const int w = shot.width(), h = shot.height();
    SCOPED_TRACE(testing::Message() << "menu " << w << "x" << h);

    for (QPoint edge : {QPoint(0, 0), QPoint(w - 1, h / 2), QPoint(w / 2, h - 1), QPoint(0, h - 1)})
        EXPECT_EQ(shot.pixel(edge) & 0xFFFFFF, kBorder & 0xFFFFFF) << edge.x() << "," << edge.y();

    // Sidebar: 8 pixels from x 3, rows 3 to h - 4, dark at the top, light at the bottom.
    EXPECT_TRUE(Near(shot.pixel(3, 3), kBorder, 0));
    EXPECT_TRUE(Near(shot.pixel(10, 3), kBorder, 0));
    EXPECT_TRUE(Near(shot.pixel(6, h - 4), kSidebarBottom, 4));
    EXPECT_FALSE(Near(shot.pixel(11, h / 2), shot.pixel(10, h / 2), 0)) << "sidebar wider than 8";
    EXPECT_FALSE(Near(shot.pixel(2, h / 2), shot.pixel(3, h / 2), 0)) << "sidebar not inset 3";

    // Background: menu colour at the top, white at the bottom, even for a short menu
    // (the last row is one gradient step short of white). The frame runs the whole
    // height, the area inside the 3-pixel margin its own; the highlight may cover that.
    const int step = 55 * 2 / h + 1;
    const QRect active = menu.actionGeometry(highlighted);
    EXPECT_TRUE(Near(shot.pixel(w - 2, 1), kMenu, 1));
    EXPECT_TRUE(Near(shot.pixel(w - 2, h - 2), kWhite, step));
    if (!active.contains(w - 6, 3)) {
        EXPECT_TRUE(Near(shot.pixel(w - 6, 3), kMenu, 0));
    }
    if (!active.contains(w - 6, h - 4)) {
        EXPECT_TRUE(Near(shot.pixel(w - 6, h - 4), kWhite, step));
    }

    const QRect other = menu.actionGeometry(plain);
    EXPECT_GT(CountColour(shot, active, kWhite), 4) << "highlighted text is white";
    EXPECT_EQ(CountColour(shot, active, kText), 0);
    EXPECT_GT(CountColour(shot, other, kText), 4) << "item text is 0,70,100";
    EXPECT_EQ(CountColour(shot, other.adjusted(12, 0, 0, 0), qRgb(0, 0, 0)), 0);
}

}  // namespace

TEST(SkinMenuStyle, PopupMenuAndSubMenuAreSkinned)
{
    QMenu menu;
    QAction* first = menu.addAction(QStringLiteral("Take Snapshot"));
    QAction* second = menu.addAction(QStringLiteral("Open Snapshot Folder"));
    menu.addSeparator();
    QMenu* formats = menu.addMenu(QStringLiteral("HD Video"));
    QAction* mkv = formats->addAction(QStringLiteral("MKV HD (.mkv)"));
    QAction* mp4 = formats->addAction(QStringLiteral("MP4 HD (.mp4)"));
    formats->addAction(QStringLiteral("AVI HD (.avi)"));
    for (int i = 0; i < 8; ++i)
        menu.addAction(QStringLiteral("Apple TV Preset %1").arg(i));

    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    ASSERT_GT(menu.height(), 100);
    menu.setActiveAction(second);
    ExpectSkinned(menu, second, first);

    // Opening the sub-menu the way the mouse does.
    menu.setActiveAction(formats->menuAction());
    ASSERT_TRUE(QTest::qWaitFor([&] { return formats->isVisible(); }, 5000));
    ASSERT_LT(formats->height(), 100);  // short: the gradient still runs to white
    formats->setActiveAction(mp4);
    ExpectSkinned(*formats, mp4, mkv);
}

TEST(SkinMenuStyle, BuiltInContextMenusAreSkinned)
{
    QLineEdit edit(QStringLiteral("/home/user/Videos"));
    edit.selectAll();  // so that Cut, Copy and Delete are offered
    QTextBrowser browser;
    browser.setHtml(QStringLiteral("<p>Add files</p>"));
    browser.selectAll();
    std::unique_ptr<QMenu> menus[] = {std::unique_ptr<QMenu>(edit.createStandardContextMenu()),
                                      std::unique_ptr<QMenu>(browser.createStandardContextMenu())};
    for (auto& menu : menus) {
        QList<QAction*> enabled;
        for (QAction* a : menu->actions()) {
            if (a->isEnabled() && !a->isSeparator())
                enabled.append(a);
        }
        ASSERT_GE(enabled.size(), 2);
        menu->popup(QPoint(50, 50));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get()));
        menu->setActiveAction(enabled[0]);
        ExpectSkinned(*menu, enabled[0], enabled[1]);
        menu->hide();
    }
}

TEST(SkinMenuStyle, ShortAreaBlendsOverHundredRowsOfTheOuterGradient)
{
    struct Case {
        QRect inner;
        int firstRow, endRow;  // rows painted
    };
    const QRect outer(0, 0, 10, 300);
    const Case cases[] = {
        {QRect(0, 140, 10, 20), 100, 200},  // grown 40 rows each side
        {QRect(0, 0, 10, 20), 0, 100},                    // kept inside at the top
        {QRect(0, 290, 10, 10), 200, 300},                // and at the bottom
        {QRect(0, 50, 10, 150), 50, 200},                 // tall enough already
    };
    QImage reference(10, 300, QImage::Format_ARGB32);
    {
        QPainter p(&reference);
        skin::FillMenuGradient(p, std::nullopt, outer);
    }
    EXPECT_EQ(reference.pixel(0, 0), kMenu);
    EXPECT_TRUE(Near(reference.pixel(0, 299), kWhite, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inner.top() << "+" << c.inner.height());
        QImage image(10, 300, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            skin::FillMenuGradient(p, c.inner, outer);
        }
        if (c.firstRow > 0) {
            EXPECT_EQ(qAlpha(image.pixel(5, c.firstRow - 1)), 0);
        }
        if (c.endRow < 300) {
            EXPECT_EQ(qAlpha(image.pixel(5, c.endRow)), 0);
        }
        EXPECT_EQ(qAlpha(image.pixel(5, c.endRow - 1)), 255);
        // The area starts with the colour the outer gradient has on that row.
        EXPECT_TRUE(Near(image.pixel(5, c.firstRow), reference.pixel(5, c.firstRow), 1));
    }
}
