// The start-up folder taken from the command line.
#include "app/command_line.h"

#include <QtTest>

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a whole command line with the folder parse_open_dir should return: the prefix
    // is matched with its exact letter case, the folder runs to the next quote and is trimmed, and
    // a missing prefix, opening quote or closing quote gives an empty string.
    void open_dir_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        // The trailing blank separates the program path from the argument that follows it.
        const QString exe = QStringLiteral("/usr/bin/zentavue ");
        QTest::newRow("plain") << exe + "_OpenDir=\"/data/Cases/Patient 1\"" << "/data/Cases/Patient 1";
        QTest::newRow("blanks trimmed, text after quote ignored")
            << exe + "_OpenDir=\"  /data/Cases  \" -x" << "/data/Cases";
        QTest::newRow("no closing quote") << exe + "_OpenDir=\"/data/Cases" << "";
        QTest::newRow("first prefix counts")
            << exe + "_OpenDir=\"/first\" _OpenDir=\"/second\"" << "/first";
        QTest::newRow("other letter case not found") << exe + "_Opendir=\"/data\"" << "";
        QTest::newRow("no prefix") << exe + "/data/file.dcm" << "";
        QTest::newRow("prefix without quote") << exe + "_OpenDir=/data" << "";
        QTest::newRow("empty folder") << exe + "_OpenDir=\"\"" << "";
        QTest::newRow("tabs and newline trimmed") << exe + "_OpenDir=\"\t/data\n\"" << "/data";
        QTest::newRow("prefix after a file name") << exe + "/a/b.dcm _OpenDir=\"/c\"" << "/c";
    }
    void open_dir()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(parse_open_dir(line), expected);
    }

    // Arguments as the program receives them: once joined back into one line, parse_open_dir must
    // still find the folder, space included, whether the shell removed the quotes or kept them.
    void joined_arguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("open_dir");
        QTest::newRow("quotes removed by the shell")
            << QStringList{"zentavue", "_OpenDir=/data/My Cases"} << "/data/My Cases";
        QTest::newRow("quotes kept") << QStringList{"zentavue", "_OpenDir=\"/data\""} << "/data";
        QTest::newRow("none") << QStringList{"zentavue", "/x.dcm"} << "";
        QTest::newRow("after a file") << QStringList{"zentavue", "/x.dcm", "_OpenDir=/y"} << "/y";
    }
    void joined_arguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, open_dir);
        QCOMPARE(parse_open_dir(join_command_line(arguments)), open_dir);
    }
};

// QTEST_APPLESS_MAIN runs the slots without creating an application object.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
