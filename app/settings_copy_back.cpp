/*
 * Writes the settings dialog's fields into the program's global settings. The customer texts and
 * patients folder go first, then the DICOM network fields into global_dicom_var, then the printer
 * kind and the presets. Each port goes through str_to_int; a port that fails returns its message
 * at once, and the fields written before it stay written.
 */
#include "app/settings_copy_back.h"

#include <QtGlobal>
#include <limits>

namespace zv {

QString invalid_integer_message(const QString& text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

std::optional<QString> copy_back_settings(const SettingsFields& fields)
{
    ::customer.name = fields.customer_name;
    ::customer.header = fields.customer_header;
    ::customer.footer = fields.customer_footer;
    ::customer.logo = fields.customer_logo;
    ::patients_folder = fields.patients_folder;

    dicom_var& dv = global_dicom_var;
    dv.local_aet = fields.local_aet;
    dv.local_host_name = fields.local_host_name;
    dv.local_ip = fields.local_ip;
    const std::optional<int32_t> local_port = str_to_int(fields.local_port);
    if (!local_port)
        return invalid_integer_message(fields.local_port);
    // Only the low 16 bits are kept: 70000 becomes 4464 and -1 becomes 65535.
    dv.local_port = uint16_t(uint32_t(*local_port) & 0xFFFFu);
    dv.remote_aet = fields.remote_aet;
    dv.remote_host_name = fields.remote_host_name;
    dv.remote_ip = fields.remote_ip;
    const std::optional<int32_t> remote_port = str_to_int(fields.remote_port);
    if (!remote_port)
        return invalid_integer_message(fields.remote_port);
    dv.remote_port = uint16_t(uint32_t(*remote_port) & 0xFFFFu);

    // A failing port returns before this point, so the printer kind and presets change only when
    // both ports convert.
    dv.printer_colored = fields.colour_printer ? kPrinterColour : kPrinterGrayscale;

    if (!fields.presets.isEmpty()) {
        // A row that does not convert only logs a warning. The function still returns nothing,
        // which the caller reads as success.
        if (std::optional<QVector<_WW_WL>> rebuilt = presets_from_rows(fields.presets))
            ::ww_wl_presets = std::move(*rebuilt);
        else
            qWarning("settings: a preset row holds no whole number; the presets stay as they were");
    }
    return std::nullopt;
}

}  // namespace zv
