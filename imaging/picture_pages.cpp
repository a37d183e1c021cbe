#include "imaging/picture_pages.h"

#include <QFileInfo>
#include <QImageReader>

namespace zv {

PicturePageReader::PicturePageReader(const QString& path) : path_(path) {}

PicturePageReader::~PicturePageReader() = default;

void PicturePageReader::restart()
{
    reader_ = std::make_unique<QImageReader>(path_);
    reader_->setAutoTransform(false);
    // Qt's TIFF reader jumps between pages only once it has counted them.
    (void)reader_->imageCount();
    jumps_ = reader_->jumpToImage(0);
    next_ = 0;
}

bool PicturePageReader::read_next(QImage* page)
{
    if (jumps_ && !reader_->jumpToImage(next_))
        return false;
    if (!reader_->read(page) || page->isNull())
        return false;
    ++next_;
    return true;
}

bool PicturePageReader::read(int k, QImage* page)
{
    if (k < 0 || !QFileInfo(path_).isFile())
        return false;
    if (!reader_ || (!jumps_ && k < next_))
        restart();
    if (jumps_)
        next_ = k;
    // A forward reader reads and passes over the pages before k.
    bool ok = true;
    while (ok && next_ < k) {
        QImage skipped;
        ok = read_next(&skipped);
    }
    ok = ok && read_next(page);
    if (!ok) {
        // The reader may have closed itself: the next read starts afresh.
        reader_.reset();
        *page = QImage();
    }
    return ok;
}

int count_picture_pages(const QString& path, int max_pages, const std::function<void(int, const QImage&)>& each)
{
    PicturePageReader pages(path);
    int count = 0;
    QImage page;
    while (count < max_pages && pages.read(count, &page)) {
        if (each)
            each(count, page);
        ++count;
    }
    return count;
}

}  // namespace zv
