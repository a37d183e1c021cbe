// The mouse on real viewports of the main window: Qt's mouse events on the
// image controls reach the mouse engine, and what it does shows where a
// radiologist looks: the window of a written CT against DCMTK's rendering,
// the picture pixel under a drawn line's points at 200 % and after a pan, the
// pan and the brightness/contrast of several selected viewports, the menus,
// deleting and clearing objects.
#include "tests/bitmap_fixtures.h"
#include "tests/dicom_fixtures.h"
#include "tests/grey_dicom_fixture.h"
#include "tests/viewer_test_form.h"
#include "viewer/operation_codes.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdatset.h>

#include <QColorDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QtTest>

using zv_test::ViewerForm;
using zv_test::coordinate_picture;
using zv_test::drag;
namespace tool = zv::tool;

namespace {

// The picture pixel the screen shows at a client point of the viewport.
QPoint pixel_shown_at(zv::ImageControl* im, QPoint client)
{
    return zv_test::pixel_shown(im->grab().toImage(), client);
}

// A grey picture file: 16 bits a sample (1000 .. 5095) or 8 (0 .. 126).
QString write_grey_png(const QString& path, bool sixteen_bits)
{
    QImage png(64, 64, sixteen_bits ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            if (sixteen_bits)
                reinterpret_cast<quint16*>(png.scanLine(y))[x] = quint16(1000 + y * 64 + x);
            else
                png.scanLine(y)[x] = uchar(x + y);
        }
    return png.save(path, "PNG") ? path : QString();
}

// One of the pictures a right drag treats its own way, loaded into viewport n.
enum class Kind { grey16_png, grey8_png, ct12_dicom, rgb_dicom };

bool load_kind(ViewerForm& v, int n, Kind kind)
{
    const QString root = v.env->root() + "/" + QString::number(n);
    switch (kind) {
    case Kind::grey16_png:
    case Kind::grey8_png: {
        const QString path = write_grey_png(root + ".png", kind == Kind::grey16_png);
        if (path.isEmpty())
            return false;
        v.load_picture(n, path);
        break;
    }
    case Kind::ct12_dicom: {
        const QString path = zv_test::write_ramp_ct(root + ".dcm");
        if (path.isEmpty())
            return false;
        v.load(n, path);
        break;
    }
    case Kind::rgb_dicom:
        v.load(n, zv_test::pydicom_test_files() + "/SC_rgb_rle.dcm");
        break;
    }
    return v.messages.isEmpty() && v.image(n)->Bitmap() != nullptr;
}

// The overlay text that tells viewport n's window, or its brightness and contrast.
QString window_text(const TForm1& f, int n)
{
    return QStringLiteral("WW/WL: %1/%2").arg(f.image_forms.ww[size_t(n)]).arg(f.image_forms.wl[size_t(n)]);
}
QString look_text(const TForm1& f, int n)
{
    return QStringLiteral("B/C: %1/%2").arg(f.image_forms.brightness[size_t(n)]).arg(f.image_forms.contrast[size_t(n)]);
}

}  // namespace

class TestViewportMouse : public QObject {
    Q_OBJECT

    QList<QMenu*> menus_;

private slots:
    void init()
    {
        menus_.clear();
        zv::DialogSeam::set_menu_hook([this](QMenu& menu, const QPoint&) -> QAction* {
            menus_ << &menu;
            return nullptr;
        });
    }

    // A right drag on a 12-bit CT: 10 px right and 6 px up widen the window
    // by 50 and raise the level by 30 (modality units), and the picture shows
    // as DCMTK renders the file at that window.
    void window_drag_on_a_written_ct()
    {
        ViewerForm v;
        TForm1& f = v.f();
        const QString path = zv_test::write_ramp_ct(v.env->root() + "/ct.dcm");
        QVERIFY(!path.isEmpty());
        v.load(0, path);
        zv::ImageControl* im = v.image(0);
        QTRY_VERIFY(im->Bitmap() != nullptr);
        QCOMPARE(f.image_forms.ww[0], 400);
        QCOMPARE(f.image_forms.wl[0], 40);

        const QPoint start = im->rect().center();
        drag(im, Qt::RightButton, start, {QPoint(4, -2), QPoint(6, -4)});
        QCOMPARE(f.tool_mode, tool::kWindowLevel);
        QCOMPARE(f.image_forms.ww[0], 450);
        QCOMPARE(f.image_forms.wl[0], 70);
        QCOMPARE(f.image_forms.ww_wl_text[0], QStringLiteral("WW/WL: 450/70"));
        QVERIFY(menus_.isEmpty());  // the drag moved too far for the image menu

        const QVector<int> reference = zv_test::dcmtk_frame_greys(path, 0, 70, 450);
        QVERIFY(!reference.isEmpty());
        const int difference =
            zv_test::largest_grey_difference(zv_test::greys_of(im->display_image()), reference);
        QVERIFY2(difference >= 0 && difference <= 1, qPrintable(QString::number(difference)));
    }

