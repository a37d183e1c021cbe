/*
 * Lays out and paints the report page in report units. Arrange_Images places up to six image boxes
 * in the summary band for a "Max Format". QuickRep1BeforePrint fills the title and footer labels
 * from the settings and must run before paint, so that the texts, positions and print time are
 * current. paint then maps each band's units to device pixels at the given resolution and draws
 * the title band, the enabled image boxes and the footer band.
 */
#include "output/report_page.h"

#include "imaging/tcolor.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QLocale>
#include <QPainter>
#include <QRectF>
#include <cmath>

namespace zv {

namespace {

const QColor kNavy(0, 0, 128);

// Rounds to the nearest integer, halves to even.
int round_even(double v)
{
    // std::nearbyint follows the current rounding mode, which by default rounds halves to even:
    // 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(v));
}

// A font colour of the settings; system colours (high byte set) print as
// window text, black.
QColor font_colour(int32_t c)
{
    return (uint32_t(c) & 0xFF000000u) != 0 ? QColor(Qt::black) : tcolor_to_qcolor(c);
}

QFont label_font(const ReportLabel& label)
{
    QFont f(label.face);
    f.setBold(label.bold);
    f.setItalic(label.italic);
    return f;
}

}  // namespace

ReportBoxes design_image_boxes()
{
    ReportBoxes boxes;
    // Six square boxes in one row, with a gap before each: box k starts at gap + k·(size + gap),
    // so box 1 starts at 2·gap + size.
    for (int k = 0; k < 6; ++k)
        boxes[size_t(k)].rect = QRect(kImageBoxGap + k * (kDesignImageBoxSize + kImageBoxGap), kImageBoxGap,
                                      kDesignImageBoxSize, kDesignImageBoxSize);
    return boxes;
}

ReportBoxes Arrange_Images(int32_t max_format, const ReportBoxes& design, int band_width, int band_height)
{
    // Every box starts disabled with the design's rect, so a value other than 1, 2, 4 or 6 keeps
    // the design's rects but paints no image.
    ReportBoxes boxes = design;
    for (ReportBox& b : boxes)
        b.enabled = false;
    int columns = 0;
    int rows = 0;
    switch (max_format) {
    case 1:
        boxes[0] = {QRect(0, 0, band_width, band_height), true};
        return boxes;
    case 2: columns = 1; rows = 2; break;
    case 4: columns = 2; rows = 2; break;
    case 6: columns = 2; rows = 3; break;
    default:
        return boxes;  // 0: none; other values keep the design
    }
    const int g = kImageBoxGap;
    // Each column gets an equal share of the width left after columns + 1 gaps; for 2 columns, w =
    // (band_width − 3·gap) / 2, with halves rounded to even.
    const int w = round_even(double(band_width - (columns + 1) * g) / columns);
    const int h = round_even(double(band_height - (rows + 1) * g) / rows);
    for (int k = 0; k < columns * rows; ++k) {
        // Boxes fill row by row: with 2 columns, k = 3 gives i = 1 and j = 1, the right box of the
        // second row.
        const int i = k % columns;
        const int j = k / columns;
        boxes[size_t(k)] = {QRect(g + i * (w + g), g + j * (h + g), w, h), true};
    }
    return boxes;
}

ReportPage::ReportPage()
{
    // Positions are report units within each label's band. A zero width and height, as for
    // report_name and the two identification lines, makes paint_label size the label to its text.
    customer_name1.rect = QRect(120, 23, 593, 73);
    customer_name1.point_size = 18;
    customer_name1.bold = true;
    customer_name1.colour = kNavy;
    customer_name1.alignment = Qt::AlignHCenter;
    customer_name1.word_wrap = true;

    customer_header1.rect = QRect(120, 104, 593, 20);
    customer_header1.point_size = 12;
    customer_header1.bold = true;
    customer_header1.alignment = Qt::AlignHCenter;

    report_name.rect = QRect(16, 136, 0, 0);
    report_name.point_size = 11;
    report_name.bold = true;
    report_name.transparent = false;
    report_name.back = Qt::white;

    QRSysData1.rect = QRect(520, 136, 184, 17);
    QRSysData1.point_size = 10;
    QRSysData1.alignment = Qt::AlignRight;

    customer_footer1.rect = QRect(0, 8, 470, 20);
    customer_footer1.point_size = 12;
    customer_footer1.bold = true;
    customer_footer1.colour = kNavy;
    customer_footer1.transparent = false;

    QRLabel1.rect = QRect(0, 8, 0, 0);
    QRLabel1.point_size = 8;
    QRLabel1.bold = true;
    QRLabel1.text = QStringLiteral("< Created with Korvantex DICOM Viewer >");

    QRLabel2.rect = QRect(0, 22, 0, 0);
    QRLabel2.point_size = 8;
    QRLabel2.text = QStringLiteral("www.korvantex.com");
}

int ReportPage::text_width(const ReportLabel& label)
{
    // Measured at a printer's resolution, where hinting no longer widens
    // small text, and scaled back to units.
    constexpr double kMeasureDpi = 1200.0;
    QFont f = label_font(label);
    // 8 points at 1200 dpi is 8·1200/72 = 133.3, so 133 pixels; the pixel size never drops below
    // 1.
    f.setPixelSize(std::max(1, qRound(label.point_size * kMeasureDpi / 72.0)));
    const double k = kMeasureDpi / kReportUnitsPerInch;
    // The advance is divided by device pixels per unit and rounded up, so the width never falls
    // short of the text.
    return int(std::ceil(QFontMetricsF(f).horizontalAdvance(label.text) / k));
}

void ReportPage::QuickRep1BeforePrint(const ReportSettings& s)
{
    // 1. The logo, when its file is there; without it the box stays empty.
    if (QFileInfo(s.customer.logo).isFile()) {
        QImageReader reader(s.customer.logo);
        customer_logo1 = reader.read();
        if (customer_logo1.isNull())
            qWarning("report page: logo %s: %s", qPrintable(s.customer.logo), qPrintable(reader.errorString()));
    }
    // 2. and 5. The name in the print font; bold and italic are only added.
    customer_name1.text = s.customer.name;
    customer_name1.colour = font_colour(s.print_font.color);
    if (s.print_font.size > 0)
        customer_name1.point_size = s.print_font.size;
    if (!s.print_font.name.isEmpty())
        customer_name1.face = s.print_font.name;
    // 3. The shapes reach the band's right edge less one unit.
    QRShape1.setWidth(kReportBandWidth - QRShape1.left() - 1);
    QRShape2.setWidth(kReportBandWidth - QRShape2.left() - 1);
    // 4. The identification lines end 10 units before the band's right edge.
    QRLabel1.rect.moveLeft(kReportBandWidth - text_width(QRLabel1) - kFooterRightGap);
    QRLabel2.rect.moveLeft(kReportBandWidth - text_width(QRLabel2) - kFooterRightGap);
    // These are OR-ed with the label's own bold and italic, so a print font without them cannot
    // clear the bold that the constructor set.
    customer_name1.bold = customer_name1.bold || s.print_font.bold;
    customer_name1.italic = customer_name1.italic || s.print_font.italic;
    // 6.-8.
    customer_header1.text = s.customer.header;
    customer_footer1.text = s.customer.footer;
    // One setting turns both the title band and the page footer band on or off.
    TitleBand1 = s.print_title;
    PageFooterBand1 = s.print_title;
    report_name.text = s.report_title;
    // 9. Name and header start at the title band's own offset on the page,
    // logo or not.
    customer_name1.rect.moveLeft(kTitleBandPageLeft);
    customer_header1.rect.moveLeft(kTitleBandPageLeft);
    // 10.
    QRLabel1.enabled = s.view_footer;
    QRLabel2.enabled = s.view_footer;

    // The time is taken at each call, so the page shows when it was prepared, in the locale's
    // short format.
    printed_at = QDateTime::currentDateTime();
    QRSysData1.text = QLocale().toString(printed_at, QLocale::ShortFormat);
}

namespace {

// Units of one band to device coordinates.
struct BandMap {
    QPointF origin;  // the band's top-left on the device
    double k;        // device pixels per unit

