// The operation dispatcher and the image actions: which viewports an operation
// reaches, every operation family, the calibration tool at any zoom, the locks, the
// window/level reset, the inset switch and the preset menu.
#include "imaging/pixel_ops.h"
#include "tests/grey_dicom_fixture.h"
#include "tests/viewer_test_form.h"

#include <QMenu>
#include <array>
#include <QPainter>
#include <climits>
#include <QToolButton>
#include <QtTest>

using zv_test::ViewerForm;

namespace {

// Joins the pydicom test folder with a file name; the tests that call it first skip or branch when
// that folder is empty.
QString test_file(const char* name)
{
    return zv_test::pydicom_test_files() + "/" + QLatin1String(name);
}

// 3 x 2 samples, all different, so every mirror and turn is told apart.
zv::BitmapPtr small_picture()
{
    // Each sample is 100 + 10 * y + x, so the top row reads 100, 101, 102 and the bottom row reads
    // 110, 111, 112; the 12 matches the 12-bit picture that expected_after's code 40 case speaks
    // of.
    return zv_test::grey16(3, 2, 12, false, [](int x, int y) { return 100 + 10 * y + x; });
}

// A snapshot of a viewport's picture that QCOMPARE can check in one go through the defaulted ==,
// covering the size, every sample and the negative flag.
struct Samples {
    int width = 0, height = 0;
    std::vector<int> v;
    bool negative = false;  // shown as its negative
    bool operator==(const Samples&) const = default;
};

// Reads the viewport's current bitmap in row-major order, the same order in which expected_after
// writes its rows; with no bitmap it returns the default: zero size, no samples, not negative.
Samples samples_of(const zv::ImageControl* im)
{
    Samples s;
    const zv::BitmapPtr b = im->Bitmap();
    if (!b)
        return s;
    s.width = b->width;
    s.height = b->height;
    s.negative = b->monochrome1;
    for (int y = 0; y < b->height; ++y)
        for (int x = 0; x < b->width; ++x)
            s.v.push_back(b->sample(x, y));
    return s;
}

// The samples of small_picture() after a change, written out by hand: rows top to bottom.
Samples expected_after(int code)
{
    // Codes that are not listed fall through to the unchanged picture, so callers pass 0 to get
    // the reference for a viewport that an operation must not reach.
    switch (code) {
    case 40:  // a 12-bit picture keeps its samples and is shown as its negative
        return {3, 2, {100, 101, 102, 110, 111, 112}, true};
    case 200:  // left to right
        return {3, 2, {102, 101, 100, 112, 111, 110}};
    case 201:  // top to bottom
        return {3, 2, {110, 111, 112, 100, 101, 102}};
    case 202:  // a quarter turn clockwise: the bottom-left sample comes to the top left
        return {2, 3, {110, 100, 111, 101, 112, 102}};
    // The six samples in reverse reading order, at the same 3 x 2 size.
    case 203:
        return {3, 2, {112, 111, 110, 102, 101, 100}};
    // Two wide and three tall, with the original's right column (102, 112) as the top row and its
    // left column as the bottom row.
    case 204:
        return {2, 3, {102, 112, 101, 111, 100, 110}};
    default:  // unchanged
        return {3, 2, {100, 101, 102, 110, 111, 112}};
    }
}

// Qt sets WA_SetCursor when a widget is given a cursor of its own and clears it on unsetCursor, so
// true here means the viewport has no cursor of its own.
bool default_cursor(const zv::ImageControl* im)
{
    return !im->testAttribute(Qt::WA_SetCursor);
}

// Four viewports shown and all selected; 0 and 1 hold the small picture, 2
// holds it too but is left out of the selection, 3 is empty.
void four_with_selection(ViewerForm& v)
{
    TForm1& f = v.f();
    f.View_Four_Images_ActExecute(nullptr);
    for (int n : {0, 1, 2})
        v.put(n, small_picture());
    // The flag is cleared after the pictures are put, so a test can tell a viewport that is not
    // selected (2) from one that is empty (3).
    f.image_forms.selected[2] = 0;
}

}  // namespace

// Qt Test runs every private slot as one test; a slot ending in _data fills the rows that the slot
// of the same name without the suffix fetches with QFETCH, and that slot runs once per row. Each
// test builds its own ViewerForm.
class TestDispatcher : public QObject {
    Q_OBJECT

private slots:
    // ---- which viewports an operation reaches

    void nothing_without_a_picture_in_the_active_viewport()
    {
        ViewerForm v;
        TForm1& f = v.f();
        f.View_Four_Images_ActExecute(nullptr);
        for (int n : {1, 2, 3})
            v.put(n, small_picture());
        // The active viewport is the empty one, the precondition the whole test rests on: the
        // pictures elsewhere must not be touched.
        QCOMPARE(f.image_forms.active_image, 0);
        // Neither an image change (40) nor a tool choice (306) gets through: no samples change,
        // the tool mode keeps its starting -1 and viewport 1 keeps the default cursor.
        f.Apply_Viewport_Operation(40);
        f.Apply_Viewport_Operation(306);
        for (int n : {1, 2, 3})
            QCOMPARE(samples_of(v.image(n)), expected_after(0));
        QCOMPARE(f.tool_mode, -1);
        QVERIFY(default_cursor(v.image(1)));
    }

    void nothing_while_the_active_image_control_is_hidden()
    {
        ViewerForm v;
        TForm1& f = v.f();
        f.View_Two_Images_Horizontally_ActExecute(nullptr);
        v.put(0, small_picture());
        v.put(1, small_picture());
        // Viewport 0 is the active one; hiding it alone blocks the operation, even though viewport
        // 1 is shown and holds a picture.
        v.image(0)->hide();
        f.Apply_Viewport_Operation(40);
        QCOMPARE(samples_of(v.image(1)), expected_after(0));
    }

    void nothing_without_a_layout()
    {
        ViewerForm v;
        TForm1& f = v.f();
        v.put(0, small_picture());
        // A viewport count of zero means there is no layout, and then the picture in viewport 0
        // must stay as it was.
        f.image_forms.images_count = 0;
        f.Apply_Viewport_Operation(40);
        QCOMPARE(samples_of(v.image(0)), expected_after(0));
    }

