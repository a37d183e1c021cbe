// The viewer's settings: defaults, loading over them, saving, the rule for a
// value that cannot be read, and the colour texts.
#include "app/colour_text.h"
#include "app/global.h"
#include "records/dicom_var.h"
#include "system/decimal_text.h"
#include "system/paths.h"
#include "system/registry_store.h"
#include "tests/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <unistd.h>

using zv::RegistryStore;
using zv::rgb_colour;

// Registers std::optional<int32_t> with the meta-type system so that QTest data columns and QFETCH
// can carry it. The data rows of wholeNumberText and badColourText hold either a number or an
// empty optional, for text that must not read.
Q_DECLARE_METATYPE(std::optional<int32_t>)

namespace {

// The key that holds all 37 stored values. In the settings file it is a top-level member of the
// JSON object, as firstStartWritesEverything reads it with root.value(kKey), so the backslashes
// are part of the name.
const QString kKey = QStringLiteral("\\Software\\KORVANTEX\\Zentavue\\Settings");
// The presets key holds "WWWL Presets Count" and one sub-key per preset, named by its plain
// decimal index: kPresetsKey + "\\0", "\\1" and so on.
const QString kPresetsKey = kKey + QStringLiteral("\\WWWL");

// A colour with its top byte set. The "button face" row of colourText_data pairs it with
// "clBtnFace". It serves as a custom value that no default equals, for both "Draw Font Color" and
// "Annotation_Color".
constexpr int32_t kBtnFace = int32_t(0xFF00000Fu);

// The kind of value the store should hold for an entry. Text is stored as a string, Integer and
// Bool as integers (a bool as 1 or 0), and Colour as colour text. tamper picks the wrong kind from
// it, and the checks of written values switch on it.
enum class Kind { Text, Integer, Bool, Colour };

// One stored value and the global it lands in.
struct Entry {
    // The value name inside kKey. It is also the key into spec_defaults and custom_values, so the
    // three lists must spell each name alike.
    QString name;
    Kind kind;
    // Reads the global as it is now. Narrow integer globals are widened to int, so the result
    // compares equal to the plain int values of the data tables.
    std::function<QVariant()> get;
    // Writes the global. It does no saving; Save_Settings must run for the store to see the
    // change.
    std::function<void(const QVariant&)> set;
};

// Each macro builds an Entry whose lambdas name the global directly. They capture nothing, so they
// always reach the live global, not a copy.
#define TEXT(NAME, VAR) \
    Entry{NAME, Kind::Text, [] { return QVariant(VAR); }, [](const QVariant& v) { VAR = v.toString(); }}
// The setter goes through TYPE, so an int written to a uint8_t global is reduced modulo 256 by the
// language rules, and to a uint16_t global modulo 65536.
#define INTEGER(NAME, VAR, TYPE) \
    Entry{NAME, Kind::Integer, [] { return QVariant(int(VAR)); }, [](const QVariant& v) { VAR = TYPE(v.toInt()); }}
// The getter passes the value through bool, so a global of another integral type still reads as
// true or false.
#define BOOLEAN(NAME, VAR) \
    Entry{NAME, Kind::Bool, [] { return QVariant(bool(VAR)); }, [](const QVariant& v) { VAR = v.toBool(); }}
// A colour lives in memory as a plain int. Only its Kind marks that the store writes it as colour
// text rather than as a number.
#define COLOUR(NAME, VAR) \
    Entry{NAME, Kind::Colour, [] { return QVariant(int(VAR)); }, [](const QVariant& v) { VAR = v.toInt(); }}

// The 37 values of the settings key, in the order they are read.
const QList<Entry>& stored_entries()
{
    // A function-local static, built once on first use. The lambdas hold no state, so the list
    // stays valid while the globals change between tests. set_custom walks it in this order, so
    // where two entries share a global, the later one decides what that global holds.
    static const QList<Entry> entries = {
        TEXT("Customer Name", customer.name),
        TEXT("Customer Header", customer.header),
        TEXT("Customer Footer", customer.footer),
        TEXT("Customer Logo", customer.logo),
        TEXT("Patients Folder", patients_folder),
        INTEGER("Max Format", max_format, int32_t),
        BOOLEAN("Print Title", print_title),
        BOOLEAN("View Korvantex Identification Footer", view_footer),
        BOOLEAN("Print Preview", print_preview),
        TEXT("Print Font Name", print_font.name),
        INTEGER("Print Font Size", print_font.size, uint8_t),
        COLOUR("Print Font Color", print_font.color),
        BOOLEAN("TransparentAnnotationBackColor", transparent_back),
        BOOLEAN("Print Font Bold", print_font.bold),
        BOOLEAN("Print Font italic", print_font.italic),
        TEXT("Draw Font Name", draw_font.name),
        INTEGER("Draw Font Size", draw_font.size, uint8_t),
        COLOUR("Draw Font Color", draw_font.color),
        BOOLEAN("Draw Font Bold", draw_font.bold),
        BOOLEAN("Draw Font italic", draw_font.italic),
        INTEGER("MeasureUnit", measure_unit, int32_t),
        INTEGER("Draw Line Width", line_width, int32_t),
        COLOUR("Draw Line Color", line_color),
        BOOLEAN("Auto Fit on Load", auto_fit_on_load),
        INTEGER("First Cines Loading Fram Rate", first_cine_rate, uint8_t),
        TEXT("DICOM Local Host - AET", global_dicom_var.local_aet),
        TEXT("DICOM Local Host - Host Name", global_dicom_var.local_host_name),
        TEXT("DICOM Local Host - IP", global_dicom_var.local_ip),
        INTEGER("DICOM Local Host - Port", global_dicom_var.local_port, uint16_t),
        TEXT("DICOM Remote Host - AET", global_dicom_var.remote_aet),
        TEXT("DICOM Remote Host - Host Name", global_dicom_var.remote_host_name),
        TEXT("DICOM Remote Host - IP", global_dicom_var.remote_ip),
        INTEGER("DICOM Remote Host - Port", global_dicom_var.remote_port, uint16_t),
        INTEGER("DICOM Remote Printer Colored", global_dicom_var.printer_colored, int32_t),
        BOOLEAN("DICOM Image White Frame", white_frame),
        // The integer copy of the annotation colour; it lands in the same global as "Draw Font Color".
        INTEGER("Annotation_Color", draw_font.color, int32_t),
        INTEGER("Annotation_BKColor", draw_font.back_color, int32_t),
    };
    // Callers keep this reference and index it by position, as readFailureRule and tamper do
    // through index_of.
    return entries;
}

// Globals that are not stored, by a name of their own.
const QMap<QString, std::function<QVariant()>>& other_globals()
{
    // Globals that only the defaults test checks. They have getters only, since no test writes
    // them through this table.
    static const QMap<QString, std::function<QVariant()>> m = {
        {"dbase_file", [] { return QVariant(dbase_file); }},
        {"bk_dbase_file", [] { return QVariant(bk_dbase_file); }},
        {"app_folder", [] { return QVariant(app_folder); }},
        {"temp_folder", [] { return QVariant(temp_folder); }},
        {"software_version", [] { return QVariant(software_version); }},
        {"report_title", [] { return QVariant(report_title); }},
        {"stored_images_count", [] { return QVariant(int(stored_images_count)); }},
        {"half_pixel_range", [] { return QVariant(half_pixel_range); }},
        {"ww_wl_low_color", [] { return QVariant(ww_wl_low_color); }},
        {"ww_wl_high_color", [] { return QVariant(ww_wl_high_color); }},
        {"print_font.back_color", [] { return QVariant(print_font.back_color); }},
        {"film_collation", [] { return QVariant(global_dicom_var.film_collation); }},
        {"film_copies", [] { return QVariant(global_dicom_var.film_copies); }},
        {"film_rows", [] { return QVariant(global_dicom_var.film_rows); }},
        {"film_cols", [] { return QVariant(global_dicom_var.film_cols); }},
        {"film_trim", [] { return QVariant(global_dicom_var.film_trim); }},
        {"film_min_density", [] { return QVariant(global_dicom_var.film_min_density); }},
        {"film_max_density", [] { return QVariant(global_dicom_var.film_max_density); }},
        {"film_priority", [] { return QVariant(global_dicom_var.film_priority); }},
        {"film_medium_type", [] { return QVariant(global_dicom_var.film_medium_type); }},
        {"film_destination", [] { return QVariant(global_dicom_var.film_destination); }},
        {"film_session_label", [] { return QVariant(global_dicom_var.film_session_label); }},
        {"film_orientation", [] { return QVariant(global_dicom_var.film_orientation); }},
        {"film_size_id", [] { return QVariant(global_dicom_var.film_size_id); }},
        {"film_magnification_type", [] { return QVariant(global_dicom_var.film_magnification_type); }},
        {"film_smoothing_type", [] { return QVariant(global_dicom_var.film_smoothing_type); }},
        {"film_border_density", [] { return QVariant(global_dicom_var.film_border_density); }},
        {"film_empty_image_density", [] { return QVariant(global_dicom_var.film_empty_image_density); }},
    };
    return m;
}

// A linear search over the 37 stored names. It returns -1 for a name that is not stored, such as
// "dbase_file", which sends observe to other_globals.
int index_of(const QString& name)
{
    const QList<Entry>& e = stored_entries();
    for (int i = 0; i < e.size(); ++i)
        if (e[i].name == name)
            return i;
    return -1;
}

// Looks a name up among the stored entries first, then among the other globals, so one defaults
// row type can check either kind of global.
QVariant observe(const QString& name)
{
    const int i = index_of(name);
    if (i >= 0)
        return stored_entries()[i].get();
    // Relies on the name being a key here when it is not stored. Every extra row of defaults_data
    // uses a key of this map.
    return other_globals().value(name)();
}

// The defaults as the settings table gives them. "<app>" is the data folder.
QVariantMap spec_defaults()
{
    // A QVariantMap, so iteration runs in name order, not the read order of stored_entries.
    // defaults_data therefore lists its rows alphabetically. String values go through resolve
    // before any comparison, because of "<app>".
    return {
        {"Customer Name", "Korvantex"},
        {"Customer Header", "Korvantex Dicom Viewer"},
        {"Customer Footer", "www.korvantex.com"},
        {"Customer Logo", ""},
        {"Patients Folder", "<app>/patients"},
        {"Max Format", 2},
        {"Print Title", true},
        {"View Korvantex Identification Footer", true},
        {"Print Preview", false},
        {"Print Font Name", "Times New Roman"},
        {"Print Font Size", 14},
        {"Print Font Color", rgb_colour(0, 0, 128)},
        {"TransparentAnnotationBackColor", true},
        {"Print Font Bold", true},
        {"Print Font italic", false},
        {"Draw Font Name", "Times New Roman"},
        {"Draw Font Size", 12},
        {"Draw Font Color", rgb_colour(0, 255, 255)},
        {"Draw Font Bold", false},
        {"Draw Font italic", false},
        {"MeasureUnit", 0},
        {"Draw Line Width", 0},
        {"Draw Line Color", 0},
        {"Auto Fit on Load", true},
        {"First Cines Loading Fram Rate", 5},
        {"DICOM Local Host - AET", "Ver 2008"},
        {"DICOM Local Host - Host Name", "Ver 2008"},
        {"DICOM Local Host - IP", "127.0.0.1"},
        {"DICOM Local Host - Port", 104},
        {"DICOM Remote Host - AET", "Drystar3000"},
        {"DICOM Remote Host - Host Name", "Drystar3000"},
        {"DICOM Remote Host - IP", "192.0.2.10"},
        {"DICOM Remote Host - Port", 104},
        {"DICOM Remote Printer Colored", 0},
        {"DICOM Image White Frame", false},
        {"Annotation_Color", rgb_colour(0, 255, 255)},
        {"Annotation_BKColor", 0},
    };
}

// The colour defaults as the store writes them.
const QMap<QString, QString> kDefaultColourTexts = {
    {"Print Font Color", "clNavy"},
    {"Draw Font Color", "clAqua"},
    {"Draw Line Color", "clBlack"},
};

// Values unlike every default; "<root>" is the test's own folder.
QVariantMap custom_values()
{
    // Each value differs from its default, so a test can tell whether a global came from the store
    // or from the defaults. The non-ASCII name checks that text survives a save and load. Both
    // entries that share draw_font.color get kBtnFace, so their order does not matter here.
    return {
        {"Customer Name", QString::fromUtf8("Klinik Nürnberg")},
        {"Customer Header", "Radiology"},
        {"Customer Footer", "www.example.org"},
        {"Customer Logo", "<root>/logo.bmp"},
        {"Patients Folder", "<root>/elsewhere/patients"},
        {"Max Format", 6},
        {"Print Title", false},
        {"View Korvantex Identification Footer", false},
        {"Print Preview", true},
        {"Print Font Name", "Arial"},
        {"Print Font Size", 9},
        {"Print Font Color", rgb_colour(1, 2, 3)},
        {"TransparentAnnotationBackColor", false},
        {"Print Font Bold", false},
        {"Print Font italic", true},
        {"Draw Font Name", "Courier New"},
        {"Draw Font Size", 20},
        {"Draw Font Color", kBtnFace},
        {"Draw Font Bold", true},
        {"Draw Font italic", true},
        {"MeasureUnit", 1},
        {"Draw Line Width", 4},
        {"Draw Line Color", rgb_colour(255, 0, 0)},
        {"Auto Fit on Load", false},
        {"First Cines Loading Fram Rate", 8},
        {"DICOM Local Host - AET", "LOCAL_AE"},
        {"DICOM Local Host - Host Name", "ws01"},
        {"DICOM Local Host - IP", "10.0.0.5"},
        {"DICOM Local Host - Port", 11112},
        {"DICOM Remote Host - AET", "FILMER"},
        {"DICOM Remote Host - Host Name", "film-host"},
        {"DICOM Remote Host - IP", "198.51.100.7"},
        {"DICOM Remote Host - Port", 4242},
        {"DICOM Remote Printer Colored", 2},
        {"DICOM Image White Frame", true},
        {"Annotation_Color", kBtnFace},
        {"Annotation_BKColor", rgb_colour(10, 20, 30)},
    };
}

// The seven presets the defaults produce. firstStartWritesEverything expects exactly sub-keys 0 to
// 6 with these width, level, name and modality values, in this order.
QVector<_WW_WL> spec_default_presets()
{
    return {
        {135, 10, "Brain Soft", "CT"}, {530, 215, "Abdomen Soft", "CT"}, {860, 490, "Scano Bone", "CT"},
        {1565, 395, "Brain Bone", "CT"}, {10000, 5000, "MR1", "MR"}, {1000, 500, "MR2", "MR"},
        {200, 100, "MR3", "MR"},
    };
}

// Edge values that must survive a save and a load: a negative width, an empty modality, an empty
// name and a non-ASCII name.
QVector<_WW_WL> custom_presets()
{
    return {{400, 40, QString::fromUtf8("Lunge ü"), "CT"}, {-5, 7, "Neg", ""}, {1, 0, "", "MR"}};
}

// Turns a preset list into one string, so QCOMPARE can check a whole list at once and print both
// sides on a mismatch. For example, the first default becomes "{135,10,Brain Soft,CT}".
QString describe(const QVector<_WW_WL>& presets)
{
    QStringList parts;
    for (const _WW_WL& p : presets)
        parts << QString("{%1,%2,%3,%4}").arg(p.ww).arg(p.wl).arg(p.name, p.modality);
    return parts.join(' ');
}

// What the process has before anything runs.
void zero_state()
{
    // Puts every global the settings code touches back to its zero value. Each test then starts
    // from a fresh process's state, whatever an earlier test or data row left behind.
    customer = {};
    patients_folder.clear();
    dbase_file.clear();
    bk_dbase_file.clear();
    max_format = 0;
    print_title = view_footer = print_preview = false;
    print_font = {};
    draw_font = {};
    transparent_back = false;
    measure_unit = 0;
    line_color = line_width = 0;
    auto_fit_on_load = false;
    first_cine_rate = 0;
    white_frame = false;
    ww_wl_presets.clear();
    app_folder.clear();
    temp_folder.clear();
    software_version.clear();
    report_title.clear();
    stored_images_count = 0;
    half_pixel_range = 0;
    ww_wl_low_color = ww_wl_high_color = 0;
    // This also clears the film fields. The defaults must then fill them in again, and the film
    // rows of defaults_data check exactly that.
    global_dicom_var = dicom_var{};
}

// The main window's creation: its two settings, the defaults, then the store.
void start_like_main_window()
{
    // Order matters. The zero state comes first, then the two values the window sets itself, then
    // Init_Default_Settings, because it leaves those two alone, and Load_Settings last. A value
    // the store lacks or cannot read therefore keeps its default.
    zero_state();
    measure_unit = 0;
    transparent_back = true;
    Init_Default_Settings();
    Load_Settings();
}


// A snapshot of every stored global by name. "Draw Font Color" and "Annotation_Color" read the
// same global, so they always hold the same value in the snapshot.
QMap<QString, QVariant> observe_all()
{
    QMap<QString, QVariant> m;
    for (const Entry& e : stored_entries())
        m.insert(e.name, e.get());
    return m;
}

// The ways a test damages one stored value after a save. It is a plain enum, so its values go
// through QTest int columns unchanged.
enum Tamper { Delete, WrongType, SetText, SetInteger };

// Changes one value of the existing key and closes the store, so the next load sees the altered
// file. A failing QVERIFY here records the failure but returns only from this helper, not from the
// calling test.
void tamper(const QString& name, int how, const QVariant& value = {})
{
    RegistryStore reg;
    // Opens without creating. presets passes true where the key must be made, so false assumes an
    // earlier save has already written the key.
    QVERIFY(reg.open_key(kKey, false));
    const int i = index_of(name);
    switch (how) {
    case Delete:
        QVERIFY(reg.delete_value(name));
        break;
    case WrongType:
        QVERIFY(i >= 0);
        // Gives each entry the storage kind it does not expect. Integers and bools get the string
        // "1"; texts and colours get the integer 7, since colours are normally stored as text.
        if (stored_entries()[i].kind == Kind::Integer || stored_entries()[i].kind == Kind::Bool)
            reg.write_string(name, "1");
        else
            reg.write_integer(name, 7);
        break;
    case SetText:
        // Stores a string whatever the entry's kind. This is how colour texts such as "clNavyy" or
        // "$GG" and short patient folders such as "D:" reach the store.
        reg.write_string(name, value.toString());
        break;
    case SetInteger:
        reg.write_integer(name, value.toInt());
        break;
    }
    // The close must succeed, because the caller reads the file's bytes straight after tamper to
    // know what the next load starts from.
    QVERIFY(reg.close());
}

}  // namespace

