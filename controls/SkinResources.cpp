#include "controls/SkinResources.h"

#include <QGuiApplication>
#include <QPixmap>

#include "controls/SkinIds.h"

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

QString FinePath(const QString& path)
{
    QString fine = path;
    const int dot = fine.lastIndexOf(QLatin1Char('.'));
    fine.insert(dot < 0 ? fine.size() : dot, QStringLiteral("@2x"));
    return fine;
}

QImage LoadFine(const QString& path, const QSize& size)
{
    if (size.isEmpty())
        return QImage();
    QImage fine(FinePath(path));
    if (fine.size() != size * 2)
        return QImage();
    fine.setDevicePixelRatio(2.0);
    return fine;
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
    const QString path = QStringLiteral(":/cursor/%1.png").arg(skin::id::kHandCursor);
    QImage hand(path);
    if (hand.isNull())
        return QCursor(Qt::ArrowCursor);
    if (qApp->devicePixelRatio() > 1.0) {
        const QImage fine = LoadFine(path, hand.size());
        if (!fine.isNull())
            hand = fine;
    }
    // The tip of the index finger, in the small picture's pixels as QCursor takes it. Qt's
    // X11 back end hands the hot spot to the server unconverted, as a spot in the pixels
    // of the image it sends, so there it is given in the twin's pixels.
    QPoint hotSpot(10, 1);
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        hotSpot *= hand.devicePixelRatio();
    return QCursor(QPixmap::fromImage(hand), hotSpot.x(), hotSpot.y());
}

}  // namespace skin
