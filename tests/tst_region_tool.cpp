// The region tool on the main window's real viewports, driven by Qt's mouse
// events: a rectangle dragged at 200 % with the view panned becomes an inset
// that covers exactly the screen pixels it was drawn over and holds the
// picture's pixels at their own depth (a written 12-bit CT read back with
// DCMTK, pydicom's signed CT); a right drag gives it its own window, checked
// against DCMTK's rendering on the screen itself, or its own brightness and
// contrast; it moves, resizes, pans with the picture and holds back zoom and
// flips; every load (a picture too), every layout change and the cine steps
// remove it, and a layout change ends whatever tool was on.
#include "tests/bitmap_fixtures.h"
#include "tests/dicom_fixtures.h"
#include "tests/grey_dicom_fixture.h"
#include "tests/viewer_test_form.h"
#include "viewer/operation_codes.h"
#include "viewer/region_inset.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdatset.h>

#include <QMenu>
#include <QRubberBand>
#include <QtTest>

using zv_test::ViewerForm;
using zv_test::coordinate_picture;
using zv_test::drag;
using zv_test::drag_via_middle;
using zv_test::pixel_shown;
namespace tool = zv::tool;

namespace {

QImage shot(zv::ImageControl* im)
{
    im->SetPaintScaling(zv::psNormal);  // each screen pixel one picture pixel, unblended
    im->RepaintAll();
    return im->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The stored samples of a file's first frame as DCMTK reads them.
std::vector<int> dcmtk_samples(const QString& path, int& columns)
{
    DcmFileFormat file;
    if (file.loadFile(QFile::encodeName(path).constData()).bad())
        return {};
    DcmDataset* ds = file.getDataset();
    Uint16 cols = 0, rows = 0;
    const Uint16* words = nullptr;
    if (ds->findAndGetUint16(DCM_Columns, cols).bad() || ds->findAndGetUint16(DCM_Rows, rows).bad() ||
        ds->findAndGetUint16Array(DCM_PixelData, words).bad() || !words)
        return {};
    columns = cols;
    return std::vector<int>(words, words + size_t(cols) * rows);
}

QRect inset_on_screen(TForm1& f, int n)
{
    return f.viewport_image(n)->view_transform().bitmap_to_client(f.image_forms.region[size_t(n)].rect());
}

// Viewport 0 at 200 % with the picture's corner at client (20, 10).
void at_200_percent(TForm1& f, zv::ImageControl* im)
{
    f.Set_Zoom(im, 200, false);
    f.Set_Pan_Offset(im, 20, 10);
}

// Viewport 0 at 200 % as above, with an inset drawn by the region tool from
// one client point to another.
zv::RegionInset& inset_at_200_percent(TForm1& f, zv::ImageControl* im, QPoint from, QPoint to)
{
    at_200_percent(f, im);
    f.Ann_Draw_Region_ActExecute(nullptr);
    drag_via_middle(im, from, to);
    return f.image_forms.region[0];
}

}  // namespace

class TestRegionTool : public QObject {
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

    // Drawn in any direction at 200 % on a panned view: the inset's
    // rectangle runs from the picture pixel shown under the first corner to
    // the one under the far corner, it holds those pixels, and with it on
    // screen every pixel inside its frame shows what showed there before.
    void draw_an_inset_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::newRow("down-right") << QPoint(61, 47) << QPoint(140, 113);
        QTest::newRow("up-left") << QPoint(140, 113) << QPoint(61, 47);
        QTest::newRow("up-right") << QPoint(61, 113) << QPoint(140, 47);
    }
    void draw_an_inset()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        ViewerForm v;
        TForm1& f = v.f();
        v.put(0, coordinate_picture(150, 120));
        zv::ImageControl* im = v.image(0);
        at_200_percent(f, im);
        const QImage before = shot(im);
        const QPoint c0(std::min(from.x(), to.x()), std::min(from.y(), to.y()));
        const QPoint c1(std::max(from.x(), to.x()), std::max(from.y(), to.y()));
        const QPoint b0 = pixel_shown(before, c0), b1 = pixel_shown(before, c1);

