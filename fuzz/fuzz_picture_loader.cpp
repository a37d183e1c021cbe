// The picture loader on hostile files: the pages of a picture file (any
// format Qt's readers know, told apart by content) into an image document at
// its own depth or converted to 8 or 24 bits, then shown and copied out as a
// packed DIB.
#include "fuzz/fuzz_support.h"
#include "imaging/image_document.h"

#include <QImageReader>

#include <cstdlib>

namespace {

constexpr int kMaxPages = 4;
// What Qt's readers may take for one page: a page of kMaxPicturePixels at
// four bytes a pixel fits. A page larger than its file declares (a GIF's
// frame reaching beyond its picture, which Qt's reader grows to hold it) is
// refused by the reader, as the viewer refuses pages beyond its own limit.
constexpr int kPictureAllocationLimitMb = 1;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool setup = [] {
        zv::fuzz::init_once();
        QImageReader::setAllocationLimit(kPictureAllocationLimitMb);
        return true;
    }();
    (void)setup;
    const QString path = zv::fuzz::write_input(zv::fuzz::scratch_folder(), QStringLiteral("picture"), data, size);
    {
        // Pictures larger than this only cost time (Qt refuses beyond its own
        // allocation limit anyway). A top-down BMP reports a negative height.
        QImageReader probe(path);
        const QSize s = probe.size();
        if (uint64_t(std::abs(qint64(s.width()))) * uint64_t(std::abs(qint64(s.height())))
            > zv::fuzz::kMaxPicturePixels)
            return 0;
    }
    // The depth the viewer asks for: its own, 8-bit grey or 24-bit colour.
    static constexpr int kBits[] = {0, 8, 24};
    zv::ImageDocument doc;
    if (doc.Load(path, kBits[size % 3], 0, kMaxPages) != 1)
        return 0;
    zv::fuzz::require(!doc.BitmapList().empty() && int(doc.BitmapList().size()) <= kMaxPages,
                      "a load gave another number of pages than asked",
                      QString::number(doc.BitmapList().size()));
    for (const zv::BitmapPtr& b : doc.BitmapList()) {
        zv::fuzz::require(b != nullptr, "a loaded page without a bitmap");
        zv::fuzz::require_well_formed(*b, "loaded page");
        // A GIF's frame may reach beyond the picture its header declares
        // (Qt's reader grows the picture to it): pages larger than the probe
        // lets through only cost time in the pixel work below.
        if (uint64_t(b->width) * uint64_t(b->height) > zv::fuzz::kMaxPicturePixels)
            return 0;
    }
    for (int k = 0; k < int(doc.BitmapList().size()); ++k) {
        doc.SetBitmapListIndex(k);
        (void)doc.display_image();
    }
    int lo = 0, hi = 0;
    doc.GetMinMaxVal(lo, hi);
    (void)doc.GetDIB();
    return 0;
}
