// Draws every skin image of the program and writes them under a resources folder:
//   bitmap/<id>.png      backgrounds, format selector, preview buttons (opaque)
//   BIN_IMAGE/<id>.png   seek-bar groove and thumbs (with alpha)
//   icon/128-<size>.png  the application icon
//   cursor/132.png       the hand cursor
// and each of them once more at twice the size beside it (<name>@2x.png) for screens of
// device pixel ratio 2. The large ones are drawn, not enlarged: every picture is drawn in
// the pixels of the small one onto an image of device pixel ratio 2, so QPainter lays the
// same shapes out on four times the pixels.
// Usage: clipforge-artgen <resources folder>   (runs on the offscreen platform)
//
// One blue scheme throughout, matched to the skinned menus: border and sidebar blue
// (70,100,130), light blue (140,200,255), ice (200,235,255), dark text (0,70,100).
// Buttons without a colour key are drawn over the very part of the window picture
// they stand on, so they blend into it.

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>

#include "controls/MainWindowLayout.h"

namespace {

const QColor kBorderBlue(70, 100, 130);
const QColor kSkyBlue(140, 200, 255);
const QColor kIce(200, 235, 255);
const QColor kDeep(14, 26, 40);

QString outRoot;
int failures = 0;

// `relative` names the small picture; an image of ratio 2 is saved as its "@2x" twin.
void Save(const QImage& image, const QString& relative)
{
    QString name = relative;
    if (image.devicePixelRatio() != 1.0)
        name.insert(name.lastIndexOf(QLatin1Char('.')), QStringLiteral("@%1x").arg(image.devicePixelRatio()));
    const QString path = outRoot + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "artgen: cannot write %s\n", qPrintable(path));
        ++failures;
    }
}

// A w x h picture (in the small picture's pixels) with `scale` device pixels per pixel.
QImage NewImage(int w, int h, bool alpha, qreal scale)
{
    QImage image(qRound(w * scale), qRound(h * scale), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(alpha ? Qt::transparent : Qt::black);
    return image;
}

QString Bitmap(int id) { return QStringLiteral("bitmap/%1.png").arg(id); }
QString BinImage(int id) { return QStringLiteral("BIN_IMAGE/%1.png").arg(id); }

// The part of `ground` under `area` (given in the small picture's pixels), at its ratio.
QImage Cut(const QImage& ground, const QRect& area)
{
    const qreal scale = ground.devicePixelRatio();
    QImage part = ground.copy(QRectF(area.topLeft() * scale, area.size() * scale).toRect());
    part.setDevicePixelRatio(scale);
    return part;
}

QColor Alpha(QColor c, int a)
{
    c.setAlpha(a);
    return c;
}

QLinearGradient Vertical(qreal top, qreal bottom, const QColor& a, const QColor& b)
{
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    return g;
}

// A rounded panel with a soft drop shadow, a gradient face and a light rim.
void Panel(QPainter& p, const QRectF& r, qreal radius, const QColor& top, const QColor& bottom,
           const QColor& rim)
{
    for (int i = 3; i >= 1; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 22));
        p.drawRoundedRect(r.adjusted(-i, -i + 1, i, i + 1), radius + i, radius + i);
    }
    p.setBrush(Vertical(r.top(), r.bottom(), top, bottom));
    p.setPen(QPen(rim, 1));
    p.drawRoundedRect(r, radius, radius);
    // Highlight along the top edge only.
    QLinearGradient shine(0, r.top(), 0, r.top() + 12);
    shine.setColorAt(0, QColor(255, 255, 255, 40));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
}