        f.Ann_Draw_Region_ActExecute(f.Ann_Draw_Region_Act);
        QCOMPARE(f.tool_mode, tool::kRegion);
        QVERIFY(f.region_mode);
        QCOMPARE(f.Ann_Draw_Region_Act->Hint(), QStringLiteral("Remove Region"));
        QCOMPARE(f.Ann_Draw_Region_Act->Caption(), QStringLiteral("Remove Region"));

        QTest::mousePress(im, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(im, (from + to) / 2);
        QVERIFY(f.region_tool->rubber_band() && f.region_tool->rubber_band()->isVisible());
        QTest::mouseMove(im, to);
        QCOMPARE(f.region_tool->rubber_band()->geometry(), QRect(c0, c1 - QPoint(1, 1)));
        QTest::mouseRelease(im, Qt::LeftButton, Qt::NoModifier, to);
        QVERIFY(!f.region_tool->rubber_band()->isVisible());

        const zv::RegionInset& inset = f.image_forms.region[0];
        QVERIFY(inset.shown());
        QVERIFY(f.has_region_inset(0));
        QCOMPARE(inset.rect(), QRect(b0, QSize(b1.x() - b0.x(), b1.y() - b0.y())));
        const zv::BitmapPtr cut = inset.document()->Bitmap();
        QCOMPARE(cut->format, zv::Bitmap::Format::Rgb24);
        QCOMPARE(QSize(cut->width, cut->height), inset.rect().size());
        for (int y = 0; y < cut->height; ++y)
            for (int x = 0; x < cut->width; ++x) {
                const QRgb p = zv_test::rgb_at(*cut, x, y);
                QCOMPARE(QPoint(qRed(p), qGreen(p)), b0 + QPoint(x, y));
            }

        const QImage after = shot(im);
        const QRect on_screen = inset_on_screen(f, 0);
        QVERIFY(on_screen.contains(c0 + QPoint(1, 1)));
        QCOMPARE(after.pixel(on_screen.topLeft()), qRgb(255, 255, 255));  // its frame
        for (int y = on_screen.top() + 1; y < on_screen.bottom(); ++y)
            for (int x = on_screen.left() + 1; x < on_screen.right(); ++x)
                QCOMPARE(after.pixel(x, y), before.pixel(x, y));
    }

    // A real signed CT (pydicom's CT_small): the inset holds 16-bit signed
    // samples, those pydicom reads at the same places.
    void crop_of_a_signed_ct_in_its_own_depth()
    {
        const QString path = zv_test::pydicom_test_files() + "/CT_small.dcm";
        if (!QFile::exists(path))
            QSKIP("pydicom's test files are not installed");
        ViewerForm v;
        TForm1& f = v.f();
        const zv_test::PydicomPixels reference = zv_test::pydicom_pixels(path, v.env->root() + "/ct.i32");
        if (!reference.available)
            QSKIP("/usr/bin/python3 cannot import pydicom, PIL and numpy");
        QVERIFY2(reference.problem.isEmpty(), qPrintable(reference.problem));
        v.load(0, path);
        zv::ImageControl* im = v.image(0);
        QTRY_VERIFY(im->Bitmap() != nullptr);
        const zv::RegionInset& inset = inset_at_200_percent(f, im, QPoint(81, 61), QPoint(160, 131));
        QVERIFY(inset.shown());
        QCOMPARE(inset.rect(), QRect(30, 25, 40, 35));  // (81 - 20) / 2, (61 - 10) / 2; (160 - 20) / 2 ...
        const zv::BitmapPtr cut = inset.document()->Bitmap();
        QCOMPARE(cut->format, zv::Bitmap::Format::Gray16);
        QVERIFY(cut->is_signed);
        QCOMPARE(cut->bits_stored, 16);
        for (int y = 0; y < cut->height; ++y)
            for (int x = 0; x < cut->width; ++x)
                QCOMPARE(cut->sample(x, y), reference.values[size_t((25 + y) * reference.width + 30 + x)]);
    }

