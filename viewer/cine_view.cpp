/*
 * Implements the cine panel's rules as stateless free functions: labels count frames from 1 like
 * the slider, frame steps stop at either end instead of wrapping, and the View as Cine toggle
 * returns the flags the panel then applies.
 */
#include "viewer/cine_view.h"

namespace zv {

QString frame_number_text(int frame)
{
    return QString::number(slider_position_of_frame(frame));
}

QString frame_count_text(int count)
{
    return QStringLiteral("/") + QString::number(count);
}

std::optional<int> next_cine_frame(int p, int count)
{
    // With 5 frames, p 3 gives 4 and p 4 gives none; a count of 0 gives none for every p of 0 or
    // more.
    if (p < count - 1)
        return p + 1;
    return std::nullopt;
}

std::optional<int> previous_cine_frame(int p)
{
    if (p - 1 >= 0)
        return p - 1;
    return std::nullopt;
}

QString cine_speed_text(double fps, const QLocale& locale)
{
    QLocale plain = locale;
    // The option is set on a copy, so the caller's locale keeps its own options; 1234.5 reads
    // 1234.50 with no group separator.
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    return plain.toString(fps, 'f', 2);
}

bool cine_plays(const CinePlayFacts& v)
{
    return v.shown && v.has_source && v.running && v.endless;
}

bool any_cine_playing(const std::array<CinePlayFacts, 4>& viewports)
{
    for (const CinePlayFacts& v : viewports)
        if (cine_plays(v))
            return true;
    return false;
}

CineViewToggle toggle_cine_view(bool cine_view, bool strip_empty)
{
    CineViewToggle t;
    t.cine_view = !cine_view;
    if (t.cine_view && strip_empty) {
        t.cine_view = false;
        return t;
    }
    t.start = t.cine_view;
    t.end = !t.cine_view;
    t.browsing = true;
    return t;
}

}  // namespace zv
