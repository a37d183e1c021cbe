// The folder import's file loop: what each file is by its name, where the
// progress stands after each, what a cancel stops, what is counted and the
// message the import ends with. Plain logic: this program links the core
// library only.
#include "catalogue/folder_import_run.h"

#include <QTemporaryDir>
#include <QTest>

using zv::FolderFileResult;
using zv::FolderImportRun;
using zv::ImportMessage;
using zv::ImportProgress;
using zv::ImportSession;

Q_DECLARE_METATYPE(zv::ImportMessage::Icon)

namespace {

// One letter a file, what became of it: R read from its data set, N a DICOM
// file that did not load, C catalogued as a picture or clip, P no picture,
// F the attempt threw.
FolderFileResult result_of(QChar c)
{
    switch (c.toLatin1()) {
    case 'R': return FolderFileResult::data_set_read;
    case 'N': return FolderFileResult::data_set_not_loaded;
    case 'C': return FolderFileResult::catalogued;
    case 'P': return FolderFileResult::not_a_picture;
    default: return FolderFileResult::failed;
    }
}

// One letter a step: D read the data set, V catalogue a clip, T try a picture.
QChar letter_of(zv::FolderFileStep step)
{
    switch (step) {
    case zv::FolderFileStep::read_data_set: return 'D';
    case zv::FolderFileStep::catalogue_clip: return 'V';
    case zv::FolderFileStep::try_picture: return 'T';
    }
    return '?';
}

// What the loop did with a folder's files, as the main window runs it.
struct Played {
    QString steps;              // of the files taken, in order
    QList<int> progress;        // the values told after the start
    ImportProgress start;       // the progress the start told
    int served = 0;             // times events were served
    QStringList entries;        // picture entries' patient names
    std::optional<ImportMessage> message;
    bool list_emptied = false;
};

// `cancel_serving`: "Cancel Loading" arrives while events are served before
// that file; `cancel_loading`: while that file loads (-2: before the start).
Played play(const QString& folder, const QStringList& names, const QString& results, int cancel_serving,
            int cancel_loading, bool catalogued)
{
    ImportSession session;
    for (const QString& name : names)
        session.found_files << folder + "/" + name;
    Played p;
    bool started = false;
    session.on_progress = [&](const ImportProgress& pr) {
        if (started)
            p.progress << pr.value;
        else
            p.start = pr;
        started = true;
    };
    FolderImportRun run(session, folder);
    if (cancel_loading == -2)
        session.cancel();
    run.start();
    while (const std::optional<zv::FolderFile> file = run.next([&] {
               if (p.served++ == cancel_serving)
                   session.cancel();
           })) {
        p.steps += letter_of(file->step);
        if (file->index == cancel_loading)
            session.cancel();
        zv::FolderFileOutcome outcome;
        outcome.result = result_of(results[file->index]);
        if (outcome.result == FolderFileResult::data_set_not_loaded)
            outcome.loaded = zv::DicomStatus::NotDicom;
        if (outcome.result == FolderFileResult::catalogued)
            p.entries << file->picture_entry().patient_name;
        if (!run.file_done(outcome))
            break;
    }
    p.message = run.finish(catalogued);
    p.list_emptied = session.found_files.isEmpty();
    return p;
}

}  // namespace