    // A right drag on the inset of a 12-bit CT, 10 px right and 6 px down:
    // the inset's window becomes 450/70 (down raises the level), the
    // viewport keeps 400/40 and its text, no menu opens; the inset holds the
    // file's samples and the screen shows at once, inside the inset, what
    // DCMTK renders at 70/450. Dragged far left, the width stays at 1.
    void own_window_from_a_right_drag_on_a_ct()
    {
        ViewerForm v;
        TForm1& f = v.f();
        const QString path = zv_test::write_ramp_ct(v.env->root() + "/ct.dcm");
        QVERIFY(!path.isEmpty());
        v.load(0, path);
        zv::ImageControl* im = v.image(0);
        QTRY_VERIFY(im->Bitmap() != nullptr);
        QCOMPARE(f.image_forms.ww[0], 400);
        zv::RegionInset& inset = inset_at_200_percent(f, im, QPoint(40, 30), QPoint(100, 90));
        QVERIFY(inset.shown());
        const QRect r = inset.rect();
        QCOMPARE(r, QRect(10, 10, 30, 30));
        QCOMPARE(inset.ww, 400);
        QCOMPARE(inset.wl, 40);

        int columns = 0;
        const std::vector<int> stored = dcmtk_samples(path, columns);
        QCOMPARE(columns, 64);
        const zv::BitmapPtr cut = inset.document()->Bitmap();
        QCOMPARE(cut->format, zv::Bitmap::Format::Gray16);
        QCOMPARE(cut->bits_stored, 12);
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x)
                QCOMPARE(cut->sample(x, y), stored[size_t((r.top() + y) * 64 + r.left() + x)]);

        shot(im);  // the screen as it is before the drag, unblended
        const QRect on_screen = inset_on_screen(f, 0);
        drag(im, Qt::RightButton, on_screen.center(), {QPoint(4, 2), QPoint(6, 4)});
        QCOMPARE(inset.ww, 450);
        QCOMPARE(inset.wl, 70);
        QCOMPARE(f.image_forms.ww[0], 400);
        QCOMPARE(f.image_forms.wl[0], 40);
        QCOMPARE(f.image_forms.ww_wl_text[0], QStringLiteral("WW/WL: 400/40"));
        QVERIFY(menus_.isEmpty());

        // The screen as the drag left it: nothing repainted it since.
        const QImage screen = im->grab().toImage();
        const QVector<int> reference = zv_test::dcmtk_frame_greys(path, 0, 70, 450);
        QCOMPARE(reference.size(), 64 * 64);
        const zv::ViewTransform view = im->view_transform();
        int worst = 0;
        for (int y = on_screen.top() + 1; y < on_screen.bottom(); ++y)
            for (int x = on_screen.left() + 1; x < on_screen.right(); ++x) {
                const QPoint b = view.client_to_bitmap(QPoint(x, y));
                worst = std::max(worst, std::abs(qGray(screen.pixel(x, y)) - reference[b.y() * 64 + b.x()]));
            }
        QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
        // Outside the inset the viewport still shows its own window.
        const QVector<int> own = zv_test::dcmtk_frame_greys(path, 0, 40, 400);
        const QPoint outside = on_screen.bottomRight() + QPoint(6, 6);
        const QPoint ob = view.client_to_bitmap(outside);
        QVERIFY(std::abs(qGray(screen.pixel(outside)) - own[ob.y() * 64 + ob.x()]) <= 1);

