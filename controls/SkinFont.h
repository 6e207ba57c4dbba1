#pragma once

#include <QFont>
#include <QString>

class QWidget;

namespace skin {

// Text alignment of the drawn captions and labels (near = left or top).
enum class StringAlignment { Near = 0, Center = 1, Far = 2 };

// The Qt flag of an alignment along a line (near = left) or across lines (near = top).
Qt::Alignment HorizontalAlignment(StringAlignment alignment);
Qt::Alignment VerticalAlignment(StringAlignment alignment);

// "Verdana" if the font database has it, else "Arial", else the system's sans face.
QString CaptionFamily();

// The caption font of `tenths` tenths of a point, scaled by 96 / the widget's vertical
// resolution so that it keeps its pixel size at any resolution (85 gives 8.5 pt at 96).
QFont CaptionFont(int tenths, const QWidget* widget);
// Gives a form and its controls the forms' font: 8 points on a 96-dpi screen (11 px).
void UseFormFont(QWidget& form);

}  // namespace skin
