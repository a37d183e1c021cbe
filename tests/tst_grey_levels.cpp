// The grey levels a reader of the pictures sees, against references nobody
// here wrote: DCMTK's rendering of the same file with the same window
// (DicomImage::setWindow + getOutputData(8)), pydicom's decoded samples of
// JPEG 2000 files, and the relief of an embossed windowed picture.
#include "dicom/dicom_dataset.h"
#include "tests/dicom_fixtures.h"
#include "tests/grey_dicom_fixture.h"
#include "tests/viewer_test_form.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <QFile>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <vector>

using zv_test::PydicomPixels;
using zv_test::ViewerForm;
using zv_test::pydicom_pixels;

namespace {

QString test_file(const char* name) { return zv_test::pydicom_test_files() + "/" + name; }

// DCMTK's 8-bit rendering of an uncompressed file: with the file's own first
// window when width is 0, else with centre/width in modality units.
QImage dcmtk_rendering(const QString& path, double centre = 0, double width = 0)
{
    DicomImage image(QFile::encodeName(path).constData());
    if (image.getStatus() != EIS_Normal || !image.isMonochrome())
        return {};
    const bool ok = width > 0 ? image.setWindow(centre, width) : image.setWindow(0);
    if (!ok)
        return {};
    const void* data = image.getOutputData(8);
    if (!data)
        return {};
    QImage out(int(image.getWidth()), int(image.getHeight()), QImage::Format_Grayscale8);
    for (int y = 0; y < out.height(); ++y)
        std::memcpy(out.scanLine(y), static_cast<const uint8_t*>(data) + size_t(y) * size_t(out.width()),
                    size_t(out.width()));
    return out;
}

// Empty when every pixel of `shown` is within one grey level of the same
// pixel of `reference` (and the sizes agree); otherwise where it is not.
QString greys_beyond_one_level(const QImage& shown, const QImage& reference)
{
    if (shown.size() != reference.size())
        return QStringLiteral("the picture is %1 x %2, the reference %3 x %4")
            .arg(shown.width()).arg(shown.height()).arg(reference.width()).arg(reference.height());
    int most = 0;
    QPoint at;
    for (int y = 0; y < reference.height(); ++y)
        for (int x = 0; x < reference.width(); ++x) {
            const int diff = std::abs(qGray(shown.pixel(x, y)) - qGray(reference.pixel(x, y)));
            if (diff > most) {
                most = diff;
                at = QPoint(x, y);
            }
        }
    if (most <= 1)
        return {};
    return QStringLiteral("grey %1 where the reference shows %2 at (%3, %4)")
        .arg(qGray(shown.pixel(at))).arg(qGray(reference.pixel(at))).arg(at.x()).arg(at.y());
}

double mean_grey(const QImage& img)
{
    double sum = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            sum += qGray(img.pixel(x, y));
    return sum / (double(img.width()) * img.height());
}

// A CT ramp from -200 to +100 HU (one column a unit) carrying the window
// 40/400; stored unsigned 12-bit through intercept -1024, or signed 16-bit
// as the units themselves.
bool write_ct_ramp(const QString& path, bool is_signed)
{
    zv_test::GreyImageSpec spec;
    spec.columns = 301;
    spec.rows = 3;
    spec.bits_stored = is_signed ? 16 : 12;
    spec.is_signed = is_signed;
    const int intercept = is_signed ? 0 : -1024;
    spec.sample = [intercept](int, int x, int) { return -200 + x - intercept; };
    spec.extra = [intercept](DcmDataset& ds) {
        ds.putAndInsertString(DCM_Modality, "CT");
        ds.putAndInsertString(DCM_RescaleIntercept, QByteArray::number(intercept).constData());
        ds.putAndInsertString(DCM_RescaleSlope, "1");
        ds.putAndInsertString(DCM_WindowCenter, "40");
        ds.putAndInsertString(DCM_WindowWidth, "400");
    };
    return zv_test::write_grey_dicom(path, spec);
}

// pydicom's samples of the lossy JPEG 2000 head CT (693_J2KI.dcm) written
// uncompressed under the same header values (signed, 14 bits stored,
// intercept -1024), so DCMTK, which decodes no JPEG 2000, can render them.
bool write_head_ct_uncompressed(const PydicomPixels& ref, const QString& path)
{
    zv_test::GreyImageSpec spec;
    spec.columns = ref.width;
    spec.rows = ref.height;
    spec.bits_stored = 14;
    spec.is_signed = true;
    spec.sample = [&](int, int x, int y) { return ref.values[size_t(y) * size_t(ref.width) + size_t(x)]; };
    spec.extra = [](DcmDataset& ds) {
        ds.putAndInsertString(DCM_Modality, "CT");
        ds.putAndInsertString(DCM_RescaleIntercept, "-1024");
        ds.putAndInsertString(DCM_RescaleSlope, "1");
    };
    return zv_test::write_grey_dicom(path, spec);
}

}  // namespace

