// Conversions of DICOM value texts. The whole table runs twice: in the C
// locale, and under a German locale whose decimal separator is a comma, for
// both the C library and Qt. DICOM always writes "." so the results must not
// change.
#include "catalogue/dicom_value_conversion.h"
#include "imaging/rounding.h"

#include <QDate>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTime>
#include <QtTest>
#include <clocale>
#include <cstdlib>
#include <limits>

namespace {

// The desktop library counts dates in days with 1899-12-30 as day 0. The
// difference of two Julian Day Numbers gives the same count from Qt's own
// calendar, independently of the code under test.
double date_number(int year, int month, int day)
{
    // Subtracting two Julian Day Numbers gives the serial directly, since both days come from one
    // calendar; for example, 1899-12-31 gives 1 and 1900-01-01 gives 2, as the "date 1900-01-01 is
    // 2" row expects.
    return double(QDate(year, month, day).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
}

// A time as a fraction of a day, from Qt's own time arithmetic.
double time_number(int h, int m, int s)
{
    // Noon is 43200000 ms, and 43200000 / 86400000.0 is exactly 0.5, which the "time noon is a
    // half" row relies on.
    return QTime(h, m, s).msecsSinceStartOfDay() / 86400000.0;
}

QString show(double v)
{
    // Seventeen significant digits are enough to tell any two doubles apart, so a failure message
    // shows where two nearly equal results differ.
    return QString::number(v, 'g', 17);
}

}  // namespace

// Every test slot runs once for each global row of initTestCase_data, first in the C locale and
// then in the German one.
class TestDicomValues : public QObject {
    Q_OBJECT

    bool german_available_ = false;
    // The folder must outlive every test function, because after a private compile LOCPATH points
    // into it and enter_locale calls setlocale again for each German row.
    QTemporaryDir locale_dir_;

    static bool set_german_c_locale()
    {
        // std::setlocale returns null when it fails, so the second spelling is tried only when the
        // first is not found; on success the whole process is left in the German C locale.
        return std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "de_DE.utf8");
    }

    // Switches the C library and Qt to the locale of the current global row.
    // Returns false when the row has to be skipped.
    bool enter_locale()
    {
        QFETCH_GLOBAL(bool, german);
        if (!german) {
            std::setlocale(LC_ALL, "C");
            QLocale::setDefault(QLocale::c());
            return true;
        }
        // german_available_ is probed only once, in initTestCase, but setlocale is needed again
        // here because cleanup puts the C library back to "C" after every test function.
        if (!german_available_ || !set_german_c_locale())
            return false;
        // Qt's default locale is separate from the C library's, so it has to be switched here too
        // for both parsers to see a decimal comma.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        return true;
    }

private slots:
    void initTestCase_data()
    {
        QTest::addColumn<bool>("german");
        QTest::newRow("C locale") << false;
        QTest::newRow("German locale") << true;
    }

