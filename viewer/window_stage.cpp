#include "viewer/window_stage.h"

namespace zv {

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

WindowStage window_stage(const Bitmap& picture, int32_t width, int32_t level, double intercept, double slope)
{
    WindowStage s;
    s.width = width;
    s.level = level;
    s.intercept = intercept;
    s.slope = slope;
    s.is_signed = has_signed_samples(picture);
    s.bits_stored = level_bits(picture);
    s.table_bits = s.bits_stored;
    s.low_bit = 0;
    return s;
}

}  // namespace zv
