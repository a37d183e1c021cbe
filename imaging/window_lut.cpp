#include "imaging/window_lut.h"

#include <algorithm>
#include <cstdint>

namespace zv {

namespace {

// Writes the entries from..to-1 (inside the table) of the ramp
// fill_level_ramp describes; the others are left as they are.
void write_ramp(LevelTable& table, QRgb low, QRgb high, int64_t lo, int64_t hi, int64_t from, int64_t to)
{
    // Up to lo: the start colour; from hi on: the end colour.
    const int64_t low_end = std::clamp<int64_t>(lo, from - 1, to - 1);  // last index written that gets low
    std::fill(table.begin() + from, table.begin() + (low_end + 1), low);
    const int64_t high_start = std::clamp<int64_t>(std::max(hi, lo + 1), low_end + 1, to);
    std::fill(table.begin() + high_start, table.begin() + to, high);
    if (hi - lo < 2)
        return;
    // Each channel is (v0 x (hi - i) + v1 x (i - lo) + span / 2) / span, kept as a
    // quotient and remainder that move by v1 - v0 per index: exact, no division.
    const int64_t span = hi - lo;
    const int64_t first = low_end + 1;
    struct Channel {
        int64_t q, r, d;
    } ch[3];
    const int v0[3] = {qRed(low), qGreen(low), qBlue(low)};
    const int v1[3] = {qRed(high), qGreen(high), qBlue(high)};
    for (int k = 0; k < 3; ++k) {
        const int64_t num = v0[k] * (hi - first) + v1[k] * (first - lo) + span / 2;
        ch[k] = {num / span, num % span, v1[k] - v0[k]};
    }
    for (int64_t i = first; i < high_start; ++i) {
        table[size_t(i)] = qRgb(int(ch[0].q), int(ch[1].q), int(ch[2].q));
        for (auto& c : ch) {
            c.r += c.d;
            while (c.r >= span) {
                c.r -= span;
                ++c.q;
            }
            while (c.r < 0) {
                c.r += span;
                --c.q;
            }
        }
    }
}

// The first index from which both ramps show their end colour.
int64_t high_from(const LevelRamp& a, const LevelRamp& b)
{
    return std::max({int64_t(a.hi), int64_t(a.lo) + 1, int64_t(b.hi), int64_t(b.lo) + 1});
}

}  // namespace

void fill_level_ramp(LevelTable& table, QRgb low, QRgb high, int lo, int hi)
{
    // The ends may lie far outside the table (a window wider than the sample
    // range, or beside it): the arithmetic is 64-bit and only the indexes
    // inside the table are written.
    write_ramp(table, low, high, lo, hi, 0, int64_t(table.size()));
}

void refill_level_ramp(LevelTable& table, const LevelRamp& was, const LevelRamp& now)
{
    if (was == now)
        return;
    const int64_t n = int64_t(table.size());
    if (was.low != now.low || was.high != now.high) {
        write_ramp(table, now.low, now.high, now.lo, now.hi, 0, n);
        return;
    }
    // Up to the lower of the two low ends both ramps show the start colour,
    // from the higher of their high ends both show the end colour: only the
    // entries between can differ.
    const int64_t from = std::clamp<int64_t>(int64_t(std::min(was.lo, now.lo)) + 1, 0, n);
    const int64_t to = std::clamp<int64_t>(high_from(was, now), 0, n);
    if (from < to)
        write_ramp(table, now.low, now.high, now.lo, now.hi, from, to);
}

LevelTable level_ramp_table(int table_bits, int lo, int hi, QRgb low, QRgb high)
{
    LevelTable table(size_t(1) << std::clamp(table_bits, 1, 16));
    if (lo > hi)
        std::swap(lo, hi);
    fill_level_ramp(table, low, high, lo, hi);
    return table;
}

int level_table_middle(const LevelTable& table)
{
    if (table.empty())
        return -1;
    const bool rising = qGray(table.front()) <= qGray(table.back());
    for (size_t i = 0; i < table.size(); ++i) {
        const int g = qGray(table[i]);
        if (rising ? g >= 128 : g <= 127)
            return int(i);
    }
    return -1;
}

bool level_table_is_grey(const LevelTable& table)
{
    return std::all_of(table.begin(), table.end(), [](QRgb c) {
        return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
    });
}

}  // namespace zv
