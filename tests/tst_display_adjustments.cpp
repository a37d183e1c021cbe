// Display adjustments of one viewport: the window/level arithmetic and its
// table on the screen, brightness and contrast, zoom keeping the centre,
// centring, fit and actual size with their tool-mode rule, and the depth rule
// of the preset action.
#include "tests/grey_dicom_fixture.h"
#include "tests/viewer_test_form.h"
#include "viewer/operation_codes.h"
#include "viewer/overlay_painter.h"
#include "imaging/sample_range.h"
#include "viewer/window_stage.h"

#include <QtTest>

using zv_test::ViewerForm;

class TestDisplayAdjustments : public QObject {
    Q_OBJECT

private slots:
    // ---- the arithmetic alone

    void window_ramp_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("intercept");
        QTest::addColumn<double>("slope");
        QTest::addColumn<int>("offset");  // what a stored sample gains to index the table
        QTest::addColumn<double>("from");  // level indexes: at or below, black
        QTest::addColumn<double>("to");    // above, white
        // (40 - 0.5 -/+ 199.5) + 1024: the ramp runs over width - 1
        QTest::newRow("CT worked example") << 400 << 40 << -1024.0 << 1.0 << 0 << 864.0 << 1263.0;
        QTest::newRow("slope 0 counts as 1") << 400 << 40 << -1024.0 << 0.0 << 0 << 864.0 << 1263.0;
        // (600 - 0.5 -/+ 199.5) / 0.5
        QTest::newRow("fractional slope") << 400 << 600 << 0.0 << 0.5 << 0 << 800.0 << 1598.0;
        // The ends fall between samples: nothing is rounded to a whole one.
        QTest::newRow("fractional intercept") << 400 << 1000 << 1.5 << 1.0 << 0 << 798.5 << 1197.5;
        QTest::newRow("negative width as the positive one") << -400 << 40 << -1024.0 << 1.0 << 0 << 864.0 << 1263.0;
        // (-0.5 -/+ 499.5) + 32768
        QTest::newRow("signed 16-bit shifted by half the range")
            << 1000 << 0 << 0.0 << 1.0 << 32768 << 32268.0 << 33267.0;
        // (40 - 0.5 -/+ 199.5 + 1024) / 2 + 2048
        QTest::newRow("signed 12-bit, slope 2") << 400 << 40 << -1024.0 << 2.0 << 2048 << 2480.0 << 2679.5;
        // The window alone fixes the ramp, wherever the picture's values lie.
        QTest::newRow("low end below zero") << 4000 << 0 << 0.0 << 1.0 << 0 << -2000.0 << 1999.0;
        QTest::newRow("window wholly below the picture") << 100 << 0 << 0.0 << 1.0 << 0 << -50.0 << 49.0;
        // Narrow windows: width 1 is a threshold between the level's sample
        // and the one below; width 2 ramps over one step; below 1 counts as 1.
        QTest::newRow("width 1") << 1 << 40 << 0.0 << 1.0 << 0 << 39.5 << 39.5;
        QTest::newRow("width 2") << 2 << 40 << 0.0 << 1.0 << 0 << 39.0 << 40.0;
        QTest::newRow("width 3") << 3 << 40 << 0.0 << 1.0 << 0 << 38.5 << 40.5;
        QTest::newRow("width 0") << 0 << 1500 << 0.0 << 1.0 << 0 << 1499.5 << 1499.5;
        // Ends far beyond any table are held there, so no later sum overflows.
        QTest::newRow("ends held far out") << 2000000000 << 0 << 0.0 << 0.0001 << 32768 << -1e12 << 1e12;
    }

    void window_ramp()
    {
        QFETCH(int, width);
        QFETCH(int, level);
        QFETCH(double, intercept);
        QFETCH(double, slope);
        QFETCH(int, offset);
        QFETCH(double, from);
        QFETCH(double, to);
        const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
        const zv::WindowRamp r = zv::window_ramp(width, level, intercept, slope, offset, black, white);
        QCOMPARE(r.from, from);
        QCOMPARE(r.to, to);
        QCOMPARE(r.low, black);
        QCOMPARE(r.high, white);
    }

    // A negative slope runs the ramp down over the stored samples: sample 10
    // is the value -10, sample -300 the value 300. At width 1 the value on
    // the threshold itself stays black either way round.
    void window_ramp_of_a_negative_slope()
    {
        const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
        const zv::WindowRamp r = zv::window_ramp(400, 40, 0.0, -1.0, 2048, black, white);
        zv::LevelTable t(4096);
        zv::fill_window_ramp(t, r);
        QCOMPARE(t[size_t(10 + 2048)], qRgb(96, 96, 96));  // (-10 + 160) / 399 of the way: 95.9
        QCOMPARE(t[size_t(160 + 2048)], black);             // -160: the ramp's foot
        QCOMPARE(t[size_t(-239 + 2048)], white);            // 239: its top
        QCOMPARE(t[size_t(-300 + 2048)], white);
        QCOMPARE(t[size_t(300 + 2048)], black);
        for (const double slope : {-1.0, 1.0}) {
            // Level 1, intercept 0.5: sample 0 is the value 0.5, on the threshold.
            zv::LevelTable e(8);
            zv::fill_window_ramp(e, zv::window_ramp(1, 1, 0.5, slope, 4, black, white));
            QCOMPARE(e[4], black);
            QCOMPARE(e[size_t(4 + (slope > 0 ? 1 : -1))], white);  // the value 1.5
            QCOMPARE(e[size_t(4 - (slope > 0 ? 1 : -1))], black);  // the value -0.5
        }
    }

    void half_range()
    {
        QCOMPARE(zv::half_range_of(0), 0);
        QCOMPARE(zv::half_range_of(1), 1);
        QCOMPARE(zv::half_range_of(12), 2048);
        QCOMPARE(zv::half_range_of(16), 32768);
        QCOMPARE(zv::half_range_of(200), int32_t(1) << 30);
    }

    // ---- the window on a viewport, checked on the screen picture

    void window_level_on_a_viewport_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("is_signed");
        QTest::addColumn<int>("min_sample");
        QTest::addColumn<int>("max_sample");
        QTest::addColumn<double>("intercept");
        QTest::addColumn<double>("slope");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("lo");  // level-table indexes, as worked out in window_ends
        QTest::addColumn<int>("hi");
        QTest::newRow("unsigned 12-bit CT") << 12 << false << 0 << 4095 << -1024.0 << 1.0 << 400 << 40 << 864 << 1264;
        QTest::newRow("slope 0") << 12 << false << 0 << 4095 << -1024.0 << 0.0 << 400 << 40 << 864 << 1264;
        QTest::newRow("fractional slope") << 12 << false << 0 << 4095 << 0.0 << 0.5 << 400 << 600 << 800 << 1600;
        QTest::newRow("fractional intercept") << 12 << false << 0 << 4095 << 1.5 << 1.0 << 400 << 1000 << 798 << 1198;
        QTest::newRow("ends swapped") << 12 << false << 0 << 4095 << -1024.0 << 1.0 << -400 << 40 << 864 << 1264;
        QTest::newRow("signed 16-bit") << 16 << true << -2000 << 2000 << 0.0 << 1.0 << 1000 << 0 << 32268 << 33268;
        QTest::newRow("signed 12-bit, slope 2") << 12 << true << -2048 << 2047 << -1024.0 << 2.0 << 400 << 40 << 2480
                                                << 2680;
        // A window wider than the picture's values keeps its own slope:
        // 1000 .. 2000 show light grey, not black to white.
        QTest::newRow("wider than the picture") << 12 << false << 1000 << 2000 << 0.0 << 1.0 << 10000 << 0 << -5000
                                                << 5000;
        QTest::newRow("beside the picture") << 12 << false << 1000 << 2000 << 0.0 << 1.0 << 400 << 600 << 400
                                            << 800;
        QTest::newRow("signed, low end below the table") << 12 << true << -2048 << 2047 << 0.0 << 1.0 << 6000
                                                         << 0 << -952 << 5048;
    }

    void window_level_on_a_viewport()
    {
        QFETCH(int, bits);
        QFETCH(bool, is_signed);
        QFETCH(int, min_sample);
        QFETCH(int, max_sample);
        QFETCH(double, intercept);
        QFETCH(double, slope);
        QFETCH(int, width);
        QFETCH(int, level);
        QFETCH(int, lo);
        QFETCH(int, hi);
        ViewerForm v;
        const int w = 257;
        auto ramp = [&](int x, int) { return min_sample + int(int64_t(max_sample - min_sample) * x / (w - 1)); };
        v.put(0, zv_test::grey16(w, 2, bits, is_signed, ramp), intercept, slope);
        TForm1& f = v.f();
        f.Apply_Window_Level(v.image(0), width, level, intercept, slope, true, true);
        QCOMPARE(f.image_forms.ww[0], width);
        QCOMPARE(f.image_forms.wl[0], level);
        QCOMPARE(f.image_forms.ww_wl_text[0], QStringLiteral("WW/WL: %1/%2").arg(width).arg(level));
        QVERIFY(v.image(0)->AutoRepaint());
        const QImage& shown = v.image(0)->display_image();
        const int offset = is_signed ? 1 << (bits - 1) : 0;
        for (int x = 0; x < w; ++x) {
            const int index = ramp(x, 0) + offset;
            const int grey = qGray(shown.pixel(x, 1));
            QVERIFY2(std::abs(grey - zv_test::windowed_grey(index, lo, hi)) <= 1,
                     qPrintable(QStringLiteral("x %1 index %2 grey %3").arg(x).arg(index).arg(grey)));
        }
    }

    // The level table is indexed by the picture's own samples: a header whose
    // Bits Stored the decoded samples did not keep (14 where a JPEG 2000
    // codestream gave 16 signed bits) must not shift the window elsewhere.
    void window_follows_the_pictures_own_samples_data()
    {
        QTest::addColumn<int>("record_bits");  // what the viewport's record says
        QTest::addColumn<bool>("record_signed");
        QTest::newRow("record agrees") << 16 << true;
        QTest::newRow("record says 14 bits") << 14 << true;
        QTest::newRow("record says unsigned") << 16 << false;
    }
    void window_follows_the_pictures_own_samples()
    {
        QFETCH(int, record_bits);
        QFETCH(bool, record_signed);
        ViewerForm v;
        TForm1& f = v.f();
        // Signed 16-bit samples -1000 .. +1000 HU - intercept, along x.
        auto hu = [](int x, int) { return -1000 + 10 * x; };
        v.put(0, zv_test::grey16(201, 2, 16, true, [&](int x, int y) { return hu(x, y) + 1024; }), -1024.0, 1.0);
        f.image_forms.dicom[0].bits_stored = uint8_t(record_bits);
        f.image_forms.dicom[0].signed_pixels = record_signed ? 1 : 0;
        f.Apply_Window_Level(v.image(0), 100, 40, -1024.0, 1.0, true, true);
        const QImage& shown = v.image(0)->display_image();
        for (int x = 0; x < 201; ++x) {
            const int grey = qGray(shown.pixel(x, 0));
            // the window is 100/40 in HU, whatever the record says of the samples
            const int want = int(std::lround(zv_test::dicom_window_grey(hu(x, 0), 40, 100)));
            QVERIFY2(std::abs(grey - want) <= 1,
                     qPrintable(QStringLiteral("%1 HU shows %2, not %3").arg(hu(x, 0)).arg(grey).arg(want)));
        }
    }

    void window_level_without_store_keeps_the_record()
    {
        ViewerForm v;
        v.put(0, zv_test::grey16(16, 16, 12, false, [](int x, int) { return x * 200; }));
        TForm1& f = v.f();
        f.image_forms.ww_wl_text[0] = QStringLiteral("before");
        f.Apply_Window_Level(v.image(0), 800, 1500, 0.0, 1.0, false, false);
        QCOMPARE(f.image_forms.ww[0], 1);
        QCOMPARE(f.image_forms.ww_wl_text[0], QStringLiteral("before"));
        // ... while the screen shows the window: 1500 - 400 = 1100 and below is black.
        QCOMPARE(qGray(v.image(0)->display_image().pixel(5, 0)), 0);     // 1000
        QCOMPARE(qGray(v.image(0)->display_image().pixel(10, 0)), 255);  // 2000
    }

    // A picture whose samples are all 0 takes the window like any other:
    // 0 lies (0 - 39.5) / 399 + 0.5 of the way up the ramp of 400/40.
    void all_black_picture_goes_through_the_window()
    {
        ViewerForm v;
        v.put(0, zv_test::grey16(8, 8, 12, false, [](int, int) { return 0; }));
        TForm1& f = v.f();
        f.image_forms.ww_wl_text[0] = QStringLiteral("WW/WL: 1/0");
        f.Apply_Window_Level(v.image(0), 400, 40, 0.0, 1.0, true, true);
        QCOMPARE(f.image_forms.ww[0], 400);
        QCOMPARE(f.image_forms.wl[0], 40);
        QCOMPARE(f.image_forms.ww_wl_text[0], QStringLiteral("WW/WL: 400/40"));
        QVERIFY(v.image(0)->AutoRepaint());
        QCOMPARE(qGray(v.image(0)->display_image().pixel(3, 3)), 102);  // 102.3
        v.image(0)->RepaintAll();
    }

    void window_level_ignores_other_depths_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("8-bit grey") << 8;
        QTest::newRow("24-bit colour") << 24;
        QTest::newRow("empty viewport") << 0;
    }
    void window_level_ignores_other_depths()
    {
        QFETCH(int, kind);
        ViewerForm v;
        TForm1& f = v.f();
        if (kind == 8)
            v.put(0, zv_test::grey8(4, 4, [](int x, int) { return x * 60; }));
        else if (kind == 24)
            v.put(0, zv_test::rgb24(4, 4, qRgb(10, 100, 200)));
        f.image_forms.ww_wl_text[0] = QStringLiteral("B/C: 0/0");
        f.Apply_Window_Level(v.image(0), 400, 40, 0.0, 1.0, true, true);
        // The values the viewport had (the defaults) stay.
        QCOMPARE(f.image_forms.ww[0], 1);
        QCOMPARE(f.image_forms.wl[0], 0);
        QCOMPARE(f.image_forms.ww_wl_text[0], QStringLiteral("B/C: 0/0"));
        if (kind == 8)
            QCOMPARE(qGray(v.image(0)->display_image().pixel(2, 0)), 120);  // the picture's own grey
        // Brightness and contrast do apply; the text tells the record's values.
        f.image_forms.brightness[0] = 30;
        f.image_forms.contrast[0] = -20;
        f.Apply_Brightness_Contrast(v.image(0), 30, -20, true);
        if (kind) {
            QCOMPARE(v.image(0)->PaintIntensity(), 30);
            QCOMPARE(v.image(0)->PaintContrast(), -20);
            QCOMPARE(f.image_forms.ww_wl_text[0], QStringLiteral("B/C: 30/-20"));
        } else {
            QCOMPARE(f.image_forms.ww_wl_text[0], QStringLiteral("B/C: 0/0"));
        }
        f.Apply_Gamma(v.image(0), 150);
        QCOMPARE(v.image(0)->PaintGamma(), kind ? 150 : 100);
    }

    // ---- zoom, centre, fit, actual size

    void zoom_keeps_the_centre_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("mode");
        QTest::newRow("100 to 200") << 100 << 200 << int(zv::smZoom);
        QTest::newRow("200 to 100: actual size again") << 200 << 100 << int(zv::smNormal);
        QTest::newRow("100 to 37") << 100 << 37 << int(zv::smZoom);
        QTest::newRow("300 to 150") << 300 << 150 << int(zv::smZoom);
    }
    void zoom_keeps_the_centre()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, mode);
        ViewerForm v;
        TForm1& f = v.f();
        v.put(0, zv_test::grey16(128, 96, 12, false, [](int x, int y) { return x + y; }));
        zv::ImageControl* im = v.image(0);
        f.Set_Zoom(im, from, false);
        // Off centre on purpose: the point under the view's centre is what stays.
        im->SetViewLeft(im->ViewLeft() + 37);
        im->SetViewTop(im->ViewTop() - 11);
        const QPoint c0(int(std::nearbyint(im->ViewWidth() / 2.0)) + im->ViewLeft(),
                        int(std::nearbyint(im->ViewHeight() / 2.0)) + im->ViewTop());
        const QPoint under0 = im->ClientToBitmap(c0);
        f.Set_Zoom(im, to, true);
        const QPoint c1(int(std::nearbyint(im->ViewWidth() / 2.0)) + im->ViewLeft(),
                        int(std::nearbyint(im->ViewHeight() / 2.0)) + im->ViewTop());
        QCOMPARE(c1, c0);
        const QPoint under1 = im->ClientToBitmap(c0);
        QVERIFY2(std::abs(under1.x() - under0.x()) <= 1 && std::abs(under1.y() - under0.y()) <= 1,
                 qPrintable(QStringLiteral("%1,%2 -> %3,%4")
                                .arg(under0.x())
                                .arg(under0.y())
                                .arg(under1.x())
                                .arg(under1.y())));
        QCOMPARE(im->PaintSizeMode(), mode);
        QCOMPARE(im->PaintZoomFactor(), to);
        QCOMPARE(im->ViewWidth(), int(std::lround(128 * to / 100.0)));
        QCOMPARE(f.image_forms.zoom[0], to);
        QCOMPARE(f.image_forms.zoom_text[0], QStringLiteral("Zoom: %1 %").arg(to));
    }

    void centre_truncates_toward_zero()
    {
        ViewerForm v;
        TForm1& f = v.f();
        zv::ImageControl* im = v.image(0);
        const int cw = im->ClientWidth(), ch = im->ClientHeight();
        QVERIFY(cw > 300 && ch > 300);
        v.put(0, zv_test::grey16(129, 128, 12, false, [](int x, int) { return x; }));
        f.Set_Zoom(im, 100, false);
        im->SetViewLeft(3);
        f.Center_Image(im);
        QCOMPARE(im->ViewLeft(), (cw - 129) / 2);
        QCOMPARE(im->ViewTop(), (ch - 128) / 2);
        // Larger than the viewport by an odd number of pixels: a negative
        // origin with the half cut toward zero (-50, not -51).
        v.put(0, zv_test::grey16(cw + 101, ch + 31, 12, false, [](int x, int) { return x; }));
        f.Set_Zoom(im, 100, false);
        f.Center_Image(im);
        QCOMPARE(im->ViewLeft(), -50);
        QCOMPARE(im->ViewTop(), -15);
    }

    void fit_and_actual_size_tool_rule_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("no tool") << -1 << -1;
        QTest::newRow("below the drag tools") << 5 << -1;
        QTest::newRow("pan tool kept") << 10 << 10;
        QTest::newRow("zoom tool kept") << 14 << 14;
        QTest::newRow("distance tool kept") << 306 << 306;
    }
    void fit_and_actual_size_tool_rule()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        ViewerForm v;
        TForm1& f = v.f();
        v.put(0, zv_test::grey16(64, 32, 12, false, [](int x, int) { return x; }));
        zv::ImageControl* im = v.image(0);

        f.tool_mode = before;
        f.mouse_engaged = true;
        f.Fit_Image_To_Viewport(im);
        QCOMPARE(f.tool_mode, after);
        QCOMPARE(f.mouse_engaged, before >= 10);
        QCOMPARE(im->PaintSizeMode(), int(zv::smFit));
        // The fitted picture fills the room inside the frames in width or height, centred.
        const QRect room = zv_test::fit_room(im);
        QVERIFY(im->ViewWidth() == room.width() || im->ViewHeight() == room.height());
        QCOMPARE(im->ViewLeft(), (im->ClientWidth() - im->ViewWidth()) / 2);
        QCOMPARE(f.image_forms.zoom[0], im->PaintZoomFactor());
        QVERIFY(f.image_forms.zoom[0] > 100);

        f.tool_mode = before;
        f.mouse_engaged = true;
        f.Show_Actual_Size(im, true, true);
        QCOMPARE(f.tool_mode, after);
        QCOMPARE(im->PaintSizeMode(), int(zv::smNormal));
        QCOMPARE(im->ViewWidth(), 64);
        QCOMPARE(im->ViewLeft(), (im->ClientWidth() - 64) / 2);
        QCOMPARE(f.image_forms.zoom[0], 100);
    }

    // A fit shows the whole picture: the fitted view lies inside the
    // viewport's frames, which are drawn over the picture, and fills the room
    // between them in one direction. Activating a viewport after its fit
    // gives it the outer ring; its picture stays whole and centred.
    void fit_shows_the_whole_picture_data()
    {
        QTest::addColumn<QString>("file");  // a real picture, or empty for a made one of `picture`'s size
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("viewport");
        QTest::addColumn<int>("layout");    // viewports shown
        QTest::addColumn<int>("fitted_viewport");
        QTest::addColumn<int>("activated");  // viewport made active after the fit; -1 none
        QTest::addColumn<QSize>("fitted");
        // The active viewport wears the frame and the outer ring: 2 pixels a
        // side, so 900 - 4 = 896 = 7 x 128 rows of room.
        QTest::newRow("CT_small, 900 high") << "CT_small.dcm" << QSize(128, 128) << QSize(1200, 900) << 1 << 0 << -1
                                            << QSize(896, 896);
        // 396 / 300 = 1.32 (the width limits): 396 x 132.
        QTest::newRow("wide") << QString() << QSize(300, 100) << QSize(400, 300) << 1 << 0 << -1 << QSize(396, 132);
        // 296 / 300 (the height limits): 100 x 0.9867 = 98.67 -> 99.
        QTest::newRow("tall") << QString() << QSize(100, 300) << QSize(400, 300) << 1 << 0 << -1 << QSize(99, 296);
        // 97 x 95 of room; 95 / 7 = 13.571, 3 x 13.571 = 40.71 -> 41.
        QTest::newRow("odd sizes") << QString() << QSize(3, 7) << QSize(101, 99) << 1 << 0 << -1 << QSize(41, 95);
        // Fitted without the ring (298 of room), then made active: 296.
        QTest::newRow("made active after the fit")
            << QString() << QSize(64, 64) << QSize(300, 300) << 4 << 1 << 1 << QSize(296, 296);
        // Fitted with the ring, then another viewport made active: 298.
        QTest::newRow("another made active after the fit")
            << QString() << QSize(64, 64) << QSize(300, 300) << 4 << 0 << 2 << QSize(298, 298);
    }
    void fit_shows_the_whole_picture()
    {
        QFETCH(QString, file);
        QFETCH(QSize, picture);
        QFETCH(QSize, viewport);
        QFETCH(int, layout);
        QFETCH(int, fitted_viewport);
        QFETCH(int, activated);
        QFETCH(QSize, fitted);
        if (!file.isEmpty() && zv_test::pydicom_test_files().isEmpty())
            QSKIP("python3-pydicom's test files are not installed");
        ViewerForm v;
        TForm1& f = v.f();
        if (layout == 4)
            f.View_Four_Images_ActExecute(nullptr);
        else
            f.View_One_Image_ActExecute(nullptr);
        const int n = fitted_viewport;
        if (file.isEmpty()) {
            // Each pixel tells where it is, in colours no frame wears.
            v.put(n, zv_test::rgb24_from(picture.width(), picture.height(),
                                         [](int x, int y) { return qRgb(x + 1, y + 1, 77); }));
        } else {
            v.load(n, zv_test::pydicom_test_files() + "/" + file);
        }
        zv::ImageControl* im = v.image(n);
        QCOMPARE(QSize(im->ImageWidth(), im->ImageHeight()), picture);
        im->setGeometry(QRect(QPoint(0, 0), viewport));
        f.Fit_Image_To_Viewport(im);
        if (activated >= 0)
            f.Activate_Viewport(activated);

        const QRect view = im->view_rect();
        QCOMPARE(view.size(), fitted);
        QCOMPARE(view.left(), (viewport.width() - fitted.width()) / 2);
        QCOMPARE(view.top(), (viewport.height() - fitted.height()) / 2);
        // On the screen the picture's corners show, not the frames over them.
        const QImage shot = im->grab().toImage();
        QCOMPARE(shot.size(), viewport);
        const QRgb first = shot.pixel(view.topLeft());
        const QRgb last = shot.pixel(view.bottomRight());
        if (file.isEmpty()) {
            QCOMPARE(first, qRgb(1, 1, 77));
            QCOMPARE(last, qRgb(picture.width(), picture.height(), 77));
        } else {
            for (const QRgb c : {first, last})
                QVERIFY2(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c), qPrintable(QString::number(c, 16)));
        }
    }

    // The overlay's zoom text is the zoom the picture is painted at after
    // everything that fits it anew: the fit action, a layout, a resized main
    // window, a quarter turn of a fitted picture, and a fitted viewport that
    // changed size and was painted again.
    void zoom_text_follows_every_fit_data()
    {
        QTest::addColumn<QString>("change");
        for (const char* change : {"fit action", "one viewport", "four viewports", "window resized", "quarter turn",
                                   "viewport resized and painted"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void zoom_text_follows_every_fit()
    {
        QFETCH(QString, change);
        ViewerForm v;
        TForm1& f = v.f();
        auto_fit_on_load = true;
        v.put(0, zv_test::grey16(64, 32, 12, false, [](int x, int) { return x; }));
        zv::ImageControl* im = v.image(0);
        f.Set_Zoom(im, 300, true);
        QCOMPARE(f.image_forms.zoom_text[0], QStringLiteral("Zoom: 300 %"));
        if (change == "quarter turn" || change == "viewport resized and painted") {
            f.Fit_Image_To_Viewport(im);
            f.image_forms.set_zoom(0, 300);  // the text as it was before the fit
        }

        if (change == "fit action")
            f.Apply_Viewport_Operation(zv::op::kFit);
        else if (change == "one viewport")
            f.View_One_Image_ActExecute(nullptr);
        else if (change == "four viewports")
            f.View_Four_Images_ActExecute(nullptr);
        else if (change == "window resized")
            f.resize(f.width() - 300, f.height() - 200);
        else if (change == "quarter turn")
            f.Rotate_Viewport(im, 90);
        else if (change == "viewport resized and painted")
            im->resize(im->width() / 2, im->height());
        QCoreApplication::processEvents();
        (void)im->grab();  // what the screen shows now

        QVERIFY(im->Bitmap() != nullptr);
        QCOMPARE(im->PaintSizeMode(), int(zv::smFit));
        const int painted = im->PaintZoomFactor();
        QVERIFY2(painted != 300, qPrintable(QString::number(painted)));
        QCOMPARE(f.image_forms.zoom[0], painted);
        QCOMPARE(f.image_forms.zoom_text[0], QStringLiteral("Zoom: %1 %").arg(painted));
        QCOMPARE(f.viewport_overlay_scene(0).zoom_text, QStringLiteral("Zoom: %1 %").arg(painted));
    }

    // A zoom below what the control paints (a locked zoom of 0, say) is
    // recorded and told as the zoom painted, 1 %, before any repaint.
    void zoom_below_one_percent_is_told_as_painted()
    {
        ViewerForm v;
        TForm1& f = v.f();
        v.put(0, zv_test::grey16(64, 32, 12, false, [](int x, int) { return x; }));
        zv::ImageControl* im = v.image(0);
        f.Set_Zoom(im, 0, false);
        QCOMPARE(im->PaintZoomFactor(), 1);
        QCOMPARE(f.image_forms.zoom[0], 1);
        QCOMPARE(f.image_forms.zoom_text[0], QStringLiteral("Zoom: 1 %"));
    }

    // A cine's frames reach the image control after the load: however its
    // first frame is fitted, the overlay shows the zoom it is painted at.
    void zoom_text_of_a_cine_is_the_zoom_painted()
    {
        ViewerForm v;
        TForm1& f = v.f();
        auto_fit_on_load = true;
        zv_test::GreyImageSpec spec;
        spec.rows = 48;
        spec.columns = 64;
        spec.bits_stored = 12;
        spec.frames = 3;
        spec.sample = [](int frame, int x, int y) { return 100 * frame + x + y; };
        const QString path = v.env->root() + "/cine.dcm";
        QVERIFY(zv_test::write_grey_dicom(path, spec));
        v.load(0, path);
        zv::ImageControl* im = v.image(0);
        QTRY_VERIFY(im->Bitmap() != nullptr);
        QTRY_VERIFY(im->PaintZoomFactor() > 500);  // the first frame fitted
        (void)im->grab();
        QCOMPARE(f.image_forms.zoom_text[0], QStringLiteral("Zoom: %1 %").arg(im->PaintZoomFactor()));
    }

    // ---- the depth rule of the preset action

    void depth_actions_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("presets_enabled");
        QTest::addColumn<int>("depth_after");
        QTest::newRow("8-bit grey") << 8 << false << 24;
        QTest::newRow("12-bit grey") << 12 << true << 12;
        QTest::newRow("16-bit grey") << 16 << true << 16;
        QTest::newRow("24-bit colour") << 24 << false << 24;
    }
    void depth_actions()
    {
        QFETCH(int, kind);
        QFETCH(bool, presets_enabled);
        QFETCH(int, depth_after);
        ViewerForm v;
        TForm1& f = v.f();
        const int other = 2;  // a viewport that is not the active one keeps its picture as it is
        v.put(other, zv_test::grey8(4, 4, [](int, int) { return 9; }));
        if (kind == 8)
            v.put(0, zv_test::grey8(4, 4, [](int x, int) { return x * 50; }));
        else if (kind == 24)
            v.put(0, zv_test::rgb24(4, 4, qRgb(1, 2, 3)));
        else
            v.put(0, zv_test::grey16(4, 4, kind, false, [](int x, int) { return x * 900; }));
        f.WW_WL_Presets_Act->setEnabled(!presets_enabled);
        f.Gamma_Correction_Act->setVisible(false);
        f.Update_Depth_Actions();
        QCOMPARE(f.WW_WL_Presets_Act->isEnabled(), presets_enabled);
        QCOMPARE(v.image(0)->ImageBitDepth(), depth_after);
        QVERIFY(f.Gamma_Correction_Act->isVisible());
        QCOMPARE(v.image(other)->ImageBitDepth(), 8);
        if (kind == 8) {
            // Converted as it looked: the grey stays the grey.
            const QImage& shown = v.image(0)->display_image();
            QCOMPARE(qGray(shown.pixel(2, 0)), 100);
        }
    }

    void depth_actions_on_an_empty_viewport_change_nothing()
    {
        ViewerForm v;
        TForm1& f = v.f();
        f.WW_WL_Presets_Act->setEnabled(false);
        f.Gamma_Correction_Act->setVisible(false);
        f.Update_Depth_Actions();
        QVERIFY(!f.WW_WL_Presets_Act->isEnabled());
        QVERIFY(!f.Gamma_Correction_Act->isVisible());
    }
};

QTEST_MAIN(TestDisplayAdjustments)
#include "tst_display_adjustments.moc"
