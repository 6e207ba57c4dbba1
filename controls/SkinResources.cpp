#include "controls/SkinResources.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QPixmap>

#include <memory>

#include "controls/SkinIds.h"

// Outside any namespace, as the resource initialiser requires. Referencing it here also
// keeps the linker from dropping the resource object out of the static library.
static void InitSkinResourceData()
{
    Q_INIT_RESOURCE(skin);
}

namespace skin {
namespace {

struct PictureCache {
    QMutex mutex;
    QHash<QString, QImage> pictures;
    QHash<QString, QSize> sizes;
    QStringList decoded;
};

PictureCache& Cache()
{
    static PictureCache cache;
    return cache;
}

// Every skin picture is a PNG. Saying so up front keeps the reader from asking each image
// plugin (GIF, ICO, JPEG, ...) whether it knows the file, which loads them all.
// Null when there is no such picture.
std::unique_ptr<QImageReader> PngReader(const QString& path)
{
    if (!QFile::exists(path))
        return nullptr;
    auto reader = std::make_unique<QImageReader>(path, QByteArrayLiteral("png"));
    reader->setAutoDetectImageFormat(false);
    return reader;
}

}  // namespace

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
    const QString finePath = FinePath(path);
    // The header tells a twin that would not line up before anything is decoded.
    if (PictureSize(finePath) != size * 2)
        return QImage();
    QImage fine = Picture(finePath);
    if (fine.size() != size * 2)
        return QImage();
    fine.setDevicePixelRatio(2.0);
    return fine;
}

QImage Picture(const QString& path)
{
    InitSkinResources();
    PictureCache& cache = Cache();
    QMutexLocker lock(&cache.mutex);
    if (auto found = cache.pictures.constFind(path); found != cache.pictures.constEnd())
        return *found;
    const auto reader = PngReader(path);
    QImage image = reader ? reader->read().convertToFormat(QImage::Format_ARGB32) : QImage();
    // Set while this is the only reference: later callers get it without a copy.
    if (!image.isNull())
        image.setDevicePixelRatio(path.contains(QStringLiteral("@2x.")) ? 2.0 : 1.0);
    cache.pictures.insert(path, image);
    cache.sizes.insert(path, image.size());
    cache.decoded.append(path);
    return image;
}

QSize PictureSize(const QString& path)
{
    InitSkinResources();
    PictureCache& cache = Cache();
    QMutexLocker lock(&cache.mutex);
    if (auto found = cache.sizes.constFind(path); found != cache.sizes.constEnd())
        return *found;
    const auto reader = PngReader(path);
    const QSize size = reader && reader->canRead() ? reader->size() : QSize();
    cache.sizes.insert(path, size);
    return size;
}

QStringList DecodedPictures()
{
    PictureCache& cache = Cache();
    QMutexLocker lock(&cache.mutex);
    return cache.decoded;
}

QIcon AppIcon()
{
    InitSkinResources();
    // The window system is handed every size the icon holds. Larger sizes only serve
    // launchers, which read the installed icon instead.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        if (size > 64 * ratio)
            continue;
        const QImage picture = Picture(QStringLiteral(":/icon/128-%1.png").arg(size));
        if (!picture.isNull())
            icon.addPixmap(QPixmap::fromImage(picture));
    }
    return icon;
}

QCursor HandCursor()
{
    InitSkinResources();
    const QString path = QStringLiteral(":/cursor/%1.png").arg(skin::id::kHandCursor);
    QImage hand = Picture(path);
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
