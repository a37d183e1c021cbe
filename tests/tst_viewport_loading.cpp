// Loading DICOM files and pictures into the viewports: sizes, photometric
// handling, labels, window values, locks, cine frames, the side-car inset and
// the error paths.
#include "app/global.h"
#include "app/tform1.h"
#include "app/vtools_message.h"
#include "catalogue/catalogue.h"
#include "dicom/dicom_dataset.h"
#include "imaging/picture_pages.h"
#include "tests/address_space_limit.h"
#include "tests/clip_fixtures.h"
#include "tests/huge_png_fixture.h"
#include "tests/dicom_fixtures.h"
#include "tests/dicom_read_counter.h"
#include "tests/grey_dicom_fixture.h"
#include "tests/test_support.h"
#include "tests/viewer_test_form.h"
#include "widgets/dialog_seam.h"
#include "widgets/image_control.h"
#include "widgets/play_control.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QToolButton>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>
#include <climits>
#include <unistd.h>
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

// A clip of 30 frames, each with its own flat colour over a chequered
// brightness pattern that moves 3 pixels a frame and a bright square that
// moves 5, so that neighbouring frames differ; and what the ffmpeg tool
// decodes for each frame, as RGB rows: the reference for the frame a
// viewport shows. The colour is flat so that the way chroma is filled in
// between its samples, a choice of each converter, changes nothing.
struct ReferenceClip {
    static constexpr int kWidth = 96;
    static constexpr int kHeight = 72;
    QByteArray frames;
    QString log;

    qsizetype frame_bytes() const { return qsizetype(kWidth) * kHeight * 3; }

    // Frame k as the encoder is given it, in planes Y, U, V (4:2:0).
    static QByteArray planes(int k)
    {
        QByteArray yuv;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool square = x >= (5 * k) % (kWidth - 20) && x < (5 * k) % (kWidth - 20) + 20 && y >= 26 && y < 46;
                const bool dark = (((x + 3 * k) / 8) + (y / 8)) % 2 != 0;
                yuv.append(char(square ? 230 : dark ? 50 : 150));
            }
        yuv.append(QByteArray(kWidth * kHeight / 4, char(128 + ((k * 7) % 60) - 30)));
        yuv.append(QByteArray(kWidth * kHeight / 4, char(128 - ((k * 11) % 50) + 25)));
        return yuv;
    }

    // Largest difference of a colour channel between a picture and frame k;
    // 256 when the sizes differ or there is no frame k.
    template <class Pixel>
    int difference(int width, int height, int k, const Pixel& pixel) const
    {
        if (width != kWidth || height != kHeight || k < 0 || (k + 1) * frame_bytes() > frames.size())
            return 256;
        const auto* ref = reinterpret_cast<const uchar*>(frames.constData()) + k * frame_bytes();
        int worst = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const QRgb p = pixel(x, y);
                const uchar* r = ref + 3 * (y * kWidth + x);
                worst = std::max({worst, std::abs(qRed(p) - r[0]), std::abs(qGreen(p) - r[1]),
                                  std::abs(qBlue(p) - r[2])});
            }
        return worst;
    }
    int difference(const QImage& shown, int k) const
    {
        return difference(shown.width(), shown.height(), k, [&](int x, int y) { return shown.pixel(x, y); });
    }
    int difference(const zv::Bitmap& b, int k) const
    {
        if (b.format != zv::Bitmap::Format::Rgb24)
            return 256;
        return difference(b.width, b.height, k, [&](int x, int y) {
            const uint8_t* p = b.data.data() + 3 * (size_t(y) * size_t(b.width) + size_t(x));
            return qRgb(p[0], p[1], p[2]);
        });
    }
};

// The decoders agree up to the rounding of the colour conversion.
constexpr int kClipTolerance = 4;

