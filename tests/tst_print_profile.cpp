// The print profile: its bytes for the settings, the file written, and the
// profile read back as the print library reads it.
#include "output/print_profile.h"
#include "records/dicom_var.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>

using namespace zv;

namespace {

// Film settings as the settings start them, with the layout film printing
// sets for two pictures a film and one copy.
dicom_var two_up(int32_t printer_colored)
{
    // Only layout, copies and the colour flag are set; every other field keeps the value a fresh
    // dicom_var has, which expected_lines spells out.
    dicom_var dv;
    dv.film_rows = 2;
    dv.film_cols = 1;
    dv.film_copies = 1;
    dv.printer_colored = printer_colored;
    return dv;
}

// Each line is encoded as Latin-1 and ends in CRLF, the last one included.
QByteArray crlf_lines(const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines)
        out += l.toLatin1() + "\r\n";
    return out;
}

// The lines come in the order the writer emits them; the Flags line sits between Collation and
// Copies and is left out when flags_line is empty.
QStringList expected_lines(const QString& flags_line)
{
    QStringList l = {"[Parameters]", "Collation=0"};
    if (!flags_line.isEmpty())
        l << flags_line;
    l << "Copies=1"
      << "Priority=MED"
      << "MediumType=BLUE FILM"
      << "Destination=MAGAZINE"
      << "SessionLabel=Korvantex"
      << "Rows=2"
      << "Cols=1"
      << "Orientation=PORTRAIT"
      << "FilmSizeID=14INX17IN"
      << "MagnificationType=CUBIC"
      << "SmoothingType="
      << "BorderDensity=BLACK"
      << "EmptyImageDensity=BLACK"
      << "BUseOWGrayscale=1"
      << "MinDensity=-1"
      << "MaxDensity=-1"
      << "Trim=-1";
    return l;
}

// An unreadable file gives empty bytes, which never equal the non-empty expected profile.
QByteArray file_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestPrintProfile : public QObject {
    Q_OBJECT
private slots:
    void profile_bytes_data();
    void profile_bytes();
    void latin1_and_negative_values();
    void file_is_written_anew();
    void missing_folder_throws();
    void read_back_gives_what_was_written_data();
    void read_back_gives_what_was_written();
    void reading_rules_data();
    void reading_rules();
    void missing_file_reads_defaults();
};

void TestPrintProfile::profile_bytes_data()
{
    QTest::addColumn<int>("printer_colored");
    QTest::addColumn<QString>("flags_line");
    // printer_colored 1 and 2 become Flags=1 and Flags=2; 0, 3 or any other value writes no Flags
    // line, so the print library's default applies.
    QTest::newRow("grey printer") << 1 << "Flags=1";
    QTest::newRow("colour printer") << 2 << "Flags=2";
    QTest::newRow("not set: library default") << 0 << "";
    QTest::newRow("other value: library default") << 3 << "";
}

void TestPrintProfile::profile_bytes()
{
    QFETCH(int, printer_colored);
    QFETCH(QString, flags_line);
    QTemporaryDir dir;
    const QString path = dir.path() + "/etprn32.pro";
    Write_Print_Profile(path, two_up(printer_colored));
    // Comparing whole files checks key order, spelling and line ends at once.
    QCOMPARE(file_bytes(path), crlf_lines(expected_lines(flags_line)));
}

void TestPrintProfile::latin1_and_negative_values()
{
    dicom_var dv = two_up(2);
    dv.film_session_label = QString::fromUtf8("R\u00f6ntgen");  // o umlaut: one byte 0xF6 in Latin-1
    dv.film_collation = -12;
    const QByteArray t = print_profile_text(dv);
    QVERIFY(t.contains(QByteArray("SessionLabel=R\xf6ntgen\r\n")));
    // Negative values keep their minus sign.
    QVERIFY(t.contains("Collation=-12\r\n"));
    // The text holds no NUL byte, not even a terminator.
    QVERIFY(!t.contains('\0'));
    // CRLF after every line, never a bare LF.
    QCOMPARE(t.count("\r\n"), t.count('\n'));
    QVERIFY(t.endsWith("Trim=-1\r\n"));
}

void TestPrintProfile::file_is_written_anew()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/etprn32.pro";
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old 5000-byte file is longer than the profile, so an exact match afterwards shows
        // the file is truncated and none of the old tail survives.
        old.write(QByteArray(5000, 'x'));
    }
    Write_Print_Profile(path, two_up(0));
    QCOMPARE(file_bytes(path), crlf_lines(expected_lines({})));
}

void TestPrintProfile::missing_folder_throws()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/no such folder/etprn32.pro";
    // A missing folder makes the writer throw std::runtime_error, and it creates neither the
    // folder nor the file.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, Write_Print_Profile(path, two_up(1)));
    QVERIFY(!QFile::exists(path));
}

void TestPrintProfile::read_back_gives_what_was_written_data()
{
    QTest::addColumn<int>("printer_colored");
    QTest::addColumn<int>("flags");
    QTest::newRow("grey") << 1 << 1;
    QTest::newRow("colour") << 2 << 2;
    // With no Flags line written, the reader falls back to its default of 3, the same value the
    // missing-key rows of reading_rules expect.
    QTest::newRow("unset: both classes") << 0 << 3;
}

