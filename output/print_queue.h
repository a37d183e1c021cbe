#pragma once
// The print queue: the page pictures that "Add Image to Printer" stores one
// by one, each a 24-bit BMP file "ztv_img<k>.bmp" in the private temporary
// folder, counted by stored_images_count and laid out "Max Format" to a page
// by the report page and by film printing, which read the files back.
//
// The queue works on the two globals it is given (the count and "Max
// Format"), so the form and its tests share one set of rules.
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace zv {

// The most pictures a page takes ("Print 6 Images/Page").
inline constexpr int kMaxPagePictures = 6;

// The refusals of the exports, the queue and the two print actions.
inline const QString kStopCineFirst = QStringLiteral("Please Stop Cine Playing First");
inline const QString kNotAllImagesStored = QStringLiteral("Not all images are stored , please store more images");

class PrintQueue {
public:
    // count: stored_images_count; max_format: "Max Format"; folder: the
    // temporary folder, ending with "/".
    PrintQueue(uint8_t& count, int32_t& max_format, QString folder);

    // folder + "ztv_img" + k + ".bmp".
    static QString page_file(const QString& folder, int k);
    QString page_file(int k) const { return page_file(folder_, k); }

    int count() const { return count_; }
    int32_t max_format() const { return max_format_; }

    // The page the next add writes: a new one while fewer than "Max Format"
    // are stored, else the last one again.
    int next_page() const;

    // Stores the picture as the next page, converted to 24 bits. The file is
    // written under a temporary name and renamed at the end, and the count
    // moves only then: a failure leaves the count and whatever page file was
    // there as they were. Returns the page written, or 0 (why says what failed).
    int add(const QImage& picture, QString* why = nullptr);

    // Drops the last page from the count; its file stays and the next add
    // writes over it.
    void drop_last();

    // A page layout: "Max Format" := n. The count and the page files stay,
    // whatever sequence of layouts is chosen: a layout below the count
    // prints pages 1 to n, and a larger one again takes every picture kept.
    void set_pictures_per_page(int32_t n);

    // Printing takes pages 1 to "Max Format" once that many are stored.
    bool ready_to_print() const { return count_ >= max_format_; }
    QStringList pages_to_print() const;

    // After every print attempt that got past the refusals.
    void printed() { count_ = 0; }

private:
    uint8_t& count_;
    int32_t& max_format_;
    QString folder_;
};

// Why a print cannot start now (a cine plays, or fewer pages are stored
// than "Max Format"); empty when it can.
QString print_refusal(bool cine_playing, const PrintQueue& queue);

}  // namespace zv
