/*
 * Builds and reads the print profile text. print_profile_text turns the viewer's dicom_var
 * settings into one [Parameters] section of key=value lines, Write_Print_Profile puts those bytes
 * on disk in one replacing step, and parse_print_profile and read_print_profile read such a text
 * back into a PrintProfile. The writer and the reader share only the section name; each spells the
 * keys out on its own.
 */
#include "output/print_profile.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <stdexcept>

namespace zv {

namespace {

// The writer uses this name for its section header, and the reader matches headers against it
// without regard to letter case.
const char* const kSection = "Parameters";

// The key "Flags" takes the printer kind as it is: a grayscale printer
// proposes the grayscale print class only, a colour printer the colour one.
static_assert(kPrinterGrayscale == print_flag_grayscale && kPrinterColour == print_flag_color);

// Values go out as Latin-1 and every line ends in CRLF; the reader accepts this because it drops a
// trailing carriage return.
QByteArray line(const char* key, const QString& value)
{
    return QByteArray(key) + '=' + value.toLatin1() + "\r\n";
}

QByteArray line(const char* key, int32_t value)
{
    return QByteArray(key) + '=' + QByteArray::number(value) + "\r\n";
}

}  // namespace

QByteArray print_profile_text(const dicom_var& dv)
{
    QByteArray t;
    t += QByteArray("[") + kSection + "]\r\n";
    t += line("Collation", dv.film_collation);
    // Without a printer kind the library's default classes stand.
    if (printer_kind_set(dv))
        t += line("Flags", dv.printer_colored);
    t += line("Copies", dv.film_copies);
    t += line("Priority", dv.film_priority);
    t += line("MediumType", dv.film_medium_type);
    t += line("Destination", dv.film_destination);
    t += line("SessionLabel", dv.film_session_label);
    t += line("Rows", dv.film_rows);
    t += line("Cols", dv.film_cols);
    t += line("Orientation", dv.film_orientation);
    t += line("FilmSizeID", dv.film_size_id);
    t += line("MagnificationType", dv.film_magnification_type);
    t += line("SmoothingType", dv.film_smoothing_type);
    t += line("BorderDensity", dv.film_border_density);
    t += line("EmptyImageDensity", dv.film_empty_image_density);
    // Always 1, whatever the settings; a text without this key reads back as 0.
    t += line("BUseOWGrayscale", 1);
    t += line("MinDensity", dv.film_min_density);
    t += line("MaxDensity", dv.film_max_density);
    t += line("Trim", dv.film_trim);
    return t;
}

PrintProfile parse_print_profile(const QByteArray& text)
{
    // Lower-case key -> value of the [Parameters] section, first occurrence only.
    QHash<QString, QString> values;
    bool in_section = false;
    // Splitting on line feeds and then chopping one carriage return reads both CRLF and bare LF
    // lines.
    for (QByteArray raw : text.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString l = QString::fromLatin1(raw).trimmed();
        if (l.isEmpty() || l.startsWith(u';'))
            continue;
        if (l.startsWith(u'[')) {
            const qsizetype close = l.indexOf(u']');
            // A header with no closing bracket gives an empty name, which ends the section, so
            // keys after a bare "[Parameters" are ignored.
            const QString name = close > 0 ? l.mid(1, close - 1).trimmed() : QString();
            in_section = name.compare(QLatin1String(kSection), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!in_section)
            continue;
        const qsizetype eq = l.indexOf(u'=');
        // A line with no '=' (eq is -1) or one that starts with '=' (eq is 0) has no key and is
        // skipped.
        if (eq <= 0)
            continue;
        const QString key = l.left(eq).trimmed().toLower();
        // Later duplicates are ignored, so "Copies=2" followed by "copies=5" gives 2; the value is
        // trimmed before it is cut, so surrounding spaces do not count against the limit.
        if (!values.contains(key))
            values.insert(key, l.mid(eq + 1).trimmed().left(print_profile_value_chars));
    }

    PrintProfile p;
    auto text_of = [&](const char* key, QString& field) {
        const auto it = values.constFind(QString::fromLatin1(key).toLower());
        if (it != values.cend())
            field = *it;
    };
    // A missing key gives an empty string and an unparsable value fails toInt, so both leave the
    // field at its default: "Copies=abc" keeps 1, and "Rows= 3 " gives 3.
    auto number_of = [&](const char* key, int32_t& field) {
        bool ok = false;
        const int n = values.value(QString::fromLatin1(key).toLower()).toInt(&ok, 10);
        if (ok)
            field = n;
    };
    number_of("Collation", p.collation);
    number_of("Flags", p.flags);
    number_of("Copies", p.copies);
    text_of("Priority", p.priority);
    text_of("MediumType", p.medium_type);
    text_of("Destination", p.destination);
    text_of("SessionLabel", p.session_label);
    number_of("Rows", p.rows);
    number_of("Cols", p.cols);
    text_of("Orientation", p.orientation);
    text_of("FilmSizeID", p.film_size_id);
    text_of("MagnificationType", p.magnification_type);
    text_of("SmoothingType", p.smoothing_type);
    text_of("BorderDensity", p.border_density);
    text_of("EmptyImageDensity", p.empty_image_density);
    number_of("BUseOWGrayscale", p.use_ow_grayscale);
    number_of("MinDensity", p.min_density);
    number_of("MaxDensity", p.max_density);
    number_of("Trim", p.trim);
    return p;
}

bool read_print_profile(const QString& path, PrintProfile& out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // The caller gets a default profile instead of whatever out held before.
        out = PrintProfile{};
        return false;
    }
    out = parse_print_profile(f.readAll());
    return true;
}

}  // namespace zv

void Write_Print_Profile(const QString& path, const dicom_var& dv)
{
    const QByteArray text = zv::print_profile_text(dv);
    // Written beside the old profile and renamed over it, so a failed write
    // leaves no half profile for the library to read.
    QSaveFile f(path);
    // A short write also counts as a failure; a QSaveFile that is never committed leaves the old
    // file in place.
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit())
        throw std::runtime_error(("cannot write the print profile " + path + ": " + f.errorString())
                                     .toLocal8Bit()
                                     .toStdString());
}
