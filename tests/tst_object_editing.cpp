// Creating and editing drawing objects with the mouse: each row is a
// gesture on a viewport shown at 100 % (client points are bitmap points) and
// the objects it leaves.
#include "tests/fake_mouse_host.h"
#include "viewer/drawing_objects.h"
#include "viewer/mouse_engine.h"
#include "viewer/object_editing.h"
#include "viewer/operation_codes.h"

#include <QtTest>

using zv::kPointNotPlaced;
using zv_test::FakeMouseHost;
using zv_test::object_of;
namespace tool = zv::tool;

// Registers the list type with Qt's meta-type system, so that QTest::addColumn and QFETCH can
// carry a whole object list as row data.
Q_DECLARE_METATYPE(zv::DrawingObjectList)

namespace {

// A gesture: "P x,y" left press, "S x,y" left press with Shift, "M x,y" move
// with the left button held, "H x,y" move without a button, "R x,y" release.
void run_gesture(zv::MouseEngine& e, FakeMouseHost& h, const QString& gesture)
{
    // Tokens are split on spaces and empty ones are skipped, so doubled spaces do no harm. Each
    // token becomes one mouse event on viewport 0, sent in order.
    for (const QString& token : gesture.split(' ', Qt::SkipEmptyParts)) {
        const QChar what = token[0];
        const QStringList xy = token.mid(1).split(',');
        const QPoint p(xy.value(0).toInt(), xy.value(1).toInt());
        // A token whose letter matches no branch is ignored. Releases always pass an empty
        // modifier state. "H" moves pass no button state, which lets a point follow the pointer
        // without a drag.
        if (what == 'P')
            e.press(h, 0, Qt::LeftButton, zv::ssLeft, p);
        else if (what == 'S')
            e.press(h, 0, Qt::LeftButton, zv::ssLeft | zv::ssShift, p);
        else if (what == 'M')
            e.move(h, 0, zv::ssLeft, p);
        else if (what == 'H')
            e.move(h, 0, {}, p);
        else if (what == 'R')
            e.release(h, 0, Qt::LeftButton, {}, p);
    }
}

// x1, y1, x2, y2, x3, y3, text_x, text_y
QVector<int> points_of(const TDrawing_Objects& o)
{
    // Flattens an object into the eight numbers that the points column compares. Two-point objects
    // show kPointNotPlaced for their third point.
    return {o.x1, o.y1, o.x2, o.y2, o.x3, o.y3, o.text_x, o.text_y};
}

// A text annotation spanning a to b, with its text anchored at a and a single line. The rows below
// use it to tell a grab inside the box from a grab at a corner.
TDrawing_Objects text_box(QPoint a, QPoint b)
{
    TDrawing_Objects o = object_of(tool::kText, a, b);
    o.text_x = a.x();
    o.text_y = a.y();
    o.lines = QStringList{QStringLiteral("note")};
    return o;
}

}  // namespace

// Each test drives a MouseEngine against a FakeMouseHost and then reads back the host's state.
// That state is the per-viewport object lists, mode, edit index, counters and logs.
class TestObjectEditing : public QObject {
    Q_OBJECT

private slots:
    // The index column is -1 when no object should remain, and then only the count and the mode
    // are checked.
    void gestures_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<zv::DrawingObjectList>("existing");
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");          // the object checked
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVector<int>>("points");  // see points_of
        QTest::addColumn<int>("mode_after");

