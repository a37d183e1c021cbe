// The plain rules of the cine panel, without a window: the speed table and
// its texts, the slider and label counting, the frame steps, the playing flag
// over four viewports and the "View as Cine" toggle.
#include "media/frame_rate.h"
#include "viewer/cine_speed.h"
#include "viewer/cine_view.h"

#include <QtTest>

// Each pair of slots is a Qt data-driven test: the _data slot builds named rows of columns and the
// slot with the same name reads one row at a time through QFETCH, so the column names and types
// must match on both sides.
class TestCineView : public QObject {
    Q_OBJECT

private slots:
    void speed_table_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<double>("fps");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("point_text");
        QTest::addColumn<QString>("comma_text");
        // 1000 / fps to the nearest millisecond, halves to even.
        QTest::newRow("0") << 0 << 3.25 << 308 << "3.25" << "3,25";
        QTest::newRow("1") << 1 << 5.0 << 200 << "5.00" << "5,00";
        QTest::newRow("2") << 2 << 7.5 << 133 << "7.50" << "7,50";
        QTest::newRow("3") << 3 << 10.0 << 100 << "10.00" << "10,00";
        QTest::newRow("4") << 4 << 12.25 << 82 << "12.25" << "12,25";
        QTest::newRow("5") << 5 << 15.0 << 67 << "15.00" << "15,00";
        QTest::newRow("6") << 6 << 20.0 << 50 << "20.00" << "20,00";
        QTest::newRow("7") << 7 << 25.0 << 40 << "25.00" << "25,00";
        QTest::newRow("8") << 8 << 30.0 << 33 << "30.00" << "30,00";
    }
    void speed_table()
    {
        QFETCH(int, position);
        QFETCH(double, fps);
        QFETCH(int, interval);
        QFETCH(QString, point_text);
        QFETCH(QString, comma_text);
        // The row's position in the speed table must map back to exactly the fps in that row, so
        // the table and these rows must list the same speeds in the same order.
        QCOMPARE(zv::cine_speed_at(position), fps);
        QCOMPARE(zv::frame_interval_ms(fps), interval);
        QCOMPARE(zv::cine_speed_text(fps, QLocale::c()), point_text);
        // The German locale swaps the decimal point for a comma but keeps two decimals, while the
        // US locale gives the same text as the C locale.
        QCOMPARE(zv::cine_speed_text(fps, QLocale(QLocale::German, QLocale::Germany)), comma_text);
        QCOMPARE(zv::cine_speed_text(fps, QLocale(QLocale::English, QLocale::UnitedStates)), point_text);
    }

    void speed_outside_the_table_is_none()
    {
        QCOMPARE(zv::cine_speed_at(-1), 0.0);
        // Positions 9 and -1 fall just outside the nine rows above, and a speed of 0.0 marks "no
        // speed".
        QCOMPARE(zv::cine_speed_at(9), 0.0);
    }

    // A file's own rate can be far above the table: no thousands grouping,
    // as a "%.2f" pattern writes it.
    void speed_text_has_no_grouping()
    {
        QCOMPARE(zv::cine_speed_text(2000.0, QLocale(QLocale::English, QLocale::UnitedStates)), "2000.00");
        QCOMPARE(zv::cine_speed_text(2000.0, QLocale(QLocale::German, QLocale::Germany)), "2000,00");
        // 1000 / 66.67 is about 14.9993, which two decimals round up to "15.00".
        QCOMPARE(zv::cine_speed_text(1000.0 / 66.67, QLocale::c()), "15.00");
    }

    void slider_and_labels_count_from_one()
    {
        // Slider positions and frame labels count from one, while frame indexes count from zero,
        // so frame 29 of a 30-frame run shows as "30".
        QCOMPARE(zv::slider_position_of_frame(0), 1);
        QCOMPARE(zv::slider_position_of_frame(29), 30);
        QCOMPARE(zv::frame_of_slider_position(30), 29);
        // Position 0 does not map to a frame, and -1 is the result for it.
        QCOMPARE(zv::frame_of_slider_position(0), -1);  // the slider's left end
        QCOMPARE(zv::frame_number_text(0), "1");
        QCOMPARE(zv::frame_number_text(29), "30");
        QCOMPARE(zv::frame_count_text(30), "/30");
        QCOMPARE(zv::frame_count_text(0), "/0");
    }

    void frame_steps_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("next");      // -1: none
        QTest::addColumn<int>("previous");  // -1: none
        // A step returns no frame, rather than wrapping or clamping, when it would leave the range
        // 0 to count - 1, so a run of one or zero frames has neither step.
        QTest::newRow("first of 30") << 0 << 30 << 1 << -1;
        QTest::newRow("middle") << 12 << 30 << 13 << 11;
        QTest::newRow("last of 30") << 29 << 30 << -1 << 28;
        QTest::newRow("one frame") << 0 << 1 << -1 << -1;
        QTest::newRow("no frames") << 0 << 0 << -1 << -1;
    }
    void frame_steps()
    {
        QFETCH(int, position);
        QFETCH(int, count);
        QFETCH(int, next);
        QFETCH(int, previous);
        QCOMPARE(zv::next_cine_frame(position, count).value_or(-1), next);
        // Only the position is passed for the previous step, since stepping back is bounded only
        // by frame 0.
        QCOMPARE(zv::previous_cine_frame(position).value_or(-1), previous);
    }

    void playing_flag_data()
    {
        QTest::addColumn<QList<int>>("viewports");  // per viewport: shown, source, running, endless as bits 8 4 2 1
        QTest::addColumn<bool>("playing");
        QTest::newRow("nothing") << QList<int>{0, 0, 0, 0} << false;
        // 15 sets all four bits, 13 drops running (paused), 14 drops endless, 7 drops shown and 11
        // drops source; in these rows, playing is expected only where some viewport has all four
        // bits.
        QTest::newRow("one loops") << QList<int>{15, 0, 0, 0} << true;
        QTest::newRow("another loops") << QList<int>{0, 0, 15, 0} << true;
        QTest::newRow("one paused, another loops") << QList<int>{13, 15, 0, 0} << true;
        QTest::newRow("both paused") << QList<int>{13, 13, 0, 0} << false;
        QTest::newRow("plays through once") << QList<int>{14, 0, 0, 0} << false;
        QTest::newRow("loops hidden") << QList<int>{7, 0, 0, 0} << false;
        QTest::newRow("loops without a source") << QList<int>{11, 0, 0, 0} << false;
        QTest::newRow("hidden loop beside a shown one") << QList<int>{7, 0, 0, 15} << true;
    }
    void playing_flag()
    {
        QFETCH(QList<int>, viewports);
        QFETCH(bool, playing);
        // The four facts are filled in the field order shown, source, running, endless, which
        // matches the bits 8, 4, 2 and 1.
        std::array<zv::CinePlayFacts, 4> facts;
        for (int n = 0; n < 4; ++n) {
            const int bits = viewports[n];
            facts[size_t(n)] = zv::CinePlayFacts{(bits & 8) != 0, (bits & 4) != 0, (bits & 2) != 0, (bits & 1) != 0};
        }
        QCOMPARE(zv::any_cine_playing(facts), playing);
    }

    void view_as_cine_toggle_data()
    {
        QTest::addColumn<bool>("on_before");
        QTest::addColumn<bool>("strip_empty");
        QTest::addColumn<bool>("on_after");
        QTest::addColumn<bool>("start");
        QTest::addColumn<bool>("end");
        QTest::addColumn<bool>("browsing");
        // Turning the view on with pictures starts playback and browsing, while an empty strip
        // leaves everything off; turning it off always ends playback and keeps browsing, even with
        // an empty strip.
        QTest::newRow("on with pictures") << false << false << true << true << false << true;
        QTest::newRow("on with an empty strip: nothing") << false << true << false << false << false << false;
        QTest::newRow("off") << true << false << false << false << true << true;
        QTest::newRow("off with an empty strip") << true << true << false << false << true << true;
    }
    void view_as_cine_toggle()
    {
        QFETCH(bool, on_before);
        QFETCH(bool, strip_empty);
        QFETCH(bool, on_after);
        QFETCH(bool, start);
        QFETCH(bool, end);
        QFETCH(bool, browsing);
        const zv::CineViewToggle t = zv::toggle_cine_view(on_before, strip_empty);
        QCOMPARE(t.cine_view, on_after);
        QCOMPARE(t.start, start);
        QCOMPARE(t.end, end);
        QCOMPARE(t.browsing, browsing);
    }
};

// The GUI-less main runs these checks on a QCoreApplication, so no window or display is needed.
QTEST_GUILESS_MAIN(TestCineView)
#include "tst_cine_view.moc"
