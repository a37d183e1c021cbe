#pragma once
// The pages of a picture file (TIFF, GIF ...), listed once without decoding
// any, then read one at a time when asked for, so that a file of thousands of
// pages costs the memory of a page or two and opens as fast as its list of
// pages can be read.
//
// Qt's readers differ: its TIFF reader walks the chain of directories from
// the start for every page, and its GIF reader only reads on, each frame drawn
// over the one before. So a TIFF page is read as the only page of a file
// whose header names its directory first, and a GIF frame from the last
// frame before it that shows the same whatever came before. And a reader
// that failed once may not be asked again (Qt's TIFF reader closes its file
// after a failed read, and reading on then crashes inside libtiff): a failed
// read drops its reader, and a page known not to decode is not read again.
#include "imaging/gif_frames.h"
#include "imaging/tiff_pages.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <set>

class QIODevice;
class QImageReader;

namespace zv {

// Pages listed at most: more than a viewer shows anyone, and it bounds the
// time a file's list of pages takes to read.
inline constexpr int kMaxPicturePages = 100000;

// The memory one page may take, decoded by Qt's reader or as the bitmap the
// viewer keeps of it: Qt's own allocation limit for a picture it reads
// (QImageReader::allocationLimit), which its readers hold to anyway, or
// kMaxPictureMegabytes while that limit is off.
inline constexpr int kMaxPictureMegabytes = 256;
int picture_megabytes_limit();

// Why a page was not read when memory ran short.
QString picture_memory_refusal();

// Why a page of this size, read by Qt in this format, is not read (its size
// against the limit); empty when it may be, or when its size is not known.
QString picture_size_refusal(QSize size, QImage::Format format);

// The pages a picture file lists: a TIFF's directories, a GIF's frames, and
// for any other format what its reader counts.
struct PictureList {
    enum class Kind { none, tiff, gif, other };
    QString path;
    Kind kind = Kind::none;
    int count = 0;
    TiffPages tiff;
    GifFrames gif;
};
std::shared_ptr<const PictureList> list_picture_pages(const QString& path, int max_pages = kMaxPicturePages);

class PicturePageReader {
public:
    explicit PicturePageReader(std::shared_ptr<const PictureList> list);
    ~PicturePageReader();
    PicturePageReader(const PicturePageReader&) = delete;
    PicturePageReader& operator=(const PicturePageReader&) = delete;

    int count() const { return list_->count; }

    // A read under way ends early, and reads nothing, once *stop is set
    // (from any thread): a GIF frame far from the frame before it that
    // covers the whole picture is read after all the frames between.
    void set_stop(const std::atomic<bool>* stop) { stop_ = stop; }

    // Page k (from 0); false when it does not decode. refusal, when given,
    // receives why a page was refused for its size or for want of memory
    // (empty for a page that is only damaged).
    bool read(int k, QImage* page, QString* refusal = nullptr);

private:
    bool read_listed_page(int k, QImage* page, QString* refusal);
    bool read_on(int k, QImage* page, QString* refusal);
    bool start_at(int first, QString* refusal);
    // Whether a page of this size may be read; refusal receives why not.
    static bool fits(QSize size, QImage::Format format, QString* refusal);
    // The first page a read of page k starts from: k itself where every page
    // stands alone.
    int reading_start(int k) const;
    bool known_broken(int k) const;

    std::shared_ptr<const PictureList> list_;
    std::unique_ptr<QIODevice> device_;
    std::unique_ptr<QImageReader> reader_;
    bool jumps_ = false;  // the reader goes straight to any page
    int next_ = 0;        // the page a forward reader reads next
    std::set<int> broken_;  // pages that did not decode
    const std::atomic<bool>* stop_ = nullptr;
};

// Reads the pages first .. first + count - 1 (count -1 for every listed page)
// in order, each given to `each`, and stops at the first that does not
// decode; returns the number read. refusal as for PicturePageReader::read.
int read_picture_pages(const QString& path, int first, int count, const std::function<void(int, QImage&)>& each,
                       QString* refusal = nullptr);

}  // namespace zv
