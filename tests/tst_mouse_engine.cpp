// The viewport mouse engine on plain values: the drag tools and their
// bounds, the buttons' tool choices, the menus, hit testing, selection,
// deletion, coordinates and cursors.
#include "tests/fake_mouse_host.h"
#include "viewer/drawing_objects.h"
#include "viewer/mouse_engine.h"
#include "viewer/operation_codes.h"

#include <QtTest>

using zv::MouseCursor;
using zv::Operation;
using zv_test::FakeMouseHost;
using zv_test::object_of;
namespace op = zv::op;
namespace tool = zv::tool;

namespace {

zv::ShiftState held(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return zv::ssLeft;
    case Qt::RightButton: return zv::ssRight;
    case Qt::MiddleButton: return zv::ssMiddle;
    default: return {};
    }
}

// Press at p, move by step with the button held, release there.
void drag(zv::MouseEngine& e, FakeMouseHost& h, int n, Qt::MouseButton b, QPoint p, QPoint step,
          zv::ShiftState keys = {})
{
    e.press(h, n, b, keys | held(b), p);
    e.move(h, n, keys | held(b), p + step);
    e.release(h, n, b, keys, p + step);
}

}  // namespace

class TestMouseEngine : public QObject {
    Q_OBJECT

private slots:
    // ---- the drag tools

    void drag_step_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("mode_before");
        QTest::addColumn<QVector<int>>("picture");  // bit depth, grey, signed, bits stored
        QTest::addColumn<QVector<int>>("start");    // ww, wl, brightness, contrast, gamma, zoom
        QTest::addColumn<bool>("inset");
        QTest::addColumn<QPoint>("step");
        QTest::addColumn<int>("code");               // the value operation dispatched, -1 none
        QTest::addColumn<QVector<int>>("values");    // its a, b

        const QVector<int> ct12{12, 1, 0, 12}, signed12{12, 1, 1, 12}, grey8{8, 1, 0, 8}, colour{24, 0, 0, 8};
        const QVector<int> plain{400, 40, 0, 0, 100, 100};
        const int middle = Qt::MiddleButton, right = Qt::RightButton, left = Qt::LeftButton;

        QTest::newRow("zoom: up 10 px at 100 %") << middle << -1 << ct12 << plain << false << QPoint(0, -10)
                                               << op::kZoom << QVector<int>{110, 0};
        QTest::newRow("zoom: down at 1 % is dropped")
            << middle << -1 << ct12 << QVector<int>{400, 40, 0, 0, 100, 1} << false << QPoint(0, 1) << -1
            << QVector<int>{};
        QTest::newRow("zoom: up 10 px at 495 % is dropped")
            << middle << -1 << ct12 << QVector<int>{400, 40, 0, 0, 100, 495} << false << QPoint(0, -10) << -1
            << QVector<int>{};
        QTest::newRow("zoom: up to 500 %") << middle << -1 << ct12 << QVector<int>{400, 40, 0, 0, 100, 490} << false
                                         << QPoint(0, -10) << op::kZoom << QVector<int>{500, 0};
        // A small picture fitted to a large viewport shows above 500 %: a drag
        // down draws it back toward the range; a drag up takes it no further.
        QTest::newRow("zoom: down 1 px at 703 %") << middle << -1 << ct12 << QVector<int>{400, 40, 0, 0, 100, 703}
                                                << false << QPoint(0, 1) << op::kZoom << QVector<int>{702, 0};
        QTest::newRow("zoom: down 250 px at 703 % enters the range")
            << middle << -1 << ct12 << QVector<int>{400, 40, 0, 0, 100, 703} << false << QPoint(0, 250) << op::kZoom
            << QVector<int>{453, 0};
        QTest::newRow("zoom: up at 703 % is dropped")
            << middle << -1 << ct12 << QVector<int>{400, 40, 0, 0, 100, 703} << false << QPoint(0, -1) << -1
            << QVector<int>{};
        QTest::newRow("zoom: none with a region inset")
            << middle << -1 << ct12 << plain << true << QPoint(0, -10) << -1 << QVector<int>{};

        QTest::newRow("brightness 998, 1 px right: 1003 is dropped")
            << right << -1 << grey8 << QVector<int>{1, 0, 998, 0, 100, 100} << false << QPoint(1, 0)
            << op::kBrightnessContrast << QVector<int>{998, 0};
        QTest::newRow("brightness and contrast follow x and y")
            << right << -1 << colour << plain << false << QPoint(3, -2) << op::kBrightnessContrast
            << QVector<int>{15, -10};
        QTest::newRow("contrast -998, 1 px up: dropped, brightness taken")
            << right << -1 << grey8 << QVector<int>{1, 0, 0, -998, 100, 100} << false << QPoint(2, -1)
            << op::kBrightnessContrast << QVector<int>{10, -998};

