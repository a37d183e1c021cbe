#pragma once
// Unit "global": the viewer's settings and the working globals that several
// subsystems share. Settings live in memory while the program runs and are
// written to the registry store when the main window closes.
#include "records/global_records.h"

#include <QString>
#include <QVector>
#include <cstdint>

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
