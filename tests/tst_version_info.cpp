// The version information the about box shows: the split of a file version
// into its four parts, the program without a version block, and the block the
// build writes from the project's version.
#include "app/version_info.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using zv::kInfoNotAvailable;

// Checks two routes to the same version parts: the free functions split_file_version and
// file_version_text, and the TCEVersionInfo fields filled by GetInfo. It also checks the program's
// own block against the build cache.
class TestVersionInfo : public QObject {
    Q_OBJECT

private slots:
    // Each row gives one input and the four parts it must split into, plus the dotted text made
    // from them. Examples: "2.0" gives major "2" and build "0" with empty middle parts, shown as
    // "2...0". In "7.0,1" a point is present, so the comma stays inside the build "0,1". Five
    // pieces leave "4.5" as the build.
    void split_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("major");
        QTest::addColumn<QString>("minor");
        QTest::addColumn<QString>("release");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("shown");
        // Input that splits into nothing, empty or "0", marks all four parts not available. The
        // shown text still joins those four markers with points.
        const QString na = kInfoNotAvailable;
        const QString na4 = na + "." + na + "." + na + "." + na;
        QTest::newRow("four parts") << "7.0.0.0" << "7" << "0" << "0" << "0" << "7.0.0.0";
        QTest::newRow("two parts") << "2.0" << "2" << "" << "" << "0" << "2...0";
        QTest::newRow("commas") << "7,0,0,1" << "7" << "0" << "0" << "1" << "7.0.0.1";
        QTest::newRow("empty") << "" << na << na << na << na << na4;
        QTest::newRow("no separator") << "0" << na << na << na << na << na4;
        QTest::newRow("three parts") << "1.2.3" << "1" << "2" << "" << "3" << "1.2..3";
        QTest::newRow("five parts: the build keeps the rest") << "1.2.3.4.5" << "1" << "2" << "3" << "4.5"
                                                              << "1.2.3.4.5";
        QTest::newRow("a point wins over commas") << "7.0,1" << "7" << "" << "" << "0,1" << "7...0,1";
        QTest::newRow("comma pair") << "1,2" << "1" << "" << "" << "2" << "1...2";
        QTest::newRow("leading point") << ".5" << "" << "" << "" << "5" << "...5";
    }
    // QTEST compares each value with the column of that name in the current row, so one body
    // serves every row.
    void split()
    {
        QFETCH(QString, version);
        const zv::FileVersionParts parts = zv::split_file_version(version);
        QTEST(parts.major, "major");
        QTEST(parts.minor, "minor");
        QTEST(parts.release, "release");
        QTEST(parts.build, "build");
        QTEST(zv::file_version_text(parts), "shown");

        // The same through the component, from a block holding that version.
        zv::VersionBlock block;
        // A block holding only FileVersion must split into the same parts as the free function.
        // FileVersion itself keeps the raw text, commas included.
        block.strings.insert("FileVersion", version);
        TCEVersionInfo info;
        info.GetInfo(block);
        QTEST(info.MajorVersion, "major");
        QTEST(info.MinorVersion, "minor");
        QTEST(info.Release, "release");
        QTEST(info.Build, "build");
        QCOMPARE(info.FileVersion, version);
    }

    // Without a block, GetInfo sets every field to the marker; the loop compares each one with the
    // literal text.
    void no_version_block()
    {
        TCEVersionInfo info;
        info.GetInfo(std::nullopt);
        const QStringList all = {info.CompanyName,     info.FileDescription, info.FileVersion,  info.Internalname,
                                 info.LegalCopyright,  info.LegalTradeMarks, info.OriginalFilename,
                                 info.ProductName,     info.ProductVersion,  info.Comments,     info.MajorVersion,
                                 info.MinorVersion,    info.Release,         info.Build};
        // The count proves the list holds all fourteen fields, so a field left out of the list is
        // caught here.
        QCOMPARE(all.size(), 14);
        for (const QString& s : all)
            QCOMPARE(s, QStringLiteral("<info not available>"));
    }

    // Each field comes from the value of the same name, except the field Internalname, which is
    // read from "InternalName".
    void strings_by_value_name()
    {
        zv::VersionBlock block;
        block.strings = {{"CompanyName", "A"},      {"FileDescription", "B"}, {"FileVersion", "1.2.3.4"},
                         {"InternalName", "C"},     {"LegalCopyright", "D"},  {"LegalTradeMarks", "E"},
                         {"OriginalFilename", "F"}, {"ProductName", "G"},     {"ProductVersion", "H"}};
        TCEVersionInfo info;
        info.GetInfo(block);
        QCOMPARE(info.CompanyName, QStringLiteral("A"));
        QCOMPARE(info.FileDescription, QStringLiteral("B"));
        QCOMPARE(info.Internalname, QStringLiteral("C"));
        QCOMPARE(info.LegalCopyright, QStringLiteral("D"));
        QCOMPARE(info.LegalTradeMarks, QStringLiteral("E"));
        QCOMPARE(info.OriginalFilename, QStringLiteral("F"));
        QCOMPARE(info.ProductName, QStringLiteral("G"));
        QCOMPARE(info.ProductVersion, QStringLiteral("H"));
        // A value name the block lacks reads as empty text.
        QCOMPARE(info.Comments, QString());
        QCOMPARE(info.Build, QStringLiteral("4"));
    }

    // The program's own block follows the version the project declares to
    // CMake: read it from the build's cache, not from the generated header.
    void program_block_follows_the_project_version()
    {
        // Without this variable there is no cache to read, so the test is skipped rather than
        // failed.
        const QByteArray binary_dir = qgetenv("ZV_BINARY_DIR");
        if (binary_dir.isEmpty())
            QSKIP("ZV_BINARY_DIR is not set (run through ctest)");
        QFile cache(QString::fromLocal8Bit(binary_dir) + "/CMakeCache.txt");
        QVERIFY(cache.open(QIODevice::ReadOnly));
        // MultilineOption lets ^ and $ match at each line, so the entry is found anywhere in the
        // cache file.
        const QRegularExpression line(QStringLiteral("^CMAKE_PROJECT_VERSION:STATIC=(.*)$"),
                                      QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(cache.readAll()));
        QVERIFY(m.hasMatch());
        QStringList declared = m.captured(1).trimmed().split('.');
        QVERIFY(declared.size() >= 2);
        while (declared.size() < 4)
            declared << "0";

        const TCEVersionInfo info;  // reads the running program's block
        QCOMPARE(info.FileVersion, declared.join('.'));
        QCOMPARE(info.MajorVersion, declared[0]);
        QCOMPARE(info.MinorVersion, declared[1]);
        QCOMPARE(info.Release, declared[2]);
        QCOMPARE(info.Build, declared[3]);
        QCOMPARE(info.ProductName, QStringLiteral("Zentavue"));
        QCOMPARE(info.OriginalFilename, QStringLiteral("zentavue"));
    }
};

// The tests need no window system, so a QCoreApplication runs them.
QTEST_GUILESS_MAIN(TestVersionInfo)
#include "tst_version_info.moc"
