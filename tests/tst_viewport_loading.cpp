// Loading DICOM files and pictures into the viewports: sizes, photometric
// handling, labels, window values, locks, cine frames, the side-car inset and
// the error paths.
#include "app/global.h"
#include "app/tform1.h"
#include "platform/dialog_seam.h"
#include "platform/dicom_dataset.h"
#include "platform/image_control.h"
#include "platform/play_control.h"
#include "tests/grey_dicom_fixture.h"
#include "tests/test_support.h"
#include "tests/dicom_fixtures.h"
#include "tests/viewer_test_form.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSlider>
#include <QtTest>
#include <climits>
#include <functional>
#include <memory>
#include <vector>

namespace {
using zv_test::dcmtk_frame_greys;

using zv_test::largest_grey_difference;

using Viewer = zv_test::ViewerForm;

QString test_file(const char* name)
{
    return zv_test::pydicom_test_files() + "/" + QLatin1String(name);
}

// The grey level the display shows for one stored sample under the window
// ends lo..hi: black up to lo, white from hi, linear between.
int expected_grey(int value, int lo, int hi)
{
    if (value <= lo)
        return 0;
    if (value >= hi)
        return 255;
    return int(std::lround(255.0 * (value - lo) / double(hi - lo)));
}


// The greys the viewport shows, in rows.
QVector<int> shown_greys(zv::ImageControl* image)
{
    return zv_test::greys_of(image->display_image());
}

// A written cine of 30 frames, 4 x 4, 12 bits, without a window of its own.
QString write_cine30(const QString& folder)
{
    const QString path = folder + "/cine30.dcm";
    zv_test::GreyImageSpec spec;
    spec.frames = 30;
    spec.bits_stored = 12;
    spec.sample = [](int f, int x, int y) { return f + 100 * x + 10 * y; };
    return zv_test::write_grey_dicom(path, spec) ? path : QString();
}

// A written 64 x 64 grey file with further elements.
QString write_square64(const QString& path, int frames, const std::function<void(DcmDataset&)>& extra)
{
    zv_test::GreyImageSpec spec;
    spec.rows = 64;
    spec.columns = 64;
    spec.frames = frames;
    spec.bits_stored = 12;
    spec.sample = [](int f, int x, int y) { return f + 10 * x + y; };
    spec.extra = extra;
    return zv_test::write_grey_dicom(path, spec) ? path : QString();
}

// Shows frame k of viewport n's play control, paused, and waits until it is shown.
bool show_frame(TForm1& f, int n, int k)
{
    zv::PlayControl* cine = f.viewport_cine(n);
    cine->Pause();
    QCoreApplication::processEvents();  // frames already on their way arrive first
    f.Label14->clear();
    cine->SetCurrentFramePosition(k);
    return QTest::qWaitFor([&] { return f.Label14->text() == QString::number(k + 1); }, 2000);
}

}  // namespace

