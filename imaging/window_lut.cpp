#include "imaging/window_lut.h"

#include <algorithm>
#include <cmath>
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

// The first index above x, held within [begin, end]: x may be any number,
// far beyond the table or not a number at all (taken as below it).
int64_t first_index_above(double x, int64_t begin, int64_t end)
{
    if (!(x >= double(begin)))
        return begin;
    if (x >= double(end))
        return end;
    return std::clamp(int64_t(std::floor(x)) + 1, begin, end);
}

// The upper end of a ramp: a ramp that would end below its start is a threshold.
double ramp_top(const WindowRamp& r) { return std::max(r.from, r.to); }

// Writes the entries begin..end-1 (inside the table) of the window ramp.
void write_window_ramp(LevelTable& table, const WindowRamp& r, int64_t begin, int64_t end)
{
    const double top = ramp_top(r);
    const int64_t ramp_begin = first_index_above(r.from, begin, end);
    const int64_t high_begin = first_index_above(top, ramp_begin, end);
    std::fill(table.begin() + begin, table.begin() + ramp_begin, r.low);
    std::fill(table.begin() + high_begin, table.begin() + end, r.high);
    if (ramp_begin == high_begin)
        return;
    const double span = top - r.from;
    const double v0[3] = {double(qRed(r.low)), double(qGreen(r.low)), double(qBlue(r.low))};
    const double rise[3] = {qRed(r.high) - v0[0], qGreen(r.high) - v0[1], qBlue(r.high) - v0[2]};
    auto channel = [](double v) { return std::clamp(int(std::floor(v + 0.5)), 0, 255); };
    for (int64_t i = ramp_begin; i < high_begin; ++i) {
        const double t = (double(i) - r.from) / span;
        table[size_t(i)] =
            qRgb(channel(v0[0] + rise[0] * t), channel(v0[1] + rise[1] * t), channel(v0[2] + rise[2] * t));
    }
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

void fill_window_ramp(LevelTable& table, const WindowRamp& ramp)
{
    write_window_ramp(table, ramp, 0, int64_t(table.size()));
}

void refill_window_ramp(LevelTable& table, const WindowRamp& was, const WindowRamp& now)
{
    if (was == now)
        return;
    const int64_t n = int64_t(table.size());
    if (was.low != now.low || was.high != now.high) {
        write_window_ramp(table, now, 0, n);
        return;
    }
    // At or below the lower of the two starts both ramps show low, above the
    // higher of their tops both show high: only the entries between can differ.
    const int64_t from = first_index_above(std::min(was.from, now.from), 0, n);
    const int64_t to = first_index_above(std::max(ramp_top(was), ramp_top(now)), from, n);
    write_window_ramp(table, now, from, to);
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