// Each test function, and each data row of it, runs between init and cleanup. Every one of them
// therefore sees a fresh isolated environment and finds no settings file unless it writes one.
class TestSettings : public QObject {
    Q_OBJECT

private slots:
    // A new environment per row. The settings file path then points into empty folders, which is
    // why defaults can demand that no file exists.
    void init() { env_ = std::make_unique<zv_test::IsolatedEnv>(); }
    void cleanup()
    {
        // Gives owner read, write and search rights back to the settings folder, which
        // readOnlyConfigFolder takes away, before the environment is dropped.
        if (env_ && QFileInfo(settings_folder()).exists())
            QFile::setPermissions(settings_folder(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env_.reset();
    }

    void defaults_data();
    void defaults();
    void defaultPresets();
    void initLeavesTheMainWindowsTwoSettings();
    void tempFolderIsNotCutShort();
    void firstStartWritesEverything();
    void secondStartReadsWithoutWriting();
    void readFailureRule_data();
    void readFailureRule();
    void patientsFolder_data();
    void patientsFolder();
    void shortPatientsFolderIsRepairedOnSave();
    void annotationColourWins();
    void presets_data();
    void presets();
    void truncation_data();
    void truncation();
    void colourText_data();
    void colourText();
    void wholeNumberText_data();
    void wholeNumberText();
    void badColourText_data();
    void badColourText();
    void roundTrip();
    void corruptFile();
    void oneBadValueInTheFile_data();
    void oneBadValueInTheFile();
    void unreadableFile_data();
    void unreadableFile();
    void readOnlyConfigFolder_data();
    void readOnlyConfigFolder();

private:
    // The folder that holds the settings file. The read-only tests make this folder unwritable and
    // list what it contains.
    QString settings_folder() const { return QFileInfo(zv::settings_file_path()).absolutePath(); }
    // The data folder the program is expected to use in this environment. resolve turns "<app>"
    // into it, so the default patients folder is app() + "/patients".
    QString app() const { return env_->data_home() + "/korvantex/zentavue"; }
    // Only strings are rewritten. For example, "<root>/logo.bmp" becomes env_->root() +
    // "/logo.bmp". Numbers, bools and colours pass through unchanged.
    QVariant resolve(QVariant v) const
    {
        if (v.typeId() == QMetaType::QString)
            v = v.toString().replace("<app>", app()).replace("<root>", env_->root());
        return v;
    }
    // Writes every custom value into its global through the entry setters, in entry order, and
    // replaces the presets. It saves nothing; the callers follow it with Save_Settings.
    void set_custom()
    {
        const QVariantMap custom = custom_values();
        for (const Entry& e : stored_entries())
            e.set(resolve(custom.value(e.name)));
        ww_wl_presets = custom_presets();
    }
    std::unique_ptr<zv_test::IsolatedEnv> env_;
};

// One row per stored value, taken from spec_defaults, and then one row per unstored global.
// Expected strings may hold "<app>", which defaults resolves.
void TestSettings::defaults_data()
{
    QTest::addColumn<QString>("global");
    QTest::addColumn<QVariant>("expected");
    const QVariantMap d = spec_defaults();
    for (auto it = d.begin(); it != d.end(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key() << it.value();
    QTest::newRow("dbase_file") << "dbase_file" << QVariant("<app>/patients/dbase.dat");
    QTest::newRow("bk_dbase_file") << "bk_dbase_file" << QVariant("<app>/patients/bk_dbase.dat");
    QTest::newRow("app_folder") << "app_folder" << QVariant("<app>");
    QTest::newRow("software_version") << "software_version" << QVariant("Ver 2008");
    QTest::newRow("report_title") << "report_title" << QVariant("Korvantex Dicom Viewer");
    QTest::newRow("stored_images_count") << "stored_images_count" << QVariant(0);
    QTest::newRow("half_pixel_range") << "half_pixel_range" << QVariant(0);
    QTest::newRow("ww_wl_low_color") << "ww_wl_low_color" << QVariant(rgb_colour(0, 0, 0));
    QTest::newRow("ww_wl_high_color") << "ww_wl_high_color" << QVariant(rgb_colour(255, 255, 255));
    QTest::newRow("print_font.back_color") << "print_font.back_color" << QVariant(0);
    QTest::newRow("film_collation") << "film_collation" << QVariant(0);
    QTest::newRow("film_copies") << "film_copies" << QVariant(1);
    QTest::newRow("film_rows") << "film_rows" << QVariant(5);
    QTest::newRow("film_cols") << "film_cols" << QVariant(3);
    QTest::newRow("film_trim") << "film_trim" << QVariant(-1);
    QTest::newRow("film_min_density") << "film_min_density" << QVariant(-1);
    QTest::newRow("film_max_density") << "film_max_density" << QVariant(-1);
    QTest::newRow("film_priority") << "film_priority" << QVariant("MED");
    QTest::newRow("film_medium_type") << "film_medium_type" << QVariant("BLUE FILM");
    QTest::newRow("film_destination") << "film_destination" << QVariant("MAGAZINE");
    QTest::newRow("film_session_label") << "film_session_label" << QVariant("Korvantex");
    QTest::newRow("film_orientation") << "film_orientation" << QVariant("PORTRAIT");
    QTest::newRow("film_size_id") << "film_size_id" << QVariant("14INX17IN");
    QTest::newRow("film_magnification_type") << "film_magnification_type" << QVariant("CUBIC");
    QTest::newRow("film_smoothing_type") << "film_smoothing_type" << QVariant("");
    QTest::newRow("film_border_density") << "film_border_density" << QVariant("BLACK");
    QTest::newRow("film_empty_image_density") << "film_empty_image_density" << QVariant("BLACK");
}

void TestSettings::defaults()
{
    QFETCH(QString, global);
    QFETCH(QVariant, expected);
    // Film printing may have changed the film fields in an earlier run of the
    // routine; the defaults put them back.
    zero_state();
    // These differ from the defaults of 5 rows and "MED", so a passing row shows the defaults
    // overwrite the film fields rather than leave them as they were.
    global_dicom_var.film_rows = 9;
    global_dicom_var.film_priority = "HIGH";
    // The same two settings start_like_main_window makes, since Init_Default_Settings does not set
    // them.
    measure_unit = 0;
    transparent_back = true;
    Init_Default_Settings();
    // observe covers both maps, so one check serves stored values and unstored globals alike.
    QCOMPARE(observe(global), resolve(expected));
    // The defaults alone write nothing.
    QVERIFY(!QFileInfo::exists(zv::settings_file_path()));
}

// Seeds the presets with the three custom ones first. The result must be exactly the seven
// defaults, which shows the list is replaced, not added to.
void TestSettings::defaultPresets()
{
    zero_state();
    ww_wl_presets = custom_presets();
    Init_Default_Settings();
    QCOMPARE(describe(ww_wl_presets), describe(spec_default_presets()));
}

void TestSettings::initLeavesTheMainWindowsTwoSettings()
{
    zero_state();
    // All three values differ from what the defaults give elsewhere. If they are unchanged
    // afterwards, Init_Default_Settings left them alone.
    measure_unit = 1;
    transparent_back = false;
    draw_font.back_color = rgb_colour(1, 1, 1);
    Init_Default_Settings();
    QCOMPARE(measure_unit, 1);
    QCOMPARE(transparent_back, false);
    QCOMPARE(draw_font.back_color, rgb_colour(1, 1, 1));
}

void TestSettings::tempFolderIsNotCutShort()
{
    // Far beyond the hundred characters a fixed buffer would have held.
    const QString deep = env_->tmp() + "/" + QString(120, 'd') + "/" + QString(60, 'e');
    QVERIFY(QDir().mkpath(deep));
    // The defaults must take the temporary folder from TMPDIR. This path is more than 180
    // characters long.
    qputenv("TMPDIR", QFile::encodeName(deep));
    zero_state();
    Init_Default_Settings();
    // The expected folder is the TMPDIR path plus a per-user folder named with the user id from
    // getuid, ending in a slash. The next check shows the defaults also create it.
    QCOMPARE(temp_folder, deep + QString("/zentavue-%1/").arg(getuid()));
    QVERIFY(QFileInfo(temp_folder).isDir());
}

// With no file, a single load writes all 37 values and the seven presets, each in the kind its
// entry calls for.
void TestSettings::firstStartWritesEverything()
{
    start_like_main_window();
    const QString path = zv::settings_file_path();
    const QJsonObject root = QJsonDocument::fromJson(zv_test::read_bytes(path)).object();
    const QJsonObject key = root.value(kKey).toObject();
    // Thirty-seven members: one per entry, "Annotation_Color" included, and nothing more.
    QCOMPARE(key.size(), 37);

    RegistryStore reg;
    QVERIFY(reg.open_key(kKey, false));
    const QVariantMap d = spec_defaults();
    for (const Entry& e : stored_entries()) {
        const QVariant expected = resolve(d.value(e.name));
        switch (e.kind) {
        case Kind::Text:
            QCOMPARE(reg.read_string(e.name), expected.toString());
            break;
        case Kind::Integer:
            QCOMPARE(reg.read_integer(e.name), expected.toInt());
            break;
        case Kind::Bool:
            // A bool is stored as the integer 1 or 0, not as a JSON true or false.
            QCOMPARE(reg.read_integer(e.name), expected.toBool() ? 1 : 0);
            break;
        case Kind::Colour:
            // The colour entries are written as their texts ("clNavy", "clAqua", "clBlack"), not
            // as numbers.
            QCOMPARE(reg.read_string(e.name), kDefaultColourTexts.value(e.name));
            break;
        }
    }
    QVERIFY(reg.open_key(kPresetsKey, false));
    QCOMPARE(reg.read_integer("WWWL Presets Count"), 7);
    const QVector<_WW_WL> presets = spec_default_presets();
    for (int i = 0; i < 7; ++i) {
        QVERIFY(reg.open_key(kPresetsKey + QString("\\%1").arg(i), false));
        QCOMPARE(reg.read_integer("WW"), presets[i].ww);
        QCOMPARE(reg.read_integer("WL"), presets[i].wl);
        QCOMPARE(reg.read_string("WWWL_Name"), presets[i].name);
        QCOMPARE(reg.read_string("WWWL_Modality"), presets[i].modality);
    }
    // No eighth sub-key exists, and the sub-keys are named by plain decimals, not zero-padded ones
    // such as "07".
    QVERIFY(!reg.key_exists(kPresetsKey + "\\7"));
    QVERIFY(!reg.key_exists(kPresetsKey + "\\07"));
}

// A complete file is only read. The second load gives the same globals, and the file's bytes stay
// exactly as the first start left them.
void TestSettings::secondStartReadsWithoutWriting()
{
    start_like_main_window();
    const QByteArray first = zv_test::read_bytes(zv::settings_file_path());
    const auto after_first = observe_all();
    start_like_main_window();
    QCOMPARE(observe_all(), after_first);
    QCOMPARE(zv_test::read_bytes(zv::settings_file_path()), first);
}

void TestSettings::readFailureRule_data()
{
    QTest::addColumn<QString>("tampered");
    QTest::addColumn<int>("how");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QVariant>("expectTampered");  // when nothing fails

    // Every value, stored with the wrong kind, fails where it is read.
    for (const Entry& e : stored_entries())
        QTest::newRow(qPrintable("wrong type: " + e.name)) << e.name << int(WrongType) << QVariant() << true
                                                           << QVariant();
    QTest::newRow("missing colour: Print Font Color")
        << "Print Font Color" << int(Delete) << QVariant() << true << QVariant();
    QTest::newRow("missing colour: Draw Font Color")
        << "Draw Font Color" << int(Delete) << QVariant() << true << QVariant();
    QTest::newRow("missing integer: Max Format") << "Max Format" << int(Delete) << QVariant() << true << QVariant();
    QTest::newRow("missing integer: DICOM Remote Host - Port")
        << "DICOM Remote Host - Port" << int(Delete) << QVariant() << true << QVariant();
    QTest::newRow("missing boolean: Print Title") << "Print Title" << int(Delete) << QVariant() << true << QVariant();
    QTest::newRow("missing boolean: DICOM Image White Frame")
        << "DICOM Image White Frame" << int(Delete) << QVariant() << true << QVariant();
    QTest::newRow("missing integer: Annotation_BKColor")
        << "Annotation_BKColor" << int(Delete) << QVariant() << true << QVariant();
    // An empty text, a misspelt name and a "$" text with non-hex digits are all colour texts that
    // do not read, so each one fails.
    QTest::newRow("empty colour text") << "Draw Line Color" << int(SetText) << QVariant("") << true << QVariant();
    QTest::newRow("colour name misspelt") << "Print Font Color" << int(SetText) << QVariant("clNavyy") << true
                                          << QVariant();
    QTest::newRow("colour hex not hex") << "Draw Font Color" << int(SetText) << QVariant("$GG") << true
                                        << QVariant();
    // What does not fail: a missing string, and a colour given as a number.
    QTest::newRow("missing string: Customer Logo")
        << "Customer Logo" << int(Delete) << QVariant() << false << QVariant("");
    QTest::newRow("missing string: DICOM Remote Host - IP")
        << "DICOM Remote Host - IP" << int(Delete) << QVariant() << false << QVariant("");
    // Decimal colour text is the packed number. 255 fills the lowest byte, which rgb_colour uses
    // for red, so the result is rgb_colour(255, 0, 0).
    QTest::newRow("decimal colour text") << "Draw Line Color" << int(SetText) << QVariant("255") << false
                                         << QVariant(rgb_colour(255, 0, 0));
    // Hex colour text is the same packed number in hex. 0x00FF0000 sets the third byte, blue,
    // which gives rgb_colour(0, 0, 255).
    QTest::newRow("hex colour text") << "Print Font Color" << int(SetText) << QVariant("$00FF0000") << false
                                     << QVariant(rgb_colour(0, 0, 255));
}

void TestSettings::readFailureRule()
{
    QFETCH(QString, tampered);
    QFETCH(int, how);
    QFETCH(QVariant, value);
    QFETCH(bool, fails);
    QFETCH(QVariant, expectTampered);

    // The first start creates the file. The custom save then puts a value unlike its default into
    // every entry, so the checks below can tell which source each global took.
    start_like_main_window();
    set_custom();
    Save_Settings();
    tamper(tampered, how, value);
    // The file with the damaged value, kept so the test can compare it with the copy the load sets
    // aside, or with the unchanged file.
    const QByteArray before = zv_test::read_bytes(zv::settings_file_path());

    start_like_main_window();

    const QVariantMap defaults = spec_defaults();
    const QVariantMap custom = custom_values();
    // Only the bad value takes its default; every other one, before or after
    // it, is the user's.
    for (int i = 0; i < stored_entries().size(); ++i) {
        const Entry& e = stored_entries()[i];
        // Skipped because its global is checked under "Draw Font Color".
        if (e.name == "Annotation_Color")
            continue;  // its global is the one "Draw Font Color" fills
        QVariant expected = resolve(custom.value(e.name));
        if (e.name == tampered)
            expected = fails ? resolve(defaults.value(e.name)) : expectTampered;
        // "Annotation_Color" is read after "Draw Font Color" into the same
        // global, so a bad "Draw Font Color" still ends with the user's colour.
        if (fails && tampered == "Draw Font Color" && e.name == tampered)
            expected = resolve(custom.value(e.name));
        // The message names the entry and prints what the global holds next to what the test
        // expected.
        QVERIFY2(e.get() == expected, qPrintable(QString("%1: %2, expected %3")
                                                     .arg(e.name, e.get().toString(), expected.toString())));
    }
    // The two database paths are derived from the patients folder after loading, so they follow
    // whatever folder the load settled on.
    QCOMPARE(dbase_file, patients_folder + "/dbase.dat");
    QCOMPARE(bk_dbase_file, patients_folder + "/bk_dbase.dat");
    // The presets come after every value and are still the user's.
    QCOMPARE(describe(ww_wl_presets), describe(custom_presets()));

    const QByteArray after = zv_test::read_bytes(zv::settings_file_path());
    // A read that did not fail writes nothing. The file keeps its bytes, and no ".corrupt" copy
    // appears.
    if (!fails) {
        QCOMPARE(after, before);
        QVERIFY(!QFileInfo::exists(zv::settings_file_path() + ".corrupt"));
        return;
    }
    // The file as the user had it is kept beside the repaired one.
    QCOMPARE(zv_test::read_bytes(zv::settings_file_path() + ".corrupt"), before);
    // The whole key was written again: the bad value is repaired ...
    QVERIFY(after != before);
    RegistryStore reg;
    QVERIFY(reg.open_key(kKey, false));
    // Every tampered name in the data is a stored one, so index_of cannot return -1 here.
    const Entry& e = stored_entries()[index_of(tampered)];
    switch (e.kind) {
    case Kind::Text:
        // Each check reads the repaired value in the kind its entry calls for and compares it with
        // the global.
        QCOMPARE(QVariant(reg.read_string(tampered)), e.get());
        break;
    case Kind::Integer:
        QCOMPARE(QVariant(reg.read_integer(tampered)), e.get());
        break;
    case Kind::Bool:
        QCOMPARE(QVariant(reg.read_bool(tampered)), e.get());
        break;
    case Kind::Colour:
        // The colour in memory, written as colour text: the default, or the
        // user's annotation colour where "Annotation_Color" gave it again.
        QCOMPARE(reg.read_string(tampered), zv::colour_to_text(e.get().toInt()));
        // For the other colours, memory holds the default, so the stored text must be that
        // default's text.
        if (tampered != "Draw Font Color")
            QCOMPARE(reg.read_string(tampered), kDefaultColourTexts.value(tampered));
        break;
    }
    // ... and the next start reads back exactly what this one ended with.
    const auto observed = observe_all();
    // A third start that must neither repair anything nor change a global, which shows the
    // repaired file is sound.
    start_like_main_window();
    QCOMPARE(observe_all(), observed);
    QCOMPARE(zv_test::read_bytes(zv::settings_file_path()), after);
}

void TestSettings::patientsFolder_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    // Stored folders of one or two characters, and the empty one, give way to the default folder;
    // from three characters on, the stored text is kept. "D:" has two characters, "abc" three.
    QTest::newRow("drive letter") << "D:" << "<app>/patients";
    QTest::newRow("empty") << "" << "<app>/patients";
    QTest::newRow("one character") << "/" << "<app>/patients";
    QTest::newRow("three characters") << "abc" << "abc";
    QTest::newRow("absolute folder") << "/srv/patients" << "/srv/patients";
}

void TestSettings::patientsFolder()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    start_like_main_window();
    // Writes the folder as a plain string over the saved default, so the next load sees only that
    // change.
    tamper("Patients Folder", SetText, stored);
    const QByteArray before = zv_test::read_bytes(zv::settings_file_path());
    start_like_main_window();
    const QString want = resolve(expected).toString();
    QCOMPARE(patients_folder, want);
    QCOMPARE(dbase_file, want + "/dbase.dat");
    QCOMPARE(bk_dbase_file, want + "/bk_dbase.dat");
    // A short folder is no failed read: nothing is written.
    QCOMPARE(zv_test::read_bytes(zv::settings_file_path()), before);
}

void TestSettings::shortPatientsFolderIsRepairedOnSave()
{
    start_like_main_window();
    // A two-character folder set in memory. The save replaces it both in the file and in the
    // global itself.
    patients_folder = "D:";
    Save_Settings();
    QCOMPARE(patients_folder, app() + "/patients");
    RegistryStore reg;
    QVERIFY(reg.open_key(kKey, false));
    QCOMPARE(reg.read_string("Patients Folder"), app() + "/patients");
}

void TestSettings::annotationColourWins()
{
    start_like_main_window();
    // "Draw Font Color" says red, but "Annotation_Color" is read later into the same global. The
    // stored integer rgb_colour(1, 2, 3) must therefore win.
    tamper("Draw Font Color", SetText, "clRed");
    tamper("Annotation_Color", SetInteger, rgb_colour(1, 2, 3));
    // The back colour comes only from "Annotation_BKColor", stored as an integer.
    tamper("Annotation_BKColor", SetInteger, rgb_colour(4, 5, 6));
    start_like_main_window();
    QCOMPARE(draw_font.color, rgb_colour(1, 2, 3));
    QCOMPARE(draw_font.back_color, rgb_colour(4, 5, 6));
}

void TestSettings::presets_data()
{
    QTest::addColumn<bool>("hasKey");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("subKeys");
    QTest::addColumn<int>("noWW");     // a sub-key without "WW", or -1
    QTest::addColumn<bool>("seeded");  // one preset of its own in memory before loading, else the defaults
    QTest::addColumn<bool>("fails");

    // With count 3 and sub-keys 0 to 2, all three presets come from the store. With count 9 and
    // sub-keys 0 to 6, the list grows to nine and its last two entries are default-constructed.
    QTest::newRow("count 3, sub-keys 0-2") << true << 3 << QList<int>{0, 1, 2} << -1 << false << false;
    QTest::newRow("count 9, sub-keys 0-6") << true << 9 << QList<int>{0, 1, 2, 3, 4, 5, 6} << -1 << false << false;
    // With sub-key 1 missing, index 1 keeps what memory had: the default preset "Abdomen Soft"
    // with width 530 and level 215.
    QTest::newRow("count 3, sub-key 1 missing") << true << 3 << QList<int>{0, 2} << -1 << false << false;
    QTest::newRow("count 2 over one preset, sub-key 1 missing") << true << 2 << QList<int>{0} << -1 << true << false;
    // A count of 0 or below leaves the list in memory as it is, whether that list is the defaults
    // or the seed. A missing presets key brings back the defaults even over a seed.
    QTest::newRow("count 0") << true << 0 << QList<int>{0, 1} << -1 << false << false;
    QTest::newRow("count 0 over one preset") << true << 0 << QList<int>{0, 1} << -1 << true << false;
    QTest::newRow("count -4") << true << -4 << QList<int>{0} << -1 << false << false;
    QTest::newRow("no WWWL key over one preset") << false << 0 << QList<int>{} << -1 << true << false;
    // A sub-key without "WW" fails the read. Every preset is still read, and index 1 keeps its old
    // width of 530.
    QTest::newRow("sub-key 1 without WW") << true << 3 << QList<int>{0, 1, 2} << 1 << false << true;
    // No count this program writes: taken as a bad value, not as a size.
    QTest::newRow("count 2000000000") << true << 2000000000 << QList<int>{0} << -1 << false << true;
}

void TestSettings::presets()
{
    QFETCH(bool, hasKey);
    QFETCH(int, count);
    QFETCH(QList<int>, subKeys);
    QFETCH(int, noWW);
    QFETCH(bool, seeded);
    QFETCH(bool, fails);

    // The preset stored under sub-key i. For example, stored(2) is width 1002, level 2, name "P2",
    // modality "M2".
    auto stored = [](int i) {
        return _WW_WL{1000 + i, i, QString("P%1").arg(i), QString("M%1").arg(i)};
    };
    // The first start writes the default presets, so the delete below has a key to remove.
    start_like_main_window();
    {
        RegistryStore reg;
        // Removes the presets key together with its sub-keys, so only what this row writes is
        // left.
        QVERIFY(reg.delete_key(kPresetsKey));
        if (hasKey) {
            QVERIFY(reg.open_key(kPresetsKey, true));
            reg.write_integer("WWWL Presets Count", count);
            for (int i : subKeys) {
                QVERIFY(reg.open_key(kPresetsKey + QString("\\%1").arg(i), true));
                const _WW_WL p = stored(i);
                // Leaves out "WW" only in the sub-key the row names, and keeps the other three
                // values there.
                if (i != noWW)
                    reg.write_integer("WW", p.ww);
                reg.write_integer("WL", p.wl);
                reg.write_string("WWWL_Name", p.name);
                reg.write_string("WWWL_Modality", p.modality);
            }
        }
        QVERIFY(reg.close());
    }
    const QByteArray before = zv_test::read_bytes(zv::settings_file_path());

    // Repeats start_like_main_window step by step, so the seed can be put in between
    // Init_Default_Settings and Load_Settings.
    zero_state();
    measure_unit = 0;
    transparent_back = true;
    Init_Default_Settings();
    const QVector<_WW_WL> seed = {{1, 2, "Seed", "OT"}};
    if (seeded)
        ww_wl_presets = seed;
    Load_Settings();

    // What the loading rules give, worked out from the rows' inputs.
    QVector<_WW_WL> expected = seeded ? seed : spec_default_presets();
    if (!hasKey) {
        expected = spec_default_presets();
    } else if (count > 0 && !fails) {
        expected.resize(count);
        for (int i : subKeys)
            if (i < count)
                expected[i] = stored(i);
    } else if (fails && noWW >= 0) {
        // Every preset is read; only the missing width keeps what it had.
        expected.resize(count);
        for (int i : subKeys) {
            const int kept_ww = expected[i].ww;
            expected[i] = stored(i);
            if (i == noWW)
                expected[i].ww = kept_ww;
        }
    }
    QCOMPARE(describe(ww_wl_presets), describe(expected));

    const QByteArray after = zv_test::read_bytes(zv::settings_file_path());
    // The file changes exactly when the load failed, because a failed load writes the key again.
    QCOMPARE(after != before, fails);

    // The next save writes what is in memory, sub-key by sub-key.
    Save_Settings();
    RegistryStore reg;
    QVERIFY(reg.open_key(kPresetsKey, false));
    // The saved count is the size of the list in memory, not the count the row stored.
    QCOMPARE(reg.read_integer("WWWL Presets Count"), int(expected.size()));
    for (int i = 0; i < expected.size(); ++i) {
        QVERIFY(reg.open_key(kPresetsKey + QString("\\%1").arg(i), false));
        QCOMPARE(reg.read_integer("WW"), expected[i].ww);
        QCOMPARE(reg.read_string("WWWL_Name"), expected[i].name);
    }
    // No sub-key is left past the list. For "count 0 over one preset", sub-key 1 existed before
    // the save and must be gone after it.
    QVERIFY(!reg.key_exists(kPresetsKey + QString("\\%1").arg(expected.size())));
}

void TestSettings::truncation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("expected");
    // The stored integer is narrowed to the global's type. 261 becomes 5, -1 becomes 255, 65640
    // becomes 104 and 270 becomes 14. Several of these land on the default, so the rows giving 255
    // and 11112 are the ones that tell narrowing from a fall-back to the default.
    QTest::newRow("first cine rate 261") << "First Cines Loading Fram Rate" << 261 << 5;
    QTest::newRow("first cine rate -1") << "First Cines Loading Fram Rate" << -1 << 255;
    QTest::newRow("local port 65640") << "DICOM Local Host - Port" << 65640 << 104;
    QTest::newRow("remote port 65536 + 11112") << "DICOM Remote Host - Port" << 65536 + 11112 << 11112;
    QTest::newRow("print font size 270") << "Print Font Size" << 270 << 14;
    QTest::newRow("draw font size 511") << "Draw Font Size" << 511 << 255;
    QTest::newRow("max format 3 stays") << "Max Format" << 3 << 3;
}

void TestSettings::truncation()
{
    QFETCH(QString, name);
    QFETCH(int, stored);
    QFETCH(int, expected);
    start_like_main_window();
    // Stores the integer over the freshly written defaults, so only this value differs on the next
    // load.
    tamper(name, SetInteger, stored);
    start_like_main_window();
    QCOMPARE(observe(name).toInt(), expected);
}

void TestSettings::colourText_data()
{
    QTest::addColumn<int>("colour");
    QTest::addColumn<QString>("text");
    // Named colours come out as their names. Other RGB values come out as "$00" followed by blue,
    // green and red in hex: rgb_colour(0xAB, 0xCD, 0xEF) becomes "$00EFCDAB".
    QTest::newRow("navy") << rgb_colour(0, 0, 128) << "clNavy";
    QTest::newRow("aqua") << rgb_colour(0, 255, 255) << "clAqua";
    QTest::newRow("black") << 0 << "clBlack";
    QTest::newRow("white") << rgb_colour(255, 255, 255) << "clWhite";
    QTest::newRow("maroon") << rgb_colour(128, 0, 0) << "clMaroon";
    QTest::newRow("money green") << rgb_colour(192, 220, 192) << "clMoneyGreen";
    QTest::newRow("sky blue") << rgb_colour(166, 202, 240) << "clSkyBlue";
    QTest::newRow("cream") << rgb_colour(255, 251, 240) << "clCream";
    QTest::newRow("medium grey") << rgb_colour(160, 160, 164) << "clMedGray";
    QTest::newRow("RGB 1, 2, 3") << rgb_colour(1, 2, 3) << "$00030201";
    QTest::newRow("RGB 171, 205, 239") << rgb_colour(0xAB, 0xCD, 0xEF) << "$00EFCDAB";
    // Values with the top byte set have names only for the indexes listed here. 0xFF000019 has no
    // name, so it is written in hex.
    QTest::newRow("scroll bar") << int(0xFF000000u) << "clScrollBar";
    QTest::newRow("window text") << int(0xFF000008u) << "clWindowText";
    QTest::newRow("button face") << int(0xFF00000Fu) << "clBtnFace";
    QTest::newRow("info background") << int(0xFF000018u) << "clInfoBk";
    QTest::newRow("none") << 0x1FFFFFFF << "clNone";
    QTest::newRow("default") << 0x20000000 << "clDefault";
    QTest::newRow("system index 0x19") << int(0xFF000019u) << "$FF000019";
    QTest::newRow("all bits") << -1 << "$FFFFFFFF";
}

void TestSettings::colourText()
{
    QFETCH(int, colour);
    QFETCH(QString, text);
    QCOMPARE(zv::colour_to_text(colour), text);
    // Each row must work both ways: colour to text, and the same text back to the same colour.
    QCOMPARE(zv::text_to_colour(text), std::optional<int32_t>(colour));
}

void TestSettings::wholeNumberText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<int32_t>>("expected");
    const std::optional<int32_t> none;
    // str_to_int takes leading blanks and a sign. It rejects a trailing blank, a fraction, an
    // empty or blank text, and anything outside the 32-bit signed range.
    QTest::newRow("plain") << "104" << std::optional<int32_t>(104);
    QTest::newRow("blanks before, a sign") << "  +105" << std::optional<int32_t>(105);
    // The exact ends of the range read; one past either end does not.
    QTest::newRow("smallest") << "-2147483648" << std::optional<int32_t>(std::numeric_limits<int32_t>::min());
    QTest::newRow("largest") << "2147483647" << std::optional<int32_t>(std::numeric_limits<int32_t>::max());
    QTest::newRow("just over") << "2147483648" << none;
    QTest::newRow("just under") << "-2147483649" << none;
    QTest::newRow("twenty digits") << "99999999999999999999" << none;
    QTest::newRow("blank after") << "12 " << none;
    QTest::newRow("fraction") << "1.5" << none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("blank") << " " << none;
    QTest::newRow("sign alone") << "-" << none;
}

