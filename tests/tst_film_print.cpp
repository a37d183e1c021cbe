// DICOM film printing from the main window: the direct road against DCMTK's
// dcmprscp and a print SCP of the test's own, the Film Composer, every
// message, and printers that misbehave. What reached the printer is read back
// with DCMTK and compared with the page files. A print that fails keeps the
// queue and names the printer and the cause; one that printed empties it.
#include "app/main_block.h"
#include "output/film_composer.h"
#include "output/film_print_job.h"
#include "output/print_library.h"
#include "output/print_library_session.h"
#include "output/print_queue.h"
#include "tests/print_peers.h"
#include "tests/viewer_test_form.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <optional>
#include <cstdio>
#include <cstring>

using namespace zv_test;

namespace {

// Short timeouts, so the printers that never answer end the test quickly.
constexpr int kConnectTimeout = 3;
constexpr int kAcseTimeout = 3;
constexpr int kDimseTimeout = 4;
// Longest a print may take in these tests.
constexpr int kPrintWaitMs = 20000;

// Started with this argument, the test program starts a printer, writes the
// printer's process id and kills itself, as a crashing test would.
constexpr const char* kPrinterThenDie = "--start-a-printer-and-die";

int start_a_printer_and_die(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Dcmprscp printer;
    if (!printer.started())
        return 2;
    std::printf("%lld\n", static_cast<long long>(printer.pid()));
    std::fflush(stdout);
    std::raise(SIGKILL);
    return 3;
}

// True once the process is gone or only waits to be reaped.
bool process_ended(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || close + 2 >= line.size() || line[close + 2] == 'Z' || line[close + 2] == 'X';
}

const QString kErrorOccured =
    QStringLiteral("an Error occurred while creating film, please try again or exit and run it again !!!");

int grey_at(int page, int x, int y)
{
    return (x * 5 + y * 3 + page * 37) % 256;
}

QSize page_size(int page)
{
    return QSize(61 + 2 * page, 47 + page);  // odd widths: DIB rows are padded
}

// A grey page picture (red = green = blue), as "Add Image to Printer" stores them.
QImage grey_page(int page)
{
    const QSize s = page_size(page);
    QImage img(s, QImage::Format_RGB888);
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            const int g = grey_at(page, x, y);
            img.setPixel(x, y, qRgb(g, g, g));
        }
    return img;
}

// A colourful page: every channel different.
QImage colour_page(int page)
{
    const QSize s = page_size(page);
    QImage img(s, QImage::Format_RGB888);
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            img.setPixel(x, y, qRgb((x * 9 + page * 50) % 256, (y * 11 + 30) % 256, (x * y + page) % 256));
    return img;
}

QString page_file(int k)
{
    return zv::PrintQueue::page_file(temp_folder, k);
}

// The page as the printer should get it: framed when the setting says so.
QImage expected_page(QImage img, bool framed)
{
    img = img.convertToFormat(QImage::Format_RGB888);
    if (framed)
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (x == 0 || y == 0 || x == img.width() - 1 || y == img.height() - 1)
                    img.setPixel(x, y, qRgb(255, 255, 255));
    return img;
}

// First differing pixel between a stored grey image and the expected page,
// or an empty text.
QString grey_difference(const QImage& stored, const QImage& page)
{
    if (stored.size() != page.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(stored.width())
            .arg(stored.height())
            .arg(page.width())
            .arg(page.height());
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const int got = qGray(stored.pixel(x, y));
            const int want = qRed(page.pixel(x, y));
            if (got != want)
                return QStringLiteral("(%1,%2): %3, expected %4").arg(x).arg(y).arg(got).arg(want);
        }
    return {};
}

QString colour_difference(const QImage& stored, const QImage& page)
{
    if (stored.size() != page.size())
        return QStringLiteral("size differs");
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (stored.pixel(x, y) != page.pixel(x, y))
                return QStringLiteral("(%1,%2): %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(stored.pixel(x, y), 8, 16)
                    .arg(page.pixel(x, y), 8, 16);
    return {};
}

// Started with this argument, the test program runs the viewer's own main
// block, starts a direct film print of two pages to a printer that never
// answers, and closes the main window while the print waits. It prints
// every message box it is shown, "closing" when it closes the window and
// "ended" when the main block returns. The print timeouts are the viewer's own.
constexpr const char* kCloseDuringPrint = "--close-during-film-print";

int close_during_film_print(int argc, char** argv)
{
    QApplication app(argc, argv);
    // "silent": the printer takes the connection and never answers; "down":
    // it does not even take the connection.
    const bool down = std::strcmp(argv[2], "down") == 0;
    std::optional<SilentListener> silent;
    std::optional<FullListener> full;
    uint16_t port = 0;
    if (down) {
        full.emplace();
        port = full->listening() ? full->port() : 0;
    } else {
        silent.emplace();
        port = silent->listening() ? silent->port() : 0;
    }
    if (port == 0)
        return 2;
    auto say = [](const QString& line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    };
    zv::DialogSeam::set_modal_hook([&](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d))
            say("box: " + box->text());
        return int(QMessageBox::Ok);
    });
    MainBlockHooks hooks;
    // The offscreen screen is smaller than the viewer asks for.
    hooks.screen_size = [] { return QSize(1280, 1024); };
    hooks.run_loop = [&] {
        QTimer::singleShot(0, [&] {
            TForm1& f = *Form1;
            max_format = 2;
            for (int k = 1; k <= 2; ++k)
                zv::write_bmp_file(page_file(k), grey_page(k));
            stored_images_count = 2;
            dicom_var& dv = global_dicom_var;
            dv.remote_ip = "127.0.0.1";
            dv.remote_port = port;
            dv.printer_colored = 1;
            print_preview = false;
            f.print_dicomExecute(nullptr);
            QTimer::singleShot(500, &f, [&f, say] {
                say(f.film_print.session() ? "closing" : "not printing");
                f.close();
            });
        });
        return QApplication::exec();
    };
    const int rc = run_main_block({QStringLiteral("zentavue")}, hooks);
    say("ended");
    return rc;
}

}  // namespace

