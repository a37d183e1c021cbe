#pragma once
// The report page: one A4 portrait page, 10 mm margins, of three bands 718
// units wide (a unit is 1/96 inch): the title band (logo, customer name and
// header, a framed line with the report name and the time of printing), the
// summary band with up to six pictures, and the page footer band (a rule,
// the customer footer and two identification lines). It paints itself on any
// QPainter device, scaling units to the device's resolution: the printer,
// the print preview, a PDF file.
#include "records/global_records.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>

class QPainter;
class QRectF;

namespace zv {

inline constexpr double kReportUnitsPerInch = 96.0;
inline constexpr double kReportMarginMm = 10.0;
inline constexpr int kReportBandWidth = 718;
inline constexpr int kTitleBandHeight = 171;
inline constexpr int kSummaryBandHeight = 834;
inline constexpr int kFooterBandHeight = 42;
// The title band's left edge on the page in units (10 mm at 96 per inch).
inline constexpr int kTitleBandPageLeft = 38;
inline constexpr int kImageBoxGap = 10;
inline constexpr int kDesignImageBoxSize = 105;
// Gap between the right-aligned identification lines and the band's edge.
inline constexpr int kFooterRightGap = 10;

// One picture box of the summary band, in units of the band.
struct ReportBox {
    QRect rect;
    bool enabled = false;
};
using ReportBoxes = std::array<ReportBox, 6>;

// The boxes as the page is designed: 105 x 105 each, side by side, all off.
ReportBoxes design_image_boxes();

// Places and sizes the boxes by "Max Format" in a band of the given size:
// every box first off; 1: one box filling the band; 2, 4, 6: 1 x 2, 2 x 2,
// 2 x 3 boxes (columns x rows, filled left to right, then down) with gaps of
// 10, sizes rounded halves to even; 0: none; any other value: the boxes keep
// their places and sizes, all off.
ReportBoxes Arrange_Images(int32_t max_format, const ReportBoxes& boxes = design_image_boxes(),
                           int band_width = kReportBandWidth, int band_height = kSummaryBandHeight);

// A text of the page. A zero width is a label sized to its text.
struct ReportLabel {
    QRect rect;
    QString text;
    QString face = QStringLiteral("Arial");
    double point_size = 10;
    bool bold = false;
    bool italic = false;
    QColor colour = Qt::black;
    bool transparent = true;  // else the back colour fills the label first
    QColor back = Qt::white;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool word_wrap = false;
    bool enabled = true;
};

// What the title and footer bands show, from the settings.
struct ReportSettings {
    _customer customer;
    _print_font print_font;
    QString report_title;
    bool print_title = true;  // "Print Title": the title band and the footer band
    bool view_footer = true;  // "View Korvantex Identification Footer"
};

class ReportPage {
public:
    ReportPage();

    // --- title band
    bool TitleBand1 = true;
    QImage customer_logo1;
    QRect customer_logo1_rect{8, 24, 100, 100};
    ReportLabel customer_name1;
    ReportLabel customer_header1;
    QRect QRShape1{0, 128, kReportBandWidth, 32};
    ReportLabel report_name;
    ReportLabel QRSysData1;
    QDateTime printed_at;
    // --- summary band
    std::array<QImage, 6> QRImage;
    ReportBoxes boxes = design_image_boxes();
    // --- page footer band
    bool PageFooterBand1 = true;
    QRect QRShape2{0, 0, 716, 4};
    ReportLabel customer_footer1;
    ReportLabel QRLabel1;
    ReportLabel QRLabel2;
    static constexpr int kShapePenWidth = 3;

    // The boxes by "Max Format" (see the free function).
    void Arrange_Images(int32_t max_format) { boxes = zv::Arrange_Images(max_format, boxes); }

    // Fills the title and footer bands before the page is painted: the logo
    // when its file exists (else the box stays empty), the customer's texts
    // and the print font (bold and italic only added), the shapes and the
    // identification lines to the band's width, the bands by "Print Title",
    // the identification lines by the footer setting.
    void QuickRep1BeforePrint(const ReportSettings& settings);

    // Paints the page in the device rectangle inside the margins, whose
    // resolution is dpi; one unit is dpi / 96 device pixels. The footer band
    // sits at the bottom of that rectangle.
    void paint(QPainter& painter, const QRectF& paint_rect, double dpi) const;

    // Width in units of a label sized to its text.
    static int text_width(const ReportLabel& label);
};

}  // namespace zv
