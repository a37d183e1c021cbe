// The report page on a desktop printer: the queued page pictures on one A4
// page, printed on the default printer or shown in the print preview first.
#include "app/global.h"
#include "app/tform1.h"
#include "output/print_queue.h"
#include "output/report_page.h"
#include "output/report_print.h"
#include "platform/dialog_seam.h"

#include <QImageReader>
#include <QLabel>
#include <algorithm>
#include <stdexcept>

namespace {

void show_error(TForm1& form, const QString& text)
{
    zv::DialogSeam::message_box(&form, QMessageBox::Critical, QStringLiteral("Error"), text);
}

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
    if (cine_playing) {
        show_error(*this, QStringLiteral("Please Stop Cine Playing First"));
        return;
    }
    zv::PrintQueue queue(stored_images_count, max_format, temp_folder);
    if (!queue.ready_to_print()) {
        show_error(*this, QStringLiteral("Not all images are stored , please store more images"));
        return;
    }
    // A page that was printed or previewed empties the queue; a failed print
    // keeps it, so the pictures the user gathered can be printed once the
    // printer or the page is put right.
    const auto emptied = [&] {
        queue.printed();
        p_index->setText(QStringLiteral("0"));
        p_index->repaint();
    };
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
        emptied();
    } catch (const std::exception& e) {
        qWarning("report page: %s", e.what());
        show_error(*this, QStringLiteral("an Error occured while creating [Multi Images] Report , please try again or "
                                         "exit and run it again !!!"));
    }
}
