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
