// The dispatcher's plan: whether an operation runs, which viewports it reaches
// in which order, and the tool mode and cursor each code chooses. Plain
// logic: this program links the core library only.
#include "viewer/operation_dispatch.h"

#include <QList>
#include <QTest>

using zv::DispatchState;
using zv::OperationPlan;
using zv::ToolCursor;

// Registers ToolCursor with Qt's meta-type system so tool_codes_data can add a ToolCursor column
// and tool_codes can QFETCH it; without it those data columns would not compile.
Q_DECLARE_METATYPE(zv::ToolCursor)

namespace {

// Kept apart from -1, which code 52 uses as its real tool mode for "no tool", so a plan that sets
// no mode can't be mistaken for one that clears the tool.
constexpr int kUnchanged = -2;  // the plan leaves the tool mode as it is

// Four viewports described by bit masks (bit n: viewport n).
DispatchState state_of(int images_count, int active, int shown, int selected, int pictures)
{
    DispatchState s;
    s.images_count = images_count;
    s.active_image = active;
    // Bit n of each mask sets viewport n's flag: selected 0b1010, for example, selects viewports 1
    // and 3; only bits 0..3 are read.
    for (int n = 0; n < 4; ++n) {
        zv::ViewportFacts& v = s.viewports[size_t(n)];
        v.shown = shown & (1 << n);
        v.selected = selected & (1 << n);
        v.has_picture = pictures & (1 << n);
    }
    return s;
}

// Two viewports shown, both selected and holding a picture.
DispatchState two_with_pictures() { return state_of(2, 0, 0b1111, 0b1111, 0b0011); }

// Copies the plan's targets into a QList so QCOMPARE can compare it with the expected lists and
// print both.
QList<int> targets_of(const OperationPlan& p) { return QList<int>(p.targets.begin(), p.targets.end()); }

// An empty tool_mode becomes kUnchanged, so one int column covers both "mode set" and "mode left
// alone".
int tool_of(const OperationPlan& p) { return p.tool_mode ? *p.tool_mode : kUnchanged; }

}  // namespace

class TestOperationDispatch : public QObject {
    Q_OBJECT
private slots:
    void targets_data();
    void targets();
    void tool_codes_data();
    void tool_codes();
    void picture_codes_data();
    void picture_codes();
    void tool_codes_without_targets_change_nothing();
    void region_inset_holds_geometry_actions_data();
    void region_inset_holds_geometry_actions();
};

// With one image only the active viewport is a candidate. With two or four, viewports 0..count-1
// are taken in index order, each if selected and holding a picture. Any other count, an active
// index outside 0..3, or an active viewport that is hidden or empty gives no targets.
void TestOperationDispatch::targets_data()
{
    QTest::addColumn<int>("images_count");
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("pictures");
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("one: the active viewport alone") << 1 << 2 << 0b1111 << 0b1111 << 0b1111 << QList<int>{2};
    QTest::newRow("one: active not selected") << 1 << 1 << 0b1111 << 0b1101 << 0b1111 << QList<int>{};
    QTest::newRow("two: 0 then 1") << 2 << 1 << 0b1111 << 0b1111 << 0b1111 << QList<int>{0, 1};
    QTest::newRow("two: second not selected") << 2 << 0 << 0b1111 << 0b0001 << 0b1111 << QList<int>{0};
    // Active viewport 3 lies outside the two-viewport layout but is shown and holds a picture, so
    // it does not stop 0 and 1 being reached.
    QTest::newRow("two: active 3 is not shown by the layout") << 2 << 3 << 0b1111 << 0b1111 << 0b1111
                                                              << QList<int>{0, 1};
    QTest::newRow("four: all in order") << 4 << 2 << 0b1111 << 0b1111 << 0b1111 << QList<int>{0, 1, 2, 3};
    QTest::newRow("four: selection") << 4 << 1 << 0b1111 << 0b1010 << 0b1111 << QList<int>{1, 3};
    QTest::newRow("four: empty viewport skipped") << 4 << 0 << 0b1111 << 0b1111 << 0b1011 << QList<int>{0, 1, 3};
    // Viewport 0, the active one, is empty, so nothing is reached even though 1..3 hold pictures.
    QTest::newRow("four: active viewport empty") << 4 << 0 << 0b1111 << 0b1111 << 0b1110 << QList<int>{};
    QTest::newRow("four: active viewport hidden") << 4 << 0 << 0b1110 << 0b1111 << 0b1111 << QList<int>{};
    // Viewport 2 is hidden (mask 0b1011) yet still reached, because only the active viewport's
    // shown flag is checked.
    QTest::newRow("four: only the active one is asked whether it is hidden")
        << 4 << 0 << 0b1011 << 0b1111 << 0b1111 << QList<int>{0, 1, 2, 3};
    // Unlike the one-image case, an unselected active viewport here only drops itself.
    QTest::newRow("four: active not selected, others reached") << 4 << 0 << 0b1111 << 0b1110 << 0b1111
                                                               << QList<int>{1, 2, 3};
    QTest::newRow("no layout") << 0 << 0 << 0b1111 << 0b1111 << 0b1111 << QList<int>{};
    QTest::newRow("three is no layout") << 3 << 0 << 0b1111 << 0b1111 << 0b1111 << QList<int>{};
    QTest::newRow("active out of range") << 4 << 4 << 0b1111 << 0b1111 << 0b1111 << QList<int>{};
    QTest::newRow("active negative") << 1 << -1 << 0b1111 << 0b1111 << 0b1111 << QList<int>{};
}

