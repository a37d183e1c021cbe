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

}  // namespace zv
