/*
 * Picks the face, size and alignment flags for the skin's text, so that a caption takes the same
 * pixels at whatever resolution the screen has. The family is looked up once, on the first call,
 * and CaptionFont builds on it; UseFormFont keeps the form's own family and changes only the size.
 */
#include "controls/SkinFont.h"

#include <QFontDatabase>
#include <QWidget>

namespace skin {

QString CaptionFamily()
{
    // Listing the families is dear, and every caption asks; the answer is kept.
    static const QString chosen = [] {
        const QStringList families = QFontDatabase::families();
        for (const char* name : {"Verdana", "Arial"}) {
            const QString family = QString::fromLatin1(name);
            if (families.contains(family, Qt::CaseInsensitive))
                return family;
        }
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return chosen;
}

Qt::Alignment HorizontalAlignment(StringAlignment alignment)
{
    switch (alignment) {
    case StringAlignment::Center: return Qt::AlignHCenter;
    case StringAlignment::Far: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

Qt::Alignment VerticalAlignment(StringAlignment alignment)
{
    switch (alignment) {
    case StringAlignment::Center: return Qt::AlignVCenter;
    case StringAlignment::Far: return Qt::AlignBottom;
    default: return Qt::AlignTop;
    }
}

QFont CaptionFont(int tenths, const QWidget* widget)
{
    const int dpi = widget ? widget->logicalDpiY() : 96;
    QFont font(CaptionFamily());
    // On a 192-dpi widget 85 tenths give 4.25 points, the same 11.33 pixels as 8.5 points at 96; a
    // null widget or a resolution of 0 counts as 96.
    font.setPointSizeF(tenths * 96.0 / (dpi > 0 ? dpi : 96) / 10.0);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void UseFormFont(QWidget& form)
{
    QFont font = form.font();
    font.setPixelSize(11);
    form.setFont(font);
}

}  // namespace skin