void TestSettings::wholeNumberText()
{
    QFETCH(QString, text);
    QFETCH(std::optional<int32_t>, expected);
    QCOMPARE(zv::str_to_int(text), expected);
}

void TestSettings::badColourText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<int32_t>>("expected");
    const std::optional<int32_t> none;
    // Other spellings that read.
    QTest::newRow("decimal") << "16711680" << std::optional<int32_t>(rgb_colour(0, 0, 255));
    QTest::newRow("negative decimal") << "-16777201" << std::optional<int32_t>(int32_t(0xFF00000Fu));
    // Short hex reads too: "$ff" is 255, that is, red. Names match whatever their case.
    QTest::newRow("short hex") << "$ff" << std::optional<int32_t>(255);
    QTest::newRow("name in other case") << "CLNAVY" << std::optional<int32_t>(rgb_colour(0, 0, 128));
    // And what does not.
    QTest::newRow("empty") << "" << none;
    QTest::newRow("blank") << " " << none;
    // Unlike str_to_int, colour text takes no leading blank, and a name with a trailing blank is
    // unknown.
    QTest::newRow("decimal after a blank") << " 12" << none;
    QTest::newRow("name with a blank") << "clNavy " << none;
    QTest::newRow("unknown name") << "clNavyy" << none;
    QTest::newRow("dollar alone") << "$" << none;
    // Hex wider than 32 bits and decimals beyond the signed 32-bit range do not read; "0x" is not
    // a hex prefix here.
    QTest::newRow("hex over 32 bits") << "$100000000" << none;
    QTest::newRow("not hex") << "$12G4" << none;
    QTest::newRow("C hex prefix") << "0x10" << none;
    QTest::newRow("decimal with letters") << "12abc" << none;
    QTest::newRow("decimal over 32 bits") << "4294967296" << none;
    QTest::newRow("decimal just over") << "2147483648" << none;
    QTest::newRow("sign alone") << "-" << none;
    QTest::newRow("fraction") << "1.5" << none;
}

