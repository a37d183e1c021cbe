#pragma once
// What the settings dialog copies back into the settings when it closes: the
// customer texts, the patients folder, the DICOM network fields, the printer
// kind and the window/level presets.
#include "app/global.h"
#include "app/preset_editor.h"
#include "records/dicom_var.h"
#include "system/decimal_text.h"

#include <QString>
#include <QVector>
#include <optional>

namespace zv {

// The message of a text that does not convert.
QString invalid_integer_message(const QString& text);

// The dialog's fields, in the order they are copied back.
struct SettingsFields {
    QString customer_name;    // Edit1
    QString customer_header;  // Edit2
    QString customer_footer;  // Edit3
    QString customer_logo;    // Edit4
    QString patients_folder;  // Edit5
    QString local_aet;        // Edit6
    QString local_host_name;  // Edit7
    QString local_ip;         // Edit8
    QString local_port;       // Edit9
    QString remote_aet;       // Edit10
    QString remote_host_name; // Edit11
    QString remote_ip;        // Edit12
    QString remote_port;      // Edit13
    bool colour_printer = false;
    QVector<PresetRow> presets;
};

// Copies the fields back into the settings globals, in order. A port that is no whole number stops the
// copy there and gives its message; the fields before it keep their new
// values. Ports keep the low 16 bits of the number. The presets are rebuilt
// aside and replace the old ones only when every row converts; an empty list
// leaves them as they are. Nothing (std::nullopt) when everything was copied.
std::optional<QString> copy_back_settings(const SettingsFields& fields);

}  // namespace zv