class TestFilmPrint : public QObject {
    Q_OBJECT

    std::unique_ptr<ViewerForm> vf;
    bool colour_pages = false;

    // A main window with n pages queued, "Max Format" n, the printer at port.
    void prepare(int n, uint16_t port, int printer_colored = 1, bool colour = false)
    {
        vf = std::make_unique<ViewerForm>();
        colour_pages = colour;
        max_format = n;
        for (int k = 1; k <= n; ++k)
            QVERIFY(zv::write_bmp_file(page_file(k), colour ? colour_page(k) : grey_page(k)));
        stored_images_count = uint8_t(n);
        vf->f().p_index->setText(QString::number(n));
        dicom_var& dv = global_dicom_var;
        dv.local_aet = "ZENTAVUE";
        dv.remote_aet = "FILMPRINTER";
        dv.remote_host_name = "film printer";
        dv.remote_ip = "127.0.0.1";
        dv.remote_port = port;
        dv.printer_colored = printer_colored;
        print_preview = false;
        white_frame = false;
    }

    // Starts the print and waits for its message; true when the print ended.
    bool print_and_wait(qint64* handler_ms = nullptr)
    {
        QElapsedTimer t;
        t.start();
        vf->f().print_dicomExecute(nullptr);
        if (handler_ms)
            *handler_ms = t.elapsed();
        QDeadlineTimer deadline(kPrintWaitMs);
        while (vf->f().film_print.session() && !deadline.hasExpired())
            QTest::qWait(20);
        return vf->f().film_print.session() == nullptr;
    }

    void check_queue_emptied()
    {
        QCOMPARE(int(stored_images_count), 0);
        QCOMPARE(vf->f().p_index->text(), QString("0"));
    }

    // The queue as prepare() made it: its count, the counter and every page
    // file with its picture.
    void check_queue_kept(int n)
    {
        QCOMPARE(int(stored_images_count), n);
        QCOMPARE(vf->f().p_index->text(), QString::number(n));
        for (int k = 1; k <= n; ++k)
            QCOMPARE(QImage(page_file(k)).convertToFormat(QImage::Format_RGB888),
                     colour_pages ? colour_page(k) : grey_page(k));
    }

    // The one message of a failed print to the printer prepare() set at port.
    void check_failure_message(const QString& result, uint16_t port, const QString& cause)
    {
        QCOMPARE(vf->messages,
                 QStringList{QStringLiteral("%1 (printer FILMPRINTER at 127.0.0.1, port %2): %3").arg(result).arg(port).arg(cause)});
    }

private slots:
    void initTestCase();
    void cleanup();

    void layout_table_data();
    void layout_table();
    void result_messages_data();
    void result_messages();
    void white_frame_on_the_outermost_pixels();
    void printer_item_and_display_format();

    void direct_print_on_dcmprscp_data();
    void direct_print_on_dcmprscp();
    void layout_the_printer_does_not_take();
    void colour_only_on_a_grey_printer();
    void closed_port_within_the_timeout();
    void unanswered_connection_for_the_whole_timeout();
    void colour_print_arrives_unchanged_data();
    void colour_print_arrives_unchanged();
    void misbehaving_printers_data();
    void misbehaving_printers();
    void silent_printer_leaves_the_viewer_responsive();
    void event_reports_do_not_hold_the_session();
    void printer_that_stops_reading();
    void close_during_print_ends_the_process_data();
    void close_during_print_ends_the_process();
    void failed_print_keeps_the_queue_for_the_next_try();
    void refusals_keep_the_queue_data();
    void refusals_keep_the_queue();
    void deleted_page_file();
    void profile_not_writable();
    void trace_file_failure_does_not_fail_the_print();
    void film_composer_shows_and_prints();
    void film_composer_shows_every_page_after_layout_changes();
    void film_composer_result_line_inside_the_window_data();
    void film_composer_result_line_inside_the_window();
    void jobs_are_told_apart_by_their_handles();
    void library_reports_progress_and_stops_data();
    void library_reports_progress_and_stops();
    void a_test_printer_ends_with_its_test_program();
};

void TestFilmPrint::initTestCase()
{
    zv::set_print_timeouts({kConnectTimeout, kAcseTimeout, kDimseTimeout});
}

void TestFilmPrint::cleanup()
{
    vf.reset();
}

void TestFilmPrint::layout_table_data()
{
    QTest::addColumn<int>("max_format");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::newRow("1") << 1 << 1 << 1;
    QTest::newRow("2") << 2 << 2 << 1;
    QTest::newRow("4") << 4 << 2 << 2;
    QTest::newRow("6") << 6 << 3 << 2;
    QTest::newRow("3: other") << 3 << 1 << 1;
    QTest::newRow("0: other") << 0 << 1 << 1;
}

void TestFilmPrint::layout_table()
{
    QFETCH(int, max_format);
    QFETCH(int, rows);
    QFETCH(int, cols);
    dicom_var dv;
    dv.film_copies = 7;
    zv::set_film_layout(dv, max_format);
    QCOMPARE(dv.film_rows, rows);
    QCOMPARE(dv.film_cols, cols);
    QCOMPARE(dv.film_copies, 1);
}

void TestFilmPrint::result_messages_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << false << "Film Printed Ok";
    QTest::newRow("1") << 1 << true << "Film Configuration error";
    QTest::newRow("2") << 2 << true << "Film Print Aborted";
    QTest::newRow("3") << 3 << true << "Film Association Error";
    QTest::newRow("4") << 4 << true << "Film Print Job Parameter Error";
    QTest::newRow("5") << 5 << true << "Film Print Error";
    QTest::newRow("6") << 6 << true << "Film Print Fatal Error";
    QTest::newRow("-1") << -1 << true << "Film Print Fatal Error";
}