void TestSettings::badColourText()
{
    QFETCH(QString, text);
    QFETCH(std::optional<int32_t>, expected);
    QCOMPARE(zv::text_to_colour(text), expected);
}

// Custom values go through a save and two loads. The globals and presets come back unchanged, and
// the second load writes nothing.
void TestSettings::roundTrip()
{
    start_like_main_window();
    set_custom();
    const auto saved = observe_all();
    Save_Settings();
    const QByteArray written = zv_test::read_bytes(zv::settings_file_path());

    start_like_main_window();
    QCOMPARE(observe_all(), saved);
    QCOMPARE(describe(ww_wl_presets), describe(custom_presets()));
    QCOMPARE(zv_test::read_bytes(zv::settings_file_path()), written);

    // The colours go as the library's texts.
    RegistryStore reg;
    QVERIFY(reg.open_key(kKey, false));
    // rgb_colour(1, 2, 3) has no name, so it goes as hex; the button-face value and red go as
    // names.
    QCOMPARE(reg.read_string("Print Font Color"), QString("$00030201"));
    QCOMPARE(reg.read_string("Draw Font Color"), QString("clBtnFace"));
    // "Annotation_Color" is stored as an integer, unlike the colour texts.
    QCOMPARE(reg.read_integer("Annotation_Color"), kBtnFace);
    QCOMPARE(reg.read_string("Draw Line Color"), QString("clRed"));
}

