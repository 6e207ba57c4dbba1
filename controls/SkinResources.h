#pragma once

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

// The skin images compiled into the program (drawn by tools/artgen):
//   :/bitmap/<id>.png, :/BIN_IMAGE/<id>.png, :/icon/128-<size>.png, :/cursor/132.png
namespace skin {

// Registers the compiled-in images. The controls call it themselves before they load
// anything; a program may call it early too. Safe to call any number of times.
void InitSkinResources();

QString BitmapPath(int id);
QString BinImagePath(int id);

// Every picture has a twin drawn at twice the size for screens of device pixel ratio 2,
// named with "@2x" before the extension (":/bitmap/130@2x.png").
QString FinePath(const QString& path);
// The twin of the picture at `path` whose own size is `size`, with device pixel ratio 2;
// null when there is none or it is not exactly twice `size` (it would not line up).
QImage LoadFine(const QString& path, const QSize& size);

// The picture at `path` as ARGB32, decoded on the first call and shared from then on (a
// QImage shares its pixels), so no picture is decoded twice in a run; null when missing.
// Safe from any thread.
QImage Picture(const QString& path);
// The size of the picture at `path` read from its header, without decoding it; invalid
// when there is no readable picture.
QSize PictureSize(const QString& path);
// Every path Picture() has decoded so far, in the order it did.
QStringList DecodedPictures();

// Icon resource 128 in the sizes a window of this screen's scale shows (up to 64 pixels
// at ratio 1, up to 128 at ratio 2).
QIcon AppIcon();
// Cursor resource 132, the hand, drawn from its twin when a screen has device pixel ratio
// above 1; the cursor is the arrow if the image is missing.
QCursor HandCursor();

}  // namespace skin
