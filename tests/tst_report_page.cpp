// The report page: the picture boxes by "Max Format", the page printed to
// PDF and read back by poppler (pdftoppm for the pixels of the boxes, the
// logo, the frame and the footer rule; pdftotext for the texts and where
// they sit; pdffonts for the name's bold face), and the main window's
// "Print to Printer": refusals, no printer, the preview, a missing
// logo and a page file deleted before printing.
#include "output/print_queue.h"
#include "output/report_page.h"
#include "output/report_print.h"
#include "tests/viewer_test_form.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using zv_test::ViewerForm;

namespace {

const QString kName = QStringLiteral("Northfield Imaging Clinic");
const QString kHeader = QStringLiteral("Radiology Department");
const QString kFooter = QStringLiteral("Report footer line");
const QString kTitle = QStringLiteral("Chest CT report");
const QString kCreated = QStringLiteral("< Created with Korvantex DICOM Viewer >");
const QRgb kLogoColour = qRgb(230, 0, 230);

// Picture k (from 0) of a page: one plain colour each.
QRgb picture_colour(int k)
{
    static const QRgb colours[] = {qRgb(220, 30, 30), qRgb(30, 170, 40), qRgb(30, 40, 220),
                                   qRgb(220, 200, 20), qRgb(20, 190, 200), qRgb(240, 130, 20)};
    return colours[k];
}

QImage plain(QSize size, QRgb colour)
{
    QImage img(size, QImage::Format_RGB888);
    img.fill(colour);
    return img;
}

QString run(const QString& program, const QStringList& args, bool* ok = nullptr)
{
    QProcess p;
    p.start(program, args);
    const bool done = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok)
        *ok = done;
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool print_pdf(const zv::ReportPage& page, const QString& file)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    zv::ReportPrinter::set_up(printer);
    return zv::ReportPrinter::print_on(page, printer);
}

// The first page of a PDF at 96 dots per inch, where a report unit is a pixel.
QImage render_pdf(const QString& pdf)
{
    const QString stem = pdf + "-page";
    bool ok = false;
    run("pdftoppm", {"-r", "96", "-png", "-singlefile", pdf, stem}, &ok);
    return ok ? QImage(stem + ".png") : QImage();
}

// A word of pdftotext -bbox, in points.
struct Word {
    QString text;
    double x_min, y_min, x_max, y_max;
};

QList<Word> words_of(const QString& pdf)
{
    QList<Word> words;
    const QString html = run("pdftotext", {"-bbox", pdf, "-"});
    static const QRegularExpression re(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words << Word{m.captured(5).replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&"),
                      m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                      m.captured(4).toDouble()};
    }
    return words;
}

// The words of a text in a row, joined: its left, right and top in points; none when absent.
std::optional<QRectF> find_text(const QList<Word>& words, const QString& text)
{
    const QStringList parts = text.split(' ');
    for (qsizetype i = 0; i + parts.size() <= words.size(); ++i) {
        bool match = true;
        for (qsizetype j = 0; j < parts.size() && match; ++j)
            match = words[i + j].text == parts[j];
        if (match) {
            const Word& a = words[i];
            const Word& b = words[i + parts.size() - 1];
            return QRectF(QPointF(a.x_min, a.y_min), QPointF(b.x_max, b.y_max));
        }
    }
    return std::nullopt;
}

bool near_colour(QRgb a, QRgb b, int tolerance = 12)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

bool is_dark(QRgb c) { return qGray(c) < 100; }

// A page position in report units (band x, page y from the top margin) at 96 dpi.
constexpr double kMarginPx = zv::kReportMarginMm / 25.4 * 96.0;
QPoint at(double x, double y) { return QPoint(int(std::lround(kMarginPx + x)), int(std::lround(kMarginPx + y))); }

zv::ReportSettings settings(bool title, bool footer, const QString& logo)
{
    zv::ReportSettings s;
    s.customer = {kName, kHeader, kFooter, logo};
    s.print_font.name = QStringLiteral("Times New Roman");
    s.print_font.size = 14;
    s.print_font.color = 0x800000;  // navy, 0x00BBGGRR
    s.print_font.bold = false;
    s.report_title = kTitle;
    s.print_title = title;
    s.view_footer = footer;
    return s;
}

