#include "catalogue/strip_pictures.h"

#include "system/file_identity.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <optional>

namespace zv {

namespace {

struct Kept {
    FileIdentity file;
    QImage picture;  // already scaled into the strip's square
};

QMutex& store_mutex()
{
    static QMutex m;
    return m;
}

QHash<QString, Kept>& store()
{
    static QHash<QString, Kept> kept;
    return kept;
}

// A picture file is read as the files the strip shows are: a 24-bit BMP
// becomes 32-bit RGB. The picture handed over is brought to the same format,
// so that it scales to the very pixels the file would give.
QImage as_read_from_file(const QImage& picture)
{
    if (picture.format() == QImage::Format_RGB888)
        return picture.convertToFormat(QImage::Format_RGB32);
    return picture;
}

}  // namespace

QImage strip_picture(const QImage& picture)
{
    if (picture.isNull())
        return {};
    return picture.scaled(kStripPictureSide, kStripPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage strip_picture_of_written(const QImage& written)
{
    return strip_picture(as_read_from_file(written));
}

void remember_strip_picture(const QString& path, const QImage& strip)
{
    if (strip.isNull())
        return;
    const std::optional<FileIdentity> file = file_identity(path);
    if (!file)
        return;
    Kept kept{*file, strip};
    const QMutexLocker lock(&store_mutex());
    QHash<QString, Kept>& pictures = store();
    if (pictures.size() >= kMostStripPictures && !pictures.contains(path))
        return;
    pictures.insert(path, std::move(kept));
}

QImage strip_picture_of_file(const QString& path)
{
    if (path.isEmpty())
        return {};
    if (const std::optional<FileIdentity> file = file_identity(path)) {
        const QMutexLocker lock(&store_mutex());
        const auto it = store().constFind(path);
        if (it != store().constEnd() && it->file == *file)
            return it->picture;
    }
    QImage picture;
    if (!picture.load(path))
        return {};
    return strip_picture(picture);
}

void forget_strip_pictures()
{
    const QMutexLocker lock(&store_mutex());
    store().clear();
}

}  // namespace zv
