// The settings globals of unit "global" and the three routines that give them
// their defaults, load them from the settings store and save them there.
#include "app/global.h"

#include "app/colour_text.h"
#include "catalogue/dicom_var.h"
#include "platform/paths.h"
#include "platform/registry_store.h"
#include "platform/exception_log.h"

_customer customer;
QString patients_folder;
QString dbase_file;
QString bk_dbase_file;
int32_t max_format = 0;
bool print_title = false;
bool view_footer = false;
bool print_preview = false;
_print_font print_font;
_print_font draw_font;
bool transparent_back = false;
int32_t measure_unit = 0;
int32_t line_color = 0;
int32_t line_width = 0;
bool auto_fit_on_load = false;
uint8_t first_cine_rate = 0;
bool white_frame = false;
QVector<_WW_WL> ww_wl_presets;
QString app_folder;
QString temp_folder;
QString software_version;
QString report_title;
uint8_t stored_images_count = 0;
int32_t half_pixel_range = 0;
int32_t ww_wl_low_color = 0;
int32_t ww_wl_high_color = 0;

namespace {

const QString kSettingsKey = QStringLiteral("\\Software\\KORVANTEX\\Zentavue\\Settings");
const QString kPresetsKey = kSettingsKey + QStringLiteral("\\WWWL");

// A preset count beyond this is no count this program wrote; taking it at its
// word would reserve memory for billions of presets.
constexpr int32_t kMaxPresetsCount = 1000;

void set_default_presets()
{
    ww_wl_presets.clear();
    ww_wl_presets.append({135, 10, QStringLiteral("Brain Soft"), QStringLiteral("CT")});
    ww_wl_presets.append({530, 215, QStringLiteral("Abdomen Soft"), QStringLiteral("CT")});
    ww_wl_presets.append({860, 490, QStringLiteral("Scano Bone"), QStringLiteral("CT")});
    ww_wl_presets.append({1565, 395, QStringLiteral("Brain Bone"), QStringLiteral("CT")});
    ww_wl_presets.append({10000, 5000, QStringLiteral("MR1"), QStringLiteral("MR")});
    ww_wl_presets.append({1000, 500, QStringLiteral("MR2"), QStringLiteral("MR")});
    ww_wl_presets.append({200, 100, QStringLiteral("MR3"), QStringLiteral("MR")});
}

QString default_patients_folder()
{
    return app_folder + QStringLiteral("/patients");
}

void derive_database_files()
{
    dbase_file = patients_folder + QStringLiteral("/dbase.dat");
    bk_dbase_file = patients_folder + QStringLiteral("/bk_dbase.dat");
}

// A missing string reads as empty text; a value of another kind fails.
QString read_text(const zv::RegistryStore& reg, const QString& name)
{
    try {
        return reg.read_string(name);
    } catch (const zv::RegistryError& e) {
        if (e.reason() == zv::RegistryError::Reason::Missing)
            return {};
        throw;
    }
}

// A missing colour reads as empty text, which is no colour, so it fails too.
int32_t read_colour(const zv::RegistryStore& reg, const QString& name)
{
    const QString text = read_text(reg, name);
    const std::optional<int32_t> colour = zv::text_to_colour(text);
    if (!colour)
        throw zv::RegistryError(zv::RegistryError::Reason::WrongType,
                                QStringLiteral("\"%1\" is no colour: \"%2\"").arg(name, text));
    return *colour;
}

// Step 3 of loading: the values of the settings key, in the order the store
// has always been read (a failure keeps what was read before it).
void read_settings_values(const zv::RegistryStore& reg)
{
    customer.name = read_text(reg, QStringLiteral("Customer Name"));
    customer.header = read_text(reg, QStringLiteral("Customer Header"));
    customer.footer = read_text(reg, QStringLiteral("Customer Footer"));
    customer.logo = read_text(reg, QStringLiteral("Customer Logo"));

    patients_folder = read_text(reg, QStringLiteral("Patients Folder"));
    if (patients_folder.length() < 3)
        patients_folder = default_patients_folder();
    derive_database_files();

    max_format = reg.read_integer(QStringLiteral("Max Format"));
    print_title = reg.read_bool(QStringLiteral("Print Title"));
    view_footer = reg.read_bool(QStringLiteral("View Korvantex Identification Footer"));
    print_preview = reg.read_bool(QStringLiteral("Print Preview"));

    print_font.name = read_text(reg, QStringLiteral("Print Font Name"));
    print_font.size = uint8_t(reg.read_integer(QStringLiteral("Print Font Size")));
    print_font.color = read_colour(reg, QStringLiteral("Print Font Color"));

    transparent_back = reg.read_bool(QStringLiteral("TransparentAnnotationBackColor"));

    print_font.bold = reg.read_bool(QStringLiteral("Print Font Bold"));
    print_font.italic = reg.read_bool(QStringLiteral("Print Font italic"));

    draw_font.name = read_text(reg, QStringLiteral("Draw Font Name"));
    draw_font.size = uint8_t(reg.read_integer(QStringLiteral("Draw Font Size")));
    draw_font.color = read_colour(reg, QStringLiteral("Draw Font Color"));
    draw_font.bold = reg.read_bool(QStringLiteral("Draw Font Bold"));
    draw_font.italic = reg.read_bool(QStringLiteral("Draw Font italic"));

    measure_unit = reg.read_integer(QStringLiteral("MeasureUnit"));
    line_width = reg.read_integer(QStringLiteral("Draw Line Width"));
    line_color = read_colour(reg, QStringLiteral("Draw Line Color"));
    auto_fit_on_load = reg.read_bool(QStringLiteral("Auto Fit on Load"));
    first_cine_rate = uint8_t(reg.read_integer(QStringLiteral("First Cines Loading Fram Rate")));

    dicom_var& dv = global_dicom_var;
    dv.local_aet = read_text(reg, QStringLiteral("DICOM Local Host - AET"));
    dv.local_host_name = read_text(reg, QStringLiteral("DICOM Local Host - Host Name"));
    dv.local_ip = read_text(reg, QStringLiteral("DICOM Local Host - IP"));
    dv.local_port = uint16_t(reg.read_integer(QStringLiteral("DICOM Local Host - Port")));

    dv.remote_aet = read_text(reg, QStringLiteral("DICOM Remote Host - AET"));
    dv.remote_host_name = read_text(reg, QStringLiteral("DICOM Remote Host - Host Name"));
    dv.remote_ip = read_text(reg, QStringLiteral("DICOM Remote Host - IP"));
    dv.remote_port = uint16_t(reg.read_integer(QStringLiteral("DICOM Remote Host - Port")));

    dv.printer_colored = reg.read_integer(QStringLiteral("DICOM Remote Printer Colored"));
    white_frame = reg.read_bool(QStringLiteral("DICOM Image White Frame"));

    // The integer copy is the one that counts for the annotation colour.
    draw_font.color = reg.read_integer(QStringLiteral("Annotation_Color"));
    draw_font.back_color = reg.read_integer(QStringLiteral("Annotation_BKColor"));
}

// Step 4 of loading: the window/level presets.
void read_presets(zv::RegistryStore& reg)
{
    if (!reg.open_key(kPresetsKey, false)) {
        set_default_presets();
        return;
    }
    const int32_t count = reg.read_integer(QStringLiteral("WWWL Presets Count"));
    if (count > kMaxPresetsCount)
        throw zv::RegistryError(zv::RegistryError::Reason::WrongType,
                                QStringLiteral("Implausible preset count %1").arg(count));
    if (count <= 0)
        return;
    ww_wl_presets.resize(count);
    for (int32_t i = 0; i < count; ++i) {
        if (!reg.open_key(kPresetsKey + QStringLiteral("\\%1").arg(i), false))
            continue;
        _WW_WL& p = ww_wl_presets[i];
        p.ww = reg.read_integer(QStringLiteral("WW"));
        p.wl = reg.read_integer(QStringLiteral("WL"));
        p.name = read_text(reg, QStringLiteral("WWWL_Name"));
        p.modality = read_text(reg, QStringLiteral("WWWL_Modality"));
    }
}

}  // namespace