void TestFilmPrint::result_messages()
{
    QFETCH(int, result);
    QFETCH(bool, error);
    QFETCH(QString, text);
    const zv::FilmPrintMessage m = zv::film_print_message(result);
    QCOMPARE(m.error, error);
    QCOMPARE(m.text, text);
}

void TestFilmPrint::white_frame_on_the_outermost_pixels()
{
    QImage img = grey_page(3);
    const QImage before = img;
    zv::draw_white_frame(img);
    QCOMPARE(img, expected_page(before, true));
    // The inside is untouched.
    QCOMPARE(img.pixel(1, 1), before.pixel(1, 1));
    QCOMPARE(img.pixel(img.width() - 2, img.height() - 2), before.pixel(img.width() - 2, img.height() - 2));
}

void TestFilmPrint::printer_item_and_display_format()
{
    dicom_var dv;
    dv.remote_host_name = "Drystar3000";
    dv.remote_ip = "10.1.2.3";
    dv.remote_port = 104;
    dv.remote_aet = "DRY";
    QCOMPARE(zv::film_composer_printer_item(dv), QString("Drystar3000*10.1.2.3*104*DRY"));
    zv::ComposerPrinter p;
    QVERIFY(zv::parse_composer_printer(zv::film_composer_printer_item(dv), p));
    QCOMPARE(p.port, uint16_t(104));
    QCOMPARE(p.called_aet, QString("DRY"));
    QVERIFY(!zv::parse_composer_printer("a*b*0*c", p));
    QVERIFY(!zv::parse_composer_printer("a*b*104", p));
    // Columns first.
    QCOMPARE(zv::image_display_format(3, 2), QString("STANDARD\\2,3"));
    QCOMPARE(zv::image_display_format(2, 1), QString("STANDARD\\1,2"));
}

void TestFilmPrint::direct_print_on_dcmprscp_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("framed");
    QTest::addColumn<QString>("format");
    QTest::newRow("1 image") << 1 << false << "STANDARD\\1,1";
    QTest::newRow("2 images, framed") << 2 << true << "STANDARD\\1,2";
    QTest::newRow("4 images") << 4 << false << "STANDARD\\2,2";
    QTest::newRow("6 images, framed") << 6 << true << "STANDARD\\2,3";
}

void TestFilmPrint::direct_print_on_dcmprscp()
{
    QFETCH(int, n);
    QFETCH(bool, framed);
    QFETCH(QString, format);
    Dcmprscp printer;
    QVERIFY2(printer.started(), qPrintable(printer.log()));
    prepare(n, printer.port());
    white_frame = framed;

    qint64 handler_ms = 0;
    QVERIFY(print_and_wait(&handler_ms));
    QCOMPARE(vf->messages, QStringList{"Film Printed Ok"});
    check_queue_emptied();
    QVERIFY(vf->f().print_dicom->isEnabled());
    QCOMPARE(Current_Print_Job, 0);

    // The profile the job read, and the trace of the session.
    const QByteArray profile = read_bytes(app_folder + "/etprn32.pro");
    const zv::FilmLayout l = zv::film_layout(n);
    QVERIFY(profile.contains(QStringLiteral("Rows=%1\r\nCols=%2\r\n").arg(l.rows).arg(l.cols).toLatin1()));
    QVERIFY(profile.contains("Flags=1\r\n"));
    QVERIFY(profile.contains("Copies=1\r\n"));
    QVERIFY(!read_bytes(temp_folder + "tcpprt.log").isEmpty());

    const std::vector<PrintedFilm> films = printer.films();
    QCOMPARE(int(films.size()), 1);
    const PrintedFilm& film = films.front();
    QCOMPARE(film.display_format, format);
    QCOMPARE(film.film_size_id, QString("14INX17IN"));
    QCOMPARE(film.orientation, QString("PORTRAIT"));
    QCOMPARE(film.magnification, QString("CUBIC"));
    QCOMPARE(film.border_density, QString("BLACK"));
    QCOMPARE(int(film.images.size()), n);
    for (int k = 1; k <= n; ++k) {
        const PrintedImage& img = film.images[size_t(k - 1)];
        QCOMPARE(img.position, k);
        QCOMPARE(QSize(img.columns, img.rows), page_size(k));
        const QString diff = grey_difference(img.picture, expected_page(grey_page(k), framed));
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("page %1 %2").arg(k).arg(diff)));
    }
    // The page files stay as they were: the frame is drawn on the copy sent.
    QCOMPARE(QImage(page_file(1)).convertToFormat(QImage::Format_RGB888), grey_page(1));
}

void TestFilmPrint::layout_the_printer_does_not_take()
{
    Dcmprscp printer({"1,1", "1,2", "2,2"});
    QVERIFY2(printer.started(), qPrintable(printer.log()));
    prepare(6, printer.port());
    QVERIFY(print_and_wait());
    // The printer's own status and the meaning DCMTK gives it.
    QCOMPARE(vf->messages.size(), 1);
    const QString prefix = QStringLiteral("Film Print Job Parameter Error (printer FILMPRINTER at 127.0.0.1, port %1): "
                                          "the printer refused the film box (N-CREATE status 0x")
                               .arg(printer.port());
    QVERIFY2(vf->messages.front().startsWith(prefix), qPrintable(vf->messages.front()));
    check_queue_kept(6);
    QVERIFY(printer.films().empty());
}

void TestFilmPrint::colour_only_on_a_grey_printer()
{
    Dcmprscp printer;
    QVERIFY2(printer.started(), qPrintable(printer.log()));
    prepare(1, printer.port(), 2);
    QVERIFY(print_and_wait());
    check_failure_message("Film Association Error", printer.port(), "the printer does not take colour print");
    check_queue_kept(1);
    QVERIFY(printer.films().empty());
}

