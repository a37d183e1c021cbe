// Viewport layouts and selection: the geometry of the three layouts, the
// selection frames and the active viewport, the cine controls following the
// active viewport, and what a resize of the image area keeps.
#include "tests/grey_dicom_fixture.h"
#include "tests/viewer_test_form.h"
#include "viewer/viewport_layout.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

using zv_test::ViewerForm;
using Rects = QList<QRect>;

// Registers QList<QRect> with the meta-type system so the data tables can hold it as a column and
// QFETCH can read it back.
Q_DECLARE_METATYPE(Rects)

namespace {

// Frame-colour checks compare against this value, and an unselected viewport's frame reads 0.
constexpr int32_t kSelected = 0x00EAD5D5;  // red 213, green 213, blue 234

// Looks the tool button up by object name, so "Next_Page_Act" finds the child named
// "button_Next_Page_Act".
QToolButton* page_button(TForm1& f, const char* action)
{
    return f.findChild<QToolButton*>(QStringLiteral("button_") + QLatin1String(action));
}

// Goes through the menu actions' trigger() rather than the Execute methods, so the action's own
// connection is exercised; any count other than 1 or 2, including 0 or 3, picks the four-viewport
// layout.
void run_layout(TForm1& f, int count)
{
    if (count == 1)
        f.View_One_Image_Act->trigger();
    else if (count == 2)
        f.View_Two_Images_Horizontally_Act->trigger();
    else
        f.View_Four_Images_Act->trigger();
}

}  // namespace

class TestLayouts : public QObject {
    Q_OBJECT

private slots:
    // ---- geometry alone

