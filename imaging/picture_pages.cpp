#include "imaging/picture_pages.h"

#include "imaging/spliced_file.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixelFormat>

#include <algorithm>
#include <cmath>
#include <new>

namespace zv {

namespace {

constexpr int64_t kMegabyte = int64_t(1) << 20;

bool is_grey_format(QImage::Format format)
{
    return format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16;
}

// Bytes a page takes as the viewer keeps it: a sample of grey, or three
// bytes of colour; a palette picture may be colour until it is decoded.
int64_t kept_bytes(int64_t pixels, QImage::Format format)
{
    if (format == QImage::Format_Grayscale16)
        return pixels * 2;
    return pixels * (is_grey_format(format) ? 1 : 3);
}

// The format a reader names for its page. Qt's JPEG reader names whatever
// its memory held when the file's header does not read; that is no format.
QImage::Format reader_format(QImageReader& reader)
{
    const int format = int(reader.imageFormat());
    return format > QImage::Format_Invalid && format < QImage::NImageFormats ? QImage::Format(format)
                                                                             : QImage::Format_Invalid;
}

std::unique_ptr<QIODevice> open_spliced(const QString& path, const QByteArray& head, qint64 from)
{
    auto device = std::make_unique<SplicedFile>(path, head, from);
    if (!device->open(QIODevice::ReadOnly))
        return nullptr;
    return device;
}


}  // namespace

QString picture_memory_refusal()
{
    return QStringLiteral("There is not enough memory to load the picture");
}

int picture_megabytes_limit()
{
    const int qt_limit = QImageReader::allocationLimit();
    return qt_limit > 0 ? qt_limit : kMaxPictureMegabytes;
}

QString picture_size_refusal(QSize size, QImage::Format format)
{
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    const int64_t pixels = int64_t(size.width()) * int64_t(size.height());
    const int bits = format == QImage::Format_Invalid ? 32 : std::max(1, int(QImage::toPixelFormat(format).bitsPerPixel()));
    const int64_t bytes = std::max((pixels * bits + 7) / 8, kept_bytes(pixels, format));
    const int64_t limit_mb = picture_megabytes_limit();
    if (bytes <= limit_mb * kMegabyte)
        return {};
    return QStringLiteral("The picture is too large to load: %1 x %2 pixels take %3 MB, more than the %4 MB a "
                          "picture may take")
        .arg(size.width())
        .arg(size.height())
        .arg((bytes + kMegabyte - 1) / kMegabyte)
        .arg(limit_mb);
}

std::shared_ptr<const PictureList> list_picture_pages(const QString& path, int max_pages)
{
    auto list = std::make_shared<PictureList>();
    list->path = path;
    QFile file(path);
    if (max_pages <= 0 || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return list;
    const QByteArray first_bytes = file.read(16);
    file.close();
    if (is_tiff_header(first_bytes)) {
        list->kind = PictureList::Kind::tiff;
        list->tiff = walk_tiff_pages(path, max_pages);
        list->count = int(list->tiff.directories.size());
    } else if (is_gif_header(first_bytes)) {
        list->kind = PictureList::Kind::gif;
        list->gif = scan_gif_frames(path, max_pages);
        list->count = int(list->gif.frames.size());
    } else {
        QImageReader reader(path);
        if (reader.canRead()) {
            list->kind = PictureList::Kind::other;
            // A reader that cannot count its pages has the one it can read.
            list->count = std::clamp(reader.imageCount(), 1, max_pages);
        }
    }
    return list;
}

PicturePageReader::PicturePageReader(std::shared_ptr<const PictureList> list) : list_(std::move(list))
{
    if (!list_)
        list_ = std::make_shared<PictureList>();
}

PicturePageReader::~PicturePageReader() = default;

int PicturePageReader::reading_start(int k) const
{
    switch (list_->kind) {
    case PictureList::Kind::tiff:
        return k;
    case PictureList::Kind::gif:
        return gif_key_frame_before(list_->gif, k);
    default:
        return jumps_ ? k : 0;
    }
}

// A page is out of reach when it, or a page read on the way to it, did not decode.
bool PicturePageReader::known_broken(int k) const
{
    const auto after = broken_.upper_bound(k);
    return after != broken_.begin() && *std::prev(after) >= reading_start(k);
}

bool PicturePageReader::read(int k, QImage* page, QString* refusal)
{
    *page = QImage();
    if (refusal)
        refusal->clear();
    if (k < 0 || k >= count() || known_broken(k))
        return false;
    bool ok = false;
    try {
        ok = read_listed_page(k, page, refusal);
    } catch (const std::bad_alloc&) {
        if (refusal)
            *refusal = picture_memory_refusal();
    }
    if (!ok) {
        // The reader may have closed itself: the next read starts afresh.
        reader_.reset();
        device_.reset();
        *page = QImage();
    }
    return ok;
}

bool PicturePageReader::read_listed_page(int k, QImage* page, QString* refusal)
{
    if (list_->kind != PictureList::Kind::tiff)
        return read_on(k, page, refusal);
    // Each page on its own, as the first of a file that starts with it.
    reader_.reset();
    device_ = open_spliced(list_->path, tiff_header_for_page(list_->tiff, k), list_->tiff.header.size());
    if (!device_)
        return false;
    reader_ = std::make_unique<QImageReader>(device_.get(), QByteArrayLiteral("tiff"));
    reader_->setAutoTransform(false);
    if (!fits(reader_->size(), reader_format(*reader_), refusal))
        return false;
    if (!reader_->read(page) || page->isNull()) {
        broken_.insert(k);
        return false;
    }
    return true;
}

bool PicturePageReader::start_at(int first, QString* refusal)
{
    reader_.reset();
    device_.reset();
    if (list_->kind == PictureList::Kind::gif) {
        const GifFrames& gif = list_->gif;
        device_ = open_spliced(list_->path, gif.head, gif.frames[size_t(first)].start);
        if (!device_)
            return false;
        reader_ = std::make_unique<QImageReader>(device_.get(), QByteArrayLiteral("gif"));
        jumps_ = false;
        // Qt draws every frame on a canvas of the picture's size, of 32-bit
        // pixels. Asking its reader the size would scan the whole file.
        if (!fits(QSize(gif.width, gif.height), QImage::Format_ARGB32, refusal))
            return false;
    } else {
        reader_ = std::make_unique<QImageReader>(list_->path);
        // Qt's readers that jump between pages do so only once they have counted them.
        (void)reader_->imageCount();
        jumps_ = reader_->jumpToImage(0);
        first = 0;
    }
    reader_->setAutoTransform(false);
    next_ = first;
    return true;
}

bool PicturePageReader::fits(QSize size, QImage::Format format, QString* refusal)
{
    const QString why = picture_size_refusal(size, format);
    if (!why.isEmpty() && refusal)
        *refusal = why;
    return why.isEmpty();
}

bool PicturePageReader::read_on(int k, QImage* page, QString* refusal)
{
    const int start = reading_start(k);
    // Reading on from where the reader stands, unless a later start is nearer.
    if (!reader_ || (!jumps_ && (k < next_ || start > next_))) {
        if (!start_at(start, refusal))
            return false;
    }
    // Other formats tell each page's size before it is read.
    if (list_->kind != PictureList::Kind::gif) {
        if (jumps_ && !reader_->jumpToImage(k))
            return false;
        if (jumps_)
            next_ = k;
        if (!fits(reader_->size(), reader_format(*reader_), refusal))
            return false;
    }
    // A forward reader reads and passes over the pages before k.
    while (next_ <= k) {
        if (stop_ && stop_->load(std::memory_order_relaxed))
            return false;
        QImage read;
        if (!reader_->read(&read) || read.isNull()) {
            broken_.insert(next_);
            return false;
        }
        if (next_ == k)
            *page = std::move(read);
        ++next_;
    }
    return true;
}

int read_picture_pages(const QString& path, int first, int count, const std::function<void(int, QImage&)>& each,
                       QString* refusal)
{
    first = std::max(first, 0);
    const int wanted = count < 0 ? kMaxPicturePages : count;
    if (refusal)
        refusal->clear();
    if (wanted <= 0)
        return 0;
    PicturePageReader pages(list_picture_pages(path, int(std::min<int64_t>(int64_t(first) + wanted, kMaxPicturePages))));
    int read = 0;
    QImage page;
    for (int k = first; k < pages.count() && read < wanted; ++k) {
        if (!pages.read(k, &page, refusal))
            break;
        each(k, page);
        ++read;
    }
    return read;
}

}  // namespace zv