void TestSettings::corruptFile()
{
    const QString path = zv::settings_file_path();
    // A JSON text that is never closed. The backslashes are doubled as JSON needs. The file as a
    // whole cannot be parsed, so its "Mine" must not reach the globals.
    const QByteArray garbage = "{\"\\\\Software\\\\KORVANTEX\": {\"Customer Name\": \"Mine\"";
    QVERIFY(zv_test::write_bytes(path, garbage));
    start_like_main_window();

    // Every global keeps its default, and the presets are the seven defaults.
    const QVariantMap d = spec_defaults();
    for (const Entry& e : stored_entries())
        QCOMPARE(e.get(), resolve(d.value(e.name)));
    QCOMPARE(describe(ww_wl_presets), describe(spec_default_presets()));
    // The user's file is kept; a sound one with the defaults takes its place.
    QCOMPARE(zv_test::read_bytes(path + ".corrupt"), garbage);
    RegistryStore reg;
    // The file in place now parses, and it holds the defaults and the seven presets.
    QCOMPARE(reg.file_state(), RegistryStore::FileState::Ok);
    QVERIFY(reg.open_key(kKey, false));
    QCOMPARE(reg.read_string("Customer Name"), QString("Korvantex"));
    QVERIFY(reg.open_key(kPresetsKey, false));
    QCOMPARE(reg.read_integer("WWWL Presets Count"), 7);
}