    void panel_rects_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("active");
        QTest::addColumn<QSize>("area");
        QTest::addColumn<Rects>("rects");
        const QRect none;
        // Sides are halved with integer division: 843 / 2 = 421 and 653 / 2 = 326, so the right
        // column starts at x 421 and the lower row at y 326.
        QTest::newRow("four on 843 x 653")
            << 4 << 0 << QSize(843, 653)
            << Rects{{0, 0, 421, 326}, {421, 0, 421, 326}, {0, 326, 421, 326}, {421, 326, 421, 326}};
        // The active index plays no part here: viewports 0 and 1 share the width and each takes
        // the full height of 653.
        QTest::newRow("two on 843 x 653") << 2 << 3 << QSize(843, 653)
                                          << Rects{{0, 0, 421, 653}, {421, 0, 421, 653}, none, none};
        // The single layout gives the whole area to the active viewport, here 2, and leaves the
        // other three empty.
        QTest::newRow("one, viewport 2 active") << 1 << 2 << QSize(843, 653)
                                                << Rects{none, none, {0, 0, 843, 653}, none};
        QTest::newRow("four on an even area")
            << 4 << 1 << QSize(1000, 800)
            << Rects{{0, 0, 500, 400}, {500, 0, 500, 400}, {0, 400, 500, 400}, {500, 400, 500, 400}};
        // Counts other than 1, 2 and 4 yield four empty rectangles rather than a fallback layout.
        QTest::newRow("no layout") << 0 << 0 << QSize(843, 653) << Rects{none, none, none, none};
        QTest::newRow("three is no layout") << 3 << 0 << QSize(843, 653) << Rects{none, none, none, none};
    }
    void panel_rects()
    {
        QFETCH(int, count);
        QFETCH(int, active);
        QFETCH(QSize, area);
        QFETCH(Rects, rects);
        // The result always has four slots, one per viewport, and an empty QRect marks a viewport
        // the layout hides.
        const std::array<QRect, 4> got = layout_panel_rects(count, active, area);
        for (int n = 0; n < 4; ++n)
            QCOMPARE(got[size_t(n)], rects[n]);
    }

    void shown_viewports_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("active");
        QTest::addColumn<QList<int>>("shown");
        QTest::newRow("one") << 1 << 3 << QList<int>{3};
        QTest::newRow("two") << 2 << 3 << QList<int>{0, 1};
        QTest::newRow("four") << 4 << 2 << QList<int>{0, 1, 2, 3};
        QTest::newRow("none") << 0 << 0 << QList<int>{};
        // An active index outside 0 .. 3 leaves nothing shown in the single layout.
        QTest::newRow("bad active") << 1 << 4 << QList<int>{};
    }
    void shown_viewports()
    {
        QFETCH(int, count);
        QFETCH(int, active);
        QFETCH(QList<int>, shown);
        // The global qualifier is needed because this slot has the same name; without it the call
        // would resolve to the member.
        const std::vector<int> got = ::shown_viewports(count, active);
        // Converted to a QList so that QCOMPARE can print both sides when they differ.
        QCOMPARE(QList<int>(got.begin(), got.end()), shown);
    }

    // ---- the layouts on the main window

    void layouts_on_the_window_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<Rects>("rects");
        const QRect none;
        QTest::newRow("one") << 1 << Rects{{0, 0, 843, 653}, none, none, none};
        QTest::newRow("two") << 2 << Rects{{0, 0, 421, 653}, {421, 0, 421, 653}, none, none};
        QTest::newRow("four") << 4
                              << Rects{{0, 0, 421, 326}, {421, 0, 421, 326}, {0, 326, 421, 326}, {421, 326, 421, 326}};
    }
    void layouts_on_the_window()
    {
        QFETCH(int, count);
        QFETCH(Rects, rects);
        ViewerForm v;
        TForm1& f = v.f();
        v.as_after_an_import();
        // Fixes the area at the size used by the panel_rects rows, so the expected rectangles are
        // the same numbers.
        f.Panel_images->resize(843, 653);
        run_layout(f, count);
        QCOMPARE(f.image_forms.images_count, count);
        // Each layout action resets the active viewport to 0, whatever was active before.
        QCOMPARE(f.image_forms.active_image, 0);
        QRegion covered;
        for (int n = 0; n < 4; ++n) {
            QFrame* p = f.viewport_panel(n);
            const QRect want = rects[n];
            // isVisibleTo is relative to the form, so the check holds even though the form is
            // never shown on screen.
            QCOMPARE(p->isVisibleTo(&f), !want.isEmpty());
            if (want.isEmpty())
                continue;
            QCOMPARE(p->geometry(), want);
            // The image control must fill its panel exactly, not just sit inside it.
            QCOMPARE(v.image(n)->size(), want.size());
            covered += want;
        }
        // With odd sides a one-pixel column (row) stays uncovered, and nothing else.
        QCOMPARE(covered.contains(QPoint(842, 100)), count == 1);
        // The four-viewport rows end at 326 + 326 = 652, which excludes y 652; the one and two
        // layouts use the full height of 653.
        QCOMPARE(covered.contains(QPoint(100, 652)), count != 4);
        // The pixel at (841, 651) is covered in every layout, so the leftover is at most one
        // column and one row.
        QVERIFY(covered.contains(QPoint(841, 651)));
        // Selection, frames and page buttons.
        QCOMPARE(f.image_forms.selection_mode, count == 1 ? 1 : 4);
        for (int n = 0; n < 4; ++n) {
            // In mode 4 all four viewports count as selected, even the two that the two-viewport
            // layout hides.
            const bool selected = count != 1 || n == 0;
            QCOMPARE(f.image_forms.selected[size_t(n)], uint8_t(selected));
            QCOMPARE(v.image(n)->FrameColor(), selected ? kSelected : 0);
            // The outer frame thickness marks the active viewport, which the layout action has set
            // to 0.
            QCOMPARE(v.image(n)->FrameOuterThickness(), n == 0 ? 1 : 0);
        }
        QCOMPARE(page_button(f, "Previous_Page_Act")->isEnabled(), count != 1);
        QCOMPARE(page_button(f, "Next_Page_Act")->isEnabled(), count != 1);
    }

    void one_viewport_enlarges_the_active_one()
    {
        ViewerForm v;
        TForm1& f = v.f();
        v.as_after_an_import();
        f.Panel_images->resize(843, 653);
        // Calls the Execute handler directly with a null sender instead of triggering the action.
        f.View_Four_Images_ActExecute(nullptr);
        f.Image3Click(v.image(2));
        QCOMPARE(f.image_forms.active_image, 2);
        QCOMPARE(f.image_forms.selection_mode, 4);  // clicking in mode 4 keeps the selection
        f.View_One_Image_ActExecute(nullptr);
        QCOMPARE(f.image_forms.images_count, 1);
        QCOMPARE(f.image_forms.active_image, 2);
        QCOMPARE(f.image_forms.selection_mode, 1);
        // Leaving mode 4 for the single layout keeps only the active viewport selected.
        QCOMPARE(f.image_forms.selected, (std::array<uint8_t, 4>{0, 0, 1, 0}));
        // It is viewport 2, not 0, that now fills the whole area.
        QCOMPARE(f.viewport_panel(2)->geometry(), QRect(0, 0, 843, 653));
        for (int n : {0, 1, 3})
            QVERIFY(!f.viewport_panel(n)->isVisibleTo(&f));
        QCOMPARE(v.image(2)->FrameOuterThickness(), 1);
        QCOMPARE(v.image(2)->FrameColor(), kSelected);
        QCOMPARE(v.image(0)->FrameColor(), 0);
        QVERIFY(!page_button(f, "Previous_Page_Act")->isEnabled());
        QVERIFY(!page_button(f, "Next_Page_Act")->isEnabled());
    }

    void layouts_refit_and_keep_the_repaint_setting_data()
    {
        QTest::addColumn<bool>("auto_fit");
        QTest::addColumn<bool>("repaint");
        QTest::newRow("fit, repaint on") << true << true;
        QTest::newRow("actual size, repaint off") << false << false;
    }
    void layouts_refit_and_keep_the_repaint_setting()
    {
        QFETCH(bool, auto_fit);
        QFETCH(bool, repaint);
        ViewerForm v;
        TForm1& f = v.f();
        for (int n = 0; n < 4; ++n)
            v.put(n, zv_test::grey16(40, 20, 12, false, [](int x, int) { return x; }));
        for (int n = 0; n < 4; ++n) {
            // A zoom of 333 differs from both fit and 100%, so the later checks show that the
            // layout action replaced it.
            f.Set_Zoom(v.image(n), 333, false);
            // Viewport 0 gets `repaint` and the others get the opposite, so the checks can tell
            // that viewport 0's setting was copied to all four.
            v.image(n)->SetAutoRepaint(n == 0 ? repaint : !repaint);
        }
        // A global flag; it is restored to true at the end so that later tests start from the
        // default.
        auto_fit_on_load = auto_fit;
        f.View_Four_Images_ActExecute(nullptr);
        for (int n = 0; n < 4; ++n) {
            zv::ImageControl* im = v.image(n);
            QCOMPARE(im->AutoRepaint(), repaint);  // the first viewport's setting, on all four
            if (auto_fit) {
                QCOMPARE(im->PaintSizeMode(), int(zv::smFit));
                const QRect room = zv_test::fit_room(im);
                // Fitting keeps the aspect ratio, so only one side has to match the room.
                QVERIFY(im->ViewWidth() == room.width() || im->ViewHeight() == room.height());
            } else {
                QCOMPARE(im->PaintSizeMode(), int(zv::smNormal));
                QCOMPARE(f.image_forms.zoom[size_t(n)], 100);
                // At 100% the picture is centred horizontally: a client width of 420, for example,
                // gives a left edge of (420 - 40) / 2 = 190.
                QCOMPARE(im->ViewLeft(), (im->ClientWidth() - 40) / 2);
            }
        }
        auto_fit_on_load = true;
    }

    // ---- selection and activation

    void clicks_in_the_four_viewport_layout()
    {
        ViewerForm v;
        TForm1& f = v.f();
        f.View_Four_Images_ActExecute(nullptr);
        f.Image4Click(v.image(3));
        QCOMPARE(f.image_forms.active_image, 3);
        for (int n = 0; n < 4; ++n) {
            QCOMPARE(v.image(n)->FrameOuterThickness(), n == 3 ? 1 : 0);
            // Clicking in mode 4 moves only the active mark, and all four frames keep the selected
            // colour.
            QCOMPARE(v.image(n)->FrameColor(), kSelected);
            QCOMPARE(f.image_forms.selected[size_t(n)], uint8_t(1));
        }
        // A single selection moves with the click.
        f.Select_Viewport_Frames(1);
        QCOMPARE(f.image_forms.selection_mode, 1);
        f.Image1Click(v.image(0));
        QCOMPARE(f.image_forms.active_image, 0);
        QCOMPARE(f.image_forms.selected, (std::array<uint8_t, 4>{1, 0, 0, 0}));
        QCOMPARE(v.image(0)->FrameColor(), kSelected);
        QCOMPARE(v.image(1)->FrameColor(), 0);
        f.Image2Click(v.image(1));
        QCOMPARE(f.image_forms.selected, (std::array<uint8_t, 4>{0, 1, 0, 0}));
        // An argument of -1 selects all four and returns to mode 4.
        f.Select_Viewport_Frames(-1);
        QCOMPARE(f.image_forms.selection_mode, 4);
        QCOMPARE(f.image_forms.selected, (std::array<uint8_t, 4>{1, 1, 1, 1}));
        // Out of range: nothing changes.
        f.Select_Viewport_Frames(7);
        f.Activate_Viewport(-1);
        f.Activate_Viewport(4);
        QCOMPARE(f.image_forms.selection_mode, 4);
        // The active viewport is still 1, left by the click on viewport 1's control above.
        QCOMPARE(f.image_forms.active_image, 1);
    }

    void cine_controls_follow_the_active_viewport()
    {
        ViewerForm v;
        TForm1& f = v.f();
        v.as_after_an_import();
        f.View_Four_Images_ActExecute(nullptr);
        // Viewport 1: a picture of three pages showing the second.
        zv::BitmapList pages;
        for (int k = 0; k < 3; ++k)
            pages.push_back(zv_test::grey8(4, 4, [k](int, int) { return k; }));
        v.put(1, pages);
        // Page index 1 is zero-based; the slider and label count from 1, so they show 2.
        v.image(1)->SetBitmapListIndex(1);
        // Viewport 2: one picture; viewport 3: empty.
        v.put(2, zv_test::grey8(4, 4, [](int, int) { return 1; }));
        int changes = 0;
        // Counts every valueChanged emission, including any caused by Activate_Viewport.
        connect(f.VrTrackBar1, &QSlider::valueChanged, this, [&changes] { ++changes; });

        f.Activate_Viewport(1);
        QCOMPARE(changes, 0);  // the change handler was detached meanwhile
        QVERIFY(f.VrTrackBar1->isEnabled());
        QVERIFY(f.play1->isEnabled());
        // The slider's maximum equals the page count of viewport 1.
        QCOMPARE(f.VrTrackBar1->maximum(), 3);
        QCOMPARE(f.VrTrackBar1->value(), 2);
        QCOMPARE(f.Label14->text(), QStringLiteral("2"));
        QCOMPARE(f.Label15->text(), QStringLiteral("/3"));

        // One picture: the slider rests on 0 .. 1, the buttons stay as they were.
        f.Activate_Viewport(2);
        QVERIFY(!f.VrTrackBar1->isEnabled());
        QCOMPARE(f.VrTrackBar1->maximum(), 1);
        QVERIFY(f.play1->isEnabled());
        QCOMPARE(f.Label15->text(), QStringLiteral("/1"));
        // Which value the slider keeps is not fixed here, only that the label agrees with it.
        QCOMPARE(f.Label14->text(), QString::number(f.VrTrackBar1->value()));

        // Empty: the cine controls are off.
        f.Activate_Viewport(3);
        QVERIFY(!f.play1->isEnabled());
        QVERIFY(!f.VrTrackBar1->isEnabled());
        QCOMPARE(f.Label15->text(), QStringLiteral("/1"));

        // The change handler is back afterwards.
        f.VrTrackBar1->setValue(0);
        f.VrTrackBar1->setValue(1);
        QVERIFY(changes > 0);
    }

    void activating_a_cine_viewport_shows_its_frame()
    {
        ViewerForm v;
        TForm1& f = v.f();
        v.as_after_an_import();
        f.View_Two_Images_Horizontally_ActExecute(nullptr);
        const QString path = v.env->root() + "/cine10.dcm";
        zv_test::GreyImageSpec spec;
        spec.frames = 10;
        spec.bits_stored = 12;
        // Every pixel of frame fr holds fr * 10, so the third frame reads 20.
        spec.sample = [](int fr, int, int) { return fr * 10; };
        QVERIFY(zv_test::write_grey_dicom(path, spec));
        f.Activate_Viewport(1);
        v.load(1, path);
        // Loading finishes asynchronously, so QTRY_VERIFY polls until a bitmap is present or it
        // times out.
        QTRY_VERIFY(v.image(1)->Bitmap() != nullptr);
        f.Cine2->Pause();
        // The frame position is zero-based, so position 2 shows as 3 on the label and the slider.
        f.Cine2->SetCurrentFramePosition(2);  // the third frame
        QTRY_COMPARE(v.image(1)->Bitmap()->sample(0, 0), 20);
        // Clicking away and back re-activates viewport 1, so the cine controls are read from the
        // paused cine's current frame.
        f.Image1Click(v.image(0));
        f.Image2Click(v.image(1));
        QCOMPARE(f.Label14->text(), QStringLiteral("3"));
        QCOMPARE(f.Label15->text(), QStringLiteral("/10"));
        QCOMPARE(f.VrTrackBar1->maximum(), 10);
        QCOMPARE(f.VrTrackBar1->value(), 3);
        QVERIFY(f.VrTrackBar1->isEnabled());
    }

    // ---- a resize of the image area

    void resize_keeps_what_the_user_did_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("clicked");  // the viewport made active before the resize
        QTest::newRow("one") << 1 << 0;
        QTest::newRow("two, second active") << 2 << 1;
        QTest::newRow("four, third active") << 4 << 2;
    }
    void resize_keeps_what_the_user_did()
    {
        QFETCH(int, count);
        QFETCH(int, clicked);
        ViewerForm v;
        TForm1& f = v.f();
        run_layout(f, count);
        // A strip picture with nothing behind it: loading the page would empty the viewports.
        f.ImageEnMView1->addItem(QStringLiteral("strip picture"));
        // With active 0, this gives {0} for one, {0, 1} for two and all four for four.
        const std::vector<int> shown = ::shown_viewports(count, 0);
        for (int n : shown) {
            v.put(n, zv_test::grey16(64, 48, 12, false, [](int x, int y) { return x * 40 + y; }));
            // A window width of 700 + n differs per viewport, so a mix-up between viewports after
            // the resize shows.
            f.Apply_Window_Level(v.image(n), 700 + n, 300, 0.0, 1.0, true, false);
            f.image_forms.calibration_value[size_t(n)] = 2.5;
            f.image_forms.calibrated[size_t(n)] = 1;
            f.image_forms.image_index[size_t(n)] = 5 + n;
        }
        f.Activate_Viewport(clicked);
        // Copied before the resize, so that any change the resize makes is caught.
        const auto selected = f.image_forms.selected;
        const int mode = f.image_forms.selection_mode;
        // The bitmap pointers are kept so the resize can be shown to keep the same objects rather
        // than reloading them.
        std::vector<zv::BitmapPtr> pictures;
        for (int n : shown)
            pictures.push_back(v.image(n)->Bitmap());

        // The window is maximised: the image area grows.
        const QSize before = f.Panel_images->size();
        f.resize(f.width() + 160, f.height() + 120);
        // Lets the resize events reach the image area and its viewports before anything is
        // checked.
        QCoreApplication::processEvents();
        const QSize area = f.Panel_images->size();
        QVERIFY(area.width() > before.width() && area.height() > before.height());

        QCOMPARE(f.image_forms.images_count, count);
        QCOMPARE(f.image_forms.active_image, clicked);
        QCOMPARE(f.image_forms.selected, selected);
        QCOMPARE(f.image_forms.selection_mode, mode);
        // The expected rectangles are recomputed for the new area; in the single layout the
        // clicked viewport is 0.
        const std::array<QRect, 4> rects = layout_panel_rects(count, clicked, area);
        for (size_t k = 0; k < shown.size(); ++k) {
            const int n = shown[k];
            const size_t i = size_t(n);
            QCOMPARE(f.viewport_panel(n)->geometry(), rects[i]);
            QCOMPARE(v.image(n)->Bitmap(), pictures[k]);
            QCOMPARE(f.image_forms.ww[i], 700 + n);
            QCOMPARE(f.image_forms.ww_wl_text[i], QStringLiteral("WW/WL: %1/300").arg(700 + n));
            QCOMPARE(f.image_forms.calibration_value[i], 2.5);
            QCOMPARE(f.image_forms.calibrated[i], uint8_t(1));
            QCOMPARE(f.image_forms.image_index[i], 5 + n);
            // Refitted to the new size.
            QCOMPARE(v.image(n)->PaintSizeMode(), int(zv::smFit));
            QCOMPARE(v.image(n)->size(), rects[i].size());
            // The stored zoom must agree with the fit zoom the control now paints at.
            QCOMPARE(f.image_forms.zoom[i], v.image(n)->PaintZoomFactor());
        }
        // The layout action itself still starts from the first page (and here empties them).
        run_layout(f, count);
        // The layout action reloads from the first strip item, which has no file behind it, so the
        // first shown viewport ends up empty.
        QVERIFY(!v.image(shown.front())->Bitmap());
    }
};

// Builds the test's main, which creates the application object the widgets need and runs every
// private slot.
QTEST_MAIN(TestLayouts)
#include "tst_layouts.moc"