void Init_Default_Settings()
{
    software_version = QStringLiteral("Ver 2008");
    temp_folder = zv::private_temp_folder();
    app_folder = zv::data_folder();
    patients_folder = default_patients_folder();
    derive_database_files();

    customer.name = QStringLiteral("Korvantex");
    customer.header = QStringLiteral("Korvantex Dicom Viewer");
    customer.footer = QStringLiteral("www.korvantex.com");
    customer.logo.clear();
    report_title = QStringLiteral("Korvantex Dicom Viewer");

    stored_images_count = 0;

    max_format = 2;
    print_title = true;
    view_footer = true;
    print_preview = false;

    print_font.name = QStringLiteral("Times New Roman");
    print_font.color = zv::rgb_colour(0, 0, 128);
    print_font.back_color = 0;
    print_font.size = 14;
    print_font.bold = true;
    print_font.italic = false;

    // The annotation back colour is not reset here: it stays black until the
    // store says otherwise.
    draw_font.name = QStringLiteral("Times New Roman");
    draw_font.color = zv::rgb_colour(0, 255, 255);
    draw_font.size = 12;
    draw_font.bold = false;
    draw_font.italic = false;

    line_color = zv::rgb_colour(0, 0, 0);
    line_width = 0;

    auto_fit_on_load = true;

    // Image and film fields take the record's own defaults; the network fields follow.
    global_dicom_var = dicom_var{};
    global_dicom_var.local_aet = software_version;
    global_dicom_var.local_host_name = software_version;
    global_dicom_var.local_ip = QStringLiteral("127.0.0.1");
    global_dicom_var.local_port = 104;
    global_dicom_var.remote_aet = QStringLiteral("Drystar3000");
    global_dicom_var.remote_host_name = QStringLiteral("Drystar3000");
    // A documentation address (RFC 5737): a placeholder to be replaced by the
    // real printer's address in the settings dialog.
    global_dicom_var.remote_ip = QStringLiteral("192.0.2.10");
    global_dicom_var.remote_port = 104;
    global_dicom_var.printer_colored = 0;

    half_pixel_range = 0;
    white_frame = false;

    ww_wl_low_color = zv::rgb_colour(0, 0, 0);
    ww_wl_high_color = zv::rgb_colour(255, 255, 255);

    set_default_presets();

    first_cine_rate = 5;
}

