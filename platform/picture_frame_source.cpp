// Pages of a multi-page picture file (TIFF, GIF ...) played as frames.
#include "platform/bitmap_io.h"
#include "platform/frame_source.h"

#include <QImageReader>

namespace zv {

namespace {

class PictureFrameSource : public FrameSource {
public:
    bool open(const QString& path, QString* error)
    {
        QImageReader reader(path);
        if (!reader.canRead()) {
            if (error)
                *error = reader.errorString();
            return false;
        }
        path_ = path;
        count_ = std::max(1, reader.imageCount());
        return true;
    }
    int frame_count() const override { return count_; }
    double frame_rate() const override { return 0.0; }
    BitmapPtr frame(int k) override
    {
        if (k < 0 || k >= count_)
            return nullptr;
        if (k == cached_index_ && cached_)
            return cached_;
        BitmapList pages;
        if (load_picture_file(path_, k, 1, pages) != 1 || pages.empty())
            return nullptr;
        cached_index_ = k;
        cached_ = pages.front();
        return cached_;
    }

private:
    QString path_;
    int count_ = 0;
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