    void selected_shown_viewports_with_a_picture_only()
    {
        ViewerForm v;
        TForm1& f = v.f();
        four_with_selection(v);
        // Code 40 reaches viewports 0 and 1 only.
        f.Apply_Viewport_Operation(40);
        QCOMPARE(samples_of(v.image(0)), expected_after(40));
        QCOMPARE(samples_of(v.image(1)), expected_after(40));
        QCOMPARE(samples_of(v.image(2)), expected_after(0));  // not selected
        QVERIFY(!v.image(3)->Bitmap());                     // empty: passed over

        // One viewport layout: only the active viewport is shown, whatever else is flagged.
        f.View_One_Image_ActExecute(nullptr);
        f.image_forms.selected = {1, 1, 1, 1};
        // Code 40 toggles: a second call turns viewport 0's negative back into the original, while
        // viewport 1, hidden in this layout, keeps its negative even though it is flagged.
        f.Apply_Viewport_Operation(40);
        QCOMPARE(samples_of(v.image(0)), expected_after(0));  // inverted back
        QCOMPARE(samples_of(v.image(1)), expected_after(40));
        QCOMPARE(samples_of(v.image(2)), expected_after(0));
    }

    void single_selection_follows_the_click()
    {
        ViewerForm v;
        TForm1& f = v.f();
        four_with_selection(v);
        // With Select_Viewport_Frames(0) in force, a click on viewport 1 makes it active and moves
        // the single selection to it, so a mirror (200) then reaches viewport 1 and leaves
        // viewport 0 alone.
        f.Select_Viewport_Frames(0);
        f.Image2Click(v.image(1));
        QCOMPARE(f.image_forms.active_image, 1);
        f.Apply_Viewport_Operation(200);
        QCOMPARE(samples_of(v.image(0)), expected_after(0));
        QCOMPARE(samples_of(v.image(1)), expected_after(200));
    }

    // ---- every operation family, on two selected viewports and one left out

