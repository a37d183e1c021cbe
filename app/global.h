#pragma once
// Unit "global": the viewer's settings and the working globals that several
// subsystems share. Settings live in memory while the program runs and are
// written to the registry store when the main window closes.
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <optional>

struct _customer {
    QString name;
    QString header;
    QString footer;
    QString logo;  // path of a bitmap file
};

struct _print_font {
    QString name;
    int32_t color = 0;       // 0x00BBGGRR, or a system-colour value
    int32_t back_color = 0;
    uint8_t size = 0;
    bool bold = false;
    bool italic = false;
};

struct _WW_WL {
    int32_t ww = 0;
    int32_t wl = 0;
    QString name;
    QString modality;
};

// One measurement or annotation on one viewport. Points and the text position
// are bitmap coordinates of the viewport's current picture, so zooming and
// panning never change them; flips and rotations transform them.
struct TDrawing_Objects {
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    int32_t x3 = -1000;  // -1000: third point not placed
    int32_t y3 = -1000;
    uint8_t selected = 0;
    int32_t handle = 0;  // part found by the last hit test: 0 none, 1..3 a point, 4 the text box
    uint8_t moving = 0;  // grabbed by a press rather than created by it
    uint8_t second_stage = 0;  // an angle whose third point follows the pointer
    QString text;
    QString suffix;
    int32_t kind = 0;  // the tool mode that created it
    int32_t text_x = 0;
    int32_t text_y = 0;
    int32_t back_color = -1;  // -1: transparent
    int32_t font_color = 0;
    std::optional<QStringList> lines;  // the lines of a text annotation only
};

extern _customer customer;
extern QString patients_folder;
extern QString dbase_file;
extern QString bk_dbase_file;
extern int32_t max_format;
extern bool print_title;
extern bool view_footer;
extern bool print_preview;
extern _print_font print_font;
extern _print_font draw_font;
extern bool transparent_back;
extern int32_t measure_unit;
extern int32_t line_color;
extern int32_t line_width;
extern bool auto_fit_on_load;
extern uint8_t first_cine_rate;
extern bool white_frame;
extern QVector<_WW_WL> ww_wl_presets;
extern QString app_folder;   // fixed data folder
extern QString temp_folder;  // private temporary folder, with a trailing "/"
extern QString software_version;
extern QString report_title;
extern uint8_t stored_images_count;
extern int32_t half_pixel_range;
extern int32_t ww_wl_low_color;
extern int32_t ww_wl_high_color;

void Init_Default_Settings();
void Load_Settings();
void Save_Settings();
