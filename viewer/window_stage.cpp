#include "viewer/window_stage.h"

#include "imaging/image_document.h"
#include "system/exception_log.h"

#include <QtGlobal>
#include <exception>

namespace zv {

bool takes_window(const ImageDocument& doc)
{
    return doc.Bitmap() && takes_window(doc.ImageBitDepth(), doc.GrayScaleKind() != 0);
}

WindowEnds WindowStage::ends() const
{
    const int offset = level_offset();
    return window_ends(width, level, intercept, slope, offset != 0, offset, highest_index);
}

LevelTable WindowStage::table(QRgb low, QRgb high) const
{
    const WindowEnds e = ends();
    if (!e.apply)
        return {};
    return level_ramp_table(table_bits, e.lo >> low_bit, e.hi >> low_bit, low, high);
}

WindowStage window_stage(const ModalityValues& values, int32_t width, int32_t level)
{
    WindowStage s;
    s.width = width;
    s.level = level;
    s.intercept = values.intercept;
    s.slope = values.slope;
    s.is_signed = values.is_signed;
    s.bits_stored = values.bits;
    s.table_bits = s.bits_stored;
    s.low_bit = 0;
    return s;
}

WindowStage window_stage(const Bitmap& picture, int32_t width, int32_t level, double intercept, double slope)
{
    return window_stage(modality_values(picture, slope, intercept), width, level);
}

bool apply_document_window(ImageDocument& doc, int32_t width, int32_t level, double intercept, double slope,
                           int32_t low_colour, int32_t high_colour)
{
    if (!takes_window(doc))
        return false;
    const BitmapPtr b = doc.Bitmap();
    const int depth = doc.ImageBitDepth();
    int min_val = 0, max_val = 0;
    doc.GetMinMaxVal(min_val, max_val);
    doc.SetLevelLowBit(0);
    doc.SetLevelHighBit(depth - 1);
    // The signed shift and the bits are those of the picture shown, as its
    // level table is indexed: neither the file read last nor a header whose
    // Bits Stored the decoded samples did not keep. The table covers all of
    // the picture's bits.
    WindowStage stage = window_stage(*b, width, level, intercept, slope);
    stage.low_bit = 0;
    stage.table_bits = depth;
    stage.highest_index = max_val;
    const WindowEnds ends = stage.ends();
    if (!ends.apply)
        return false;  // an all-black picture keeps the table it has
    try {
        // The document fills its table in place from the window's ends with
        // the ramp of stage.table(), without copying 2^16 entries over.
        doc.FillLevelRamp(low_colour, high_colour, ends.lo, ends.hi);
        doc.ApplyLevelLUT();
    } catch (const std::exception& e) {
        // A table that cannot be built leaves the display as it was.
        qWarning("window/level table not applied: %s", e.what());
    } catch (...) {
        log_caught("window_stage: apply_document_window");
    }
    return true;
}

}  // namespace zv
