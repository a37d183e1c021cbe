#include "viewer/window_stage.h"

#include "imaging/image_document.h"
#include "imaging/tcolor.h"
#include "system/exception_log.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace zv {

bool takes_window(const ImageDocument& doc)
{
    return doc.Bitmap() && takes_window(doc.ImageBitDepth(), doc.GrayScaleKind() != 0);
}

namespace {

// Ends this far out lie beyond every table by far and keep every sum finite.
constexpr double kFarIndex = 1e12;

double held(double index)
{
    return index == index ? std::clamp(index, -kFarIndex, kFarIndex) : 0.0;
}

}  // namespace

WindowRamp window_ramp(int32_t width, int32_t level, double intercept, double slope, int level_offset, QRgb low,
                       QRgb high)
{
    const double w = std::max(std::abs(double(width)), 1.0);
    const double centre = double(level) - 0.5;
    const double first = centre - (w - 1.0) / 2.0;  // at or below: the start colour
    const double last = centre + (w - 1.0) / 2.0;   // above: the end colour
    const double m = usable_slope(slope);
    const double b = std::isfinite(intercept) ? intercept : 0.0;
    const auto index_of = [&](double value) { return held((value - b) / m + level_offset); };
    if (m > 0.0)
        return {low, high, index_of(first), index_of(last)};
    // With a negative slope the value falls as the index rises: the end
    // colour shows below the index of `last`, the start colour from the index
    // of `first` on. The ramp is laid the other way round, each end moved the
    // least step below its index, so that an index right on an end keeps the
    // colour the function gives it.
    const double lowest = -std::numeric_limits<double>::infinity();
    return {high, low, std::nextafter(index_of(last), lowest), std::nextafter(index_of(first), lowest)};
}

WindowRamp WindowStage::ramp(QRgb low, QRgb high) const
{
    WindowRamp r = window_ramp(width, level, intercept, slope, level_offset(), low, high);
    // An entry of the table serves the 2^low_bit level indexes from entry << low_bit on.
    r.from = std::ldexp(r.from, -low_bit);
    r.to = std::ldexp(r.to, -low_bit);
    return r;
}

LevelTable WindowStage::table(QRgb low, QRgb high) const
{
    LevelTable table(size_t(1) << std::clamp(table_bits, 1, 16));
    fill_window_ramp(table, ramp(low, high));
    return table;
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
    const int depth = doc.ImageBitDepth();
    doc.SetLevelLowBit(0);
    doc.SetLevelHighBit(depth - 1);
    // The signed shift and the bits are those of the picture shown, as its
    // level table is indexed: neither the file read last nor a header whose
    // Bits Stored the decoded samples did not keep. The table covers all of
    // the picture's bits.
    WindowStage stage = window_stage(*doc.Bitmap(), width, level, intercept, slope);
    stage.low_bit = 0;
    stage.table_bits = depth;
    try {
        // The document fills its table in place with the ramp of
        // stage.table(), without copying 2^16 entries over.
        doc.fill_window_ramp(stage.ramp(tcolor_to_qrgb(low_colour), tcolor_to_qrgb(high_colour)));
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
