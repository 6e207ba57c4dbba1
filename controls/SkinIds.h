#pragma once

// The ids of the skin's pictures. A picture is resources/bitmap/ID.png (or BIN_IMAGE/,
// cursor/), drawn by tools/artgen; the twin ID@2x.png serves fine screens.
namespace skin::id {

constexpr int kMainBackground = 130;
constexpr int kHandCursor = 132;
constexpr int kLoadingBackground = 138;
constexpr int kProgressBackground = 140;
constexpr int kFormatSelector = 142;
constexpr int kFormatSelectorHovered = 143;

// The seek bar's groove and thumb.
constexpr int kSeekThumb = 160;
constexpr int kSeekGroove = 162;
constexpr int kSeekThumbHovered = 163;
constexpr int kSeekThumbDisabled = 164;
constexpr int kSeekThumbPressed = 165;

// The four faces of an image button.
struct ButtonFaces {
    int normal, disabled, pressed, hovered;
};

constexpr ButtonFaces kPlayButton{148, 149, 150, 151};
constexpr ButtonFaces kPauseButton{152, 153, 154, 155};
constexpr ButtonFaces kStopButton{156, 157, 158, 159};
constexpr ButtonFaces kSnapshotButton{166, 167, 168, 169};
// Its faces were numbered in another order: normal 170, hovered 171, pressed 172, disabled 173.
constexpr ButtonFaces kSnapshotMenuButton{170, 173, 172, 171};

}  // namespace skin::id
