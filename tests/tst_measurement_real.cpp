// Measuring real files in the viewports: CT numbers, region means and
// distances against the file's own values read independently with DCMTK,
// whatever was loaded into another viewport since; and the calibration
// dialogue through the main window's message and input boxes.
#include "app/global.h"
#include "app/tform1.h"
#include "imaging/view_geometry.h"
#include "tests/drawing_object_fixtures.h"
#include "tests/grey_dicom_fixture.h"
#include "tests/test_support.h"
#include "tests/viewer_test_form.h"
#include "viewer/operation_codes.h"
#include "widgets/dialog_seam.h"
#include "widgets/image_control.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dcmtk/dcmimgle/diutils.h>
#include <dcmtk/dcmimgle/dipixel.h>

#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QLocale>
#include <QMessageBox>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <vector>

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

using Viewer = zv_test::ViewerForm;
using zv_test::object_of;

QString ct_small() { return zv_test::pydicom_test_files() + "/CT_small.dcm"; }

// What the file itself says, read with DCMTK: spacing, rescale and the
// stored samples (before any rescale) of frame 0.
struct FileValues {
    double row_spacing = 0.0;
    double col_spacing = 0.0;
    double slope = 1.0;
    double intercept = 0.0;
    int columns = 0;
    int rows = 0;
    std::vector<double> stored;

    double hu(int x, int y) const { return stored[size_t(y) * size_t(columns) + size_t(x)] * slope + intercept; }
};

std::optional<FileValues> read_file_values(const QString& path)
{
    DcmFileFormat ff;
    if (ff.loadFile(QFile::encodeName(path).constData()).bad())
        return std::nullopt;
    DcmDataset* ds = ff.getDataset();
    FileValues v;
    if (ds->findAndGetFloat64(DCM_PixelSpacing, v.row_spacing, 0).bad() ||
        ds->findAndGetFloat64(DCM_PixelSpacing, v.col_spacing, 1).bad())
        return std::nullopt;
    ds->findAndGetFloat64(DCM_RescaleSlope, v.slope);
    ds->findAndGetFloat64(DCM_RescaleIntercept, v.intercept);
    DicomImage di(ds, ds->getOriginalXfer(), CIF_IgnoreModalityTransformation, 0, 1);
    const DiPixel* px = di.getStatus() == EIS_Normal ? di.getInterData() : nullptr;
    if (!px)
        return std::nullopt;
    v.columns = int(di.getWidth());
    v.rows = int(di.getHeight());
    const size_t n = size_t(v.columns) * size_t(v.rows);
    v.stored.resize(n);
    const void* d = px->getData();
    for (size_t i = 0; i < n; ++i) {
        switch (px->getRepresentation()) {
        case EPR_Uint8: v.stored[i] = static_cast<const Uint8*>(d)[i]; break;
        case EPR_Sint8: v.stored[i] = static_cast<const Sint8*>(d)[i]; break;
        case EPR_Uint16: v.stored[i] = static_cast<const Uint16*>(d)[i]; break;
        case EPR_Sint16: v.stored[i] = static_cast<const Sint16*>(d)[i]; break;
        case EPR_Uint32: v.stored[i] = static_cast<const Uint32*>(d)[i]; break;
        case EPR_Sint32: v.stored[i] = static_cast<const Sint32*>(d)[i]; break;
        }
    }
    return v;
}

// The mean CT number over the pixels of the ellipse inscribed in the box from
// (x1, y1) to (x2, y2): centre at the box's middle rounded to a pixel (halves
// to even), a pixel inside when its normalised radius squared is below 1.001.
int reference_region_mean(const FileValues& f, int x1, int y1, int x2, int y2)
{
    const double a = (x2 - x1) / 2.0;
    const double b = (y2 - y1) / 2.0;
    const double cx = std::nearbyint(x1 + a);  // the default rounding mode: halves to even
    const double cy = std::nearbyint(y1 + b);
    double sum = 0.0;
    int count = 0;
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
        for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) {
            const double r = std::pow((x - cx) / a, 2) + std::pow((y - cy) / b, 2);
            if (r < 1.001) {
                sum += f.hu(x, y);
                ++count;
            }
        }
    return int(std::nearbyint(sum / count));
}

