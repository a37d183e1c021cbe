// What a folder import tells when it ends: why nothing shows, which files
// did not load, nothing after a cancel or when all went well. Plain logic:
// this program links the core library only.
#include "catalogue/folder_import_report.h"

#include <QTest>

using zv::DicomStatus;
using zv::FolderImportFacts;
using zv::ImportMessage;
using zv::StrayFile;

namespace {

FolderImportFacts facts_of(bool catalogued, bool cancelled, QVector<StrayFile> not_loaded = {})
{
    FolderImportFacts f;
    f.folder = QStringLiteral("/data/scans");
    f.catalogued_any = catalogued;
    f.cancelled = cancelled;
    f.files_found = 4;
    f.dicom_read = 1;
    f.other_files = 1;
    f.not_loaded = std::move(not_loaded);
    return f;
}

const QVector<StrayFile> kTwoNotDicom{{QStringLiteral("/data/scans/a.dcm"), DicomStatus::NotDicom},
                                      {QStringLiteral("/data/scans/b.dcm"), DicomStatus::NotDicom}};

}  // namespace

class TestFolderImportReport : public QObject {
    Q_OBJECT
private slots:
    // Which message an import ends with, and its box.
    void which_message()
    {
        const auto icon_of = [](const FolderImportFacts& f) { return zv::folder_import_message(f)->icon; };
        // All went well, or was cancelled without a stray file: nothing.
        QVERIFY(!zv::folder_import_message(facts_of(true, false)));
        QVERIFY(!zv::folder_import_message(facts_of(false, true)));
        QVERIFY(!zv::folder_import_message(facts_of(true, true)));
        // Shown, but some files did not load: only those, plainly.
        QCOMPARE(icon_of(facts_of(true, false, kTwoNotDicom)), ImportMessage::Icon::none);
        QCOMPARE(icon_of(facts_of(false, true, kTwoNotDicom)), ImportMessage::Icon::none);
        QCOMPARE(zv::folder_import_message(facts_of(true, false, kTwoNotDicom))->text,
                 QStringLiteral("Error loading 2 files, Not DICOM Files!\n[/data/scans/a.dcm]\n[/data/scans/b.dcm]"));
        // Nothing shows: why, with the files that did not load.
        QCOMPARE(icon_of(facts_of(false, false)), ImportMessage::Icon::information);
        QCOMPARE(zv::folder_import_message(facts_of(false, false, kTwoNotDicom))->text,
                 QStringLiteral("Nothing to show from the folder [/data/scans]: it holds 1 DICOM file without images, "
                                "2 files that do not load as DICOM files, 1 file that is neither a DICOM file nor a "
                                "picture.\nError loading 2 files, Not DICOM Files!\n[/data/scans/a.dcm]\n"
                                "[/data/scans/b.dcm]"));
        // A folder that cannot be searched says so, whatever else.
        FolderImportFacts unreadable = facts_of(false, true, kTwoNotDicom);
        unreadable.unreadable = QStringLiteral("permission denied");
        QCOMPARE(icon_of(unreadable), ImportMessage::Icon::critical);
        QCOMPARE(zv::folder_import_message(unreadable)->text,
                 QStringLiteral("Error reading folder [/data/scans] permission denied"));
    }

    void nothing_found_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("without_images");
        QTest::addColumn<int>("stray");
        QTest::addColumn<int>("other");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << 0 << 0 << 0 << 0 << "Nothing to show: the folder [/f] holds no files";
        QTest::newRow("one of each")
            << 3 << 1 << 1 << 1
            << "Nothing to show from the folder [/f]: it holds 1 DICOM file without images, 1 file that does not "
               "load as a DICOM file, 1 file that is neither a DICOM file nor a picture.";
        QTest::newRow("pictures only") << 2 << 0 << 0 << 2
                                       << "Nothing to show from the folder [/f]: it holds 2 files that are "
                                          "neither DICOM files nor pictures.";
    }
    void nothing_found()
    {
        QFETCH(int, files);
        QFETCH(int, without_images);
        QFETCH(int, stray);
        QFETCH(int, other);
        QFETCH(QString, text);
        QCOMPARE(zv::nothing_found_message(QStringLiteral("/f"), files, without_images, stray, other), text);
    }

    // One file keeps its own message; many are named up to five, with their
    // reasons when not all are simply no DICOM files.
    void stray_files()
    {
        QCOMPARE(zv::stray_files_message({{QStringLiteral("/d/x"), DicomStatus::Truncated}}),
                 QStringLiteral("Error loading file [/d/x] file ends early"));
        QVector<StrayFile> mixed{{QStringLiteral("/d/a"), DicomStatus::NotDicom},
                                 {QStringLiteral("/d/b"), DicomStatus::Corrupt}};
        QCOMPARE(zv::stray_files_message(mixed),
                 QStringLiteral("Error loading 2 files:\n[/d/a] Not a DICOM File!\n[/d/b] file is damaged"));
        QVector<StrayFile> seven;
        for (int i = 0; i < 7; ++i)
            seven << StrayFile{QStringLiteral("/d/%1").arg(i), DicomStatus::NotDicom};
        const QString text = zv::stray_files_message(seven);
        QVERIFY(text.startsWith(QStringLiteral("Error loading 7 files, Not DICOM Files!\n[/d/0]")));
        QVERIFY(text.contains(QStringLiteral("[/d/4]")));
        QVERIFY(!text.contains(QStringLiteral("[/d/5]")));
        QVERIFY(text.endsWith(QStringLiteral("\n... and 2 more")));
    }
};

QTEST_GUILESS_MAIN(TestFolderImportReport)
#include "tst_folder_import_report.moc"