void TestOperationDispatch::targets()
{
    QFETCH(int, images_count);
    QFETCH(int, active);
    QFETCH(int, shown);
    QFETCH(int, selected);
    QFETCH(int, pictures);
    QFETCH(QList<int>, expected);
    const DispatchState s = state_of(images_count, active, shown, selected, pictures);
    const std::vector<int> t = zv::operation_targets(s);
    QCOMPARE(QList<int>(t.begin(), t.end()), expected);
    // Every kind of operation reaches the same viewports.
    for (int code : {750, 40, 0, 306, 33, 52})
        QCOMPARE(targets_of(zv::plan_operation(code, s)), expected);
}

void TestOperationDispatch::tool_codes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("tool_mode");
    QTest::addColumn<ToolCursor>("cursor");
    QTest::addColumn<bool>("release_mouse");
    QTest::newRow("30 pan") << 30 << 10 << ToolCursor::unchanged << false;
    QTest::newRow("31 window/level") << 31 << 13 << ToolCursor::unchanged << false;
    QTest::newRow("32 brightness/contrast") << 32 << 11 << ToolCursor::unchanged << false;
    QTest::newRow("33 gamma") << 33 << 12 << ToolCursor::gamma << false;
    QTest::newRow("34 zoom") << 34 << 14 << ToolCursor::unchanged << false;
    QTest::newRow("52 no tool") << 52 << -1 << ToolCursor::standard << true;
    // Each drawing-tool code becomes its own tool mode, with the cross cursor.
    for (int code : {300, 304, 306, 308, 309, 310, 312, 313, 320, 321, 322, 323, 324, 325})
        QTest::newRow(qPrintable(QString::number(code))) << code << code << ToolCursor::cross << false;
}

void TestOperationDispatch::tool_codes()
{
    QFETCH(int, code);
    QFETCH(int, tool_mode);
    QFETCH(ToolCursor, cursor);
    QFETCH(bool, release_mouse);
    // Only tool codes yield a choice; picture_codes checks that every picture code yields none.
    const std::optional<zv::ToolChoice> choice = zv::tool_choice(code);
    QVERIFY(choice.has_value());
    QCOMPARE(choice->tool_mode, tool_mode);
    QCOMPARE(choice->cursor, cursor);
    QCOMPARE(choice->release_mouse, release_mouse);
    QVERIFY(zv::is_operation(code));
    // Tool codes are operations but not viewport operations, which is why the plan below does no
    // work on pictures.
    QVERIFY(!zv::is_viewport_operation(code));

    const OperationPlan p = zv::plan_operation(code, two_with_pictures());
    QCOMPARE(targets_of(p), (QList<int>{0, 1}));
    QCOMPARE(tool_of(p), tool_mode);
    QCOMPARE(p.cursor, cursor);
    QCOMPARE(p.release_mouse, release_mouse);
    QVERIFY(!p.work_on_pictures);
}