QString mm_text(double d)
{
    return QString::number(d, 'f', 2).replace('.', QLocale().decimalPoint()) + QStringLiteral(" mm");
}

// Answers the form's questions: Yes or No to message boxes with buttons,
// a text or Cancel to the input box; records what was asked.
struct Answers {
    bool yes = true;
    std::optional<QString> input;  // none: Cancel
    QStringList questions;
    QStringList messages;
    QStringList prompts;

    void install()
    {
        zv::DialogSeam::set_modal_hook([this](QDialog& d) {
            if (auto* in = qobject_cast<QInputDialog*>(&d)) {
                prompts << in->windowTitle() + "|" + in->labelText() + "|" + in->textValue();
                if (!input)
                    return int(QDialog::Rejected);
                in->setTextValue(*input);
                return int(QDialog::Accepted);
            }
            if (auto* box = qobject_cast<QMessageBox*>(&d)) {
                if (box->standardButtons() & QMessageBox::Yes) {
                    questions << box->text();
                    return int(yes ? QMessageBox::Yes : QMessageBox::No);
                }
                messages << box->text();
            }
            return int(QMessageBox::Ok);
        });
    }
};

QString write_picture(const QString& folder, int w, int h)
{
    const QString path = folder + "/photo.png";
    QImage pic(w, h, QImage::Format_RGB32);
    pic.fill(QColor(120, 80, 40));
    return pic.save(path) ? path : QString();
}

}  // namespace

class TestMeasurementReal : public QObject {
    Q_OBJECT

private:
    // CT numbers at many pixels, a region mean, a distance, its text and the
    // spacing check of viewport n, against the file's values.
    void check_against_file(TForm1& f, zv::ImageControl* image, const FileValues& ref)
    {
        for (int y = 0; y < ref.rows; y += 7)
            for (int x = 0; x < ref.columns; x += 5)
                QCOMPARE(f.Pixel_To_CT_Number(image, x, y), zv::round_half_even(ref.hu(x, y)));
        const int x1 = ref.columns / 4, y1 = ref.rows / 3, x2 = ref.columns * 3 / 4 - 1, y2 = ref.rows / 2 + 3;
        const int mean = reference_region_mean(ref, x1, y1, x2, y2);
        QCOMPARE(f.Mean_CT_In_Ellipse(image, x1, y1, x2, y2), mean);
        TDrawing_Objects region = object_of(zv::tool::kRegionCtNumber, QPoint(x1, y1), QPoint(x2, y2));
        f.measurement_texts(image, region);
        QCOMPARE(region.text + region.suffix, QString::number(mean) + " HU");

        const double d = std::hypot(90 * ref.col_spacing, 60 * ref.row_spacing);
        QVERIFY(std::fabs(f.Measure_Distance(image, 10, 20, 100, 80) - d) < 1e-9);
        TDrawing_Objects line = object_of(zv::tool::kDistance, QPoint(10, 20), QPoint(100, 80));
        f.measurement_texts(image, line);
        QCOMPARE(line.text, mm_text(d));
        QVERIFY(f.Has_Pixel_Spacing(image));
    }

private slots:
    void ct_small_matches_the_file()
    {
        Viewer v;
        TForm1& f = v.f();
        const auto ref = read_file_values(ct_small());
        QVERIFY(ref);
        v.load(0, ct_small());
        QVERIFY(v.image(0)->Bitmap());
        check_against_file(f, v.image(0), *ref);
        if (QTest::currentTestFailed())
            return;
        // Neither zoom nor pan changes a value: points are the picture's.
        f.Set_Zoom(v.image(0), 237, true);
        f.Set_Pan_Offset(v.image(0), -41, 17);
        check_against_file(f, v.image(0), *ref);
    }

