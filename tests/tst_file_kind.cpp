// Classification of files by the extension of their names.
#include "catalogue/file_kind.h"

#include <QtTest>

// Data-driven test: kinds_data builds one row per case with a path and its expected kind, and
// QtTest runs kinds once for each row.
class TestFileKind : public QObject {
    Q_OBJECT
private slots:
    void kinds_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind");

        // Every extension of the table, as a bare name and in a folder.
        const struct {
            const char* extension;
            int kind;
        } table[] = {
            {"bmp", 1}, {"jpg", 2}, {"jpeg", 2}, {"ljpg", 3}, {"jp2", 4}, {"j2k", 5},
            {"cmw", 6}, {"dcm", 7}, {"dic", 7}, {"dcn", 7}, {"dcmj", 19}, {"tif", 8},
            {"tiff", 8}, {"raw", 9}, {"avi", 10}, {"mpg", 11}, {"mpeg", 11}, {"mpv", 11},
            {"wav", 12}, {"mp3", 13}, {"doc", 14}, {"rtf", 15}, {"htm", 16}, {"html", 16},
            {"txt", 17},
        };
        // Each table entry gives two rows: the bare lower-case name, and the upper-cased name
        // under a folder. This checks case folding and folder stripping for every extension.
        for (const auto& row : table) {
            const QString ext = QString::fromLatin1(row.extension);
            QTest::addRow("x.%s", row.extension) << "x." + ext << row.kind;
            QTest::addRow("folder/x.%s upper", row.extension) << "/data/cases/x." + ext.toUpper() << row.kind;
        }

        QTest::newRow("IMAGE.DCM") << "IMAGE.DCM" << 7;
        QTest::newRow("image.dcm") << "image.dcm" << 7;
        QTest::newRow("mixed case") << "Image.DcM" << 7;
        QTest::newRow("x.JPEG") << "x.JPEG" << 2;
        // Names with no extension after the last separator expect 7, the same kind as ".dcm". This
        // covers DICOMDIR, the empty path, a trailing dot, and a dot that appears only in a folder
        // or before a drive colon. An unrecognised extension expects 0.
        QTest::newRow("DICOMDIR") << "DICOMDIR" << 7;
        QTest::newRow("DICOMDIR in folder") << "/media/cdrom/DICOMDIR" << 7;
        QTest::newRow("empty path") << "" << 7;
        QTest::newRow("name ending in a dot") << "scan." << 7;
        QTest::newRow("folder with a dot") << "data.2008/scan" << 7;
        QTest::newRow("Windows folder with a dot") << "E:\\data.2008\\scan" << 7;
        QTest::newRow("drive only before name") << "E:scan" << 7;
        // The text after the colon is the name, so the ".bmp" before the colon does not count.
        QTest::newRow("dot before the drive colon") << "x.bmp:scan" << 7;
        QTest::newRow("Windows path") << "E:\\DICOM\\IMG0001.JPG" << 2;
        QTest::newRow("folder with a dot, file with extension") << "/data.2008/x.avi" << 10;
        QTest::newRow("a.tar.gz") << "a.tar.gz" << 0;
        // Only the text after the last dot is compared: "a.dcm.bmp" gives 1, the bmp kind.
        QTest::newRow("last extension counts") << "a.dcm.bmp" << 1;
        QTest::newRow("x.dcmj") << "x.dcmj" << 19;
        QTest::newRow("x.DCMJ") << "x.DCMJ" << 19;
        QTest::newRow("unknown extension") << "x.png" << 0;
        QTest::newRow("hidden-style name") << ".bmp" << 1;
        // Extensions must match whole, with no trimming: a trailing blank, a prefix or a longer
        // text all give 0.
        QTest::newRow("extension with blank") << "x.dcm " << 0;
        QTest::newRow("prefix of an extension") << "x.dc" << 0;
        QTest::newRow("longer than an extension") << "x.dcmjx" << 0;
        // Only A to Z are lower-cased: the Kelvin sign is no "k", although
        // Unicode lower-casing would make "j2k" of it.
        QTest::newRow("non-ASCII letter") << QString::fromUtf8("x.j2\u212A") << 0;
        // The ";1" suffix stays part of the extension, so no entry matches.
        QTest::newRow("ISO version suffix") << "IMAGE.DCM;1" << 0;
    }
    void kinds()
    {
        QFETCH(QString, path);
        QFETCH(int, kind);
        // The result is cast to int so it compares with the int column.
        QCOMPARE(int(Get_File_Kind(path)), kind);
    }
};

QTEST_MAIN(TestFileKind)
#include "tst_file_kind.moc"
