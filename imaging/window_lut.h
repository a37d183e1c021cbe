#pragma once
// The level table of a grey picture: one display colour for each level index.
//
// A level index is a grey sample seen as an unsigned number over its bits
// stored (sample_range.h): the sample itself for unsigned pictures, the sample
// plus half the value range for signed ones. So a signed 12-bit picture has
// indexes 0..4095 with the sample 0 at 2048, and window and level computed on
// samples only needs that shift before it is applied.
#include "imaging/bitmap.h"
#include "imaging/sample_range.h"

#include <QRgb>
#include <vector>

namespace zv {

using LevelTable = std::vector<QRgb>;

// Fills the whole table: indexes up to lo get low, indexes from hi up get
// high, indexes in between a straight ramp (channels rounded). lo and hi may
// lie anywhere, far outside the table too: the ramp keeps the slope the two
// ends give it and only the indexes inside the table are written. lo > hi is
// not swapped here.
void fill_level_ramp(LevelTable& table, QRgb low, QRgb high, int lo, int hi);

// The arguments of one fill_level_ramp.
struct LevelRamp {
    QRgb low = 0;
    QRgb high = 0;
    int lo = 0;
    int hi = 0;
    bool operator==(const LevelRamp&) const = default;
};

// A table that holds exactly the ramp `was` made to hold the ramp `now`, the
// same as fill_level_ramp with now's arguments. A window drag moves the ends a
// little each step: only the entries between the two ramps' ends are written,
// not the whole table (65536 entries for 16-bit samples).
void refill_level_ramp(LevelTable& table, const LevelRamp& was, const LevelRamp& now);

// A table of 2 to the power table_bits entries (1..16) filled with the ramp
// between the level indexes lo and hi, given in either order.
LevelTable level_ramp_table(int table_bits, int lo, int hi, QRgb low, QRgb high);

// A ramp whose ends may fall between two level indexes, as a window maps
// them: indexes at or below `from` get low, indexes above `to` get high, and
// an index i between them low + (high - low) x (i - from) / (to - from), each
// channel rounded to the nearest value. from == to (or to below from) is a
// threshold: at or below `from` low, above it high. The ends may lie far
// outside the table; only the indexes inside it are written.
struct WindowRamp {
    QRgb low = 0;
    QRgb high = 0;
    double from = 0.0;
    double to = 0.0;
    bool operator==(const WindowRamp&) const = default;
};
void fill_window_ramp(LevelTable& table, const WindowRamp& ramp);
// A table that holds exactly the ramp `was` made to hold `now`, as
// fill_window_ramp would: only the entries the two ramps can differ in are
// written, so a window drag does not rewrite 65536 entries a step.
void refill_window_ramp(LevelTable& table, const WindowRamp& was, const WindowRamp& now);


// The first table index that shows middle grey (128 or lighter on a table
// that rises from dark to light, 127 or darker on one that falls): for a
// window ramp, the window's centre. -1 for an empty table or one that never
// reaches middle grey.
int level_table_middle(const LevelTable& table);

// True when every entry is a grey (red = green = blue), so the display can stay 8-bit.
bool level_table_is_grey(const LevelTable& table);

}  // namespace zv