ReferenceClip make_reference_clip(const QString& clip, const QStringList& codec)
{
    ReferenceClip r;
    QByteArray input;
    for (int k = 0; k < 30; ++k)
        input += ReferenceClip::planes(k);
    const QStringList source{"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s",
                             QStringLiteral("%1x%2").arg(ReferenceClip::kWidth).arg(ReferenceClip::kHeight),
                             "-framerate", "25", "-i", "-"};
    if (!zv_test::run_ffmpeg(source + codec + QStringList{"-sc_threshold", "1000000000", clip}, input, &r.log))
        return r;
    const QString raw = clip + ".rgb";
    if (!zv_test::run_ffmpeg({"-i", clip, "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", raw}, {},
                             &r.log))
        return r;
    r.frames = zv_test::read_bytes(raw);
    return r;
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
            // The first frame shows from the load on: its position event comes after.
            QTRY_VERIFY(v.image(0)->Bitmap() && v.image(0)->Bitmap()->sample(2, 2) == k &&
                        f.VrTrackBar1->value() == k + 1);
            QCOMPARE(f.Label14->text(), QString::number(k + 1));
            QCOMPARE(f.VrTrackBar1->value(), k + 1);
        }
        // The first frame event fits the picture and clears the cine flag.
        QVERIFY(!f.cine_loaded);
    }

    // Each message names the file and says why it did not load.
    void bad_files_leave_the_viewport_as_it_was_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");  // "<path>" stands for the file
        const QString not_loaded = QStringLiteral("Error loading file [<path>] ");
        const QString not_shown = QStringLiteral("Error Loading Dicom file [<path>] ");
        QTest::newRow("text file") << "text" << not_loaded + "Not a DICOM File!";
        QTest::newRow("zero length") << "empty" << not_loaded + "Not a DICOM File!";
        QTest::newRow("truncated pixel data") << "truncated" << not_loaded + "file ends early";
        QTest::newRow("truncated data set") << "truncated plan" << not_loaded + "file ends early";
        QTest::newRow("no pixel data") << "nopixels" << not_loaded + "File does not contain images!";
        QTest::newRow("missing") << "missing" << not_loaded + "file not found";
        QTest::newRow("a folder in its place") << "folder" << not_loaded + "is a folder, not a file";
        QTest::newRow("permission denied") << "locked" << not_loaded + "permission denied";
        QTest::newRow("wrong magic") << "magic" << not_loaded + "Not a DICOM File!";
        QTest::newRow("huge dimensions") << "huge" << not_shown + "image or file is too large";
        QTest::newRow("corrupt compressed") << "corrupt" << not_shown + "the compressed picture cannot be decoded";
    }
    void bad_files_leave_the_viewport_as_it_was()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        if (kind == "locked" && geteuid() == 0)
            QSKIP("root reads every file");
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
        } else if (kind == "truncated plan") {
            path = test_file("rtplan_truncated.dcm");
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == "locked") {
            QFile::copy(test_file("MR_small.dcm"), path);
            QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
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
        QCOMPARE(v.messages, QStringList{QString(message).replace("<path>", path)});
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

    // A picture of several pages plays them through the play control of the
    // viewport it was loaded into, endlessly, each page on screen in turn.
    void multi_page_pictures_play_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("5-page TIFF") << "pages.tif";
        QTest::newRow("5-frame GIF") << "pages.gif";
    }
    void multi_page_pictures_play()
    {
        QFETCH(QString, file);
        Viewer v;
        TForm1& f = *v.form;
        const QString path = v.env->root() + "/" + file;
        if (file.endsWith(".tif")) {
            QVERIFY(zv_test::write_grey_tiff(path, 5));
        } else {
            QString log;
            QVERIFY2(zv_test::run_ffmpeg({"-f", "rawvideo", "-pix_fmt", "gray", "-s", "16x12", "-framerate", "10", "-i",
                                          "-", path},
                                         zv_test::grey_frames(5, 16, 12), &log),
                     qPrintable(log));
        }
        v.load_picture(0, path);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        zv::ImageControl* image = v.image(0);
        QCOMPARE(f.Cine1->SourceFile(), path);
        QCOMPARE(f.Cine1->FrameCount(), 5);
        QVERIFY(f.Cine1->isVisibleTo(&f));
        QVERIFY(f.Cine1->IsRunning());
        QCOMPARE(f.Cine1->PlayCount, 0);
        QVERIFY(f.cine_playing);
        QVERIFY(f.Cine_Panel->isVisibleTo(&f));
        QCOMPARE(f.Label15->text(), QStringLiteral("/5"));
        QCOMPARE(f.VrTrackBar1->maximum(), 5);

        // Every page shows when its position is told, and after the last the
        // first comes again.
        QList<int> positions;
        QStringList wrong;
        const QMetaObject::Connection seen =
            connect(f.Cine1, &zv::PlayControl::trackingPositionChanged, this, [&](double p) {
                positions << int(p);
                const zv::BitmapPtr b = image->Bitmap();
                const int grey = b ? zv_test::middle_grey(*b) : -1;
                // GIF's palette of greys is close, not exact.
                if (std::abs(grey - zv_test::clip_grey(int(p))) > 2)
                    wrong << QStringLiteral("page %1 showed grey %2").arg(int(p)).arg(grey);
            });
        f.Cine1->SetRate(5.0);
        QTRY_VERIFY_WITH_TIMEOUT(positions.size() > 12, 5000);
        disconnect(seen);
        f.Cine1->Pause();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('|')));
        QVERIFY(positions.contains(4));
        for (qsizetype i = 1; i < positions.size(); ++i)
            QCOMPARE(positions[i], (positions[i - 1] + 1) % 5);
    }

    // A picture whose third page does not decode plays the two before it;
    // at the third the picture shown stays, and the first comes again.
    void a_picture_with_a_broken_page_plays_its_good_pages()
    {
        Viewer v;
        TForm1& f = *v.form;
        const QString path = v.env->root() + "/broken.tif";
        QVERIFY(zv_test::write_grey_tiff(path, 3, 16, 12, 2));
        v.load_picture(0, path);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        QCOMPARE(f.Cine1->FrameCount(), 3);
        QVERIFY(f.Cine1->IsRunning());
        QCOMPARE(f.Label15->text(), QStringLiteral("/3"));
        QList<int> positions;
        QStringList wrong;
        const QMetaObject::Connection seen =
            connect(f.Cine1, &zv::PlayControl::trackingPositionChanged, this, [&](double p) {
                positions << int(p);
                const zv::BitmapPtr b = v.image(0)->Bitmap();
                const int grey = b ? zv_test::middle_grey(*b) : -1;
                if (grey != zv_test::clip_grey(std::min(int(p), 1)))
                    wrong << QStringLiteral("page %1 showed grey %2").arg(int(p)).arg(grey);
            });
        f.Cine1->SetRate(5.0);
        QTRY_VERIFY_WITH_TIMEOUT(positions.size() > 6, 5000);
        disconnect(seen);
        f.Cine1->Pause();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('|')));
        QVERIFY(positions.contains(2));
        for (qsizetype i = 1; i < positions.size(); ++i)
            QCOMPARE(positions[i], (positions[i - 1] + 1) % 3);
    }

    // Hostile pictures of many pages (each written here in a few megabytes)
    // load into a viewport at once, under an address space that could not
    // hold their pages, and play: the pages are read when shown. The last
    // page shows when the slider asks for it.
    void long_multi_page_pictures_load_at_once_in_bounded_memory_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("side");
        QTest::newRow("TIFF of 4,000 pages of 1 x 1") << "small.tif" << 4000 << 1;
        QTest::newRow("TIFF of 65,535 pages of 2000 x 2000") << "large.tif" << 65535 << 2000;
        QTest::newRow("GIF of 5,000 frames of 1024 x 1024") << "large.gif" << 5000 << 1024;
    }
    void long_multi_page_pictures_load_at_once_in_bounded_memory()
    {
        QFETCH(QString, file);
        QFETCH(int, pages);
        QFETCH(int, side);
        Viewer v;
        TForm1& f = *v.form;
        const QString path = v.env->root() + "/" + file;
        const bool gif = file.endsWith(".gif");
        const int greys = side == 1 ? 251 : 2;
        QVERIFY(gif ? zv_test::write_flat_gif(path, pages, side, side)
                    : zv_test::write_tiff_of_many_pages(path, pages, side, side, greys));
        const int last_grey = gif ? zv_test::gif_frame_grey(pages - 1) : zv_test::many_page_grey(pages - 1, greys);
        QElapsedTimer clock;
        {
            const zv_test::AddressSpaceCap cap(uint64_t(1536) << 20);
            QVERIFY(cap.is_set());
            clock.start();
            v.load_picture(0, path);
            QVERIFY2(clock.elapsed() < 1500, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
            QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
            QCOMPARE(f.Cine1->FrameCount(), pages);
            QCOMPARE(f.Label15->text(), "/" + QString::number(pages));
            f.stop1Click(f.stop1);
            f.VrTrackBar1->setValue(pages);
            QTRY_COMPARE_WITH_TIMEOUT(f.Cine1->CurrentFramePosition(), pages - 1, 5000);
            const auto grey_shown = [&] {
                const zv::BitmapPtr b = v.image(0)->Bitmap();
                return b ? b->sample(b->width / 2, b->height / 2) : -1;
            };
            QTRY_COMPARE_WITH_TIMEOUT(grey_shown(), last_grey, 5000);
        }
    }

    // A picture too large to hold is refused with the message every failed
    // picture load gives, and why: its size against the limit. The viewport
    // is left without a picture, as after any failed picture load.
    void a_picture_too_large_says_why()
    {
        Viewer v;
        const QString path = v.env->root() + "/huge.png";
        QVERIFY(zv_test::write_black_grey_png(path, 30000, 30000));
        v.load_picture(0, path);
        QCOMPARE(v.messages.size(), 1);
        const QString message = v.messages.front();
        QVERIFY2(message.startsWith(QStringLiteral("Error Loading file\n")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("30000 x 30000 pixels")) &&
                     message.contains(QStringLiteral("%1 MB").arg(zv::picture_megabytes_limit())),
                 qPrintable(message));
        QVERIFY(!v.image(0)->Bitmap());
    }

    // A cine opens as any picture does: fitted and centred, its zoom text
    // telling the zoom shown; the view of the picture before is gone. So it
    // stays when its first frame arrives.
    void a_cine_opens_fitted_and_centred_data()
    {
        QTest::addColumn<int>("viewport");
        QTest::newRow("viewport 0") << 0;
        QTest::newRow("viewport 1") << 1;
    }
    void a_cine_opens_fitted_and_centred()
    {
        QFETCH(int, viewport);
        Viewer v;
        TForm1& f = *v.form;
        const bool fit_was = auto_fit_on_load;
        const auto restore_fit = qScopeGuard([fit_was] { auto_fit_on_load = fit_was; });
        auto_fit_on_load = true;
        if (viewport > 0)
            f.View_Two_Images_Horizontally_Act->Execute();
        f.Activate_Viewport(viewport);
        zv::ImageControl* im = v.image(viewport);
        v.load(viewport, test_file("CT_small.dcm"));
        f.Set_Zoom(im, 300, false);
        f.Set_Pan_Offset(im, -40, -50);
        v.load(viewport, write_square64(v.env->root() + "/square.dcm", 5, [](DcmDataset&) {}));
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        const auto fitted_and_centred = [&](const char* when) {
            QVERIFY2(im->Bitmap(), when);
            QCOMPARE(im->ImageWidth(), 64);
            const int zoom = im->PaintZoomFactor();
            QVERIFY2(zoom > 150, when);
            QCOMPARE(f.image_forms.zoom[size_t(viewport)], zoom);
            QCOMPARE(f.image_forms.zoom_text[size_t(viewport)], QStringLiteral("Zoom: %1 %").arg(zoom));
            QVERIFY2(im->ViewWidth() <= im->ClientWidth() && im->ViewHeight() <= im->ClientHeight(), when);
            QCOMPARE(im->ViewLeft(), (im->ClientWidth() - im->ViewWidth()) / 2);
            QCOMPARE(im->ViewTop(), (im->ClientHeight() - im->ViewHeight()) / 2);
        };
        fitted_and_centred("at once");
        QVERIFY(show_frame(f, viewport, 3));
        fitted_and_centred("after a frame");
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

    // Every load starts the new picture at neutral brightness, contrast and
    // gamma, whatever the picture before was shown with.
    void a_load_starts_from_neutral_display_values_data()
    {
        QTest::addColumn<int>("kind");  // 0 single-frame DICOM, 1 multi-frame DICOM, 2 picture
        QTest::newRow("single-frame DICOM") << 0;
        QTest::newRow("multi-frame DICOM") << 1;
        QTest::newRow("picture") << 2;
    }
    void a_load_starts_from_neutral_display_values()
    {
        QFETCH(int, kind);
        Viewer v;
        TForm1& f = *v.form;
        zv::ImageControl* image = v.image(0);
        v.load(0, test_file("CT_small.dcm"));
        image->SetPaintIntensity(20);
        image->SetPaintContrast(10);
        image->SetPaintGamma(150);
        if (kind == 2) {
            const QString picture = v.env->root() + "/photo.png";
            QImage pic(6, 4, QImage::Format_RGB32);
            pic.fill(QColor(90, 90, 90));
            QVERIFY(pic.save(picture));
            v.load_picture(0, picture);
        } else {
            v.load(0, kind == 0 ? test_file("CT_small.dcm") : write_cine30(v.env->root()));
        }
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        QCOMPARE(image->PaintIntensity(), 0);
        QCOMPARE(image->PaintContrast(), 0);
        QCOMPARE(image->PaintGamma(), 100);
        f.Cine1->Pause();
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

    // An AVI or MPEG file goes to the viewport's play control and loops at
    // once: the real frame count in the panel, the playing flag set, frames
    // advancing and wrapping. Paused, each frame reached by the slider and the
    // frame buttons, backwards across a key frame too, is the one the ffmpeg
    // tool decodes for that number; the view and the display values stay.
    void clips_load_play_and_step_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("codec");
        QTest::addColumn<int>("viewport");
        const QStringList mpeg4{"-c:v", "mpeg4", "-bf", "2", "-g", "10", "-q:v", "2"};
        QTest::newRow("AVI, MPEG-4 with B pictures") << "clip.avi" << mpeg4 << 0;
        QTest::newRow("AVI, Motion JPEG, capital letters, viewport 3 of 4")
            << "CLIP.AVI" << QStringList{"-c:v", "mjpeg", "-q:v", "2"} << 2;
        QTest::newRow("MPEG-1 program stream")
            << "clip.mpg" << QStringList{"-c:v", "mpeg1video", "-bf", "2", "-g", "10", "-q:v", "2", "-f", "mpeg"} << 0;
        QTest::newRow("MPEG-2 program stream, viewport 2 of 4")
            << "clip.mpeg" << QStringList{"-c:v", "mpeg2video", "-bf", "2", "-g", "10", "-q:v", "2", "-f", "vob"} << 1;
        QTest::newRow("MPEG-1 elementary stream")
            << "clip.mpv" << QStringList{"-c:v", "mpeg1video", "-bf", "2", "-g", "10", "-q:v", "2", "-f", "mpeg1video"}
            << 0;
    }
    void clips_load_play_and_step()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, codec);
        QFETCH(int, viewport);
        Viewer v;
        TForm1& f = *v.form;
        const size_t n = size_t(viewport);
        v.as_after_an_import();
        if (viewport > 0)
            f.View_Four_Images_Act->Execute();
        const QString clip = v.env->root() + "/" + name;
        const ReferenceClip ref = make_reference_clip(clip, codec);
        QVERIFY2(ref.frames.size() == 30 * ref.frame_bytes(), qPrintable(ref.log));
        v.load(viewport, test_file("CT_small.dcm"));
        QVERIFY(v.image(viewport)->Bitmap());
        v.messages.clear();

        v.load_picture(viewport, clip);

        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        zv::PlayControl* cine = f.viewport_cine(viewport);
        zv::ImageControl* image = v.image(viewport);
        QCOMPARE(cine->SourceFile(), clip);
        QCOMPARE(cine->FrameCount(), 30);
        QVERIFY(cine->isVisibleTo(&f));
        QVERIFY(cine->IsRunning());
        QCOMPARE(cine->PlayCount, 0);
        // It plays; the flag tells it when its viewport is the active one.
        QVERIFY(f.cine_plays(viewport));
        QCOMPARE(f.cine_playing, viewport == f.image_forms.active_image);
        QCOMPARE(f.image_forms.file_name[n], clip);
        QCOMPARE(global_dicom_var.frames_count, 3);  // the clip's nominal count
        QCOMPARE(global_dicom_var.patient_name, QStringLiteral("Unknown Patient"));
        QCOMPARE(f.image_forms.modality[n], QStringLiteral("Unknown"));
        QCOMPARE(f.image_forms.ww_wl_text[n], QStringLiteral("B/C: 0/0"));
        QVERIFY(!f.viewport_label(viewport)->isVisibleTo(&f));
        QVERIFY(f.Cine_Panel->isVisibleTo(&f));
        for (QWidget* w : std::initializer_list<QWidget*>{f.play1, f.stop1, f.frwd1, f.bkwd1, f.VrTrackBar1, f.Edit1,
                                                          f.UpDown1})
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
        QCOMPARE(f.Label15->text(), QStringLiteral("/30"));
        QCOMPARE(f.VrTrackBar1->maximum(), 30);

        // Playing: frame 0 shows first, then the frames come in order and
        // start again after the last.
        QList<int> positions;
        int first_difference = -1;
        const QMetaObject::Connection seen =
            connect(cine, &zv::PlayControl::trackingPositionChanged, this, [&](double p) {
                positions << int(p);
                if (positions.size() == 1)
                    first_difference = ref.difference(image->display_image(), 0);
            });
        cine->SetRate(4.0);
        QTRY_VERIFY_WITH_TIMEOUT(positions.size() > 32 && positions.contains(29) &&
                                     positions.indexOf(0, positions.indexOf(29)) > 0,
                                 5000);
        disconnect(seen);
        QCOMPARE(positions.first(), 0);
        QVERIFY2(first_difference >= 0 && first_difference <= kClipTolerance, qPrintable(QString::number(first_difference)));
        for (qsizetype i = 1; i < positions.size(); ++i)
            QCOMPARE(positions[i], (positions[i - 1] + 1) % 30);
        QVERIFY(image->Bitmap());
        QCOMPARE(image->ImageWidth(), ReferenceClip::kWidth);
        QCOMPARE(image->ImageHeight(), ReferenceClip::kHeight);
        f.Activate_Viewport(viewport);
        f.stop1Click(f.stop1);
        QVERIFY(!cine->IsRunning());
        QVERIFY(!f.cine_playing);

        // Stepped: frame 0 by the slider's left end, then the buttons and the slider.
        const auto shows = [&](int k) {
            return QTest::qWaitFor([&] { return ref.difference(image->display_image(), k) <= kClipTolerance; }, 3000);
        };
        f.VrTrackBar1->setValue(1);
        QVERIFY2(shows(0), qPrintable(QString::number(ref.difference(image->display_image(), 0))));
        QCOMPARE(f.Label14->text(), QStringLiteral("1"));
        QVERIFY(ref.difference(image->display_image(), 1) > 4 * kClipTolerance);
        const auto step = [&](QToolButton* button, int k) {
            button->click();
            QCOMPARE(f.Label14->text(), QString::number(k + 1));
            QCOMPARE(cine->CurrentFramePosition(), k);
            QVERIFY2(shows(k), qPrintable(QStringLiteral("frame %1: %2").arg(k).arg(ref.difference(image->display_image(), k))));
            QVERIFY(ref.difference(image->display_image(), k - 1) > 4 * kClipTolerance);
        };
        step(f.frwd1, 1);
        step(f.frwd1, 2);
        f.VrTrackBar1->setValue(21);  // frame 20, a key frame
        QVERIFY(shows(20));
        QCOMPARE(f.Label14->text(), QStringLiteral("21"));
        step(f.bkwd1, 19);           // decoded from the key frame before
        step(f.bkwd1, 18);
        QVERIFY(!f.cine_playing);

        // The view and the display values belong to the viewport: a frame keeps them.
        f.Set_Zoom(image, 200, false);
        f.Set_Pan_Offset(image, -5, -7);
        f.Apply_Brightness_Contrast(image, 20, 10, true);
        f.frwd1->click();
        QTRY_COMPARE(image->Bitmap() ? ref.difference(*image->Bitmap(), 19) <= kClipTolerance : false, true);
        QCOMPARE(image->PaintZoomFactor(), 200);
        QCOMPARE(image->ViewLeft(), -5);
        QCOMPARE(image->ViewTop(), -7);
        QCOMPARE(image->PaintIntensity(), 20);
        QCOMPARE(image->PaintContrast(), 10);

        // A single picture in the viewport ends the clip there.
        f.play1Click(f.play1);
        QVERIFY(f.cine_playing);
        v.load(viewport, test_file("CT_small.dcm"));
        QVERIFY(!f.cine_playing);
        QVERIFY(!cine->IsRunning());
        QVERIFY(!cine->isVisibleTo(&f));
        QCOMPARE(image->ImageWidth(), 128);
    }

    // A clip that shows nothing (not a clip, empty, no frames, a codec
    // nobody decodes, cut before its first frame) gives the loader's message
    // and leaves the viewport, the record of the file read last and the
    // playing flag as they were; the viewport then takes a good clip.
    void damaged_clips_leave_the_viewport_as_it_was_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("cine_running");
        QTest::newRow("text named .avi") << "text" << false;
        QTest::newRow("text named .mpg, a cine playing") << "text.mpg" << true;
        QTest::newRow("empty .mpeg") << "empty" << false;
        QTest::newRow("AVI of no frames") << "zero" << false;
        QTest::newRow("AVI in a codec nothing decodes") << "fourcc" << true;
        QTest::newRow("AVI cut before its first frame") << "cut" << false;
    }
    void damaged_clips_leave_the_viewport_as_it_was()
    {
        QFETCH(QString, kind);
        QFETCH(bool, cine_running);
        Viewer v;
        TForm1& f = *v.form;
        f.View_Four_Images_Act->Execute();
        const QString root = v.env->root();
        QString log;
        const QString good = root + "/good.avi";
        QVERIFY2(zv_test::make_grey_clip(good, {"-c:v", "mjpeg", "-q:v", "2"}, 30, zv_test::kClipWidth,
                                         zv_test::kClipHeight, &log),
                 qPrintable(log));
        QString clip;
        if (kind.startsWith("text")) {
            clip = root + (kind == "text" ? "/clip.avi" : "/clip.mpg");
            QVERIFY(zv_test::write_bytes(clip, QByteArray("RIFF\x24\0\0\0AVI LIST", 16) + QByteArray(200, 'x')));
        } else if (kind == "empty") {
            clip = root + "/clip.mpeg";
            QVERIFY(zv_test::write_bytes(clip, {}));
        } else if (kind == "zero") {
            clip = root + "/zero.avi";
            QVERIFY2(zv_test::run_ffmpeg({"-f", "lavfi", "-i", "color=c=gray:s=64x48", "-frames:v", "0", "-c:v", "mjpeg",
                                          clip},
                                         {}, &log),
                     qPrintable(log));
        } else {
            QByteArray bytes = zv_test::read_bytes(good);
            const int frames_at = bytes.indexOf("movi");
            QVERIFY(frames_at > 0);
            if (kind == "fourcc") {
                // The FourCC in the stream headers names a codec no decoder knows.
                QByteArray head = bytes.left(frames_at);
                QVERIFY(head.contains("MJPG"));
                head.replace("MJPG", "ZVQ0");
                bytes = head + bytes.mid(frames_at);
            } else {
                bytes = bytes.left(frames_at + 4);
            }
            clip = root + "/" + kind + ".avi";
            QVERIFY(zv_test::write_bytes(clip, bytes));
        }
        if (cine_running) {
            v.load(0, write_cine30(root));
            f.Run_Cine();
            QVERIFY(f.cine_playing);
        }
        v.load(1, test_file("CT_small.dcm"));
        const zv::BitmapPtr shown = v.image(1)->Bitmap();
        QVERIFY(shown);
        const QString text = f.image_forms.ww_wl_text[1];
        const QString label = f.image_Label2->text();
        const QString patient = global_dicom_var.patient_name;
        const int frames = global_dicom_var.frames_count;
        v.messages.clear();

        QElapsedTimer clock;
        clock.start();
        v.load_picture(1, clip);

        QVERIFY2(clock.elapsed() < 10000, "a damaged clip is refused in bounded time");
        QCOMPARE(v.messages, QStringList{QStringLiteral("Error Loading file")});
        QCOMPARE(f.cine_playing, cine_running);
        QCOMPARE(v.image(1)->Bitmap(), shown);
        QCOMPARE(f.image_forms.file_name[1], test_file("CT_small.dcm"));
        QCOMPARE(f.image_forms.ww_wl_text[1], text);
        QCOMPARE(f.image_Label2->text(), label);
        QVERIFY(f.image_Label2->isVisibleTo(&f));
        QCOMPARE(global_dicom_var.patient_name, patient);
        QCOMPARE(global_dicom_var.frames_count, frames);
        QVERIFY(f.Cine2->SourceFile().isEmpty());
        QVERIFY(!f.Cine2->isVisibleTo(&f));

        // Still usable: a good clip plays there next.
        v.messages.clear();
        v.load_picture(1, good);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        QCOMPARE(f.Cine2->FrameCount(), 30);
        QVERIFY(f.Cine2->IsRunning());
        QVERIFY(f.cine_plays(1));
        QTRY_VERIFY(v.image(1)->Bitmap() && v.image(1)->Bitmap() != shown);
        f.Cine2->Pause();
        f.Cine1->Pause();
    }

    void clips_too_large_to_play_are_refused_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("reason");
        QTest::newRow("8704 x 4352") << 8704 << 4352 << "ultrafast" << "too large to play: 8704 x 4352 pixels";
        QTest::newRow("4096 x 4096 from 4 KB a frame") << 4096 << 4096 << "veryfast"
                                                       << "too large for the data they come with";
    }
    // A clip whose frames are too large to play is refused before anything
    // of the viewport changes, with a message that says why.
    void clips_too_large_to_play_are_refused()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, preset);
        QFETCH(QString, reason);
        Viewer v;
        TForm1& f = *v.form;
        const QString clip = v.env->root() + "/large.avi";
        QString log;
        QVERIFY2(zv_test::make_flat_h264(clip, width, height, 2, preset, &log), qPrintable(log));
        v.load(0, test_file("CT_small.dcm"));
        const zv::BitmapPtr shown = v.image(0)->Bitmap();
        QVERIFY(shown);
        const QString text = f.image_forms.ww_wl_text[0];
        const QString patient = global_dicom_var.patient_name;
        v.messages.clear();

        v.load_picture(0, clip);

        QCOMPARE(v.messages.size(), 1);
        QVERIFY2(v.messages[0].startsWith(QStringLiteral("Error Loading file\n")) && v.messages[0].contains(reason),
                 qPrintable(v.messages[0]));
        QCOMPARE(v.image(0)->Bitmap(), shown);
        QCOMPARE(f.image_forms.file_name[0], test_file("CT_small.dcm"));
        QCOMPARE(f.image_forms.ww_wl_text[0], text);
        QCOMPARE(global_dicom_var.patient_name, patient);
        QVERIFY(f.Cine1->SourceFile().isEmpty());
        QVERIFY(!f.cine_playing);
    }

    // A clip cut short plays the frames it holds, the count telling them.
    void a_cut_clip_plays_the_frames_it_holds()
    {
        Viewer v;
        TForm1& f = *v.form;
        QString log;
        const QString whole = v.env->root() + "/whole.avi";
        QVERIFY2(zv_test::make_grey_clip(whole, {"-c:v", "mjpeg", "-q:v", "2"}, 30, zv_test::kClipWidth,
                                         zv_test::kClipHeight, &log),
                 qPrintable(log));
        const QByteArray bytes = zv_test::read_bytes(whole);
        const int frames_at = bytes.indexOf("movi");
        QVERIFY(frames_at > 0);
        const QString cut = v.env->root() + "/cut.avi";
        QVERIFY(zv_test::write_bytes(cut, bytes.left(frames_at + (bytes.size() - frames_at) / 2)));
        v.load_picture(0, cut);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        const int count = f.Cine1->FrameCount();
        QVERIFY2(count >= 10 && count < 30, qPrintable(QString::number(count)));
        QCOMPARE(f.Label15->text(), "/" + QString::number(count));
        f.stop1Click(f.stop1);
        f.VrTrackBar1->setValue(count);  // the last frame it holds
        QTRY_COMPARE(v.image(0)->Bitmap() ? zv_test::middle_grey(*v.image(0)->Bitmap()) / 4 : -1,
                     zv_test::clip_grey(count - 1) / 4);
        f.frwd1->click();
        QCOMPARE(f.Cine1->CurrentFramePosition(), count - 1);
    }

    // A folder import catalogues a clip as a picture; the first page plays
    // it, and so does a click on its thumbnail.
    void a_clip_from_the_catalogue_plays()
    {
        Viewer v;
        TForm1& f = *v.form;
        Tvtools_message message;
        vtools_message = &message;
        const auto forget = qScopeGuard([] { vtools_message = nullptr; });
        patient_records.clear();
        const QString dir = v.env->root() + "/clips";
        QVERIFY(QDir().mkpath(dir));
        QString log;
        const QString clip = dir + "/scan.avi";
        QVERIFY2(zv_test::make_grey_clip(clip, {"-c:v", "mpeg4", "-q:v", "2"}, 30, zv_test::kClipWidth,
                                         zv_test::kClipHeight, &log),
                 qPrintable(log));

        f.Load_Folder(dir);

        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        QCOMPARE(f.ImageEnMView1->count(), 1);
        QCOMPARE(f.image_forms.file_name[0], clip);
        QCOMPARE(f.Cine1->FrameCount(), 30);
        QVERIFY(f.Cine1->IsRunning());
        QVERIFY(f.cine_playing);
        QTRY_VERIFY(v.image(0)->Bitmap() != nullptr);

        v.load(0, test_file("CT_small.dcm"));
        QVERIFY(!f.cine_playing);
        f.thumbnail_under_mouse = 0;
        f.ImageEnMView1Click(f.ImageEnMView1);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        QCOMPARE(f.image_forms.file_name[0], clip);
        QVERIFY(f.Cine1->IsRunning());
        QVERIFY(f.cine_playing);
        QTRY_COMPARE(v.image(0)->ImageWidth(), zv_test::kClipWidth);
        f.Cine1->Pause();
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

    // A picture's pages play at the speed shown and a clip opens at its own
    // rate; either then plays at the speed shown, paced by its own frame
    // rate, whatever DICOM file was read before, or none.
    void sources_play_at_the_speed_shown_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<double>("opens_at");
        QTest::addColumn<int>("interval");
        QTest::newRow("10 fps AVI") << "ten.avi" << 10.0 << 100;
        QTest::newRow("5-page TIFF") << "pages.tif" << 30.0 << 33;
    }
    void sources_play_at_the_speed_shown()
    {
        QFETCH(QString, file);
        QFETCH(double, opens_at);
        QFETCH(int, interval);
        Viewer v;
        TForm1& f = *v.form;
        const double rate_was = global_dicom_var.frame_rate;
        const auto restore = qScopeGuard([rate_was] { global_dicom_var.frame_rate = rate_was; });
        const QString path = v.env->root() + "/" + file;
        if (file.endsWith(".tif")) {
            QVERIFY(zv_test::write_grey_tiff(path, 5));
        } else {
            QString log;
            QVERIFY2(zv_test::run_ffmpeg({"-f", "rawvideo", "-pix_fmt", "gray", "-s", "64x48", "-framerate", "10", "-i",
                                          "-", "-c:v", "mjpeg", path},
                                         zv_test::grey_frames(10), &log),
                     qPrintable(log));
        }
        global_dicom_var.frame_rate = 15.0;  // a DICOM file read before
        f.Set_Cine_Speed(30.0);
        v.load_picture(0, path);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        QVERIFY(f.Cine1->IsRunning());
        QCOMPARE(f.Edit1->text(), QLocale().toString(opens_at, 'f', 2));
        QCOMPARE(f.Cine1->FrameInterval(), interval);
        global_dicom_var.frame_rate = 0.0;  // none read
        f.Set_Cine_Speed(5.0);
        QCOMPARE(f.Cine1->FrameInterval(), 200);
        f.Set_Cine_Speed(20.0);
        QCOMPARE(f.Cine1->FrameInterval(), 50);
        f.Cine1->Pause();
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
        const uint64_t reads_before = zv_test::dicom_reads();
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
        QCOMPARE(zv_test::dicom_reads() - reads_before, uint64_t(1));
        // Nothing of the file stays behind in the main window's data set.
        QVERIFY(!f.Dicom1->IsLoaded());
        // The next file into the viewport: read once too, and the play control
        // lets go of the file before.
        const uint64_t reads_next = zv_test::dicom_reads();
        v.load(0, test_file("CT_small.dcm"));
        QCOMPARE(zv_test::dicom_reads() - reads_next, uint64_t(1));
        QCOMPARE(v.image(0)->ImageWidth(), 128);
    }

    // A DICOMDIR walk holds the main window's data set while it pumps events:
    // a cine loaded meanwhile leaves that data set where it is and still plays.
    void a_cine_loaded_during_a_dicomdir_walk_leaves_the_walk_its_data_set()
    {
        Viewer v;
        TForm1& f = *v.form;
        const zv::DicomDataSet* walked = f.Dicom1.get();
        QVERIFY(f.import_session.begin_dicomdir_walk());
        v.load(0, write_cine30(v.env->root()));
        f.import_session.end_dicomdir_walk();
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
        // Fitted: inside the frames, touching two of their sides, of the true shape.
        auto check_fitted = [&] {
            const QRect r = view();
            const QRect room = zv_test::fit_room(im);
            QVERIFY2(room.contains(r), qPrintable(QStringLiteral("%1 x %2").arg(r.width()).arg(r.height())));
            QVERIFY(std::min(room.width() - r.width(), room.height() - r.height()) <= 1);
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
        f.empty_viewport(0);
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