class TestFolderImportRun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(folder_.isValid()); }

    void loop_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("results");
        QTest::addColumn<int>("cancel_serving");
        QTest::addColumn<int>("cancel_loading");
        QTest::addColumn<bool>("catalogued");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QList<int>>("progress");
        QTest::addColumn<int>("served");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<ImportMessage::Icon>("icon");
        QTest::addColumn<QString>("message");  // "<F>" stands for the folder; empty: none
        using I = ImportMessage::Icon;
        QTest::newRow("DICOM file, picture, text")
            << QStringList{"a.dcm", "b.jpg", "c.txt"} << "RCP" << -1 << -1 << true << "DTT" << QList<int>{0, 1, 2}
            << 3 << QStringList{"Anonymous 1"} << I::none << "";
        // A clip is catalogued without a test load, named by its position.
        QTest::newRow("clips by position")
            << QStringList{"x.dcm", "scan.avi", "y.MPG", "IM0001"} << "RCCR" << -1 << -1 << true << "DVVD"
            << QList<int>{0, 1, 2, 3} << 4 << QStringList{"Anonymous 1", "Anonymous 2"} << I::none << "";
        // The progress does not move for a DICOM file that did not load; the
        // file is named when the import ends.
        QTest::newRow("DICOM file that does not load")
            << QStringList{"a.dcm", "bad.dcm", "c.dcm"} << "RNR" << -1 << -1 << true << "DDD" << QList<int>{0, 2}
            << 3 << QStringList{} << I::none << "Error loading file [<F>/bad.dcm] Not a DICOM File!";
        // An attempt that threw is passed over like a file that is no picture.
        QTest::newRow("attempt that threw")
            << QStringList{"a.png", "b.png"} << "FC" << -1 << -1 << true << "TT" << QList<int>{0, 1} << 2
            << QStringList{"Anonymous 1"} << I::none << "";
        // "Cancel Loading" after the third file: the three stay, the progress
        // stops at 2 and a cancelled import tells nothing.
        QTest::newRow("cancel after the third file")
            << QStringList{"1.dcm", "2.dcm", "3.dcm", "4.dcm", "5.dcm"} << "RRRRR" << 3 << -1 << true << "DDD"
            << QList<int>{0, 1, 2} << 4 << QStringList{} << I::none << "";
        // A cancel while a file loads: its progress is not told and events
        // are not served again.
        QTest::newRow("cancel while a file loads")
            << QStringList{"1.dcm", "2.dcm", "3.dcm"} << "RRR" << -1 << 1 << true << "DD" << QList<int>{0} << 2
            << QStringList{} << I::none << "";
        QTest::newRow("cancelled before the first file")
            << QStringList{"1.dcm", "2.dcm"} << "RR" << -1 << -2 << false << "" << QList<int>{} << 0
            << QStringList{} << I::none << "";
        // The files counted say why nothing shows.
        QTest::newRow("nothing to show")
            << QStringList{"a.dcm", "b.dcm", "c.txt"} << "RNP" << -1 << -1 << false << "DDT" << QList<int>{0, 2}
            << 3 << QStringList{} << I::information
            << "Nothing to show from the folder [<F>]: it holds 1 DICOM file without images, 1 file that does not "
               "load as a DICOM file, 1 file that is neither a DICOM file nor a picture.\n"
               "Error loading file [<F>/b.dcm] Not a DICOM File!";
        QTest::newRow("no files") << QStringList{} << "" << -1 << -1 << false << "" << QList<int>{} << 0
                                  << QStringList{} << I::information
                                  << "Nothing to show: the folder [<F>] holds no files";
    }
    void loop()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, results);
        QFETCH(int, cancel_serving);
        QFETCH(int, cancel_loading);
        QFETCH(bool, catalogued);
        QFETCH(QString, steps);
        QFETCH(QList<int>, progress);
        QFETCH(int, served);
        QFETCH(QStringList, entries);
        QFETCH(ImportMessage::Icon, icon);
        QFETCH(QString, message);
        const QString folder = folder_.path();
        const Played p = play(folder, names, results, cancel_serving, cancel_loading, catalogued);
        QCOMPARE(p.start, zv::folder_progress(int(names.size())));
        QCOMPARE(p.steps, steps);
        QCOMPARE(p.progress, progress);
        QCOMPARE(p.served, served);
        QCOMPARE(p.entries, entries);
        QVERIFY(p.list_emptied);
        QCOMPARE(p.message.has_value(), !message.isEmpty());
        if (p.message) {
            QCOMPARE(p.message->icon, icon);
            QCOMPARE(p.message->text, QString(message).replace("<F>", folder));
        }
    }

    // A folder that cannot be searched says so, whatever the loop found.
    void unreadable_folder()
    {
        const QString missing = folder_.path() + "/gone";
        const Played p = play(missing, {}, {}, -1, -1, false);
        QVERIFY(p.message);
        QCOMPARE(p.message->icon, ImportMessage::Icon::critical);
        QCOMPARE(p.message->text, "Error reading folder [" + missing + "] folder not found");
    }

private:
    QTemporaryDir folder_;
};

QTEST_GUILESS_MAIN(TestFolderImportRun)
#include "tst_folder_import_run.moc"