void TestFilmPrint::closed_port_within_the_timeout()
{
    const uint16_t port = free_port();
    prepare(2, port);
    QElapsedTimer t;
    t.start();
    QVERIFY(print_and_wait());
    QVERIFY2(t.elapsed() < (kConnectTimeout + kAcseTimeout) * 1000 + 2000, qPrintable(QString::number(t.elapsed())));
    check_failure_message("Film Association Error", port, "connection refused");
    check_queue_kept(2);
}

// A printer whose host leaves the connection unanswered is given the whole
// connection timeout, however the attempts are cut, then the association
// error.
void TestFilmPrint::unanswered_connection_for_the_whole_timeout()
{
    FullListener printer;
    QVERIFY(printer.listening());
    prepare(2, printer.port());
    QElapsedTimer t;
    t.start();
    QVERIFY(print_and_wait());
    QVERIFY2(t.elapsed() >= kConnectTimeout * 1000 - 300 && t.elapsed() < kConnectTimeout * 1000 + 2000,
             qPrintable(QString::number(t.elapsed())));
    check_failure_message("Film Association Error", printer.port(),
                          QStringLiteral("timed out: no answer to the connection within %1 s").arg(kConnectTimeout));
    check_queue_kept(2);
}

void TestFilmPrint::colour_print_arrives_unchanged_data()
{
    QTest::addColumn<int>("printer_colored");
    QTest::addColumn<bool>("printer_takes_grey");
    QTest::addColumn<QString>("photometric");
    QTest::newRow("colour printer") << 2 << false << "RGB";
    QTest::newRow("unset, colour-only printer: colour") << 0 << false << "RGB";
    QTest::newRow("unset, printer takes both: grey") << 0 << true << "MONOCHROME2";
}

void TestFilmPrint::colour_print_arrives_unchanged()
{
    QFETCH(int, printer_colored);
    QFETCH(bool, printer_takes_grey);
    QFETCH(QString, photometric);
    FakePrintScp printer(FakePrintScp::Mode::normal, printer_takes_grey);
    QVERIFY(printer.listening());
    prepare(4, printer.port(), printer_colored, true);
    QVERIFY(print_and_wait());
    QCOMPARE(vf->messages, QStringList{"Film Printed Ok"});
    QVERIFY(printer.printed());
    QCOMPARE(printer.display_format(), QString("STANDARD\\2,2"));
    const std::vector<PrintedImage> images = printer.images();
    QCOMPARE(int(images.size()), 4);
    for (int k = 1; k <= 4; ++k) {
        const PrintedImage& img = images[size_t(k - 1)];
        QCOMPARE(img.position, k);
        QCOMPARE(img.photometric, photometric);
        if (photometric == "RGB") {
            QCOMPARE(img.samples, 3);
            const QString diff = colour_difference(img.picture, colour_page(k));
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
        } else {
            QCOMPARE(img.samples, 1);
            // Grey from the colour by the luma rule, pixel for pixel.
            const QImage page = colour_page(k);
            for (int y = 0; y < page.height(); y += 7)
                for (int x = 0; x < page.width(); x += 5) {
                    const QRgb c = page.pixel(x, y);
                    const int luma = (299 * qRed(c) + 587 * qGreen(c) + 114 * qBlue(c) + 500) / 1000;
                    QCOMPARE(qGray(img.picture.pixel(x, y)), luma);
                }
        }
    }
}

void TestFilmPrint::misbehaving_printers_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("cause");
    using M = FakePrintScp::Mode;
    QTest::newRow("rejects the called AE title")
        << int(M::reject_called_aet) << "Film Association Error"
        << "association rejected permanently by the printer: called AE title not recognized";
    QTest::newRow("accepts, then aborts") << int(M::abort_after_association) << "Film Association Error"
                                          << "the printer aborted the association during the film session request";
    QTest::newRow("refuses the film box")
        << int(M::refuse_film_box) << "Film Print Job Parameter Error"
        << "the printer refused the film box (N-CREATE status 0x0106: Failure: InvalidAttributeValue)";
    QTest::newRow("refuses an image box")
        << int(M::refuse_image_box) << "Film Print Error"
        << "the printer refused image box 1 (N-SET status 0xc603: Failed: UnableToProcess)";
    QTest::newRow("refuses to print") << int(M::refuse_print) << "Film Print Error"
                                      << "the printer refused the print (N-ACTION status 0xc602: Failed: "
                                         "UnableToProcess)";
}

void TestFilmPrint::misbehaving_printers()
{
    QFETCH(int, mode);
    QFETCH(QString, message);
    QFETCH(QString, cause);
    FakePrintScp printer{FakePrintScp::Mode(mode)};
    QVERIFY(printer.listening());
    prepare(2, printer.port(), 2, true);
    qint64 handler_ms = 0;
    QVERIFY(print_and_wait(&handler_ms));
    QVERIFY2(handler_ms < 1000, qPrintable(QString::number(handler_ms)));
    check_failure_message(message, printer.port(), cause);
    check_queue_kept(2);
    QCOMPARE(printer.associations(), 1);
    QVERIFY(!printer.printed());
    QCOMPARE(Current_Print_Job, 0);
    QVERIFY(vf->f().print_dicom->isEnabled());
}

