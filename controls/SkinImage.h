#pragma once

#include <QImage>
#include <QRect>

class QPainter;
class QPaintDevice;
class QWidget;

// One decoded image (ARGB, non-premultiplied) with an optional colour key, loaded from
// the program's own images. Whoever holds a SkinImage owns it.
//
// Key modes: 0 = no key (default), 1 = key colour from the top-left pixel, 2 = key colour
// given by the caller; any other mode keeps the current key colour and turns the key on.
// While a key is on, pixels equal to the key colour (all 32 bits) are drawn transparent.
class SkinImage {
public:
    SkinImage();
    virtual ~SkinImage();
    SkinImage(const SkinImage&) = delete;
    SkinImage& operator=(const SkinImage&) = delete;

    // Replaces the image with :/bitmap/<id>.png, else :/BIN_IMAGE/<id>.png.
    // Returns whether an image is now held; a missing or undecodable id leaves none.
    bool LoadFromResource(int id);

    // Returns false (and changes nothing) when mode 1 has no image to read the key from.
    bool SetColorKey(QRgb colour, int mode);

    // Drawing through the colour key, in pixels. Each returns false when there is no
    // image or no target. A paint device gets a painter of its own for the call.
    bool DrawAt(QPainter* target, int x, int y) const;
    bool DrawAt(QPaintDevice* target, int x, int y) const;
    bool DrawStretched(QPainter* target, int x, int y, int width, int height) const;
    bool DrawStretched(QPaintDevice* target, int x, int y, int width, int height) const;
    bool DrawPart(QPainter* target, const QRect& destination, int sourceX, int sourceY,
                  int sourceWidth, int sourceHeight) const;

    // Whether (x, y) lies on the image and, with a key on, is not the key colour.
    bool PixelHitTest(int x, int y) const;

    // Replaces the image with a copy of `bitmap`; a null bitmap keeps the current one.
    // Returns whether an image is now held.
    bool CopyBitmapFrom(const QImage& bitmap);

    // A width x height image holding that rectangle of `source` (drawn through its key),
    // or a null image when the source has no image or is smaller than width x height.
    // Only the size is tested: parts of the rectangle beyond the source stay transparent.
    static QImage CropImage(const SkinImage& source, int x, int y, int width, int height);

    // What `parent` shows under `child`: a crop of the window picture of the nearest
    // CBkDialogST at or above `parent` (the picture is read, never grabbed, so this is
    // safe inside a paint). Null unless both are given and such a picture exists.
    static QImage CaptureWindowArea(const QWidget* parent, const QWidget* child);

    bool HasBitmap() const { return !bitmap.isNull(); }
    const QImage& Bitmap() const { return bitmap; }
    int Width() const { return bitmap.width(); }
    int Height() const { return bitmap.height(); }
    QRgb KeyColor() const { return keyColor; }
    int KeyMode() const { return keyMode; }

private:
    const QImage& Drawable() const;
    void SetBitmap(QImage image);

    QImage bitmap;
    QRgb keyColor = 0;  // defined even before any key is set
    int keyMode = 0;
    mutable QImage keyed;  // the image with key pixels cleared, made on first draw
};