    // The CT number a text shows and the grey the screen shows come from the
    // same sample: under a wide window every pixel's grey is the one its CT
    // number gives. A JPEG 2000 file whose header says fewer bits than its
    // codestream holds is the case where a header-led reading went wrong.
    void ct_number_and_window_agree_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("header_bits");  // rewritten Bits Stored, or 0
        QTest::addColumn<bool>("monochrome1");
        QTest::newRow("JPEG 2000 CT as stored") << "693_J2KI.dcm" << 0 << false;
        QTest::newRow("JPEG 2000 CT, header Bits Stored 12") << "693_J2KI.dcm" << 12 << false;
        QTest::newRow("signed 16-bit CT") << "CT_small.dcm" << 0 << false;
        QTest::newRow("MONOCHROME1") << "" << 0 << true;
    }
    void ct_number_and_window_agree()
    {
        QFETCH(QString, file);
        QFETCH(int, header_bits);
        QFETCH(bool, monochrome1);
        Viewer v;
        TForm1& f = v.f();
        QString path = v.env->root() + "/image.dcm";
        if (monochrome1) {
            zv_test::GreyImageSpec spec;
            spec.rows = 40;
            spec.columns = 50;
            spec.bits_stored = 12;
            spec.photometric = QStringLiteral("MONOCHROME1");
            spec.sample = [](int, int x, int y) { return (x * 83 + y * 29) % 4096; };
            spec.extra = [](DcmDataset& ds) {
                ds.putAndInsertString(DCM_RescaleIntercept, "-1024");
                ds.putAndInsertString(DCM_RescaleSlope, "1");
            };
            QVERIFY(zv_test::write_grey_dicom(path, spec));
        } else if (header_bits) {
            DcmFileFormat ff;
            const QString source = zv_test::pydicom_test_files() + "/" + file;
            QVERIFY(ff.loadFile(QFile::encodeName(source).constData()).good());
            QVERIFY(ff.getDataset()->putAndInsertUint16(DCM_BitsStored, Uint16(header_bits)).good());
            QVERIFY(ff.getDataset()->putAndInsertUint16(DCM_HighBit, Uint16(header_bits - 1)).good());
            QVERIFY(ff.saveFile(QFile::encodeName(path).constData(), ff.getDataset()->getOriginalXfer()).good());
        } else {
            path = zv_test::pydicom_test_files() + "/" + file;
        }
        v.load(0, path);
        zv::ImageControl* image = v.image(0);
        QVERIFY(image->Bitmap());
        constexpr int kWidth = 16384, kLevel = 0;
        f.Apply_Window_Level(image, kWidth, kLevel, f.image_forms.rescale_intercept[0], f.image_forms.rescale_slope[0],
                             true, false);
        const QImage shown = image->display_image();
        QCOMPARE(shown.size(), QSize(image->Bitmap()->width, image->Bitmap()->height));
        int differing = 0;
        QString first;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const int hu = f.Pixel_To_CT_Number(image, x, y);
                const double t = std::clamp((hu - (kLevel - kWidth / 2.0)) / kWidth, 0.0, 1.0);
                const int expected = int(std::lround((monochrome1 ? 1.0 - t : t) * 255.0));
                const int grey = qGray(shown.pixel(x, y));
                if (std::abs(grey - expected) > 1) {
                    if (!differing)
                        first = QString("(%1, %2): %3 HU, grey %4, expected %5").arg(x).arg(y).arg(hu).arg(grey).arg(expected);
                    ++differing;
                }
            }
        }
        QVERIFY2(differing == 0, qPrintable(QString("%1 pixels differ, first %2").arg(differing).arg(first)));
    }

    // A CT in viewport 0 measured after a picture was loaded into viewport 1
    // still reads millimetres and Hounsfield units.
    void ct_after_a_picture_in_another_viewport()
    {
        Viewer v;
        TForm1& f = v.f();
        f.View_Four_Images_Act->Execute();
        const auto ref = read_file_values(ct_small());
        QVERIFY(ref);
        v.load(0, ct_small());
        const QString picture = write_picture(v.env->root(), 40, 30);
        QVERIFY(!picture.isEmpty());
        v.load_picture(1, picture);
        QVERIFY(v.image(1)->Bitmap());
        QCOMPARE(global_dicom_var.pixel_spacing_row, 1.0);  // the picture was read last
        QCOMPARE(global_dicom_var.rescale_intercept, 0.0);
        check_against_file(f, v.image(0), *ref);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!f.Has_Pixel_Spacing(v.image(1)));
        QCOMPARE(f.Pixel_To_CT_Number(v.image(1), 5, 5), 0);

        // The distance tool on the CT asks nothing: its own spacing counts.
        Answers answers;
        answers.install();
        f.Activate_Viewport(0);
        f.DistanceExecute(&f);
        QVERIFY(answers.questions.isEmpty());
        QCOMPARE(f.tool_mode, zv::tool::kDistance);
    }

    // A written signed 12-bit image with rows 0.4 mm and columns 0.8 mm apart
    // and a rescale of 0.5 and -1024.5.
    void anisotropic_signed_with_a_real_slope()
    {
        Viewer v;
        TForm1& f = v.f();
        const QString path = v.env->root() + "/ct12.dcm";
        zv_test::GreyImageSpec spec;
        spec.rows = 96;
        spec.columns = 120;
        spec.bits_stored = 12;
        spec.is_signed = true;
        spec.sample = [](int, int x, int y) { return ((x * 37 + y * 101) % 4096) - 2048; };
        spec.extra = [](DcmDataset& ds) {
            ds.putAndInsertString(DCM_PixelSpacing, "0.4\\0.8");
            ds.putAndInsertString(DCM_RescaleSlope, "0.5");
            ds.putAndInsertString(DCM_RescaleIntercept, "-1024.5");
            ds.putAndInsertString(DCM_Modality, "CT");
        };
        QVERIFY(zv_test::write_grey_dicom(path, spec));
        const auto ref = read_file_values(path);
        QVERIFY(ref);
        QCOMPARE(ref->row_spacing, 0.4);
        QCOMPARE(ref->slope, 0.5);
        v.load(0, path);
        zv::ImageControl* image = v.image(0);
        QVERIFY(image->Bitmap());
        check_against_file(f, image, *ref);
        if (QTest::currentTestFailed())
            return;
        // Some pixel whose CT number is not the intercept (a slope cut to 0 would give it).
        QVERIFY(f.Pixel_To_CT_Number(image, 3, 2) != -1024);

        // Horizontal steps go by the column spacing, vertical ones by the row spacing.
        QCOMPARE(f.Measure_Distance(image, 0, 0, 10, 0), 8.0);
        QCOMPARE(f.Measure_Distance(image, 0, 0, 0, 10), 4.0);
        // After a quarter turn the picture's rows run across the screen.
        f.Rotate_Viewport(image, 90);
        QVERIFY(std::fabs(f.Measure_Distance(image, 0, 0, 10, 0) - 4.0) < 1e-12);
        QVERIFY(std::fabs(f.Measure_Distance(image, 0, 0, 0, 10) - 8.0) < 1e-12);
    }

    // The measuring tools on a picture without spacing offer a calibration first.
    void picture_asks_for_calibration_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("tool");
        QTest::newRow("Yes: the calibration tool") << true << zv::tool::kCalibration;
        QTest::newRow("No: nothing") << false << zv::tool::kNone;
    }
    void picture_asks_for_calibration()
    {
        QFETCH(bool, yes);
        QFETCH(int, tool);
        Viewer v;
        TForm1& f = v.f();
        // A large picture, shown below 150 %; a small one is offered the same (calibrates_at_any_zoom).
        v.load_picture(0, write_picture(v.env->root(), 1600, 1200));
        QVERIFY(v.image(0)->PaintZoomFactor() <= 150);
        QVERIFY(!f.Has_Pixel_Spacing(v.image(0)));
        Answers answers;
        answers.yes = yes;
        answers.install();
        for (zv::Action* a : {f.Distance, f.Recatngle, f.Ellipsoid}) {
            f.tool_mode = zv::tool::kNone;
            answers.questions.clear();
            a->Execute();
            QCOMPARE(answers.questions, QStringList{"This image is not calibrated. Calibrate it now? "});
            QCOMPARE(f.tool_mode, tool);
        }
        QCOMPARE(answers.messages, QStringList{});
    }

    // A calibration line is measured in picture pixels, so it is drawn at any
    // zoom: the question's Yes gives the tool, and a drag calibrates.
    void calibrates_at_any_zoom_data()
    {
        QTest::addColumn<int>("zoom");  // 0: fitted
        QTest::newRow("small picture fitted") << 0;
        QTest::newRow("just over 150 %") << 151;
        QTest::newRow("150 %") << 150;
        QTest::newRow("actual size") << 100;
    }
    void calibrates_at_any_zoom()
    {
        QFETCH(int, zoom);
        Viewer v;
        TForm1& f = v.f();
        v.load_picture(0, write_picture(v.env->root(), 120, 100));
        zv::ImageControl* image = v.image(0);
        if (zoom == 0) {
            f.Fit_Image_To_Viewport(image);
            QVERIFY(image->PaintZoomFactor() > 150);
        } else {
            f.Set_Zoom(image, zoom, true);
        }
        Answers answers;
        answers.input = QStringLiteral("50");
        answers.install();

        f.Distance->Execute();
        QCOMPARE(answers.questions, QStringList{"This image is not calibrated. Calibrate it now? "});
        QCOMPARE(f.tool_mode, zv::tool::kCalibration);
        zv_test::drag_via_middle(image, image->BitmapToClient(QPoint(10, 40)), image->BitmapToClient(QPoint(90, 40)));

        QCOMPARE(answers.messages, QStringList{});
        QCOMPARE(answers.prompts, QStringList{"Calibrate Image|Please Enter Calibration Value In Millimeters (mm)|10"});
        QCOMPARE(f.drawing_objects[0].size(), 1);
        const TDrawing_Objects& line = f.drawing_objects[0][0];
        QCOMPARE(line.kind, zv::tool::kCalibration);
        QCOMPARE(line.text + line.suffix, QStringLiteral("Calibration Line: 50 mm"));
        QVERIFY(f.image_forms.calibrated[0] != 0);
        QCOMPARE(f.image_forms.calibration_value[0], 50.0);
        QCOMPARE(f.image_forms.calibration_measured[0], double(std::abs(line.x2 - line.x1)));
        QCOMPARE(f.tool_mode, zv::tool::kDistance);
    }

    // The calibration tool's release: what is asked, what the viewport and its
    // list keep.
    void calibration_release_data()
    {
        QTest::addColumn<int>("length");  // of the line, bitmap pixels
        QTest::addColumn<bool>("grabbed");
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<bool>("finish");  // the object finish goes on
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("measured");
        QTest::addColumn<int>("objects");  // left in the list
        QTest::addColumn<QString>("text");

        const QStringList none;
        QTest::newRow("50 for 200 px") << 200 << false << std::optional<QString>("50") << true << true << none << 50.0
                                       << 200.0 << 2 << "Calibration Line: 50 mm";
        // Cancel used to calibrate with the default 10.
        QTest::newRow("cancelled: nothing changes") << 200 << false << std::optional<QString>() << true << true << none
                                                    << 1.0 << 1.0 << 1 << "";
        QTest::newRow("invalid: the line stays without text")
            << 200 << false << std::optional<QString>("ten") << false << true
            << QStringList{"Invalid Calibration value!"} << 1.0 << 1.0 << 2 << "";
        QTest::newRow("no length: refused before asking")
            << 0 << false << std::optional<QString>("50") << true << false
            << QStringList{QStringLiteral("The calibration line has no length. Drag the line along a distance of known "
                                          "length.")}
            << 1.0 << 1.0 << 1 << "";
        // A calibration line grabbed again is moved without a question.
        QTest::newRow("grabbed: asks nothing") << 200 << true << std::optional<QString>("50") << true << false << none
                                               << 1.0 << 1.0 << 2 << "";
    }
    void calibration_release()
    {
        QFETCH(int, length);
        QFETCH(bool, grabbed);
        QFETCH(std::optional<QString>, answer);
        QFETCH(bool, finish);
        QFETCH(bool, asked);
        QFETCH(QStringList, messages);
        QFETCH(double, value);
        QFETCH(double, measured);
        QFETCH(int, objects);
        QFETCH(QString, text);
        Viewer v;
        TForm1& f = v.f();
        v.load_picture(0, write_picture(v.env->root(), 300, 200));
        zv::ImageControl* image = v.image(0);
        Answers answers;
        answers.input = answer;
        answers.install();
        f.drawing_objects[0].append(object_of(zv::tool::kLine, QPoint(5, 5), QPoint(50, 50)));
        TDrawing_Objects line = object_of(zv::tool::kCalibration, QPoint(20, 30), QPoint(20 + length, 30));
        line.moving = grabbed ? 1 : 0;
        f.drawing_objects[0].append(line);
        f.object_under_edit = 1;
        f.tool_mode = zv::tool::kCalibration;

        QCOMPARE(f.calibration_release(image, 1), finish);
        QCOMPARE(answers.prompts,
                 asked ? QStringList{"Calibrate Image|Please Enter Calibration Value In Millimeters (mm)|10"}
                       : QStringList{});
        QCOMPARE(answers.messages, messages);
        QCOMPARE(f.image_forms.calibration_value[0], value);
        QCOMPARE(f.image_forms.calibration_measured[0], measured);
        QCOMPARE(f.image_forms.calibrated[0] != 0, value != 1.0);
        QCOMPARE(f.drawing_objects[0].size(), objects);
        if (objects == 2)
            QCOMPARE(f.drawing_objects[0][1].text + f.drawing_objects[0][1].suffix, text);
        if (value != 1.0) {
            // The distance tool follows, and a line half as long reads half the length.
            QCOMPARE(f.tool_mode, zv::tool::kDistance);
            TDrawing_Objects half = object_of(zv::tool::kDistance, QPoint(0, 0), QPoint(0, length / 2));
            f.measurement_texts(image, half);
            QCOMPARE(half.text, mm_text(value / 2));
        }
    }

    // The two clearing actions work on the active viewport's list only.
    void clearing_actions_address_the_active_viewport()
    {
        Viewer v;
        TForm1& f = v.f();
        f.View_Four_Images_Act->Execute();
        v.load(0, ct_small());
        v.load(1, ct_small());
        for (int n : {0, 1}) {
            f.drawing_objects[n] = {object_of(zv::tool::kDistance, QPoint(1, 1), QPoint(9, 9)),
                                    object_of(zv::tool::kLine, QPoint(2, 2), QPoint(4, 4)),
                                    object_of(zv::tool::kRegionCtNumber, QPoint(3, 3), QPoint(8, 8))};
            f.drawing_objects[n][0].selected = f.drawing_objects[n][2].selected = 1;
        }
        f.Activate_Viewport(1);
        f.Clear_Selected_Measurements->Execute();
        QCOMPARE(f.drawing_objects[1].size(), 1);
        QCOMPARE(f.drawing_objects[1][0].kind, zv::tool::kLine);
        QCOMPARE(f.drawing_objects[0].size(), 3);
        f.Clear_All_Measurements->Execute();
        QVERIFY(f.drawing_objects[1].isEmpty());
        QCOMPARE(f.drawing_objects[0].size(), 3);
    }

    // Inch mode on a CT: the length is asked in inches, kept in millimetres and
    // shown in inches, once.
    void calibration_in_inches_on_a_ct()
    {
        Viewer v;
        TForm1& f = v.f();
        v.load(0, ct_small());
        const auto ref = read_file_values(ct_small());
        QVERIFY(ref);
        measure_unit = 1;
        Answers answers;
        answers.input = QStringLiteral("2");
        answers.install();
        zv::ImageControl* image = v.image(0);
        f.drawing_objects[0].append(object_of(zv::tool::kCalibration, QPoint(10, 10), QPoint(110, 10)));
        QVERIFY(f.calibration_release(image, 0));
        QCOMPARE(answers.prompts, QStringList{"Calibrate Image|Please Enter Calibration Value In Inch \" |10"});
        QCOMPARE(f.image_forms.calibration_value[0], 2 * 25.4);
        QVERIFY(std::fabs(f.image_forms.calibration_measured[0] - 100 * ref->col_spacing) < 1e-9);
        QCOMPARE(f.drawing_objects[0][0].text + f.drawing_objects[0][0].suffix,
                 QStringLiteral("Calibration Line: 2 \""));
        TDrawing_Objects same = object_of(zv::tool::kDistance, QPoint(20, 40), QPoint(120, 40));
        f.measurement_texts(image, same);
        QCOMPARE(same.text, QStringLiteral("2.000 \""));
        measure_unit = 0;
        f.measurement_texts(image, same);
        QCOMPARE(same.text, mm_text(50.8));
    }
};

QTEST_MAIN(TestMeasurementReal)
#include "tst_measurement_real.moc"
