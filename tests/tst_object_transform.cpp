// Drawing objects follow a mirrored or turned picture: every kind of object,
// each of its points and its text position, on square and non-square
// pictures; an unplaced third point stays unplaced; a text annotation's text
// keeps to the top-left corner of its box; turning round and mirroring twice
// give the objects back unchanged.
#include "tests/drawing_object_fixtures.h"
#include "viewer/object_transform.h"
#include "viewer/operation_codes.h"

#include <QtTest>

using zv_test::kAllObjectKinds;
using zv_test::object_of;
using zv_test::points_of;

namespace {

// The picture operations as the dispatcher numbers them: 200/201 mirror, 202..205 turn by 90 .. 360.
QSize size_after(int code, QSize before)
{
    return (code == zv::op::kRotate90 || code == zv::op::kRotate270) ? before.transposed() : before;
}

void apply(int code, zv::DrawingObjectList& objects, QSize before)
{
    switch (code) {
    case zv::op::kFlipHorizontal:
        zv::mirror_objects(objects, before, zv::kMirrorLeftRight);
        break;
    case zv::op::kFlipVertical:
        zv::mirror_objects(objects, before, zv::kMirrorTopBottom);
        break;
    default:
        zv::turn_objects(objects, before, size_after(code, before), 90 * (code - zv::op::kFlipVertical));
        break;
    }
}

QPoint first(const TDrawing_Objects& o) { return {o.x1, o.y1}; }
QPoint second(const TDrawing_Objects& o) { return {o.x2, o.y2}; }
QPoint third(const TDrawing_Objects& o) { return {o.x3, o.y3}; }
QPoint text_at(const TDrawing_Objects& o) { return {o.text_x, o.text_y}; }

// The box the first two points span, corners ordered.
QRect box_of(const TDrawing_Objects& o)
{
    return {QPoint(std::min(o.x1, o.x2), std::min(o.y1, o.y2)), QPoint(std::max(o.x1, o.x2), std::max(o.y1, o.y2))};
}

// A spread of objects of every kind over and beside a picture of that size,
// the angles with their third point placed.
zv::DrawingObjectList spread_of_objects(QSize picture)
{
    zv::DrawingObjectList list;
    int k = 0;
    for (int32_t kind : kAllObjectKinds) {
        const int w = picture.width(), h = picture.height();
        const QPoint a((7 * k + 3) % (w + 5) - 2, (11 * k + 1) % (h + 3));
        const QPoint b((13 * k + 5) % (w + 1), (5 * k + 7) % (h + 9) - 4);
        const QPoint c((3 * k) % (w + 2), (17 * k + 2) % (h + 1));
        list.push_back(object_of(kind, a, b, c, kind == zv::tool::kText ? QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())) : b));
        ++k;
    }
    return list;
}

}  // namespace

class TestObjectTransform : public QObject {
    Q_OBJECT

private slots:
    void rotate_point_data()
    {
        QTest::addColumn<int>("degrees");
        QTest::addColumn<QPoint>("to");
        QTest::newRow("90") << 90 << QPoint(-20, 10);
        QTest::newRow("180") << 180 << QPoint(-10, -20);
        QTest::newRow("270") << 270 << QPoint(20, -10);
        QTest::newRow("360") << 360 << QPoint(10, 20);
        QTest::newRow("0") << 0 << QPoint(10, 20);
        QTest::newRow("-90") << -90 << QPoint(20, -10);
    }
    // Clockwise on the screen, y pointing down.
    void rotate_point()
    {
        QFETCH(int, degrees);
        QFETCH(QPoint, to);
        QCOMPARE(zv::rotate_point(QPoint(10, 20), degrees), to);
    }

