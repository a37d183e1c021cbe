#pragma once
// How a report page leaves the program: painted on a printer (the desktop's
// default printer, or a PDF file), or shown in the print preview window.
#include <QString>
#include <functional>

class QPrinter;
class QWidget;

namespace zv {

class ReportPage;

class ReportPrinter {
public:
    // The desktop's default printer; empty when there is none. Tests put
    // their own answer in, so no test reaches a real printer.
    static std::function<QString()> default_printer_name;

    // A4 portrait with 10 mm margins on every side.
    static void set_up(QPrinter& printer);

    // Paints the page on the printer as one sheet; false (and why) when the
    // printer cannot be painted on.
    static bool print_on(const ReportPage& page, QPrinter& printer, QString* why = nullptr);

    // Prints on the default printer; throws std::runtime_error when there is
    // none or the printer fails.
    static void print(const ReportPage& page);

    // Shows the page in the print preview window (through the dialog seam)
    // and returns when the window closes. The preview's own print button
    // offers every printer of the desktop and PDF files.
    static void preview(const ReportPage& page, QWidget* parent);
};

}  // namespace zv
