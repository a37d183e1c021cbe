// The report page on a desktop printer: the queued page pictures on one A4
// page, printed on the default printer or shown in the print preview first.
#include "app/global.h"
#include "app/tform1.h"
#include "output/print_queue.h"
#include "output/report_page.h"
#include "output/report_print.h"
#include "widgets/dialog_seam.h"

#include <QImageReader>
#include <QLabel>
#include <algorithm>
#include <stdexcept>

namespace {

zv::ReportSettings report_settings()
{
    zv::ReportSettings s;
    s.customer = customer;
    s.print_font = print_font;
    s.report_title = report_title;
    s.print_title = print_title;
    s.view_footer = view_footer;
    return s;
}

}  // namespace

void TForm1::print_windowsExecute(QObject* /*Sender*/)
{
    zv::PrintQueue queue = print_queue();
    if (const QString refusal = zv::print_refusal(cine_playing, queue); !refusal.isEmpty()) {
        zv::show_error(this, refusal);
        return;
    }
    try {
        report = std::make_shared<zv::ReportPage>();
        const QStringList pages = queue.pages_to_print();
        for (int k = 0; k < int(pages.size()); ++k) {
            QImageReader reader(pages[k]);
            report->QRImage[size_t(k)] = reader.read();
            if (report->QRImage[size_t(k)].isNull())
                throw std::runtime_error(
                    QStringLiteral("page %1: %2").arg(pages[k], reader.errorString()).toStdString());
        }
        report->Arrange_Images(max_format);
        report->QuickRep1BeforePrint(report_settings());
        if (print_preview)
            zv::ReportPrinter::preview(*report, this);
        else
            zv::ReportPrinter::print(*report);
        // A page that was printed or previewed empties the queue; a failed
        // print keeps it, so the pictures the user gathered can be printed
        // once the printer or the page is put right.
        queue.printed();
        show_print_count();
    } catch (const std::exception& e) {
        qWarning("report page: %s", e.what());
        zv::show_error(this, QStringLiteral("an Error occurred while creating [Multi Images] Report , please try "
                                            "again or exit and run it again !!!"));
    }
}
