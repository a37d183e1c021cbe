// A load's plan: what a viewport takes from the file, what the locks keep,
// the window a new picture is shown with, the zoom rule, caption, cine panel,
// unit and overlay texts, and where a side-car inset goes. Plain logic: this
// program links the core library only.
#include "viewer/viewport_load_plan.h"

#include <QTemporaryDir>
#include <QTest>

using zv::LoadFinish;
using zv::LoadShown;
using zv::LoadWindow;
using zv::LoadZoom;
using zv::ViewportLoadState;
using zv::ViewportWindow;

// Registering these types with the meta-type system lets the data tables below hold them in
// columns and read them back with QFETCH; without it, addColumn and QFETCH on these types would
// not compile.
Q_DECLARE_METATYPE(zv::LoadZoom)
Q_DECLARE_METATYPE(zv::LoadWindow::Kind)
Q_DECLARE_METATYPE(zv::DicomStatus)

namespace {

// A 12-bit CT image as the reader leaves it.
dicom_var ct_record()
{
    // The record carries a window of 400/40 and a fractional intercept so that each value can be
    // told apart once it reaches the plan. The slope of 1.0 differs from the 0.25 that one test
    // passes in, which shows which slope the plan keeps.
    dicom_var dv;
    dv.window_width1 = 400;
    dv.window_center1 = 40;
    dv.modality = QStringLiteral("CT");
    dv.rescale_intercept = -1024.5;
    dv.rescale_slope = 1.0;
    dv.series_number = QStringLiteral("3");
    dv.instance_number = 17;
    return dv;
}

// Every state starts from the window 1500/-600 with brightness 12 and contrast 34, in the order
// ww, wl, brightness, contrast that the kept-window checks read back. The three flags stay
// independent, so a row can lock the zoom without locking the window.
ViewportLoadState state_with(bool lock_window, bool lock_zoom_pan = false, bool auto_fit = false)
{
    ViewportLoadState s;
    s.window = {1500, -600, 12, 34};
    s.lock_window = lock_window;
    s.lock_zoom_pan = lock_zoom_pan;
    s.auto_fit_on_load = auto_fit;
    return s;
}

// By default the frame is held and the load goes to viewport 1, which gives a caption for one
// frame and no cine panel. The window 500/100 with brightness 7 and contrast -8 is what the
// overlay texts are expected to quote.
LoadShown shown_of(bool dicom, int frames, int viewport = 1, bool first_frame_held = true)
{
    LoadShown s;
    s.dicom = dicom;
    // A DICOM file here is a grey one of 16 bits, a picture one of 8.
    s.takes_window = dicom;
    s.frames = frames;
    s.viewport = viewport;
    s.first_frame_held = first_frame_held;
    // For a picture, the series "0" and instance 0 match what describe_anonymous_picture writes.
    // The default caption then reads "Se# 0, Img# 0".
    s.series_number = dicom ? QStringLiteral("3") : QStringLiteral("0");
    s.instance_number = dicom ? 17 : 0;
    s.window = {500, 100, 7, -8};
    return s;
}

}  // namespace

class TestViewportPlan : public QObject {
    Q_OBJECT
private slots:
    void dicom_values_come_from_the_file()
    {
        // The window lock must not change what is read from the file, so every value is checked
        // both with and without it.
        for (const bool lock : {false, true}) {
            const zv::ViewportLoadPlan plan = zv::plan_dicom_load(ct_record(), 0.25, state_with(lock));
            QCOMPARE(plan.ww, 400);
            QCOMPARE(plan.wl, 40);
            QCOMPARE(plan.modality, QStringLiteral("CT"));
            QCOMPARE(plan.rescale_intercept, -1024.5);
            // The slope of the samples as shown, not the file's.
            QCOMPARE(plan.rescale_slope, 0.25);
            QVERIFY(plan.orientation_from_file);
        }
    }

    void picture_values_are_anonymous()
    {
        // The picture plan carries the same neutral values the anonymous record is given: window
        // 1/1, modality "Unknown", intercept 0 and slope 1. Orientation is not taken from any
        // file.
        const zv::ViewportLoadPlan plan = zv::plan_picture_load(state_with(false));
        QCOMPARE(plan.ww, 1);
        QCOMPARE(plan.wl, 1);
        QCOMPARE(plan.modality, QStringLiteral("Unknown"));
        QCOMPARE(plan.rescale_intercept, 0.0);
        QCOMPARE(plan.rescale_slope, 1.0);
        QVERIFY(!plan.orientation_from_file);
    }

