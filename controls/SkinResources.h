#pragma once

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QString>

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

// Icon resource 128 in every drawn size.
QIcon AppIcon();
// Cursor resource 132, the hand, drawn from its twin when a screen has device pixel ratio
// above 1; the cursor is the arrow if the image is missing.
QCursor HandCursor();

}  // namespace skin
