#include "controls/SkinResources.h"

#include <QPixmap>

// Outside any namespace, as the resource initialiser requires. Referencing it here also
// keeps the linker from dropping the resource object out of the static library.
static void InitSkinResourceData()
{
    Q_INIT_RESOURCE(skin);
}

namespace skin {

void InitSkinResources()
{
    static const bool done = (InitSkinResourceData(), true);
    (void)done;
}

QString BitmapPath(int id)
{
    return QStringLiteral(":/bitmap/%1.png").arg(id);
}

QString BinImagePath(int id)
{
    return QStringLiteral(":/BIN_IMAGE/%1.png").arg(id);
}

QIcon AppIcon()
{
    InitSkinResources();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icon/128-%1.png").arg(size), QSize(size, size));
    return icon;
}

QCursor HandCursor()
{
    InitSkinResources();
    const QPixmap hand(QStringLiteral(":/cursor/132.png"));
    if (hand.isNull())
        return QCursor(Qt::ArrowCursor);
    return QCursor(hand, 10, 1);  // tip of the index finger
}

}  // namespace skin