// Sunken well for a child control that covers its inside (list, video).
void Well(QPainter& p, const QRectF& r, qreal radius)
{
    p.setPen(QPen(QColor(0, 0, 0, 150), 1));
    p.setBrush(kDeep);
    p.drawRoundedRect(r, radius, radius);
    p.setPen(QPen(Alpha(kSkyBlue, 70), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
}

// --- window backgrounds ------------------------------------------------------------------

QImage MainBackground(qreal scale)
{
    QImage image = NewImage(layout::kMainWindowPicture.width(), layout::kMainWindowPicture.height(), false, scale);
    const QRect all(QPoint(0, 0), layout::kMainWindowPicture);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(all, Vertical(0, 440, QColor(40, 63, 88), QColor(16, 29, 44)));

    QRadialGradient glow(QPointF(230, 60), 420);
    glow.setColorAt(0, Alpha(kSkyBlue, 38));
    glow.setColorAt(1, Alpha(kSkyBlue, 0));
    p.fillRect(all, glow);

    // Header band behind Add Files / Remove Files.
    p.fillRect(QRect(0, 0, 720, 38), Vertical(0, 38, QColor(64, 95, 127), QColor(34, 56, 80)));
    p.fillRect(QRect(0, 0, 720, 1), QColor(255, 255, 255, 45));
    p.fillRect(QRect(0, 38, 720, 1), QColor(8, 16, 26));
    p.fillRect(QRect(0, 39, 720, 1), Alpha(kSkyBlue, 55));

    // Wordmark, right-aligned in the header.
    QFont brand(QStringLiteral("DejaVu Sans"));
    brand.setPixelSize(17);
    brand.setBold(true);
    brand.setItalic(true);
    QFont light = brand;
    light.setBold(false);
    QFontMetricsF bm(brand), lm(light);
    const QString first = QStringLiteral("Brevonix "), second = QStringLiteral("Clipforge");
    const qreal x0 = 706 - lm.horizontalAdvance(first) - bm.horizontalAdvance(second);
    const qreal base = 25;
    QPainterPath text;
    text.addText(x0, base, light, first);
    text.addText(x0 + lm.horizontalAdvance(first), base, brand, second);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 110));
    p.drawPath(text.translated(1, 1));
    p.setBrush(Vertical(base - 14, base + 3, Qt::white, kSkyBlue));
    p.drawPath(text);

    // One panel holds both panes: the start page or source list on the left, the
    // preview on the right, a divider between them.
    Panel(p, QRectF(4.5, 41.5, 711, 266), 6, QColor(58, 88, 118), QColor(34, 54, 78), Alpha(kSkyBlue, 90));
    // Half a pixel out, so the well's line runs just outside the list.
    Well(p, QRectF(layout::kSourceList).adjusted(-0.5, -0.5, 0.5, 0.5), 2);
    p.fillRect(QRectF(454, 50, 1, 250), QColor(0, 0, 0, 70));
    p.fillRect(QRectF(455, 50, 1, 250), QColor(255, 255, 255, 22));

    // Output settings: format and path rows, Browse at the right.
    Panel(p, QRectF(4.5, 313.5, 537, 67), 6, QColor(52, 80, 108), QColor(30, 48, 70), Alpha(kSkyBlue, 80));
    p.fillRect(QRectF(10, 346, 526, 1), QColor(0, 0, 0, 60));
    p.fillRect(QRectF(10, 347, 526, 1), QColor(255, 255, 255, 18));

    // Preview pane: video well, seek bar, the row of round buttons.
    p.setPen(QPen(QColor(0, 0, 0, 160), 1));
    p.setBrush(Qt::black);
    const QRectF videoWell = QRectF(layout::kVideoArea).adjusted(-0.5, -0.5, 0.5, 0.5);
    p.drawRect(videoWell);
    p.setPen(QPen(Alpha(kSkyBlue, 60), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(videoWell.adjusted(-1, -1, 1, 1));
    // Divider between the playback and snapshot buttons.
    p.fillRect(QRectF(534, 274, 1, 22), QColor(0, 0, 0, 80));
    p.fillRect(QRectF(535, 274, 1, 22), QColor(255, 255, 255, 28));
    QFont caption(QStringLiteral("DejaVu Sans"));
    caption.setPixelSize(10);
    caption.setBold(true);
    caption.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    p.setFont(caption);
    p.setPen(Alpha(kSkyBlue, 120));
    p.drawText(QRectF(612, 271, 94, 28), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("PREVIEW"));

    // Footer hairline under the Convert row.
    QLinearGradient foot(0, 0, 720, 0);
    foot.setColorAt(0, Alpha(kSkyBlue, 0));
    foot.setColorAt(0.5, Alpha(kSkyBlue, 70));
    foot.setColorAt(1, Alpha(kSkyBlue, 0));
    p.fillRect(QRectF(0, 424, 720, 1), foot);
    return image;
}

// Tiles vertically without a seam: the shading is periodic over the image height.
QImage LoadingBackground(qreal scale)
{
    const int w = 355, h = 46;
    QImage image = NewImage(w, h, false, scale);
    // Each device pixel samples the shading at its centre, in the small picture's pixels.
    for (int y = 0; y < image.height(); ++y) {
        const double at = (y + 0.5) / scale;
        const double t = 0.5 - 0.5 * std::cos(2 * M_PI * at / h);  // 0 at the seam, 1 mid-tile
        for (int x = 0; x < image.width(); ++x) {
            const double s = 0.55 + 0.45 * t;
            const double side = 1.0 - 0.25 * (x / scale) / w;  // a touch bluer at the left
            auto mix = [&](int light, int ice) {
                return int(ice + (light - ice) * s * (1.0 - (1.0 - side) * 0.6));
            };
            image.setPixel(x, y, qRgb(mix(255, kIce.red()), mix(255, kIce.green()), mix(255, kIce.blue())));
        }
    }
    QPainter p(&image);
    // Accent strip at the left, in the menu sidebar's colours.
    QLinearGradient strip(0, 0, 7, 0);
    strip.setColorAt(0, kBorderBlue);
    strip.setColorAt(1, kSkyBlue);
    p.fillRect(QRect(0, 0, 6, h), strip);
    p.fillRect(QRect(6, 0, 1, h), QColor(255, 255, 255, 160));
    return image;
}

QImage ProgressBackground(qreal scale)
{
    QImage image = NewImage(473, 277, false, scale);
    const QRect all(0, 0, 473, 277);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(all, Vertical(0, 277, QColor(240, 249, 255), QColor(188, 224, 250)));
    QRadialGradient glow(QPointF(120, 20), 360);
    glow.setColorAt(0, QColor(255, 255, 255, 150));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(all, glow);

    auto card = [&](const QRectF& r) {
        for (int i = 3; i >= 1; --i) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(40, 80, 120, 14));
            p.drawRoundedRect(r.adjusted(-i, -i + 1, i, i + 1), 6 + i, 6 + i);
        }
        p.setPen(QPen(Alpha(kBorderBlue, 150), 1));
        p.setBrush(Vertical(r.top(), r.bottom(), QColor(255, 255, 255, 235), QColor(236, 247, 255, 235)));
        p.drawRoundedRect(r, 6, 6);
    };
    card(QRectF(5.5, 6.5, 461, 117));    // job list (10,11) 452x107
    card(QRectF(5.5, 134.5, 461, 90));   // the four figures
    // Hairline between the elapsed/remaining column and the size column.
    p.fillRect(QRectF(205, 146, 1, 66), Alpha(kSkyBlue, 140));
    return image;
}