// Checks a rendered report page: the pictures fill their boxes, the logo,
// frame and footer rule are where the bands put them, and the texts are
// there or not by the settings.
void check_page(const QString& pdf, int format, bool title, bool footer, bool logo, bool with_pictures = true)
{
    const QImage page = render_pdf(pdf);
    QVERIFY2(!page.isNull(), "pdftoppm renders the page");
    QCOMPARE(page.size(), QSize(794, 1123));  // A4 at 96 dpi
    const double band_top = title ? zv::kTitleBandHeight : 0;
    const zv::ReportBoxes boxes = zv::Arrange_Images(format);
    for (int k = 0; k < 6; ++k) {
        const zv::ReportBox& b = boxes[size_t(k)];
        if (!b.enabled)
            continue;
        const QRectF r(b.rect.x(), band_top + b.rect.y(), b.rect.width(), b.rect.height());
        const QRgb want = with_pictures ? picture_colour(k) : qRgb(255, 255, 255);
        const double in = 3, out = 4;
        for (const QPointF& p : {r.center(), r.topLeft() + QPointF(in, in), r.topRight() + QPointF(-in, in),
                                 r.bottomLeft() + QPointF(in, -in), r.bottomRight() + QPointF(-in, -in)}) {
            const QRgb got = page.pixel(at(p.x(), p.y()));
            QVERIFY2(near_colour(got, want), qPrintable(QStringLiteral("box %1 at %2,%3: %4")
                                                            .arg(k + 1)
                                                            .arg(p.x())
                                                            .arg(p.y())
                                                            .arg(got, 8, 16)));
        }
        for (const QPointF& p : {QPointF(r.left() - out, r.center().y()), QPointF(r.right() + out, r.center().y()),
                                 QPointF(r.center().x(), r.top() - out), QPointF(r.center().x(), r.bottom() + out)}) {
            const QRgb got = page.pixel(at(p.x(), p.y()));
            QVERIFY2(near_colour(got, qRgb(255, 255, 255)),
                     qPrintable(QStringLiteral("outside box %1 at %2,%3: %4").arg(k + 1).arg(p.x()).arg(p.y()).arg(got, 8, 16)));
        }
    }
    // Logo box (8, 24, 100, 100), the frame's left side (0, 128 .. 160), the footer rule.
    const QRgb logo_px = page.pixel(at(58, 74));
    if (title)
        QVERIFY2(near_colour(logo_px, logo ? kLogoColour : qRgb(255, 255, 255)), qPrintable(QString::number(logo_px, 16)));
    else
        QVERIFY(!near_colour(logo_px, kLogoColour));
    if (title)
        QVERIFY(is_dark(page.pixel(at(1.5, 144))));
    const double page_units = (297.0 - 2 * zv::kReportMarginMm) / 25.4 * 96.0;
    const double rule_y = page_units - zv::kFooterBandHeight + 2;
    QCOMPARE(is_dark(page.pixel(at(300, rule_y))), title);

    const QList<Word> words = words_of(pdf);
    QCOMPARE(bool(find_text(words, kName)), title);
    QCOMPARE(bool(find_text(words, kHeader)), title);
    QCOMPARE(bool(find_text(words, kTitle)), title);
    QCOMPARE(bool(find_text(words, kFooter)), title);
    QCOMPARE(bool(find_text(words, kCreated)), title && footer);
    QCOMPARE(bool(find_text(words, "www.korvantex.com")), title && footer);
    if (title) {
        // Name and header centred in 593 units from the title band's own
        // offset, 38, logo or not; points are 3/4 of a unit.
        for (const QString& t : {kName, kHeader}) {
            const QRectF r = *find_text(words, t);
            const double centre_units = r.center().x() / 0.75 - kMarginPx;
            QVERIFY2(std::abs(centre_units - (38 + 593 / 2.0)) < 4, qPrintable(QString::number(centre_units)));
        }
        // The report name in its frame, the footer at the band's left.
        const QRectF name = *find_text(words, kTitle);
        QVERIFY2(std::abs(name.left() / 0.75 - kMarginPx - 16) < 3, qPrintable(QString::number(name.left())));
        const QRectF foot = *find_text(words, kFooter);
        QVERIFY(std::abs(foot.left() / 0.75 - kMarginPx) < 3);
        QVERIFY(foot.top() / 0.75 - kMarginPx > rule_y);
    }
    if (title && footer) {
        // The identification lines end 10 units before the band's right edge.
        for (const QString& t : {kCreated, QStringLiteral("www.korvantex.com")}) {
            const double right = find_text(words, t)->right() / 0.75 - kMarginPx;
            QVERIFY2(std::abs(right - (zv::kReportBandWidth - 10)) < 4, qPrintable(QString::number(right)));
        }
    }
    if (title) {
        // The name stays bold with the print font's bold off.
        const QString fonts = run("pdffonts", {pdf});
        QVERIFY2(fonts.contains("LiberationSerif-Bold"), qPrintable(fonts));
    }
}

}  // namespace

class TestReportPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // No test reaches a real printer.
        zv::ReportPrinter::default_printer_name = [] { return QString(); };
        bool ok = false;
        run("pdftoppm", {"-v"}, &ok);
        QVERIFY2(ok || QFile::exists("/usr/bin/pdftoppm"), "poppler-utils is installed");
    }

    void arrange_images_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QList<QRect>>("boxes");  // the boxes switched on, in order
        QTest::newRow("1") << 1 << QList<QRect>{{0, 0, 718, 834}};
        QTest::newRow("2") << 2 << QList<QRect>{{10, 10, 698, 402}, {10, 422, 698, 402}};
        QTest::newRow("4") << 4
                           << QList<QRect>{{10, 10, 344, 402}, {364, 10, 344, 402}, {10, 422, 344, 402},
                                           {364, 422, 344, 402}};
        QTest::newRow("6") << 6
                           << QList<QRect>{{10, 10, 344, 265}, {364, 10, 344, 265}, {10, 285, 344, 265},
                                           {364, 285, 344, 265}, {10, 560, 344, 265}, {364, 560, 344, 265}};
        QTest::newRow("0") << 0 << QList<QRect>{};
        QTest::newRow("3") << 3 << QList<QRect>{};
    }
    void arrange_images()
    {
        QFETCH(int, format);
        QFETCH(QList<QRect>, boxes);
        // Start from boxes left on by an earlier layout: every box goes off first.
        const zv::ReportBoxes before = zv::Arrange_Images(6);
        const zv::ReportBoxes after = zv::Arrange_Images(format, before);
        for (int k = 0; k < 6; ++k) {
            const zv::ReportBox& b = after[size_t(k)];
            QCOMPARE(b.enabled, k < boxes.size());
            if (k < boxes.size())
                QCOMPARE(b.rect, boxes[k]);
            else
                QCOMPARE(b.rect, before[size_t(k)].rect);  // other values keep places and sizes
        }
        if (format == 3)
            for (const zv::ReportBox& b : zv::Arrange_Images(3))
                QCOMPARE(b.rect.size(), QSize(105, 105));
    }

    // The page printed to PDF for 1, 2, 4 and 6 pictures, with and without
    // title band, identification footer and logo.
    void page_printed_to_pdf_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("title");
        QTest::addColumn<bool>("footer");
        QTest::addColumn<bool>("logo");
        for (int format : {1, 2, 4, 6}) {
            QTest::addRow("%d, title, footer, logo", format) << format << true << true << true;
            QTest::addRow("%d, title, no footer, no logo", format) << format << true << false << false;
            QTest::addRow("%d, no title, footer on, logo", format) << format << false << true << true;
        }
        QTest::newRow("6, title, footer, no logo") << 6 << true << true << false;
    }
    void page_printed_to_pdf()
    {
        QFETCH(int, format);
        QFETCH(bool, title);
        QFETCH(bool, footer);
        QFETCH(bool, logo);
        QTemporaryDir dir;
        const QString logo_file = dir.path() + "/logo.bmp";
        QVERIFY(plain(QSize(50, 30), kLogoColour).save(logo_file));
        zv::ReportPage page;
        page.Arrange_Images(format);
        for (int k = 0; k < format; ++k)
            page.QRImage[size_t(k)] = plain(page.boxes[size_t(k)].rect.size(), picture_colour(k));
        page.QuickRep1BeforePrint(settings(title, footer, logo ? logo_file : dir.path() + "/no-logo.bmp"));
        const QString pdf = dir.path() + "/page.pdf";
        QVERIFY(print_pdf(page, pdf));
        check_page(pdf, format, title, footer, logo);
    }

    // A picture of other proportions keeps them, centred in its box.
    void picture_keeps_its_proportions()
    {
        QTemporaryDir dir;
        zv::ReportPage page;
        page.Arrange_Images(1);
        page.QRImage[0] = plain(QSize(100, 50), picture_colour(0));
        page.QuickRep1BeforePrint(settings(false, false, QString()));
        const QString pdf = dir.path() + "/wide.pdf";
        QVERIFY(print_pdf(page, pdf));
        const QImage img = render_pdf(pdf);
        QVERIFY(!img.isNull());
        // 718 wide, so 359 high, centred in 834: rows 237.5 .. 596.5.
        QVERIFY(near_colour(img.pixel(at(359, 417)), picture_colour(0)));
        QVERIFY(near_colour(img.pixel(at(359, 242)), picture_colour(0)));
        QVERIFY(near_colour(img.pixel(at(359, 232)), qRgb(255, 255, 255)));
        QVERIFY(near_colour(img.pixel(at(359, 602)), qRgb(255, 255, 255)));
        QVERIFY(near_colour(img.pixel(at(3, 417)), picture_colour(0)));
    }

    // ---- the main window's "Print to Printer"

    void refusals_data()
    {
        QTest::addColumn<bool>("cine");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("message");
        QTest::newRow("cine playing") << true << 4 << "Please Stop Cine Playing First";
        QTest::newRow("three of four stored") << false << 3 << "Not all images are stored , please store more images";
    }
    void refusals()
    {
        QFETCH(bool, cine);
        QFETCH(int, stored);
        QFETCH(QString, message);
        ViewerForm v;
        TForm1& f = v.f();
        f.print_page_4Execute(f.print_page_4);
        zv::PrintQueue queue(stored_images_count, max_format, temp_folder);
        for (int k = 0; k < stored; ++k)
            QVERIFY(queue.add(plain(QSize(8, 8), picture_colour(k))) > 0);
        f.cine_playing = cine;
        f.print_windowsExecute(f.print_windows);
        QCOMPARE(v.messages, QStringList{message});
        QCOMPARE(int(stored_images_count), stored);
        QVERIFY(!f.report);
        f.cine_playing = false;
    }

    // The form's page, shown in the preview (answered here by printing the
    // page to PDF and closing the window): the queued pages in their boxes,
    // the settings' texts, the queue empty afterwards; a logo path that names
    // no file prints without a logo and without a message.
    void preview_prints_the_queue_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("logo");
        QTest::newRow("4 pages, logo") << 4 << true;
        QTest::newRow("6 pages, missing logo") << 6 << false;
        QTest::newRow("1 page, missing logo") << 1 << false;
    }
    void preview_prints_the_queue()
    {
        QFETCH(int, format);
        QFETCH(bool, logo);
        ViewerForm v;
        TForm1& f = v.f();
        const QString pdf = v.env->root() + "/preview.pdf";
        int previews = 0;
        zv::DialogSeam::set_modal_hook([&](QDialog& d) {
            if (auto* box = qobject_cast<QMessageBox*>(&d)) {
                v.messages << box->text();
                return int(QMessageBox::Ok);
            }
            if (qobject_cast<QPrintPreviewDialog*>(&d)) {
                ++previews;
                if (f.report)
                    print_pdf(*f.report, pdf);
            }
            return int(QDialog::Rejected);
        });
        const QString logo_file = v.env->root() + "/logo.png";
        QVERIFY(plain(QSize(40, 40), kLogoColour).save(logo_file));
        customer = {kName, kHeader, kFooter, logo ? logo_file : v.env->root() + "/gone.png"};
        print_font.bold = false;
        report_title = kTitle;
        print_title = true;
        view_footer = true;
        print_preview = true;
        f.print_page_6Execute(f.print_page_6);
        if (format == 1)
            f.print_page_1Execute(f.print_page_1);
        else if (format == 4)
            f.print_page_4Execute(f.print_page_4);
        const zv::ReportBoxes boxes = zv::Arrange_Images(format);
        for (int k = 0; k < format; ++k) {
            v.put(0, zv_test::rgb24(boxes[size_t(k)].rect.width(), boxes[size_t(k)].rect.height(),
                                    picture_colour(k)));
            f.print_addExecute(f.print_add);
        }
        QCOMPARE(f.p_index->text(), QString::number(format));
        v.messages.clear();

        f.print_windowsExecute(f.print_windows);

        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        QCOMPARE(previews, 1);
        QCOMPARE(int(stored_images_count), 0);
        QCOMPARE(f.p_index->text(), QStringLiteral("0"));
        QVERIFY(QFile::exists(temp_folder + "ztv_img1.bmp"));  // page files stay
        check_page(pdf, format, true, true, logo);
    }

    // No printer, or a page file deleted before printing: the report's
    // error, the queue kept as it was (count, label and page files), no crash.
    void failures_keep_the_queue_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("no default printer") << "printer";
        QTest::newRow("page file deleted") << "page";
    }
    void failures_keep_the_queue()
    {
        QFETCH(QString, failure);
        ViewerForm v;
        TForm1& f = v.f();
        print_preview = failure == "page";
        f.print_page_2Execute(f.print_page_2);
        zv::PrintQueue queue(stored_images_count, max_format, temp_folder);
        for (int k = 0; k < 2; ++k)
            QVERIFY(queue.add(plain(QSize(8, 8), picture_colour(k))) > 0);
        if (failure == "page")
            QVERIFY(QFile::remove(queue.page_file(2)));
        const QString label = f.p_index->text();
        f.print_windowsExecute(f.print_windows);
        QCOMPARE(v.messages, QStringList{QStringLiteral("an Error occurred while creating [Multi Images] Report , "
                                                        "please try again or exit and run it again !!!")});
        QCOMPARE(int(stored_images_count), 2);
        QCOMPARE(f.p_index->text(), label);
        QVERIFY(QFile::exists(queue.page_file(1)));
        QCOMPARE(QFile::exists(queue.page_file(2)), failure != "page");
        print_preview = false;
    }
};

QTEST_MAIN(TestReportPage)
#include "tst_report_page.moc"
