/*
 * Sets a printer to A4 portrait with 10 mm margins and paints one report page on it, on the
 * default printer or in the print preview. Both print and preview call set_up before print_on,
 * which paints the page in a rectangle the size of the area inside the margins. The default
 * printer name comes from a replaceable function; an empty name makes print throw, while preview
 * keeps the printer as constructed.
 */
#include "output/report_print.h"

#include "output/report_page.h"
#include "widgets/dialog_seam.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <stdexcept>

namespace zv {

std::function<QString()> ReportPrinter::default_printer_name = [] { return QPrinterInfo::defaultPrinterName(); };

void ReportPrinter::set_up(QPrinter& printer)
{
    // With full page off, the painter's origin is the corner inside the margins, which print_on
    // relies on.
    printer.setFullPage(false);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(kReportMarginMm, kReportMarginMm, kReportMarginMm, kReportMarginMm),
                                      QPageLayout::Millimeter));
}

bool ReportPrinter::print_on(const ReportPage& page, QPrinter& printer, QString* why)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (why)
            *why = QStringLiteral("The printer %1 cannot be painted on").arg(printer.printerName());
        return false;
    }
    // The painter's origin is the top-left corner inside the margins.
    const QRectF inside = printer.pageLayout().paintRectPixels(printer.resolution());
    page.paint(painter, QRectF(QPointF(0, 0), inside.size()), printer.resolution());
    if (!painter.end()) {
        if (why)
            *why = QStringLiteral("The printer %1 did not take the page").arg(printer.printerName());
        return false;
    }
    return true;
}

void ReportPrinter::print(const ReportPage& page)
{
    // A null function counts as no default printer, the same as an empty name.
    const QString name = default_printer_name ? default_printer_name() : QString();
    if (name.isEmpty())
        throw std::runtime_error("There is no default printer");
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(name);
    if (!printer.isValid())
        throw std::runtime_error(QStringLiteral("The printer %1 is not available").arg(name).toStdString());
    set_up(printer);
    QString why;
    if (!print_on(page, printer, &why))
        throw std::runtime_error(why.toStdString());
}

void ReportPrinter::preview(const ReportPage& page, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    const QString name = default_printer_name ? default_printer_name() : QString();
    if (!name.isEmpty())
        printer.setPrinterName(name);
    set_up(printer);
    QPrintPreviewDialog dialog(&printer, parent);
    // The page is held by reference; the slot runs only while exec keeps the dialog open inside
    // this method.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&page](QPrinter* target) {
        QString why;
        // A failed repaint can only be logged: nothing here reports the error to the caller.
        if (!print_on(page, *target, &why))
            qWarning("report page: %s", qPrintable(why));
    });
    DialogSeam::exec(dialog);
}

}  // namespace zv
