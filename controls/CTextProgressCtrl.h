#pragma once

#include <QTimer>
#include <QWidget>

// A progress bar that paints its own percentage: a sunken edge, the filled part in the
// highlight colour and the rest in the button colour, and "%d%%" centred over both, in
// the window colour over the filled part and the text colour over the rest; or, while
// busy, a sweeping block and no text.
class CTextProgressCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CTextProgressCtrl(QWidget* parent = nullptr);
    void SetRange(int lower, int upper);
    // Clamped to the range; returns the previous position.
    int SetPos(int position);
    int GetPos() const { return position; }
    // The whole percent shown, rounded to nearest.
    int Percent() const;
    QString Text() const;
    // What a screen reader says of the bar: the percentage, or that it is busy.
    QString SpokenText() const;
    // Busy: how far the work got cannot be known. A block sweeps to and fro instead of
    // the filled part, with no percentage.
    void SetBusy(bool busy);
    bool IsBusy() const { return busy; }

signals:
    // SpokenText has changed.
    void spokenTextChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintBusy(QPainter& painter, const QRect& inner);
    void Changed();

    int lower = 0;
    int upper = 100;
    int position = 0;
    bool busy = false;
    int sweep = 0;  // the busy block's step, 0 .. 2 * kSweepSteps
    QTimer sweepTimer;
    QString spoken;  // the last SpokenText told
};
