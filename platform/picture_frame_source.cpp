// Pages of a multi-page picture file (TIFF, GIF ...) played as frames, read
// one at a time when asked for: a reader that can jump (TIFF) goes straight
// to the page; one that reads only forward (GIF, whose pages build on each
// other) reads on, or from the first page again when asked for an earlier one.
#include "platform/bitmap_io.h"
#include "platform/frame_source.h"

#include <QFileInfo>
#include <QImageReader>

#include <memory>

namespace zv {

namespace {

class PictureFrameSource : public FrameSource {
public:
    bool open(const QString& path, QString* error)
    {
        QImageReader reader(path);
        if (!QFileInfo(path).isFile() || !reader.canRead()) {
            if (error)
                *error = reader.errorString();
            return false;
        }
        path_ = path;
        count_ = std::max(1, reader.imageCount());
        return true;
    }
    int frame_count() const override { return count_; }
    double frame_rate() const override { return kPictureFrameRate; }
    BitmapPtr frame(int k) override
    {
        if (k < 0 || k >= count_)
            return nullptr;
        if (k == cached_index_ && cached_)
            return cached_;
        // The reader is made on the thread that decodes, at the first page asked for.
        if (!reader_ || (!jumps_ && k < next_))
            restart();
        if (jumps_)
            next_ = k;
        // Forward only: read and pass over the pages before k.
        for (int guard = 0; next_ < k && guard < count_; ++guard) {
            QImage skipped;
            if (!read_next(&skipped))
                return nullptr;
        }
        QImage img;
        if (next_ != k || !read_next(&img))
            return nullptr;
        auto b = std::make_shared<Bitmap>(bitmap_from_qimage(img));
        if (b->is_null())
            return nullptr;
        cached_index_ = k;
        cached_ = b;
        return b;
    }

private:
    void restart()
    {
        reader_ = std::make_unique<QImageReader>(path_);
        reader_->setAutoTransform(false);
        jumps_ = reader_->jumpToImage(0);
        next_ = 0;
    }

    // Reads page next_; a forward reader moves on by itself.
    bool read_next(QImage* img)
    {
        if (jumps_ && !reader_->jumpToImage(next_))
            return false;
        if (!reader_->read(img) || img->isNull())
            return false;
        ++next_;
        return true;
    }

    QString path_;
    int count_ = 0;
    std::unique_ptr<QImageReader> reader_;
    bool jumps_ = false;  // the reader goes straight to any page
    int next_ = 0;        // the page the reader reads next
    int cached_index_ = -1;
    BitmapPtr cached_;
};

}  // namespace

std::unique_ptr<FrameSource> open_picture_frame_source(const QString& path, QString* error)
{
    auto source = std::make_unique<PictureFrameSource>();
    if (!source->open(path, error))
        return nullptr;
    return source;
}

}  // namespace zv
