// Export to files and the clipboard, through the main window's handlers: the
// dialog's filters and the extension rules with their exact messages; BMP
// and JPEG files read back (24-bit, size, overlays burnt where they belong,
// a CT greyed as DCMTK renders it at the same window); AVI files checked with
// ffprobe and decoded back frame by frame with ffmpeg (only the current
// frame adjusted, the canvas rule, the frame time from the cine speed, an
// odd width); a cancel that leaves no file and an existing one untouched; an
// export that keeps its own frames while the user goes on working; the
// clipboard; and files that cannot be written: a clear message, no partial file.
// A viewport that plays a cine (a real multi-frame file, a written one, a
// clip, loaded through the loaders) exports all of its play control's frames,
// each as DCMTK renders it at the viewport's window, at the rate it plays: a
// long clip at its own rate lasts as long as the clip.
#include "app/task_form.h"
#include "imaging/bitmap_io.h"
#include "imaging/image_document.h"
#include "imaging/pixel_ops.h"
#include "output/avi_writer.h"
#include "output/export_files.h"
#include "tests/clip_fixtures.h"
#include "tests/dicom_fixtures.h"
#include "tests/file_size_limit.h"
#include "tests/grey_dicom_fixture.h"
#include "tests/viewer_test_form.h"
#include "viewer/operation_codes.h"

#include "app/main_block.h"

#include <QApplication>
#include <QClipboard>
#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSlider>
#include <QToolButton>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstring>

using zv_test::FileSizeLimit;
using zv_test::ViewerForm;
namespace tool = zv::tool;

namespace {

constexpr int kWidth = 101;  // odd: frame rows need padding
constexpr int kHeight = 75;
constexpr int32_t kRed = 0x0000FF;    // 0x00BBGGRR
constexpr int32_t kYellow = 0x00FFFF;
const QRgb kWhite = qRgb(255, 255, 255);

// Records every message box as "error: text" or "information: text".
void record_boxes(ViewerForm& v)
{
    zv::DialogSeam::set_modal_hook([&v](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d))
            v.messages << (box->icon() == QMessageBox::Information ? QStringLiteral("information: ")
                                                                    : QStringLiteral("error: ")) +
                              box->text();
        return int(QMessageBox::Ok);
    });
}

// Answers the save dialog from a queue of (name, filter index) and keeps what it was asked.
struct SaveDialog {
    QList<QPair<QString, int>> answers;
    QList<zv::DialogSeam::SavePictureRequest> asked;
    QList<int> offered_index;

    SaveDialog()
    {
        zv::DialogSeam::set_save_picture_hook([this](const zv::DialogSeam::SavePictureRequest& r, int& index) {
            asked << r;
            offered_index << index;
            if (answers.isEmpty())
                return QString();
            const auto a = answers.takeFirst();
            index = a.second;
            return a.first;
        });
    }
    void answer(const QString& name, int index) { answers << qMakePair(name, index); }
};

// Frame f of a test cine: a grey gradient of its own, 8-bit.
zv::BitmapPtr cine_frame(int f, int w = kWidth, int h = kHeight)
{
    return zv_test::grey8(w, h, [f](int x, int y) { return (20 * f + x + 2 * y) % 200 + 20; });
}

zv::BitmapList cine(int frames)
{
    zv::BitmapList list;
    for (int f = 0; f < frames; ++f)
        list.push_back(cine_frame(f));
    return list;
}

TDrawing_Objects distance_line(QPoint a, QPoint b, const QString& text)
{
    TDrawing_Objects o;
    o.kind = tool::kDistance;
    o.x1 = a.x();
    o.y1 = a.y();
    o.x2 = b.x();
    o.y2 = b.y();
    o.text = text;
    o.suffix = QStringLiteral(" mm");
    o.text_x = b.x();
    o.text_y = b.y();
    o.font_color = kYellow;
    o.back_color = -1;
    return o;
}

// Letters on, a thick red distance line across the middle row.
void put_overlays(TForm1& f, int n = 0)
{
    ::line_width = 3;
    ::line_color = kRed;
    f.show_orientation = true;
    f.image_forms.orientation_label(n, Timage_forms::kEdgeRight) = QStringLiteral("L");
    f.image_forms.orientation_label(n, Timage_forms::kEdgeBottom) = QStringLiteral("P");
    f.image_forms.orientation_label(n, Timage_forms::kEdgeLeft) = QStringLiteral("R");
    f.image_forms.orientation_label(n, Timage_forms::kEdgeTop) = QStringLiteral("A");
    f.drawing_objects[size_t(n)] = {distance_line(QPoint(5, 30), QPoint(95, 30), QString())};
}

QStringList folder_entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// What ffprobe says of the first video stream.
QMap<QString, QString> ffprobe(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"),
            {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
             "stream=codec_name,pix_fmt,width,height,avg_frame_rate,nb_read_frames,duration", "-of",
             "default=noprint_wrappers=1", path});
    QMap<QString, QString> out;
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return out;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            out.insert(line.left(eq), line.mid(eq + 1).trimmed());
    }
    return out;
}

// Every frame of a video as ffmpeg decodes it, 24-bit RGB.
QList<QImage> decode_frames(const QString& path, QSize size)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    QList<QImage> frames;
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return frames;
    const QByteArray bytes = p.readAllStandardOutput();
    const qsizetype frame_bytes = qsizetype(size.width()) * size.height() * 3;
    for (qsizetype at = 0; at + frame_bytes <= bytes.size(); at += frame_bytes) {
        QImage img(size, QImage::Format_RGB888);
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(img.scanLine(y), bytes.constData() + at + qsizetype(y) * size.width() * 3, size_t(size.width()) * 3);
        frames << img.convertToFormat(QImage::Format_RGB32);
    }
    return frames;
}

QImage grey_picture(const zv::Bitmap& b)
{
    QImage img(b.width, b.height, QImage::Format_RGB32);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            const int g = b.sample(x, y);
            img.setPixel(x, y, qRgb(g, g, g));
        }
    return img;
}

// Pixels where two pictures of one size differ.
int differing_pixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF) ? 1 : 0;
    return n;
}

// Runs work whenever the progress bar of the export moves to step.
class AtProgress {
public:
    AtProgress(int step, std::function<void()> work)
    {
        QObject::connect(zentavue_task_form->ProgressBar1, &QProgressBar::valueChanged, &context_,
                         [step, work = std::move(work), this](int value) {
                             if (value == step && !done_) {
                                 done_ = true;
                                 work();
                             }
                         });
    }

private:
    QObject context_;
    bool done_ = false;
};

// A grey cine of 64 x 48, 12 bits stored, without a window of its own:
// frame f a ramp of its own.
QString write_grey_cine(const QString& path, int frames = 12)
{
    zv_test::GreyImageSpec spec;
    spec.rows = 48;
    spec.columns = 64;
    spec.bits_stored = 12;
    spec.frames = frames;
    spec.sample = [](int f, int x, int y) { return (300 * f + 40 * x + 20 * y) % 4096; };
    return zv_test::write_grey_dicom(path, spec) ? path : QString();
}

// The cine loaded into viewport 0 paused on frame k as the user does it:
// "Pause", then the slider. True once the play control stands on k and the
// viewport shows that frame.
bool pause_cine_on(ViewerForm& v, int k)
{
    TForm1& f = v.f();
    zv::PlayControl* cine = f.viewport_cine(0);
    if (!QTest::qWaitFor([&] { return v.image(0)->Bitmap() != nullptr; }, 5000))
        return false;
    f.stop1Click(f.stop1);
    f.VrTrackBar1->setValue(k + 1);
    return QTest::qWaitFor(
        [&] {
            const zv::BitmapPtr at = cine->GrabFrame(0);
            return cine->CurrentFramePosition() == k && at && v.image(0)->Bitmap() == at &&
                   f.Label14->text() == QString::number(k + 1);
        },
        5000);
}

// A grey as brightness b (-1000 .. 1000) raises it on screen.
int brightened(int grey, int b)
{
    return std::clamp(int(std::lround(grey + b * 255.0 / 1000.0)), 0, 255);
}

