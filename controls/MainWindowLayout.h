#pragma once

#include <QtGlobal>

#include <QPoint>
#include <QRect>
#include <QSize>

#include "controls/SkinIds.h"

// Where the main window's parts sit, in pixels of its 720x440 background. The window
// places its controls here and tools/artgen draws the background and the button faces
// to fit them.
namespace layout {

constexpr QSize kMainWindowPicture(720, 440);
// A larger window stretches the picture's column 300 to 309 and row 299: inside the list's
// well, under the header, across the output panel and the footer; below the preview's
// buttons. They are alike along the stretch, so the panels widen and lengthen.
constexpr QRect kPictureStretch(300, 299, 10, 1);

// Edges of the window that a part keeps its distance to as the window grows. A part kept
// at the right (bottom) edge only moves with it; one kept at both edges grows.
enum Edge : unsigned { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8, kAllEdges = 15 };
constexpr QRect Anchored(const QRect& place, unsigned edges, const QSize& growth)
{
    const int dx = edges & kRight ? growth.width() : 0;
    const int dy = edges & kBottom ? growth.height() : 0;
    const int left = place.left() + (edges & kLeft ? 0 : dx);
    const int top = place.top() + (edges & kTop ? 0 : dy);
    return QRect(left, top, place.width() + (edges & kLeft ? dx : 0), place.height() + (edges & kTop ? dy : 0));
}

// The start page and the source list share one place.
constexpr QRect kSourceList(10, 45, 440, 256);
constexpr QRect kFormatSelector(105, 321, 347, 22);
constexpr QRect kOutputPathBox(105, 350, 347, 24);

constexpr QRect kVideoArea(460, 45, 248, 186);
constexpr QRect kSeekBar(460, 241, 248, 20);
// Inside the seek bar: where the thumb runs and the thumb's own rectangle.
constexpr QRect kSeekTrack(8, 3, 231, 5);
constexpr QRect kSeekThumb(1, 3, 15, 14);

// The round buttons under the video, left to right; Pause takes Play's place.
struct PreviewButton {
    QPoint at;
    QSize size;
    skin::id::ButtonFaces faces;
    const char* tip;
    const char* name;  // what a screen reader calls it
    char key;          // Alt with it presses the button (Play and Pause, never shown together, share one)
};
constexpr QSize kRoundButton(30, 28);
constexpr QSize kMenuButton(30, 20);
constexpr PreviewButton kPlayButton{{460, 271}, kRoundButton, skin::id::kPlayButton, QT_TRANSLATE_NOOP("PreviewButton", "Play"), QT_TRANSLATE_NOOP("PreviewButton", "Play"), 'P'};
constexpr PreviewButton kPauseButton{{460, 271}, kRoundButton, skin::id::kPauseButton, QT_TRANSLATE_NOOP("PreviewButton", "Pause"), QT_TRANSLATE_NOOP("PreviewButton", "Pause"), 'P'};
constexpr PreviewButton kStopButton{{490, 271}, kRoundButton, skin::id::kStopButton, QT_TRANSLATE_NOOP("PreviewButton", "Stop"), QT_TRANSLATE_NOOP("PreviewButton", "Stop"), 'S'};
constexpr PreviewButton kSnapshotButton{{550, 271}, kRoundButton, skin::id::kSnapshotButton, QT_TRANSLATE_NOOP("PreviewButton", "Snapshot"), QT_TRANSLATE_NOOP("PreviewButton", "Snapshot"), 'N'};
constexpr PreviewButton kSnapshotMenuButton{{580, 271}, kMenuButton, skin::id::kSnapshotMenuButton, QT_TRANSLATE_NOOP("PreviewButton", "Snapshot"),
                                             QT_TRANSLATE_NOOP("PreviewButton", "Snapshot Folder"), 'O'};
constexpr PreviewButton kPreviewButtons[] = {kPlayButton, kPauseButton, kStopButton, kSnapshotButton,
                                             kSnapshotMenuButton};

}  // namespace layout
