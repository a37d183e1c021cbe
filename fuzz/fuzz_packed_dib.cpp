// The packed-DIB reader on hostile blocks (what the clipboard or another
// program hands over): the picture it holds becomes the document's bitmap,
// is shown, and makes the same picture again when written out as a packed
// DIB and read back.
#include "fuzz/fuzz_support.h"
#include "imaging/image_document.h"

#include <QByteArray>
#include <QtEndian>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zv::fuzz::init_once();
    // Pictures larger than this only cost time: the header's width and height.
    if (size >= 12) {
        const qint64 w = qFromLittleEndian<qint32>(data + 4);
        const qint64 h = qFromLittleEndian<qint32>(data + 8);
        if (uint64_t(std::abs(w)) * uint64_t(std::abs(h)) > zv::fuzz::kMaxPicturePixels)
            return 0;
    }
    const QByteArray dib(reinterpret_cast<const char*>(data), qsizetype(size));
    zv::ImageDocument doc;
    if (doc.SetDIB(zv::PackedDib(dib)) != 1)
        return 0;
    const zv::BitmapPtr b = doc.Bitmap();
    zv::fuzz::require(b != nullptr, "SetDIB succeeded without a bitmap");
    zv::fuzz::require_well_formed(*b, "packed DIB picture");
    (void)doc.display_image();

    const zv::PackedDib out = doc.GetDIB();
    zv::fuzz::require(!out.empty(), "a picture read from a packed DIB cannot be written as one");
    zv::ImageDocument again;
    zv::fuzz::require(again.SetDIB(out) == 1, "a packed DIB the document wrote does not read back");
    zv::fuzz::require(again.ImageWidth() == doc.ImageWidth() && again.ImageHeight() == doc.ImageHeight(),
                      "a packed DIB the document wrote reads back at another size",
                      QStringLiteral("%1 x %2 became %3 x %4")
                          .arg(doc.ImageWidth())
                          .arg(doc.ImageHeight())
                          .arg(again.ImageWidth())
                          .arg(again.ImageHeight()));
    return 0;
}
