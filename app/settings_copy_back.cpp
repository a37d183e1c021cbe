#include "app/settings_copy_back.h"

#include <QtGlobal>
#include <limits>

namespace zv {

std::optional<int32_t> str_to_int(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == n)
        return std::nullopt;
    int64_t value = 0;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(value);
}

QString invalid_integer_message(const QString& text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

std::optional<QString> copy_back_settings(const Settings_Fields& fields)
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
    dv.local_port = uint16_t(uint32_t(*local_port) & 0xFFFFu);
    dv.remote_aet = fields.remote_aet;
    dv.remote_host_name = fields.remote_host_name;
    dv.remote_ip = fields.remote_ip;
    const std::optional<int32_t> remote_port = str_to_int(fields.remote_port);
    if (!remote_port)
        return invalid_integer_message(fields.remote_port);
    dv.remote_port = uint16_t(uint32_t(*remote_port) & 0xFFFFu);

    dv.printer_colored = fields.colour_printer ? kPrinterColour : kPrinterGrayscale;

    if (!fields.presets.isEmpty()) {
        if (std::optional<QVector<_WW_WL>> rebuilt = presets_from_rows(fields.presets))
            ::ww_wl_presets = std::move(*rebuilt);
        else
            qWarning("settings: a preset row holds no whole number; the presets stay as they were");
    }
    return std::nullopt;
}

}  // namespace zv