void TestOperationDispatch::picture_codes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("known");
    // 200..205 are the mirror and turn codes the transform tests apply.
    for (int code : {0, 1, 2, 20, 21, 22, 23, 40, 41, 200, 201, 202, 203, 204, 205, 750})
        QTest::newRow(qPrintable(QString::number(code))) << code << true;
    // Neighbours of real codes, and the region removal, which has nothing to remove yet.
    for (int code : {-1, 3, 7, 19, 24, 29, 35, 42, 51, 53, 199, 206, 299, 301, 305, 311, 326, 749, 751})
        QTest::newRow(qPrintable(QStringLiteral("not an operation: %1").arg(code))) << code << false;
}

void TestOperationDispatch::picture_codes()
{
    QFETCH(int, code);
    QFETCH(bool, known);
    // For every row, is_operation and is_viewport_operation agree, and an unknown code gives a
    // plan with no targets, no work, no tool or cursor change and no mouse release.
    QCOMPARE(zv::is_viewport_operation(code), known);
    QCOMPARE(zv::is_operation(code), known);
    QVERIFY(!zv::tool_choice(code).has_value());
    const OperationPlan p = zv::plan_operation(code, two_with_pictures());
    QCOMPARE(targets_of(p), (known ? QList<int>{0, 1} : QList<int>{}));
    QCOMPARE(p.work_on_pictures, known);
    QCOMPARE(tool_of(p), kUnchanged);
    QCOMPARE(p.cursor, ToolCursor::unchanged);
    QVERIFY(!p.release_mouse);
}

void TestOperationDispatch::tool_codes_without_targets_change_nothing()
{
    // The active viewport holds a picture but nothing selected does: no tool is chosen.
    DispatchState unselected = two_with_pictures();
    // Viewports 2 and 3 stay selected, but with two images they are outside the layout, so no
    // viewport is a target.
    unselected.viewports[0].selected = unselected.viewports[1].selected = false;
    // The active viewport is empty: nothing happens anywhere.
    DispatchState empty_active = two_with_pictures();
    // An empty active viewport blocks every viewport, by the rule targets checks.
    empty_active.viewports[0].has_picture = false;
    // Each tool code, including 52, which would otherwise clear the tool and release the mouse,
    // changes nothing when the plan has no targets.
    for (const DispatchState& s : {unselected, empty_active})
        for (int code : {30, 33, 52, 300, 310, 325}) {
            const OperationPlan p = zv::plan_operation(code, s);
            QVERIFY(p.targets.empty());
            QCOMPARE(tool_of(p), kUnchanged);
            QVERIFY(!p.release_mouse);
                }
}

void TestOperationDispatch::region_inset_holds_geometry_actions_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("held");
    // Held: both mirrors, the quarter turn, and codes 0 and 1. Not held: 40, 41, gamma 33, 20, 2,
    // 23, 750 and the drawing tool 310.
    for (int code : {200, 201, 202, 0, 1})
        QTest::newRow(qPrintable(QString::number(code))) << code << true;
    for (int code : {40, 41, 33, 20, 2, 23, 750, 310})
        QTest::newRow(qPrintable(QString::number(code))) << code << false;
}

void TestOperationDispatch::region_inset_holds_geometry_actions()
{
    QFETCH(int, code);
    QFETCH(bool, held);
    // held_by_region_inset decides from the code alone, with no viewport state.
    QCOMPARE(zv::held_by_region_inset(code), held);
}

// QTEST_APPLESS_MAIN runs the slots without creating an application object. The .moc include
// supplies the meta-object code for the Q_OBJECT class declared in this file.
QTEST_APPLESS_MAIN(TestOperationDispatch)
#include "tst_operation_dispatch.moc"