void TestSettings::oneBadValueInTheFile_data()
{
    QTest::addColumn<QByteArray>("good");
    QTest::addColumn<QByteArray>("bad");
    QTest::addColumn<QString>("broken");  // the value that takes its default
    QTest::newRow("a string where a number belongs")
        << QByteArray("\"Max Format\": 6") << QByteArray("\"Max Format\": \"6\"") << "Max Format";
    QTest::newRow("a value name broken by a NUL byte")
        << QByteArray("\"Print Font Size\"") << QByteArray("\"Print\\u0000Font Size\"") << "Print Font Size";
    QTest::newRow("a number too large for its kind")
        << QByteArray("\"Draw Line Width\": 3") << QByteArray("\"Draw Line Width\": 1e300") << "Draw Line Width";
}

// One bad value in a file edited by hand: the user's other values and presets
// survive, and the file as it was is kept beside the repaired one.
void TestSettings::oneBadValueInTheFile()
{
    QFETCH(QByteArray, good);
    QFETCH(QByteArray, bad);
    QFETCH(QString, broken);
    start_like_main_window();
    set_custom();
    // Pins the two values the good patterns quote. Custom "Draw Line Width" is 4, so without this
    // the pattern with 3 would not be found.
    max_format = 6;
    line_width = 3;
    Save_Settings();
    const QString path = zv::settings_file_path();
    QByteArray text = zv_test::read_bytes(path);
    // The pattern must appear exactly once, so the swap damages one value and no other.
    QCOMPARE(text.count(good), 1);
    text.replace(good, bad);
    QVERIFY(zv_test::write_bytes(path, text));

    start_like_main_window();
    QVariantMap expected = custom_values();
    expected["Max Format"] = 6;
    expected["Draw Line Width"] = 3;
    // Only the broken value takes its default; the rest stay as the user saved them.
    expected[broken] = spec_defaults().value(broken);
    for (const Entry& e : stored_entries()) {
        if (e.name == "Annotation_Color")
            continue;
        QVERIFY2(e.get() == resolve(expected.value(e.name)),
                 qPrintable(e.name + ": " + e.get().toString()));
    }
    QCOMPARE(describe(ww_wl_presets), describe(custom_presets()));
    // The ".corrupt" copy is the hand-edited file, byte for byte.
    QCOMPARE(zv_test::read_bytes(path + ".corrupt"), text);
    // The repaired file reads back without another repair.
    const QByteArray repaired = zv_test::read_bytes(path);
    start_like_main_window();
    QCOMPARE(zv_test::read_bytes(path), repaired);
    // No second copy is made, which shows the next load finds nothing to repair.
    QVERIFY(!QFileInfo::exists(path + ".corrupt.1"));
}

