#pragma once
// The records of unit "global" that the viewer's plain logic reads and
// writes (drawing objects, print fonts, window presets, the customer block),
// apart from the settings themselves, so that the core library's headers
// need nothing of the application's folder. app/global.h includes this.
#include <QString>
#include <QStringList>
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
