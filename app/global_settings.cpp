// The settings globals of unit "global" and the three routines that give them
// their defaults, load them from the settings store and save them there.
#include "app/global.h"

#include "app/colour_text.h"
#include "records/dicom_var.h"
#include "system/exception_log.h"
#include "system/paths.h"
#include "system/registry_store.h"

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

// Reads values one by one into their globals. A value that is missing or
// malformed leaves its global as it was (the default, at start) and is
// remembered, so the store is rewritten; the values after it are still read:
// one bad byte must not cost the user every later setting and preset.
class ValueReader {
public:
    explicit ValueReader(const zv::RegistryStore& reg) : reg_(reg) {}

    void text(QString& into, const QString& name)
    {
        take([&] { into = read_text(reg_, name); });
    }
    void colour(int32_t& into, const QString& name)
    {
        take([&] { into = read_colour(reg_, name); });
    }
    void boolean(bool& into, const QString& name)
    {
        take([&] { into = reg_.read_bool(name); });
    }
    // Narrower globals take the low bits, as the store has always done.
    template <typename Int>
    void integer(Int& into, const QString& name)
    {
        take([&] { into = Int(reg_.read_integer(name)); });
    }
    bool failed() const { return failed_; }
    void fail() { failed_ = true; }

private:
    template <typename Read>
    void take(Read&& read)
    {
        try {
            read();
        } catch (const zv::RegistryError& e) {
            qWarning("Settings: %s; the value keeps its default", e.what());
            failed_ = true;
        }
    }

    const zv::RegistryStore& reg_;
    bool failed_ = false;
};

// Step 3 of loading: the values of the settings key, in the order the store
// has always been read.
void read_settings_values(ValueReader& r)
{
    r.text(customer.name, QStringLiteral("Customer Name"));
    r.text(customer.header, QStringLiteral("Customer Header"));
    r.text(customer.footer, QStringLiteral("Customer Footer"));
    r.text(customer.logo, QStringLiteral("Customer Logo"));

    r.text(patients_folder, QStringLiteral("Patients Folder"));
    if (patients_folder.length() < 3)
        patients_folder = default_patients_folder();
    derive_database_files();

    r.integer(max_format, QStringLiteral("Max Format"));
    r.boolean(print_title, QStringLiteral("Print Title"));
    r.boolean(view_footer, QStringLiteral("View Korvantex Identification Footer"));
    r.boolean(print_preview, QStringLiteral("Print Preview"));

    r.text(print_font.name, QStringLiteral("Print Font Name"));
    r.integer(print_font.size, QStringLiteral("Print Font Size"));
    r.colour(print_font.color, QStringLiteral("Print Font Color"));

    r.boolean(transparent_back, QStringLiteral("TransparentAnnotationBackColor"));

    r.boolean(print_font.bold, QStringLiteral("Print Font Bold"));
    r.boolean(print_font.italic, QStringLiteral("Print Font italic"));

    r.text(draw_font.name, QStringLiteral("Draw Font Name"));
    r.integer(draw_font.size, QStringLiteral("Draw Font Size"));
    r.colour(draw_font.color, QStringLiteral("Draw Font Color"));
    r.boolean(draw_font.bold, QStringLiteral("Draw Font Bold"));
    r.boolean(draw_font.italic, QStringLiteral("Draw Font italic"));

    r.integer(measure_unit, QStringLiteral("MeasureUnit"));
    r.integer(line_width, QStringLiteral("Draw Line Width"));
    r.colour(line_color, QStringLiteral("Draw Line Color"));
    r.boolean(auto_fit_on_load, QStringLiteral("Auto Fit on Load"));
    r.integer(first_cine_rate, QStringLiteral("First Cines Loading Fram Rate"));

    dicom_var& dv = global_dicom_var;
    r.text(dv.local_aet, QStringLiteral("DICOM Local Host - AET"));
    r.text(dv.local_host_name, QStringLiteral("DICOM Local Host - Host Name"));
    r.text(dv.local_ip, QStringLiteral("DICOM Local Host - IP"));
    r.integer(dv.local_port, QStringLiteral("DICOM Local Host - Port"));

    r.text(dv.remote_aet, QStringLiteral("DICOM Remote Host - AET"));
    r.text(dv.remote_host_name, QStringLiteral("DICOM Remote Host - Host Name"));
    r.text(dv.remote_ip, QStringLiteral("DICOM Remote Host - IP"));
    r.integer(dv.remote_port, QStringLiteral("DICOM Remote Host - Port"));

    r.integer(dv.printer_colored, QStringLiteral("DICOM Remote Printer Colored"));
    r.boolean(white_frame, QStringLiteral("DICOM Image White Frame"));

    // The integer copy is the one that counts for the annotation colour.
    r.integer(draw_font.color, QStringLiteral("Annotation_Color"));
    r.integer(draw_font.back_color, QStringLiteral("Annotation_BKColor"));
}

// Step 4 of loading: the window/level presets. A bad count leaves the
// presets as they were; a bad value leaves that field as it was.
void read_presets(zv::RegistryStore& reg, ValueReader& r)
{
    if (!reg.open_key(kPresetsKey, false)) {
        set_default_presets();
        return;
    }
    int32_t count = 0;
    r.integer(count, QStringLiteral("WWWL Presets Count"));
    if (count > kMaxPresetsCount) {
        qWarning("Settings: implausible preset count %d; the presets keep their defaults", count);
        r.fail();
        return;
    }
    if (count <= 0)
        return;
    ww_wl_presets.resize(count);
    for (int32_t i = 0; i < count; ++i) {
        if (!reg.open_key(kPresetsKey + QStringLiteral("\\%1").arg(i), false))
            continue;
        _WW_WL& p = ww_wl_presets[i];
        r.integer(p.ww, QStringLiteral("WW"));
        r.integer(p.wl, QStringLiteral("WL"));
        r.text(p.name, QStringLiteral("WWWL_Name"));
        r.text(p.modality, QStringLiteral("WWWL_Modality"));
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
        ValueReader r(reg);
        read_settings_values(r);
        read_presets(reg, r);
        failed = r.failed();
        reg.close();
        // The user's file is kept aside before the repair writes over it.
        if (failed)
            reg.keep_aside();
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