        // An empty list, for the rows that start on a blank viewport.
        const zv::DrawingObjectList none;
        // A press and release at one spot still adds a line, with both points and the text at
        // 10,10.
        QTest::newRow("line, a click: kept with no length")
            << int(tool::kLine) << none << "P10,10 R10,10" << 1 << 0 << int(tool::kLine)
            << QVector<int>{10, 10, 10, 10, kPointNotPlaced, kPointNotPlaced, 10, 10} << int(tool::kLine);
        QTest::newRow("line, a drag: the text position rides on the second point")
            << int(tool::kLine) << none << "P10,10 M30,20 M50,30 R50,30" << 1 << 0 << int(tool::kLine)
            << QVector<int>{10, 10, 50, 30, kPointNotPlaced, kPointNotPlaced, 50, 30} << int(tool::kLine);
        QTest::newRow("distance, a drag") << int(tool::kDistance) << none << "P10,10 M110,10 R110,10" << 1 << 0
                                          << int(tool::kDistance)
                                          << QVector<int>{10, 10, 110, 10, kPointNotPlaced, kPointNotPlaced, 110, 10}
                                          << int(tool::kDistance);
        QTest::newRow("region CT number, drawn backwards")
            << int(tool::kRegionCtNumber) << none << "P60,60 M20,30 R20,30" << 1 << 0 << int(tool::kRegionCtNumber)
            << QVector<int>{60, 60, 20, 30, kPointNotPlaced, kPointNotPlaced, 20, 30} << int(tool::kRegionCtNumber);
        // Unlike the line, an angle clicked without a drag leaves no object at all.
        QTest::newRow("angle, a click: dropped") << int(tool::kAngle) << none << "P10,10 R10,10" << 0 << -1
                                                 << int(tool::kAngle) << QVector<int>{} << int(tool::kAngle);
        QTest::newRow("angle, first stroke: the third point waits")
            << int(tool::kAngle) << none << "P10,10 M50,10 R50,10" << 1 << 0 << int(tool::kAngle)
            << QVector<int>{10, 10, 50, 10, kPointNotPlaced, kPointNotPlaced, 50, 10} << int(tool::kAngle);
        // The H moves after the first release carry the third point, and the click at 50,50 fixes
        // it there. The text stays on the second point, 50,10.
        QTest::newRow("angle, the third point follows and is fixed by a click")
            << int(tool::kAngle) << none << "P10,10 M50,10 R50,10 H50,30 H50,50 P50,50 R50,50" << 1 << 0
            << int(tool::kAngle) << QVector<int>{10, 10, 50, 10, 50, 50, 50, 10} << int(tool::kAngle);
        // The third point is pressed at 60,40 and dragged to 70,45 before the release, so it ends
        // at the release point and not at the press point.
        QTest::newRow("angle, the third point dragged before it is fixed")
            << int(tool::kAngle) << none << "P10,10 M50,10 R50,10 H60,40 P60,40 M70,45 R70,45" << 1 << 0
            << int(tool::kAngle) << QVector<int>{10, 10, 50, 10, 70, 45, 50, 10} << int(tool::kAngle);
        // No hover comes first, yet the press at 200,200, far from the angle, places the third
        // point and does not start a second object. The count stays 1.
        QTest::newRow("angle, a press beside it before any move fixes the third point there")
            << int(tool::kAngle) << none << "P10,10 M50,10 R50,10 P200,200 R200,200" << 1 << 0
            << int(tool::kAngle) << QVector<int>{10, 10, 50, 10, 200, 200, 50, 10} << int(tool::kAngle);

        zv::DrawingObjectList rectangle{object_of(tool::kRectangle, QPoint(100, 100), QPoint(140, 120))};
        // The press at 141,121 is one pixel off the corner 140,120 and still grabs it. The drag
        // moves the second point to 160,130, while the text stays at 140,120.
        QTest::newRow("distance tool on a rectangle's corner: grabs it, the tool becomes the rectangle's")
            << int(tool::kDistance) << rectangle << "P141,121 M160,130 R160,130" << 1 << 0 << int(tool::kRectangle)
            << QVector<int>{100, 100, 160, 130, kPointNotPlaced, kPointNotPlaced, 140, 120} << int(tool::kRectangle);
        // The grab in the first half of this gesture switched the mode to the rectangle. So the
        // press at 300,300, away from it, appends a new rectangle at index 1.
        QTest::newRow("then a press beside every object draws a rectangle")
            << int(tool::kDistance) << rectangle << "P141,121 R141,121 P300,300 M320,310 R320,310" << 2 << 1
            << int(tool::kRectangle) << QVector<int>{300, 300, 320, 310, kPointNotPlaced, kPointNotPlaced, 320, 310}
            << int(tool::kRectangle);
        zv::DrawingObjectList measured{object_of(tool::kRectangleMeasure, QPoint(100, 100), QPoint(140, 120))};
        // The press at 99,99 grabs the first corner 100,100. Only x1,y1 follow the drag to 90,80.
        QTest::newRow("rectangle measurement grabbed by its first corner")
            << int(tool::kLine) << measured << "P99,99 M90,80 R90,80" << 1 << 0 << int(tool::kRectangleMeasure)
            << QVector<int>{90, 80, 140, 120, kPointNotPlaced, kPointNotPlaced, 140, 120}
            << int(tool::kRectangleMeasure);