    void operations_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("tool_after");  // -2: the tool mode is not touched
        QTest::addColumn<QString>("cursor");  // "", "cross", "gamma", "all default"
        // These codes must leave the tool mode at the 77 the test sets and every cursor on the
        // pointing hand.
        for (int code : {0, 1, 2, 20, 21, 22, 23, 40, 41, 200, 201, 202, 203, 204, 205, 750, 7, 326, 751, -1})
            QTest::newRow(qPrintable(QString::number(code))) << code << -2 << QString();
        // Each named code picks a tool, and the number after it is the tool mode it must leave
        // behind; of these, only 33 also changes the reached viewports' cursor, to the one checked
        // against screen_cursor(21).
        QTest::newRow("30 pan") << 30 << 10 << QString();
        QTest::newRow("31 window") << 31 << 13 << QString();
        QTest::newRow("32 brightness") << 32 << 11 << QString();
        QTest::newRow("33 gamma") << 33 << 12 << QStringLiteral("gamma");
        QTest::newRow("34 zoom") << 34 << 14 << QString();
        // Code 52 clears the tool and the mouse engagement, and no viewport, reached or not, may
        // keep a cursor of its own afterwards.
        QTest::newRow("52 no tool") << 52 << -1 << QStringLiteral("all default");
        // Tool codes whose tool mode equals the code itself, with a cross cursor on the reached
        // viewports only.
        for (int code : {300, 304, 306, 308, 309, 310, 312, 313, 320, 321, 322, 323, 324, 325})
            QTest::newRow(qPrintable(QString::number(code))) << code << code << QStringLiteral("cross");
    }

    void operations()
    {
        QFETCH(int, code);
        QFETCH(int, tool_after);
        QFETCH(QString, cursor);
        ViewerForm v;
        TForm1& f = v.f();
        four_with_selection(v);
        // Zoom 130 differs both from the 100 that code 0 restores and from the locked 300 that
        // code 2 copies in; the pointing-hand cursor shows whether a code touched a viewport's
        // cursor.
        for (int n : {0, 1, 2}) {
            f.Set_Zoom(v.image(n), 130, false);
            v.image(n)->setCursor(Qt::PointingHandCursor);
        }
        // No row expects a tool mode of 77, so an untouched tool mode shows as 77; mouse_engaged
        // starts true so that only code 52 can be seen to clear it.
        f.tool_mode = 77;
        f.mouse_engaged = true;
        // The locked values are what codes 2, 20, 21, 22 and 23 copy into the reached viewports;
        // each differs from a fresh viewport's own value, for example gamma 170 against 100.
        f.locked_zoom = 300;
        f.locked_ww = 200;
        f.locked_wl = 150;
        f.locked_brightness = 20;
        f.locked_contrast = -10;
        f.locked_gamma = 170;
        f.locked_pan_x = 7;
        f.locked_pan_y = -9;
        QCoreApplication::processEvents();  // paints pending from the set-up happen now
        // Counts the OnPaint signals of the three viewports from here on, so only paints caused by
        // the operation itself are counted.
        int paints = 0;
        for (int n : {0, 1, 2})
            connect(v.image(n), &zv::ImageControl::OnPaint, this, [&paints] { ++paints; });

        f.Apply_Viewport_Operation(code);

        for (int n : {0, 1, 2}) {
            zv::ImageControl* im = v.image(n);
            // Viewports 0 and 1 are selected and so reached; viewport 2 holds the same picture but
            // is left out.
            const bool reached = n != 2;
            const size_t i = size_t(n);
            const QString where = QStringLiteral("viewport %1").arg(n);
            switch (code) {
            case 0:
                // Code 0 sets zoom 100 and centres the 3-wide picture: with a client width of 203,
                // its left edge sits at (203 - 3) / 2 = 100.
                QCOMPARE(im->PaintZoomFactor(), reached ? 100 : 130);
                if (reached)
                    QCOMPARE(im->ViewLeft(), (im->ClientWidth() - 3) / 2);
                break;
            case 1:
                // Code 1 switches the reached viewports to fit mode; the other viewport stays in
                // the zoom mode that Set_Zoom left.
                QCOMPARE(im->PaintSizeMode(), reached ? int(zv::smFit) : int(zv::smZoom));
                break;
            case 2:
                // Code 2 copies locked_zoom (300) into the reached viewports; the other viewport
                // keeps the 130 set above.
                QCOMPARE(f.image_forms.zoom[i], reached ? 300 : 130);
                break;
            case 20:
                // The viewport that is not reached keeps 1 and 0, the window a fresh viewport
                // starts with.
                QCOMPARE(f.image_forms.ww[i], reached ? 200 : 1);
                QCOMPARE(f.image_forms.wl[i], reached ? 150 : 0);
                if (reached) {
                    // 50 .. 250, whatever the picture's own values (100 .. 112).
                    const QImage& shown = im->display_image();
                    for (int y = 0; y < 2; ++y)
                        for (int x = 0; x < 3; ++x)
                            QVERIFY(std::abs(qGray(shown.pixel(x, y)) -
                                             zv_test::windowed_grey(100 + 10 * y + x, 50, 250)) <= 1);
                }
                break;
            case 21:
                // Code 21 puts brightness 20 and contrast -10 into the paint state; the viewport
                // that is not reached stays at 0 and 0.
                QCOMPARE(im->PaintIntensity(), reached ? 20 : 0);
                QCOMPARE(im->PaintContrast(), reached ? -10 : 0);
                // Each reached viewport keeps the values, and a later drag on
                // it goes on from there. Its text tells what a right drag on
                // it changes: on these 12-bit grey pictures their window.
                QCOMPARE(f.image_forms.brightness[i], reached ? 20 : 0);
                QCOMPARE(f.image_forms.contrast[i], reached ? -10 : 0);
                // Comparing against reached makes this text required on viewports 0 and 1 and
                // rules it out on viewport 2, which the code leaves with a different text.
                QCOMPARE(f.image_forms.ww_wl_text[i] == QStringLiteral("WW/WL: 1/0"), reached);
                break;
            case 22:
                // Code 22 sets gamma 170 both in the paint state and in the stored value; 100 is
                // what a fresh viewport has.
                QCOMPARE(im->PaintGamma(), reached ? 170 : 100);
                QCOMPARE(f.image_forms.gamma[i], reached ? 170 : 100);
                break;
            case 23:
                // Code 23 moves the view to the locked pan (7, -9); for the viewport that is not
                // reached, only its left edge is checked against 7.
                if (reached) {
                    QCOMPARE(im->ViewLeft(), 7);
                    QCOMPARE(im->ViewTop(), -9);
                } else {
                    QVERIFY(im->ViewLeft() != 7);
                }
                break;
            case 40:
            case 200:
            case 201:
            case 202:
            case 203:
            case 204:
                // For the invert and mirror codes, reached viewports show the hand-written result
                // for the code and the other viewport shows the unchanged picture.
                QCOMPARE(samples_of(im), expected_after(reached ? code : 0));
                break;
            case 41: {
                // The expected emboss comes from running emboss_pixels with the same 1 and 500 on
                // a fresh copy of small_picture, which must report 1; the operation must leave
                // exactly those samples, with the negative flag still false.
                zv::Bitmap embossed = *small_picture();
                QCOMPARE(zv::emboss_pixels(embossed, 1, 500), 1);
                Samples e{3, 2, {}};
                for (int y = 0; y < 2; ++y)
                    for (int x = 0; x < 3; ++x)
                        e.v.push_back(embossed.sample(x, y));
                QCOMPARE(samples_of(im), reached ? e : expected_after(0));
                break;
            }
            default:
                // Every other code must leave the samples untouched; where names the viewport in
                // the failure message.
                QVERIFY2(samples_of(im) == expected_after(0), qPrintable(where));
                break;
            }
            // A cross: reached viewports get a cross and the other keeps the pointing hand. Gamma:
            // reached viewports must equal screen cursor 21. All default: no viewport has a cursor
            // of its own. Any other row: every viewport keeps the pointing hand.
            if (cursor == "cross")
                QCOMPARE(im->cursor().shape(), reached ? Qt::CrossCursor : Qt::PointingHandCursor);
            else if (cursor == "gamma")
                QVERIFY(reached ? im->cursor() == f.screen_cursor(21) : im->cursor().shape() == Qt::PointingHandCursor);
            else if (cursor == "all default")  // no tool: no viewport keeps a tool's cursor
                QVERIFY2(default_cursor(im), qPrintable(where));
            else
                QCOMPARE(im->cursor().shape(), Qt::PointingHandCursor);
        }
        // A value of -2 means the row expects the tool mode the test set, 77.
        QCOMPARE(f.tool_mode, tool_after == -2 ? 77 : tool_after);
        // Only code 52 clears mouse_engaged.
        QCOMPARE(f.mouse_engaged, code != 52);
        // No events are processed after the call, so these paints happened inside
        // Apply_Viewport_Operation itself.
        if (code == 750 || code == 0 || code == 20)
            QVERIFY(paints >= 2);  // repainted at once
        if (code == 750)
            QVERIFY(paints <= 2);  // ... the two selected ones only
    }

    // The display changes of a drag reach every selected viewport before any
    // is painted, and each is painted once, with the texts its overlay tells.
    void display_drags_paint_each_viewport_once_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("window/level") << 20;
        QTest::newRow("brightness and contrast") << 21;
        QTest::newRow("zoom") << 2;
    }

    void display_drags_paint_each_viewport_once()
    {
        QFETCH(int, code);
        ViewerForm v;
        TForm1& f = v.f();
        four_with_selection(v);
        f.locked_ww = 200;
        f.locked_wl = 150;
        f.locked_brightness = 20;
        f.locked_contrast = -10;
        f.locked_zoom = 300;
        QCoreApplication::processEvents();  // paints pending from the set-up happen now
        // True once viewport n carries the values of the operation under test, both in the form's
        // per-viewport arrays and, for codes 21 and 2, in the control's paint state.
        auto changed = [&](int n) {
            const size_t i = size_t(n);
            switch (code) {
            case 20:
                return f.image_forms.ww[i] == 200 && f.image_forms.ww_wl_text[i] == QStringLiteral("WW/WL: 200/150");
            case 21:  // the text of these grey pictures tells their window
                return v.image(n)->PaintIntensity() == 20 && f.image_forms.brightness[i] == 20 &&
                       f.image_forms.ww_wl_text[i] == QStringLiteral("WW/WL: 1/0");
            default:
                return v.image(n)->PaintZoomFactor() == 300 && f.image_forms.zoom[i] == 300;
            }
        };
        // paints counts each viewport's paints; paints_before_all_changed counts the paints that
        // came while viewport 0 or viewport 1 still lacked the new values.
        std::array<int, 3> paints{}, paints_before_all_changed{};
        for (int n : {0, 1, 2})
            connect(v.image(n), &zv::ImageControl::OnPaint, this, [&, n] {
                ++paints[size_t(n)];
                if (!changed(0) || !changed(1))
                    ++paints_before_all_changed[size_t(n)];
            });

        f.Apply_Viewport_Operation(code);

        // Both selected viewports changed and the unselected one did not.
        QVERIFY(changed(0) && changed(1) && !changed(2));
        QCOMPARE(paints[0], 1);
        QCOMPARE(paints[1], 1);
        QCOMPARE(paints[2], 0);  // not selected
        // No paint came before both selected viewports held the new values, which is the order the
        // test asks for.
        QCOMPARE(paints_before_all_changed[0], 0);
        QCOMPARE(paints_before_all_changed[1], 0);
    }

    void full_turn_leaves_the_picture()
    {
        ViewerForm v;
        TForm1& f = v.f();
        // A 5 x 3 picture with samples x * 7 + y; since y stays below 7, every sample is distinct,
        // for example (1, 2) gives 9 and (2, 0) gives 14.
        v.put(0, zv_test::grey16(5, 3, 12, false, [](int x, int y) { return x * 7 + y; }));
        const Samples before = samples_of(v.image(0));
        // Code 205 leaves both the samples and the size exactly as they were.
        f.Apply_Viewport_Operation(205);
        QCOMPARE(samples_of(v.image(0)), before);
        // The rotate action still turns the same picture afterwards: 5 x 3 becomes 3 x 5.
        f.Rotate_ActExecute(nullptr);
        QCOMPARE(v.image(0)->ImageWidth(), 3);
        QCOMPARE(v.image(0)->ImageHeight(), 5);
    }

    void invert_and_emboss_every_page()
    {
        ViewerForm v;
        TForm1& f = v.f();
        zv::BitmapList pages;
        // Three 3 x 3 pages with samples 1000 * k + 50 * x + 7 * y, so no two pages share their
        // values.
        for (int k = 0; k < 3; ++k)
            pages.push_back(zv_test::grey16(3, 3, 12, false, [k](int x, int y) { return 1000 * k + 50 * x + 7 * y; }));
        v.put(0, pages);
        // The invert action works on every page, not only the one shown.
        f.Invert_ActExecute(nullptr);
        QCOMPARE(v.image(0)->BitmapListIndex(), 2);  // the last page stays shown
        std::vector<zv::Bitmap> embossed;
        for (int k = 0; k < 3; ++k) {
            v.image(0)->SetBitmapListIndex(k);
            const zv::Bitmap& b = *v.image(0)->Bitmap();
            // Inversion keeps the stored samples of each page; only monochrome1 changes.
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 3; ++x)
                    QCOMPARE(b.sample(x, y), 1000 * k + 50 * x + 7 * y);
            QVERIFY(b.monochrome1);  // every page is shown as its negative
            // The expected emboss of each page is made from its inverted copy, negative flag
            // included.
            embossed.push_back(b);
            QCOMPARE(zv::emboss_pixels(embossed.back(), 1, 500), 1);
        }
        // Page 0 is shown before the emboss action, yet afterwards page 2 is shown, just as after
        // inverting.
        v.image(0)->SetBitmapListIndex(0);
        f.Emboss_ActExecute(nullptr);
        QCOMPARE(v.image(0)->BitmapListIndex(), 2);
        for (int k = 0; k < 3; ++k) {
            v.image(0)->SetBitmapListIndex(k);
            // The data of each page must equal its own expected emboss.
            QVERIFY(v.image(0)->Bitmap()->data == embossed[size_t(k)].data);
        }
    }

    void invert_pauses_and_resumes_the_cine()
    {
        ViewerForm v;
        TForm1& f = v.f();
        const QString path = v.env->root() + "/cine.dcm";
        zv_test::GreyImageSpec spec;
        spec.frames = 5;
        spec.bits_stored = 12;
        // Every frame ramps from dark at the left to light at the right.
        spec.sample = [](int fr, int x, int) { return fr + 1000 * x; };
        QVERIFY(zv_test::write_grey_dicom(path, spec));
        v.load(0, path);
        // QTRY_VERIFY keeps processing events and checking again, up to its default timeout, until
        // the bitmap appears.
        QTRY_VERIFY(v.image(0)->Bitmap() != nullptr);
        zv::ImageControl* image = v.image(0);
        // Reads the shown grey of columns 0 and 3 in the first row.
        const auto left_and_right = [image] {
            const QImage& shown = image->display_image();
            return std::pair{qGray(shown.pixel(0, 0)), qGray(shown.pixel(3, 0))};
        };
        const auto [left, right] = left_and_right();
        // Before the inversion, the left must be dark (below 64) and the right light (above 192).
        QVERIFY2(left < 64 && right > 192, qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
        f.Run_Cine();
        QVERIFY(f.cine_playing);
        QVERIFY(f.Cine1->IsRunning());

        // What the inversion sees while it works on the frame, repaint by repaint.
        bool inverting = false;
        int repaints = 0, repaints_while_playing = 0;
        // Counts repaints only during the invert call; a repaint while the cine timer runs or the
        // playing flag is set would mean the frame was drawn with the cine still going.
        const QMetaObject::Connection watch = QObject::connect(image, &zv::ImageControl::OnPaint, [&](QPainter*) {
            if (!inverting)
                return;
            ++repaints;
            if (f.Cine1->IsRunning() || f.cine_playing)
                ++repaints_while_playing;
        });
        inverting = true;
        f.Invert_ActExecute(nullptr);
        inverting = false;
        // Disconnecting keeps later repaints, such as those of the resumed cine, out of the
        // counters.
        QObject::disconnect(watch);
        QVERIFY2(repaints > 0, "the inverted frame is repainted while the cine is paused");
        QCOMPARE(repaints_while_playing, 0);

        // Afterwards the frame shown is the negative, and the cine runs again.
        QVERIFY(image->Bitmap()->monochrome1);
        const auto [inverted_left, inverted_right] = left_and_right();
        // Each grey must become 255 minus its old value, within one level: a left of 10 becomes
        // about 245.
        QVERIFY2(std::abs(inverted_left - (255 - left)) <= 1 && std::abs(inverted_right - (255 - right)) <= 1,
                 qPrintable(QStringLiteral("%1 %2 -> %3 %4").arg(left).arg(right).arg(inverted_left).arg(inverted_right)));
        QVERIFY(f.cine_playing);
        QVERIFY(f.Cine1->IsRunning());
        // Stops the cine before the test ends.
        f.Pause_Cine();
    }

    void image_actions_reach_their_operations()
    {
        ViewerForm v;
        TForm1& f = v.f();
        v.put(0, small_picture());
        // Each action must give the same result as its operation code: the horizontal flip as 200,
        // the vertical flip as 201 and rotate as 202.
        f.Flip_Horizontal_ActExecute(nullptr);
        QCOMPARE(samples_of(v.image(0)), expected_after(200));
        // The second flip restores the original, since expected_after describes changes from the
        // unchanged picture.
        f.Flip_Horizontal_ActExecute(nullptr);
        f.Flip_Vertical_ActExecute(nullptr);
        QCOMPARE(samples_of(v.image(0)), expected_after(201));
        f.Flip_Vertical_ActExecute(nullptr);
        f.Rotate_ActExecute(nullptr);
        QCOMPARE(samples_of(v.image(0)), expected_after(202));
        f.Fit_to_Screen_ActExecute(nullptr);
        QCOMPARE(v.image(0)->PaintSizeMode(), int(zv::smFit));
        f.Actual_Size_ActExecute(nullptr);
        QCOMPARE(v.image(0)->PaintSizeMode(), int(zv::smNormal));
        // Gamma correction picks tool 12 and the gamma cursor, the same as code 33 does in
        // operations.
        f.Gamma_Correction_ActExecute(nullptr);
        QCOMPARE(f.tool_mode, 12);
        QVERIFY(v.image(0)->cursor() == f.screen_cursor(21));
    }

    // ---- the calibration tool at any zoom

    void calibration_tool_at_any_zoom_data()
    {
        QTest::addColumn<int>("zoom0");
        QTest::addColumn<int>("zoom1");
        QTest::addColumn<int>("tool_before");
        // The zoom pairs lie on both sides of 150 and go up to 5000; one row starts from the pan
        // tool (10) and one from the calibration tool 310 itself.
        QTest::newRow("120 and 200, from no tool") << 120 << 200 << -1;
        QTest::newRow("151 and 5000, from the pan tool") << 151 << 5000 << 10;
        QTest::newRow("from the calibration tool itself") << 300 << 300 << 310;
        QTest::newRow("both below 150") << 100 << 150 << -1;
    }
    void calibration_tool_at_any_zoom()
    {
        QFETCH(int, zoom0);
        QFETCH(int, zoom1);
        QFETCH(int, tool_before);
        ViewerForm v;
        TForm1& f = v.f();
        f.View_Two_Images_Horizontally_ActExecute(nullptr);
        v.put(0, small_picture());
        v.put(1, small_picture());
        f.Set_Zoom(v.image(0), zoom0, false);
        f.Set_Zoom(v.image(1), zoom1, false);
        f.tool_mode = tool_before;
        f.Apply_Viewport_Operation(310);
        // Whatever the zoom or the previous tool, choosing the calibration tool shows no message.
        QCOMPARE(v.messages, QStringList{});
        QCOMPARE(f.tool_mode, 310);
        QCOMPARE(v.image(0)->cursor().shape(), Qt::CrossCursor);
        QCOMPARE(v.image(1)->cursor().shape(), Qt::CrossCursor);
        // The views stay as they were.
        QCOMPARE(v.image(0)->PaintZoomFactor(), zoom0);
        QCOMPARE(v.image(1)->PaintZoomFactor(), zoom1);
    }

    // ---- the window of each viewport's own file

    void window_uses_each_viewport_own_file()
    {
        if (zv_test::pydicom_test_files().isEmpty())
            QSKIP("python3-pydicom's test files are not installed");
        ViewerForm v;
        TForm1& f = v.f();
        f.View_Two_Images_Horizontally_ActExecute(nullptr);
        v.load(0, test_file("MR_small.dcm"));     // signed 16-bit, slope 1
        v.load(1, test_file("JPGExtended.dcm"));  // unsigned 12-bit, read last
        // The global DICOM state holds the unsigned flag of the file read last, which does not
        // match viewport 0's signed file; the check below uses each viewport's own dicom entry.
        QCOMPARE(global_dicom_var.signed_pixels, uint8_t(0));
        f.locked_ww = 1000;
        f.locked_wl = 500;
        f.Apply_Viewport_Operation(20);
        for (int n : {0, 1}) {
            const zv::Bitmap& b = *v.image(n)->Bitmap();
            // Signed samples are compared after a shift by half their range (1 << 15 = 32768 for
            // 16 stored bits), which puts them on the same unsigned scale as lo and hi.
            const int offset = b.is_signed ? 1 << (b.bits_stored - 1) : 0;
            QCOMPARE(b.is_signed, n == 0);
            const QImage& shown = v.image(n)->display_image();
            // The window's own ends, not drawn into the picture's values.
            const dicom_var& own = f.image_forms.dicom[size_t(n)];
            // A slope of 0 is taken as 1, so the divisions below never divide by zero.
            const double m = own.rescale_slope == 0.0 ? 1.0 : own.rescale_slope;
            const double c = 500 - own.rescale_intercept;
            // With level 500 and width 1000, the window ends in stored values are (500 - intercept
            // - 500) / slope and (500 - intercept + 500) / slope: 0 to 1000 for intercept 0 and
            // slope 1, and 1024 to 2024 for intercept -1024.
            const int lo = int(std::nearbyint((c - 500) / m)) + offset;
            const int hi = int(std::nearbyint((c + 500) / m)) + offset;
            // Only every 13th pixel in each direction is checked, to keep the loop short.
            for (int y = 0; y < b.height; y += 13)
                for (int x = 0; x < b.width; x += 13)
                    QVERIFY(std::abs(qGray(shown.pixel(x, y)) -
                                     zv_test::windowed_grey(b.sample(x, y) + offset, lo, hi)) <= 1);
            // Both viewports state the window that was applied, not a value rescaled by their own
            // file.
            QCOMPARE(f.image_forms.ww_wl_text[size_t(n)], QStringLiteral("WW/WL: 1000/500"));
        }
    }

    // ---- the locks

    void locks_data()
    {
        QTest::addColumn<bool>("window_lock");  // false: the zoom/pan lock
        QTest::addColumn<QString>("hint_on");
        QTest::addColumn<int>("icon_on");
        QTest::addColumn<QString>("hint_off");
        QTest::addColumn<int>("icon_off");
        QTest::newRow("zoom/pan") << false << QStringLiteral("Unlock Zoom\\Pan. Change while scrolling images.") << 41
                                  << QStringLiteral("Lock pan\\Zoom while scrolling images. ") << 64;
        QTest::newRow("window") << true << QStringLiteral("UnLock Image Window or Color Adjustments") << 44
                                << QStringLiteral("Lock Image Window or Color Adjustments") << 65;
    }
    void locks()
    {
        QFETCH(bool, window_lock);
        QFETCH(QString, hint_on);
        QFETCH(int, icon_on);
        QFETCH(QString, hint_off);
        QFETCH(int, icon_off);
        ViewerForm v;
        TForm1& f = v.f();
        // The action, button and flag are picked for the lock under test, so one body covers both
        // locks.
        zv::Action* act = window_lock ? f.Lock_Image_Window_or_Color_Adjustments_Act : f.Lock_Zoom_Pan_Adjustments_Act;
        QToolButton* button = window_lock ? f.AdvToolBarButton23 : f.AdvToolBarButton24;
        bool& flag = window_lock ? f.lock_window : f.lock_zoom_pan;
        // Each lock starts off and shows its off icon.
        QVERIFY(!flag);
        QCOMPARE(act->ImageIndex(), icon_off);
        // Triggering turns the lock on and switches both the icon and the button's hint; a second
        // trigger turns it off again.
        act->trigger();
        QVERIFY(flag);
        QCOMPARE(act->ImageIndex(), icon_on);
        QCOMPARE(button->toolTip(), hint_on);
        act->trigger();
        QVERIFY(!flag);
        QCOMPARE(act->ImageIndex(), icon_off);
        QCOMPARE(button->toolTip(), hint_off);
        // Once the lock is off, the tool button must not stay pressed.
        QVERIFY(!button->isDown());
        // The other lock is left as it was.
        QVERIFY(!(window_lock ? f.lock_zoom_pan : f.lock_window));
    }

    // ---- window/level reset

    void reset_passes_over_empty_viewports()
    {
        ViewerForm v;
        TForm1& f = v.f();
        f.View_Four_Images_ActExecute(nullptr);
        // Viewports 0 and 1 get 12-bit ramps (x * 500), viewport 3 gets an 8-bit ramp (x * 60),
        // and viewport 2 stays empty.
        for (int n : {0, 1})
            v.put(n, zv_test::grey16(8, 8, 12, false, [](int x, int) { return x * 500; }));
        v.put(3, zv_test::grey8(4, 4, [](int x, int) { return x * 60; }));
        for (int n : {0, 1}) {
            // Each file window is 2000 + n wide at level 1000 + n, different per viewport so a
            // mix-up would show; a 300/100 window is then applied on top.
            f.image_forms.dicom_ww[size_t(n)] = 2000 + n;
            f.image_forms.dicom_wl[size_t(n)] = 1000 + n;
            f.Apply_Window_Level(v.image(n), 300, 100, 0.0, 1.0, true, false);
        }
        // Viewport 3 gets brightness 40, contrast 25 and gamma 180, both stored and painted.
        f.image_forms.brightness[3] = 40;
        f.image_forms.contrast[3] = 25;
        f.image_forms.gamma[3] = 180;
        f.Apply_Brightness_Contrast(v.image(3), 40, 25, false);
        f.Apply_Gamma(v.image(3), 180);
        f.image_forms.selected = {0, 0, 0, 0};  // selected or not, every shown viewport is reset

        f.Reset_WW_WL_ActExecute(nullptr);

        for (int n : {0, 1}) {
            // Viewports 0 and 1 go back to their own file window, and their text says so.
            QCOMPARE(f.image_forms.ww[size_t(n)], 2000 + n);
            QCOMPARE(f.image_forms.wl[size_t(n)], 1000 + n);
            QCOMPARE(f.image_forms.ww_wl_text[size_t(n)], QStringLiteral("WW/WL: %1/%2").arg(2000 + n).arg(1000 + n));
        }
        // The reset passes over viewport 2, which stays empty.
        QVERIFY(!v.image(2)->Bitmap());
        // The 8-bit viewport goes back to brightness 0, contrast 0 and gamma 100 in both places,
        // and its text gives brightness and contrast instead of a window.
        QCOMPARE(f.image_forms.brightness[3], 0);
        QCOMPARE(f.image_forms.contrast[3], 0);
        QCOMPARE(f.image_forms.gamma[3], 100);
        QCOMPARE(v.image(3)->PaintIntensity(), 0);
        QCOMPARE(v.image(3)->PaintContrast(), 0);
        QCOMPARE(v.image(3)->PaintGamma(), 100);
        QCOMPARE(f.image_forms.ww_wl_text[3], QStringLiteral("B/C: 0/0"));
    }

    // ---- inset pictures on and off

    void inset_switch()
    {
        ViewerForm v;
        TForm1& f = v.f();
        // This layout shows only viewports 0 and 1; viewport 3 also gets a picture and a red 4 x 4
        // inset, but stays hidden.
        f.View_Two_Images_Horizontally_ActExecute(nullptr);
        for (int n : {1, 3}) {
            v.put(n, small_picture());
            v.image(n)->SetFloater(zv_test::rgb24(4, 4, qRgb(255, 0, 0)));
            v.image(n)->SetFloaterShown(true);
        }
        // The inset switch starts on.
        QVERIFY(f.inset_on);
        // Turning it off hides the inset in shown viewports only, so hidden viewport 3 keeps its
        // flag.
        f.image_Inset_ON_OFF_ActExecute(nullptr);
        QVERIFY(!f.inset_on);
        QVERIFY(!v.image(1)->FloaterShown());
        QVERIFY(v.image(3)->FloaterShown());  // not shown in this layout
        QVERIFY(!v.image(0)->FloaterShown());
        // Turning it on again shows the inset wherever one exists; viewport 0 has none and stays
        // without.
        f.image_Inset_ON_OFF_ActExecute(nullptr);
        QVERIFY(f.inset_on);
        QVERIFY(v.image(1)->FloaterShown());
        QVERIFY(!v.image(0)->FloaterShown());  // no inset picture: nothing to show
    }

    // ---- the preset menu

    void preset_menu_data()
    {
        QTest::addColumn<QString>("modality");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QList<int>>("indexes");
        // CT lists four presets tagged 0 to 3 and MR three tagged 4 to 6, each tag being the
        // preset's position in the whole list; the double backslash in the captions is a single
        // backslash in the text.
        QTest::newRow("CT") << "CT"
                            << QStringList{"Brain Soft [ WW=135 \\ WL=10 ]", "Abdomen Soft [ WW=530 \\ WL=215 ]",
                                           "Scano Bone [ WW=860 \\ WL=490 ]", "Brain Bone [ WW=1565 \\ WL=395 ]"}
                            << QList<int>{0, 1, 2, 3};
        QTest::newRow("MR") << "MR"
                            << QStringList{"MR1 [ WW=10000 \\ WL=5000 ]", "MR2 [ WW=1000 \\ WL=500 ]",
                                           "MR3 [ WW=200 \\ WL=100 ]"}
                            << QList<int>{4, 5, 6};
        // The modality match is case-sensitive: lower-case ct, an unknown modality and an empty
        // one all give an empty menu.
        QTest::newRow("lower-case ct") << "ct" << QStringList{} << QList<int>{};
        QTest::newRow("picture") << "Unknown" << QStringList{} << QList<int>{};
        QTest::newRow("no modality") << "" << QStringList{} << QList<int>{};
    }
    void preset_menu()
    {
        QFETCH(QString, modality);
        QFETCH(QStringList, captions);
        QFETCH(QList<int>, indexes);
        ViewerForm v;
        TForm1& f = v.f();
        // The menu is built from the modality of the viewport it is given; viewport 2 is used so
        // that the active viewport 0 plays no part.
        f.image_forms.modality[2] = modality;
        f.Build_WW_WL_Menu(2);
        QStringList got;
        QList<int> tags;
        for (QAction* a : f.WW_WL_PopUP->actions()) {
            got << a->text();
            tags << a->data().toInt();
        }
        QCOMPARE(got, captions);
        QCOMPARE(tags, indexes);
        // The modality the menu was built for is recorded even when no preset matched.
        QCOMPARE(f.preset_menu_modality, modality);
    }

    void preset_menu_is_rebuilt_every_time()
    {
        ViewerForm v;
        TForm1& f = v.f();
        // The 12-bit picture put here gets the CT presets, as the four items and the recorded
        // modality show.
        v.put(0, zv_test::grey16(8, 8, 12, false, [](int x, int) { return x * 500; }));
        f.WW_WL_Presets_ActExecute(nullptr);
        // The menu is closed again before its contents are read.
        f.WW_WL_PopUP->hide();
        QCOMPARE(f.WW_WL_PopUP->actions().size(), 4);
        QCOMPARE(f.preset_menu_modality, QStringLiteral("CT"));
        // The settings dialog edits the list: the first CT preset goes, one is renamed.
        ww_wl_presets.removeFirst();
        ww_wl_presets[0].name = QStringLiteral("Abdomen");
        ww_wl_presets[0].ww = 400;
        f.WW_WL_Presets_ActExecute(nullptr);
        f.WW_WL_PopUP->hide();
        QStringList got;
        for (QAction* a : f.WW_WL_PopUP->actions())
            got << a->text() + "#" + a->data().toString();
        // The rebuilt menu shows the edits and tags its items 0 to 2, their new positions in the
        // list.
        QCOMPARE(got, (QStringList{"Abdomen [ WW=400 \\ WL=215 ]#0", "Scano Bone [ WW=860 \\ WL=490 ]#1",
                                    "Brain Bone [ WW=1565 \\ WL=395 ]#2"}));
        // Clicking the first item applies the preset it shows.
        f.WW_WL_PopUP->actions().first()->trigger();
        QCOMPARE(f.image_forms.ww[0], 400);
        QCOMPARE(f.image_forms.wl[0], 215);
        // The preset also becomes the locked width, the value that code 20 copies into viewports.
        QCOMPARE(f.locked_ww, 400);
    }

    void preset_click_data()
    {
        QTest::addColumn<int>("selection");  // 1 single, 4 all
        QTest::addColumn<int>("kind");       // 12 or 8: the active viewport's picture
        QTest::addColumn<bool>("applied0");
        QTest::addColumn<bool>("applied1");
        QTest::newRow("single selection") << 1 << 12 << true << false;
        QTest::newRow("all selected") << 4 << 12 << true << true;
        QTest::newRow("8-bit active: ignored") << 4 << 8 << false << false;
    }
    void preset_click()
    {
        QFETCH(int, selection);
        QFETCH(int, kind);
        QFETCH(bool, applied0);
        QFETCH(bool, applied1);
        ViewerForm v;
        TForm1& f = v.f();
        f.View_Two_Images_Horizontally_ActExecute(nullptr);
        // The active viewport gets either an 8-bit picture or a 12-bit one with -1024.0 and 1.0,
        // the latter matching viewport 1.
        if (kind == 8)
            v.put(0, zv_test::grey8(4, 4, [](int x, int) { return x; }));
        else
            v.put(0, zv_test::grey16(8, 8, 12, false, [](int x, int) { return x * 500; }), -1024.0, 1.0);
        v.put(1, zv_test::grey16(8, 8, 12, false, [](int x, int) { return x * 500; }), -1024.0, 1.0);
        // The single-selection row narrows the selection to viewport 0; the other rows keep both
        // viewports selected.
        if (selection == 1)
            f.Select_Viewport_Frames(0);
        // The menu for viewport 0 starts with Brain Soft even when that viewport holds the 8-bit
        // picture.
        f.Build_WW_WL_Menu(0);
        QAction* brain_soft = f.WW_WL_PopUP->actions().value(0);
        QVERIFY(brain_soft);
        QCOMPARE(brain_soft->text(), QStringLiteral("Brain Soft [ WW=135 \\ WL=10 ]"));
        brain_soft->trigger();
        // Viewports the click does not reach keep the default window 1/0.
        QCOMPARE(f.image_forms.ww[0], applied0 ? 135 : 1);
        QCOMPARE(f.image_forms.wl[0], applied0 ? 10 : 0);
        QCOMPARE(f.image_forms.ww[1], applied1 ? 135 : 1);
        // An 8-bit active picture makes the click do nothing at all, the locked width included.
        QCOMPARE(f.locked_ww, kind == 8 ? 1 : 135);
        if (applied0) {
            // 10 + 1024 -/+ 67.5 = 966.5 and 1101.5, to the even neighbours 966 and 1102.
            const int grey = qGray(v.image(0)->display_image().pixel(2, 0));
            QVERIFY2(std::abs(grey - zv_test::windowed_grey(1000, 966, 1102)) <= 1, qPrintable(QString::number(grey)));
        }
    }

    void preset_click_with_a_bad_index_does_nothing_data()
    {
        QTest::addColumn<QVariant>("tag");
        // Tags past the end of the list, negative, not numeric, or missing.
        QTest::newRow("past the end") << QVariant(7);
        QTest::newRow("negative") << QVariant(-1);
        QTest::newRow("not a number") << QVariant(QStringLiteral("x"));
        QTest::newRow("no tag") << QVariant();
    }
    void preset_click_with_a_bad_index_does_nothing()
    {
        QFETCH(QVariant, tag);
        ViewerForm v;
        TForm1& f = v.f();
        v.put(0, zv_test::grey16(8, 8, 12, false, [](int x, int) { return x * 500; }));
        // A stand-alone action that is not in the menu, carrying the row's tag.
        QAction item(QStringLiteral("stale"));
        item.setData(tag);
        f.WW_WL_ListviewClick(&item);
        // A null sender, and a sender that is an image control rather than a menu action, must be
        // ignored as well.
        f.WW_WL_ListviewClick(nullptr);
        f.WW_WL_ListviewClick(f.Image1);
        // Nothing changes: viewport 0 keeps the default width 1 and the locked width stays 1.
        QCOMPARE(f.image_forms.ww[0], 1);
        QCOMPARE(f.locked_ww, 1);
    }

    // ---- bad input: the viewer stays usable

    void odd_pictures_survive_every_operation()
    {
        ViewerForm v;
        TForm1& f = v.f();
        f.View_Four_Images_ActExecute(nullptr);
        // The odd inputs are an 8-bit picture, a colour picture, a one-pixel signed 16-bit picture
        // of -5, and the empty viewport 3.
        v.put(0, zv_test::grey8(3, 2, [](int x, int y) { return x * 40 + y; }));
        v.put(1, zv_test::rgb24(3, 2, qRgb(200, 10, 30)));
        v.put(2, zv_test::grey16(1, 1, 16, true, [](int, int) { return -5; }));
        // A CT preset of width 0 is added, so the menu loop below applies a zero-width window too.
        ww_wl_presets.append({0, 40, QStringLiteral("Zero width"), QStringLiteral("CT")});
        // Every code exercised elsewhere in this file, tools included; each one runs in both
        // passes below.
        const int codes[] = {0, 1, 2, 20, 21, 22, 23, 30, 31, 32, 33, 34, 40, 41, 52, 200, 201, 202, 203, 204, 205,
                             300, 304, 306, 308, 309, 310, 312, 313, 320, 321, 322, 323, 324, 325, 326, 750};
        // First pass: width 0 and zoom 1.
        f.locked_ww = 0;
        f.locked_wl = 40;
        f.locked_zoom = 1;
        for (int code : codes)
            f.Apply_Viewport_Operation(code);
        // Second pass: a large negative width and zoom 5000.
        f.locked_ww = -70000;
        f.locked_zoom = 5000;
        for (int code : codes)
            f.Apply_Viewport_Operation(code);
        // Then comes a reset, followed by every preset in every viewport's menu, with each
        // viewport made active first.
        f.Reset_WW_WL_ActExecute(nullptr);
        for (int n = 0; n < 4; ++n) {
            f.Activate_Viewport(n);
            f.Build_WW_WL_Menu(n);
            for (QAction* a : f.WW_WL_PopUP->actions())
                a->trigger();
        }
        // Still in working order: every picture renders and the one-pixel one keeps its size.
        for (int n : {0, 1, 2})
            QVERIFY(!v.image(n)->display_image().isNull());
        QCOMPARE(v.image(2)->ImageWidth(), 1);
        // The rotations may have turned the 3 x 2 picture, so only its sample count, 6, is
        // checked.
        QCOMPARE(v.image(0)->ImageWidth() * v.image(0)->ImageHeight(), 6);
        QCOMPARE(v.messages, QStringList{});  // the calibration tool is chosen at 5000 % too
        v.messages.clear();
        // When the pydicom files exist, a real CT file must load into the empty viewport without a
        // message and still take a 400/40 window after everything above.
        if (!zv_test::pydicom_test_files().isEmpty()) {
            v.load(3, test_file("CT_small.dcm"));
            QVERIFY(v.messages.isEmpty());
            f.Activate_Viewport(3);
            f.Select_Viewport_Frames(3);
            f.locked_ww = 400;
            f.locked_wl = 40;
            f.Apply_Viewport_Operation(20);
            QCOMPARE(f.image_forms.ww[3], 400);
        }
    }
};

// QTEST_MAIN creates the application object and runs every test slot; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestDispatcher)
#include "tst_dispatcher.moc"