// Greys of a picture, rows [skip_top, skip_bottom] left out.
QVector<int> greys_without_rows(const QImage& img, int skip_top, int skip_bottom)
{
    QVector<int> greys;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (y < skip_top || y > skip_bottom)
                greys << qGray(img.pixel(x, y));
    return greys;
}
QVector<int> rows_left_out(const QVector<int>& greys, int width, int skip_top, int skip_bottom)
{
    QVector<int> out;
    for (qsizetype i = 0; i < greys.size(); ++i) {
        const int y = int(i / width);
        if (y < skip_top || y > skip_bottom)
            out << greys[i];
    }
    return out;
}

// Started with this argument and an AVI file name, the test program runs the
// viewer's own main block, exports a cine of 40 frames to that file and
// closes the main window at the third frame. It prints every message box it
// is shown and "ended" when the main block returns.
constexpr const char* kCloseDuringExport = "--close-during-avi-export";

int close_during_avi_export(int argc, char** argv)
{
    QApplication app(argc, argv);
    zv::register_codecs();
    const QString avi = QString::fromLocal8Bit(argv[2]);
    auto say = [](const QString& line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    };
    zv::DialogSeam::set_modal_hook([&](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d))
            say("box: " + box->text());
        return int(QMessageBox::Ok);
    });
    zv::DialogSeam::set_save_picture_hook([&](const zv::DialogSeam::SavePictureRequest&, int& index) {
        index = zv::kAviFilterIndex;
        return avi;
    });
    MainBlockHooks hooks;
    // The offscreen screen is smaller than the viewer asks for.
    hooks.screen_size = [] { return QSize(1280, 1024); };
    hooks.run_loop = [&] {
        QTimer::singleShot(0, [&] {
            TForm1& f = *Form1;
            zv::ImageControl* image = f.viewport_image(0);
            image->SetBitmapList(cine(40));
            image->show();
            f.Show_Actual_Size(image, true, false);
            QObject::connect(zentavue_task_form->ProgressBar1, &QProgressBar::valueChanged, &f, [&f, say](int value) {
                if (value == 3) {
                    say("closing");
                    f.close();
                }
            });
            f.Save_file_ActExecute(f.Save_file_Act);
        });
        return QApplication::exec();
    };
    const int rc = run_main_block({QStringLiteral("zentavue")}, hooks);
    say("ended");
    return rc;
}

}  // namespace