void TestFilmPrint::silent_printer_leaves_the_viewer_responsive()
{
    SilentListener printer;
    QVERIFY(printer.listening());
    prepare(2, printer.port());
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);

    QElapsedTimer t;
    t.start();
    vf->f().print_dicomExecute(nullptr);
    QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
    // While the printer keeps silent: the queue stays until the film is
    // printed, the bar shows, the action waits, a second start is refused
    // quietly.
    check_queue_kept(2);
    QVERIFY(vf->f().film_print.session());
    QVERIFY(vf->f().film_print.progress_item()->isVisible());
    QVERIFY(!vf->f().print_dicom->isEnabled());
    // Nothing joins the queue while its pictures are being printed.
    QVERIFY(!vf->f().print_add->isEnabled());
    QTest::qWait(500);
    QVERIFY(vf->messages.isEmpty());

    QDeadlineTimer deadline(kPrintWaitMs);
    while (vf->f().film_print.session() && !deadline.hasExpired())
        QTest::qWait(20);
    QVERIFY(!vf->f().film_print.session());
    check_failure_message(
        "Film Association Error", printer.port(),
        QStringLiteral("timed out: no answer to the association request within %1 s").arg(kAcseTimeout));
    check_queue_kept(2);
    // The event loop ran all along: about one tick per 50 ms.
    QVERIFY2(ticks >= int(t.elapsed() / 50 / 2), qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(ticks).arg(t.elapsed())));
    QVERIFY(t.elapsed() < (kAcseTimeout + kDimseTimeout) * 1000 + 2000);
    QVERIFY(!vf->f().film_print.progress_item()->isVisible());
    QVERIFY(vf->f().print_dicom->isEnabled());
    QVERIFY(vf->f().print_add->isEnabled());
}

// A printer that answers the film session only with event reports: each is
// answered, and the request still ends at its timeout counted from the
// request, as an association error.
void TestFilmPrint::event_reports_do_not_hold_the_session()
{
    FakePrintScp printer(FakePrintScp::Mode::event_reports_only);
    QVERIFY(printer.listening());
    prepare(2, printer.port(), 2, true);
    QElapsedTimer t;
    t.start();
    QVERIFY2(print_and_wait(), qPrintable(QStringLiteral("still printing after %1 ms, %2 event reports answered")
                                              .arg(t.elapsed())
                                              .arg(printer.event_reports_answered())));
    QVERIFY2(t.elapsed() < kDimseTimeout * 1000 + 1500, qPrintable(QString::number(t.elapsed())));
    check_failure_message(
        "Film Association Error", printer.port(),
        QStringLiteral("timed out: no answer to the film session request within %1 s").arg(kDimseTimeout));
    QVERIFY2(printer.event_reports_answered() >= 3, qPrintable(QString::number(printer.event_reports_answered())));
    check_queue_kept(2);
    QVERIFY(!printer.printed());
    QCOMPARE(Current_Print_Job, 0);
}

// Closing the main window while a print waits for a printer that does not
// answer stops the print through its progress function: the process ends
// within two seconds, with no box.
void TestFilmPrint::close_during_print_ends_the_process_data()
{
    QTest::addColumn<QString>("printer");
    QTest::newRow("takes the connection, never answers") << "silent";
    QTest::newRow("does not take the connection") << "down";
}

void TestFilmPrint::close_during_print_ends_the_process()
{
    QFETCH(QString, printer);
    IsolatedEnv env;
    QTemporaryDir runtime;
    QVERIFY(QFile::setPermissions(runtime.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QProcess child;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("XDG_RUNTIME_DIR", runtime.path());
    e.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(e);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kCloseDuringPrint), printer});
    QVERIFY(child.waitForStarted(5000));
    QByteArray out;
    const QDeadlineTimer started(15000);
    while (!out.contains("\n") && !started.hasExpired() && child.state() == QProcess::Running)
        if (child.waitForReadyRead(100))
            out += child.readAllStandardOutput();
    QVERIFY2(out.startsWith("closing\n"), out.constData());
    QElapsedTimer closing;
    closing.start();
    const bool ended = child.waitForFinished(2000);
    const qint64 ms = closing.elapsed();
    if (!ended) {
        child.kill();
        child.waitForFinished(5000);
    }
    out += child.readAllStandardOutput();
    QVERIFY2(ended, qPrintable(QStringLiteral("still running %1 ms after the close: %2").arg(ms).arg(out.constData())));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(QString::fromLocal8Bit(out).split('\n', Qt::SkipEmptyParts), (QStringList{"closing", "ended"}));
    QLockFile lock(runtime.path() + "/zentavue.lock");
    QVERIFY(lock.tryLock(0));
}

// A printer that stops reading while a large picture is sent: the image
// box's request still ends within its timeout, as an association error.
void TestFilmPrint::printer_that_stops_reading()
{
    FakePrintScp printer(FakePrintScp::Mode::takes_no_image_data);
    QVERIFY(printer.listening());
    prepare(1, printer.port(), 2, true);
    // More than the sockets on both sides hold.
    QImage big(3000, 2500, QImage::Format_RGB888);
    big.fill(qRgb(90, 140, 200));
    QVERIFY(zv::write_bmp_file(page_file(1), big));
    QElapsedTimer t;
    t.start();
    QVERIFY2(print_and_wait(), qPrintable(QStringLiteral("still printing after %1 ms").arg(t.elapsed())));
    QVERIFY2(t.elapsed() < kDimseTimeout * 1000 + 2500, qPrintable(QString::number(t.elapsed())));
    check_failure_message(
        "Film Association Error", printer.port(),
        QStringLiteral("timed out: no answer to the image box request within %1 s").arg(kDimseTimeout));
    QCOMPARE(int(stored_images_count), 1);
    QCOMPARE(QImage(page_file(1)).size(), big.size());
    QVERIFY(!printer.printed());
}

void TestFilmPrint::refusals_keep_the_queue_data()
{
    QTest::addColumn<bool>("cine");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("message");
    QTest::newRow("cine playing") << true << 2 << "Please Stop Cine Playing First";
    QTest::newRow("fewer pages than Max Format") << false << 1
                                                 << "Not all images are stored , please store more images";
}

void TestFilmPrint::refusals_keep_the_queue()
{
    QFETCH(bool, cine);
    QFETCH(int, stored);
    QFETCH(QString, message);
    FakePrintScp printer;
    prepare(2, printer.port());
    stored_images_count = uint8_t(stored);
    vf->f().p_index->setText(QString::number(stored));
    vf->f().cine_playing = cine;
    vf->f().print_dicomExecute(nullptr);
    QCOMPARE(vf->messages, QStringList{message});
    QCOMPARE(int(stored_images_count), stored);
    QCOMPARE(vf->f().p_index->text(), QString::number(stored));
    QVERIFY(!vf->f().film_print.session());
    QTest::qWait(100);
    QCOMPARE(printer.associations(), 0);
    vf->f().cine_playing = false;
}

