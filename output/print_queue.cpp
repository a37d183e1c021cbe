/*
 * Keeps the print queue's pages as numbered BMP files and changes the shared count and "Max
 * Format" through references, so every PrintQueue built on the same globals sees the same state.
 */
#include "output/print_queue.h"

#include "imaging/packed_dib.h"

#include <algorithm>
#include <utility>

namespace zv {

PrintQueue::PrintQueue(uint8_t& count, int32_t& max_format, QString folder)
    : count_(count), max_format_(max_format), folder_(std::move(folder))
{
}

QString PrintQueue::page_file(const QString& folder, int k)
{
    return folder + QStringLiteral("ztv_img") + QString::number(k) + QStringLiteral(".bmp");
}

int PrintQueue::next_page() const
{
    // With "Max Format" 4, a count of 2 gives page 3, and a count of 4 gives page 4 again, which
    // overwrites the last page.
    return count_ < max_format_ ? count_ + 1 : count_;
}

int PrintQueue::add(const QImage& picture, QString* why)
{
    if (picture.isNull()) {
        if (why)
            *why = QStringLiteral("There is no picture to store");
        return 0;
    }
    const int page = next_page();
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) {
        if (why)
            *why = QStringLiteral("Cannot Get Memory");
        return 0;
    }
    if (!write_bmp_file(page_file(page), rgb, why))
        return 0;
    // The count moves only after the file has been written, so a failed add leaves it as it was.
    count_ = uint8_t(page);
    return page;
}

void PrintQueue::drop_last()
{
    if (count_ > 0)
        --count_;
}

void PrintQueue::set_pictures_per_page(int32_t n)
{
    max_format_ = n;
}

QStringList PrintQueue::pages_to_print() const
{
    QStringList pages;
    // At most six pages, however large "Max Format" is; with "Max Format" 4 the list is
    // ztv_img1.bmp to ztv_img4.bmp.
    for (int k = 1; k <= std::min(max_format_, int32_t(kMaxPagePictures)); ++k)
        pages << page_file(k);
    return pages;
}

QString print_refusal(bool cine_playing, const PrintQueue& queue)
{
    if (cine_playing)
        return kStopCineFirst;
    if (!queue.ready_to_print())
        return kNotAllImagesStored;
    return {};
}

}  // namespace zv
