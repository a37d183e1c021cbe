#pragma once
// The pages of a multi-page picture file (TIFF, GIF ...), read one at a time.
// Qt's readers differ: a TIFF reader jumps to any page once it has counted
// them; a GIF reader only reads on, each page built on the one before. And a
// reader that failed once may not be asked again: Qt's TIFF reader closes its
// file after a failed read, and reading the same page again then crashes
// inside libtiff. The picture loader and the play control both count and read
// pages here, so a file shows the same pages whichever way it is opened.
#include <QImage>
#include <QString>

#include <functional>
#include <memory>

class QImageReader;

namespace zv {

class PicturePageReader {
public:
    explicit PicturePageReader(const QString& path);
    ~PicturePageReader();
    PicturePageReader(const PicturePageReader&) = delete;
    PicturePageReader& operator=(const PicturePageReader&) = delete;

    // Page k (from 0); false when it does not decode. A failed read drops the
    // reader: the next read starts a new one.
    bool read(int k, QImage* page);

private:
    void restart();
    bool read_next(QImage* page);

    QString path_;
    std::unique_ptr<QImageReader> reader_;
    bool jumps_ = false;  // the reader goes straight to any page
    int next_ = 0;        // the page a forward reader reads next
};

// The pages of the file that can be shown: those read in order from the
// first up to the first that does not decode (0 when none does). `each`,
// when given, receives every page counted. Stops after max_pages.
inline constexpr int kMaxPicturePages = 100000;
int count_picture_pages(const QString& path, int max_pages = kMaxPicturePages,
                        const std::function<void(int, const QImage&)>& each = {});

}  // namespace zv