    void initTestCase()
    {
        german_available_ = set_german_c_locale();
        if (!german_available_ && locale_dir_.isValid()) {
            // Not installed system-wide: compile it privately from the locale
            // sources that Debian's "locales" package ships.
            QProcess p;
            // localedef writes the compiled locale under the private folder; the name of the
            // target directory is the name that setlocale then asks for.
            p.start(QStringLiteral("localedef"),
                    {"-i", "de_DE", "-f", "UTF-8", locale_dir_.path() + "/de_DE.UTF-8"});
            // Only a normal exit within 60 seconds is checked; whether the locale can really be
            // used is decided by the setlocale retry that follows.
            if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit) {
                // LOCPATH must be set before the retry, because the C library looks in that folder
                // for locales when setlocale is called.
                qputenv("LOCPATH", QFile::encodeName(locale_dir_.path()));
                german_available_ = set_german_c_locale();
            }
        }
        // A successful probe leaves the process in German, so it is reset here and each row picks
        // its own locale through enter_locale.
        std::setlocale(LC_ALL, "C");
        if (!german_available_)
            qWarning("No German locale could be set up: the decimal-comma rows are skipped");
    }

    // This runs after every test function and every row, so a German row never leaks into the next
    // test.
    void cleanup()
    {
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());
    }

    // Shows that the German rows really run under a decimal comma, where a
    // locale-bound parser would misread DICOM numbers.
    void locale_in_effect()
    {
        if (!enter_locale())
            QSKIP("German locale not available");
        QFETCH_GLOBAL(bool, german);
        const QString point = german ? QStringLiteral(",") : QStringLiteral(".");
        QCOMPARE(QString::fromLatin1(std::localeconv()->decimal_point), point);
        QCOMPARE(QLocale().decimalPoint(), point);
        // Under a comma locale, strtod stops at "." and reads only the "0", giving 0; this shows
        // the German rows would break any conversion that goes through a locale-bound parser.
        QCOMPARE(std::strtod("0.5", nullptr), german ? 0.0 : 0.5);
        QCOMPARE(QLocale().toDouble(german ? QStringLiteral("0,5") : QStringLiteral("0.5")), 0.5);
    }

    void conversions_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("input");
        QTest::addColumn<double>("number");  // numeric result, when the op gives one
        QTest::addColumn<QString>("text");   // text result, when the op gives one

        // Both limits convert to double exactly, so a clamped result can be checked with the exact
        // comparison that conversions() uses.
        const double int_max = std::numeric_limits<int32_t>::max();
        const double int_min = std::numeric_limits<int32_t>::min();
        const QString thirty_digits = QStringLiteral("123456789012345678901234567890");
        // Numeric rows leave the text column empty, and text rows below put 0.0 in the number
        // column; each op reads only its own column.
        auto num = [](const char* tag, const char* op, const QString& input, double expected) {
            QTest::newRow(tag) << QString::fromLatin1(op) << input << expected << QString();
        };
        auto txt = [](const char* tag, const char* op, const QString& input, const QString& expected) {
            QTest::newRow(tag) << QString::fromLatin1(op) << input << 0.0 << expected;
        };

        // Integer part.
        num("int 40.5", "int", "40.5", 40);
        num("int -600.5", "int", "-600.5", -600);
        num("int 0.5", "int", "0.5", 0);
        // Truncation toward zero may give -0.0, but -0.0 == 0 holds, so the exact comparison
        // accepts it.
        num("int -0.5", "int", "-0.5", 0);
        num("int empty", "int", "", 0);
        num("int no digits", "int", "abc", 0);
        num("int leading blanks", "int", "   -12", -12);
        num("int plus sign", "int", "+7", 7);
        num("int trailing text", "int", "12abc", 12);
        num("int trailing blank", "int", "250 ", 250);
        // A blank between the sign and the digits means no number is read at all, which differs
        // from the leading blanks allowed two rows above.
        num("int blank after sign", "int", "- 5", 0);
        // The integer read stops at 'e', so "1e3" gives 1 and not 1000.
        num("int exponent dropped", "int", "1e3", 1);
        num("int hex not read", "int", "0x1F", 0);
        num("int max", "int", "2147483647", int_max);
        num("int max + 1 clamped", "int", "2147483648", int_max);
        num("int min", "int", "-2147483648", int_min);
        num("int min - 1 clamped", "int", "-2147483649", int_min);
        // A value far past the int32 range is clamped like the one just past it, rather than
        // wrapping around.
        num("int 30 digits clamped", "int", thirty_digits, int_max);
        num("int -30 digits clamped", "int", "-" + thirty_digits, int_min);
        // Leading zeros are not counted as length, so 24 characters still read as -42 without
        // clamping.
        num("int leading zeros", "int", "-000000000000000000000042", -42);

        // Reals.
        num("real 1.5", "real", "1.5", 1.5);
        // The result must equal, bit for bit, the double the compiler makes from the literal 0.1.
        num("real 0.1", "real", "0.1", 0.1);
        num("real -1024.5", "real", "-1024.5", -1024.5);
        num("real trailing blank", "real", "-1024 ", -1024);
        num("real leading blanks and plus", "real", "  +3.25xyz", 3.25);
        num("real exponent", "real", "1e3", 1000);
        num("real exponent with sign", "real", "2.5E-1", 0.25);
        // When an 'e' has no digits after it, it is left unread and the mantissa alone counts;
        // "1e+" works the same way.
        num("real exponent without digits", "real", "1e", 1);
        num("real exponent sign without digits", "real", "1e+", 1);
        num("real point without fraction", "real", "5.", 5);
        num("real point first", "real", ".5", 0.5);
        // The comma ends the number in both locales, so the German rows must also give 1 here.
        num("real comma is no decimal point", "real", "1,5", 1);
        // The backslash separates DICOM multi-values, and only the first value is read.
        num("real second value ignored", "real", "0.5\\0.25", 0.5);
        num("real long fraction", "real", "3.14159265358979", 3.14159265358979);
        num("real no number", "real", "abc", 0);
        num("real empty", "real", "", 0);
        num("real sign alone", "real", "-", 0);
        num("real point alone", "real", ".", 0);
        // Results out of range, including infinity and NaN texts, come back as 0 and not as inf or
        // nan.
        num("real overflow", "real", "1e999", 0);
        num("real underflow", "real", "1e-999", 0);
        num("real inf text", "real", "inf", 0);
        num("real nan text", "real", "nan", 0);

        // Reals rounded, halves to even.
        num("rounded -1024.5", "rounded", "-1024.5", -1024);
        num("rounded 2.5", "rounded", "2.5", 2);
        num("rounded 3.5", "rounded", "3.5", 4);
        num("rounded -2.5", "rounded", "-2.5", -2);
        num("rounded -3.5", "rounded", "-3.5", -4);
        num("rounded 0.5", "rounded", "0.5", 0);
        num("rounded -0.5", "rounded", "-0.5", 0);
        num("rounded 1.4999", "rounded", "1.4999", 1);
        num("rounded 2.51", "rounded", "2.51", 3);
        num("rounded -1024 blank", "rounded", "-1024 ", -1024);
        // 2^52 - 0.5: the largest half a double holds; its lower neighbour is odd.
        num("rounded 2^52 - 0.5", "rounded", "4503599627370495.5", 4503599627370496.0);
        // A text without a number rounds to 0.
        num("rounded no number", "rounded", "x", 0);

        // Dates from year, month and day ("y m d").
        num("date day 0", "date", "1899 12 30", 0);
        // Well-known values of the desktop library's date numbers.
        num("date 1900-01-01 is 2", "date", "1900 1 1", 2);
        num("date 2000-01-01 is 36526", "date", "2000 1 1", 36526);
        num("date 2008-05-13", "date", "2008 5 13", date_number(2008, 5, 13));
        // A month above 12 is taken as the day when the two are exchanged: "2008 13 5" becomes 13
        // May 2008.
        num("date month 13 day 5", "date", "2008 13 5", date_number(2008, 5, 13));
        num("date 31 12 exchanged", "date", "2008 31 12", date_number(2008, 12, 31));
        num("date both ways invalid", "date", "2008 13 13", 0);
        num("date month 0", "date", "2008 0 5", 0);
        // An invalid date gives 0, the same serial as 1899-12-30, so the two cannot be told apart
        // from the number alone.
        num("date day 0 of month", "date", "2008 5 0", 0);
        num("date leap day 2008", "date", "2008 2 29", date_number(2008, 2, 29));
        num("date leap day 2000", "date", "2000 2 29", date_number(2000, 2, 29));
        num("date no leap day 2007", "date", "2007 2 29", 0);
        // 1900 is not a leap year under the Gregorian century rule, and Qt's calendar in
        // date_number follows the same rule.
        num("date no leap day 1900", "date", "1900 2 29", 0);
        num("date Feb 30", "date", "2008 2 30", 0);
        num("date April 31", "date", "2008 4 31", 0);
        // Dates before day 0 give negative serials and are not refused.
        num("date before day 0", "date", "1850 6 1", date_number(1850, 6, 1));
        num("date year 1", "date", "1 1 1", date_number(1, 1, 1));
        num("date year 9999", "date", "9999 12 31", date_number(9999, 12, 31));
        // Only the years 1 to 9999 are accepted; year 0 and year 10000 both give 0.
        num("date year 0", "date", "0 1 1", 0);
        num("date year 10000", "date", "10000 1 1", 0);
        num("date negative", "date", "2008 -1 5", 0);

        // Dates from the raw DA text, through the parser.
        num("da 20080513", "da", "20080513", date_number(2008, 5, 13));
        num("da month 13 day 5", "da", "20081305", date_number(2008, 5, 13));
        // The older dotted form is accepted, and it goes through the same month and day exchange,
        // as the next row shows.
        num("da old form", "da", "2008.05.13", date_number(2008, 5, 13));
        num("da old form exchanged", "da", "2008.13.05", date_number(2008, 5, 13));
        num("da padded", "da", "20080229 ", date_number(2008, 2, 29));
        num("da invalid both ways", "da", "20081313", 0);
        num("da no leap day", "da", "20070229", 0);
        // Dashes are not one of the accepted shapes, so the parse fails and the value is 0.
        num("da other shape", "da", "2008-05-13", 0);
        num("da empty", "da", "", 0);
        // The parser hands back the fields before any check, and arg() adds no zero padding, so
        // month 13 shows as "13" and day 05 as "5".
        txt("da parts unvalidated", "da_parts", "20081305", "2008-13-5");
        txt("da parts old form", "da_parts", "2008.02.30", "2008-2-30");
        // A trailing NUL used as padding is ignored, just like the trailing blank in "da padded".
        txt("da parts NUL padded", "da_parts", QStringLiteral("19991231") + QChar(0), "1999-12-31");
        txt("da parts zeros", "da_parts", "00000000", "0-0-0");
        // Only eight digits, or the ten-character dotted form, are parsed; six or seven digits are
        // refused.
        txt("da parts too short", "da_parts", "200805", "none");
        txt("da parts seven digits", "da_parts", "2008051", "none");
        txt("da parts slashes", "da_parts", "2008/05/13", "none");
        txt("da parts letter", "da_parts", "2008O513", "none");
        txt("da parts old form misplaced dot", "da_parts", "200.805.13", "none");
        txt("da parts range", "da_parts", "20080101-20081231", "none");

        // Times from hours, minutes and seconds ("h m s").
        num("time 12:30:15", "time", "12 30 15", time_number(12, 30, 15));
        num("time midnight", "time", "0 0 0", 0);
        num("time noon is a half", "time", "12 0 0", 0.5);
        num("time 23:59:59", "time", "23 59 59", time_number(23, 59, 59));
        // Hour 24, minute 60 and second 60 are all out of range and give 0; there is no leap
        // second.
        num("time hour 24", "time", "24 0 0", 0);
        num("time minute 60", "time", "12 60 0", 0);
        num("time second 60", "time", "12 0 60", 0);
        num("time negative", "time", "-1 0 0", 0);

        // Times from the raw TM text, through the parser.
        num("tm full", "tm", "123015.123456", time_number(12, 30, 15));
        num("tm HHMMSS", "tm", "123015", time_number(12, 30, 15));
        num("tm HHMM", "tm", "1230", time_number(12, 30, 0));
        num("tm HH", "tm", "07", time_number(7, 0, 0));
        num("tm old form", "tm", "12:30:15", time_number(12, 30, 15));
        num("tm old form with fraction", "tm", "12:30:15.5", time_number(12, 30, 15));
        num("tm old form HH:MM", "tm", "12:30", time_number(12, 30, 0));
        num("tm padded", "tm", "1230 ", time_number(12, 30, 0));
        // The parser accepts hour 24, as "tm parts unvalidated" shows, and dicom_time_value then
        // turns it into 0.
        num("tm hour 24", "tm", "243000", 0);
        num("tm minute 60", "tm", "126000", 0);
        num("tm empty", "tm", "", 0);
        num("tm letter", "tm", "12a0", 0);
        txt("tm parts unvalidated", "tm_parts", "243075", "24:30:75");
        txt("tm parts HH", "tm_parts", "12", "12:0:0");
        txt("tm parts fraction dropped", "tm_parts", "235959.999999", "23:59:59");
        txt("tm parts point without fraction", "tm_parts", "123015.", "12:30:15");
        txt("tm parts old form", "tm_parts", "01:02:03", "1:2:3");
        // Odd lengths without a colon, such as 1 or 5 digits, are refused, because the digits come
        // in pairs.
        txt("tm parts one digit", "tm_parts", "1", "none");
        txt("tm parts five digits", "tm_parts", "12345", "none");
        txt("tm parts old form short minute", "tm_parts", "12:3", "none");
        txt("tm parts bad fraction", "tm_parts", "1230.x", "none");
        // In the colon form each field needs two digits, so a one-digit hour is refused.
        txt("tm parts old form bad colon", "tm_parts", "1:23:45", "none");

        // Person names.
        txt("pn Doe^John", "pn", "Doe^John", "John  Doe");
        txt("pn all five", "pn", "Doe^John^Q^Dr^Jr", "Dr John Q Doe,Jr");
        txt("pn no caret", "pn", "Doe", "Doe");
        txt("pn given only", "pn", "^John", "John");
        // Components past the fifth stay in the suffix together with their carets.
        txt("pn six components", "pn", "A^B^C^D^E^F", "D B C A,E^F");
        // Without any caret the text is returned as it stands, blanks included.
        txt("pn blanks kept without caret", "pn", "  Doe John  ", "  Doe John  ");
        txt("pn empty", "pn", "", "");
        txt("pn empty suffix", "pn", "Doe^John^^^", "John  Doe");
        txt("pn suffix only", "pn", "Doe^^^^Jr", "Doe,Jr");
        // Blanks inside the components are kept: " John " + " " + "" + " " + " Doe " trims to four
        // blanks between the names.
        txt("pn inner blanks not merged", "pn", " Doe ^ John ", "John    Doe");
        // The trailing CR, LF and \x01 are removed before the name is split.
        txt("pn control characters trimmed", "pn", QStringLiteral("Doe^John^^^Jr\r\n\x01"), "John  Doe,Jr");
        txt("pn carets only", "pn", "^^^^", "");
        // Only the group before the first '=' is formatted; the ideographic and phonetic groups
        // are ignored.
        txt("pn groups: first group", "pn",
            QString::fromUtf8("Yamada^Tarou=\u5c71\u7530^\u592a\u90ce=\u3084\u307e\u3060^\u305f\u308d\u3046"),
            "Tarou  Yamada");
        // When the first group is empty, the next group is formatted instead.
        txt("pn groups: empty alphabetic group", "pn", QString::fromUtf8("=\u5c71\u7530^\u592a\u90ce"),
            QString::fromUtf8("\u592a\u90ce  \u5c71\u7530"));
        txt("pn groups: suffix stops at the group", "pn", "Doe^John^^^Jr=J^D", "John  Doe,Jr");
        // The first group has no caret, so it is kept as it stands, even though a later group has
        // carets.
        txt("pn groups: first group without caret", "pn", "Doe=X^Y", "Doe");
        txt("pn groups: trailing empty group", "pn", "Wang^XiaoDong=", "XiaoDong  Wang");
    }

    void conversions()
    {
        if (!enter_locale())
            QSKIP("German locale not available");
        QFETCH(QString, op);
        QFETCH(QString, input);
        QFETCH(double, number);
        QFETCH(QString, text);

        // The input is split on single blanks; QStringList::value gives an empty string for a
        // missing field and toInt reads it as 0, while "-1" stays -1.
        auto fields = [&] {
            const QStringList f = input.split(QLatin1Char(' '));
            return std::array<int, 3>{f.value(0).toInt(), f.value(1).toInt(), f.value(2).toInt()};
        };
        // Exact comparison: the conversions must give the very same double.
        auto check = [&](double actual) {
            QVERIFY2(actual == number, qPrintable("got " + show(actual) + ", expected " + show(number)));
        };

        if (op == "int") {
            check(zv::dicom_integer_part(input));
        } else if (op == "real") {
            check(zv::dicom_real(input));
        } else if (op == "rounded") {
            check(zv::dicom_real_rounded(input));
        } else if (op == "date") {
            const auto f = fields();
            check(zv::dicom_date_value(f[0], f[1], f[2]));
        } else if (op == "da") {
            const auto parts = zv::parse_dicom_date(input);
            // A failed parse is mapped to 0, the same number an invalid date gives.
            check(parts ? zv::dicom_date_value(parts->year, parts->month, parts->day) : 0.0);
        } else if (op == "da_parts") {
            const auto parts = zv::parse_dicom_date(input);
            QCOMPARE(parts ? QStringLiteral("%1-%2-%3").arg(parts->year).arg(parts->month).arg(parts->day)
                           : QStringLiteral("none"),
                     text);
        } else if (op == "time") {
            const auto f = fields();
            check(zv::dicom_time_value(f[0], f[1], f[2]));
        } else if (op == "tm") {
            const auto parts = zv::parse_dicom_time(input);
            check(parts ? zv::dicom_time_value(parts->hours, parts->minutes, parts->seconds) : 0.0);
        } else if (op == "tm_parts") {
            const auto parts = zv::parse_dicom_time(input);
            QCOMPARE(parts ? QStringLiteral("%1:%2:%3").arg(parts->hours).arg(parts->minutes).arg(parts->seconds)
                           : QStringLiteral("none"),
                     text);
        } else if (op == "pn") {
            QCOMPARE(zv::format_person_name(input), text);
        } else {
            // A misspelled op fails the row instead of passing without any check.
            QFAIL(qPrintable("unknown op " + op));
        }
    }

    // Halves go to the even neighbour on both sides of zero; other values to
    // the nearest integer.
    void round_half_even_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("0.5") << 0.5 << 0.0;
        QTest::newRow("1.5") << 1.5 << 2.0;
        QTest::newRow("-1.5") << -1.5 << -2.0;
        QTest::newRow("-1024.5") << -1024.5 << -1024.0;
        QTest::newRow("-1025.5") << -1025.5 << -1026.0;
        // This is the largest double below 0.5; adding 0.5 to it rounds up to 1.0 in double
        // arithmetic, yet the expected result is 0.
        QTest::newRow("0.49999999999999994") << 0.49999999999999994 << 0.0;
        QTest::newRow("-0.7") << -0.7 << -1.0;
        // 1e300 is already an integer and lies far outside the 64-bit integer range, so a result
        // computed through such an integer could not hold it.
        QTest::newRow("1e300 stays") << 1e300 << 1e300;
    }
    void round_half_even()
    {
        // The rounding here parses no text, but it still runs under both locales so that it is
        // checked with a decimal comma in effect as well.
        if (!enter_locale())
            QSKIP("German locale not available");
        QFETCH(double, value);
        QFETCH(double, expected);
        const double actual = zv::round_half_even_real(value);
        QVERIFY2(actual == expected, qPrintable("got " + show(actual)));
    }
};

// QTEST_MAIN creates the application and runs every private slot of the class, once for each
// global row.
QTEST_MAIN(TestDicomValues)
#include "tst_dicom_values.moc"
