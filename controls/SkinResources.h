#pragma once

#include <QCursor>
#include <QIcon>
#include <QString>

// The skin images compiled into the program (drawn by tools/artgen):
//   :/bitmap/<id>.png, :/BIN_IMAGE/<id>.png, :/icon/128-<size>.png, :/cursor/132.png
namespace skin {

// Registers the compiled-in images. The controls call it themselves before they load
// anything; a program may call it early too. Safe to call any number of times.
void InitSkinResources();

QString BitmapPath(int id);
QString BinImagePath(int id);

// Icon resource 128 in every drawn size.
QIcon AppIcon();
// Cursor resource 132, the hand; the cursor is the arrow if the image is missing.
QCursor HandCursor();

}  // namespace skin
