// Pages of a multi-page picture file (TIFF, GIF ...) played as frames. The
// pages are those the file lists, found without decoding any; each is read
// when asked for, so a file of thousands of pages holds no more than the
// pages the play control keeps.
#include "imaging/bitmap_io.h"
#include "imaging/picture_pages.h"
#include "media/frame_source.h"

#include <QImageReader>

#include <atomic>
#include <memory>
#include <new>

namespace zv {

namespace {

class PictureFrameSource : public FrameSource {
public:
    bool open(const QString& path, QString* error, QString* too_large)
    {
        list_ = list_picture_pages(path);
        if (list_->count == 0) {
            if (error)
                *error = QImageReader(path).errorString();
            return false;
        }
        // The first page stays at hand: it is the first asked for. Its
        // reader is let go: the pages after it are read on the thread that
        // decodes.
        QString refusal;
        {
            PicturePageReader first(list_);
            QImage page;
            if (first.read(0, &page, &refusal))
                keep(0, page, &refusal);
        }
        if (!cached_) {
            if (error)
                *error = refusal.isEmpty() ? QStringLiteral("no page of the picture decodes") : refusal;
            if (too_large)
                *too_large = refusal;
            return false;
        }
        return true;
    }
    int frame_count() const override { return list_->count; }
    void cancel() override { stopping_.store(true, std::memory_order_relaxed); }
    double frame_rate() const override { return kPictureFrameRate; }
    BitmapPtr frame(int k) override
    {
        if (k < 0 || k >= list_->count)
            return nullptr;
        if (k == cached_index_ && cached_)
            return cached_;
        if (!reader_) {
            reader_ = std::make_unique<PicturePageReader>(list_);
            reader_->set_stop(&stopping_);
        }
        QImage page;
        if (!reader_->read(k, &page))
            return nullptr;
        return keep(k, page);
    }

private:
    // The page as the viewer keeps it; null when memory runs short.
    BitmapPtr keep(int k, const QImage& img, QString* refusal = nullptr)
    {
        BitmapPtr b;
        try {
            b = std::make_shared<Bitmap>(bitmap_from_qimage(img));
        } catch (const std::bad_alloc&) {
            if (refusal)
                *refusal = picture_memory_refusal();
            return nullptr;
        }
        if (b->is_null())
            return nullptr;
        cached_index_ = k;
        cached_ = b;
        return b;
    }

    std::shared_ptr<const PictureList> list_;
    std::unique_ptr<PicturePageReader> reader_;
    std::atomic<bool> stopping_{false};
    int cached_index_ = -1;
    BitmapPtr cached_;
};

}  // namespace

std::unique_ptr<FrameSource> open_picture_frame_source(const QString& path, QString* error, QString* too_large)
{
    if (too_large)
        too_large->clear();
    auto source = std::make_unique<PictureFrameSource>();
    if (!source->open(path, error, too_large))
        return nullptr;
    return source;
}

}  // namespace zv
