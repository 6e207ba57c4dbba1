#pragma once

#include <QImage>
#include <QRect>
#include <functional>

class QPainter;
class QPaintDevice;
class QWidget;

// One decoded image (ARGB, non-premultiplied) with an optional colour key, loaded from
// the program's own images. Whoever holds a SkinImage owns it.
//
// A picture loaded from the resources is decoded when it is first drawn or read, and its
// twin only when a draw asks for it; decoded pictures are shared through the skin's cache.
//
// Beside the picture it may hold a fine twin of it, drawn at twice the size (device pixel
// ratio 2). Everything is measured in the picture's own pixels, which are the logical
// pixels of the controls: sizes, places, parts and hit tests. Drawing picks the twin where
// the painter puts more than one device pixel on a pixel (a HiDPI screen, an image of
// ratio 2), so the picture stays sharp while covering the same logical area.
//
// Key modes: 0 = no key (default), 1 = key colour from the top-left pixel, 2 = key colour
// given by the caller; any other mode keeps the current key colour and turns the key on.
// While a key is on, pixels equal to the key colour (all 32 bits) are drawn transparent,
// in both pictures.
class SkinImage {
public:
    SkinImage();
    virtual ~SkinImage();
    SkinImage(const SkinImage&) = delete;
    SkinImage& operator=(const SkinImage&) = delete;

    // Replaces the image with :/bitmap/<id>.png, else :/BIN_IMAGE/<id>.png, and its fine
    // twin when there is one. Returns whether an image is now held; a missing or
    // undecodable id leaves none.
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

    // Whether (x, y) lies on the image and, with a key on, is not the key colour. Always
    // read from the picture itself, so a point hits alike at every device pixel ratio.
    bool PixelHitTest(int x, int y) const;

    // Replaces the image with a copy of `bitmap` (without a twin); a null bitmap keeps the
    // current one. Returns whether an image is now held.
    bool CopyBitmapFrom(const QImage& bitmap);
    // Replaces the image with `source`'s picture, and its twin too when `ratio` is above 1
    // (what a composition buffer needs for a paint at that ratio). The key is not copied.
    bool CopyBitmapFrom(const SkinImage& source, qreal ratio);
    // Replaces the image with transparent pictures of `size`, a twin included when `ratio`
    // is above 1.
    bool CreateBitmap(const QSize& size, qreal ratio);
    // Runs `draw` once on each picture held, with a painter in the picture's pixels (on the
    // twin it lays the drawing out on twice the pixels): captions and thumbs composed
    // into a buffer are as sharp as the screen.
    void Compose(const std::function<void(QPainter&)>& draw);
    // Replaces the image with the rectangle of `source` that CropImage cuts, the part of
    // its twin too. False (nothing changed) when CropImage gives nothing.
    bool CropFrom(const SkinImage& source, int x, int y, int width, int height);

    // A width x height image holding that rectangle of `source` (drawn through its key),
    // or a null image when the source has no image or is smaller than width x height.
    // Only the size is tested: parts of the rectangle beyond the source stay transparent.
    static QImage CropImage(const SkinImage& source, int x, int y, int width, int height);

    // What `parent` shows under `child`: a crop of the window picture of the nearest
    // WindowPicture at or above `parent` (the picture is read, never grabbed, so this is
    // safe inside a paint). Null unless both are given and such a picture exists. With a
    // `ratio`, the crop has that device pixel ratio and is cut from the fine picture where
    // the ratio asks for it.
    static QImage CaptureWindowArea(const QWidget* parent, const QWidget* child);
    static QImage CaptureWindowArea(const QWidget* parent, const QWidget* child, qreal ratio);

    // Device pixels per logical pixel of what `painter` draws on: 2 on a screen or into an
    // image of device pixel ratio 2 (also when a widget is rendered into such an image,
    // which its own device pixel ratio does not tell), 1 without a painter.
    static qreal DeviceRatio(const QPainter* painter);

    bool HasBitmap() const { return !size.isEmpty(); }
    const QImage& Bitmap() const;
    // The twin at twice the size (device pixel ratio 2), or a null image.
    bool HasFineBitmap() const { return hasFine; }
    const QImage& FineBitmap() const;
    // The picture that suits `ratio`: the twin above ratio 1 when there is one.
    const QImage& Bitmap(qreal ratio) const;
    int Width() const { return HasBitmap() ? size.width() : 0; }
    int Height() const { return HasBitmap() ? size.height() : 0; }
    QRgb KeyColor() const { return keyColor; }
    int KeyMode() const { return keyMode; }

private:
    using Maker = std::function<QImage()>;

    const QImage& Drawable(qreal ratio) const;
    void SetBitmap(QImage image, QImage fineImage = QImage());
    // A picture of `pictureSize` that `makePicture` gives when first needed, and a twin
    // from `makeFine` (none when it is empty).
    void SetLazyBitmap(const QSize& pictureSize, Maker makePicture, Maker makeFine);

    mutable QImage bitmap;
    mutable QImage fine;
    QSize size;            // of the picture, known before it is decoded
    bool hasFine = false;
    mutable Maker makeBitmap;  // set until the picture is made
    mutable Maker makeFine;    // set until the twin is made
    QRgb keyColor = 0;  // defined even before any key is set
    int keyMode = 0;
    // The pictures with key pixels cleared, made on first draw.
    mutable QImage keyed;
    mutable QImage keyedFine;
};