// --- format selector -------------------------------------------------------------------------

QImage FormatSelector(const QImage& ground, bool highlighted)
{
    QImage image = Cut(ground, layout::kFormatSelector);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bar(0.5, 0.5, 346, 21);
    p.setPen(QPen(highlighted ? QColor(40, 140, 220) : kBorderBlue, 1));
    p.setBrush(Vertical(0, 22, Qt::white, highlighted ? QColor(222, 243, 255) : kIce));
    p.drawRoundedRect(bar, 4, 4);
    // Arrow segment at the right end.
    const QRectF seg(325.5, 1.5, 20, 19);
    QPainterPath segPath;
    segPath.addRoundedRect(seg, 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(Vertical(0, 22, highlighted ? QColor(190, 230, 255) : QColor(225, 243, 255),
                        highlighted ? QColor(110, 185, 245) : QColor(160, 210, 250)));
    p.drawPath(segPath);
    p.fillRect(QRectF(324.5, 3, 1, 16), Alpha(kBorderBlue, 140));
    const QColor arrow(0, 70, 100);
    p.setBrush(arrow);
    QPolygonF up({QPointF(331.5, 9.5), QPointF(339.5, 9.5), QPointF(335.5, 5)});
    QPolygonF down({QPointF(331.5, 12.5), QPointF(339.5, 12.5), QPointF(335.5, 17)});
    p.drawPolygon(up);
    p.drawPolygon(down);
    if (highlighted) {
        p.setPen(QPen(QColor(255, 255, 255, 200), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(bar.adjusted(1, 1, -1, -1), 3, 3);
    }
    return image;
}

// --- round preview buttons ---------------------------------------------------------------------

enum class State { Normal, Disabled, Pressed, Hovered };
using Glyph = std::function<void(QPainter&, const QColor&)>;

void RoundFace(QPainter& p, const QRectF& body, State state, qreal radius)
{
    QColor top, bottom;
    switch (state) {
    case State::Normal: top = QColor(128, 184, 232); bottom = QColor(34, 70, 110); break;
    case State::Hovered: top = QColor(170, 225, 255); bottom = QColor(44, 104, 160); break;
    case State::Pressed: top = QColor(26, 52, 82); bottom = QColor(84, 136, 186); break;
    case State::Disabled: top = QColor(130, 138, 146); bottom = QColor(72, 78, 86); break;
    }
    if (state == State::Hovered) {
        for (int i = 3; i >= 1; --i) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 255, 255, 26));
            p.drawRoundedRect(body.adjusted(-i * 0.6, -i * 0.6, i * 0.6, i * 0.6), radius + i * 0.6, radius + i * 0.6);
        }
    }
    p.setPen(QPen(QColor(6, 14, 24, 220), 1));
    p.setBrush(Vertical(body.top(), body.bottom(), top, bottom));
    p.drawRoundedRect(body, radius, radius);
    if (state != State::Pressed) {
        // Glass highlight over the upper half.
        const QRectF gloss(body.left() + 2.5, body.top() + 1.5, body.width() - 5, body.height() * 0.48);
        QLinearGradient g(0, gloss.top(), 0, gloss.bottom());
        g.setColorAt(0, QColor(255, 255, 255, state == State::Disabled ? 70 : 140));
        g.setColorAt(1, QColor(255, 255, 255, 8));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(gloss, gloss.height() / 2, gloss.height() / 2);
    } else {
        p.setPen(QPen(QColor(0, 0, 0, 90), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(body.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
}

QImage RoundButton(const QImage& ground, QPoint at, QSize size, State state, const Glyph& glyph,
                   bool pill)
{
    QImage image = Cut(ground, QRect(at, size));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF body;
    qreal radius;
    if (pill) {
        body = QRectF(2.5, 2.5, size.width() - 5, size.height() - 5);
        radius = body.height() / 2;
    } else {
        const qreal d = std::min(size.width(), size.height()) - 3;
        body = QRectF((size.width() - d) / 2, (size.height() - d) / 2, d, d);
        radius = d / 2;
    }
    RoundFace(p, body, state, radius);
    const QColor ink = state == State::Disabled ? QColor(180, 184, 190) : Qt::white;
    p.translate(body.center());
    if (state == State::Pressed)
        p.translate(0.5, 0.5);
    if (state != State::Disabled) {
        p.save();
        p.translate(0, 1);
        glyph(p, QColor(0, 0, 0, 110));
        p.restore();
    }
    glyph(p, ink);
    return image;
}

void PlayGlyph(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPainterPath tri;
    tri.moveTo(-3.5, -6);
    tri.lineTo(6.5, 0);
    tri.lineTo(-3.5, 6);
    tri.closeSubpath();
    p.drawPath(tri);
}

void PauseGlyph(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(-5, -6, 3.6, 12), 1, 1);
    p.drawRoundedRect(QRectF(1.4, -6, 3.6, 12), 1, 1);
}

void StopGlyph(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(-5, -5, 10, 10), 1.5, 1.5);
}

void CameraGlyph(QPainter& p, const QColor& c)
{
    QPainterPath body;
    body.addRoundedRect(QRectF(-7, -3.5, 14, 9.5), 2, 2);
    body.addRoundedRect(QRectF(-3, -6, 6, 3.5), 1, 1);
    body = body.simplified();
    QPainterPath lens;
    lens.addEllipse(QPointF(0, 1.2), 3.4, 3.4);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(body.subtracted(lens));
    p.drawEllipse(QPointF(0, 1.2), 1.7, 1.7);
    p.drawEllipse(QPointF(5, -1.5), 0.8, 0.8);
}

void MenuGlyph(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPainterPath tri;
    tri.moveTo(-4.5, -2);
    tri.lineTo(4.5, -2);
    tri.lineTo(0, 3);
    tri.closeSubpath();
    p.drawPath(tri);
}

// --- seek bar (BIN_IMAGE) -----------------------------------------------------------------------

QImage SeekGroove(const QImage& ground)
{
    QImage image = Cut(ground, layout::kSeekBar).convertToFormat(QImage::Format_ARGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The track runs from x 8 to 239; the thumb's centre row is y 10.
    const QRectF groove(5.5, 7.5, 237, 5);
    p.setPen(QPen(Alpha(kSkyBlue, 90), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(groove.adjusted(-1, -1, 1, 1), 3.5, 3.5);
    p.setPen(QPen(QColor(0, 0, 0, 200), 1));
    p.setBrush(Vertical(groove.top(), groove.bottom(), QColor(6, 12, 20), QColor(40, 62, 86)));
    p.drawRoundedRect(groove, 2.5, 2.5);
    return image;
}

QImage SeekThumb(State state, qreal scale)
{
    QImage image = NewImage(15, 14, true, scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QColor top, bottom, rim;
    switch (state) {
    case State::Normal: top = QColor(170, 245, 180); bottom = QColor(24, 150, 64); rim = QColor(8, 84, 36); break;
    case State::Hovered: top = QColor(210, 255, 215); bottom = QColor(46, 196, 96); rim = QColor(10, 110, 50); break;
    case State::Pressed: top = QColor(20, 120, 48); bottom = QColor(100, 210, 130); rim = QColor(6, 66, 28); break;
    case State::Disabled: top = QColor(214, 216, 218); bottom = QColor(128, 132, 136); rim = QColor(86, 90, 96); break;
    }
    const QRectF body(1.5, 1.5, 12, 11);
    p.setPen(QPen(rim, 1));
    p.setBrush(Vertical(body.top(), body.bottom(), top, bottom));
    p.drawRoundedRect(body, 4, 4);
    if (state != State::Pressed) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 110));
        p.drawRoundedRect(QRectF(3, 2.5, 9, 4), 2, 2);
    }
    // Grip lines.
    p.setPen(QPen(Alpha(rim, 150), 1));
    p.drawLine(QPointF(6, 5.5), QPointF(6, 9.5));
    p.drawLine(QPointF(9, 5.5), QPointF(9, 9.5));
    return image;
}

// --- icon and cursor ------------------------------------------------------------------------------

// Fine parts are left out where they would take less than a device pixel or two.
QImage AppIcon(int size, qreal scale)
{
    QImage image = NewImage(size, size, true, scale);
    const qreal pixels = size * scale;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    const QRectF badge(2, 2, 60, 60);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRoundedRect(badge.translated(0, 1.2), 13, 13);
    p.setBrush(Vertical(2, 62, kSkyBlue, QColor(28, 62, 104)));
    p.setPen(QPen(QColor(20, 44, 72), 1.5));
    p.drawRoundedRect(badge, 13, 13);
    // Film frame with sprocket holes.
    QPainterPath film;
    film.addRoundedRect(QRectF(12, 15, 40, 34), 4, 4);
    QPainterPath holes;
    if (pixels >= 32) {
        for (int i = 0; i < 5; ++i) {
            holes.addRoundedRect(QRectF(15.5 + i * 7.2, 17.5, 4, 3.5), 0.8, 0.8);
            holes.addRoundedRect(QRectF(15.5 + i * 7.2, 43, 4, 3.5), 0.8, 0.8);
        }
    }
    QPainterPath window;
    window.addRoundedRect(QRectF(15, 23, 34, 18), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(245, 250, 255));
    p.drawPath(film.subtracted(holes).subtracted(window));
    p.setBrush(Vertical(23, 41, QColor(20, 44, 72), QColor(40, 80, 120)));
    p.drawPath(window);
    // Play-forward arrow in the frame.
    QPainterPath arrow;
    arrow.moveTo(27, 25.5);
    arrow.lineTo(39, 32);
    arrow.lineTo(27, 38.5);
    arrow.closeSubpath();
    p.setBrush(QColor(0, 255, 255));
    p.drawPath(arrow);
    // Spark at the top right corner: the forge.
    if (pixels >= 24) {
        QPainterPath star;
        const QPointF c(51, 13);
        star.moveTo(c + QPointF(0, -8));
        star.quadTo(c, c + QPointF(8, 0));
        star.quadTo(c, c + QPointF(0, 8));
        star.quadTo(c, c + QPointF(-8, 0));
        star.quadTo(c, c + QPointF(0, -8));
        p.setBrush(QColor(255, 255, 255));
        p.drawPath(star);
    }
    // Gloss.
    QLinearGradient gloss(0, 2, 0, 30);
    gloss.setColorAt(0, QColor(255, 255, 255, 90));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(gloss);
    p.drawRoundedRect(QRectF(4, 3.5, 56, 26), 11, 11);
    return image;
}

// Pointing hand; the hot spot is the tip of the index finger at (10, 1).
QImage HandCursor(qreal scale)
{
    QImage image = NewImage(32, 32, true, scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath hand;
    hand.addRoundedRect(QRectF(8, 1, 5, 16), 2.5, 2.5);           // index finger
    hand.addRoundedRect(QRectF(12.5, 9, 4.5, 10), 2.2, 2.2);      // middle
    hand.addRoundedRect(QRectF(16.5, 10, 4.5, 10), 2.2, 2.2);     // ring
    hand.addRoundedRect(QRectF(20.5, 11.5, 4, 9), 2, 2);          // little
    hand.addRoundedRect(QRectF(8, 14, 16.5, 13), 4, 4);           // palm
    QPainterPath thumb;
    thumb.addRoundedRect(QRectF(-2.5, -2.2, 11, 4.4), 2.2, 2.2);
    QTransform t;
    t.translate(6.5, 17.5);
    t.rotate(50);
    hand = hand.united(t.map(thumb)).simplified();
    p.setPen(QPen(Qt::black, 1.1));
    p.setBrush(Qt::white);
    p.drawPath(hand.translated(0.5, 0.5));
    p.setPen(QPen(QColor(0, 0, 0, 150), 0.9));
    p.drawLine(QPointF(13, 14), QPointF(13, 18));
    p.drawLine(QPointF(17, 15), QPointF(17, 19));
    p.drawLine(QPointF(21, 16), QPointF(21, 19.5));
    return image;
}

// Every picture at `scale` device pixels per pixel.
void DrawAll(qreal scale)
{
    const QImage main = MainBackground(scale);
    Save(main, Bitmap(skin::id::kMainBackground));
    Save(LoadingBackground(scale), Bitmap(skin::id::kLoadingBackground));
    Save(ProgressBackground(scale), Bitmap(skin::id::kProgressBackground));
    Save(FormatSelector(main, false), Bitmap(skin::id::kFormatSelector));
    Save(FormatSelector(main, true), Bitmap(skin::id::kFormatSelectorHovered));

    struct Round { layout::PreviewButton place; Glyph glyph; bool menu; };
    const Round rounds[] = {
        {layout::kPlayButton, PlayGlyph, false},
        {layout::kPauseButton, PauseGlyph, false},
        {layout::kStopButton, StopGlyph, false},
        {layout::kSnapshotButton, CameraGlyph, false},
        {layout::kSnapshotMenuButton, MenuGlyph, true},
    };
    for (const Round& r : rounds) {
        const skin::id::ButtonFaces& faces = r.place.faces;
        const std::pair<State, int> states[] = {{State::Normal, faces.normal},
                                                {State::Disabled, faces.disabled},
                                                {State::Pressed, faces.pressed},
                                                {State::Hovered, faces.hovered}};
        for (const auto& [state, id] : states)
            Save(RoundButton(main, r.place.at, r.place.size, state, r.glyph, r.menu),
                 Bitmap(id));
    }

    Save(SeekGroove(main), BinImage(skin::id::kSeekGroove));
    Save(SeekThumb(State::Normal, scale), BinImage(skin::id::kSeekThumb));
    Save(SeekThumb(State::Hovered, scale), BinImage(skin::id::kSeekThumbHovered));
    Save(SeekThumb(State::Disabled, scale), BinImage(skin::id::kSeekThumbDisabled));
    Save(SeekThumb(State::Pressed, scale), BinImage(skin::id::kSeekThumbPressed));

    for (int size : {16, 24, 32, 48, 64, 128, 256})
        Save(AppIcon(size, scale), QStringLiteral("icon/128-%1.png").arg(size));
    Save(HandCursor(scale), QStringLiteral("cursor/%1.png").arg(skin::id::kHandCursor));
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: clipforge-artgen <resources folder>\n");
        return 2;
    }
    outRoot = QString::fromLocal8Bit(argv[1]);
    DrawAll(1.0);
    DrawAll(2.0);
    return failures == 0 ? 0 : 1;
}