        // The text is placed away from the points so that the press at 110,110 lands on the text
        // box and not on a point.
        zv::DrawingObjectList distance{object_of(tool::kDistance, QPoint(10, 10), QPoint(50, 40))};
        distance[0].text_x = 100;
        distance[0].text_y = 100;
        // The drag goes from 110,110 to 120,115, and the text lands on the release point 120,115
        // rather than being shifted by 10,5 from 100,100. The mode switches from kSelect to
        // kDistance.
        QTest::newRow("a distance's text box dragged: only the value moves")
            << int(tool::kSelect) << distance << "P110,110 M115,112 M120,115 R120,115" << 1 << 0
            << int(tool::kDistance) << QVector<int>{10, 10, 50, 40, kPointNotPlaced, kPointNotPlaced, 120, 115}
            << int(tool::kDistance);

        zv::DrawingObjectList calibration{object_of(tool::kCalibration, QPoint(10, 10), QPoint(60, 10))};
        // The press is on the first point 10,10, yet after the drag to 30,30 both points are
        // unchanged.
        QTest::newRow("a calibration line grabbed keeps its points")
            << int(tool::kSelect) << calibration << "P10,10 M30,30 R30,30" << 1 << 0 << int(tool::kCalibration)
            << QVector<int>{10, 10, 60, 10, kPointNotPlaced, kPointNotPlaced, 60, 10} << int(tool::kCalibration);

        zv::DrawingObjectList note{text_box(QPoint(100, 100), QPoint(160, 140))};
        // The drag is 15,5, and both corners and the text anchor move by exactly that amount:
        // 100,100 becomes 115,105 and 160,140 becomes 175,145. The mode stays kSelect.
        QTest::newRow("text annotation dragged inside its box: the whole box moves")
            << int(tool::kSelect) << note << "P120,120 M130,125 M135,125 R135,125" << 1 << 0 << int(tool::kText)
            << QVector<int>{115, 105, 175, 145, kPointNotPlaced, kPointNotPlaced, 115, 105} << int(tool::kSelect);
        // Pressing the second corner 160,140 moves only that corner, to 180,150. The first corner
        // and the text anchor stay at 100,100.
        QTest::newRow("text annotation dragged by a corner: the box is resized")
            << int(tool::kSelect) << note << "P160,140 M180,150 R180,150" << 1 << 0 << int(tool::kText)
            << QVector<int>{100, 100, 180, 150, kPointNotPlaced, kPointNotPlaced, 100, 100} << int(tool::kSelect);
        // The text stays at the press point, unlike a line, whose text follows the second point.
        // After the release the mode falls back to kSelect.
        QTest::newRow("text box spanned: the text stays at the press point")
            << int(tool::kText) << none << "P10,10 M30,20 M40,30 R40,30" << 1 << 0 << int(tool::kText)
            << QVector<int>{10, 10, 40, 30, kPointNotPlaced, kPointNotPlaced, 10, 10} << int(tool::kSelect);