    // The window lock keeps what the viewport showed before the load, for
    // DICOM files and pictures alike; without it nothing is kept.
    void window_lock_keeps_the_values_before_the_load()
    {
        for (const bool dicom : {true, false}) {
            const auto plan_for = [dicom](bool lock) {
                return dicom ? zv::plan_dicom_load(ct_record(), 1.0, state_with(lock))
                             : zv::plan_picture_load(state_with(lock));
            };
            // Without the lock the optional stays empty, so there is nothing for the load to
            // restore.
            QVERIFY(!plan_for(false).keep_locked_window);
            const std::optional<ViewportWindow> kept = plan_for(true).keep_locked_window;
            QVERIFY(kept);
            QCOMPARE(kept->ww, 1500);
            QCOMPARE(kept->wl, -600);
            QCOMPARE(kept->brightness, 12);
            QCOMPARE(kept->contrast, 34);
        }
    }

    void load_window_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<zv::LoadWindow::Kind>("kind");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        using K = zv::LoadWindow::Kind;
        // The rows fit one rule. Depths up to 8 bits give brightness/contrast, 9 to 16 give
        // window/level, and above 16 give none with zeros. Locked rows take their numbers from the
        // kept window, for example 12 bits locked gives 900/90 and not 300/30.
        QTest::newRow("1 bit, own") << 1 << false << K::brightness_contrast << 5 << 6;
        QTest::newRow("8 bits, own") << 8 << false << K::brightness_contrast << 5 << 6;
        QTest::newRow("8 bits, locked") << 8 << true << K::brightness_contrast << -5 << -6;
        QTest::newRow("9 bits, own") << 9 << false << K::window_level << 300 << 30;
        QTest::newRow("12 bits, locked") << 12 << true << K::window_level << 900 << 90;
        QTest::newRow("16 bits, own") << 16 << false << K::window_level << 300 << 30;
        QTest::newRow("17 bits") << 17 << false << K::none << 0 << 0;
        QTest::newRow("24 bits, locked") << 24 << true << K::none << 0 << 0;
    }
    void load_window()
    {
        QFETCH(int, depth);
        QFETCH(bool, locked);
        QFETCH(zv::LoadWindow::Kind, kind);
        QFETCH(int, first);
        QFETCH(int, second);
        // The two windows share no number, so each expected pair shows which one load_window used.
        const ViewportWindow own{300, 30, 5, 6};
        const ViewportWindow kept{900, 90, -5, -6};
        QCOMPARE(zv::load_window(depth, locked, own, kept), (LoadWindow{kind, first, second}));
    }

    void own_range_window_data()
    {
        QTest::addColumn<int>("file_ww");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("wanted");
        // True rows have a width of 0 or 1, and a width of 1 is what a picture plan carries. They
        // also have a depth from 9 to 16. A real width of 2, or a depth of 8, 17 or 24, keeps the
        // file's own handling.
        QTest::newRow("picture, 16 bits") << 1 << 16 << true;
        QTest::newRow("no window, 12 bits") << 0 << 12 << true;
        QTest::newRow("no window, 9 bits") << 0 << 9 << true;
        QTest::newRow("file's window, 12 bits") << 2 << 12 << false;
        QTest::newRow("no window, 8 bits") << 1 << 8 << false;
        QTest::newRow("no window, 17 bits") << 1 << 17 << false;
        QTest::newRow("no window, colour") << 1 << 24 << false;
    }
    void own_range_window()
    {
        QFETCH(int, file_ww);
        QFETCH(int, depth);
        QFETCH(bool, wanted);
        QCOMPARE(zv::wants_own_range_window(file_ww, depth), wanted);
    }

    void zoom_rule_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("viewport");
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("lock_zoom_pan");
        QTest::addColumn<bool>("auto_fit");
        QTest::addColumn<zv::LoadZoom>("zoom");
        // The single-frame rows set the order of precedence. With nothing set the picture is shown
        // at actual size, auto fit gives fit, and the zoom/pan lock gives locked_view even when
        // auto fit is also on.
        QTest::newRow("one frame") << 1 << 0 << true << false << false << LoadZoom::actual_size;
        QTest::newRow("one frame, auto fit") << 1 << 0 << true << false << true << LoadZoom::fit;
        QTest::newRow("one frame, locked") << 1 << 0 << true << true << true << LoadZoom::locked_view;
        // A cine in the first viewport is fitted by its first frame, lock or not.
        QTest::newRow("cine in viewport 0, locked") << 30 << 0 << true << true << false << LoadZoom::fit;
        // Without a held first frame there is nothing to fit by, so the lock applies again.
        QTest::newRow("cine in viewport 0, no frame") << 30 << 0 << false << true << false << LoadZoom::locked_view;
        // Fitting a cine by its first frame is only expected in viewport 0. In viewports 1 to 3
        // the single-frame precedence holds.
        QTest::newRow("cine in viewport 2, locked") << 30 << 2 << true << true << false << LoadZoom::locked_view;
        QTest::newRow("cine in viewport 3") << 30 << 3 << true << false << false << LoadZoom::actual_size;
        QTest::newRow("cine in viewport 1, auto fit") << 30 << 1 << true << false << true << LoadZoom::fit;
        QTest::newRow("cine in viewport 1, locked") << 30 << 1 << true << true << true << LoadZoom::locked_view;
    }
    void zoom_rule()
    {
        QFETCH(int, frames);
        QFETCH(int, viewport);
        QFETCH(bool, held);
        QFETCH(bool, lock_zoom_pan);
        QFETCH(bool, auto_fit);
        QFETCH(zv::LoadZoom, zoom);
        // Each row is run for a DICOM file and for a picture, because the zoom rule is not meant
        // to depend on the kind of file.
        for (const bool dicom : {true, false}) {
            const LoadFinish finish = zv::plan_load_finish(shown_of(dicom, frames, viewport, held),
                                                           state_with(false, lock_zoom_pan, auto_fit));
            QCOMPARE(finish.zoom, zoom);
        }
    }

    // One frame gets a caption and no cine panel; several, the panel and no
    // caption; a file that showed nothing (no frames counted) has neither.
    void caption_and_cine_panel_data()
    {
        QTest::addColumn<bool>("dicom");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QString>("series");
        QTest::addColumn<int>("instance");
        QTest::addColumn<bool>("captioned");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("panel");
        // The caption reads "Se# <series>, Img# <instance>", and both values are inserted as they
        // are.
        QTest::newRow("DICOM, one frame") << true << 1 << "3" << 17 << true << "Se# 3, Img# 17" << false;
        QTest::newRow("picture") << false << 1 << "0" << 0 << true << "Se# 0, Img# 0" << false;
        QTest::newRow("cine of 30") << true << 30 << "3" << 17 << false << "" << true;
        QTest::newRow("nothing shown") << false << 0 << "0" << 0 << false << "" << false;
        // As pydicom's files read.
        QTest::newRow("CT_small") << true << 1 << "1" << 1 << true << "Se# 1, Img# 1" << false;
        QTest::newRow("JPEG2000") << true << 1 << "1" << 3 << true << "Se# 1, Img# 3" << false;
        QTest::newRow("series 0") << true << 1 << "0" << 1 << true << "Se# 0, Img# 1" << false;
        // An empty series number is inserted unchanged, leaving nothing between "Se#" and the
        // comma.
        QTest::newRow("no series number") << true << 1 << "" << 0 << true << "Se# , Img# 0" << false;
        QTest::newRow("RT dose, 15 frames") << true << 15 << "1" << 1 << false << "" << true;
        QTest::newRow("two frames") << true << 2 << "1" << 1 << false << "" << true;
    }
    void caption_and_cine_panel()
    {
        QFETCH(bool, dicom);
        QFETCH(int, frames);
        QFETCH(QString, series);
        QFETCH(int, instance);
        QFETCH(bool, captioned);
        QFETCH(QString, caption);
        QFETCH(bool, panel);
        // shown_of's defaults (viewport 1, first frame held) are kept, and state_with(false) sets
        // no locks. Only the frame count, series and instance vary from row to row.
        LoadShown shown = shown_of(dicom, frames);
        shown.series_number = series;
        shown.instance_number = instance;
        const LoadFinish finish = zv::plan_load_finish(shown, state_with(false));
        // label is an optional, so a missing caption is checked as nullopt rather than as an empty
        // string.
        QCOMPARE(finish.label, captioned ? std::optional<QString>(caption) : std::nullopt);
        QCOMPARE(finish.cine_panel, panel);
    }

    // A DICOM load from the file's window to the overlay's text: the file's
    // window is the viewport's and the one it came with; under the window lock
    // the window shown and told is the one the viewport had before.
    void dicom_window_shown_and_told_data()
    {
        QTest::addColumn<bool>("lock");
        QTest::addColumn<int>("file_ww");
        QTest::addColumn<int>("file_wl");
        QTest::addColumn<int>("before_ww");
        QTest::addColumn<int>("before_wl");
        QTest::addColumn<int>("shown_ww");
        QTest::addColumn<int>("shown_wl");
        QTest::addColumn<QString>("text");
        // Unlocked, the file's 1600/600 replaces the viewport's 400/40. Under the lock, the
        // viewport keeps its 500/100, and that is what the text reports.
        QTest::newRow("MR_small") << false << 1600 << 600 << 400 << 40 << 1600 << 600 << "WW/WL: 1600/600";
        QTest::newRow("MR_small under the lock at 500/100")
            << true << 1600 << 600 << 500 << 100 << 500 << 100 << "WW/WL: 500/100";
        QTest::newRow("CT window, the viewport's wider") << false << 400 << 40 << 1500 << -600 << 400 << 40
                                                          << "WW/WL: 400/40";
    }
    void dicom_window_shown_and_told()
    {
        QFETCH(bool, lock);
        QFETCH(int, file_ww);
        QFETCH(int, file_wl);
        QFETCH(int, before_ww);
        QFETCH(int, before_wl);
        QFETCH(int, shown_ww);
        QFETCH(int, shown_wl);
        QFETCH(QString, text);
        dicom_var read = ct_record();
        read.window_width1 = file_ww;
        read.window_center1 = file_wl;
        ViewportLoadState state = state_with(lock);
        state.window = {before_ww, before_wl, 0, 0};
        // A slope of 1.0 is passed so that only the window varies in these rows.
        const zv::ViewportLoadPlan plan = zv::plan_dicom_load(read, 1.0, state);
        // The file's window, kept as the one to reset to.
        QCOMPARE(plan.ww, file_ww);
        QCOMPARE(plan.wl, file_wl);
        QCOMPARE(plan.keep_locked_window.has_value(), lock);
        // A 16-bit picture is shown through the viewport's new window, or the kept one.
        const ViewportWindow own{plan.ww, plan.wl, 0, 0};
        // The ViewportWindow{} fallback is only reached when there is no lock, and then
        // load_window takes the own window, so the fallback's values never show up.
        const LoadWindow w = zv::load_window(16, lock, own, plan.keep_locked_window.value_or(ViewportWindow{}));
        QCOMPARE(w, (LoadWindow{LoadWindow::Kind::window_level, shown_ww, shown_wl}));
        LoadShown shown = shown_of(true, 1);
        // Whatever window load_window picked is passed on as the one shown, tying the window
        // chosen to the text printed.
        shown.window = {w.first, w.second, 0, 0};
        QCOMPARE(zv::plan_load_finish(shown, state).window_text, text);
    }

    void units_and_overlay_texts_data()
    {
        QTest::addColumn<bool>("dicom");
        QTest::addColumn<bool>("takes_window");  // the picture shown: grey of 9 to 16 bits
        QTest::addColumn<int>("measure_unit");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("window_text");
        // Only a picture in the second unit gives the inch mark. A DICOM file stays in "mm"
        // whichever unit is chosen.
        QTest::newRow("DICOM, millimetres") << true << true << 0 << "mm" << "WW/WL: 500/100";
        QTest::newRow("DICOM, inches") << true << true << 1 << "mm" << "WW/WL: 500/100";
        QTest::newRow("picture, millimetres") << false << false << 0 << "mm" << "B/C: 7/-8";
        QTest::newRow("picture, inches") << false << false << 1 << "\"" << "B/C: 7/-8";
        // The text follows the picture, not the kind of file it came in.
        QTest::newRow("16-bit grey picture") << false << true << 0 << "mm" << "WW/WL: 500/100";
        QTest::newRow("colour DICOM") << true << false << 0 << "mm" << "B/C: 7/-8";
    }
    void units_and_overlay_texts()
    {
        QFETCH(bool, dicom);
        QFETCH(bool, takes_window);
        QFETCH(int, measure_unit);
        QFETCH(QString, unit);
        QFETCH(QString, window_text);
        // The window lock is on, yet the expected text quotes the shown window 500/100, not the
        // state's 1500/-600. The overlay text follows the picture shown, not the viewport's
        // previous window.
        ViewportLoadState state = state_with(true);
        state.measure_unit = measure_unit;
        LoadShown shown = shown_of(dicom, 1);
        shown.takes_window = takes_window;
        const LoadFinish finish = zv::plan_load_finish(shown, state);
        QCOMPARE(finish.unit_text, unit);
        // In every row the second unit text is "mm" and the calibration is 1.0, whatever
        // measure_unit is.
        QCOMPARE(finish.unit_text2, QStringLiteral("mm"));
        QCOMPARE(finish.calibration, 1.0);
        QCOMPARE(finish.window_text, window_text);
        // The zoom percentage is inserted as given, with a space before the percent sign.
        QCOMPARE(zv::load_zoom_text(250), QStringLiteral("Zoom: 250 %"));
    }

    // Only a DICOM file looks for a side-car, and only while insets are on.
    void side_car_only_for_dicom_with_insets_on()
    {
        // All four combinations are checked, so the side-car flag is true only when both
        // conditions hold.
        for (const bool dicom : {true, false}) {
            for (const bool inset_on : {true, false}) {
                ViewportLoadState state = state_with(false);
                state.inset_on = inset_on;
                QCOMPARE(zv::plan_load_finish(shown_of(dicom, 1), state).look_for_side_car, dicom && inset_on);
            }
        }
    }

    void side_car_path_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("side_car");
        // Only the last suffix is replaced with ".ins", and a path without one gets ".ins"
        // appended. A name made only of a leading dot and a suffix, such as ".scan", is treated as
        // having no suffix.
        QTest::newRow("extension") << "/d/scan.dcm" << "/d/scan.ins";
        QTest::newRow("none") << "/d/IM0001" << "/d/IM0001.ins";
        QTest::newRow("two dots") << "/d/a.b.dcm" << "/d/a.b.ins";
        QTest::newRow("all extension") << "/d/.scan" << "/d/.scan.ins";
    }
    void side_car_path()
    {
        QFETCH(QString, file);
        QFETCH(QString, side_car);
        QCOMPARE(zv::side_car_path(file), side_car);
    }

    void inset_place_data()
    {
        QTest::addColumn<int>("client_w");
        QTest::addColumn<int>("client_h");
        QTest::addColumn<int>("image_w");
        QTest::addColumn<int>("image_h");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        // The rows fit one rule. The inset is a quarter of the client width, its height follows
        // the picture's aspect, and it sits 2 pixels in from the right and bottom edges. Here
        // 400/4 = 100 wide, 100*100/200 = 50 high, left 400-100-2 = 298, top 300-50-2 = 248.
        QTest::newRow("wide picture") << 400 << 300 << 200 << 100 << true << 298 << 248 << 100 << 50;
        // The main picture's aspect, whatever the viewport's shape.
        QTest::newRow("tall picture") << 400 << 600 << 256 << 1024 << true << 298 << 198 << 100 << 400;
        // 10 / 4 = 2.5 goes to the even 2.
        QTest::newRow("half to even") << 40 << 40 << 4 << 1 << true << 28 << 36 << 10 << 2;
        // A width of 3/4 comes to 0 pixels, so nothing is placed.
        QTest::newRow("viewport too narrow") << 3 << 300 << 200 << 100 << false << 0 << 0 << 0 << 0;
        // The width is 40/4 = 10, and the height 10*1/100 = 0.1 rounds to 0, so nothing is placed.
        QTest::newRow("flat to nothing") << 40 << 40 << 100 << 1 << false << 0 << 0 << 0 << 0;
        // A picture with no size gives no aspect to follow, so no place is returned.
        QTest::newRow("no picture") << 400 << 300 << 0 << 0 << false << 0 << 0 << 0 << 0;
    }
    void inset_place()
    {
        QFETCH(int, client_w);
        QFETCH(int, client_h);
        QFETCH(int, image_w);
        QFETCH(int, image_h);
        QFETCH(bool, placed);
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(int, w);
        QFETCH(int, h);
        const std::optional<zv::InsetPlace> place = zv::side_car_inset_place(client_w, client_h, image_w, image_h);
        QCOMPARE(place.has_value(), placed);
        // The place is only dereferenced when one is expected. If it were missing when expected,
        // the has_value check above would already have failed the test.
        if (placed)
            QCOMPARE(*place, (zv::InsetPlace{left, top, w, h}));
    }

    // Why a DICOM file is not shown: it did not load, holds no pixel data, or
    // its first frame gives no picture. A file that shows tells nothing.
    void dicom_problems()
    {
        const QString path = QStringLiteral("/d/x.dcm");
        // A successful load that has pixel data yields an empty string, which a caller can test
        // with isEmpty. Every failure text starts with "Error loading file [path] ".
        QVERIFY(zv::dicom_load_problem(zv::DicomStatus::Success, true, path).isEmpty());
        QCOMPARE(zv::dicom_load_problem(zv::DicomStatus::NotDicom, false, path),
                 QStringLiteral("Error loading file [/d/x.dcm] Not a DICOM File!"));
        QCOMPARE(zv::dicom_load_problem(zv::DicomStatus::Truncated, true, path),
                 QStringLiteral("Error loading file [/d/x.dcm] file ends early"));
        // The status here is Success, but without pixel data the load is still reported, this time
        // as a file without images.
        QCOMPARE(zv::dicom_load_problem(zv::DicomStatus::Success, false, path),
                 QStringLiteral("Error loading file [/d/x.dcm] File does not contain images!"));
        QVERIFY(zv::dicom_decode_problem(zv::DicomStatus::Success, true, path).isEmpty());
        // Decode failures use a different prefix, "Error Loading Dicom file [path] ". DecodeFailed
        // names a compressed picture, while Success without a picture gives the general "cannot be
        // decoded".
        QCOMPARE(zv::dicom_decode_problem(zv::DicomStatus::DecodeFailed, false, path),
                 QStringLiteral("Error Loading Dicom file [/d/x.dcm] the compressed picture cannot be decoded"));
        QCOMPARE(zv::dicom_decode_problem(zv::DicomStatus::Success, false, path),
                 QStringLiteral("Error Loading Dicom file [/d/x.dcm] the picture cannot be decoded"));
        // With no reason given, only the general line is returned. A reason is put on a second
        // line and ends with a full stop.
        QCOMPARE(zv::clip_failure_message(QString()), QStringLiteral("Error Loading file"));
        QCOMPARE(zv::clip_failure_message(QStringLiteral("frames of 9000 x 9000 are too large")),
                 QStringLiteral("Error Loading file\nframes of 9000 x 9000 are too large."));
    }

    // Each message names the file and says why it is not shown, as the
    // viewport's load tells it.
    void dicom_problem_texts_data()
    {
        QTest::addColumn<bool>("decoding");  // the first frame's decode, or the data set's load
        QTest::addColumn<zv::DicomStatus>("status");
        QTest::addColumn<bool>("has");       // pixel data, or a decoded picture
        QTest::addColumn<QString>("message");  // "<path>" stands for the file
        // The "<path>" placeholder is replaced in the expected text by the real temporary path
        // before the comparison.
        const QString not_loaded = QStringLiteral("Error loading file [<path>] ");
        const QString not_shown = QStringLiteral("Error Loading Dicom file [<path>] ");
        using S = zv::DicomStatus;
        QTest::newRow("text file") << false << S::NotDicom << false << not_loaded + "Not a DICOM File!";
        QTest::newRow("truncated") << false << S::Truncated << false << not_loaded + "file ends early";
        QTest::newRow("no pixel data") << false << S::Success << false
                                       << not_loaded + "File does not contain images!";
        // The path is a real folder in every row, yet FileNotFound still expects "file not found".
        // The status picks the text here, not what is on disk.
        QTest::newRow("missing") << false << S::FileNotFound << false << not_loaded + "file not found";
        QTest::newRow("a folder in its place") << false << S::FileUnreadable << false
                                               << not_loaded + "is a folder, not a file";
        // A Corrupt status is reported even when pixel data is present.
        QTest::newRow("damaged") << false << S::Corrupt << true << not_loaded + "file is damaged";
        QTest::newRow("huge dimensions") << true << S::TooLarge << false << not_shown + "image or file is too large";
        QTest::newRow("corrupt compressed") << true << S::DecodeFailed << false
                                            << not_shown + "the compressed picture cannot be decoded";
        QTest::newRow("decoded to nothing") << true << S::Success << false
                                            << not_shown + "the picture cannot be decoded";
        QTest::newRow("loaded") << false << S::Success << true << "";
        QTest::newRow("decoded") << true << S::Success << true << "";
    }
    void dicom_problem_texts()
    {
        QFETCH(bool, decoding);
        QFETCH(zv::DicomStatus, status);
        QFETCH(bool, has);
        QFETCH(QString, message);
        // A folder, so that the file system says what stands in the file's place.
        const QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.path();
        const QString problem = decoding ? zv::dicom_decode_problem(status, has, path)
                                         : zv::dicom_load_problem(status, has, path);
        // The message is copied before the replacement because replace changes the string in
        // place.
        QCOMPARE(problem, QString(message).replace("<path>", path));
    }

    // Nothing of the DICOM file read before describes a picture; the film
    // printer's settings the record carries stay.
    void anonymous_picture_record()
    {
        // Each field that is set differs from what the anonymous description writes, so every
        // reset can be seen. The printer fields are set as well, to show that they survive.
        dicom_var dv = ct_record();
        dv.patient_name = QStringLiteral("Doe^Jane");
        dv.bits_stored = 12;
        dv.image_orientation = {1, 0, 0, 0, 1, 0};
        dv.patient_orientation_row = QStringLiteral("L");
        dv.image_position = {1, 2, 3};
        dv.pixel_spacing_row = 0.5;
        dv.remote_aet = QStringLiteral("PRINTER");
        dv.film_copies = 3;
        zv::describe_anonymous_picture(dv);
        // The picture counts as one frame with neutral patient, study and series values. Its
        // window, rescale and spacing are those of an unscaled 8-bit picture plan.
        QCOMPARE(dv.frames_count, 1);
        QCOMPARE(dv.patient_name, QStringLiteral("Unknown Patient"));
        QCOMPARE(dv.patient_id, QStringLiteral("1"));
        QCOMPARE(dv.study_instance_uid, QStringLiteral("1"));
        QCOMPARE(dv.series_instance_uid, QStringLiteral("0"));
        QCOMPARE(dv.series_number, QStringLiteral("0"));
        QCOMPARE(dv.instance_number, 0);
        QCOMPARE(dv.modality, QStringLiteral("Unknown"));
        QCOMPARE(dv.window_width1, 1);
        QCOMPARE(dv.window_center1, 1);
        QCOMPARE(dv.rescale_slope, 1.0);
        QCOMPARE(dv.rescale_intercept, 0.0);
        QCOMPARE(dv.pixel_spacing_row, 1.0);
        // Bits stored goes back to 0, and the orientation, patient orientation and position are
        // cleared. None of the previous file's geometry applies to the picture.
        QCOMPARE(dv.bits_stored, uint8_t(0));
        QCOMPARE(dv.image_orientation, (std::array<double, 6>{}));
        QVERIFY(dv.patient_orientation_row.isEmpty());
        QCOMPARE(dv.image_position, (std::array<double, 3>{}));
        // The remote AET and film copies are left as they were.
        QCOMPARE(dv.remote_aet, QStringLiteral("PRINTER"));
        QCOMPARE(dv.film_copies, 3);
    }
};

// The main function runs the test class with a QCoreApplication and no widgets, in keeping with
// the program linking only the core library.
QTEST_GUILESS_MAIN(TestViewportPlan)
#include "tst_viewport_plan.moc"