// A print that failed leaves the queue for the next try: once the printer
// answers, the same pictures print and only then leave the queue.
void TestFilmPrint::failed_print_keeps_the_queue_for_the_next_try()
{
    const uint16_t closed = free_port();
    prepare(2, closed);
    QVERIFY(print_and_wait());
    check_failure_message("Film Association Error", closed, "connection refused");
    check_queue_kept(2);

    Dcmprscp printer;
    QVERIFY2(printer.started(), qPrintable(printer.log()));
    global_dicom_var.remote_port = printer.port();
    vf->messages.clear();
    QVERIFY(print_and_wait());
    QCOMPARE(vf->messages, QStringList{"Film Printed Ok"});
    check_queue_emptied();
    QVERIFY(vf->f().print_add->isEnabled());
    const std::vector<PrintedFilm> films = printer.films();
    QCOMPARE(int(films.size()), 1);
    QCOMPARE(int(films.front().images.size()), 2);
    for (int k = 1; k <= 2; ++k) {
        const QString diff = grey_difference(films.front().images[size_t(k - 1)].picture, grey_page(k));
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("page %1 %2").arg(k).arg(diff)));
    }
}

void TestFilmPrint::deleted_page_file()
{
    FakePrintScp printer;
    prepare(4, printer.port(), 2);
    QVERIFY(QFile::remove(page_file(3)));
    vf->f().print_dicomExecute(nullptr);
    QCOMPARE(vf->messages, QStringList{kErrorOccured});
    // The pictures that are still there stay queued for the next try.
    QCOMPARE(int(stored_images_count), 4);
    QCOMPARE(vf->f().p_index->text(), QString("4"));
    QCOMPARE(QImage(page_file(4)).convertToFormat(QImage::Format_RGB888), grey_page(4));
    QVERIFY(!vf->f().film_print.session());
    QCOMPARE(Current_Print_Job, 0);
    QTest::qWait(100);
    QCOMPARE(printer.associations(), 0);
}

void TestFilmPrint::profile_not_writable()
{
    FakePrintScp printer;
    prepare(1, printer.port(), 2);
    const QString saved = app_folder;
    app_folder = vf->env->root() + "/no such data folder";
    vf->f().print_dicomExecute(nullptr);
    app_folder = saved;
    QCOMPARE(vf->messages, QStringList{kErrorOccured});
    check_queue_kept(1);
    QCOMPARE(Current_Print_Job, 0);
    QTest::qWait(100);
    QCOMPARE(printer.associations(), 0);
}

void TestFilmPrint::trace_file_failure_does_not_fail_the_print()
{
    FakePrintScp printer;
    prepare(1, printer.port(), 2, true);
    // A folder where the trace file should go: it cannot be opened for writing.
    QVERIFY(QDir().mkpath(temp_folder + "tcpprt.log"));
    QVERIFY(print_and_wait());
    QCOMPARE(vf->messages, QStringList{"Film Printed Ok"});
    QVERIFY(printer.printed());
}

void TestFilmPrint::film_composer_shows_and_prints()
{
    Dcmprscp printer;
    QVERIFY2(printer.started(), qPrintable(printer.log()));
    prepare(4, printer.port());
    print_preview = true;
    white_frame = true;
    vf->f().print_dicomExecute(nullptr);
    QVERIFY(vf->messages.isEmpty());
    check_queue_emptied();
    QVERIFY(!vf->f().film_print.session());

    zv::FilmComposer* composer = zv::FilmComposer::instance();
    QVERIFY(composer);
    QVERIFY(composer->isVisible());
    QVERIFY(!composer->isModal());
    QCOMPARE(composer->rows(), 2);
    QCOMPARE(composer->cols(), 2);
    QCOMPARE(composer->picture_count(), 4);
    for (int k = 1; k <= 4; ++k) {
        const QImage cell = composer->cell_picture((k - 1) / 2, (k - 1) % 2);
        const QString diff = grey_difference(cell.convertToFormat(QImage::Format_Grayscale8),
                                             expected_page(grey_page(k), true));
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("cell %1 %2").arg(k).arg(diff)));
    }
    QCOMPARE(composer->printer_box->count(), 1);
    QVERIFY(composer->printer_box->currentText().contains("FILMPRINTER"));
    QVERIFY(printer.films().empty());

    QSignalSpy printed(composer, &zv::FilmComposer::printed);
    QTest::mouseClick(composer->print_button, Qt::LeftButton);
    QVERIFY(!composer->print_button->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(printed.count() == 1, kPrintWaitMs);
    QCOMPARE(printed.first().first().toInt(), 0);
    QCOMPARE(composer->status_text(), QString("Film Printed Ok"));
    QCOMPARE(composer->picture_count(), 0);
    QVERIFY(vf->messages.isEmpty());

    const std::vector<PrintedFilm> films = printer.films();
    QCOMPARE(int(films.size()), 1);
    QCOMPARE(films.front().display_format, QString("STANDARD\\2,2"));
    QCOMPARE(int(films.front().images.size()), 4);
    for (int k = 1; k <= 4; ++k) {
        const QString diff = grey_difference(films.front().images[size_t(k - 1)].picture,
                                             expected_page(grey_page(k), true));
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("page %1 %2").arg(k).arg(diff)));
    }

    // The next composer print is set up anew: the new layout and only the new pages.
    max_format = 2;
    for (int k = 1; k <= 2; ++k)
        QVERIFY(zv::write_bmp_file(page_file(k), grey_page(k + 2)));
    stored_images_count = 2;
    white_frame = false;
    vf->f().print_dicomExecute(nullptr);
    QCOMPARE(composer->rows(), 2);
    QCOMPARE(composer->cols(), 1);
    QCOMPARE(composer->picture_count(), 2);
    QVERIFY(grey_difference(composer->cell_picture(1, 0).convertToFormat(QImage::Format_Grayscale8), grey_page(4))
                .isEmpty());
}

