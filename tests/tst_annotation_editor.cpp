// The text editor's own state without widgets: what leaving the editor
// writes, and where, when the viewport's list is as it was, when objects came
// before the annotation or it is gone meanwhile, and when the editor was not
// open; and that it is closed before the text is written.
#include "tests/drawing_object_fixtures.h"
#include "viewer/annotation_editor.h"

#include <QtTest>

using zv_test::object_of;

namespace {

TDrawing_Objects annotation_at(QPoint p1, QPoint p2, const QString& text)
{
    TDrawing_Objects o = object_of(zv::tool::kText, p1, p2);
    o.text_x = p1.x();
    o.text_y = p1.y();
    o.text = text;
    return o;
}

}  // namespace

class TestAnnotationEditor : public QObject {
    Q_OBJECT

private slots:
    // The editor opens on object 1 of viewport 2; before it is left, the list
    // changes as the case says. The text lands in the annotation it was
    // opened for, wherever that is now, and never in another object.
    void commit_finds_its_annotation_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("written");  // index written into afterwards, -1 none
        QTest::newRow("unchanged") << "none" << 1;
        QTest::newRow("object inserted before") << "insert" << 2;
        QTest::newRow("annotation removed") << "remove" << -1;
        QTest::newRow("list cleared") << "clear" << -1;
    }
    void commit_finds_its_annotation()
    {
        QFETCH(QString, change);
        QFETCH(int, written);
        std::array<zv::DrawingObjectList, 4> lists;
        zv::DrawingObjectList& list = lists[2];
        list << object_of(zv::tool::kLine, QPoint(1, 1), QPoint(9, 9))
             << annotation_at(QPoint(10, 20), QPoint(60, 50), QStringLiteral("old\r\n"))
             << annotation_at(QPoint(70, 20), QPoint(90, 50), QStringLiteral("other\r\n"));
        lists[0] << annotation_at(QPoint(10, 20), QPoint(60, 50), QStringLiteral("old\r\n"));

        zv::AnnotationEditor editor;
        QVERIFY(!editor.is_open());
        editor.open(2, 1, list[1]);
        QVERIFY(editor.is_open());
        QCOMPARE(editor.target().viewport, 2);

        if (change == "insert")
            list.insert(0, object_of(zv::tool::kArrow, QPoint(3, 3), QPoint(5, 5)));
        else if (change == "remove")
            list.remove(1);
        else if (change == "clear")
            list.clear();
        const zv::DrawingObjectList before = list;

        const std::optional<int> viewport = editor.commit(lists, QStringLiteral("first\nsecond"));
        QCOMPARE(viewport, std::optional<int>(2));
        QVERIFY(!editor.is_open());
        QCOMPARE(list.size(), before.size());
        for (int i = 0; i < list.size(); ++i) {
            if (i == written) {
                QCOMPARE(list[i].text, QStringLiteral("first\nsecond\n"));
                QCOMPARE(list[i].lines, std::optional<QStringList>(QStringList{"first", "second"}));
            } else {
                QCOMPARE(list[i].text, before[i].text);
                QCOMPARE(list[i].lines.has_value(), before[i].lines.has_value());
            }
        }
        // The same annotation in another viewport is not its own.
        QCOMPARE(lists[0][0].text, QStringLiteral("old\r\n"));
    }

    // Leaving an editor that is not open writes nothing; a second leave after
    // the first finds it closed.
    void commit_when_not_open()
    {
        std::array<zv::DrawingObjectList, 4> lists;
        lists[1] << annotation_at(QPoint(0, 0), QPoint(30, 30), QStringLiteral("kept\r\n"));
        zv::AnnotationEditor editor;
        QCOMPARE(editor.commit(lists, QStringLiteral("lost")), std::nullopt);
        editor.open(1, 0, lists[1][0]);
        QCOMPARE(editor.commit(lists, QStringLiteral("new")), std::optional<int>(1));
        QCOMPARE(lists[1][0].text, QStringLiteral("new\n"));
        QCOMPARE(editor.commit(lists, QStringLiteral("again")), std::nullopt);
        QCOMPARE(lists[1][0].text, QStringLiteral("new\n"));
    }
};

QTEST_MAIN(TestAnnotationEditor)
#include "tst_annotation_editor.moc"