class TestExport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!zentavue_task_form)
            zentavue_task_form = new Tzentavue_task_form;
    }

    // The extension rules: a name without any "." takes the extension of the
    // filter chosen; the text from the last "." decides, letter case as written.
    void suffix_rules_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        using F = zv::ExportFormat;
        QTest::newRow("scan, filter 1") << "scan" << 1 << "scan.bmp" << int(F::bmp);
        QTest::newRow("scan, filter 2") << "scan" << 2 << "scan.jpg" << int(F::jpeg);
        QTest::newRow("scan, filter 3") << "scan" << 3 << "scan.avi" << int(F::avi);
        QTest::newRow("scan, filter 4 adds nothing") << "scan" << 4 << "scan" << int(F::other);
        QTest::newRow("upper case JPG") << "scan.JPG" << 2 << "scan.JPG" << int(F::other);
        QTest::newRow("dot in the folder only") << "/data/v1.2/scan" << 2 << "/data/v1.2/scan" << int(F::other);
        QTest::newRow("jpeg is no jpg") << "scan.jpeg" << 2 << "scan.jpeg" << int(F::other);
        QTest::newRow("last dot decides") << "a.jpg.bmp" << 2 << "a.jpg.bmp" << int(F::bmp);
        QTest::newRow("avi kept under filter 1") << "loop.avi" << 1 << "loop.avi" << int(F::avi);
    }
    void suffix_rules()
    {
        QFETCH(QString, chosen);
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(int, format);
        QCOMPARE(zv::name_with_filter_extension(chosen, index), name);
        QCOMPARE(int(zv::export_format_of(name)), format);
    }

    // The dialog: its title, the home folder for "c:\", the two- or
    // three-entry filter at entry 1, the name chosen last; the file written
    // or the exact message for each answer.
    void save_dialog_and_messages_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("message");
        QTest::newRow("picture as scan, JPEG") << 1 << "scan" << 2 << "scan.jpg" << "";
        QTest::newRow("picture as scan, BMP") << 1 << "scan" << 1 << "scan.bmp" << "";
        QTest::newRow("picture as .avi")
            << 1 << "loop.avi" << 1 << ""
            << "error: This is one image not a cine loop, please select [Bitmap or JPEG] to save it";
        QTest::newRow("upper case JPG")
            << 1 << "scan.JPG" << 2 << "" << "error: Please select [JPEG] or [Bitmap] image or [AVI] Cine loop Types only";
        QTest::newRow("cine as scan, AVI") << 4 << "scan" << 3 << "scan.avi" << "information: AVI";
        QTest::newRow("cine as BMP") << 4 << "frame.bmp" << 3 << "frame.bmp" << "";
        QTest::newRow("cancelled") << 1 << "" << 1 << "" << "";
    }
    void save_dialog_and_messages()
    {
        QFETCH(int, frames);
        QFETCH(QString, chosen);
        QFETCH(int, index);
        QFETCH(QString, written);
        QFETCH(QString, message);
        ViewerForm v;
        record_boxes(v);
        TForm1& f = v.f();
        v.put(0, cine(frames));
        SaveDialog dialog;
        const QString folder = v.env->root() + "/out";
        QVERIFY(QDir().mkpath(folder));
        dialog.answer(chosen.isEmpty() ? QString() : folder + "/" + chosen, index);
        f.Save_file_ActExecute(f.Save_file_Act);

        QCOMPARE(dialog.asked.size(), 1);
        const auto& asked = dialog.asked.front();
        QCOMPARE(asked.caption, QStringLiteral("Save Image to File"));
        QCOMPARE(asked.folder, QDir::homePath());
        QCOMPARE(asked.filter, frames == 1 ? QStringLiteral("Uncompressed Bitmap Image|*.bmp|Compressed JPEG Image|*.jpg")
                                           : QStringLiteral("Uncompressed Bitmap Image|*.bmp|Compressed JPEG Image|*.jpg|"
                                                            "AVI Cine Loop|*.avi"));
        QCOMPARE(dialog.offered_index.front(), 1);
        QCOMPARE(folder_entries(folder), written.isEmpty() ? QStringList() : QStringList{written});
        if (message == "information: AVI")
            QCOMPARE(v.messages, QStringList{"information: Finished Converting Cine-Loop to AVI File [" + folder + "/" +
                                             written + "] OK"});
        else
            QCOMPARE(v.messages, message.isEmpty() ? QStringList() : QStringList{message});

        // The next export shows the name chosen this time.
        dialog.answer(QString(), 1);
        f.Save_file_ActExecute(f.Save_file_Act);
        QCOMPARE(dialog.asked.size(), 2);
        QCOMPARE(dialog.asked[1].file_name, chosen.isEmpty() ? QString() : folder + "/" + chosen);
    }

    // The desktop dialog shows the entries as name filters.
    void dialog_name_filters()
    {
        QCOMPARE(zv::DialogSeam::name_filters(zv::kCineLoopFilter),
                 (QStringList{"Uncompressed Bitmap Image (*.bmp)", "Compressed JPEG Image (*.jpg)",
                              "AVI Cine Loop (*.avi)"}));
        QCOMPARE(zv::export_start_folder(QStringLiteral("c:\\")), QDir::homePath());
        QCOMPARE(zv::export_start_folder(QStringLiteral("/srv/images")), QStringLiteral("/srv/images"));
    }

    // Refusals, for both exports.
    void refusals_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("clipboard");
        QTest::addColumn<QString>("message");
        QTest::newRow("file, cine playing") << "cine" << false << "error: Please Stop Cine Playing First";
        QTest::newRow("clipboard, cine playing") << "cine" << true << "error: Please Stop Cine Playing First";
        QTest::newRow("file, no image") << "empty" << false << "error: There is no image to save";
        QTest::newRow("clipboard, no image") << "empty" << true << "error: There is no image to capture";
    }
    void refusals()
    {
        QFETCH(QString, situation);
        QFETCH(bool, clipboard);
        QFETCH(QString, message);
        ViewerForm v;
        record_boxes(v);
        TForm1& f = v.f();
        if (situation == "cine") {
            v.put(0, cine(3));
            f.cine_playing = true;
        }
        SaveDialog dialog;
        if (clipboard)
            f.Save_to_Clipboard_ActExecute(f.Save_to_Clipboard_Act);
        else
            f.Save_file_ActExecute(f.Save_file_Act);
        QCOMPARE(v.messages, QStringList{message});
        QVERIFY(dialog.asked.isEmpty());
        f.cine_playing = false;
    }

    // A BMP and a JPEG of a picture with letters and a distance line: 24-bit
    // files of the picture's size, the overlays where the picture has them,
    // the viewport's brightness in the pixels, the viewport itself unchanged.
    void bmp_and_jpeg_read_back()
    {
        ViewerForm v;
        record_boxes(v);
        TForm1& f = v.f();
        v.put(0, zv_test::grey8(kWidth, kHeight, [](int, int) { return 100; }));
        put_overlays(f);
        zv::ImageControl* image = v.image(0);
        image->SetPaintIntensity(200);
        const zv::BitmapPtr shown = image->Bitmap();
        SaveDialog dialog;
        const QString bmp = v.env->root() + "/look.bmp";
        const QString jpg = v.env->root() + "/look.jpg";
        dialog.answer(bmp, 1);
        f.Save_file_ActExecute(f.Save_file_Act);
        dialog.answer(jpg, 2);
        f.Save_file_ActExecute(f.Save_file_Act);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        QCOMPARE(image->Bitmap(), shown);
        QCOMPARE(image->Bitmap()->sample(50, 50), 100);
        QCOMPARE(f.drawing_objects[0].size(), 1);

        QCOMPARE(zv_test::bmp_bits(bmp), 24);
        const QImage b(bmp);
        QCOMPARE(b.size(), QSize(kWidth, kHeight));
        // Brightness 200 raises grey 100 by a fifth of the range. (25, 62)
        // lies clear of the letters, their outlines and the line.
        const int raised = qGray(b.pixel(25, 62));
        QVERIFY2(raised >= 150 && raised <= 152, qPrintable(QString::number(raised)));
        // The line, three pixels thick, along row 30.
        for (int x : {10, 50, 90})
            for (int y : {29, 30, 31})
                QCOMPARE(b.pixel(x, y) & 0xFFFFFF, 0xFF0000u);
        QCOMPARE(qGray(b.pixel(50, 27)), raised);
        // A letter by each edge, white, its top-left corner at its place; the
        // right edge's letter starts at most 10 pixels before that edge and
        // ends inside it, its black outline too.
        for (const QPoint a : {QPoint(91, 37), QPoint(50, 55), QPoint(10, 37), QPoint(50, 10)}) {
            const bool right = a.x() == 91;
            const int from = right ? 70 : a.x() - 3;
            QRect letter;
            // Rows of the letter alone: the line's white outline runs along rows 28 and 32.
            for (int y = a.y() - 3; y < std::min(kHeight, a.y() + 17); ++y)
                for (int x = from; x < std::min(kWidth, a.x() + 18); ++x)
                    if ((b.pixel(x, y) & 0xFFFFFF) == (kWhite & 0xFFFFFF))
                        letter |= QRect(x, y, 1, 1);
            const bool across = right ? letter.left() <= a.x() && letter.right() <= kWidth - 3
                                      : letter.left() >= a.x() && letter.left() <= a.x() + 3;
            QVERIFY2(!letter.isEmpty() && across && letter.top() >= a.y() && letter.top() <= a.y() + 6,
                     qPrintable(QStringLiteral("letter at %1,%2").arg(a.x()).arg(a.y())));
            if (right) {  // the outline's column beside the letter's last pixels
                int outline = 0;
                for (int y = letter.top(); y <= letter.bottom(); ++y)
                    outline += (b.pixel(letter.right() + 1, y) & 0xFFFFFF) == 0 ? 1 : 0;
                QVERIFY(outline > 0);
            }
        }

        // The letters are wrapped in their outline: no white pixel of theirs
        // touches the picture's grey (the line's own white outline, rows 28
        // to 32, is left out).
        const QRgb grey = b.pixel(25, 62) & 0xFFFFFF;
        for (int y = 1; y + 1 < kHeight; ++y)
            for (int x = 1; x + 1 < kWidth; ++x)
                if ((y < 27 || y > 33) && (b.pixel(x, y) & 0xFFFFFF) == (kWhite & 0xFFFFFF))
                    for (const QPoint n : {QPoint(x - 1, y), QPoint(x + 1, y), QPoint(x, y - 1), QPoint(x, y + 1)})
                        QVERIFY2((b.pixel(n) & 0xFFFFFF) != grey,
                                 qPrintable(QStringLiteral("white at %1,%2 touches the picture").arg(x).arg(y)));

        const QByteArray jpeg = zv_test::read_bytes(jpg);
        QVERIFY(jpeg.startsWith("\xFF\xD8") && jpeg.mid(6, 4) == "JFIF");
        const QImage j(jpg);
        QCOMPARE(j.size(), QSize(kWidth, kHeight));
        QCOMPARE(j.depth(), 32);  // read as colour: the file has three components
        QVERIFY(std::abs(qGray(j.pixel(25, 62)) - raised) <= 4);
        const QRgb line = j.pixel(50, 30);
        QVERIFY2(qRed(line) > 200 && qGreen(line) < 60 && qBlue(line) < 60, qPrintable(QString::number(line, 16)));
    }

    // A CT through a window: the exported greys are DCMTK's at the same
    // window, narrow ones included.
    void ct_greys_as_dcmtk_renders_them_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("level");
        QTest::newRow("350/40") << 350 << 40;
        QTest::newRow("100/40") << 100 << 40;
        QTest::newRow("width 3") << 3 << 40;
        QTest::newRow("width 1") << 1 << 40;
    }
    void ct_greys_as_dcmtk_renders_them()
    {
        QFETCH(int, width);
        QFETCH(int, level);
        const QString path = zv_test::pydicom_test_files() + "/CT_small.dcm";
        if (!QFileInfo::exists(path))
            QSKIP("pydicom's CT_small.dcm is missing");
        ViewerForm v;
        record_boxes(v);
        TForm1& f = v.f();
        v.load(0, path);
        zv::ImageControl* image = v.image(0);
        QVERIFY(image->Bitmap());
        f.apply_viewport_window(image, width, level, true, true);
        f.show_orientation = false;
        SaveDialog dialog;
        const QString bmp = v.env->root() + "/ct.bmp";
        dialog.answer(bmp, 1);
        f.Save_file_ActExecute(f.Save_file_Act);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        QCOMPARE(zv_test::bmp_bits(bmp), 24);
        const QVector<int> reference = zv_test::dcmtk_frame_greys(path, 0, level, width);
        QVERIFY(!reference.isEmpty());
        const int difference = zv_test::largest_grey_difference(zv_test::greys_of(QImage(bmp)), reference);
        QVERIFY2(difference >= 0 && difference <= 1, qPrintable(QString::number(difference)));
    }

    // An AVI of a 7-frame cine whose current frame is 5: ffprobe finds 7
    // rawvideo BGR frames of 101 x 75 at the cine speed, exactly as it plays
    // (not in the whole milliseconds of the frame interval); decoded back, frame 5
    // is the exported BMP of the same state (overlays, brightness) and every
    // other frame is the viewport's frame as it is.
    void avi_frames_read_back_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<QString>("rate");
        QTest::newRow("25 fps: 40 ms") << 25.0 << "25/1";
        QTest::newRow("30 fps, not the 30.3 of 33 ms") << 30.0 << "30/1";
        QTest::newRow("3.25 fps, not the 3.247 of 308 ms") << 3.25 << "13/4";
    }
    void avi_frames_read_back()
    {
        QFETCH(double, fps);
        QFETCH(QString, rate);
        ViewerForm v;
        record_boxes(v);
        TForm1& f = v.f();
        const zv::BitmapList frames = cine(7);
        v.put(0, frames);
        zv::ImageControl* image = v.image(0);
        image->SetBitmapListIndex(5);
        image->SetPaintIntensity(300);
        put_overlays(f);
        f.Set_Cine_Speed(fps);
        f.Label15->setText(QStringLiteral("/7"));
        SaveDialog dialog;
        const QString avi = v.env->root() + "/loop.avi";
        const QString bmp = v.env->root() + "/frame5.bmp";
        dialog.answer(avi, 3);
        dialog.answer(bmp, 1);
        QStringList labels;
        QObject watch;
        connect(zentavue_task_form->ProgressBar1, &QProgressBar::valueChanged, &watch,
                [&labels] { labels << zentavue_task_form->Label1->text(); });
        f.Save_file_ActExecute(f.Save_file_Act);
        // After the export the scratch picture is back at its first frame.
        QCOMPARE(f.image_tmp->BitmapListIndex(), 0);
        f.Save_file_ActExecute(f.Save_file_Act);
        QCOMPARE(v.messages, QStringList{"information: Finished Converting Cine-Loop to AVI File [" + avi + "] OK"});
        QVERIFY(!zentavue_task_form->isVisible());
        QCOMPARE(zentavue_task_form->windowTitle(), QStringLiteral("AVI Conversion"));
        // The status line of each frame, frames counted from 0 against the count label.
        QVERIFY2(labels.contains(QStringLiteral("Converting Frame [3/7]")), qPrintable(labels.join('|')));
        QVERIFY(labels.contains(QStringLiteral("Converting Frame [5/7]")));

        const auto probe = ffprobe(avi);
        QCOMPARE(probe.value("codec_name"), QStringLiteral("rawvideo"));
        QCOMPARE(probe.value("pix_fmt"), QStringLiteral("bgr24"));
        QCOMPARE(probe.value("width"), QString::number(kWidth));
        QCOMPARE(probe.value("height"), QString::number(kHeight));
        QCOMPARE(probe.value("nb_read_frames"), QStringLiteral("7"));
        QCOMPARE(probe.value("avg_frame_rate"), rate);

        const QList<QImage> decoded = decode_frames(avi, QSize(kWidth, kHeight));
        QCOMPARE(decoded.size(), 7);
        const QImage current(bmp);
        QCOMPARE(current.size(), QSize(kWidth, kHeight));
        for (int k = 0; k < 7; ++k) {
            const QImage expected = k == 5 ? current.convertToFormat(QImage::Format_RGB32) : grey_picture(*frames[size_t(k)]);
            QCOMPARE(differing_pixels(decoded[k], expected), 0);
        }
        // The viewport's frames are untouched.
        for (int k = 0; k < 7; ++k)
            QCOMPARE(image->BitmapList()[size_t(k)], frames[size_t(k)]);
    }

    // Frames of other sizes on a frame of the current frame's size: the
    // export draws them unscaled at the top-left, the rest in the colour of
    // their top-left pixel; a writer set to stretch scales them to the frame.
    void avi_canvas_rule_data()
    {
        QTest::addColumn<bool>("stretch");
        QTest::newRow("unscaled, as the export writes") << false;
        QTest::newRow("stretched by the writer") << true;
    }
    void avi_canvas_rule()
    {
        QFETCH(bool, stretch);
        ViewerForm v;
        record_boxes(v);
        TForm1& f = v.f();
        f.show_orientation = false;
        zv::BitmapList frames{zv_test::grey8(kWidth, kHeight, [](int x, int) { return x; }),
                              zv_test::grey8(40, 30, [](int x, int y) { return x + y == 0 ? 222 : 50; }),
                              zv_test::grey8(150, 90, [](int x, int y) { return (x + y) % 256; })};
        const QString avi = v.env->root() + "/sizes.avi";
        if (stretch) {
            zv::AviWriter writer;
            writer.Width = kWidth;
            writer.Height = kHeight;
            writer.Stretch = true;
            writer.FileName = avi;
            writer.Framecount = int(frames.size());
            writer.open();
            zv::BitmapList colour;
            for (int k = 0; k < int(frames.size()); ++k) {
                zv::ImageDocument frame;
                frame.SetBitmap(frames[size_t(k)]);
                QCOMPARE(frame.ColorRes(24), 1);
                colour.push_back(frame.Bitmap());
                writer.add_frame(k, *frame.Bitmap());
            }
            writer.close_stream();
            writer.write();
            const QList<QImage> decoded = decode_frames(avi, QSize(kWidth, kHeight));
            QCOMPARE(decoded.size(), 3);
            QCOMPARE(differing_pixels(decoded[0], grey_picture(*frames[0])), 0);
            // No background: the small frame's grey reaches the far corner.
            QCOMPARE(decoded[1].pixel(40, 0), qRgb(50, 50, 50));
            QCOMPARE(decoded[1].pixel(kWidth - 1, kHeight - 1), qRgb(50, 50, 50));
            for (int k : {1, 2}) {
                zv::Bitmap scaled = *colour[size_t(k)];
                QCOMPARE(zv::resize_bitmap(scaled, kWidth, kHeight), 1);
                const QImage expected = zv::qimage_from_bitmap(scaled).convertToFormat(QImage::Format_RGB32);
                QCOMPARE(differing_pixels(decoded[k], expected), 0);
            }
            return;
        }
        v.put(0, frames);
        SaveDialog dialog;
        dialog.answer(avi, 3);
        f.Save_file_ActExecute(f.Save_file_Act);
        QCOMPARE(v.messages.size(), 1);
        const QList<QImage> decoded = decode_frames(avi, QSize(kWidth, kHeight));
        QCOMPARE(decoded.size(), 3);
        QCOMPARE(differing_pixels(decoded[0], grey_picture(*frames[0])), 0);
        QCOMPARE(decoded[1].pixel(0, 0), qRgb(222, 222, 222));
        QCOMPARE(decoded[1].pixel(39, 29), qRgb(50, 50, 50));
        QCOMPARE(decoded[1].pixel(40, 0), qRgb(222, 222, 222));
        QCOMPARE(decoded[1].pixel(100, 74), qRgb(222, 222, 222));
        QCOMPARE(differing_pixels(decoded[2], grey_picture(*frames[2]).copy(0, 0, kWidth, kHeight)), 0);
    }

    // Closing the progress dialog mid-export ends it at the next frame: no
    // file, no temporary file, an existing file as it was, no message.
    void cancel_leaves_no_file_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new file") << false;
        QTest::newRow("existing file") << true;
    }
    void cancel_leaves_no_file()
    {
        QFETCH(bool, existing);
        ViewerForm v;
        record_boxes(v);
        TForm1& f = v.f();
        v.put(0, cine(8));
        const QString folder = v.env->root() + "/cancel";
        QVERIFY(QDir().mkpath(folder));
        const QString avi = folder + "/loop.avi";
        const QByteArray before("an earlier export, to be kept");
        if (existing)
            QVERIFY(zv_test::write_bytes(avi, before));
        SaveDialog dialog;
        dialog.answer(avi, 3);
        AtProgress cancel(3, [] { zentavue_task_form->BitBtn1->click(); });
        f.Save_file_ActExecute(f.Save_file_Act);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        QVERIFY(!zentavue_task_form->isVisible());
        QCOMPARE(folder_entries(folder), existing ? QStringList{"loop.avi"} : QStringList());
        if (existing)
            QCOMPARE(zv_test::read_bytes(avi), before);
        QCOMPARE(f.avi_exports.running(), 0);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // Closing the main window during an AVI export cancels the export (no
    // file, as a cancel leaves, and no message) and the window closes once it
    // has ended.
    void close_during_export_cancels_it()
    {
        ViewerForm v;
        record_boxes(v);
        TForm1& f = v.f();
        v.put(0, cine(8));
        const QString folder = v.env->root() + "/closing";
        QVERIFY(QDir().mkpath(folder));
        SaveDialog dialog;
        dialog.answer(folder + "/loop.avi", 3);
        AtProgress closing(3, [&f] { f.close(); });
        f.Save_file_ActExecute(f.Save_file_Act);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        QCOMPARE(folder_entries(folder), QStringList());
        QCOMPARE(f.avi_exports.running(), 0);
        QVERIFY(!zentavue_task_form->isVisible());
        QTRY_VERIFY(!f.isVisible());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // The same with the real main block and message loop in a process of its
    // own: the process ends by itself, leaves no file and no box, and the
    // single-instance lock is free again.
    void close_during_export_ends_the_process()
    {
        zv_test::IsolatedEnv env;
        QTemporaryDir runtime;
        QVERIFY(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner));
        const QString folder = env.root() + "/child";
        QVERIFY(QDir().mkpath(folder));
        QProcess child;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("XDG_RUNTIME_DIR", runtime.path());
        e.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(e);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kCloseDuringExport), folder + "/loop.avi"});
        QVERIFY(child.waitForStarted(5000));
        const bool ended = child.waitForFinished(20000);
        if (!ended) {
            child.kill();
            child.waitForFinished(5000);
        }
        const QStringList lines =
            QString::fromLocal8Bit(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(ended, qPrintable("the process stayed after its window closed: " + lines.join('|')));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(lines, (QStringList{"closing", "ended"}));
        QCOMPARE(folder_entries(folder), QStringList());
        QLockFile lock(runtime.path() + "/zentavue.lock");
        QVERIFY(lock.tryLock(0));
    }

    // While the export lets events through, the user inverts the cine, adds
    // the picture to the printer, saves a BMP, copies to the clipboard and
    // starts a second AVI export: the first file is the same as one written
    // undisturbed, and both exports finish.
    void export_keeps_its_own_frames()
    {
        ViewerForm v;
        record_boxes(v);
        TForm1& f = v.f();
        v.put(0, cine(6));
        zv::ImageControl* image = v.image(0);
        image->SetBitmapListIndex(2);
        put_overlays(f);
        SaveDialog dialog;
        const QString reference = v.env->root() + "/reference.avi";
        const QString disturbed = v.env->root() + "/disturbed.avi";
        const QString second = v.env->root() + "/second.avi";
        const QString side = v.env->root() + "/side.bmp";
        dialog.answer(reference, 3);
        f.Save_file_ActExecute(f.Save_file_Act);
        QCOMPARE(v.messages.size(), 1);
        v.messages.clear();

        dialog.answer(disturbed, 3);
        AtProgress meanwhile(2, [&] {
            for (int k = 0; k < 6; ++k) {
                image->SetBitmapListIndex(k);
                image->Invert();
            }
            image->SetBitmapListIndex(2);
            f.print_addExecute(f.print_add);
            dialog.answer(side, 1);
            f.Save_file_ActExecute(f.Save_file_Act);
            f.Save_to_Clipboard_ActExecute(f.Save_to_Clipboard_Act);
            dialog.answer(second, 3);
            f.Save_file_ActExecute(f.Save_file_Act);
            f.image_tmp->SetBitmap(nullptr);
        });
        f.Save_file_ActExecute(f.Save_file_Act);

        QVERIFY2(v.messages.contains("information: Finished Converting Cine-Loop to AVI File [" + disturbed + "] OK"),
                 qPrintable(v.messages.join('|')));
        QVERIFY(v.messages.contains("information: Finished Converting Cine-Loop to AVI File [" + second + "] OK"));
        QVERIFY(QFileInfo::exists(side));
        const QList<QImage> want = decode_frames(reference, QSize(kWidth, kHeight));
        const QList<QImage> got = decode_frames(disturbed, QSize(kWidth, kHeight));
        QCOMPARE(want.size(), 6);
        QCOMPARE(got.size(), 6);
        for (int k = 0; k < 6; ++k)
            QCOMPARE(differing_pixels(got[k], want[k]), 0);
        // The second export saw the inverted cine.
        const QList<QImage> inverted = decode_frames(second, QSize(kWidth, kHeight));
        QCOMPARE(inverted.size(), 6);
        QCOMPARE(qGray(inverted[0].pixel(0, 0)), 255 - qGray(want[0].pixel(0, 0)));
        QCOMPARE(f.avi_exports.running(), 0);
    }

    // The clipboard holds the current frame as the file export writes it,
    // and the scratch picture is emptied.
    void clipboard_holds_the_picture()
    {
        ViewerForm v;
        record_boxes(v);
        TForm1& f = v.f();
        v.put(0, cine(4));
        zv::ImageControl* image = v.image(0);
        image->SetBitmapListIndex(1);
        image->SetPaintIntensity(-150);
        put_overlays(f);
        SaveDialog dialog;
        const QString bmp = v.env->root() + "/frame1.bmp";
        dialog.answer(bmp, 1);
        f.Save_file_ActExecute(f.Save_file_Act);
        QGuiApplication::clipboard()->clear();
        f.Save_to_Clipboard_ActExecute(f.Save_to_Clipboard_Act);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        const QImage held = QGuiApplication::clipboard()->image();
        QCOMPARE(held.size(), QSize(kWidth, kHeight));
        QCOMPARE(differing_pixels(held.convertToFormat(QImage::Format_RGB32),
                                  QImage(bmp).convertToFormat(QImage::Format_RGB32)),
                 0);
        QVERIFY(!f.image_tmp->Bitmap());
    }

    // A file that cannot be written: a folder that cannot take files, a disc
    // that fills up (a file size limit). A message that names the file and
    // the system's reason, no file, no temporary file left, and an existing
    // file as it was.
    void write_failures_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("reason");
        for (const QString kind : {"bmp", "jpg", "avi"}) {
            const QString m = kind == "avi" ? "error: Unable to write output file" : "error: Cannot write file";
            QTest::newRow(qPrintable("under a plain file, " + kind)) << "not a folder" << kind << false << m << ENOTDIR;
            QTest::newRow(qPrintable("in /proc, " + kind)) << "proc" << kind << false << m << ENOENT;
            QTest::newRow(qPrintable("full disc, " + kind)) << "full" << kind << false << m << EFBIG;
            QTest::newRow(qPrintable("full disc over a file, " + kind)) << "full" << kind << true << m << EFBIG;
        }
    }
    void write_failures()
    {
        QFETCH(QString, place);
        QFETCH(QString, kind);
        QFETCH(bool, existing);
        QFETCH(QString, message);
        QFETCH(int, reason);
        ViewerForm v;
        record_boxes(v);
        TForm1& f = v.f();
        // Noise, so that neither a JPEG nor a frame fits in the room left.
        auto noise = [](int seed) {
            QRandomGenerator g(quint32(seed + 1));
            QList<QRgb> pixels;
            for (int i = 0; i < 300 * 200; ++i)
                pixels << (g.generate() & 0xFFFFFF);
            return zv_test::rgb24(300, 200, pixels);
        };
        v.put(0, zv::BitmapList{noise(0), noise(1), noise(2), noise(3)});
        QString folder = v.env->root() + "/out";
        QVERIFY(QDir().mkpath(folder));
        if (place == "not a folder") {
            QVERIFY(zv_test::write_bytes(v.env->root() + "/plain", "x"));
            folder = v.env->root() + "/plain";
        } else if (place == "proc") {
            folder = QStringLiteral("/proc");
        }
        const QString target = folder + "/picture." + kind;
        const QByteArray before("kept as it was");
        if (existing)
            QVERIFY(zv_test::write_bytes(target, before));
        SaveDialog dialog;
        dialog.answer(target, kind == "avi" ? 3 : kind == "jpg" ? 2 : 1);
        {
            std::optional<FileSizeLimit> full;
            if (place == "full")
                full.emplace(64 * 1024);
            f.Save_file_ActExecute(f.Save_file_Act);
        }
        QCOMPARE(v.messages.size(), 1);
        // Every kind names the file and says what the system refused.
        QCOMPARE(v.messages.front(), message + " [" + target + "]: " + QString::fromLocal8Bit(std::strerror(reason)));
        if (place == "full") {
            QCOMPARE(folder_entries(folder), existing ? QStringList{"picture." + kind} : QStringList());
            if (existing)
                QCOMPARE(zv_test::read_bytes(target), before);
        } else {
            QVERIFY(!QFileInfo::exists(target));
        }
        QVERIFY(!zentavue_task_form->isVisible());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // A CT with a distance, a text annotation and the letters, exported to
    // JPEG: the overlays show in the file. ZV_KEEP_EXPORT names a folder to
    // keep a copy in, to look at.
    void ct_with_overlays_to_jpeg()
    {
        const QString path = zv_test::pydicom_test_files() + "/CT_small.dcm";
        if (!QFileInfo::exists(path))
            QSKIP("pydicom's CT_small.dcm is missing");
        ViewerForm v;
        record_boxes(v);
        TForm1& f = v.f();
        v.load(0, path);
        zv::ImageControl* image = v.image(0);
        QVERIFY(image->Bitmap());
        f.apply_viewport_window(image, 350, 40, true, true);
        put_overlays(f);
        TDrawing_Objects& distance = f.drawing_objects[0].front();
        distance.x1 = 20;
        distance.y1 = 100;
        distance.x2 = 100;
        distance.y2 = 100;
        distance.text = QStringLiteral("52.9");
        distance.text_x = 60;
        distance.text_y = 104;
        TDrawing_Objects note;
        note.kind = tool::kText;
        note.x1 = 8;
        note.y1 = 22;
        note.x2 = 90;
        note.y2 = 58;
        note.text_x = 8;
        note.text_y = 22;
        note.font_color = kYellow;
        note.suffix = QStringLiteral("stale");
        note.lines = QStringList{QStringLiteral("liver"), QStringLiteral("lesion")};
        note.text = note.lines->join('\n');
        f.drawing_objects[0] << note;
        SaveDialog dialog;
        const QString jpg = v.env->root() + "/ct.jpg";
        dialog.answer(jpg, 2);
        f.Save_file_ActExecute(f.Save_file_Act);
        const QByteArray keep = qgetenv("ZV_KEEP_EXPORT");
        if (!keep.isEmpty()) {
            QFile::remove(QString::fromLocal8Bit(keep) + "/ct_overlays.jpg");
            QFile::copy(jpg, QString::fromLocal8Bit(keep) + "/ct_overlays.jpg");
        }
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        // The text annotation's suffix goes with the burning, in the viewport's object too.
        QVERIFY(f.drawing_objects[0][1].suffix.isEmpty());
        const QImage j(jpg);
        QCOMPARE(j.size(), QSize(128, 128));
        const QRgb line = j.pixel(60, 100);
        QVERIFY2(qRed(line) > 180 && qGreen(line) < 90 && qBlue(line) < 90, qPrintable(QString::number(line, 16)));
        int yellow = 0;
        for (int y = 22; y < 58; ++y)
            for (int x = 8; x < 90; ++x) {
                const QRgb c = j.pixel(x, y);
                // Thin yellow strokes lose some of their colour to the JPEG's halved chroma.
                yellow += qRed(c) > 140 && qGreen(c) > 140 && qBlue(c) < qRed(c) - 50 ? 1 : 0;
            }
        QVERIFY2(yellow > 20, qPrintable(QString::number(yellow)));
    }
    // ---- a viewport that plays a cine

    // A multi-frame file loaded through the DICOM loader and paused on frame
    // k: "Save To File" offers the AVI entry, and the AVI holds every frame of
    // the file at its size and at the cine speed; decoded back, each frame is
    // DCMTK's rendering of that frame at the viewport's window, and frame k
    // also carries the viewport's brightness and the overlays. The viewport,
    // its play control and its frame stay as they were.
    void cine_viewport_exports_every_frame_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("brightness");
        QTest::addColumn<double>("fps");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<bool>("overlays");
        QTest::newRow("pydicom's RT dose, 15 frames, paused on 7") << "rtdose" << 7 << 200 << 10.0 << "10/1" << false;
        QTest::newRow("12-bit cine of 12 frames, paused on 5, a distance line")
            << "written" << 5 << -150 << 25.0 << "25/1" << true;
        QTest::newRow("paused on the first frame") << "written" << 0 << 300 << 7.5 << "15/2" << false;
    }
    void cine_viewport_exports_every_frame()
    {
        QFETCH(QString, source);
        QFETCH(int, k);
        QFETCH(int, brightness);
        QFETCH(double, fps);
        QFETCH(QString, rate);
        QFETCH(bool, overlays);
        ViewerForm v;
        record_boxes(v);
        TForm1& f = v.f();
        QString path;
        if (source == "rtdose") {
            path = zv_test::pydicom_test_files() + "/rtdose.dcm";
            if (!QFileInfo::exists(path))
                QSKIP("pydicom's rtdose.dcm is missing");
        } else {
            path = write_grey_cine(v.env->root() + "/cine.dcm");
            QVERIFY(!path.isEmpty());
        }
        DicomImage whole(QFile::encodeName(path).constData(), 0, 0, 0);
        const int n = int(whole.getNumberOfFrames());
        const QSize size(int(whole.getWidth()), int(whole.getHeight()));
        QVERIFY(n > 1);

        v.load(0, path);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        QVERIFY(pause_cine_on(v, k));
        QVERIFY(!f.cine_playing);
        zv::ImageControl* image = v.image(0);
        zv::PlayControl* cine = f.viewport_cine(0);
        QCOMPARE(image->BitmapList().size(), size_t(1));
        if (source == "written") {
            f.apply_viewport_window(image, 2000, 1800, true, true);
            QTRY_VERIFY(image->Bitmap() == cine->GrabFrame(0));
        }
        const int ww = f.image_forms.ww[0];
        const int wl = f.image_forms.wl[0];
        image->SetPaintIntensity(brightness);
        f.show_orientation = false;
        if (overlays)
            f.drawing_objects[0] = {distance_line(QPoint(2, 30), QPoint(60, 30), QString())};
        ::line_width = 3;
        ::line_color = kRed;
        f.Set_Cine_Speed(fps);
        const zv::BitmapPtr shown = image->Bitmap();

        SaveDialog dialog;
        const QString avi = v.env->root() + "/cine.avi";
        dialog.answer(avi, 3);
        QStringList labels;
        QObject watch;
        connect(zentavue_task_form->ProgressBar1, &QProgressBar::valueChanged, &watch,
                [&labels] { labels << zentavue_task_form->Label1->text(); });
        f.Save_file_ActExecute(f.Save_file_Act);

        QCOMPARE(dialog.asked.size(), 1);
        QCOMPARE(dialog.asked.front().filter, zv::kCineLoopFilter);
        QCOMPARE(v.messages, QStringList{"information: Finished Converting Cine-Loop to AVI File [" + avi + "] OK"});
        QVERIFY(!zentavue_task_form->isVisible());
        const QString count = "/" + QString::number(n);
        QVERIFY2(labels.contains("Reading Frame [" + QString::number(k == 1 ? 2 : 1) + count + "]"),
                 qPrintable(labels.join('|')));
        QVERIFY2(labels.contains("Converting Frame [1" + count + "]"), qPrintable(labels.join('|')));
        // The viewport as it was: its frame, its position, paused.
        QCOMPARE(image->Bitmap(), shown);
        QCOMPARE(cine->CurrentFramePosition(), k);
        QVERIFY(!cine->IsRunning());

        const auto probe = ffprobe(avi);
        QCOMPARE(probe.value("nb_read_frames"), QString::number(n));
        QCOMPARE(probe.value("width"), QString::number(size.width()));
        QCOMPARE(probe.value("height"), QString::number(size.height()));
        QCOMPARE(probe.value("avg_frame_rate"), rate);
        const QList<QImage> decoded = decode_frames(avi, size);
        QCOMPARE(decoded.size(), n);
        // The line's rows (with its ends) are left out of frame k's comparison.
        const int skip_top = overlays ? 25 : size.height();
        const int skip_bottom = overlays ? 35 : size.height();
        for (int j = 0; j < n; ++j) {
            QVector<int> reference = zv_test::dcmtk_frame_greys(path, j, wl, ww);
            QVERIFY2(!reference.isEmpty(), "DCMTK renders the frame");
            QVector<int> got = zv_test::greys_of(decoded[j]);
            if (j == k) {
                for (int& g : reference)
                    g = brightened(g, brightness);
                reference = rows_left_out(reference, size.width(), skip_top, skip_bottom);
                got = greys_without_rows(decoded[j], skip_top, skip_bottom);
            }
            const int difference = zv_test::largest_grey_difference(got, reference);
            QVERIFY2(difference >= 0 && difference <= 2,
                     qPrintable(QStringLiteral("frame %1: grey differs by %2").arg(j).arg(difference)));
            // The line is burnt into frame k only.
            if (overlays)
                QVERIFY2(((decoded[j].pixel(30, 30) & 0xFFFFFF) == 0xFF0000u) == (j == k),
                         qPrintable(QStringLiteral("frame %1").arg(j)));
        }
    }

    // A clip loaded through the picture loader plays at once: both exports
    // refuse until "Pause"; then its AVI holds every frame of the clip, each
    // the grey the clip has there.
    void clip_viewport_exports_every_frame()
    {
        ViewerForm v;
        record_boxes(v);
        TForm1& f = v.f();
        const QString clip = v.env->root() + "/clip.avi";
        QString log;
        QVERIFY2(zv_test::make_grey_clip(clip, {"-c:v", "mjpeg", "-q:v", "2"}, 20, zv_test::kClipWidth,
                                         zv_test::kClipHeight, &log),
                 qPrintable(log));
        v.load_picture(0, clip);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        QTRY_VERIFY(v.image(0)->Bitmap() != nullptr);
        QVERIFY(f.cine_playing);
        SaveDialog dialog;
        f.Save_file_ActExecute(f.Save_file_Act);
        f.Save_to_Clipboard_ActExecute(f.Save_to_Clipboard_Act);
        QCOMPARE(v.messages, QStringList(2, QStringLiteral("error: Please Stop Cine Playing First")));
        QVERIFY(dialog.asked.isEmpty());
        v.messages.clear();

        QVERIFY(pause_cine_on(v, 4));
        QCOMPARE(f.Label15->text(), QStringLiteral("/20"));
        const QString avi = v.env->root() + "/export.avi";
        dialog.answer(avi, 3);
        f.Save_file_ActExecute(f.Save_file_Act);
        QCOMPARE(dialog.asked.size(), 1);
        QCOMPARE(dialog.asked.front().filter, zv::kCineLoopFilter);
        QCOMPARE(v.messages, QStringList{"information: Finished Converting Cine-Loop to AVI File [" + avi + "] OK"});
        const auto probe = ffprobe(avi);
        QCOMPARE(probe.value("nb_read_frames"), QStringLiteral("20"));
        QCOMPARE(probe.value("width"), QString::number(zv_test::kClipWidth));
        QCOMPARE(probe.value("height"), QString::number(zv_test::kClipHeight));
        const QList<QImage> decoded = decode_frames(avi, QSize(zv_test::kClipWidth, zv_test::kClipHeight));
        QCOMPARE(decoded.size(), 20);
        for (int j = 0; j < 20; ++j) {
            const int grey = qGray(decoded[j].pixel(zv_test::kClipWidth / 2, zv_test::kClipHeight / 2));
            QVERIFY2(std::abs(grey - zv_test::clip_grey(j)) <= 2,
                     qPrintable(QStringLiteral("frame %1: grey %2").arg(j).arg(grey)));
        }
    }

    // A clip's AVI keeps the rate the clip plays at: at its own rate a 60 s
    // clip gives a 60 s file, at another speed chosen it lasts as long as it
    // plays; a rate that whole milliseconds do not give (29.97, 7.5) is kept
    // exactly. The clips are small in pixels, long in frames.
    void clip_exports_at_the_rate_it_plays_data()
    {
        QTest::addColumn<QString>("rate");  // as the ffmpeg tool is given it
        QTest::addColumn<int>("frames");
        QTest::addColumn<double>("speed");  // chosen after the load; 0: its own
        QTest::addColumn<QString>("written");
        QTest::addColumn<double>("fps");
        QTest::newRow("10 fps for 60 s, at its own rate") << "10" << 600 << 0.0 << "10/1" << 10.0;
        QTest::newRow("29.97 fps, at its own rate") << "30000/1001" << 300 << 0.0 << "30000/1001" << 30000.0 / 1001.0;
        QTest::newRow("10 fps played at 7.5") << "10" << 600 << 7.5 << "15/2" << 7.5;
    }
    void clip_exports_at_the_rate_it_plays()
    {
        QFETCH(QString, rate);
        QFETCH(int, frames);
        QFETCH(double, speed);
        QFETCH(QString, written);
        QFETCH(double, fps);
        ViewerForm v;
        record_boxes(v);
        TForm1& f = v.f();
        const QString clip = v.env->root() + "/clip.avi";
        const QSize size(32, 24);
        QString log;
        QVERIFY2(zv_test::make_grey_clip(clip, {"-c:v", "mjpeg", "-q:v", "2"}, frames, size.width(), size.height(), &log,
                                         rate),
                 qPrintable(log));
        v.load_picture(0, clip);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        if (speed > 0.0)
            f.Set_Cine_Speed(speed);
        QVERIFY(pause_cine_on(v, 0));
        const QString avi = v.env->root() + "/export.avi";
        SaveDialog dialog;
        dialog.answer(avi, 3);
        f.Save_file_ActExecute(f.Save_file_Act);
        QCOMPARE(v.messages, QStringList{"information: Finished Converting Cine-Loop to AVI File [" + avi + "] OK"});
        const auto probe = ffprobe(avi);
        QCOMPARE(probe.value("nb_read_frames"), QString::number(frames));
        QCOMPARE(probe.value("avg_frame_rate"), written);
        if (speed <= 0.0)
            QCOMPARE(probe.value("avg_frame_rate"), ffprobe(clip).value("avg_frame_rate"));
        bool ok = false;
        const double seconds = probe.value("duration").toDouble(&ok);
        QVERIFY2(ok && std::abs(seconds - frames / fps) < 1e-3,
                 qPrintable(QStringLiteral("lasts %1 s, not %2 s").arg(probe.value("duration")).arg(frames / fps)));
    }

    // Closing the progress dialog while the frames are read ends the export
    // there: no file, no message, the dialog gone, the viewport as it was.
    void cancel_while_reading_frames_leaves_no_file()
    {
        ViewerForm v;
        record_boxes(v);
        TForm1& f = v.f();
        const QString path = write_grey_cine(v.env->root() + "/cine.dcm");
        QVERIFY(!path.isEmpty());
        v.load(0, path);
        QVERIFY(pause_cine_on(v, 0));
        const QString folder = v.env->root() + "/cancel";
        QVERIFY(QDir().mkpath(folder));
        SaveDialog dialog;
        dialog.answer(folder + "/loop.avi", 3);
        QString status;
        AtProgress cancel(3, [&status] {
            status = zentavue_task_form->Label1->text();
            zentavue_task_form->BitBtn1->click();
        });
        f.Save_file_ActExecute(f.Save_file_Act);
        QCOMPARE(status, QStringLiteral("Reading Frame [3/12]"));
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        QCOMPARE(folder_entries(folder), QStringList());
        QVERIFY(!zentavue_task_form->isVisible());
        QCOMPARE(f.avi_exports.running(), 0);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(f.viewport_cine(0)->CurrentFramePosition(), 0);
    }

    // While the frames are read the user steps the cine, plays and pauses
    // it, changes its window and brightness and exports it again: the file is
    // the one an undisturbed export writes.
    void cine_export_keeps_its_own_frames()
    {
        ViewerForm v;
        record_boxes(v);
        TForm1& f = v.f();
        const QString path = write_grey_cine(v.env->root() + "/cine.dcm");
        QVERIFY(!path.isEmpty());
        v.load(0, path);
        QVERIFY(pause_cine_on(v, 2));
        zv::ImageControl* image = v.image(0);
        f.apply_viewport_window(image, 1500, 2000, true, true);
        QTRY_VERIFY(image->Bitmap() == f.viewport_cine(0)->GrabFrame(0));
        image->SetPaintIntensity(100);
        SaveDialog dialog;
        const QString reference = v.env->root() + "/reference.avi";
        const QString disturbed = v.env->root() + "/disturbed.avi";
        const QString second = v.env->root() + "/second.avi";
        dialog.answer(reference, 3);
        f.Save_file_ActExecute(f.Save_file_Act);
        QCOMPARE(v.messages.size(), 1);
        v.messages.clear();

        dialog.answer(disturbed, 3);
        AtProgress meanwhile(4, [&] {
            QVERIFY(zentavue_task_form->Label1->text().startsWith("Reading Frame"));
            f.frwd1Click(f.frwd1);
            f.play1Click(f.play1);
            QTest::qWait(150);
            f.stop1Click(f.stop1);
            f.apply_viewport_window(image, 300, 600, true, true);
            image->SetPaintIntensity(-400);
            dialog.answer(second, 3);
            f.Save_file_ActExecute(f.Save_file_Act);
        });
        f.Save_file_ActExecute(f.Save_file_Act);
        QVERIFY2(v.messages.contains("information: Finished Converting Cine-Loop to AVI File [" + disturbed + "] OK"),
                 qPrintable(v.messages.join('|')));
        QVERIFY(v.messages.contains("information: Finished Converting Cine-Loop to AVI File [" + second + "] OK"));
        const QSize size(64, 48);
        const QList<QImage> want = decode_frames(reference, size);
        const QList<QImage> got = decode_frames(disturbed, size);
        QCOMPARE(want.size(), 12);
        QCOMPARE(got.size(), 12);
        for (int j = 0; j < 12; ++j)
            QVERIFY2(differing_pixels(got[j], want[j]) == 0, qPrintable(QStringLiteral("frame %1").arg(j)));
        // The second export saw the new window.
        const QList<QImage> other = decode_frames(second, size);
        QCOMPARE(other.size(), 12);
        QVERIFY(differing_pixels(other[0], want[0]) > 0);
        QCOMPARE(f.avi_exports.running(), 0);
    }

    // A single frame loaded after a cine ends the cine there: the dialog
    // offers the two entries and ".avi" is refused as one image.
    void single_frame_after_a_cine_offers_two_entries()
    {
        const QString ct = zv_test::pydicom_test_files() + "/CT_small.dcm";
        if (!QFileInfo::exists(ct))
            QSKIP("pydicom's CT_small.dcm is missing");
        ViewerForm v;
        record_boxes(v);
        TForm1& f = v.f();
        v.load(0, write_grey_cine(v.env->root() + "/cine.dcm"));
        QVERIFY(pause_cine_on(v, 3));
        v.load(0, ct);
        QVERIFY(v.image(0)->Bitmap());
        SaveDialog dialog;
        const QString avi = v.env->root() + "/one.avi";
        dialog.answer(avi, 1);
        f.Save_file_ActExecute(f.Save_file_Act);
        QCOMPARE(dialog.asked.size(), 1);
        QCOMPARE(dialog.asked.front().filter, zv::kSinglePictureFilter);
        QCOMPARE(v.messages, QStringList{"error: This is one image not a cine loop, please select [Bitmap or JPEG] to save it"});
        QVERIFY(!QFileInfo::exists(avi));
    }

    // Copying a cine's frames: the current frame left out, a frame that does
    // not decode kept as a gap, a cancel before a frame or during its wait,
    // and the memory bound, checked before anything is copied and again as
    // frames of other sizes come.
    void grabbing_cine_frames_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("said_bytes");
        QTest::addColumn<int>("frame_bytes");
        QTest::addColumn<int>("left_out");
        QTest::addColumn<int>("undecodable");
        QTest::addColumn<int>("cancel_before");
        QTest::addColumn<int>("cancel_in_grab");
        QTest::addColumn<int>("result");
        QTest::addColumn<QList<int>>("grabbed");
        QTest::addColumn<qulonglong>("bytes");
        using R = zv::CineGrabResult;
        QTest::newRow("all frames") << 4 << 100 << 100 << -1 << -1 << -1 << -1 << int(R::grabbed)
                                    << QList<int>{0, 1, 2, 3} << 400ull;
        QTest::newRow("current frame left out") << 4 << 100 << 100 << 2 << -1 << -1 << -1 << int(R::grabbed)
                                                << QList<int>{0, 1, 3} << 300ull;
        QTest::newRow("a frame that does not decode") << 4 << 100 << 100 << -1 << 1 << -1 << -1 << int(R::grabbed)
                                                      << QList<int>{0, 1, 2, 3} << 300ull;
        QTest::newRow("too large before any copy") << 11 << 100 << 100 << -1 << -1 << -1 << -1 << int(R::too_large)
                                                   << QList<int>{} << 1100ull;
        QTest::newRow("fits with the current frame left out")
            << 11 << 100 << 100 << 0 << -1 << -1 << -1 << int(R::grabbed) << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}
            << 1000ull;
        QTest::newRow("frames larger than said") << 4 << 100 << 300 << -1 << -1 << -1 << -1 << int(R::too_large)
                                                 << QList<int>{0} << 1200ull;
        QTest::newRow("cancel before frame 2") << 4 << 100 << 100 << -1 << -1 << 2 << -1 << int(R::cancelled)
                                               << QList<int>{0, 1} << 0ull;
        QTest::newRow("cancel while waiting for frame 1") << 4 << 100 << 100 << -1 << -1 << -1 << 1
                                                          << int(R::cancelled) << QList<int>{0, 1} << 0ull;
    }
    void grabbing_cine_frames()
    {
        QFETCH(int, n);
        QFETCH(int, said_bytes);
        QFETCH(int, frame_bytes);
        QFETCH(int, left_out);
        QFETCH(int, undecodable);
        QFETCH(int, cancel_before);
        QFETCH(int, cancel_in_grab);
        QFETCH(int, result);
        QFETCH(QList<int>, grabbed);
        QFETCH(qulonglong, bytes);
        constexpr size_t kLimit = 1000;
        QList<int> asked;
        zv::CineGrabSteps steps;
        steps.before_frame = [&](int k) { return k != cancel_before; };
        steps.grab = [&](int k) -> std::optional<zv::BitmapPtr> {
            asked << k;
            if (k == cancel_in_grab)
                return std::nullopt;
            if (k == undecodable)
                return zv::BitmapPtr{};
            return zv_test::grey8(frame_bytes, 1, [k](int, int) { return k; });
        };
        const zv::CineFrames got = zv::grab_cine_frames(n, size_t(said_bytes), kLimit, steps, left_out);
        QCOMPARE(int(got.result), result);
        QCOMPARE(asked, grabbed);
        QCOMPARE(got.bytes, bytes);
        if (got.result != zv::CineGrabResult::grabbed) {
            QVERIFY(got.frames.empty());
            return;
        }
        QCOMPARE(int(got.frames.size()), n);
        for (int k = 0; k < n; ++k) {
            if (k == left_out || k == undecodable)
                QVERIFY(!got.frames[size_t(k)]);
            else
                QCOMPARE(int(got.frames[size_t(k)]->data[0]), k);
        }
    }

    // The refusal says how much the cine needs and what an export may hold.
    void too_large_message()
    {
        const QString text = zv::cine_too_large_text(480, 3ull << 29);
        QVERIFY2(text.contains("480 frames") && text.contains("1536 MB") && text.contains("1024 MB") &&
                     text.contains("Nothing was saved"),
                 qPrintable(text));
    }
};

// As QTEST_MAIN, with the child mode of the closing test first.
int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], kCloseDuringExport) == 0)
        return close_during_avi_export(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestExport test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_export.moc"