    // Units to pixels: a unit rect at (10, 20) with k = 3 starts 30 and 60 pixels from the band's
    // origin.
    QRectF rect(const QRectF& r) const
    {
        return QRectF(origin.x() + r.x() * k, origin.y() + r.y() * k, r.width() * k, r.height() * k);
    }
};

void paint_label(QPainter& p, const BandMap& m, const ReportLabel& label, double dpi)
{
    if (!label.enabled || label.text.isEmpty())
        return;
    QFont f = label_font(label);
    f.setPixelSize(std::max(1, qRound(label.point_size * dpi / 72.0)));
    p.setFont(f);
    QRectF r = m.rect(label.rect);
    // A zero-width rect means no fixed box: the rect takes the text's advance and line height as
    // measured on the painting device, rounded up.
    if (label.rect.width() == 0) {
        const QFontMetricsF fm(f, p.device());
        r.setSize(QSizeF(std::ceil(fm.horizontalAdvance(label.text)), std::ceil(fm.height())));
    }
    if (!label.transparent)
        p.fillRect(r, label.back);
    p.setPen(label.colour);
    int flags = int(label.alignment) | Qt::AlignTop;
    if (label.word_wrap)
        flags |= Qt::TextWordWrap;
    p.save();
    p.setClipRect(r);
    p.drawText(r, flags, label.text);
    p.restore();
}

// The picture as large as its box allows with its own proportions, centred.
QRectF fitted(const QSizeF& picture, const QRectF& box)
{
    const QSizeF s = picture.scaled(box.size(), Qt::KeepAspectRatio);
    // A 400×200 picture in a 100×100 box is drawn 100×50, 25 down from the box's top.
    return QRectF(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2, s.width(), s.height());
}

}  // namespace

void ReportPage::paint(QPainter& p, const QRectF& paint_rect, double dpi) const
{
    const double k = dpi / kReportUnitsPerInch;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPen pen(Qt::black);
    // The pen width is given in units, so it scales with the device's resolution.
    pen.setWidthF(kShapePenWidth * k);
    pen.setJoinStyle(Qt::MiterJoin);
    const double half_pen = kShapePenWidth / 2.0;

    double top = 0;
    if (TitleBand1) {
        const BandMap m{paint_rect.topLeft(), k};
        if (!customer_logo1.isNull())
            p.drawImage(m.rect(customer_logo1_rect), customer_logo1);
        paint_label(p, m, customer_name1, dpi);
        paint_label(p, m, customer_header1, dpi);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The rect is inset by half the pen on every side, so the whole stroke lies inside
        // QRShape1.
        p.drawRect(m.rect(QRectF(QRShape1).adjusted(half_pen, half_pen, -half_pen, -half_pen)));
        paint_label(p, m, report_name, dpi);
        paint_label(p, m, QRSysData1, dpi);
        top += kTitleBandHeight;
    }

    // The image boxes start below the title band when it is shown, and at the top of the page when
    // it is not.
    const BandMap summary{paint_rect.topLeft() + QPointF(0, top * k), k};
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (!boxes[i].enabled || QRImage[i].isNull())
            continue;
        const QRectF box = summary.rect(boxes[i].rect);
        p.drawImage(fitted(QRImage[i].size(), box), QRImage[i]);
    }

    if (PageFooterBand1) {
        // The footer band sits against the bottom of the paint rect: its top is the page height in
        // units less the band's height.
        const double footer_top = paint_rect.height() / k - kFooterBandHeight;
        const BandMap m{paint_rect.topLeft() + QPointF(0, footer_top * k), k};
        p.setPen(pen);
        const double y = QRShape2.top() + QRShape2.height() / 2.0;
        p.drawLine(m.rect(QRectF(QRShape2.left(), y, QRShape2.width(), 0)).topLeft(),
                   m.rect(QRectF(QRShape2.left(), y, QRShape2.width(), 0)).topRight());
        paint_label(p, m, customer_footer1, dpi);
        paint_label(p, m, QRLabel1, dpi);
        paint_label(p, m, QRLabel2, dpi);
    }
    p.restore();
}

}  // namespace zv