namespace {

// How many cells of the composer's film show a picture, and how many there are.
QPair<int, int> shown_cells(const zv::FilmComposer& composer)
{
    const auto* film = composer.findChild<QWidget*>(QStringLiteral("film"));
    if (!film)
        return {-1, -1};
    const QList<QLabel*> cells = film->findChildren<QLabel*>();
    int shown = 0;
    for (const QLabel* cell : cells)
        shown += cell->pixmap().isNull() ? 0 : 1;
    return {shown, int(cells.size())};
}

}  // namespace

// The composer reads each picture once; a new layout or a new picture must
// still leave every page in its cell.
void TestFilmPrint::film_composer_shows_every_page_after_layout_changes()
{
    vf = std::make_unique<ViewerForm>();
    zv::FilmComposer* composer = zv::FilmComposer::attach(&vf->f());
    QVERIFY(composer);
    Clear_Film_Composer();
    const QString profile = vf->env->root() + "/composer.pro";
    auto load_layout = [&](int rows, int cols) {
        dicom_var dv;
        dv.film_rows = rows;
        dv.film_cols = cols;
        Write_Print_Profile(profile, dv);
        Load_Film_Composer_Profile(profile);
    };
    // What differs from pages 1 .. pages in their cells, or an empty text.
    auto page_difference = [&](int pages) -> QString {
        if (composer->picture_count() != pages)
            return QStringLiteral("%1 pictures, expected %2").arg(composer->picture_count()).arg(pages);
        for (int k = 0; k < pages; ++k) {
            const QImage cell = composer->cell_picture(k / composer->cols(), k % composer->cols());
            const QString diff = grey_difference(cell.convertToFormat(QImage::Format_Grayscale8), grey_page(k + 1));
            if (!diff.isEmpty())
                return QStringLiteral("page %1 %2").arg(k + 1).arg(diff);
        }
        return {};
    };

    load_layout(2, 2);
    Add_Bitmap_To_Film_Composer(grey_page(1));
    Add_Bitmap_To_Film_Composer(grey_page(2));
    QVERIFY2(page_difference(2).isEmpty(), qPrintable(page_difference(2)));
    QCOMPARE(shown_cells(*composer), qMakePair(2, 4));

    // A new layout while the pictures stay, then a page into the last free cell.
    load_layout(1, 3);
    QCOMPARE(composer->rows(), 1);
    QCOMPARE(composer->cols(), 3);
    QVERIFY2(page_difference(2).isEmpty(), qPrintable(page_difference(2)));
    QCOMPARE(shown_cells(*composer), qMakePair(2, 3));
    Add_Bitmap_To_Film_Composer(grey_page(3));
    QVERIFY2(page_difference(3).isEmpty(), qPrintable(page_difference(3)));
    QCOMPARE(shown_cells(*composer), qMakePair(3, 3));

    // One page more than the film holds gets a cell of its own.
    Add_Bitmap_To_Film_Composer(grey_page(4));
    QVERIFY2(page_difference(4).isEmpty(), qPrintable(page_difference(4)));
    QCOMPARE(shown_cells(*composer), qMakePair(4, 4));

    Clear_Film_Composer();
    QCOMPARE(composer->picture_count(), 0);
    QCOMPARE(shown_cells(*composer), qMakePair(0, 3));
}

void TestFilmPrint::film_composer_result_line_inside_the_window_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("printer_answers");
    QTest::addColumn<QString>("result");
    QTest::newRow("1 page, printed") << 1 << true << "Film Printed Ok";
    // %1: the port.
    QTest::newRow("2 pages, no printer")
        << 2 << false << "Film Association Error (printer FILMPRINTER at 127.0.0.1, port %1): connection refused";
    QTest::newRow("6 pages, printed") << 6 << true << "Film Printed Ok";
}