    // A right click that does not move opens the image menu; a right press on
    // a drawing object first opens the colour menu.
    void right_click_menus()
    {
        ViewerForm v;
        TForm1& f = v.f();
        const QString path = zv_test::write_ramp_ct(v.env->root() + "/ct.dcm");
        v.load(0, path);
        zv::ImageControl* im = v.image(0);
        QTRY_VERIFY(im->Bitmap() != nullptr);
        const QPoint p = im->rect().center();
        QTest::mouseClick(im, Qt::RightButton, Qt::NoModifier, p);
        QCOMPARE(menus_, QList<QMenu*>{f.AdvPopupMenu2});
        QCOMPARE(f.tool_mode, tool::kWindowLevel);

        menus_.clear();
        f.Apply_Viewport_Operation(tool::kLine);
        drag(im, Qt::LeftButton, p, {QPoint(30, 0)});
        QCOMPARE(f.drawing_objects[0].size(), 1);
        QTest::mouseClick(im, Qt::RightButton, Qt::NoModifier, p);
        QCOMPARE(menus_, (QList<QMenu*>{f.PopupMenu1, f.AdvPopupMenu2}));
        QCOMPARE(f.drawing_objects[0].size(), 1);
    }

    // A line drawn at 200 % with the view panned has, as its points, the
    // picture pixels under the pointer; panned again, the pixels at the
    // line's points on the screen are still those.
    void a_line_at_200_percent_and_pan()
    {
        ViewerForm v;
        TForm1& f = v.f();
        v.put(0, coordinate_picture(200, 200));
        zv::ImageControl* im = v.image(0);
        f.Set_Zoom(im, 200, false);
        f.Set_Pan_Offset(im, -30, -20);
        im->SetPaintScaling(zv::psNormal);
        const QPoint a(70, 60), b(111, 101);
        const QPoint under_a = pixel_shown_at(im, a), under_b = pixel_shown_at(im, b);
        QCOMPARE(under_a, QPoint(50, 40));

        f.Apply_Viewport_Operation(tool::kLine);
        drag(im, Qt::LeftButton, a, {QPoint(20, 20), b - a - QPoint(20, 20)});
        QCOMPARE(f.drawing_objects[0].size(), 1);
        const TDrawing_Objects line = f.drawing_objects[0][0];
        QCOMPARE(QPoint(line.x1, line.y1), under_a);
        QCOMPARE(QPoint(line.x2, line.y2), under_b);

        // The picture alone, without the line drawn over it.
        f.drawing_objects[0].clear();
        f.Set_Pan_Offset(im, -10, 5);
        f.Set_Zoom(im, 300, false);
        im->SetPaintScaling(zv::psNormal);
        const zv::ViewTransform view = im->view_transform();
        QCOMPARE(pixel_shown_at(im, view.bitmap_to_client(QPoint(line.x1, line.y1))), under_a);
        QCOMPARE(pixel_shown_at(im, view.bitmap_to_client(QPoint(line.x2, line.y2))), under_b);
    }

