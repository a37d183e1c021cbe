// The AVI exports under way without widgets: which export may use the
// program's own progress dialog, and how a close of the window waits for
// every export, cancels them, and goes on once, after the last has ended.
#include "output/avi_exports.h"

#include <QtTest>

class TestAviExports : public QObject {
    Q_OBJECT

private slots:
    void only_the_first_takes_the_dialog()
    {
        zv::AviExports exports;
        QCOMPARE(exports.running(), 0);
        QVERIFY(exports.begin());
        QVERIFY(!exports.begin());
        QCOMPARE(exports.running(), 2);
        exports.end();
        QVERIFY(!exports.begin());  // the first still runs
        exports.end();
        exports.end();
        QCOMPARE(exports.running(), 0);
        QVERIFY(exports.begin());
        exports.end();
        exports.end();  // one end too many leaves the count at none
        QCOMPARE(exports.running(), 0);
        QVERIFY(!exports.cancelled());
    }

    // A close with n exports running; then the exports end one by one. The
    // close goes on only after the last, and only once.
    void a_close_waits_for_the_last_data()
    {
        QTest::addColumn<int>("running");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
    }
    void a_close_waits_for_the_last()
    {
        QFETCH(int, running);
        zv::AviExports exports;
        for (int i = 0; i < running; ++i)
            exports.begin();
        QCOMPARE(exports.hold_close(), running > 0);
        QCOMPARE(exports.cancelled(), running > 0);
        for (int i = 0; i < running; ++i) {
            QVERIFY(!exports.take_held_close());
            exports.end();
        }
        QCOMPARE(exports.take_held_close(), running > 0);
        QVERIFY(!exports.take_held_close());
        // With none running the next close goes on at once.
        QVERIFY(!exports.hold_close());
    }
};

QTEST_MAIN(TestAviExports)
#include "tst_avi_exports.moc"