void TestSettings::unreadableFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a folder in its place") << "folder";
    QTest::newRow("no read permission") << "chmod";
}

void TestSettings::unreadableFile()
{
    QFETCH(QString, how);
    const QString path = zv::settings_file_path();
    if (how == "folder") {
        // A folder at the file's own path: the key exists, but the file cannot be read as a file.
        QVERIFY(QDir().mkpath(path));
    } else {
        // The superuser can read a file whatever its permissions, so the row could not fail the
        // read.
        if (geteuid() == 0)
            QSKIP("file permissions do not bind the superuser");
        start_like_main_window();
        set_custom();
        Save_Settings();
        // Write permission only: the file exists but cannot be read.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    }
    // The key is there but cannot be opened: the defaults stay, nothing is written.
    start_like_main_window();
    const QVariantMap d = spec_defaults();
    // Every global keeps its default, since nothing could be read.
    for (const Entry& e : stored_entries())
        QCOMPARE(e.get(), resolve(d.value(e.name)));
    set_custom();
    Save_Settings();  // the save at close fails quietly as well
    if (how == "folder") {
        QVERIFY(QFileInfo(path).isDir());
    } else {
        // Gives back read permission so a fresh load can show what the file holds after the failed
        // save.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        start_like_main_window();
        QCOMPARE(observe_all().value("Max Format"), QVariant(6));  // the file from before, untouched
    }
    // The folder holds only the settings file, or the folder at its path. No ".corrupt" copy and
    // no other file has appeared.
    QCOMPARE(QDir(settings_folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"Settings.json"});
}

void TestSettings::readOnlyConfigFolder_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a file where the folder should be") << "file";
    QTest::newRow("read-only folder, no settings yet") << "chmod-empty";
    QTest::newRow("read-only folder with settings") << "chmod-custom";
}