    // A pan drag on one of four selected viewports moves all four to the
    // same offsets, under the hand cursor; the release gives the arrow back.
    void pan_over_four_selected_viewports()
    {
        ViewerForm v;
        TForm1& f = v.f();
        f.View_Four_Images_ActExecute(nullptr);
        for (int n = 0; n < 4; ++n)
            v.put(n, coordinate_picture(150, 120));
        f.Select_Viewport_Frames(-1);
        zv::ImageControl* im = v.image(2);
        const QPoint origin(im->ViewLeft(), im->ViewTop());
        const QPoint p = im->rect().center();
        QTest::mousePress(im, Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseMove(im, p + QPoint(4, -1));
        QTest::mouseMove(im, p + QPoint(7, -4));
        QVERIFY(QGuiApplication::overrideCursor() != nullptr);
        QVERIFY(*QGuiApplication::overrideCursor() == f.screen_cursor(24));
        QTest::mouseRelease(im, Qt::LeftButton, Qt::NoModifier, p + QPoint(7, -4));
        QCOMPARE(f.tool_mode, tool::kPan);
        for (int n = 0; n < 4; ++n) {
            QCOMPARE(v.image(n)->ViewLeft(), origin.x() + 7);
            QCOMPARE(v.image(n)->ViewTop(), origin.y() - 4);
        }
        QCOMPARE(f.pan_delta_x, 3);
        QCOMPARE(f.pan_delta_y, -3);
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    }

    // Brightness and contrast, and gamma, dragged over several selected
    // viewports: each one keeps the values it shows, so its text is true and
    // a later drag on another viewport goes on from there.
    void brightness_contrast_and_gamma_over_selected_viewports()
    {
        ViewerForm v;
        TForm1& f = v.f();
        f.View_Four_Images_ActExecute(nullptr);
        for (int n = 0; n < 4; ++n)
            v.put(n, zv_test::grey8(64, 64, [](int x, int y) { return x + y; }));
        f.Select_Viewport_Frames(-1);
        drag(v.image(0), Qt::RightButton, QPoint(40, 40), {QPoint(4, 2)});
        QCOMPARE(f.tool_mode, tool::kBrightnessContrast);
        for (int n = 0; n < 4; ++n) {
            QCOMPARE(v.image(n)->PaintIntensity(), 20);
            QCOMPARE(f.image_forms.brightness[size_t(n)], 20);
            QCOMPARE(f.image_forms.contrast[size_t(n)], 10);
            QCOMPARE(f.image_forms.ww_wl_text[size_t(n)], QStringLiteral("B/C: 20/10"));
        }
        drag(v.image(1), Qt::RightButton, QPoint(40, 40), {QPoint(1, 0)});
        for (int n = 0; n < 4; ++n) {
            QCOMPARE(v.image(n)->PaintIntensity(), 25);
            QCOMPARE(f.image_forms.ww_wl_text[size_t(n)], QStringLiteral("B/C: 25/10"));
        }

        f.Gamma_Correction_ActExecute(nullptr);
        drag(v.image(3), Qt::LeftButton, QPoint(40, 40), {QPoint(6, 0)});
        for (int n = 0; n < 4; ++n) {
            QCOMPARE(v.image(n)->PaintGamma(), 130);
            QCOMPARE(f.image_forms.gamma[size_t(n)], 130);
        }
        drag(v.image(2), Qt::LeftButton, QPoint(40, 40), {QPoint(-2, 0)});
        QCOMPARE(v.image(0)->PaintGamma(), 120);
    }

    // The Delete key takes the viewport's selected objects; clearing empties
    // its list whatever is selected.
    void delete_key_and_clear()
    {
        ViewerForm v;
        TForm1& f = v.f();
        v.put(0, coordinate_picture(200, 200));
        zv::ImageControl* im = v.image(0);
        const QPoint o(im->ViewLeft(), im->ViewTop());
        f.Apply_Viewport_Operation(tool::kLine);
        drag(im, Qt::LeftButton, o + QPoint(10, 10), {QPoint(40, 0)});
        drag(im, Qt::LeftButton, o + QPoint(10, 60), {QPoint(40, 0)});
        drag(im, Qt::LeftButton, o + QPoint(10, 120), {QPoint(40, 0)});
        QCOMPARE(f.drawing_objects[0].size(), 3);
        // The first, then the third with Shift.
        QTest::mouseClick(im, Qt::LeftButton, Qt::NoModifier, o + QPoint(10, 10));
        QTest::mouseClick(im, Qt::LeftButton, Qt::ShiftModifier, o + QPoint(50, 120));
        QTest::keyClick(im, Qt::Key_Delete);
        QCOMPARE(f.drawing_objects[0].size(), 1);
        QCOMPARE(f.drawing_objects[0][0].y1, 60);

        int repaints = 0;
        const auto watch = QObject::connect(im, &zv::ImageControl::OnPaint, [&](QPainter*) { ++repaints; });
        f.Clear_Drawing_Objects(im);
        QObject::disconnect(watch);
        QVERIFY(f.drawing_objects[0].isEmpty());
        QVERIFY(repaints >= 1);
    }

    // pydicom's 64 x 64 MR fitted to a large viewport shows above 500 %; a
    // middle drag down zooms it out a point a pixel, and the overlay tells
    // the zoom it is painted at.
    void zoom_drag_on_a_small_picture_fitted_above_500_percent()
    {
        const QString folder = zv_test::pydicom_test_files();
        if (folder.isEmpty())
            QSKIP("pydicom's test files are not installed");
        ViewerForm v;
        TForm1& f = v.f();
        auto_fit_on_load = true;
        v.load(0, folder + "/MR_small.dcm");
        zv::ImageControl* im = v.image(0);
        QTRY_VERIFY(im->Bitmap() != nullptr);
        const int fitted = im->PaintZoomFactor();
        QVERIFY2(fitted > 500, qPrintable(QString::number(fitted)));

        drag(im, Qt::MiddleButton, im->rect().center(), {QPoint(0, 4), QPoint(0, 6)});
        QCOMPARE(f.tool_mode, tool::kZoom);
        QCOMPARE(im->PaintZoomFactor(), fitted - 10);
        QCOMPARE(f.image_forms.zoom_text[0], QStringLiteral("Zoom: %1 %").arg(fitted - 10));
        // Up again takes it no further above the range than it is.
        drag(im, Qt::MiddleButton, im->rect().center(), {QPoint(0, -3)});
        QCOMPARE(im->PaintZoomFactor(), fitted - 10);
    }

    // A right press on a point of a drawing object opens the colour menu,
    // whose choice recolours the object's text. The menu keeps the release
    // for itself, as a real pop-up does: the viewport sees the press alone,
    // and its "Se# ..., Img# ..." label must not stay hidden after it.
    void colour_menu_from_a_point_keeps_the_label()
    {
        ViewerForm v;
        TForm1& f = v.f();
        v.load(0, zv_test::write_ramp_ct(v.env->root() + "/ct.dcm"));
        zv::ImageControl* im = v.image(0);
        QTRY_VERIFY(im->Bitmap() != nullptr);
        QLabel* label = f.viewport_label(0);
        QVERIFY(label->isVisible());
        QVERIFY(label->text().startsWith(QStringLiteral("Se# ")));

        const QPoint p = im->rect().center();
        f.Apply_Viewport_Operation(tool::kLine);
        drag(im, Qt::LeftButton, p, {QPoint(30, 0)});
        QCOMPARE(f.drawing_objects[0].size(), 1);
        f.drawing_objects[0][0].back_color = -1;

        zv::DialogSeam::set_menu_hook([&](QMenu& menu, const QPoint&) -> QAction* {
            menus_ << &menu;
            return &menu == f.PopupMenu1 ? f.ChangeBackgroundColor1 : nullptr;
        });
        zv::DialogSeam::set_modal_hook([](QDialog& d) {
            if (auto* picker = qobject_cast<QColorDialog*>(&d))
                picker->setCurrentColor(QColor(255, 0, 0));
            return int(QDialog::Accepted);
        });
        QTest::mousePress(im, Qt::RightButton, Qt::NoModifier, p);
        QCOMPARE(menus_, QList<QMenu*>{f.PopupMenu1});
        QCOMPARE(f.drawing_objects[0][0].back_color, int32_t(0x0000FF));
        QVERIFY(label->isVisible());
        QVERIFY(!f.mouse_engaged);
        QCOMPARE(f.object_under_edit, -1);
    }

    // A 16-bit grey picture file is shown over its own range of values; the
    // first right drag moves that window a little, it does not start from a
    // window of 1 (a black-and-white threshold).
    void window_drag_on_a_16_bit_grey_picture()
    {
        ViewerForm v;
        TForm1& f = v.f();
        QImage png(64, 64, QImage::Format_Grayscale16);
        for (int y = 0; y < 64; ++y) {
            auto* row = reinterpret_cast<quint16*>(png.scanLine(y));
            for (int x = 0; x < 64; ++x)
                row[x] = quint16(1000 + y * 64 + x);  // 1000 .. 5095
        }
        const QString path = v.env->root() + "/grey16.png";
        QVERIFY(png.save(path, "PNG"));
        v.load_picture(0, path);
        zv::ImageControl* im = v.image(0);
        QTRY_VERIFY(im->Bitmap() != nullptr);
        QCOMPARE(im->ImageBitDepth(), 16);
        QVERIFY(im->GrayScaleKind() != 0);
        const QImage before = im->display_image().convertToFormat(QImage::Format_Grayscale8);
        QVERIFY(qGray(before.pixel(0, 0)) <= 1);
        QVERIFY(qGray(before.pixel(63, 63)) >= 254);

        drag(im, Qt::RightButton, im->rect().center(), {QPoint(2, 0)});
        QCOMPARE(f.tool_mode, tool::kWindowLevel);
        // The window the picture was shown with, 4095 wide about 3047.5, widened by 10.
        QCOMPARE(f.image_forms.ww[0], 4105);
        QCOMPARE(f.image_forms.wl[0], 3048);
        const QImage after = im->display_image().convertToFormat(QImage::Format_Grayscale8);
        for (const QPoint at : {QPoint(0, 0), QPoint(20, 10), QPoint(32, 32), QPoint(50, 40), QPoint(63, 63)})
            QVERIFY2(std::abs(qGray(after.pixel(at)) - qGray(before.pixel(at))) <= 2,
                     qPrintable(QStringLiteral("%1,%2: %3 then %4")
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(qGray(before.pixel(at)))
                                    .arg(qGray(after.pixel(at)))));
    }

    // The overlay tells the adjustment a right drag changes on the picture,
    // with the values it holds: window and level on grey pictures of 9 to 16
    // bits (a 16-bit grey PNG too), brightness and contrast on the others (a
    // colour DICOM file too), from the load on and after the drag.
    void overlay_tells_what_a_right_drag_changes_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("window");
        QTest::newRow("16-bit grey PNG") << Kind::grey16_png << true;
        QTest::newRow("12-bit grey DICOM") << Kind::ct12_dicom << true;
        QTest::newRow("8-bit grey PNG") << Kind::grey8_png << false;
        QTest::newRow("colour DICOM") << Kind::rgb_dicom << false;
    }
    void overlay_tells_what_a_right_drag_changes()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, window);
        if (kind == Kind::rgb_dicom && zv_test::pydicom_test_files().isEmpty())
            QSKIP("pydicom's test files are not installed");
        ViewerForm v;
        TForm1& f = v.f();
        QVERIFY(load_kind(v, 0, kind));
        zv::ImageControl* im = v.image(0);
        const QString loaded = window ? window_text(f, 0) : look_text(f, 0);
        QCOMPARE(f.image_forms.ww_wl_text[0], loaded);

        drag(im, Qt::RightButton, im->rect().center(), {QPoint(4, -2), QPoint(6, -4)});
        QCOMPARE(f.tool_mode, window ? tool::kWindowLevel : tool::kBrightnessContrast);
        const QString dragged = window ? window_text(f, 0) : look_text(f, 0);
        QVERIFY2(dragged != loaded, qPrintable(dragged));
        QCOMPARE(f.image_forms.ww_wl_text[0], dragged);
    }

    // With two viewports selected a right drag on one hands its values to
    // both; each viewport's text still tells the adjustment its own right
    // drag changes: a drag on the colour picture leaves the 16-bit grey
    // picture telling its window, and the other way round.
    void overlay_of_each_selected_viewport_keeps_its_own_adjustment()
    {
        if (zv_test::pydicom_test_files().isEmpty())
            QSKIP("pydicom's test files are not installed");
        ViewerForm v;
        TForm1& f = v.f();
        f.View_Two_Images_Horizontally_ActExecute(nullptr);
        QVERIFY(load_kind(v, 0, Kind::grey16_png));
        QVERIFY(load_kind(v, 1, Kind::rgb_dicom));
        QVERIFY(f.image_forms.selected[0] && f.image_forms.selected[1]);

        drag(v.image(1), Qt::RightButton, v.image(1)->rect().center(), {QPoint(6, 2)});
        QCOMPARE(f.tool_mode, tool::kBrightnessContrast);
        QCOMPARE(f.image_forms.ww_wl_text[1], look_text(f, 1));
        QCOMPARE(f.image_forms.ww_wl_text[0], window_text(f, 0));

        drag(v.image(0), Qt::RightButton, v.image(0)->rect().center(), {QPoint(-6, 2)});
        QCOMPARE(f.tool_mode, tool::kWindowLevel);
        QCOMPARE(f.image_forms.ww_wl_text[0], window_text(f, 0));
        QCOMPARE(f.image_forms.ww_wl_text[1], look_text(f, 1));
    }

    // Qt's double click reaches the viewport in the order the engine expects:
    // press, click, release, double click, a second press marked double, release.
    void double_click_order()
    {
        ViewerForm v;
        v.put(0, coordinate_picture(100, 100));
        zv::ImageControl* im = v.image(0);
        QStringList seen;
        QObject::connect(im, &zv::ImageControl::OnMouseDown, [&](Qt::MouseButton, zv::ShiftState s, int, int) {
            seen << (s.testFlag(zv::ssDouble) ? "down double" : "down");
        });
        QObject::connect(im, &zv::ImageControl::OnMouseUp, [&](Qt::MouseButton, zv::ShiftState, int, int) { seen << "up"; });
        QObject::connect(im, &zv::ImageControl::OnClick, [&] { seen << "click"; });
        QObject::connect(im, &zv::ImageControl::OnDblClick, [&] { seen << "double click"; });
        QWindow* window = v.f().windowHandle();
        QVERIFY(window);
        const QPoint at = im->mapTo(&v.f(), im->rect().center());
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(seen, (QStringList{"down", "click", "up", "double click", "down double", "up"}));
    }

    // A click that makes a looping viewport the active one, with a drawing
    // tool on, only activates it: nothing is drawn, nothing asked, the tool
    // stays, and after Pause the viewport holds no object. A click on a
    // viewport that does not loop draws as always.
    void activating_click_on_a_loop_draws_nothing_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<bool>("loops");
        QTest::addColumn<int>("objects");  // in the clicked viewport afterwards
        for (int t : {tool::kLine, tool::kArrow, tool::kDistance, tool::kRectangleMeasure, tool::kAngle,
                      tool::kRegionCtNumber, tool::kCalibration, tool::kText, tool::kRegion})
            QTest::addRow("tool %d on a loop", t) << t << true << 0;
        // Without a loop the click draws a line of no length, as it always did.
        QTest::newRow("line tool, no loop") << int(tool::kLine) << false << 1;
    }
    void activating_click_on_a_loop_draws_nothing()
    {
        QFETCH(int, tool);
        QFETCH(bool, loops);
        QFETCH(int, objects);
        ViewerForm v;
        TForm1& f = v.f();
        f.View_Two_Images_Horizontally_ActExecute(nullptr);
        v.put(0, coordinate_picture(100, 100));
        if (loops) {
            zv_test::GreyImageSpec spec;
            spec.frames = 4;
            spec.bits_stored = 12;
            spec.sample = [](int fr, int x, int y) { return 100 * fr + x + y; };
            const QString path = v.env->root() + "/cine.dcm";
            QVERIFY(zv_test::write_grey_dicom(path, spec));
            v.load(1, path);
            QTRY_VERIFY(v.image(1)->Bitmap() != nullptr);
            f.Activate_Viewport(1);
            f.Run_Cine();
            f.Activate_Viewport(0);
            QVERIFY(f.cine_plays(1));
        } else {
            v.put(1, coordinate_picture(100, 100));
        }
        QCOMPARE(f.image_forms.active_image, 0);
        f.tool_mode = tool;

        zv::ImageControl* im = v.image(1);
        QTest::mouseClick(im, Qt::LeftButton, Qt::NoModifier, im->view_rect().center());
        QCOMPARE(f.image_forms.active_image, 1);
        if (loops) {
            QCOMPARE(f.tool_mode, tool);
            QVERIFY(!f.mouse_engaged);
            QCOMPARE(v.messages, QStringList{});
            f.Pause_Cine();
            QVERIFY(!f.cine_plays(1));
        }
        QCOMPARE(f.drawing_objects[1].size(), objects);
        QVERIFY(f.drawing_objects[0].isEmpty());
    }
};

QTEST_MAIN(TestViewportMouse)
#include "tst_viewport_mouse.moc"