void TestPrintProfile::read_back_gives_what_was_written()
{
    QFETCH(int, printer_colored);
    QFETCH(int, flags);
    dicom_var dv = two_up(printer_colored);
    // These differ from the reader's defaults (rows 1, densities and trim -1), so equal values
    // read back must come from the file.
    dv.film_rows = 3;
    dv.film_cols = 2;
    dv.film_min_density = 20;
    dv.film_max_density = 310;
    dv.film_trim = 1;
    dv.film_smoothing_type = "MEDIUM";
    QTemporaryDir dir;
    const QString path = dir.path() + "/etprn32.pro";
    Write_Print_Profile(path, dv);
    PrintProfile p;
    QVERIFY(read_print_profile(path, p));
    QCOMPARE(p.flags, flags);
    QCOMPARE(p.collation, 0);
    QCOMPARE(p.copies, 1);
    QCOMPARE(p.priority, QString("MED"));
    QCOMPARE(p.medium_type, QString("BLUE FILM"));
    QCOMPARE(p.destination, QString("MAGAZINE"));
    QCOMPARE(p.session_label, QString("Korvantex"));
    QCOMPARE(p.rows, 3);
    QCOMPARE(p.cols, 2);
    QCOMPARE(p.orientation, QString("PORTRAIT"));
    QCOMPARE(p.film_size_id, QString("14INX17IN"));
    QCOMPARE(p.magnification_type, QString("CUBIC"));
    QCOMPARE(p.smoothing_type, QString("MEDIUM"));
    QCOMPARE(p.border_density, QString("BLACK"));
    QCOMPARE(p.empty_image_density, QString("BLACK"));
    QCOMPARE(p.use_ow_grayscale, 1);
    QCOMPARE(p.min_density, 20);
    QCOMPARE(p.max_density, 310);
    QCOMPARE(p.trim, 1);
}

void TestPrintProfile::reading_rules_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("label");
    const QByteArray long_label(80, 'L');
    // With a key absent the reader gives rows 1, flags 3 and an empty label.
    QTest::newRow("missing keys: defaults") << QByteArray("[Parameters]\r\n") << 1 << 3 << "";
    QTest::newRow("bad integers: defaults")
        << QByteArray("[Parameters]\r\nRows=two\r\nFlags=1x\r\n") << 1 << 3 << "";
    // A value beyond the int range falls back to the default instead of wrapping.
    QTest::newRow("integer too large: default")
        << QByteArray("[Parameters]\r\nRows=99999999999\r\n") << 1 << 3 << "";
    QTest::newRow("blanks around keys and values")
        << QByteArray("[Parameters]\r\n  Rows = 3 \r\nSessionLabel =  A B  \r\n") << 3 << 3 << "A B";
    QTest::newRow("letter case of section and keys")
        << QByteArray("[PARAMETERS]\r\nrows=2\r\nFLAGS=2\r\n") << 2 << 2 << "";
    // With duplicate keys the first wins: Rows=2 then Rows=3 reads 2.
    QTest::newRow("first occurrence counts")
        << QByteArray("[Parameters]\r\nRows=2\r\nRows=3\r\n") << 2 << 3 << "";
    // Only keys inside [Parameters] count; those before any section, in [Other] and in [Later] are
    // ignored, so Rows stays 1 while Flags=1 is read.
    QTest::newRow("other sections ignored")
        << QByteArray("Rows=5\r\n[Other]\r\nRows=4\r\n[Parameters]\r\nFlags=1\r\n[Later]\r\nRows=6\r\n") << 1 << 1
        << "";
    // A line starting with ';' is a comment, and a bare LF ends a line as CRLF does.
    QTest::newRow("LF line ends and comments")
        << QByteArray("[Parameters]\n;Rows=4\nRows=6\n") << 6 << 3 << "";
    // An 80-character value is kept as its first 64 characters.
    QTest::newRow("values cut to 64 characters")
        << QByteArray("[Parameters]\r\nSessionLabel=" + long_label + "\r\n") << 1 << 3 << QString(64, 'L');
    QTest::newRow("no section: nothing read") << QByteArray("Rows=3\r\nFlags=1\r\n") << 1 << 3 << "";
}

void TestPrintProfile::reading_rules()
{
    QFETCH(QByteArray, text);
    QFETCH(int, rows);
    QFETCH(int, flags);
    QFETCH(QString, label);
    // parse_print_profile reads the bytes directly, so these rules are checked without a file.
    const PrintProfile p = parse_print_profile(text);
    QCOMPARE(p.rows, rows);
    QCOMPARE(p.flags, flags);
    QCOMPARE(p.session_label, label);
}

void TestPrintProfile::missing_file_reads_defaults()
{
    QTemporaryDir dir;
    PrintProfile p;
    // Rows is first set to 9, so reading 1 afterwards shows that a failed read still resets the
    // profile to defaults while returning false.
    p.rows = 9;
    QVERIFY(!read_print_profile(dir.path() + "/absent.pro", p));
    QCOMPARE(p.rows, 1);
    QCOMPARE(p.flags, print_flags_default);
    QCOMPARE(p.min_density, -1);
}

QTEST_GUILESS_MAIN(TestPrintProfile)
#include "tst_print_profile.moc"