void TestSettings::readOnlyConfigFolder()
{
    QFETCH(QString, how);
    const QString path = zv::settings_file_path();
    // A plain file at a folder path under the config home, so the settings folder below it cannot
    // be made.
    const QString blocker = env_->config_home() + "/KORVANTEX";
    if (how == "file") {
        QVERIFY(zv_test::write_bytes(blocker, "not a folder"));
    } else {
        if (geteuid() == 0)
            QSKIP("file permissions do not bind the superuser");
        QVERIFY(QDir().mkpath(settings_folder()));
        if (how == "chmod-custom") {
            start_like_main_window();
            set_custom();
            Save_Settings();
            tamper("Print Font Color", Delete);  // makes the load try to write
        }
        // Read and search only: files inside can be read, but none can be created, renamed or
        // removed.
        QVERIFY(QFile::setPermissions(settings_folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    const QByteArray before = zv_test::read_bytes(path);

    start_like_main_window();
    if (how == "chmod-custom") {
        // Readable: the values up to the bad one come from the file.
        QCOMPARE(max_format, 6);
        // The deleted value falls back to its default, navy, and the load's attempt to write a
        // repair must not fail the start.
        QCOMPARE(print_font.color, rgb_colour(0, 0, 128));
    } else {
        // With nothing to read, the defaults stay: format 2 and the seven default presets.
        QCOMPARE(max_format, 2);
        QCOMPARE(describe(ww_wl_presets), describe(spec_default_presets()));
    }
    // The save at close must fail without touching anything that is already there.
    Save_Settings();

    if (how == "file") {
        QCOMPARE(zv_test::read_bytes(blocker), QByteArray("not a folder"));
    } else {
        // The settings file keeps its bytes. With no settings yet, the folder stays empty;
        // otherwise it holds only the settings file.
        QCOMPARE(zv_test::read_bytes(path), before);
        const QStringList expected = how == "chmod-custom" ? QStringList{"Settings.json"} : QStringList{};
        QCOMPARE(QDir(settings_folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 expected);
    }
}

// Builds main(): it creates the application object and runs every private slot, each data row
// between init and cleanup.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