void Load_Settings()
{
    bool failed = false;
    {
        zv::RegistryStore reg;
        if (!reg.key_exists(kSettingsKey)) {
            reg.close();
            Save_Settings();
            return;
        }
        // A settings file that exists but cannot be read: the defaults stay and
        // nothing is written over it.
        if (!reg.open_key(kSettingsKey, false))
            return;
        try {
            read_settings_values(reg);
            read_presets(reg);
        } catch (const zv::RegistryError&) {
            failed = true;
        }
        reg.close();
    }
    if (failed)
        Save_Settings();
}

void Save_Settings()
{
    try {
        zv::RegistryStore reg;
        if (!reg.open_key(kSettingsKey, true))
            return;

        reg.write_string(QStringLiteral("Customer Name"), customer.name);
        reg.write_string(QStringLiteral("Customer Header"), customer.header);
        reg.write_string(QStringLiteral("Customer Footer"), customer.footer);
        reg.write_string(QStringLiteral("Customer Logo"), customer.logo);
        if (patients_folder.length() < 3)
            patients_folder = default_patients_folder();
        reg.write_string(QStringLiteral("Patients Folder"), patients_folder);
        reg.write_integer(QStringLiteral("Max Format"), max_format);
        reg.write_bool(QStringLiteral("Print Title"), print_title);
        reg.write_bool(QStringLiteral("View Korvantex Identification Footer"), view_footer);
        reg.write_bool(QStringLiteral("Print Preview"), print_preview);
        reg.write_string(QStringLiteral("Print Font Name"), print_font.name);
        reg.write_integer(QStringLiteral("Print Font Size"), print_font.size);
        reg.write_string(QStringLiteral("Print Font Color"), zv::colour_to_text(print_font.color));
        reg.write_bool(QStringLiteral("Print Font Bold"), print_font.bold);
        reg.write_bool(QStringLiteral("Print Font italic"), print_font.italic);
        reg.write_string(QStringLiteral("Draw Font Name"), draw_font.name);
        reg.write_integer(QStringLiteral("MeasureUnit"), measure_unit);
        reg.write_bool(QStringLiteral("TransparentAnnotationBackColor"), transparent_back);
        reg.write_integer(QStringLiteral("Annotation_Color"), draw_font.color);
        reg.write_integer(QStringLiteral("Annotation_BKColor"), draw_font.back_color);
        reg.write_integer(QStringLiteral("Draw Line Width"), line_width);
        reg.write_string(QStringLiteral("Draw Line Color"), zv::colour_to_text(line_color));
        reg.write_integer(QStringLiteral("Draw Font Size"), draw_font.size);
        reg.write_string(QStringLiteral("Draw Font Color"), zv::colour_to_text(draw_font.color));
        reg.write_bool(QStringLiteral("Draw Font Bold"), draw_font.bold);
        reg.write_bool(QStringLiteral("Draw Font italic"), draw_font.italic);
        reg.write_bool(QStringLiteral("Auto Fit on Load"), auto_fit_on_load);
        reg.write_integer(QStringLiteral("First Cines Loading Fram Rate"), first_cine_rate);

        const dicom_var& dv = global_dicom_var;
        reg.write_string(QStringLiteral("DICOM Local Host - AET"), dv.local_aet);
        reg.write_string(QStringLiteral("DICOM Local Host - Host Name"), dv.local_host_name);
        reg.write_string(QStringLiteral("DICOM Local Host - IP"), dv.local_ip);
        reg.write_integer(QStringLiteral("DICOM Local Host - Port"), dv.local_port);
        reg.write_string(QStringLiteral("DICOM Remote Host - AET"), dv.remote_aet);
        reg.write_string(QStringLiteral("DICOM Remote Host - Host Name"), dv.remote_host_name);
        reg.write_string(QStringLiteral("DICOM Remote Host - IP"), dv.remote_ip);
        reg.write_integer(QStringLiteral("DICOM Remote Host - Port"), dv.remote_port);
        reg.write_integer(QStringLiteral("DICOM Remote Printer Colored"), dv.printer_colored);
        reg.write_bool(QStringLiteral("DICOM Image White Frame"), white_frame);

        if (!ww_wl_presets.isEmpty()) {
            reg.delete_key(kPresetsKey);
            if (reg.open_key(kPresetsKey, true)) {
                reg.write_integer(QStringLiteral("WWWL Presets Count"), int32_t(ww_wl_presets.size()));
                for (qsizetype i = 0; i < ww_wl_presets.size(); ++i) {
                    if (!reg.open_key(kPresetsKey + QStringLiteral("\\%1").arg(i), true))
                        continue;
                    const _WW_WL& p = ww_wl_presets[i];
                    reg.write_integer(QStringLiteral("WW"), p.ww);
                    reg.write_integer(QStringLiteral("WL"), p.wl);
                    reg.write_string(QStringLiteral("WWWL_Name"), p.name);
                    reg.write_string(QStringLiteral("WWWL_Modality"), p.modality);
                }
            }
        }
        reg.close();
    } catch (...) {
        zv::log_caught("global_settings: Save_Settings");
        // Saving never reports: what was not written stays as it was on disk.
    }
}