class TestGreyLevels : public QObject {
    Q_OBJECT

private slots:
    // ---- the window: the same greys as DCMTK's rendering, pixel by pixel

    void window_matches_dcmtk_data()
    {
        QTest::addColumn<QString>("file");  // a pydicom file, or a ramp written here
        QTest::addColumn<int>("width");     // 0: the file's own window, as loaded
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("text");  // the window the overlay then tells
        // +100 HU lies inside 40/400 (grey 166): the picture's own top is not white.
        QTest::newRow("CT ramp, unsigned 12-bit, own window") << "ramp-unsigned" << 0 << 0 << "WW/WL: 400/40";
        QTest::newRow("CT ramp, signed 16-bit, own window") << "ramp-signed" << 0 << 0 << "WW/WL: 400/40";
        QTest::newRow("MR_small.dcm, own window") << "MR_small.dcm" << 0 << 0 << "WW/WL: 1600/600";
        QTest::newRow("MR_small.dcm, narrow window") << "MR_small.dcm" << 300 << 1000 << "WW/WL: 300/1000";
        QTest::newRow("CT_small.dcm at 40/400") << "CT_small.dcm" << 400 << 40 << "WW/WL: 400/40";
        QTest::newRow("CT_small.dcm, a window wider than its values")
            << "CT_small.dcm" << 6000 << 500 << "WW/WL: 6000/500";
    }

    void window_matches_dcmtk()
    {
        QFETCH(QString, file);
        QFETCH(int, width);
        QFETCH(int, level);
        QFETCH(QString, text);
        ViewerForm v;
        QString path;
        if (file.startsWith("ramp")) {
            path = v.env->root() + "/" + file + ".dcm";
            QVERIFY(write_ct_ramp(path, file == "ramp-signed"));
        } else {
            if (zv_test::pydicom_test_files().isEmpty())
                QSKIP("pydicom's test files are not installed");
            path = test_file(file.toLatin1().constData());
        }
        TForm1& f = v.f();
        v.load(0, path);
        QVERIFY(v.messages.isEmpty());
        zv::ImageControl* im = v.image(0);
        QVERIFY(im->Bitmap());
        if (width > 0)
            f.Apply_Window_Level(im, width, level, f.image_forms.rescale_intercept[0],
                                 f.image_forms.rescale_slope[0], true, true);
        QCOMPARE(f.image_forms.ww_wl_text[0], text);

        const QImage reference = dcmtk_rendering(path, level, width);
        QVERIFY(!reference.isNull());
        const QImage& shown = im->display_image();
        QCOMPARE(shown.size(), reference.size());
        const QString problem = greys_beyond_one_level(shown, reference);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        if (file.startsWith("ramp")) {
            // -200 HU is black, +100 HU the grey of (100 - 39.5) / 399 + 0.5 of the way.
            QCOMPARE(qGray(shown.pixel(0, 1)), 0);
            QVERIFY(std::abs(qGray(shown.pixel(300, 1)) - 166) <= 1);
        }
        if (file == "MR_small.dcm" && width == 0)
            QVERIFY(std::abs(mean_grey(shown) - mean_grey(reference)) < 0.5);
    }

    // ---- DICOM's window function at any width: what dcm2pnm shows

