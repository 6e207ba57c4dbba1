#pragma once

#include <QImage>
#include <QWidget>

// The preview's video area: a black rectangle that paints the latest frame it was given.
// The playback graph delivers frames at this size, already letterboxed, so normally
// nothing is scaled here; a frame of another size is fitted with its shape kept.
class VideoArea : public QWidget {
    Q_OBJECT

public:
    explicit VideoArea(QWidget* parent = nullptr);

    // Shows `frame` from the next paint on. GUI thread only.
    void SetFrame(const QImage& frame);
    // Back to plain black.
    void Clear();
    // The frame shown now; null when the area is black.
    QImage Frame() const { return frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage frame;
};
