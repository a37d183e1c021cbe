// The arithmetic of browsing.
#include "viewer/browse_steps.h"

#include "catalogue/thumbnail_map.h"

#include <cstdlib>

namespace zv {
std::optional<int32_t> image_step_target(int32_t image_index, int32_t step, int direction, int32_t image_count)
{
    // 64 bits: an index and a step near the int32 ends must not wrap around.
    const int64_t target = int64_t(image_index) + (direction < 0 ? -int64_t(step) : int64_t(step));
    // Example: index 2, step 5 backward gives -3 and is refused; forward in 8 images it gives 7,
    // but in 7 images it is refused rather than clamped to 6.
    if (target < 0 || target >= int64_t(image_count))
        return std::nullopt;
    return int32_t(target);
}

std::optional<int32_t> study_step_target(const Array_Patient_Record& records, int32_t patient, int32_t study,
                                         int direction)
{
    const _Patient_Record* p = zv::catalogue_patient(records, patient);
    if (!p)
        return std::nullopt;
    // Any negative direction steps back one study; everything else, 0 included, steps forward.
    const int64_t target = int64_t(study) + (direction < 0 ? -1 : 1);
    if (target < 0 || target >= p->studies.size())
        return std::nullopt;
    return int32_t(target);
}

std::optional<int32_t> series_step_target(const Array_Patient_Record& records, int32_t patient, int32_t study,
                                          int32_t series, int direction)
{
    const _Study_Record* s = zv::catalogue_study(records, patient, study);
    if (!s)
        return std::nullopt;
    const int64_t target = int64_t(series) + (direction < 0 ? -1 : 1);
    if (target < 0 || target >= s->series.size())
        return std::nullopt;
    return int32_t(target);
}

std::optional<BrowseActionStates> browse_actions_for(const Array_Patient_Record& records, int32_t patient,
                                                     int32_t study, int32_t active_series)
{
    const _Patient_Record* p = zv::catalogue_patient(records, patient);
    const _Study_Record* s = zv::catalogue_study(records, patient, study);
    if (!p || !s)
        return std::nullopt;
    zv::BrowseActionStates states;
    states.next_study = study != p->studies.size() - 1;
    states.previous_study = study != 0;
    states.next_series = active_series != s->series.size() - 1;
    states.previous_series = active_series != 0;
    return states;
}

int wheel_step_direction(int delta)
{
    // Example: delta 60 gives 0, 120 gives -1 and -360 gives +1: only the sign sets the step, so
    // several notches in one event still move one image. The 64-bit widening keeps llabs defined
    // for the lowest int.
    if (std::llabs(int64_t(delta)) < 120)
        return 0;
    return delta > 0 ? -1 : 1;
}

namespace {
bool valid_viewport(int v)
{
    return v >= 0 && v < 4;
}
}  // namespace

// Every turn is counted and marks its viewport behind, but only a turn that finds nothing queued
// or running asks for a queue, so a burst yields one request.
bool WheelCatchUp::turned(int v)
{
    if (!valid_viewport(v))
        return false;
    behind_[size_t(v)] = true;
    ++turns_;
    if (queued_ || running_)
        return false;
    queued_ = true;
    return true;
}

void WheelCatchUp::caught_up(int v)
{
    if (valid_viewport(v))
        behind_[size_t(v)] = false;
}

bool WheelCatchUp::behind(int v) const
{
    return valid_viewport(v) && behind_[size_t(v)];
}

bool WheelCatchUp::begin()
{
    // queued_ is cleared even when a catch-up already runs; that one's end then finds viewports
    // behind and nothing queued, and asks for a new catch-up.
    queued_ = false;
    if (running_)
        return false;
    running_ = true;
    return true;
}

int WheelCatchUp::next()
{
    for (int v = 0; v < 4; ++v) {
        if (behind_[size_t(v)]) {
            // The viewport is cleared before its load, so a turn arriving during that load marks
            // it behind again and a later catch-up serves it anew.
            behind_[size_t(v)] = false;
            ++loads_;
            return v;
        }
    }
    return -1;
}

bool WheelCatchUp::end()
{
    running_ = false;
    const bool left = behind_[0] || behind_[1] || behind_[2] || behind_[3];
    // Example: viewport 2 still behind and nothing queued gives true and one new queue; if a turn
    // already queued one, false prevents a second.
    if (!left || queued_)
        return false;
    queued_ = true;
    return true;
}

}  // namespace zv
