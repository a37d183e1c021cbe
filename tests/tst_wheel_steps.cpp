// Wheel turns that come faster than pictures load: where a burst of turns
// leaves a viewport (the image step turn by turn, its ends and step sizes),
// and the catch-up that loads the picture once for the whole burst, never
// inside a load that pumps events.
#include "viewer/browse_steps.h"

#include <QtTest>

namespace {

// Runs a burst of turns ("+" next, "-" previous) on viewport v the way the
// form does: each turn moves the index at once by the image step; a turn
// that moved it marks the picture behind and may ask for a catch-up.
struct BurstResult {
    int32_t index = 0;
    int catch_ups_queued = 0;
};

BurstResult run_burst(zv::WheelCatchUp& catch_up, int v, int32_t from, int32_t step, int32_t count,
                      const QString& turns)
{
    BurstResult r{from, 0};
    for (QChar t : turns) {
        const int direction = zv::wheel_step_direction(t == u'+' ? -120 : 120);
        if (const std::optional<int32_t> target = zv::image_step_target(r.index, step, direction, count)) {
            r.index = *target;
            if (catch_up.turned(v))
                ++r.catch_ups_queued;
        }
    }
    return r;
}

}  // namespace

class TestWheelSteps : public QObject {
    Q_OBJECT

private slots:
    void burst_lands_where_the_turns_one_by_one_land_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("turns");
        QTest::addColumn<int>("landing");
        QTest::addColumn<bool>("moved");  // false: every turn refused, nothing to load
        QTest::newRow("forty forward over forty from 0: the last")
            << 0 << 1 << 40 << QString(40, u'+') << 39 << true;
        QTest::newRow("a thousand forward: stops at the last")
            << 0 << 1 << 40 << QString(1000, u'+') << 39 << true;
        QTest::newRow("forward and back: net two") << 10 << 1 << 40 << "+++++--+--" + QString(2, u'+') << 14 << true;
        // A refused turn does not count: the net sum (-1) would be refused
        // whole, the turns one by one end on 1.
        QTest::newRow("two refused at 0, then forward") << 0 << 1 << 40 << "--+" << 1 << true;
        // Step 5 in 10 from 8: both forward turns are refused (13), then 3, then -2 is refused.
        QTest::newRow("step 5: refused turns, no clamping") << 8 << 5 << 10 << "++--" << 3 << true;
        QTest::newRow("step 15 over 40") << 2 << 15 << 40 << "++++" << 32 << true;
        QTest::newRow("back to where it started: loaded once again") << 20 << 1 << 40 << "+-+-" << 20 << true;
        QTest::newRow("all refused at the last") << 39 << 1 << 40 << "+++" << 39 << false;
        QTest::newRow("all refused at 0 with step 10") << 3 << 10 << 12 << "---" << 3 << false;
    }

    void burst_lands_where_the_turns_one_by_one_land()
    {
        QFETCH(int, from);
        QFETCH(int, step);
        QFETCH(int, count);
        QFETCH(QString, turns);
        QFETCH(int, landing);
        QFETCH(bool, moved);
        zv::WheelCatchUp catch_up;
        const BurstResult r = run_burst(catch_up, 1, from, step, count, turns);
        QCOMPARE(r.index, landing);
        // However long the burst, one catch-up is queued, and it loads once.
        QCOMPARE(r.catch_ups_queued, moved ? 1 : 0);
        QCOMPARE(catch_up.behind(1), moved);
        if (!moved)
            return;
        QVERIFY(catch_up.begin());
        QCOMPARE(catch_up.next(), 1);
        QCOMPARE(catch_up.next(), -1);
        QVERIFY(!catch_up.end());
        QCOMPARE(catch_up.loads(), int64_t(1));
        QVERIFY(catch_up.turns() >= 1);
        // The next burst queues a catch-up of its own.
        QCOMPARE(run_burst(catch_up, 1, landing, step, count, "+-").catch_ups_queued, 1);
    }

    void one_catch_up_serves_every_viewport_behind()
    {
        zv::WheelCatchUp c;
        QVERIFY(c.turned(2));
        QVERIFY(!c.turned(0));
        QVERIFY(!c.turned(2));
        QVERIFY(!c.turned(7));  // no such viewport
        QVERIFY(c.begin());
        QCOMPARE(c.next(), 0);
        QCOMPARE(c.next(), 2);
        QCOMPARE(c.next(), -1);
        QVERIFY(!c.end());
        QCOMPARE(c.turns(), int64_t(3));
        QCOMPARE(c.loads(), int64_t(2));
    }

    // A load that pumps events delivers the turns that came meanwhile, and
    // maybe a queued catch-up call, inside the running catch-up.
    void a_load_that_pumps_events_is_not_entered_again()
    {
        zv::WheelCatchUp c;
        QVERIFY(c.turned(0));
        QVERIFY(c.begin());
        QCOMPARE(c.next(), 0);
        // Inside the load: new turns queue nothing, a nested start is refused.
        QVERIFY(!c.turned(0));
        QVERIFY(!c.turned(3));
        QVERIFY(!c.begin());
        // Back from the load, the running catch-up takes them.
        QCOMPARE(c.next(), 0);
        QCOMPARE(c.next(), 3);
        QCOMPARE(c.next(), -1);
        QVERIFY(!c.end());
        QVERIFY(c.turned(1));  // a new burst after it queues again
    }

    void a_viewport_loaded_otherwise_is_not_loaded_again()
    {
        zv::WheelCatchUp c;
        QVERIFY(c.turned(1));
        c.caught_up(1);  // an arrow key step loaded it meanwhile
        QVERIFY(!c.behind(1));
        QVERIFY(c.begin());
        QCOMPARE(c.next(), -1);
        QVERIFY(!c.end());
        QCOMPARE(c.loads(), int64_t(0));
    }

    // A catch-up that ends before every viewport was served (an exception
    // left its loop) asks to be queued again rather than leave one behind.
    void a_catch_up_cut_short_is_queued_again()
    {
        zv::WheelCatchUp c;
        QVERIFY(c.turned(0));
        QVERIFY(c.begin());
        QVERIFY(!c.turned(1));
        QVERIFY(c.end());
        QVERIFY(c.begin());
        QCOMPARE(c.next(), 0);
        QCOMPARE(c.next(), 1);
        QCOMPARE(c.next(), -1);
        QVERIFY(!c.end());
    }
};

QTEST_GUILESS_MAIN(TestWheelSteps)
#include "tst_wheel_steps.moc"
