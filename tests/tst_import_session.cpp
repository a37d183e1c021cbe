// The import session: one import at a time, "Cancel Loading", a close that
// waits for the running import, the DICOMDIR walk, the progress it tells and
// what the folder loop does with each kind of file. Plain logic: this program
// links the core library only.
#include "catalogue/import_session.h"

#include <QTest>

using zv::FolderFileStep;
using zv::ImportProgress;
using zv::ImportSession;

Q_DECLARE_METATYPE(zv::FolderFileStep)
Q_DECLARE_METATYPE(zv::ImportProgress)

class TestImportSession : public QObject {
    Q_OBJECT
private slots:
    void one_import_at_a_time()
    {
        ImportSession s;
        QVERIFY(!s.running());
        QVERIFY(s.begin());
        QVERIFY(s.running());
        QVERIFY(!s.begin());  // a second import is refused ...
        QVERIFY(s.running());  // ... and the first one runs on
        QVERIFY(!s.end());
        QVERIFY(!s.running());
        QVERIFY(s.begin());
    }

    // The flag keeps its value between imports; each import clears it itself.
    void cancel_outlives_the_import()
    {
        ImportSession s;
        QVERIFY(!s.cancelled());
        QVERIFY(s.begin());
        s.cancel();
        QVERIFY(s.cancelled());
        s.end();
        QVERIFY(s.cancelled());
        s.clear_cancel();
        QVERIFY(!s.cancelled());
    }

    // Closing the window while an import runs cancels it and closes once it
    // has ended; with none running the window closes at once.
    void close_waits_for_the_running_import()
    {
        ImportSession s;
        QVERIFY(!s.hold_close());
        QVERIFY(!s.cancelled());
        QVERIFY(s.begin());
        QVERIFY(s.hold_close());
        QVERIFY(s.cancelled());
        QVERIFY(s.running());
        QVERIFY(s.end());   // the close is due now ...
        QVERIFY(s.begin());
        QVERIFY(!s.end());  // ... and only once
    }

    void dicomdir_walk_is_not_nested()
    {
        ImportSession s;
        QVERIFY(!s.dicomdir_reading());
        QVERIFY(s.begin_dicomdir_walk());
        QVERIFY(s.dicomdir_reading());
        QVERIFY(!s.begin_dicomdir_walk());
        QVERIFY(s.dicomdir_reading());
        s.end_dicomdir_walk();
        QVERIFY(!s.dicomdir_reading());
        QVERIFY(s.begin_dicomdir_walk());
    }

    void progress_is_told_on_every_change()
    {
        ImportSession s;
        QList<ImportProgress> told;
        s.set_progress({0, 5, 1});  // nobody listens yet: kept all the same
        QCOMPARE(s.progress(), (ImportProgress{0, 5, 1}));
        s.on_progress = [&told](const ImportProgress& p) { told << p; };
        s.set_progress_value(3);
        s.set_progress({0, 1, 1});
        QCOMPARE(told, (QList<ImportProgress>{{0, 5, 3}, {0, 1, 1}}));
        QCOMPARE(s.progress(), (ImportProgress{0, 1, 1}));
    }

    // A folder of many files: the bar is not told of every file. With a file
    // read every `ms_per_value` milliseconds, a value is told once the bar
    // has moved by a hundredth of its length and the last one told is 50 ms
    // old; the last value is always told.
    void a_long_range_is_told_in_steps_and_at_its_end_data()
    {
        QTest::addColumn<int>("ms_per_value");
        QTest::addColumn<int>("step");
        QTest::newRow("quick files: every 50 ms") << 1 << 50;
        QTest::newRow("slow files: every hundredth") << 100 << 10;
    }
    void a_long_range_is_told_in_steps_and_at_its_end()
    {
        QFETCH(int, ms_per_value);
        QFETCH(int, step);
        ImportSession s;
        qint64 now = 1000;
        s.clock_ms = [&now] { return now; };
        QList<int> told;
        s.on_progress = [&told](const ImportProgress& p) { told << p.value; };
        s.set_progress({0, 999, 0});
        for (int v = 1; v <= 999; ++v) {
            now += ms_per_value;
            s.set_progress_value(v);
            QCOMPARE(s.progress().value, v);  // held at once, told or not
        }
        QList<int> expected;
        for (int v = 0; v < 999; v += step)
            expected << v;
        expected << 999;
        QCOMPARE(told, expected);
        s.show_progress();  // the last value was told: nothing more
        QCOMPARE(told.size(), expected.size());
    }