        zv::DrawingObjectList two{object_of(tool::kLine, QPoint(10, 10), QPoint(60, 10)),
                                  object_of(tool::kEllipse, QPoint(200, 200), QPoint(260, 240))};
        // The ellipse is drawn away from both existing objects, so it is appended at index 2 and
        // the other two are left as they were.
        QTest::newRow("a new object goes to the end of the list")
            << int(tool::kEllipse) << two << "P400,400 M420,410 R420,410" << 3 << 2 << int(tool::kEllipse)
            << QVector<int>{400, 400, 420, 410, kPointNotPlaced, kPointNotPlaced, 420, 410} << int(tool::kEllipse);
    }

    void gestures()
    {
        QFETCH(int, tool);
        QFETCH(zv::DrawingObjectList, existing);
        QFETCH(QString, gesture);
        QFETCH(int, count);
        QFETCH(int, index);
        QFETCH(int, kind);
        QFETCH(QVector<int>, points);
        QFETCH(int, mode_after);

        // Only viewport 0 is used. The tool and the existing objects are loaded into the host
        // before a fresh engine replays the gesture.
        FakeMouseHost h;
        h.mode = tool;
        h.lists[0] = existing;
        zv::MouseEngine e;
        run_gesture(e, h, gesture);
        QCOMPARE(h.lists[0].size(), count);
        QCOMPARE(h.mode, mode_after);
        if (index < 0)
            return;
        const TDrawing_Objects& o = h.lists[0][index];
        QCOMPARE(o.kind, kind);
        QCOMPARE(points_of(o), points);
        // The object that a gesture creates or grabs always ends up selected.
        QVERIFY(o.selected);
        // second_stage may remain set only on an angle whose third point is still unplaced.
        QVERIFY(!o.second_stage || (o.kind == tool::kAngle && o.x3 == kPointNotPlaced));
    }

    // A new object: the tool's kind, the annotation colours, every other object deselected.
    void a_new_object_data()
    {
        // Here transparent is the host's transparency flag. back is the background colour expected
        // on the new object, and -1 is expected when the flag is on.
        QTest::addColumn<bool>("transparent");
        QTest::addColumn<int>("back");
        QTest::newRow("TransparentAnnotationBackColor on") << true << -1;
        QTest::newRow("TransparentAnnotationBackColor off") << false << 0x000080;
    }

    void a_new_object()
    {
        QFETCH(bool, transparent);
        QFETCH(int, back);
        FakeMouseHost h;
        // The font colour and the background colour set here are read back from the new object.
        h.colours = {0x00FF00, 0x000080, transparent};
        h.mode = tool::kArrow;
        h.lists[0] << object_of(tool::kLine, QPoint(10, 10), QPoint(60, 10));
        // The existing line starts selected, so the test can check that creating an object clears
        // it.
        h.lists[0][0].selected = 1;
        zv::MouseEngine e;
        run_gesture(e, h, "P200,200 M240,220 R240,220");
        QCOMPARE(h.lists[0].size(), 2);
        const TDrawing_Objects& o = h.lists[0][1];
        QCOMPARE(o.kind, tool::kArrow);
        QCOMPARE(o.back_color, back);
        QCOMPARE(o.font_color, 0x00FF00);
        QVERIFY(o.text.isEmpty() && o.suffix.isEmpty());
        QVERIFY(!o.lines.has_value());
        QVERIFY(o.selected && !o.moving && !o.second_stage);
        QCOMPARE(h.lists[0][0].selected, uint8_t(0));
        // When the two-point stroke is finished, no object is left under edit.
        QCOMPARE(h.edit, -1);
    }

    // The value of a measurement follows every step of its points; the
    // annotations carry none.
    void values_follow_the_points_data()
    {
        // text is what the fake host writes into the object from its points, empty when nothing is
        // measured. computed is how many times the host was asked to measure.
        QTest::addColumn<int>("tool");
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("computed");
        // Two M steps give two measurements, and the text holds the final points 10,10 and 30,15.
        QTest::newRow("distance") << int(tool::kDistance) << "P10,10 M20,10 M30,15 R30,15"
                                  << "10,10 30,15 -1000,-1000" << 2;
        QTest::newRow("rectangle") << int(tool::kRectangleMeasure) << "P10,10 M40,30 R40,30"
                                   << "10,10 40,30 -1000,-1000" << 1;
        QTest::newRow("ellipse") << int(tool::kEllipseMeasure) << "P10,10 M40,30 R40,30"
                                 << "10,10 40,30 -1000,-1000" << 1;
        QTest::newRow("region CT number") << int(tool::kRegionCtNumber) << "P10,10 M12,12 R12,12"
                                          << "10,10 12,12 -1000,-1000" << 1;
        // The points change over several steps, yet the whole gesture asks for a single
        // measurement and ends with all three points in the text.
        QTest::newRow("angle, once its third point is placed")
            << int(tool::kAngle) << "P10,10 M50,10 R50,10 H50,50 P50,50 R50,50" << "10,10 50,10 50,50" << 1;
        // Lines, arrows and calibration lines get no text and ask for no measurement.
        QTest::newRow("line") << int(tool::kLine) << "P10,10 M40,30 R40,30" << "" << 0;
        QTest::newRow("arrow") << int(tool::kArrow) << "P10,10 M40,30 R40,30" << "" << 0;
        QTest::newRow("calibration line (its value comes from the calibration step)")
            << int(tool::kCalibration) << "P10,10 M40,30 R40,30" << "" << 0;
    }

    void values_follow_the_points()
    {
        QFETCH(int, tool);
        QFETCH(QString, gesture);
        QFETCH(QString, text);
        QFETCH(int, computed);
        FakeMouseHost h;
        h.mode = tool;
        zv::MouseEngine e;
        run_gesture(e, h, gesture);
        // Each row starts on an empty viewport and must leave exactly one object behind.
        QCOMPARE(h.lists[0].size(), 1);
        QCOMPARE(h.lists[0][0].text, text);
        QCOMPARE(h.measured, computed);
    }

    // The angle's stages: after the first stroke it stays under edit and in
    // its second stage; the third point follows every move, button or not,
    // on its own viewport only; the release that fixes it ends the edit.
    void the_angle_stages()
    {
        FakeMouseHost h;
        h.mode = tool::kAngle;
        zv::MouseEngine e;
        run_gesture(e, h, "P10,10 M50,10 R50,10");
        // After the first stroke the new angle stays under edit as index 0, with no drag engaged.
        QCOMPARE(h.edit, 0);
        QVERIFY(h.lists[0][0].second_stage);
        QVERIFY(!h.engaged);
        run_gesture(e, h, "H50,50");
        QCOMPARE(QPoint(h.lists[0][0].x3, h.lists[0][0].y3), QPoint(50, 50));
        QCOMPARE(h.lists[0][0].text, QStringLiteral("10,10 50,10 50,50"));
        // Following the pointer with the third point queues no operation on the host.
        QVERIFY(h.operations.empty());
        // A move over another viewport leaves this angle alone.
        e.move(h, 1, {}, QPoint(80, 80));
        QCOMPARE(QPoint(h.lists[0][0].x3, h.lists[0][0].y3), QPoint(50, 50));
        run_gesture(e, h, "P50,50 R50,50");
        QCOMPARE(h.edit, -1);
        QVERIFY(!h.lists[0][0].second_stage);
        QCOMPARE(h.mode, tool::kAngle);  // the next press draws another angle
        // Once the edit has ended, a hover no longer moves the third point.
        run_gesture(e, h, "H90,90");
        QCOMPARE(QPoint(h.lists[0][0].x3, h.lists[0][0].y3), QPoint(50, 50));
    }

    // A press that fixes an angle's third point ends the press at once: no
    // drag is engaged and nothing is grabbed.
    void fixing_the_third_point_engages_no_drag()
    {
        FakeMouseHost h;
        h.mode = tool::kAngle;
        zv::MouseEngine e;
        run_gesture(e, h, "P10,10 M50,10 R50,10");
        // Called directly, so the state can be checked before any release.
        e.press(h, 0, Qt::LeftButton, zv::ssLeft, QPoint(200, 150));
        QVERIFY(!h.engaged);
        QCOMPARE(QPoint(h.lists[0][0].x3, h.lists[0][0].y3), QPoint(200, 150));
        QVERIFY(!h.lists[0][0].moving);
        QCOMPARE(h.lists[0][0].text, QStringLiteral("10,10 50,10 200,150"));
    }

    // Shift-pressing two objects selects both; deleting the selection takes both.
    void shift_selects_several()
    {
        FakeMouseHost h;
        h.mode = tool::kSelect;
        h.lists[0] << object_of(tool::kDistance, QPoint(10, 10), QPoint(60, 10))
                   << object_of(tool::kAngle, QPoint(10, 100), QPoint(60, 100))
                   << object_of(tool::kEllipse, QPoint(10, 200), QPoint(60, 240));
        zv::MouseEngine e;
        // The plain press at 10,10 selects the distance. The Shift press on the ellipse's corner
        // 60,240 adds it without clearing the first, and the angle in between is never touched.
        run_gesture(e, h, "P10,10 R10,10 S60,240 R60,240");
        QCOMPARE(h.lists[0][0].selected, uint8_t(1));
        QCOMPARE(h.lists[0][1].selected, uint8_t(0));
        QCOMPARE(h.lists[0][2].selected, uint8_t(1));
        QVERIFY(h.lists[0][0].moving && h.lists[0][2].moving);
        // Only the unselected angle is left.
        zv::remove_selected_objects(h.lists[0]);
        QCOMPARE(h.lists[0].size(), 1);
        QCOMPARE(h.lists[0][0].kind, tool::kAngle);
    }

    // A text box is shown as an inverted outline while it is spanned or
    // dragged: every outline is drawn twice (drawn, then taken away) but the last.
    void text_box_outlines()
    {
        FakeMouseHost h;
        h.mode = tool::kText;
        zv::MouseEngine e;
        // There is no release yet, so the box is still being spanned.
        run_gesture(e, h, "P10,10 M30,20 M40,30");
        using Outline = std::pair<QPoint, QPoint>;
        // The recorded sequence: a zero-size box at 10,10, the box to 30,20 twice, then the box to
        // 40,30 once.
        const std::vector<Outline> spanned{{QPoint(10, 10), QPoint(10, 10)}, {QPoint(10, 10), QPoint(30, 20)},
                                           {QPoint(10, 10), QPoint(30, 20)}, {QPoint(10, 10), QPoint(40, 30)}};
        QVERIFY(h.outlines == spanned);
        QVERIFY(!h.log.contains("repaint 0"));  // no repaint while spanning
        run_gesture(e, h, "R40,30");
        // The release ends with a repaint of viewport 0.
        QCOMPARE(h.log.back(), QStringLiteral("repaint 0"));

        // Grabbed inside the box and moved: the box as grabbed, then as moved.
        h.outlines.clear();
        // Pressed at 20,20, inside the box 10,10 to 40,30, then moved by 5,2.
        run_gesture(e, h, "P20,20 M25,22");
        // The box is shown as grabbed, then shifted by 5,2 to 15,12 and 45,32.
        const std::vector<Outline> moved{{QPoint(10, 10), QPoint(40, 30)}, {QPoint(15, 12), QPoint(45, 32)}};
        QVERIFY(h.outlines == moved);
        QCOMPARE(QPoint(h.lists[0][0].text_x, h.lists[0][0].text_y), QPoint(15, 12));
        // The engine's bitmap point is the last pointer position, which equals the client point at
        // 100 %.
        QCOMPARE(e.bitmap_point(), QPoint(25, 22));
    }

    // Steps on an index that is not in the list of the viewport under the
    // pointer do nothing.
    void steps_check_the_index()
    {
        FakeMouseHost h;
        h.mode = tool::kLine;
        // Edit index 5 lies past the one-element list, and engaged marks a drag as running.
        h.edit = 5;
        h.engaged = true;
        h.lists[0] << object_of(tool::kLine, QPoint(10, 10), QPoint(60, 10));
        zv::ObjectEditState state;
        // With no object at index 5, the move changes nothing in the list.
        zv::object_move(h, 0, QPoint(300, 300), QPoint(300, 300), QPoint(290, 290), state);
        QCOMPARE(QPoint(h.lists[0][0].x2, h.lists[0][0].y2), QPoint(60, 10));
        // Finishing still clears the edit index, and it removes nothing.
        zv::object_finish(h, 0, QPoint(300, 300));
        QCOMPARE(h.edit, -1);
        QCOMPARE(h.lists[0].size(), 1);
        h.mode = tool::kAngle;
        h.edit = 3;
        // Index 3 is not in viewport 0's one-element list, so no angle follows.
        QVERIFY(!zv::angle_follows(h, 0));
        // The angle under edit belongs to another viewport: this press starts a new angle here.
        QVERIFY(!zv::object_press(h, 1, {}, QPoint(5, 5), state));
        QCOMPARE(h.lists[1].size(), 1);
        QCOMPARE(h.lists[1][0].x3, kPointNotPlaced);
        QCOMPARE(h.edit, 0);
    }
};

// Runs the tests with a QCoreApplication and no GUI. The moc include below supplies the Q_OBJECT
// code for a class defined in this .cpp.
QTEST_GUILESS_MAIN(TestObjectEditing)
#include "tst_object_editing.moc"
