// Pages of a multi-page picture file (TIFF, GIF ...) played as frames. The
// pages are counted as the picture loader counts them, up to the first that
// does not decode, and read one at a time when asked for.
#include "imaging/bitmap_io.h"
#include "imaging/picture_pages.h"
#include "media/frame_source.h"

#include <QFileInfo>
#include <QImageReader>

#include <memory>

namespace zv {

namespace {

class PictureFrameSource : public FrameSource {
public:
    bool open(const QString& path, QString* error)
    {
        QImageReader probe(path);
        if (!QFileInfo(path).isFile() || !probe.canRead()) {
            if (error)
                *error = probe.errorString();
            return false;
        }
        path_ = path;
        // The first page stays at hand: it is the first asked for.
        count_ = count_picture_pages(path, kMaxPicturePages, [this](int k, const QImage& page) {
            if (k == 0)
                keep(0, page);
        });
        if (count_ == 0) {
            if (error)
                *error = QStringLiteral("no page of the picture decodes");
            return false;
        }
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
        if (!reader_)
            reader_ = std::make_unique<PicturePageReader>(path_);
        QImage img;
        if (!reader_->read(k, &img))
            return nullptr;
        return keep(k, img);
    }

private:
    BitmapPtr keep(int k, const QImage& img)
    {
        auto b = std::make_shared<Bitmap>(bitmap_from_qimage(img));
        if (b->is_null())
            return nullptr;
        cached_index_ = k;
        cached_ = b;
        return b;
    }

    QString path_;
    int count_ = 0;
    std::unique_ptr<PicturePageReader> reader_;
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