        QTest::newRow("gamma 12, 1 px left: 7 is dropped")
            << left << int(tool::kGamma) << ct12 << QVector<int>{400, 40, 0, 0, 12, 100} << false << QPoint(-1, 0)
            << op::kGamma << QVector<int>{12, 0};
        QTest::newRow("gamma 100, 2 px right") << left << int(tool::kGamma) << ct12 << plain << false << QPoint(2, 0)
                                             << op::kGamma << QVector<int>{110, 0};
        QTest::newRow("gamma 498, 1 px right: 503 is dropped")
            << left << int(tool::kGamma) << ct12 << QVector<int>{400, 40, 0, 0, 498, 100} << false << QPoint(1, 0)
            << op::kGamma << QVector<int>{498, 0};
        QTest::newRow("gamma 15, 1 px left: 10 is not above 10")
            << left << int(tool::kGamma) << ct12 << QVector<int>{400, 40, 0, 0, 15, 100} << false << QPoint(-1, 0)
            << op::kGamma << QVector<int>{15, 0};

        QTest::newRow("window: right and up raise width and level")
            << right << -1 << ct12 << plain << false << QPoint(10, -6) << op::kWindowLevel << QVector<int>{450, 70};
        QTest::newRow("window width 3, 1 px left: clamped to 1")
            << right << -1 << ct12 << QVector<int>{3, 0, 0, 0, 100, 100} << false << QPoint(-1, 0)
            << op::kWindowLevel << QVector<int>{1, 0};
        QTest::newRow("window width at most 2h (12-bit: 4096)")
            << right << -1 << ct12 << QVector<int>{4094, 0, 0, 0, 100, 100} << false << QPoint(1, 0)
            << op::kWindowLevel << QVector<int>{4096, 0};
        QTest::newRow("signed 12-bit level below -2048 stays -2048")
            << right << -1 << signed12 << QVector<int>{400, -2040, 0, 0, 100, 100} << false << QPoint(0, 2)
            << op::kWindowLevel << QVector<int>{400, -2048};
        QTest::newRow("signed 12-bit level above 2048 stays 2048")
            << right << -1 << signed12 << QVector<int>{400, 2046, 0, 0, 100, 100} << false << QPoint(0, -1)
            << op::kWindowLevel << QVector<int>{400, 2048};
        QTest::newRow("unsigned 12-bit level at most 2h")
            << right << -1 << ct12 << QVector<int>{400, 4090, 0, 0, 100, 100} << false << QPoint(0, -2)
            << op::kWindowLevel << QVector<int>{400, 4096};
        QTest::newRow("unsigned 12-bit level reaches below zero, down to -2h")
            << right << -1 << ct12 << QVector<int>{400, -4090, 0, 0, 100, 100} << false << QPoint(0, 2)
            << op::kWindowLevel << QVector<int>{400, -4096};
        QTest::newRow("unsigned 12-bit lung level -600 is reachable")
            << right << -1 << ct12 << QVector<int>{1500, -590, 0, 0, 100, 100} << false << QPoint(0, 2)
            << op::kWindowLevel << QVector<int>{1500, -600};
    }

    void drag_step()
    {
        QFETCH(int, button);
        QFETCH(int, mode_before);
        QFETCH(QVector<int>, picture);
        QFETCH(QVector<int>, start);
        QFETCH(bool, inset);
        QFETCH(QPoint, step);
        QFETCH(int, code);
        QFETCH(QVector<int>, values);

        FakeMouseHost h;
        h.mode = mode_before;
        h.viewports[0].picture = {picture[0], picture[1] != 0, picture[2] != 0, picture[3]};
        h.viewports[0].inset = inset;
        h.viewports[0].zoom = start[5];
        h.record.ww[0] = start[0];
        h.record.wl[0] = start[1];
        h.record.brightness[0] = start[2];
        h.record.contrast[0] = start[3];
        h.record.gamma[0] = start[4];
        h.record.zoom[0] = start[5];
        zv::MouseEngine e;
        drag(e, h, 0, Qt::MouseButton(button), QPoint(200, 200), step);

        const int32_t value_codes[] = {op::kZoom, op::kWindowLevel, op::kBrightnessContrast, op::kGamma, op::kPan};
        for (int32_t c : value_codes) {
            const std::vector<Operation> ops = h.dispatched(c);
            if (c != code) {
                QVERIFY2(ops.empty(), qPrintable(h.log.join("; ")));
                continue;
            }
            QCOMPARE(ops.size(), size_t(1));
            QCOMPARE(ops[0].a, values[0]);
            if (c == op::kWindowLevel || c == op::kBrightnessContrast)
                QCOMPARE(ops[0].b, values[1]);
        }
        // The dragged viewport keeps what was applied, so the next step goes on from there.
        switch (code) {
        case op::kZoom: QCOMPARE(h.record.zoom[0], values[0]); break;
        case op::kWindowLevel:
            QCOMPARE(h.record.ww[0], values[0]);
            QCOMPARE(h.record.wl[0], values[1]);
            break;
        case op::kBrightnessContrast:
            QCOMPARE(h.record.brightness[0], values[0]);
            QCOMPARE(h.record.contrast[0], values[1]);
            break;
        case op::kGamma: QCOMPARE(h.record.gamma[0], values[0]); break;
        default: QCOMPARE(h.record.zoom[0], start[5]); break;
        }
    }

    // Steps add up: three moves of 2 px right raise the width by 30.
    void window_steps_add_up()
    {
        FakeMouseHost h;
        h.record.ww[0] = 400;
        h.record.wl[0] = 40;
        zv::MouseEngine e;
        e.press(h, 0, Qt::RightButton, zv::ssRight, QPoint(100, 100));
        for (int x : {102, 104, 106})
            e.move(h, 0, zv::ssRight, QPoint(x, 100));
        e.release(h, 0, Qt::RightButton, {}, QPoint(106, 100));
        const std::vector<Operation> ops = h.dispatched(op::kWindowLevel);
        QCOMPARE(ops.size(), size_t(3));
        QCOMPARE(ops.back(), Operation(op::kWindowLevel, 430, 40));
        QCOMPARE(h.record.ww[0], 430);
    }

    // The window drag rests on a picture of 8 bits (a tool chosen while a deeper one showed).
    void window_drag_does_nothing_on_an_8_bit_picture()
    {
        FakeMouseHost h;
        zv::MouseEngine e;
        e.press(h, 0, Qt::RightButton, zv::ssRight, QPoint(100, 100));
        QCOMPARE(h.mode, tool::kWindowLevel);
        h.viewports[0].picture = {8, true, false, 8};
        e.move(h, 0, zv::ssRight, QPoint(130, 80));
        QVERIFY(h.dispatched(op::kWindowLevel).empty());
        QCOMPARE(h.record.ww[0], 0);
    }

    // Pan hands the dragged viewport's view moved by the step, the same
    // offsets for every viewport the dispatcher reaches.
    void pan_hands_the_dragged_views_offsets_to_every_selected_viewport()
    {
        FakeMouseHost h;
        h.targets = {0, 1, 2, 3};
        h.mode = tool::kPan;
        h.viewports[2].view = zv::ViewTransform(QRect(-100, 20, 1024, 1024), QRect(0, 0, 512, 512));
        zv::MouseEngine e;
        e.press(h, 2, Qt::LeftButton, zv::ssLeft, QPoint(300, 300));
        e.move(h, 2, zv::ssLeft, QPoint(305, 297));
        h.viewports[2].view = zv::ViewTransform(QRect(-95, 17, 1024, 1024), QRect(0, 0, 512, 512));
        e.move(h, 2, zv::ssLeft, QPoint(306, 307));
        const std::vector<Operation> pans = h.dispatched(op::kPan);
        QCOMPARE(pans.size(), size_t(2));
        QCOMPARE(pans[0], Operation(op::kPan, -95, 17, QPoint(5, -3)));
        QCOMPARE(pans[1], Operation(op::kPan, -94, 27, QPoint(1, 10)));
        QCOMPARE(h.cursors.back(), MouseCursor::pan);
    }

    // A brightness/contrast or gamma drag goes on from the dragged viewport's
    // own values and hands the new ones to the dispatcher, which makes every
    // viewport it reaches keep them; the engine writes no other viewport.
    void brightness_contrast_and_gamma_go_on_from_the_dragged_viewport()
    {
        FakeMouseHost h;
        h.targets = {0, 1, 2, 3};
        for (auto& v : h.viewports)
            v.picture = {8, true, false, 8};
        h.record.brightness[2] = 5;
        h.record.gamma[3] = 120;
        zv::MouseEngine e;
        drag(e, h, 2, Qt::RightButton, QPoint(100, 100), QPoint(4, 2));
        QCOMPARE(h.dispatched(op::kBrightnessContrast).back(), Operation(op::kBrightnessContrast, 25, 10));
        QCOMPARE(h.record.brightness[2], 25);
        QCOMPARE(h.record.contrast[2], 10);

        h.mode = tool::kGamma;
        drag(e, h, 3, Qt::LeftButton, QPoint(100, 100), QPoint(2, 0));
        QCOMPARE(h.dispatched(op::kGamma).back(), Operation(op::kGamma, 130));
        QCOMPARE(h.record.gamma[3], 130);
        for (int n : {0, 1}) {
            QCOMPARE(h.record.brightness[size_t(n)], 0);
            QCOMPARE(h.record.contrast[size_t(n)], 0);
            QCOMPARE(h.record.gamma[size_t(n)], 100);
        }
    }

    // ---- buttons, tools and menus

    void left_press_chooses_pan_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("on_object");
        QTest::addColumn<bool>("pans");
        QTest::newRow("no tool") << -1 << false << true;
        QTest::newRow("brightness/contrast") << int(tool::kBrightnessContrast) << false << true;
        QTest::newRow("window") << int(tool::kWindowLevel) << false << true;
        QTest::newRow("zoom") << int(tool::kZoom) << false << true;
        QTest::newRow("select, beside every object") << int(tool::kSelect) << false << true;
        QTest::newRow("pan stays") << int(tool::kPan) << false << false;
        QTest::newRow("gamma stays") << int(tool::kGamma) << false << false;
        QTest::newRow("distance draws") << int(tool::kDistance) << false << false;
        QTest::newRow("any tool, on an object") << int(tool::kWindowLevel) << true << false;
    }

    void left_press_chooses_pan()
    {
        QFETCH(int, mode);
        QFETCH(bool, on_object);
        QFETCH(bool, pans);
        FakeMouseHost h;
        h.mode = mode;
        h.lists[0] << object_of(tool::kLine, QPoint(50, 50), QPoint(90, 90));
        zv::MouseEngine e;
        e.press(h, 0, Qt::LeftButton, zv::ssLeft, on_object ? QPoint(51, 52) : QPoint(300, 300));
        QCOMPARE(!h.dispatched(op::kPanTool).empty(), pans);
        if (on_object)
            QCOMPARE(h.mode, tool::kLine);  // grabbed: its kind became the tool
        QVERIFY(h.engaged);
    }

    // A right click that hardly moved opens the image menu at the release;
    // the press chose the tool by the picture.
    void right_click_data()
    {
        QTest::addColumn<QVector<int>>("picture");
        QTest::addColumn<QPoint>("moved");
        QTest::addColumn<int>("tool");
        QTest::addColumn<bool>("menu");
        const QVector<int> ct12{12, 1, 0, 12}, grey8{8, 1, 0, 8}, colour{24, 0, 0, 8}, grey16{16, 1, 1, 16};
        QTest::newRow("12-bit grey, still") << ct12 << QPoint(0, 0) << int(tool::kWindowLevel) << true;
        QTest::newRow("16-bit grey, still") << grey16 << QPoint(0, 0) << int(tool::kWindowLevel) << true;
        QTest::newRow("8-bit grey, still") << grey8 << QPoint(0, 0) << int(tool::kBrightnessContrast) << true;
        QTest::newRow("colour, still") << colour << QPoint(0, 0) << int(tool::kBrightnessContrast) << true;
        QTest::newRow("moved 4.2 px") << ct12 << QPoint(3, 3) << int(tool::kWindowLevel) << true;
        QTest::newRow("moved exactly 5 px") << ct12 << QPoint(3, 4) << int(tool::kWindowLevel) << false;
        QTest::newRow("moved 10 px") << ct12 << QPoint(10, 0) << int(tool::kWindowLevel) << false;
    }

    void right_click()
    {
        QFETCH(QVector<int>, picture);
        QFETCH(QPoint, moved);
        QFETCH(int, tool);
        QFETCH(bool, menu);
        FakeMouseHost h;
        h.viewports[1].picture = {picture[0], picture[1] != 0, picture[2] != 0, picture[3]};
        zv::MouseEngine e;
        drag(e, h, 1, Qt::RightButton, QPoint(200, 100), moved);
        QCOMPARE(h.mode, tool);
        const QString image_menu = QStringLiteral("menu image 1 at %1,%2").arg(200 + moved.x()).arg(100 + moved.y());
        QCOMPARE(h.log.contains(image_menu), menu);
        QVERIFY(!h.log.join(";").contains("colours"));
        if (menu)  // before the release steps, with the screen cursor back to the arrow
            QVERIFY(h.log.indexOf(image_menu) < h.log.indexOf("repaint 1"));
    }

    // A right press on a drawing object: the window tool, then at once the
    // colour menu for that object. The menu takes the rest of the gesture
    // (its release is the menu's): the press ends with the menu, hiding no
    // label and engaging no drag, and the object is no longer under edit.
    void right_press_on_an_object_opens_the_colour_menu_first()
    {
        FakeMouseHost h;
        h.lists[0] << object_of(tool::kDistance, QPoint(10, 10), QPoint(60, 40));
        h.lists[0][0].text_x = 100;
        h.lists[0][0].text_y = 100;
        zv::MouseEngine e;
        e.press(h, 0, Qt::RightButton, zv::ssRight, QPoint(105, 110));
        QCOMPARE(h.log, (QStringList{"dispatch 31", "menu colours 0 at 105,110"}));
        QCOMPARE(h.edit_while_menu_open, 0);
        QCOMPARE(h.edit, -1);
        QVERIFY(!h.engaged);
        QCOMPARE(h.visible_labels, 0xFu);
        QCOMPARE(h.lists[0][0].handle, zv::handle::kTextBox);
        QCOMPARE(h.mode, tool::kWindowLevel);
        QCOMPARE(h.lists[0].size(), 1);  // grabbed nothing, drew nothing
        QVERIFY(!h.lists[0][0].moving);
    }

    void middle_press_chooses_zoom()
    {
        FakeMouseHost h;
        h.mode = tool::kDistance;
        zv::MouseEngine e;
        e.press(h, 0, Qt::MiddleButton, zv::ssMiddle, QPoint(10, 10));
        QCOMPARE(h.mode, tool::kZoom);
        QVERIFY(h.engaged);
        QVERIFY(h.lists[0].isEmpty());
    }

    // The tool's press works on the tool the dispatcher really set: with no
    // viewport to reach, a left press without a tool leaves none and engages nothing.
    void a_press_the_dispatcher_did_not_reach_engages_nothing()
    {
        FakeMouseHost h;
        h.targets.clear();
        zv::MouseEngine e;
        e.press(h, 0, Qt::LeftButton, zv::ssLeft, QPoint(10, 10));
        QCOMPARE(h.mode, -1);
        QVERIFY(!h.engaged);
    }

    // While an endless loop plays, a press that leaves no tool ends at once.
    void a_playing_loop_stops_a_press_without_a_tool()
    {
        FakeMouseHost h;
        h.playing = true;
        h.targets.clear();
        zv::MouseEngine e;
        e.press(h, 0, Qt::LeftButton, zv::ssLeft, QPoint(10, 10));
        QVERIFY(!h.log.contains("labels hidden"));
        QVERIFY(!h.engaged);
        // With a drag tool it goes on, and the drag works.
        h.targets = {0};
        e.press(h, 0, Qt::RightButton, zv::ssRight, QPoint(10, 10));
        QVERIFY(h.engaged);
        e.move(h, 0, zv::ssRight, QPoint(12, 10));
        QCOMPARE(h.dispatched(op::kWindowLevel).size(), size_t(1));
    }

    // A left click on a looping viewport that is not the active one, with a
    // cross tool on, is only the click that activates it: the press and the
    // release leave the objects, the tool, the labels and the cursors alone.
    void activating_click_on_a_loop_is_only_that_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<int>("active");
        QTest::addColumn<bool>("only_activates");
        QTest::newRow("line on another viewport's loop") << int(tool::kLine) << true << 0 << true;
        QTest::newRow("text on another viewport's loop") << int(tool::kText) << true << 0 << true;
        QTest::newRow("selecting on another viewport's loop") << int(tool::kSelect) << true << 2 << true;
        QTest::newRow("line on the active loop") << int(tool::kLine) << true << 1 << false;
        QTest::newRow("line, no loop") << int(tool::kLine) << false << 0 << false;
    }
    void activating_click_on_a_loop_is_only_that()
    {
        QFETCH(int, mode);
        QFETCH(bool, playing);
        QFETCH(int, active);
        QFETCH(bool, only_activates);
        FakeMouseHost h;
        h.mode = mode;
        h.playing = playing;
        h.active = active;
        h.targets = {1};
        h.lists[1] = {object_of(tool::kLine, QPoint(200, 200), QPoint(300, 300))};
        zv::MouseEngine e;
        // The click lands on the object's first point and beside it.
        for (const QPoint at : {QPoint(200, 200), QPoint(50, 60)}) {
            e.press(h, 1, Qt::LeftButton, zv::ssLeft, at);
            e.release(h, 1, Qt::LeftButton, {}, at);
        }
        if (only_activates) {
            QCOMPARE(h.log, QStringList{});
            QCOMPARE(h.mode, mode);
            QCOMPARE(h.lists[1].size(), 1);
            QVERIFY(!h.engaged);
            QCOMPARE(h.edit, -1);
        } else {
            QVERIFY(h.log.contains("labels hidden"));
            QVERIFY(h.log.contains("repaint 1"));
        }
        // The next gesture, once the viewport is the active one, works as ever.
        h.active = 1;
        h.playing = false;
        h.mode = tool::kLine;
        const int before = int(h.lists[1].size());
        drag(e, h, 1, Qt::LeftButton, QPoint(20, 20), QPoint(30, 0));
        QCOMPARE(int(h.lists[1].size()), before + 1);
        QCOMPARE(h.lists[1].back().x2, 50);
    }

    // Nothing happens on a viewport without a picture or without a view.
    void no_picture_no_gesture()
    {
        FakeMouseHost h;
        h.viewports[0].has_picture = false;
        zv::MouseEngine e;
        drag(e, h, 0, Qt::RightButton, QPoint(10, 10), QPoint(20, 0));
        QVERIFY(h.log.isEmpty());
        h.viewports[0].has_picture = true;
        h.viewports[0].view = zv::ViewTransform(QRect(0, 0, 0, 0), QRect(0, 0, 512, 512));
        e.press(h, 0, Qt::RightButton, zv::ssRight, QPoint(10, 10));
        QVERIFY(h.log.isEmpty());
    }

    // The release ends the gesture: cursors back to the arrow, labels the
    // press hid shown again (and only those), the viewport repainted last.
    void release_ends_the_gesture()
    {
        FakeMouseHost h;
        h.visible_labels = 0b0101;  // a loader hid two of them
        zv::MouseEngine e;
        e.press(h, 0, Qt::RightButton, zv::ssRight, QPoint(10, 10));
        QCOMPARE(h.visible_labels, 0u);
        e.move(h, 0, zv::ssRight, QPoint(30, 10));
        QCOMPARE(h.cursors.back(), MouseCursor::window_level);
        e.release(h, 0, Qt::RightButton, {}, QPoint(30, 10));
        QVERIFY(!h.engaged);
        QCOMPARE(h.cursors.back(), MouseCursor::standard);
        QCOMPARE(h.visible_labels, 0b0101u);
        QVERIFY(h.log.contains("viewport cursor 0"));
        QCOMPARE(h.log.back(), QStringLiteral("repaint 0"));
        QVERIFY(h.log.indexOf("release done 0") < h.log.indexOf("labels shown 5"));
        // Moves after the release change nothing.
        const size_t before = h.operations.size();
        e.move(h, 0, zv::ssRight, QPoint(50, 10));
        QCOMPARE(h.operations.size(), before);
    }

    // Hovering shows the hand over an object, the arrow elsewhere; a move
    // without key or button changes nothing.
    void hover_cursor()
    {
        FakeMouseHost h;
        h.mode = tool::kPan;
        h.lists[0] << object_of(tool::kLine, QPoint(50, 50), QPoint(90, 90));
        zv::MouseEngine e;
        e.move(h, 0, {}, QPoint(92, 95));
        QCOMPARE(h.cursors.back(), MouseCursor::hand_point);
        e.move(h, 0, {}, QPoint(200, 200));
        QCOMPARE(h.cursors.back(), MouseCursor::standard);
        QVERIFY(h.operations.empty());
        // While an object is under edit the hover rests.
        h.edit = 0;
        const size_t asked = h.cursors.size();
        e.move(h, 0, {}, QPoint(92, 95));
        QCOMPARE(h.cursors.size(), asked);
    }

    // The steps of the other tools run at their places in the release.
    void release_steps_of_other_tools_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("mode_after");
        QTest::newRow("calibration") << int(tool::kCalibration) << "calibration 0 0" << int(tool::kCalibration);
        QTest::newRow("text") << int(tool::kText) << "text editor 0" << int(tool::kSelect);
        QTest::newRow("region") << int(tool::kRegion) << "region release 0" << int(tool::kRegion);
    }

    void release_steps_of_other_tools()
    {
        QFETCH(int, mode);
        QFETCH(QString, step);
        QFETCH(int, mode_after);
        FakeMouseHost h;
        h.mode = mode;
        zv::MouseEngine e;
        drag(e, h, 0, Qt::LeftButton, QPoint(10, 10), QPoint(40, 30));
        QVERIFY2(h.log.contains(step), qPrintable(h.log.join("; ")));
        QCOMPARE(h.mode, mode_after);
        QVERIFY(h.log.indexOf(step) < h.log.indexOf("release done 0"));
        if (mode == tool::kRegion) {
            QVERIFY(h.log.contains("region press 0"));
            QVERIFY(h.log.contains("region move 0"));
        }
    }

    // An unusable calibration answer skips the object finish: the line stays under edit.
    void an_unusable_calibration_answer_skips_the_finish()
    {
        FakeMouseHost h;
        h.mode = tool::kCalibration;
        h.calibration = [](int, int32_t) { return false; };
        zv::MouseEngine e;
        drag(e, h, 0, Qt::LeftButton, QPoint(10, 10), QPoint(40, 0));
        QCOMPARE(h.edit, 0);
        QCOMPARE(h.log.back(), QStringLiteral("repaint 0"));
        h.calibration = [](int, int32_t) { return true; };
        drag(e, h, 0, Qt::LeftButton, QPoint(100, 100), QPoint(40, 0));
        QCOMPARE(h.edit, -1);
    }

    // ---- hit testing, selection, deletion

    void hit_boxes_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<int>("hit");
        QTest::addColumn<int>("handle");
        // First point (100, 100), second (160, 140), text box at (300, 300), 60 x 40.
        QTest::newRow("9 px right of a point") << QPoint(109, 100) << 0 << 1;
        QTest::newRow("10 px right of a point") << QPoint(110, 100) << -1 << 0;
        QTest::newRow("10 px left of a point") << QPoint(90, 100) << 0 << 1;
        QTest::newRow("11 px left of a point") << QPoint(89, 100) << -1 << 0;
        QTest::newRow("9 px below") << QPoint(100, 109) << 0 << 1;
        QTest::newRow("10 px below") << QPoint(100, 110) << -1 << 0;
        QTest::newRow("second point") << QPoint(169, 131) << 0 << 2;
        QTest::newRow("text box, its corner") << QPoint(300, 300) << 0 << 4;
        QTest::newRow("text box, last pixel") << QPoint(359, 339) << 0 << 4;
        QTest::newRow("text box, one past") << QPoint(360, 339) << -1 << 0;
    }

    void hit_boxes()
    {
        QFETCH(QPoint, press);
        QFETCH(int, hit);
        QFETCH(int, handle);
        FakeMouseHost h;
        TDrawing_Objects o = object_of(tool::kRectangleMeasure, QPoint(100, 100), QPoint(160, 140));
        o.text_x = 300;
        o.text_y = 300;
        h.lists[0] << o;
        zv::MouseEngine e;
        e.press(h, 0, Qt::LeftButton, zv::ssLeft, press);
        QCOMPARE(h.edit, hit);
        QCOMPARE(h.lists[0][0].handle, handle);
        QCOMPARE(h.lists[0].size(), 1);
        QCOMPARE(h.mode, hit == -1 ? int(tool::kPan) : int(tool::kRectangleMeasure));
    }

    // The hit boxes are in bitmap pixels: at 200 % they are 20 screen pixels wide.
    void hit_boxes_grow_with_the_zoom()
    {
        FakeMouseHost h;
        h.viewports[0].view = zv::ViewTransform(QRect(0, 0, 1024, 1024), QRect(0, 0, 512, 512));
        h.lists[0] << object_of(tool::kLine, QPoint(100, 100), QPoint(160, 140));
        zv::MouseEngine e;
        e.press(h, 0, Qt::LeftButton, zv::ssLeft, QPoint(219, 200));  // bitmap (109, 100)
        QCOMPARE(h.edit, 0);
        e.release(h, 0, Qt::LeftButton, {}, QPoint(219, 200));
        // Missed: the line tool (the grabbed line's kind) draws a new line there.
        e.press(h, 0, Qt::LeftButton, zv::ssLeft, QPoint(220, 200));  // bitmap (110, 100)
        QCOMPARE(h.edit, 1);
        QCOMPARE(QPoint(h.lists[0][1].x1, h.lists[0][1].y1), QPoint(110, 100));
    }

    // The object made first wins a hit on a place both cover; the later one
    // keeps the handle its last hit test gave it.
    void two_overlapping_objects()
    {
        FakeMouseHost h;
        h.lists[0] << object_of(tool::kLine, QPoint(100, 100), QPoint(200, 100))
                   << object_of(tool::kEllipse, QPoint(105, 102), QPoint(150, 150));
        h.lists[0][1].handle = 3;
        const int hit = zv::hit_test_objects(h.lists[0], QPoint(104, 101));
        QCOMPARE(hit, 0);
        QCOMPARE(h.lists[0][0].handle, zv::handle::kFirstPoint);
        QCOMPARE(h.lists[0][1].handle, 3);
        // Beside the first one's handles, the second is found, and the first's handle is cleared.
        QCOMPARE(zv::hit_test_objects(h.lists[0], QPoint(152, 152)), 1);
        QCOMPARE(h.lists[0][0].handle, zv::handle::kNone);
        QCOMPARE(h.lists[0][1].handle, zv::handle::kSecondPoint);
    }

    // A third point that is not placed is never hit, not even at -1000.
    void an_unplaced_third_point_is_never_hit()
    {
        zv::DrawingObjectList list{object_of(tool::kAngle, QPoint(10, 10), QPoint(50, 10))};
        QCOMPARE(zv::hit_test_objects(list, QPoint(-1000, -1000)), -1);
        list[0].x3 = 50;
        list[0].y3 = 50;
        QCOMPARE(zv::hit_test_objects(list, QPoint(55, 55)), 0);
        QCOMPARE(list[0].handle, zv::handle::kThirdPoint);
    }

    // Shift adds to the selection; deleting takes the selected ones and keeps
    // the others in order; clearing empties the list.
    void select_delete_and_clear()
    {
        FakeMouseHost h;
        h.lists[0] << object_of(tool::kLine, QPoint(10, 10), QPoint(40, 10))
                   << object_of(tool::kArrow, QPoint(10, 100), QPoint(40, 100))
                   << object_of(tool::kRectangle, QPoint(10, 200), QPoint(40, 230));
        zv::MouseEngine e;
        e.press(h, 0, Qt::LeftButton, zv::ssLeft, QPoint(10, 10));
        e.release(h, 0, Qt::LeftButton, {}, QPoint(10, 10));
        e.press(h, 0, Qt::LeftButton, zv::ssLeft | zv::ssShift, QPoint(40, 230));
        e.release(h, 0, Qt::LeftButton, zv::ssShift, QPoint(40, 230));
        QCOMPARE(h.lists[0][0].selected, uint8_t(1));
        QCOMPARE(h.lists[0][1].selected, uint8_t(0));
        QCOMPARE(h.lists[0][2].selected, uint8_t(1));
        QVERIFY(zv::remove_selected_objects(h.lists[0]));
        QCOMPARE(h.lists[0].size(), 1);
        QCOMPARE(h.lists[0][0].kind, tool::kArrow);
        QVERIFY(!zv::remove_selected_objects(h.lists[0]));

        // Without Shift a press selects its object alone.
        h.lists[0] << object_of(tool::kLine, QPoint(300, 300), QPoint(330, 300));
        zv::select_object(h.lists[0], 0, false);
        zv::select_object(h.lists[0], 1, true);
        e.press(h, 0, Qt::LeftButton, zv::ssLeft, QPoint(300, 300));
        QCOMPARE(h.lists[0][0].selected, uint8_t(0));
        QCOMPARE(h.lists[0][1].selected, uint8_t(1));
        zv::select_object(h.lists[0], 7, false);  // no such object: nothing changes
        QCOMPARE(h.lists[0][1].selected, uint8_t(1));
    }

    // ---- coordinates

    // At 200 % with the view's left edge off the client to the left, client
    // points map to bitmap points by (client - view origin) / 2, truncated.
    void coordinates_at_200_percent_with_a_negative_view_left_data()
    {
        QTest::addColumn<QPoint>("client");
        QTest::addColumn<QPoint>("bitmap");
        QTest::newRow("inside") << QPoint(50, 20) << QPoint(75, 30);
        QTest::newRow("odd pixel truncates") << QPoint(51, 21) << QPoint(75, 30);
        QTest::newRow("the view's left edge") << QPoint(-100, -40) << QPoint(0, 0);
        QTest::newRow("left of the picture, toward zero") << QPoint(-103, -43) << QPoint(-1, -1);
    }

    void coordinates_at_200_percent_with_a_negative_view_left()
    {
        QFETCH(QPoint, client);
        QFETCH(QPoint, bitmap);
        FakeMouseHost h;
        h.viewports[0].view = zv::ViewTransform(QRect(-100, -40, 1024, 1024), QRect(0, 0, 512, 512));
        h.mode = tool::kLine;
        zv::MouseEngine e;
        e.press(h, 0, Qt::LeftButton, zv::ssLeft, QPoint(300, 300));
        e.move(h, 0, zv::ssLeft, client);
        e.release(h, 0, Qt::LeftButton, {}, client);
        QCOMPARE(e.bitmap_point(), QPoint(200, 170));
        QCOMPARE(h.lists[0].size(), 1);
        QCOMPARE(QPoint(h.lists[0][0].x1, h.lists[0][0].y1), QPoint(200, 170));
        QCOMPARE(QPoint(h.lists[0][0].x2, h.lists[0][0].y2), bitmap);
    }

    // The track CT number shows the number under the bitmap point of the pointer.
    void track_ct_number_follows_the_pointer()
    {
        FakeMouseHost h;
        h.mode = tool::kTrackCtNumber;
        h.viewports[0].view = zv::ViewTransform(QRect(10, 0, 1024, 1024), QRect(0, 0, 512, 512));
        zv::MouseEngine e;
        e.press(h, 0, Qt::LeftButton, zv::ssLeft, QPoint(110, 100));
        e.move(h, 0, zv::ssLeft, QPoint(112, 104));
        QVERIFY(h.log.contains("ct number 0 at 51,52"));
        QVERIFY(h.lists[0].isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMouseEngine)
#include "tst_mouse_engine.moc"