    // A loop that stops between two values told (a cancel) leaves the bar
    // where it stopped once it shows the progress; a value going back is
    // told at once.
    void progress_held_between_two_told_values_is_shown()
    {
        ImportSession s;
        qint64 now = 0;
        s.clock_ms = [&now] { return now; };
        QList<int> told;
        s.on_progress = [&told](const ImportProgress& p) { told << p.value; };
        s.set_progress({0, 999, 0});
        s.set_progress_value(437);  // no time has passed: not told
        QCOMPARE(told, QList<int>{0});
        s.show_progress();
        s.show_progress();
        QCOMPARE(told, (QList<int>{0, 437}));
        s.set_progress_value(3);
        QCOMPARE(told, (QList<int>{0, 437, 3}));
    }

    void folder_progress_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<ImportProgress>("progress");
        QTest::newRow("none") << 0 << ImportProgress{0, 0, 0};
        QTest::newRow("one") << 1 << ImportProgress{0, 0, 0};
        QTest::newRow("three") << 3 << ImportProgress{0, 2, 0};
    }
    void folder_progress()
    {
        QFETCH(int, files);
        QFETCH(ImportProgress, progress);
        QCOMPARE(zv::folder_progress(files), progress);
    }

    void folder_file_step_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<FolderFileStep>("step");
        QTest::newRow("unknown") << 0 << FolderFileStep::try_picture;
        QTest::newRow("bitmap") << 1 << FolderFileStep::try_picture;
        QTest::newRow("DICOM") << 7 << FolderFileStep::read_data_set;
        QTest::newRow("JPEG") << 8 << FolderFileStep::try_picture;
        QTest::newRow("AVI") << 10 << FolderFileStep::catalogue_clip;
        QTest::newRow("MPEG") << 11 << FolderFileStep::catalogue_clip;
        QTest::newRow("after MPEG") << 12 << FolderFileStep::try_picture;
    }
    void folder_file_step()
    {
        QFETCH(int, kind);
        QFETCH(FolderFileStep, step);
        QCOMPARE(zv::folder_file_step(uint8_t(kind)), step);
    }

    // Every picture of a folder is a patient of its own.
    void picture_entry()
    {
        const dicom_var dv = zv::picture_entry(QStringLiteral("4"));
        QCOMPARE(dv.patient_name, QStringLiteral("Anonymous 4"));
        QCOMPARE(dv.patient_id, QStringLiteral("4"));
        QCOMPARE(dv.study_instance_uid, QStringLiteral("4"));
        QVERIFY(dv.patient_sex.isEmpty());
        QCOMPARE(dv.birth_date, 0.0);
        QCOMPARE(dv.study_date, 0.0);
        QCOMPARE(dv.study_time, 0.0);
        QCOMPARE(dv.study_id, QStringLiteral("0"));
        QCOMPARE(dv.series_instance_uid, QStringLiteral("0"));
        QCOMPARE(dv.series_number, QStringLiteral("0"));
        QCOMPARE(dv.modality, QStringLiteral("OT"));
        QCOMPARE(dv.instance_number, 0);
        QVERIFY(dv.accession_number.isEmpty());
        QVERIFY(dv.study_description.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestImportSession)
#include "tst_import_session.moc"