    // Narrow windows included: the ramp runs over width - 1 from the centre
    // less a half, as DCMTK runs it, so every pixel is within one grey level
    // of dcm2pnm's rendering at the same window. A negative width shows as
    // its positive one (DCMTK takes no width below 1). The JPEG 2000 head
    // CT is compared with DCMTK's rendering of pydicom's samples of it.
    void any_window_matches_dcm2pnm_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("tool_width");  // the width dcm2pnm is given
        QTest::newRow("693_J2KI.dcm at its own window 100/40") << "693_J2KI.dcm" << 100 << 40 << 100;
        QTest::newRow("693_J2KI.dcm at 400/40") << "693_J2KI.dcm" << 400 << 40 << 400;
        QTest::newRow("693_J2KI.dcm at 1000/300") << "693_J2KI.dcm" << 1000 << 300 << 1000;
        QTest::newRow("693_J2KI.dcm, width 3") << "693_J2KI.dcm" << 3 << 30 << 3;
        QTest::newRow("CT_small.dcm at 100/40") << "CT_small.dcm" << 100 << 40 << 100;
        QTest::newRow("CT_small.dcm, width 1") << "CT_small.dcm" << 1 << 40 << 1;
        QTest::newRow("CT_small.dcm, width 2") << "CT_small.dcm" << 2 << 40 << 2;
        QTest::newRow("CT_small.dcm, width 3") << "CT_small.dcm" << 3 << 40 << 3;
        QTest::newRow("CT_small.dcm, width -100") << "CT_small.dcm" << -100 << 40 << 100;
        QTest::newRow("MR_small.dcm at 10/600") << "MR_small.dcm" << 10 << 600 << 10;
        QTest::newRow("MR_small.dcm, width 1") << "MR_small.dcm" << 1 << 600 << 1;
    }

    void any_window_matches_dcm2pnm()
    {
        QFETCH(QString, file);
        QFETCH(int, width);
        QFETCH(int, level);
        QFETCH(int, tool_width);
        if (zv_test::pydicom_test_files().isEmpty())
            QSKIP("pydicom's test files are not installed");
        if (!zv_test::dcm2pnm_available())
            QSKIP("DCMTK's dcm2pnm is not installed");
        ViewerForm v;
        const QString path = test_file(file.toLatin1().constData());
        QString rendered = path;
        if (file == "693_J2KI.dcm") {
            const PydicomPixels ref = pydicom_pixels(path, v.env->root() + "/pixels.i32");
            if (!ref.available)
                QSKIP("/usr/bin/python3 cannot import pydicom, PIL and numpy");
            QVERIFY2(ref.problem.isEmpty(), qPrintable(ref.problem));
            rendered = v.env->root() + "/plain.dcm";
            QVERIFY(write_head_ct_uncompressed(ref, rendered));
        }
        TForm1& f = v.f();
        v.load(0, path);
        QVERIFY(v.messages.isEmpty());
        zv::ImageControl* im = v.image(0);
        f.Apply_Window_Level(im, width, level, f.image_forms.rescale_intercept[0], f.image_forms.rescale_slope[0],
                             true, true);
        const QImage reference = zv_test::dcm2pnm_rendering(rendered, level, tool_width, v.env->root());
        QVERIFY(!reference.isNull());
        const QString problem = greys_beyond_one_level(im->display_image(), reference);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // A picture whose every sample is 0 goes through its window like any
    // other: at 1016/468 sample 0 lies 40 units above the ramp's foot and
    // shows dark grey, not black.
    void all_zero_picture_shows_through_its_window()
    {
        if (!zv_test::dcm2pnm_available())
            QSKIP("DCMTK's dcm2pnm is not installed");
        ViewerForm v;
        const QString path = v.env->root() + "/zeros.dcm";
        zv_test::GreyImageSpec spec;
        spec.columns = 8;
        spec.rows = 6;
        spec.bits_stored = 16;
        spec.extra = [](DcmDataset& ds) {
            ds.putAndInsertString(DCM_Modality, "MR");
            ds.putAndInsertString(DCM_WindowCenter, "468");
            ds.putAndInsertString(DCM_WindowWidth, "1016");
        };
        QVERIFY(zv_test::write_grey_dicom(path, spec));
        v.load(0, path);
        QVERIFY(v.messages.isEmpty());
        QCOMPARE(v.f().image_forms.ww_wl_text[0], QStringLiteral("WW/WL: 1016/468"));
        const QImage reference = zv_test::dcm2pnm_rendering(path, 468, 1016, v.env->root());
        QVERIFY(!reference.isNull());
        QCOMPARE(qGray(reference.pixel(0, 0)), 10);
        const QString problem = greys_beyond_one_level(v.image(0)->display_image(), reference);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // ---- JPEG 2000: the codestream's own precision and signedness

    void j2k_samples_match_pydicom_data()
    {
        QTest::addColumn<QString>("file");
        // Bits Stored 14, a 16-bit signed codestream
        QTest::newRow("693_J2KI.dcm") << "693_J2KI.dcm";
        // an unsigned 13-bit codestream under a signed header
        QTest::newRow("J2K_pixelrep_mismatch.dcm") << "J2K_pixelrep_mismatch.dcm";
        QTest::newRow("JPEG2000.dcm") << "JPEG2000.dcm";
        QTest::newRow("MR_small_jp2klossless.dcm") << "MR_small_jp2klossless.dcm";
    }

    void j2k_samples_match_pydicom()
    {
        QFETCH(QString, file);
        if (zv_test::pydicom_test_files().isEmpty())
            QSKIP("pydicom's test files are not installed");
        zv_test::IsolatedEnv env;
        const QString path = test_file(file.toLatin1().constData());
        const PydicomPixels ref = pydicom_pixels(path, env.root() + "/pixels.i32");
        if (!ref.available)
            QSKIP("/usr/bin/python3 cannot import pydicom, PIL and numpy");
        QVERIFY2(ref.problem.isEmpty(), qPrintable(ref.problem));

        zv::register_codecs();
        zv::DicomDataSet ds;
        QCOMPARE(ds.LoadDS(path), zv::DicomStatus::Success);
        QCOMPARE(ds.FindFirstElement(zv::kTagPixelData), zv::DicomStatus::Success);
        QCOMPARE(ds.GetBitmapValue(0), zv::DicomStatus::Success);
        const zv::Bitmap& b = *ds.Bitmap();
        QCOMPARE(b.width, ref.width);
        QCOMPARE(b.height, ref.height);
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x) {
                const int want = ref.values[size_t(y) * size_t(b.width) + size_t(x)];
                if (b.sample(x, y) != want)
                    QFAIL(qPrintable(QStringLiteral("(%1, %2): %3, pydicom %4").arg(x).arg(y).arg(b.sample(x, y)).arg(want)));
            }
    }

    // The lossy JPEG 2000 head CT shows with its own window (40/100) as a
    // head, not a white square: every pixel has the grey the window gives
    // pydicom's sample there; and at 40/400 it looks as DCMTK shows pydicom's
    // samples written here uncompressed under the same header.
    void j2k_ct_renders_with_its_own_window()
    {
        if (zv_test::pydicom_test_files().isEmpty())
            QSKIP("pydicom's test files are not installed");
        ViewerForm v;
        const QString path = test_file("693_J2KI.dcm");
        const PydicomPixels ref = pydicom_pixels(path, v.env->root() + "/pixels.i32");
        if (!ref.available)
            QSKIP("/usr/bin/python3 cannot import pydicom, PIL and numpy");
        QVERIFY2(ref.problem.isEmpty(), qPrintable(ref.problem));

        v.load(0, path);
        QVERIFY(v.messages.isEmpty());
        TForm1& f = v.f();
        zv::ImageControl* im = v.image(0);
        QCOMPARE(f.image_forms.ww_wl_text[0], QStringLiteral("WW/WL: 100/40"));
        QCOMPARE(im->display_image().size(), QSize(ref.width, ref.height));
        // 100/40 in HU, through intercept -1024.
        for (int y = 0; y < ref.height; ++y)
            for (int x = 0; x < ref.width; ++x) {
                const int sample = ref.values[size_t(y) * size_t(ref.width) + size_t(x)];
                const int want = int(std::lround(zv_test::dicom_window_grey(sample - 1024, 40, 100)));
                const int grey = qGray(im->display_image().pixel(x, y));
                if (std::abs(grey - want) > 1)
                    QFAIL(qPrintable(QStringLiteral("(%1, %2): sample %3 shows %4, the window gives %5")
                                         .arg(x).arg(y).arg(sample).arg(grey).arg(want)));
            }
        // Brain (about 30 HU) at the centre is mid-grey; the corners outside
        // the scan are black; little is white.
        const QImage& shown = im->display_image();
        const int centre = qGray(shown.pixel(256, 256));
        QVERIFY2(centre > 60 && centre < 200, qPrintable(QString::number(centre)));
        QCOMPARE(qGray(shown.pixel(0, 0)), 0);
        int white = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                white += qGray(shown.pixel(x, y)) == 255;
        QVERIFY2(white < shown.width() * shown.height() / 4, qPrintable(QString::number(white)));

        const QString plain = v.env->root() + "/plain.dcm";
        QVERIFY(write_head_ct_uncompressed(ref, plain));
        const QImage reference = dcmtk_rendering(plain, 40, 400);
        QVERIFY(!reference.isNull());
        f.Apply_Window_Level(im, 400, 40, f.image_forms.rescale_intercept[0], f.image_forms.rescale_slope[0], true,
                             true);
        const QString problem = greys_beyond_one_level(im->display_image(), reference);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // ---- emboss on a windowed picture

    void emboss_shows_relief_around_the_windows_middle_grey_data()
    {
        QTest::addColumn<bool>("is_signed");
        QTest::newRow("unsigned 12-bit, intercept -1024") << false;
        QTest::newRow("signed 16-bit") << true;
    }

    void emboss_shows_relief_around_the_windows_middle_grey()
    {
        QFETCH(bool, is_signed);
        ViewerForm v;
        TForm1& f = v.f();
        // A CT slice in HU: air, a disc of brain (40) with a bone ring (700)
        // and a dark spot (-100) inside.
        auto hu = [](int x, int y) {
            const int dx = x - 32, dy = y - 32, r2 = dx * dx + dy * dy;
            if (r2 > 26 * 26)
                return -1000;
            if (r2 > 22 * 22)
                return 700;
            if ((x - 36) * (x - 36) + (y - 28) * (y - 28) < 25)
                return -100;
            return 40;
        };
        const int intercept = is_signed ? 0 : -1024;
        v.put(0, zv_test::grey16(64, 64, is_signed ? 16 : 12, is_signed,
                                 [&](int x, int y) { return hu(x, y) - intercept; }),
              intercept, 1.0);
        zv::ImageControl* im = v.image(0);
        f.Apply_Window_Level(im, 400, 40, intercept, 1.0, true, true);
        QCOMPARE(qGray(im->display_image().pixel(32, 32)), 128);  // 40 HU: the window's middle

        f.Emboss_ActExecute(nullptr);
        const QImage& shown = im->display_image();
        // Where nothing changes (inside the brain, out in the air) the relief
        // is flat: the window's middle grey.
        QVERIFY(std::abs(qGray(shown.pixel(32, 40)) - 128) <= 1);
        QVERIFY(std::abs(qGray(shown.pixel(2, 2)) - 128) <= 1);
        // The edges stand out both ways, and little is white.
        int dark = 0, light = 0, white = 0, mid = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const int g = qGray(shown.pixel(x, y));
                dark += g < 100;
                light += g > 156;
                white += g == 255;
                mid += std::abs(g - 128) <= 1;
            }
        QVERIFY2(dark >= 20 && light >= 20, qPrintable(QStringLiteral("%1 dark, %2 light").arg(dark).arg(light)));
        QVERIFY2(white < 64 * 64 / 10, qPrintable(QString::number(white)));
        QVERIFY2(mid > 64 * 64 / 2, qPrintable(QString::number(mid)));
        // The picture keeps the window it was shown with.
        QCOMPARE(f.image_forms.ww_wl_text[0], QStringLiteral("WW/WL: 400/40"));
    }
};

QTEST_MAIN(TestGreyLevels)
#include "tst_grey_levels.moc"
