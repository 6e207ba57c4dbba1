#pragma once

#include <QLabel>

// A static caption for skinned windows: transparent by default (the window picture shows
// through), starting in "Lucida Sans" 8 pt. Sizes are points on a 96-pixels-per-inch
// screen, so a caption keeps its pixel size at any resolution. Every setter repaints.
class CLabel : public QLabel {
    Q_OBJECT
public:
    explicit CLabel(QWidget* parent = nullptr);
    explicit CLabel(const QString& text, QWidget* parent = nullptr);

    // false fills the label with its background colour (palette Window).
    void SetTransparent(bool transparent);
    // Any face name; the font system substitutes its nearest face for one it lacks.
    void SetFontName(const QString& face);
    void SetFontSize(int points);
    void SetTextColor(const QColor& colour);

private:
    void Init();
};

// A transparent caption at `place` in the face the forms ask for, "Ariel" (the font
// system maps it to its nearest face), at `points`, in `colour`.
// Made with `text`, which keeps its place: a text wider than the label (a caption in
// another language) takes a smaller font, a pixel at a time, down to 7 pixels.
CLabel* MakeFormCaption(const QString& text, QWidget* parent, const QRect& place, int points, const QColor& colour);