    // Where a point lies after each operation, worked out from where the
    // picture's corners go: a clockwise quarter turn of a W x H picture takes
    // (x, y) to (H - y, x), a half turn to (W - x, H - y), three quarters to
    // (y, W - x); a mirror about the centre (W div 2, H div 2).
    void every_point_of_every_kind_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("code");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        const QSize square(512, 512), wide(400, 200), tall(200, 400);
        QTest::newRow("512 mirror left-right") << square << 200 << QPoint(10, 20) << QPoint(502, 20);
        QTest::newRow("511 wide mirror left-right") << QSize(511, 300) << 200 << QPoint(10, 20) << QPoint(500, 20);
        QTest::newRow("512 mirror top-bottom") << square << 201 << QPoint(10, 20) << QPoint(10, 492);
        QTest::newRow("400x200 mirror left-right") << wide << 200 << QPoint(10, 20) << QPoint(390, 20);
        QTest::newRow("400x200 mirror top-bottom") << wide << 201 << QPoint(10, 20) << QPoint(10, 180);
        QTest::newRow("512 turn 90") << square << 202 << QPoint(10, 20) << QPoint(492, 10);
        QTest::newRow("512 turn 180") << square << 203 << QPoint(10, 20) << QPoint(502, 492);
        QTest::newRow("512 turn 270") << square << 204 << QPoint(10, 20) << QPoint(20, 502);
        QTest::newRow("512 turn 360") << square << 205 << QPoint(10, 20) << QPoint(10, 20);
        QTest::newRow("400x200 turn 90") << wide << 202 << QPoint(10, 20) << QPoint(180, 10);
        QTest::newRow("400x200 turn 180") << wide << 203 << QPoint(10, 20) << QPoint(390, 180);
        QTest::newRow("400x200 turn 270") << wide << 204 << QPoint(10, 20) << QPoint(20, 390);
        QTest::newRow("400x200 turn 360") << wide << 205 << QPoint(10, 20) << QPoint(10, 20);
        QTest::newRow("200x400 turn 90") << tall << 202 << QPoint(10, 20) << QPoint(380, 10);
        QTest::newRow("200x400 turn 270") << tall << 204 << QPoint(10, 20) << QPoint(20, 190);
        QTest::newRow("400x200 corner turn 90") << wide << 202 << QPoint(400, 0) << QPoint(200, 400);
        QTest::newRow("beside the picture turn 90") << wide << 202 << QPoint(-30, 250) << QPoint(-50, -30);
    }
    void every_point_of_every_kind()
    {
        QFETCH(QSize, picture);
        QFETCH(int, code);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        const QPoint other = zv::picture_centre(picture);
        const QPoint other_after = zv::picture_centre(size_after(code, picture));
        for (int32_t kind : kAllObjectKinds) {
            // The point under test in each slot in turn, the centre in the others.
            for (int slot = 0; slot < 4; ++slot) {
                if (slot == 3 && kind == zv::tool::kText)
                    continue;  // a text annotation's text follows its box (below)
                zv::DrawingObjectList list{object_of(kind, slot == 0 ? from : other, slot == 1 ? from : other,
                                                     slot == 2 ? from : other, slot == 3 ? from : other)};
                apply(code, list, picture);
                const TDrawing_Objects& o = list[0];
                const QString where = QStringLiteral("kind %1 slot %2: %3").arg(kind).arg(slot).arg(points_of(o));
                QVERIFY2(first(o) == (slot == 0 ? to : other_after), qPrintable(where));
                QVERIFY2(second(o) == (slot == 1 ? to : other_after), qPrintable(where));
                QVERIFY2(third(o) == (slot == 2 ? to : other_after), qPrintable(where));
                if (kind != zv::tool::kText)
                    QVERIFY2(text_at(o) == (slot == 3 ? to : other_after), qPrintable(where));
            }
        }
    }

    void unplaced_third_point_stays_unplaced_data()
    {
        QTest::addColumn<int>("code");
        for (int code = zv::op::kFlipHorizontal; code <= zv::op::kRotate360; ++code)
            QTest::newRow(qPrintable(QString::number(code))) << code;
    }
    void unplaced_third_point_stays_unplaced()
    {
        QFETCH(int, code);
        const QSize picture(400, 200);
        zv::DrawingObjectList list;
        for (int32_t kind : kAllObjectKinds) {
            TDrawing_Objects o = object_of(kind, {10, 20}, {50, 60}, {0, 0}, {50, 60});
            o.x3 = o.y3 = zv::kPointNotPlaced;
            list.push_back(o);
        }
        apply(code, list, picture);
        for (const TDrawing_Objects& o : list) {
            QCOMPARE(o.x3, zv::kPointNotPlaced);
            QCOMPARE(o.y3, zv::kPointNotPlaced);
        }
        // The placed points did move (the full turn leaves everything).
        if (code != zv::op::kRotate360)
            QVERIFY(first(list[0]) != QPoint(10, 20));
    }

    // The box (10, 20)-(110, 70) of a 400 x 200 picture, written at its
    // top-left corner: after each operation the lines start at the top-left
    // corner of the moved box, whichever corner of the old box that was.
    void text_annotation_keeps_to_its_box_corner_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QRect>("box");  // the moved box, corners ordered
        QTest::newRow("mirror left-right") << 200 << QRect(QPoint(290, 20), QPoint(390, 70));
        QTest::newRow("mirror top-bottom") << 201 << QRect(QPoint(10, 130), QPoint(110, 180));
        QTest::newRow("turn 90") << 202 << QRect(QPoint(130, 10), QPoint(180, 110));
        QTest::newRow("turn 180") << 203 << QRect(QPoint(290, 130), QPoint(390, 180));
        QTest::newRow("turn 270") << 204 << QRect(QPoint(20, 290), QPoint(70, 390));
        QTest::newRow("turn 360") << 205 << QRect(QPoint(10, 20), QPoint(110, 70));
    }
    void text_annotation_keeps_to_its_box_corner()
    {
        QFETCH(int, code);
        QFETCH(QRect, box);
        TDrawing_Objects o = object_of(zv::tool::kText, {10, 20}, {110, 70}, {0, 0}, {10, 20});
        o.x3 = o.y3 = zv::kPointNotPlaced;
        o.lines = QStringList{QStringLiteral("first"), QStringLiteral("second")};
        zv::DrawingObjectList list{o};
        apply(code, list, QSize(400, 200));
        const TDrawing_Objects& moved = list[0];
        QCOMPARE(box_of(moved), box);
        QCOMPARE(text_at(moved), box.topLeft());
    }

    // A measurement's value written at its second point stays there.
    void measurement_value_moves_with_its_line_data() { unplaced_third_point_stays_unplaced_data(); }
    void measurement_value_moves_with_its_line()
    {
        QFETCH(int, code);
        zv::DrawingObjectList list{object_of(zv::tool::kDistance, {30, 40}, {250, 150}, {0, 0}, {250, 150})};
        list[0].x3 = list[0].y3 = zv::kPointNotPlaced;
        apply(code, list, QSize(400, 200));
        QCOMPARE(text_at(list[0]), second(list[0]));
    }

    void turning_round_gives_the_objects_back_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QList<int>>("codes");
        const QList<QSize> sizes{{512, 512}, {400, 200}, {200, 400}, {401, 201}, {7, 3}, {1, 1}};
        for (const QSize& s : sizes) {
            const QString name = QStringLiteral("%1x%2 ").arg(s.width()).arg(s.height());
            QTest::newRow(qPrintable(name + "4 x 90")) << s << QList<int>{202, 202, 202, 202};
            QTest::newRow(qPrintable(name + "4 x 270")) << s << QList<int>{204, 204, 204, 204};
            QTest::newRow(qPrintable(name + "2 x 180")) << s << QList<int>{203, 203};
            QTest::newRow(qPrintable(name + "90 + 270")) << s << QList<int>{202, 204};
            QTest::newRow(qPrintable(name + "360")) << s << QList<int>{205};
            QTest::newRow(qPrintable(name + "2 x mirror left-right")) << s << QList<int>{200, 200};
            QTest::newRow(qPrintable(name + "2 x mirror top-bottom")) << s << QList<int>{201, 201};
        }
    }
    void turning_round_gives_the_objects_back()
    {
        QFETCH(QSize, picture);
        QFETCH(QList<int>, codes);
        const zv::DrawingObjectList start = spread_of_objects(picture);
        zv::DrawingObjectList list = start;
        QSize size = picture;
        bool moved = false;
        for (int code : codes) {
            apply(code, list, size);
            size = size_after(code, size);
            for (int i = 0; i < list.size(); ++i)
                moved = moved || points_of(list[i]) != points_of(start[i]);
        }
        QCOMPARE(size, picture);
        for (int i = 0; i < list.size(); ++i)
            QCOMPARE(points_of(list[i]), points_of(start[i]));
        if (codes != QList<int>{205} && picture != QSize(1, 1))
            QVERIFY(moved);  // the steps between did move them
    }

    // Only the points and the text position change.
    void other_fields_stay()
    {
        TDrawing_Objects o = object_of(zv::tool::kText, {10, 20}, {110, 70}, {30, 30}, {10, 20});
        o.selected = 1;
        o.handle = 4;
        o.moving = 1;
        o.second_stage = 1;
        o.text = QStringLiteral("a\r\nb\r\n");
        o.suffix = QStringLiteral(" mm");
        o.back_color = 0x123456;
        o.font_color = 0x00FF00;
        o.lines = QStringList{QStringLiteral("a"), QStringLiteral("b")};
        for (int code = zv::op::kFlipHorizontal; code <= zv::op::kRotate360; ++code) {
            zv::DrawingObjectList list{o};
            apply(code, list, QSize(400, 200));
            const TDrawing_Objects& m = list[0];
            QCOMPARE(m.kind, o.kind);
            QCOMPARE(m.selected, o.selected);
            QCOMPARE(m.handle, o.handle);
            QCOMPARE(m.moving, o.moving);
            QCOMPARE(m.second_stage, o.second_stage);
            QCOMPARE(m.text, o.text);
            QCOMPARE(m.suffix, o.suffix);
            QCOMPARE(m.back_color, o.back_color);
            QCOMPARE(m.font_color, o.font_color);
            QCOMPARE(m.lines, o.lines);
        }
    }

    void other_mirror_modes_change_nothing()
    {
        const zv::DrawingObjectList start = spread_of_objects(QSize(400, 200));
        zv::DrawingObjectList list = start;
        zv::mirror_objects(list, QSize(400, 200), 2);
        zv::mirror_objects(list, QSize(400, 200), -1);
        for (int i = 0; i < list.size(); ++i)
            QCOMPARE(points_of(list[i]), points_of(start[i]));
    }
};

QTEST_APPLESS_MAIN(TestObjectTransform)
#include "tst_object_transform.moc"
