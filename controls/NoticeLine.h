#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QPushButton;
class QPropertyAnimation;

// A passing notice over the foot of an area of its window (the preview's video area): a
// translucent band in the skin's dark blue with a thin border, holding a line or a few
// of text that wraps anywhere (long paths too) and is cut in the middle beyond
// kMaxLines. It shows for kHoldMs, fades out over kFadeMs and hides; a new notice
// replaces the one shown, and a click dismisses it at once. It never takes the focus
// and blocks nothing else. A notice with choices (ShowChoice) has a button for each at
// its right end and stays until one is pressed.
class NoticeLine : public QWidget {
    Q_OBJECT
public:
    enum class Tone { Done, Failed };
    static constexpr int kHoldMs = 6000;
    static constexpr int kFadeMs = 800;
    static constexpr int kMaxLines = 3;
    // Text colours: the skin's cyan of button captions, and a warm one for failures.
    static constexpr QRgb kDoneTextColor = 0xFF00FFFF;
    static constexpr QRgb kFailedTextColor = 0xFFFFA07A;
    static constexpr QRgb kBandColor = 0xD80C2034;
    static constexpr QRgb kBorderColor = 0xFF466482;

    explicit NoticeLine(QWidget* parent = nullptr);

    // The area (in the parent's coordinates) whose foot the band covers.
    void SetArea(const QRect& area);
    // Shows `text` now, for kHoldMs.
    void ShowNotice(const QString& text, Tone tone);
    // Shows `text` with a button for each choice until one is pressed (chosen).
    void ShowChoice(const QString& text, Tone tone, const QStringList& choices);
    QPushButton* ChoiceButton(int index) const;

    QString Text() const { return text; }
    Tone GetTone() const { return tone; }
    // The lines drawn (the text as wrapped and, when too long, cut).
    QStringList ShownLines() const { return lines; }

signals:
    // The button of choice `index` was pressed; the notice is gone.
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Layout();
    void FadeOut();

    QRect area;
    QString text;
    Tone tone = Tone::Done;
    QStringList lines;
    QList<QPushButton*> buttons;  // of the choices shown
    QTimer holdTimer;
    QGraphicsOpacityEffect* opacity = nullptr;
    QPropertyAnimation* fading = nullptr;
};