class TestViewportLoading : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (zv_test::pydicom_test_files().isEmpty())
            QSKIP("python3-pydicom's test files are not installed");
    }

    void real_files_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("depth");  // after the load's depth rule: 8-bit and colour become 24
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("frames");
        QTest::newRow("CT_small") << "CT_small.dcm" << 128 << 128 << 16 << "Se# 1, Img# 1" << 1;
        QTest::newRow("MR_small") << "MR_small.dcm" << 64 << 64 << 16 << "Se# 1, Img# 1" << 1;
        QTest::newRow("MR_small_RLE") << "MR_small_RLE.dcm" << 64 << 64 << 16 << "Se# 1, Img# 1" << 1;
        QTest::newRow("MR_small_jp2klossless") << "MR_small_jp2klossless.dcm" << 64 << 64 << 16 << "Se# 1, Img# 1"
                                               << 1;
        QTest::newRow("MR_small_jpeg_ls_lossless")
            << "MR_small_jpeg_ls_lossless.dcm" << 64 << 64 << 16 << "Se# 1, Img# 1" << 1;
        QTest::newRow("MR_small_bigendian") << "MR_small_bigendian.dcm" << 64 << 64 << 16 << "Se# 1, Img# 1" << 1;
        QTest::newRow("JPEG2000") << "JPEG2000.dcm" << 256 << 1024 << 16 << "Se# 1, Img# 3" << 1;
        QTest::newRow("JPGExtended 12-bit") << "JPGExtended.dcm" << 256 << 1024 << 12 << "Se# 1, Img# 5" << 1;
        QTest::newRow("RGB RLE") << "SC_rgb_rle.dcm" << 100 << 100 << 24 << "Se# 1, Img# 1" << 1;
        QTest::newRow("YBR_FULL_422") << "SC_ybr_full_422_uncompressed.dcm" << 100 << 100 << 24 << "Se# 1, Img# 1"
                                      << 1;
        QTest::newRow("YBR_FULL JPEG") << "SC_rgb_jpeg_dcmtk.dcm" << 100 << 100 << 24 << "Se# 1, Img# 1" << 1;
        QTest::newRow("big endian RGB") << "ExplVR_BigEnd.dcm" << 80 << 60 << 24 << "Se# 0, Img# 1" << 1;
        QTest::newRow("deflated 8-bit grey") << "image_dfl.dcm" << 512 << 512 << 24 << "Se# , Img# 0" << 1;
        QTest::newRow("multi-frame RT dose") << "rtdose.dcm" << 10 << 10 << 16 << "" << 15;
        QTest::newRow("two-frame RGB") << "SC_rgb_rle_2frame.dcm" << 100 << 100 << 24 << "" << 2;
    }

    void real_files()
    {
        QFETCH(QString, file);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, depth);
        QFETCH(QString, label);
        QFETCH(int, frames);
        Viewer v;
        v.load(0, test_file(file.toLatin1().constData()));
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        TForm1& f = *v.form;
        QCOMPARE(global_dicom_var.frames_count, frames);
        QCOMPARE(f.image_forms.file_name[0], test_file(file.toLatin1().constData()));
        if (frames > 1) {
            // The first frame reaches the image control through the play control.
            QTRY_VERIFY(v.image(0)->Bitmap() != nullptr);
            QVERIFY(f.Cine_Panel->isVisibleTo(&f));
            QCOMPARE(f.Label15->text(), "/" + QString::number(frames));
            QVERIFY(!f.image_Label1->isVisibleTo(&f));
        } else {
            QVERIFY(!f.Cine_Panel->isVisibleTo(&f));
            QCOMPARE(f.image_Label1->text(), label);
            QVERIFY(f.image_Label1->isVisibleTo(&f));
        }
        QCOMPARE(v.image(0)->ImageWidth(), width);
        QCOMPARE(v.image(0)->ImageHeight(), height);
        QCOMPARE(v.image(0)->ImageBitDepth(), depth);
        QVERIFY(!v.image(0)->display_image().isNull());
    }

    // Every image file of the folder that the data set decodes opens in a
    // viewport at its own size, grey pictures grey and colour ones in colour.
    void every_decodable_real_file_opens()
    {
        Viewer v;
        int opened = 0;
        for (const QFileInfo& fi : QDir(zv_test::pydicom_test_files()).entryInfoList({"*.dcm"}, QDir::Files)) {
            zv::DicomDataSet ds;
            if (ds.LoadDS(fi.filePath()) != zv::DicomStatus::Success)
                continue;
            ds.MoveFirstElement();
            if (ds.FindFirstElement(zv::kTagPixelData) != zv::DicomStatus::Success ||
                ds.GetImageInformation(0) != zv::DicomStatus::Success || ds.GetBitmapValue(0) != zv::DicomStatus::Success)
                continue;
            const zv::DicomImageInfo info = ds.ImageInformation();
            v.messages.clear();
            v.load(0, fi.filePath());
            QVERIFY2(v.messages.isEmpty(), qPrintable(fi.fileName() + ": " + v.messages.join('|')));
            QTRY_VERIFY2(v.image(0)->Bitmap(), qPrintable(fi.fileName()));
            QCOMPARE(v.image(0)->ImageWidth(), info.columns);
            QCOMPARE(v.image(0)->ImageHeight(), info.rows);
            // Colour stays colour; deep grey stays grey (8-bit grey is shown as 24-bit by the depth rule).
            if (!info.gray)
                QCOMPARE(v.image(0)->ImageBitDepth(), 24);
            else if (info.bits_stored > 8)
                QVERIFY2(v.image(0)->GrayScaleKind() != 0, qPrintable(fi.fileName()));
            QCOMPARE(v.f().image_forms.file_name[0], fi.filePath());
            ++opened;
        }
        QVERIFY2(opened >= 40, qPrintable(QString::number(opened)));
    }

    void window_from_the_file_is_applied()
    {
        Viewer v;
        v.load(0, test_file("MR_small.dcm"));
        TForm1& f = *v.form;
        QCOMPARE(f.image_forms.ww[0], 1600);
        QCOMPARE(f.image_forms.wl[0], 600);
        QCOMPARE(f.image_forms.dicom_ww[0], 1600);
        QCOMPARE(f.image_forms.ww_wl_text[0], QStringLiteral("WW/WL: 1600/600"));
        QCOMPARE(f.image_forms.modality[0], QStringLiteral("MR"));
        // MR_small is signed: stored values are shifted by half the range into
        // the table; the window 1600/600 covers stored -200 .. 1400.
        zv::ImageControl* im = v.image(0);
        const QImage& shown = im->display_image();
        QCOMPARE(shown.format(), QImage::Format_Grayscale8);
        const zv::Bitmap& b = *im->Bitmap();
        // The window alone fixes the ramp, also where its low end lies below
        // the picture's lowest value.
        const int lo = -200, hi = 1400;
        int checked = 0;
        for (int y = 0; y < b.height; y += 7)
            for (int x = 0; x < b.width; x += 7) {
                const int grey = qGray(shown.pixel(x, y));
                QVERIFY2(std::abs(grey - expected_grey(b.sample(x, y), lo, hi)) <= 1,
                         qPrintable(QStringLiteral("(%1,%2) value %3 grey %4").arg(x).arg(y).arg(b.sample(x, y)).arg(grey)));
                ++checked;
            }
        QVERIFY(checked > 50);
    }

    void lossless_variants_show_the_same_pixels_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* f : {"MR_small_RLE.dcm", "MR_small_jp2klossless.dcm", "MR_small_jpeg_ls_lossless.dcm",
                              "MR_small_bigendian.dcm", "MR_small_implicit.dcm", "MR_small_expb.dcm",
                              "MR_small_padded.dcm"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void lossless_variants_show_the_same_pixels()
    {
        QFETCH(QString, file);
        if (!QFileInfo::exists(test_file(file.toLatin1().constData())))
            QSKIP("not shipped by this pydicom version");
        Viewer v;
        v.load(0, test_file("MR_small.dcm"));
        v.load(1, test_file(file.toLatin1().constData()));
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        const zv::Bitmap& a = *v.image(0)->Bitmap();
        const zv::Bitmap& b = *v.image(1)->Bitmap();
        QCOMPARE(b.width, a.width);
        QCOMPARE(b.height, a.height);
        QVERIFY(a.data == b.data);
    }

    void monochrome1_shows_low_values_white()
    {
        Viewer v;
        const QString path = v.env->root() + "/mono1.dcm";
        zv_test::GreyImageSpec spec;
        spec.photometric = QStringLiteral("MONOCHROME1");
        spec.bits_stored = 12;
        spec.sample = [](int, int x, int) { return x == 0 ? 0 : 4095; };
        spec.extra = [](DcmDataset& ds) {
            ds.putAndInsertString(DCM_WindowCenter, "2048");
            ds.putAndInsertString(DCM_WindowWidth, "4096");
        };
        QVERIFY(zv_test::write_grey_dicom(path, spec));
        v.load(0, path);
        const QImage& shown = v.image(0)->display_image();
        QVERIFY(qGray(shown.pixel(0, 0)) > 240);  // lowest value: white
        QVERIFY(qGray(shown.pixel(3, 0)) < 15);   // highest value: black
    }

    void cine_frames_follow_the_position()
    {
        Viewer v;
        const QString path = v.env->root() + "/cine30.dcm";
        zv_test::GreyImageSpec spec;
        spec.frames = 30;
        spec.bits_stored = 12;
        spec.sample = [](int f, int, int) { return f; };
        QVERIFY(zv_test::write_grey_dicom(path, spec));
        v.load(0, path);
        TForm1& f = *v.form;
        zv::PlayControl* cine = f.Cine1;
        QCOMPARE(cine->FrameCount(), 30);
        QCOMPARE(global_dicom_var.frames_count, 30);
        QCOMPARE(f.Label15->text(), QStringLiteral("/30"));
        QCOMPARE(f.VrTrackBar1->maximum(), 30);
        QVERIFY(cine->isVisibleTo(&f));
        cine->Pause();
        for (int k : {0, 7, 29, 12}) {
            cine->SetCurrentFramePosition(k);
            QTRY_VERIFY(v.image(0)->Bitmap() && v.image(0)->Bitmap()->sample(2, 2) == k);
            QCOMPARE(f.Label14->text(), QString::number(k + 1));
            QCOMPARE(f.VrTrackBar1->value(), k + 1);
        }
        // The first frame event fits the picture and clears the cine flag.
        QVERIFY(!f.cine_loaded);
    }

    void bad_files_leave_the_viewport_as_it_was_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message_start");
        QTest::newRow("text file") << "text" << "Not a DICOM File!";
        QTest::newRow("zero length") << "empty" << "Not a DICOM File!";
        QTest::newRow("truncated") << "truncated" << "";
        QTest::newRow("no pixel data") << "nopixels" << "File Doesnot contain images!";
        QTest::newRow("missing") << "missing" << "Not a DICOM File!";
        QTest::newRow("wrong magic") << "magic" << "Not a DICOM File!";
        QTest::newRow("huge dimensions") << "huge" << "Error Loading Dicom file";
        QTest::newRow("corrupt compressed") << "corrupt" << "Error Loading Dicom file";
    }
    void bad_files_leave_the_viewport_as_it_was()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message_start);
        Viewer v;
        TForm1& f = *v.form;
        v.load(0, test_file("CT_small.dcm"));
        const zv::BitmapPtr before = v.image(0)->Bitmap();
        f.image_forms.calibration_value[0] = 2.5;
        f.image_forms.calibrated[0] = 1;
        f.tool_mode = 308;
        QString path = v.env->root() + "/bad.dcm";
        if (kind == "text") {
            QFile t(path);
            QVERIFY(t.open(QIODevice::WriteOnly));
            t.write("This is not a DICOM file at all.\n");
        } else if (kind == "empty") {
            QFile t(path);
            QVERIFY(t.open(QIODevice::WriteOnly));
        } else if (kind == "truncated") {
            path = test_file("MR_truncated.dcm");
        } else if (kind == "nopixels") {
            path = test_file("rtplan.dcm");
        } else if (kind == "magic") {
            // A DICOM file whose marker is damaged.
            QFile src(test_file("MR_small.dcm"));
            QVERIFY(src.open(QIODevice::ReadOnly));
            QByteArray bytes = src.readAll();
            bytes.replace(128, 4, "DICX");
            bytes.replace(132, 8, QByteArray(8, char(0xEE)));
            QFile t(path);
            QVERIFY(t.open(QIODevice::WriteOnly));
            t.write(bytes);
        } else if (kind == "huge") {
            // Rows and columns far beyond the pixel data the file holds.
            zv_test::GreyImageSpec spec;
            spec.extra = [](DcmDataset& ds) {
                ds.putAndInsertUint16(DCM_Rows, 65535);
                ds.putAndInsertUint16(DCM_Columns, 65535);
                ds.putAndInsertString(DCM_NumberOfFrames, "2147483647");
            };
            QVERIFY(zv_test::write_grey_dicom(path, spec));
        } else if (kind == "corrupt") {
            // A JPEG 2000 codestream whose image header (SIZ) is noise; the
            // fragments and the sequence delimiter stay intact.
            QFile src(test_file("MR_small_jp2klossless.dcm"));
            QVERIFY(src.open(QIODevice::ReadOnly));
            QByteArray bytes = src.readAll();
            const qsizetype soc = bytes.indexOf(QByteArray("\xff\x4f\xff\x51", 4));
            QVERIFY(soc > 0);
            for (qsizetype i = soc + 4; i < soc + 44; ++i)
                bytes[i] = char(0xA5);
            QFile t(path);
            QVERIFY(t.open(QIODevice::WriteOnly));
            t.write(bytes);
        } else {
            path = v.env->root() + "/no such file.dcm";
        }
        v.load(0, path);
        QCOMPARE(v.messages.size(), 1);
        QVERIFY2(v.messages[0].contains("[" + path + "]") || v.messages[0] == "Error Loading Dicom file",
                 qPrintable(v.messages[0]));
        if (!message_start.isEmpty())
            QVERIFY2(v.messages[0].endsWith(message_start), qPrintable(v.messages[0]));
        QCOMPARE(v.image(0)->Bitmap(), before);
        QCOMPARE(f.image_forms.calibration_value[0], 2.5);
        QCOMPARE(f.image_forms.calibrated[0], uint8_t(1));
        QCOMPARE(f.image_forms.file_name[0], test_file("CT_small.dcm"));
        // The other viewports are untouched and the viewer goes on.
        QVERIFY(!v.image(1)->Bitmap());
        v.load(1, test_file("MR_small.dcm"));
        QVERIFY(v.image(1)->Bitmap());
    }

    void window_lock_keeps_the_window_and_shows_it()
    {
        Viewer v;
        TForm1& f = *v.form;
        v.load(0, test_file("MR_small.dcm"));
        f.Apply_Window_Level(v.image(0), 500, 100, 0.0, 1.0, true, false);
        f.lock_window = true;
        v.load(0, test_file("MR_small_RLE.dcm"));
        QCOMPARE(f.image_forms.ww[0], 500);
        QCOMPARE(f.image_forms.wl[0], 100);
        QCOMPARE(f.image_forms.dicom_ww[0], 1600);
        // The overlay tells the window that is displayed.
        QCOMPARE(f.image_forms.ww_wl_text[0], QStringLiteral("WW/WL: 500/100"));
    }

    void zoom_lock_keeps_the_view()
    {
        Viewer v;
        TForm1& f = *v.form;
        v.load(0, test_file("CT_small.dcm"));
        f.Set_Zoom(v.image(0), 250, false);
        const int left = v.image(0)->ViewLeft() - 13;
        v.image(0)->SetViewLeft(left);
        f.lock_zoom_pan = true;
        v.load(0, test_file("MR_small.dcm"));
        QCOMPARE(f.image_forms.zoom[0], 250);
        QCOMPARE(v.image(0)->ViewLeft(), left);
        QCOMPARE(f.image_forms.zoom_text[0], QStringLiteral("Zoom: 250 %"));
    }

    void side_car_inset()
    {
        Viewer v;
        TForm1& f = *v.form;
        const QString dir = v.env->root() + "/case";
        QDir().mkpath(dir);
        QVERIFY(QFile::copy(test_file("JPEG2000.dcm"), dir + "/scan.dcm"));  // 256 x 1024: ratio 1/4
        QImage pic(40, 30, QImage::Format_RGB32);
        pic.fill(Qt::red);
        QVERIFY(pic.save(dir + "/scan.ins", "PNG"));
        v.load(0, dir + "/scan.dcm");
        zv::ImageControl* im = v.image(0);
        QVERIFY(im->FloaterShown());
        const int w = im->ClientWidth() / 4;
        const int h = int(std::nearbyint(w / (256.0 / 1024.0)));
        QCOMPARE(im->FloaterWidth(), w);
        QCOMPARE(im->FloaterHeight(), h);
        QCOMPARE(im->FloaterLeft(), im->ClientWidth() - w - 2);
        QCOMPARE(im->FloaterTop(), im->ClientHeight() - h - 2);
        QVERIFY(!f.image_tmp->Bitmap());

        // Insets off: none shown.
        f.inset_on = false;
        v.load(0, dir + "/scan.dcm");
        QVERIFY(!im->FloaterShown());

        // A side-car that does not load gives no inset and resets only this viewport.
        f.inset_on = true;
        QFile bad(dir + "/scan.ins");
        QVERIFY(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write("garbage");
        bad.close();
        f.image_forms.calibration_value[1] = 3.0;
        v.load(0, dir + "/scan.dcm");
        QVERIFY(!im->FloaterShown());
        QCOMPARE(f.image_forms.calibration_value[1], 3.0);
    }

    void picture_files()
    {
        Viewer v;
        TForm1& f = *v.form;
        const QString path = v.env->root() + "/photo.png";
        QImage pic(20, 10, QImage::Format_RGB32);
        pic.fill(QColor(10, 200, 30));
        QVERIFY(pic.save(path));
        measure_unit = 1;
        v.load_picture(2, path);
        QVERIFY(v.messages.isEmpty());
        QCOMPARE(v.image(2)->ImageWidth(), 20);
        QCOMPARE(v.image(2)->ImageHeight(), 10);
        QCOMPARE(f.image_Label3->text(), QStringLiteral("Se# 0, Img# 0"));
        QCOMPARE(f.image_forms.modality[2], QStringLiteral("Unknown"));
        QCOMPARE(f.image_forms.ww_wl_text[2], QStringLiteral("B/C: 0/0"));
        QCOMPARE(f.image_forms.unit_text[2], QStringLiteral("\""));
        QCOMPARE(global_dicom_var.patient_name, QStringLiteral("Unknown Patient"));
        QCOMPARE(global_dicom_var.series_instance_uid, QStringLiteral("0"));
        measure_unit = 0;

        // A picture that cannot be read: the message, and the viewer goes on.
        const QString broken = v.env->root() + "/broken.jpg";
        QFile b(broken);
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.write("not a jpeg");
        b.close();
        v.load_picture(3, broken);
        QCOMPARE(v.messages, QStringList{QStringLiteral("Error Loading file")});
    }

    void window_shift_comes_from_the_viewport_own_file()
    {
        Viewer v;
        TForm1& f = *v.form;
        v.load(0, test_file("MR_small.dcm"));     // signed
        v.load(1, test_file("JPGExtended.dcm"));  // unsigned, read last
        QCOMPARE(global_dicom_var.signed_pixels, uint8_t(0));
        f.Apply_Window_Level(v.image(0), 1600, 600, 0.0, 1.0, true, false);
        const zv::Bitmap& b = *v.image(0)->Bitmap();
        const int lo = -200, hi = 1400;
        const QImage& shown = v.image(0)->display_image();
        for (int y = 0; y < b.height; y += 9)
            for (int x = 0; x < b.width; x += 9)
                QVERIFY(std::abs(qGray(shown.pixel(x, y)) - expected_grey(b.sample(x, y), lo, hi)) <= 1);
    }

    void file_without_a_window_spans_its_own_values()
    {
        Viewer v;
        const QString path = v.env->root() + "/nowindow.dcm";
        zv_test::GreyImageSpec spec;
        spec.bits_stored = 12;
        spec.sample = [](int, int x, int y) { return (y * 4 + x) * 273; };  // 0 .. 4095 over 16 pixels
        spec.extra = [](DcmDataset& ds) {
            ds.putAndInsertString(DCM_RescaleIntercept, "-1000");
        };
        QVERIFY(zv_test::write_grey_dicom(path, spec));
        v.load(0, path);
        TForm1& f = *v.form;
        // Without a window in the file the picture is not a black-and-white
        // threshold: the window spans -1000 .. 3095 in modality units.
        QCOMPARE(f.image_forms.ww[0], 4095);
        QCOMPARE(f.image_forms.wl[0], 1048);  // -1000 + 2047.5, halves to even
        // It is the file's window too: "Reset window/level" comes back to it.
        QCOMPARE(f.image_forms.dicom_ww[0], 4095);
        QCOMPARE(f.image_forms.dicom_wl[0], 1048);
        QCOMPARE(f.image_forms.ww_wl_text[0], QStringLiteral("WW/WL: 4095/1048"));
        const QImage& shown = v.image(0)->display_image();
        QCOMPARE(qGray(shown.pixel(0, 0)), 0);
        QCOMPARE(qGray(shown.pixel(3, 3)), 255);
        const int middle = qGray(shown.pixel(3, 1));  // 7 x 273 = 1911 of 4095
        QVERIFY2(std::abs(middle - 119) <= 2, qPrintable(QString::number(middle)));
    }

    // A grey multi-frame file without a window (pydicom's 15-frame RT dose, 32
    // bits a sample) shows every frame as DCMTK does at the window that spans
    // the file's values, and the overlay tells that window.
    void multi_frame_file_shows_its_frames_as_dcmtk_does()
    {
        Viewer v;
        TForm1& f = *v.form;
        const QString path = test_file("rtdose.dcm");
        v.load(0, path);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        const int ww = f.image_forms.ww[0];
        const int wl = f.image_forms.wl[0];
        QCOMPARE(f.image_forms.dicom_ww[0], ww);
        QCOMPARE(f.image_forms.dicom_wl[0], wl);
        QCOMPARE(f.image_forms.ww_wl_text[0], QStringLiteral("WW/WL: %1/%2").arg(ww).arg(wl));
        // The window spans the file's values as DCMTK reads them, in the file's
        // own units (the display keeps 16 of the 32 bits: a few units of slack).
        DicomImage all(QFile::encodeName(path).constData());
        double lowest = 0, highest = 0;
        QVERIFY(all.getStatus() == EIS_Normal && all.getMinMaxValues(lowest, highest));
        QVERIFY2(highest - lowest > 1000, "the file has a range of values");
        const double slack = (highest - lowest) / 4096.0;
        QVERIFY2(std::abs((wl - ww / 2.0) - lowest) <= slack && std::abs((wl + ww / 2.0) - highest) <= slack,
                 qPrintable(QStringLiteral("window %1/%2, file %3..%4").arg(ww).arg(wl).arg(lowest).arg(highest)));
        for (int k : {0, 7, 14}) {
            QVERIFY(show_frame(f, 0, k));
            const QVector<int> reference = dcmtk_frame_greys(path, k, wl, ww);
            const QVector<int> shown = shown_greys(v.image(0));
            QVERIFY2(!reference.isEmpty(), "DCMTK renders the frame");
            const int difference = largest_grey_difference(shown, reference);
            QVERIFY2(difference >= 0 && difference <= 1,
                     qPrintable(QStringLiteral("frame %1: grey differs by %2").arg(k).arg(difference)));
            // Not one flat grey: the frame shows its dose distribution.
            QVERIFY(*std::max_element(shown.begin(), shown.end()) - *std::min_element(shown.begin(), shown.end()) > 100);
        }
        QCOMPARE(f.image_forms.ww_wl_text[0], QStringLiteral("WW/WL: %1/%2").arg(ww).arg(wl));
    }

    // A signed file of 32-bit samples without a window: the window that spans
    // its values is found in the file's own units (the display keeps 16 of the
    // 32 bits, so the samples reach the viewport shifted), and the picture shows
    // as DCMTK shows it at that window.
    void deep_signed_file_without_window_spans_its_values()
    {
        Viewer v;
        TForm1& f = *v.form;
        const QString path = v.env->root() + "/deep_signed.dcm";
        zv_test::GreyImageSpec spec;
        spec.extra = [](DcmDataset& ds) {
            ds.putAndInsertUint16(DCM_BitsAllocated, 32);
            ds.putAndInsertUint16(DCM_BitsStored, 32);
            ds.putAndInsertUint16(DCM_HighBit, 31);
            ds.putAndInsertUint16(DCM_PixelRepresentation, 1);
            // -200000 .. 200000 over the 4 x 4 pixels, each sample as two
            // little-endian words.
            std::vector<Uint16> words;
            for (int i = 0; i < 16; ++i) {
                const uint32_t sample = uint32_t(int32_t(-200000 + i * 400000 / 15));
                words.push_back(Uint16(sample & 0xFFFF));
                words.push_back(Uint16(sample >> 16));
            }
            ds.putAndInsertUint16Array(DCM_PixelData, words.data(), unsigned(words.size()));
        };
        QVERIFY(zv_test::write_grey_dicom(path, spec));
        v.load(0, path);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        DicomImage all(QFile::encodeName(path).constData());
        double lowest = 0, highest = 0;
        QVERIFY(all.getStatus() == EIS_Normal && all.getMinMaxValues(lowest, highest));
        QCOMPARE(lowest, -200000.0);
        QCOMPARE(highest, 200000.0);
        const int ww = f.image_forms.dicom_ww[0];
        const int wl = f.image_forms.dicom_wl[0];
        QCOMPARE(f.image_forms.ww[0], ww);
        QCOMPARE(f.image_forms.wl[0], wl);
        const double slack = (highest - lowest) / 4096.0;
        QVERIFY2(std::abs((wl - ww / 2.0) - lowest) <= slack && std::abs((wl + ww / 2.0) - highest) <= slack,
                 qPrintable(QStringLiteral("window %1/%2, file %3..%4").arg(ww).arg(wl).arg(lowest).arg(highest)));
        const QVector<int> reference = dcmtk_frame_greys(path, 0, wl, ww);
        QVERIFY2(!reference.isEmpty(), "DCMTK renders the file");
        const int difference = largest_grey_difference(shown_greys(v.image(0)), reference);
        QVERIFY2(difference >= 0 && difference <= 1, qPrintable(QString::number(difference)));
    }

    // "Reset window/level" brings back the picture as it was loaded, also for
    // a file without a window of its own.
    void reset_window_shows_the_picture_as_loaded_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("written single frame") << QString();
        QTest::newRow("multi-frame RT dose") << QStringLiteral("rtdose.dcm");
    }
    void reset_window_shows_the_picture_as_loaded()
    {
        QFETCH(QString, file);
        Viewer v;
        TForm1& f = *v.form;
        QString path = file.isEmpty() ? QString() : test_file(file.toLatin1().constData());
        if (path.isEmpty()) {
            path = v.env->root() + "/nowindow.dcm";
            zv_test::GreyImageSpec spec;
            spec.bits_stored = 12;
            spec.sample = [](int, int x, int y) { return (y * 4 + x) * 273; };
            QVERIFY(zv_test::write_grey_dicom(path, spec));
        }
        v.load(0, path);
        if (f.Cine1->FrameCount() > 1)
            QVERIFY(show_frame(f, 0, 3));
        QTRY_VERIFY(v.image(0)->Bitmap() != nullptr);
        const QVector<int> loaded = shown_greys(v.image(0));
        const QString loaded_text = f.image_forms.ww_wl_text[0];
        QVERIFY2(f.image_forms.ww[0] > 1, "a window, not a threshold");
        f.Apply_Window_Level(v.image(0), f.image_forms.ww[0] / 4, f.image_forms.wl[0] + f.image_forms.ww[0] / 3,
                             f.image_forms.rescale_intercept[0], f.image_forms.rescale_slope[0], true, true);
        QVERIFY(shown_greys(v.image(0)) != loaded);
        f.Reset_WW_WL_ActExecute(nullptr);
        QCOMPARE(f.image_forms.ww_wl_text[0], loaded_text);
        QCOMPARE(f.image_forms.ww[0], f.image_forms.dicom_ww[0]);
        QCOMPARE(f.image_forms.wl[0], f.image_forms.dicom_wl[0]);
        QCOMPARE(shown_greys(v.image(0)), loaded);
        // Also as DCMTK shows the file at that window.
        const QVector<int> reference =
            dcmtk_frame_greys(path, f.Cine1->FrameCount() > 1 ? 3 : 0, f.image_forms.wl[0], f.image_forms.ww[0]);
        const int difference = largest_grey_difference(loaded, reference);
        QVERIFY2(difference >= 0 && difference <= 1, qPrintable(QString::number(difference)));
    }

    // A picture load leaves nothing of the DICOM file read before in the
    // viewport's record: pixel description, orientation, position, spacing.
    void picture_load_forgets_the_dicom_file_before()
    {
        Viewer v;
        TForm1& f = *v.form;
        const QString dicom = v.env->root() + "/placed.dcm";
        zv_test::GreyImageSpec spec;
        spec.bits_stored = 12;
        spec.is_signed = true;
        spec.sample = [](int, int x, int y) { return x * 10 - y; };
        spec.extra = [](DcmDataset& ds) {
            ds.putAndInsertString(DCM_ImageOrientationPatient, "0\\1\\0\\0\\0\\-1");
            ds.putAndInsertString(DCM_ImagePositionPatient, "-125\\-120.5\\50");
            ds.putAndInsertString(DCM_PixelSpacing, "0.5\\0.25");
            ds.putAndInsertString(DCM_PatientOrientation, "P\\F");
        };
        QVERIFY(zv_test::write_grey_dicom(dicom, spec));
        const QString picture = v.env->root() + "/photo.png";
        QImage pic(6, 4, QImage::Format_RGB32);
        pic.fill(QColor(90, 90, 90));
        QVERIFY(pic.save(picture));

        v.load(0, dicom);
        const dicom_var& before = f.image_forms.dicom[0];
        QCOMPARE(before.bits_stored, uint8_t(12));
        QCOMPARE(before.signed_pixels, uint8_t(1));
        QCOMPARE(before.image_orientation[1], 1.0);
        QCOMPARE(before.image_position[0], -125.0);
        QCOMPARE(before.pixel_spacing_row, 0.5);
        QCOMPARE(before.patient_orientation_row, QStringLiteral("P"));

        v.load_picture(1, picture);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        for (const dicom_var* record : {&f.image_forms.dicom[1], &global_dicom_var}) {
            QCOMPARE(record->bits_stored, uint8_t(8));  // the picture's own samples
            QCOMPARE(record->pixel_representation, 0);
            QCOMPARE(record->signed_pixels, uint8_t(0));
            QCOMPARE(record->image_orientation, (std::array<double, 6>{}));
            QCOMPARE(record->image_position, (std::array<double, 3>{}));
            QCOMPARE(record->pixel_spacing_row, 1.0);
            QCOMPARE(record->pixel_spacing_col, 1.0);
            QCOMPARE(record->calibrated, uint8_t(0));
            QVERIFY(record->patient_orientation_row.isEmpty());
            QVERIFY(record->patient_orientation_col.isEmpty());
        }
        // The DICOM viewport keeps its own file's values.
        QCOMPARE(f.image_forms.dicom[0].image_position[0], -125.0);
    }

    // Clips have no frame source yet: an AVI or MPEG file gives the loader's
    // error and changes neither the viewport nor the playing flag.
    void clip_files_are_refused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cine_running");
        QTest::newRow("AVI, nothing playing") << "clip.avi" << false;
        QTest::newRow("MPEG, a cine playing") << "clip.mpg" << true;
        QTest::newRow("MPEG long extension") << "clip.mpeg" << false;
    }
    void clip_files_are_refused()
    {
        QFETCH(QString, name);
        QFETCH(bool, cine_running);
        Viewer v;
        TForm1& f = *v.form;
        f.View_Four_Images_Act->Execute();
        if (cine_running) {
            v.load(0, write_cine30(v.env->root()));
            f.Run_Cine();
            QVERIFY(f.cine_playing);
        }
        v.load(1, test_file("CT_small.dcm"));
        const zv::BitmapPtr shown = v.image(1)->Bitmap();
        QVERIFY(shown);
        const QString text = f.image_forms.ww_wl_text[1];
        const QString label = f.image_Label2->text();
        const QString patient = global_dicom_var.patient_name;
        const QString clip = v.env->root() + "/" + name;
        QFile out(clip);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray("RIFF\x24\0\0\0AVI LIST", 16) + QByteArray(200, 'x'));
        out.close();
        v.messages.clear();

        v.load_picture(1, clip);

        QCOMPARE(v.messages, QStringList{QStringLiteral("Error Loading file")});
        QCOMPARE(f.cine_playing, cine_running);
        QCOMPARE(v.image(1)->Bitmap(), shown);
        QCOMPARE(f.image_forms.file_name[1], test_file("CT_small.dcm"));
        QCOMPARE(f.image_forms.ww_wl_text[1], text);
        QCOMPARE(f.image_Label2->text(), label);
        QVERIFY(f.image_Label2->isVisibleTo(&f));
        QCOMPARE(global_dicom_var.patient_name, patient);
        QVERIFY(f.Cine2->SourceFile().isEmpty());
        QVERIFY(!f.Cine2->isVisibleTo(&f));
        f.Pause_Cine();
    }

    // A frame that arrives for a viewport the layout hides is dropped: the
    // hidden viewport's picture, the frame label and the slider stay.
    void frames_of_a_hidden_viewport_are_dropped()
    {
        Viewer v;
        TForm1& f = *v.form;
        f.View_Four_Images_Act->Execute();
        v.load(0, test_file("CT_small.dcm"));
        v.load(1, write_cine30(v.env->root()));
        QTRY_VERIFY(v.image(1)->Bitmap() != nullptr);
        f.Cine2->PlayCount = 0;
        f.Cine2->Run();
        f.View_One_Image_Act->Execute();
        QCOMPARE(f.image_forms.active_image, 0);
        QVERIFY(!v.image(1)->isVisibleTo(&f));
        QCoreApplication::processEvents();
        const zv::BitmapPtr kept = v.image(1)->Bitmap();
        f.Label14->setText(QStringLiteral("1"));
        const int position = f.Cine2->CurrentFramePosition();
        QTest::qWait(300);
        QVERIFY2(f.Cine2->CurrentFramePosition() != position, "frames kept coming");
        QCOMPARE(v.image(1)->Bitmap(), kept);
        QCOMPARE(f.Label14->text(), QStringLiteral("1"));
        f.Cine2->Pause();
    }

    void cine_speed_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<double>("file_rate");
        QTest::addColumn<int>("interval");
        QTest::addColumn<double>("rate");
        QTest::newRow("25 fps, file at 15") << 25.0 << 15.0 << 40 << 25.0 / 15.0;
        QTest::newRow("30 fps, file at 30") << 30.0 << 30.0 << 33 << 1.0;
        QTest::newRow("3.25 fps, file at 25") << 3.25 << 25.0 << 308 << 0.13;
        QTest::newRow("file without a rate") << 12.25 << 0.0 << 82 << 1.0;
    }
    void cine_speed()
    {
        QFETCH(double, fps);
        QFETCH(double, file_rate);
        QFETCH(int, interval);
        QFETCH(double, rate);
        Viewer v;
        TForm1& f = *v.form;
        global_dicom_var.frame_rate = file_rate;
        f.Set_Cine_Speed(fps);
        QCOMPARE(f.Timer1->interval(), interval);
        QCOMPARE(f.Edit1->text(), QLocale().toString(fps, 'f', 2));
        QVERIFY(std::abs(f.Cine1->Rate() - rate) < 1e-9);
        global_dicom_var.frame_rate = 25.0;
    }

    // A load reads its file once: the attributes, the first frame and, for
    // several frames, the play control's frames all come from that one read.
    void a_load_reads_its_file_once_data()
    {
        QTest::addColumn<QString>("file");  // empty: written here
        QTest::addColumn<int>("frames");
        QTest::newRow("written single frame") << QString() << 1;
        QTest::newRow("written 30 frames") << QString() << 30;
        QTest::newRow("multi-frame RT dose") << QStringLiteral("rtdose.dcm") << 15;
    }
    void a_load_reads_its_file_once()
    {
        QFETCH(QString, file);
        QFETCH(int, frames);
        Viewer v;
        TForm1& f = *v.form;
        QString path = file.isEmpty() ? QString() : test_file(file.toLatin1().constData());
        if (path.isEmpty()) {
            path = v.env->root() + "/frames.dcm";
            zv_test::GreyImageSpec spec;
            spec.frames = frames;
            spec.bits_stored = 12;
            spec.sample = [](int fr, int x, int y) { return fr + 100 * x + 10 * y; };
            QVERIFY(zv_test::write_grey_dicom(path, spec));
        }
        const uint64_t reads_before = zv::DicomDataSet::load_count();
        v.load(0, path);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        QCOMPARE(global_dicom_var.frames_count, frames);
        QTRY_VERIFY(v.image(0)->Bitmap() != nullptr);
        if (frames > 1) {
            // The play control plays under the file's name, which the frame
            // handler compares with the viewport's.
            QCOMPARE(f.Cine1->SourceFile(), path);
            QCOMPARE(f.Cine1->FrameCount(), frames);
            QVERIFY(f.Cine1->LastError().isEmpty());
            for (int k : {frames - 1, 0, frames / 2}) {
                QVERIFY(show_frame(f, 0, k));
                if (file.isEmpty())
                    QCOMPARE(v.image(0)->Bitmap()->sample(2, 2), k + 220);
            }
            // Played to the end: every frame from the same read.
            f.Cine1->SetRate(40.0);
            f.Cine1->PlayCount = 1;
            f.Cine1->Run();
            QTRY_VERIFY(!f.Cine1->IsRunning());
            QTRY_COMPARE(f.Label14->text(), QString::number(frames));
        } else if (file.isEmpty()) {
            QCOMPARE(v.image(0)->Bitmap()->sample(2, 2), 220);
        }
        QCOMPARE(zv::DicomDataSet::load_count() - reads_before, uint64_t(1));
        // Nothing of the file stays behind in the main window's data set.
        QVERIFY(!f.Dicom1->IsLoaded());
        // The next file into the viewport: read once too, and the play control
        // lets go of the file before.
        const uint64_t reads_next = zv::DicomDataSet::load_count();
        v.load(0, test_file("CT_small.dcm"));
        QCOMPARE(zv::DicomDataSet::load_count() - reads_next, uint64_t(1));
        QCOMPARE(v.image(0)->ImageWidth(), 128);
    }

    // A DICOMDIR walk holds the main window's data set while it pumps events:
    // a cine loaded meanwhile leaves that data set where it is and still plays.
    void a_cine_loaded_during_a_dicomdir_walk_leaves_the_walk_its_data_set()
    {
        Viewer v;
        TForm1& f = *v.form;
        const zv::DicomDataSet* walked = f.Dicom1.get();
        f.dicomdir_reading = true;
        v.load(0, write_cine30(v.env->root()));
        f.dicomdir_reading = false;
        QCOMPARE(f.Dicom1.get(), walked);
        QCOMPARE(f.Cine1->FrameCount(), 30);
        QVERIFY(show_frame(f, 0, 29));
        QCOMPARE(v.image(0)->Bitmap()->sample(2, 2), 29 + 220);
    }

    // Non-square pixels show in their true shape: the view is a pixel's
    // height over its width higher than the bitmap, at actual size and
    // fitted, and client points still map to bitmap points per axis.
    void non_square_pixels_show_in_their_true_shape_data()
    {
        QTest::addColumn<QString>("spacing");       // Pixel Spacing; empty: none
        QTest::addColumn<QString>("aspect_ratio");  // Pixel Aspect Ratio; empty: none
        QTest::addColumn<int>("frames");
        QTest::addColumn<double>("aspect");
        QTest::newRow("spacing 2.0\\1.0: rows twice as far apart") << "2.0\\1.0" << "" << 1 << 2.0;
        QTest::newRow("aspect ratio 1\\2: twice as wide") << "" << "1\\2" << 1 << 0.5;
        QTest::newRow("aspect ratio before spacing") << "0.5\\0.5" << "2\\1" << 1 << 2.0;
        QTest::newRow("square spacing") << "0.5\\0.5" << "" << 1 << 1.0;
        QTest::newRow("cine with spacing 2.0\\1.0") << "2.0\\1.0" << "" << 3 << 2.0;
    }
    void non_square_pixels_show_in_their_true_shape()
    {
        QFETCH(QString, spacing);
        QFETCH(QString, aspect_ratio);
        QFETCH(int, frames);
        QFETCH(double, aspect);
        Viewer v;
        TForm1& f = *v.form;
        const bool fit_was = auto_fit_on_load;
        const auto restore_fit = qScopeGuard([fit_was] { auto_fit_on_load = fit_was; });
        const QString path = write_square64(v.env->root() + "/pixels.dcm", frames, [&](DcmDataset& ds) {
            if (!spacing.isEmpty())
                ds.putAndInsertString(DCM_PixelSpacing, spacing.toLatin1().constData());
            if (!aspect_ratio.isEmpty())
                ds.putAndInsertString(DCM_PixelAspectRatio, aspect_ratio.toLatin1().constData());
        });
        QVERIFY(!path.isEmpty());
        zv::ImageControl* im = v.image(0);
        auto view = [im] { return QRect(im->ViewLeft(), im->ViewTop(), im->ViewWidth(), im->ViewHeight()); };
        // Per axis, the view's first client pixel shows the first bitmap pixel
        // and its last one the last bitmap pixel (one of the last ones where a
        // client pixel covers several).
        auto check_corners = [&](const QRect& r) {
            QCOMPARE(im->ClientToBitmap(r.topLeft()), QPoint(0, 0));
            const QPoint last = im->ClientToBitmap(r.bottomRight());
            QVERIFY2(last.x() <= 63 && last.x() > 63 - 64.0 / r.width() && last.y() <= 63 &&
                         last.y() > 63 - 64.0 / r.height(),
                     qPrintable(QStringLiteral("%1, %2").arg(last.x()).arg(last.y())));
        };
        // Fitted: inside the client, touching two of its sides, of the true shape.
        auto check_fitted = [&] {
            const QRect r = view();
            QVERIFY2(r.width() <= im->ClientWidth() && r.height() <= im->ClientHeight(),
                     qPrintable(QStringLiteral("%1 x %2").arg(r.width()).arg(r.height())));
            QVERIFY(std::min(im->ClientWidth() - r.width(), im->ClientHeight() - r.height()) <= 1);
            QVERIFY2(std::abs(r.height() - aspect * r.width()) <= 0.5 + 0.5 * aspect,
                     qPrintable(QStringLiteral("%1 x %2").arg(r.width()).arg(r.height())));
            check_corners(r);
        };

        auto_fit_on_load = false;
        v.load(0, path);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        QTRY_VERIFY(im->Bitmap() != nullptr);
        QCOMPARE(im->PixelAspect(), aspect);
        if (frames > 1) {
            // The first frame of a cine fits the picture.
            QTRY_VERIFY(!f.cine_loaded);
            check_fitted();
            QVERIFY(show_frame(f, 0, 2));
            QCOMPARE(im->PixelAspect(), aspect);
            check_fitted();
        } else {
            // Actual size: the bitmap's width, its height times the aspect.
            const QRect r = view();
            QCOMPARE(r.width(), 64);
            QCOMPARE(r.height(), int(64 * aspect));
            check_corners(r);
            QCOMPARE(im->ClientToBitmap(r.topLeft() + QPoint(32, r.height() / 2)), QPoint(32, 32));
            f.Fit_Image_To_Viewport(im);
            check_fitted();
            // Fitted on load as well.
            auto_fit_on_load = true;
            v.load(0, path);
            QCOMPARE(im->PixelAspect(), aspect);
            check_fitted();
        }

        // A picture after it has square pixels.
        auto_fit_on_load = false;
        const QString picture = v.env->root() + "/photo.png";
        QImage pic(20, 10, QImage::Format_RGB32);
        pic.fill(QColor(90, 90, 90));
        QVERIFY(pic.save(picture));
        v.load_picture(0, picture);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        QCOMPARE(im->PixelAspect(), 1.0);
        QCOMPARE(view().size(), QSize(20, 10));

        // So has a viewport emptied after the file.
        v.load(0, path);
        QCOMPARE(im->PixelAspect(), aspect);
        f.Empty_Viewport(0);
        QCOMPARE(im->PixelAspect(), 1.0);
    }

    void rescale_values_are_real_numbers()
    {
        Viewer v;
        const QString path = v.env->root() + "/slope.dcm";
        zv_test::GreyImageSpec spec;
        spec.bits_stored = 12;
        spec.sample = [](int, int x, int) { return x * 1000; };
        spec.extra = [](DcmDataset& ds) {
            ds.putAndInsertString(DCM_RescaleSlope, "0.5");
            ds.putAndInsertString(DCM_RescaleIntercept, "-1024.5");
        };
        QVERIFY(zv_test::write_grey_dicom(path, spec));
        v.load(0, path);
        QCOMPARE(v.form->image_forms.rescale_slope[0], 0.5);
        QCOMPARE(v.form->image_forms.rescale_intercept[0], -1024.5);
        QCOMPARE(v.form->image_forms.dicom[0].rescale_slope, 0.5);
    }
};

QTEST_MAIN(TestViewportLoading)
#include "tst_viewport_loading.moc"