        drag(im, Qt::RightButton, on_screen.center(), {QPoint(-200, 0)});
        QCOMPARE(inset.ww, 1);
    }

    // An inset's own window is DICOM's window function as the screen's is:
    // on pydicom's CT, narrow windows included, every pixel of the inset is
    // within one grey level of dcm2pnm's rendering of the file there.
    void inset_window_matches_dcm2pnm_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("level");
        QTest::newRow("100/40") << 100 << 40;
        QTest::newRow("width 3") << 3 << 40;
        QTest::newRow("width 1") << 1 << 40;
    }
    void inset_window_matches_dcm2pnm()
    {
        QFETCH(int, width);
        QFETCH(int, level);
        const QString path = zv_test::pydicom_test_files() + "/CT_small.dcm";
        if (!QFile::exists(path))
            QSKIP("pydicom's test files are not installed");
        if (!zv_test::dcm2pnm_available())
            QSKIP("DCMTK's dcm2pnm is not installed");
        ViewerForm v;
        TForm1& f = v.f();
        v.load(0, path);
        zv::ImageControl* im = v.image(0);
        QTRY_VERIFY(im->Bitmap() != nullptr);
        zv::RegionInset& inset = inset_at_200_percent(f, im, QPoint(81, 61), QPoint(160, 131));
        QVERIFY(inset.shown());
        const QRect r = inset.rect();
        QCOMPARE(r, QRect(30, 25, 40, 35));
        inset.ww = width;
        inset.wl = level;
        inset.apply_window(f.image_forms.rescale_intercept[0], f.image_forms.rescale_slope[0], ww_wl_low_color,
                           ww_wl_high_color);

        const QImage reference = zv_test::dcm2pnm_rendering(path, level, width, v.env->root());
        QVERIFY(!reference.isNull());
        const QImage shown = inset.picture();
        QCOMPARE(shown.size(), r.size());
        int worst = 0;
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x)
                worst = std::max(worst, std::abs(qGray(shown.pixel(x, y)) - qGray(reference.pixel(r.topLeft() + QPoint(x, y)))));
        QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
    }

    // On an 8-bit or colour picture a right drag on the inset moves its
    // brightness and contrast together with the horizontal movement; the
    // vertical movement changes neither, and the viewport keeps its own.
    void brightness_and_contrast_of_8_bit_and_colour_insets_data()
    {
        QTest::addColumn<bool>("colour");
        QTest::newRow("8-bit grey") << false;
        QTest::newRow("colour") << true;
    }
    void brightness_and_contrast_of_8_bit_and_colour_insets()
    {
        QFETCH(bool, colour);
        ViewerForm v;
        TForm1& f = v.f();
        v.put(0, colour ? coordinate_picture(150, 120) : zv_test::grey8(150, 120, [](int x, int y) { return x + y; }));
        zv::ImageControl* im = v.image(0);
        at_200_percent(f, im);
        f.Ann_Draw_Region_ActExecute(nullptr);
        drag_via_middle(im, QPoint(40, 30), QPoint(120, 90));
        zv::RegionInset& inset = f.image_forms.region[0];
        QVERIFY(inset.shown());
        const QPoint p = inset_on_screen(f, 0).center();
        const QRgb before = shot(im).pixel(p);
        drag(im, Qt::RightButton, p, {QPoint(3, 0), QPoint(0, 7)});
        QCOMPARE(inset.brightness, 15);
        QCOMPARE(inset.contrast, 15);
        QCOMPARE(inset.document()->PaintIntensity(), 15);
        QCOMPARE(inset.document()->PaintContrast(), 15);
        QCOMPARE(f.image_forms.brightness[0], 0);
        QCOMPARE(im->PaintIntensity(), 0);
        QVERIFY(im->grab().toImage().pixel(p) != before);  // shown at once
    }

    // A left drag inside the inset moves it and keeps its size, its pixels cut
    // afresh where it lands; a drag near its top-left corner moves only that
    // corner, near the bottom-right only that one.
    void move_and_resize()
    {
        ViewerForm v;
        TForm1& f = v.f();
        v.put(0, coordinate_picture(150, 120));
        zv::ImageControl* im = v.image(0);
        at_200_percent(f, im);
        f.Ann_Draw_Region_ActExecute(nullptr);
        drag_via_middle(im, QPoint(40, 30), QPoint(100, 90));
        zv::RegionInset& inset = f.image_forms.region[0];
        QCOMPARE(inset.rect(), QRect(10, 10, 30, 30));

        QRect s = inset_on_screen(f, 0);
        drag(im, Qt::LeftButton, s.center(), {QPoint(10, 4), QPoint(10, 8)});
        QCOMPARE(inset.rect(), QRect(20, 16, 30, 30));
        const zv::BitmapPtr cut = inset.document()->Bitmap();
        const QRgb first = zv_test::rgb_at(*cut, 0, 0);
        QCOMPARE(QPoint(qRed(first), qGreen(first)), QPoint(20, 16));
        QVERIFY(!f.region_tool->rubber_band()->isVisible());

        s = inset_on_screen(f, 0);
        drag(im, Qt::LeftButton, s.topLeft() + QPoint(2, 2), {QPoint(-10, -6)});
        QCOMPARE(inset.rect(), QRect(16, 14, 34, 32));  // (52 - 20) / 2, (38 - 10) / 2; the far corner kept

        s = inset_on_screen(f, 0);
        drag(im, Qt::LeftButton, s.bottomRight() - QPoint(1, 1), {QPoint(8, 4), QPoint(8, 4)});
        QCOMPARE(inset.rect(), QRect(16, 14, 41, 35));  // (134 - 20) / 2 = 57, (108 - 10) / 2 = 49
        QCOMPARE(inset.document()->ImageWidth(), 41);
    }

    // A click without movement leaves an inset that does not show; the next
    // left press on that viewport pans it; off and on again, a new
    // rectangle can be drawn.
    void a_click_leaves_no_inset_and_the_next_press_pans()
    {
        ViewerForm v;
        TForm1& f = v.f();
        v.put(0, coordinate_picture(150, 120));
        zv::ImageControl* im = v.image(0);
        at_200_percent(f, im);
        f.Ann_Draw_Region_ActExecute(nullptr);
        QTest::mouseClick(im, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        QVERIFY(f.has_region_inset(0));
        QVERIFY(!f.image_forms.region[0].shown());

        QTest::qWait(QApplication::doubleClickInterval() + 50);
        drag(im, Qt::LeftButton, QPoint(60, 60), {QPoint(5, 3), QPoint(5, 3)});
        QCOMPARE(f.tool_mode, tool::kPan);
        QCOMPARE(QPoint(im->ViewLeft(), im->ViewTop()), QPoint(30, 16));
        QVERIFY(!f.image_forms.region[0].shown());

        f.Ann_Draw_Region_ActExecute(nullptr);  // off
        QVERIFY(!f.has_region_inset(0));
        QCOMPARE(f.tool_mode, tool::kNone);
        QCOMPARE(f.Ann_Draw_Region_Act->Caption(), QStringLiteral("Draw Region"));
        f.Ann_Draw_Region_ActExecute(nullptr);  // on
        drag_via_middle(im, QPoint(50, 40), QPoint(90, 80));
        QVERIFY(f.image_forms.region[0].shown());
    }

    // Panning moves the inset with the picture: it stays over the pixels it
    // was cut from. With an inset the zoom drag changes nothing, and the
    // flip on the active viewport is held back.
    void pan_carries_it_zoom_and_flip_hold_back()
    {
        ViewerForm v;
        TForm1& f = v.f();
        v.put(0, coordinate_picture(150, 120));
        zv::ImageControl* im = v.image(0);
        at_200_percent(f, im);
        f.Ann_Draw_Region_ActExecute(nullptr);
        drag_via_middle(im, QPoint(40, 30), QPoint(100, 90));
        const QRect was = inset_on_screen(f, 0);

        drag(im, Qt::LeftButton, QPoint(200, 200), {QPoint(7, 0), QPoint(6, 9)});  // presses beside the inset pan
        QCOMPARE(f.tool_mode, tool::kPan);
        QCOMPARE(f.image_forms.region[0].rect(), QRect(10, 10, 30, 30));
        QCOMPARE(inset_on_screen(f, 0), was.translated(13, 9));
        QCOMPARE(shot(im).pixel(was.topLeft() + QPoint(13, 9)), qRgb(255, 255, 255));

        drag(im, Qt::MiddleButton, QPoint(300, 300), {QPoint(0, -10)});
        QCOMPARE(im->PaintZoomFactor(), 200);

        const zv::BitmapPtr picture = im->Bitmap();
        f.Flip_Horizontal_ActExecute(nullptr);
        QCOMPARE(im->Bitmap(), picture);
        QCOMPARE(im->Bitmap()->data[0], uint8_t(0));
    }

    // Every load into a viewport (a picture too, and into the other viewport),
    // every layout and the cine buttons "Play", "Next Frame" and "Previous
    // Frame" switch the tool off: no inset is left, the tool is none and the
    // action says "Draw Region" again. "Pause" leaves the inset.
    void removed_by_loads_layouts_and_cine_steps_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("removed");
        for (const char* how : {"dicom load", "dicom load into viewport 1", "picture load", "one viewport",
                                "two viewports", "four viewports", "play", "next frame", "previous frame"})
            QTest::newRow(how) << QString::fromLatin1(how) << true;
        QTest::newRow("pause") << QStringLiteral("pause") << false;
    }
    void removed_by_loads_layouts_and_cine_steps()
    {
        QFETCH(QString, how);
        QFETCH(bool, removed);
        ViewerForm v;
        TForm1& f = v.f();
        const QString ct = zv_test::write_ramp_ct(v.env->root() + "/ct.dcm");
        QImage png(40, 30, QImage::Format_Grayscale8);
        png.fill(90);
        const QString picture = v.env->root() + "/picture.png";
        QVERIFY(png.save(picture));
        f.View_Two_Images_Horizontally_ActExecute(nullptr);
        v.load(0, ct);
        v.load(1, ct);
        zv::ImageControl* im = v.image(0);
        f.Activate_Viewport(0);
        f.Select_Viewport_Frames(0);
        f.Ann_Draw_Region_ActExecute(nullptr);
        drag_via_middle(im, QPoint(im->ViewLeft() + 4, im->ViewTop() + 4), QPoint(im->ViewLeft() + 40, im->ViewTop() + 30));
        QVERIFY(f.image_forms.region[0].shown());
        QCOMPARE(f.tool_mode, tool::kRegion);

        if (how == "dicom load")
            v.load(0, ct);
        else if (how == "dicom load into viewport 1")
            v.load(1, ct);
        else if (how == "picture load")
            v.load_picture(0, picture);
        else if (how == "one viewport")
            f.View_One_Image_ActExecute(nullptr);
        else if (how == "two viewports")
            f.View_Two_Images_Horizontally_ActExecute(nullptr);
        else if (how == "four viewports")
            f.View_Four_Images_ActExecute(nullptr);
        else if (how == "play")
            f.play1Click(nullptr);
        else if (how == "next frame")
            f.frwd1Click(nullptr);
        else if (how == "previous frame")
            f.bkwd1Click(nullptr);
        else if (how == "pause")
            f.stop1Click(nullptr);

        if (removed) {
            for (int n = 0; n < 4; ++n)
                QVERIFY(!f.has_region_inset(n));
            QCOMPARE(f.tool_mode, tool::kNone);
            QVERIFY(!f.region_mode);
            QCOMPARE(f.Ann_Draw_Region_Act->Hint(), QStringLiteral("Draw Region"));
        } else {
            QVERIFY(f.image_forms.region[0].shown());
            QCOMPARE(f.tool_mode, tool::kRegion);
            QVERIFY(f.region_mode);
        }
    }

    // A layout change ends whatever tool was on, not only the region tool.
    void a_layout_change_ends_the_tool_data()
    {
        QTest::addColumn<int>("layout");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
        QTest::newRow("four") << 4;
    }
    void a_layout_change_ends_the_tool()
    {
        QFETCH(int, layout);
        ViewerForm v;
        TForm1& f = v.f();
        v.put(0, coordinate_picture(64, 64));
        f.Apply_Viewport_Operation(tool::kDistance);
        QCOMPARE(f.tool_mode, tool::kDistance);
        if (layout == 1)
            f.View_One_Image_ActExecute(nullptr);
        else if (layout == 2)
            f.View_Two_Images_Horizontally_ActExecute(nullptr);
        else
            f.View_Four_Images_ActExecute(nullptr);
        QCOMPARE(f.tool_mode, tool::kNone);
    }
};

QTEST_MAIN(TestRegionTool)
#include "tst_region_tool.moc"