// The composer's result line shows inside the window at the size it first
// showed at, whatever the film's layout, and so does the progress bar while
// the film prints.
void TestFilmPrint::film_composer_result_line_inside_the_window()
{
    QFETCH(int, pages);
    QFETCH(bool, printer_answers);
    QFETCH(QString, result);
    std::optional<FakePrintScp> printer;
    if (printer_answers)
        printer.emplace(FakePrintScp::Mode::normal, true);
    const uint16_t port = printer ? printer->port() : free_port();
    prepare(pages, port);
    print_preview = true;
    vf->f().print_dicomExecute(nullptr);
    zv::FilmComposer* composer = zv::FilmComposer::instance();
    QVERIFY(composer && composer->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(composer));
    const QSize first = composer->size();
    auto inside = [composer](const char* name) {
        const auto* w = composer->findChild<QWidget*>(QLatin1String(name));
        return w && w->isVisible() && composer->rect().contains(w->geometry());
    };

    QSignalSpy printed(composer, &zv::FilmComposer::printed);
    QTest::mouseClick(composer->print_button, Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY2(inside("status"), "the printing line lies outside the window");
    // A closed port ends the print at once, maybe already in the events run
    // above: count what came, not only what comes from now on.
    QTRY_VERIFY_WITH_TIMEOUT(printed.count() == 1, kPrintWaitMs);
    QCoreApplication::processEvents();
    QCOMPARE(composer->status_text(), result.arg(port));
    // A film that was not printed stays in the composer for the next try.
    QCOMPARE(composer->picture_count(), printer_answers ? 0 : pages);
    QCOMPARE(composer->size(), first);
    const auto* status = composer->findChild<QLabel*>(QStringLiteral("status"));
    QVERIFY2(inside("status"), qPrintable(QStringLiteral("result line at %1,%2 %3x%4 in a window of %5x%6")
                                              .arg(status->x())
                                              .arg(status->y())
                                              .arg(status->width())
                                              .arg(status->height())
                                              .arg(composer->width())
                                              .arg(composer->height())));
    // The whole text shows, not a sliver of it.
    QVERIFY(status->height() >= status->heightForWidth(status->width()));
    composer->hide();
}

// Each job has its own handle; a handle that names no job, or no longer
// does, is refused by every call and leaves the other jobs as they were.
void TestFilmPrint::jobs_are_told_apart_by_their_handles()
{
    const int32_t first = etDcmPrjCreate();
    const int32_t second = etDcmPrjCreate();
    QVERIFY(first != 0 && second != 0 && first != second);
    const int32_t unknown = std::max(first, second) + 1000;
    const int32_t fatal = zv::print_result_fatal;
    QCOMPARE(etDcmPrjSetClientAETitle(unknown, "A"), fatal);
    QCOMPARE(etDcmPrjSetServerAETitle(unknown, "B"), fatal);
    QCOMPARE(etDcmPrjSetServerHostname(unknown, "127.0.0.1"), fatal);
    QCOMPARE(etDcmPrjSetServerPort(unknown, 104), fatal);
    QCOMPARE(etDcmPrjSetFlags(unknown, zv::print_flag_color), fatal);
    QCOMPARE(etDcmPrjLoadFrom(unknown, "/nowhere.pro"), fatal);
    QCOMPARE(etDcmPrjAddHDib(unknown, nullptr), fatal);
    QCOMPARE(etDcmPrjPrint(unknown, nullptr, nullptr), fatal);
    QCOMPARE(etDcmPrjDelete(unknown), fatal);
    QCOMPARE(etDcmPrjDelete(first), 0);
    QCOMPARE(etDcmPrjDelete(first), fatal);
    QCOMPARE(etDcmPrjSetServerPort(first, 104), fatal);
    QCOMPARE(etDcmPrjSetServerPort(second, 104), 0);
    QCOMPARE(etDcmPrjDelete(second), 0);
}

void TestFilmPrint::library_reports_progress_and_stops_data()
{
    QTest::addColumn<int>("stop_at");
    QTest::addColumn<int>("result");
    QTest::newRow("runs to the end") << 0 << int(zv::print_result_ok);
    QTest::newRow("stopped after the association") << 1 << int(zv::print_result_aborted);
    QTest::newRow("stopped after the first image box") << 4 << int(zv::print_result_aborted);
}

void TestFilmPrint::library_reports_progress_and_stops()
{
    QFETCH(int, stop_at);
    QFETCH(int, result);
    FakePrintScp printer;
    IsolatedEnv env;
    struct Seen {
        int stop_at = 0;
        QList<QPair<int, int>> steps;
    } seen{stop_at, {}};
    std::vector<zv::PackedDib> dibs;
    const int32_t job = etDcmPrjCreate();
    etDcmPrjSetClientAETitle(job, "ZENTAVUE");
    etDcmPrjSetServerAETitle(job, "ANY");
    etDcmPrjSetServerHostname(job, "127.0.0.1");
    etDcmPrjSetServerPort(job, printer.port());
    etDcmPrjSetFlags(job, zv::print_flag_color);
    for (int k = 1; k <= 2; ++k)
        dibs.push_back(zv::Graphic_To_DIB(colour_page(k)));
    for (const zv::PackedDib& d : dibs)
        etDcmPrjAddHDib(job, &d);
    // No profile: one row and one column by default, too small for two pictures.
    QCOMPARE(etDcmPrjPrint(job, nullptr, nullptr), int(zv::print_result_parameter_error));
    QCOMPARE(printer.associations(), 0);
    QTemporaryDir dir;
    dicom_var dv;
    dv.film_rows = 1;
    dv.film_cols = 2;
    Write_Print_Profile(dir.path() + "/p.pro", dv);
    QCOMPARE(etDcmPrjLoadFrom(job, QFile::encodeName(dir.path() + "/p.pro").constData()), 0);

    auto progress = [](int32_t done, int32_t total, void* user) -> int32_t {
        auto* s = static_cast<Seen*>(user);
        s->steps.append({done, total});
        return s->stop_at != 0 && done >= s->stop_at ? 1 : 0;
    };
    QCOMPARE(etDcmPrjPrint(job, progress, &seen), result);
    QCOMPARE(etDcmPrjDelete(job), 0);
    QCOMPARE(etDcmPrjPrint(job, nullptr, nullptr), int(zv::print_result_fatal));
    // Association, film session, film box, two image boxes, print.
    const int last = stop_at ? stop_at : 6;
    QCOMPARE(seen.steps.size(), last);
    for (int i = 0; i < seen.steps.size(); ++i)
        QCOMPARE(seen.steps[i], qMakePair(i + 1, 6));
    QCOMPARE(printer.printed(), stop_at == 0);
}

void TestFilmPrint::a_test_printer_ends_with_its_test_program()
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kPrinterThenDie)});
    QVERIFY(child.waitForFinished(15000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);  // killed before it could stop its printer
    bool ok = false;
    const qint64 printer = QString::fromLatin1(child.readAllStandardOutput()).trimmed().toLongLong(&ok);
    QVERIFY2(ok && printer > 0, "the child started no printer");
    QDeadlineTimer deadline(5000);
    while (!process_ended(printer) && !deadline.hasExpired())
        QThread::msleep(20);
    const bool ended = process_ended(printer);
    if (!ended)
        ::kill(pid_t(printer), SIGKILL);
    QVERIFY2(ended, "the printer outlived the program that started it");
}

// As QTEST_MAIN, with the child mode of the printer test first.
int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], kPrinterThenDie) == 0)
        return start_a_printer_and_die(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], kCloseDuringPrint) == 0)
        return close_during_film_print(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestFilmPrint test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_film_print.moc"
