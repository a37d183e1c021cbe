#pragma once
// The print profile "etprn32.pro": an INI text with the section [Parameters]
// from which the print library takes the film parameters. The viewer writes it
// before every film print; the library reads it back into a job or into the
// Film Composer.
#include "records/dicom_var.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace zv {

// Bits of the print-class choice ("Flags"): which Print Management Meta SOP
// Classes an association proposes.
constexpr int32_t print_flag_grayscale = 1;
constexpr int32_t print_flag_color = 2;
constexpr int32_t print_flags_default = print_flag_grayscale | print_flag_color;

// The library reads every value into a buffer of this many characters.
constexpr int print_profile_value_chars = 64;

// The profile as the library holds it once read: every key resolved, a key
// that is missing or does not parse at the library's own default. An empty
// text means "not given": the printer's own default applies.
struct PrintProfile {
    int32_t collation = 0;
    int32_t flags = print_flags_default;
    int32_t copies = 1;
    QString priority;
    QString medium_type;
    QString destination;
    QString session_label;
    int32_t rows = 1;
    int32_t cols = 1;
    QString orientation;
    QString film_size_id;
    QString magnification_type;
    QString smoothing_type;
    QString border_density;
    QString empty_image_density;
    int32_t use_ow_grayscale = 0;
    // -1: not sent.
    int32_t min_density = -1;
    int32_t max_density = -1;
    int32_t trim = -1;
};

// The bytes of the profile for these settings: Latin-1, CRLF after every line.
QByteArray print_profile_text(const dicom_var& dv);

// Reads a profile text as the library does: the [Parameters] section (name
// and keys without regard to letter case, the first occurrence of a key
// counts), values trimmed and cut to 64 characters, integers in decimal.
PrintProfile parse_print_profile(const QByteArray& text);

// Reads the profile file; false (and every value at its default) when the
// file cannot be read.
bool read_print_profile(const QString& path, PrintProfile& out);

}  // namespace zv

// Writes the profile to path, replacing any old file. Throws
// std::runtime_error when the file cannot be created or written (for example
// when its folder does not exist).
void Write_Print_Profile(const QString& path, const dicom_var& dv = global_dicom_var);
