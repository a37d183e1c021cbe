#pragma once
// The state of the four viewports, one record; per-viewport values are
// arrays of four indexed by the viewport number (the Tag of its image control).
#include "records/dicom_var.h"
#include "viewer/region_inset.h"

#include <QString>
#include <array>
#include <cstdint>

namespace zv {

// The viewports are numbered 0 to 3, the Tags of their image controls.
constexpr bool is_viewport_number(int n) { return n >= 0 && n <= 3; }

}  // namespace zv

struct Timage_forms {
    int32_t images_count = 0;     // viewports shown: 1, 2 or 4
    int32_t active_image = 0;     // the active viewport
    int32_t selection_mode = 0;   // 0 none, 1 single, 4 all
    std::array<uint8_t, 4> selected{};
    std::array<int32_t, 4> dicom_ww{};
    std::array<int32_t, 4> dicom_wl{};
    std::array<int32_t, 4> ww{};
    std::array<int32_t, 4> wl{};
    // Real numbers: a fractional slope or intercept must not be cut to an integer.
    std::array<double, 4> rescale_intercept{};
    std::array<int32_t, 4> brightness{};
    std::array<int32_t, 4> contrast{};
    std::array<int32_t, 4> gamma{};   // gamma x 100
    std::array<int32_t, 4> zoom{};    // percent
    std::array<QString, 16> orientation_labels;  // four letter strings a viewport
    std::array<std::array<double, 6>, 4> orientation_cosines{};
    // The slope that takes the samples as the viewport shows them to modality
    // values: the file's, times the decoder's shift of samples deeper than 16
    // bits. The one copy the window and the CT numbers read; the viewport's
    // record below keeps the file's slope as it was read.
    std::array<double, 4> rescale_slope{};
    std::array<uint8_t, 4> inverted{};
    std::array<QString, 4> modality;
    std::array<QString, 4> file_name;
    std::array<dicom_var, 4> dicom;
    std::array<double, 4> calibration_measured{};
    std::array<double, 4> calibration_value{};
    std::array<double, 4> last_measure{};
    std::array<uint8_t, 4> calibrated{};
    std::array<QString, 4> unit_text;
    std::array<QString, 4> unit_text2;
    std::array<QString, 4> ww_wl_text;
    std::array<QString, 4> zoom_text;
    std::array<int32_t, 4> series_index{};
    std::array<int32_t, 4> image_index{};
    // Each viewport's region inset (at most one a viewport).
    std::array<zv::RegionInset, 4> region;

    // Viewport n's zoom and the overlay text that tells it, always together:
    // the text shows the zoom the picture is painted at.
    void set_zoom(int n, int32_t percent)
    {
        zoom[size_t(n & 3)] = percent;
        zoom_text[size_t(n & 3)] = zoom_text_of(percent);
    }
    static QString zoom_text_of(int32_t percent) { return QStringLiteral("Zoom: %1 %").arg(percent); }

    // The overlay's text of the adjustment a right drag changes on the
    // picture: its window width and level when the picture takes a window
    // (window_stage.h), its brightness and contrast otherwise.
    static QString adjustment_text_of(bool takes_window, int32_t width, int32_t level, int32_t brightness,
                                      int32_t contrast)
    {
        return takes_window ? QStringLiteral("WW/WL: %1/%2").arg(width).arg(level)
                            : QStringLiteral("B/C: %1/%2").arg(brightness).arg(contrast);
    }
    // Viewport n's text, from the values it holds now.
    void tell_adjustment(int n, bool takes_window)
    {
        const size_t i = size_t(n & 3);
        ww_wl_text[i] = adjustment_text_of(takes_window, ww[i], wl[i], brightness[i], contrast[i]);
    }

    // The edges of a viewport's orientation letters, in the order they are kept.
    enum OrientationEdge : int { kEdgeRight = 0, kEdgeBottom = 1, kEdgeLeft = 2, kEdgeTop = 3 };
    QString& orientation_label(int n, OrientationEdge edge) { return orientation_labels[size_t((n & 3) * 4 + edge)]; }
    const QString& orientation_label(int n, OrientationEdge edge) const
    {
        return orientation_labels[size_t((n & 3) * 4 + edge)];
    }
    // Viewport n's four letters: right, bottom, left, top.
    std::array<QString, 4> orientation_letters(int n) const
    {
        return {orientation_label(n, kEdgeRight), orientation_label(n, kEdgeBottom), orientation_label(n, kEdgeLeft),
                orientation_label(n, kEdgeTop)};
    }
};
