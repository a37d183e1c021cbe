#pragma once
// The arithmetic of browsing, apart from the window: where a study, series or
// image step lands, which browse actions are enabled, what a wheel turn
// means, and how turns that come faster than pictures load are merged. Every
// target is checked against the catalogue; a step that lands outside it is
// refused whole.
#include "catalogue/catalogue.h"

#include <array>
#include <cstdint>
#include <optional>

namespace zv {
// The image a step of `step` images backward (direction < 0) or forward
// reaches from `image_index` in a series of `image_count` images; nothing
// when it would pass either end (no wrap-around, no clamping).
std::optional<int32_t> image_step_target(int32_t image_index, int32_t step, int direction, int32_t image_count);

// The study one step before or after `study` of the patient; nothing when the
// patient does not exist or the step leaves its studies.
std::optional<int32_t> study_step_target(const Array_Patient_Record& records, int32_t patient, int32_t study,
                                         int direction);

// The series one step before or after `series` in the study; nothing when the
// study does not exist or the step leaves its series.
std::optional<int32_t> series_step_target(const Array_Patient_Record& records, int32_t patient, int32_t study,
                                          int32_t series, int direction);

struct BrowseActionStates {
    bool next_study = false;
    bool previous_study = false;
    bool next_series = false;
    bool previous_series = false;
};

// Enabled states of the study and series actions for the current patient and
// study and the active viewport's series; nothing (leave the actions as they
// are) when the catalogue is empty or the current patient or study does not
// exist.
std::optional<BrowseActionStates> browse_actions_for(const Array_Patient_Record& records, int32_t patient,
                                                     int32_t study, int32_t active_series);

// A wheel turn of `delta` (120 a notch): -1 for the previous image (turned
// away from the user), +1 for the next, 0 for less than a notch.
int wheel_step_direction(int delta);

// Wheel turns come faster than pictures load. Each turn moves the viewport's
// image index at once by the image step above, turn by turn, so a burst ends
// where the same turns taken one at a time end (a turn past an end is refused
// whole and the next one counts from where the viewport stands). The picture
// then catches up once, with the image the index ends on, after the load in
// progress has returned. This is the book-keeping of that catch-up, for the
// four viewports.
class WheelCatchUp {
public:
    // A turn moved viewport v's index, so its picture is behind. True when the
    // caller must queue a catch-up: none is queued or running yet.
    bool turned(int v);
    // Viewport v was loaded by other means and shows what its index says.
    void caught_up(int v);
    bool behind(int v) const;
    // The queued catch-up starts. False when one runs already: a load that
    // pumps events must not start another inside it; the running catch-up
    // takes the new turns when its load has returned.
    bool begin();
    // The next viewport behind, counted as caught up from now on; -1 when
    // none is left.
    int next();
    // The catch-up ends. True when a viewport is still behind (a load threw
    // before its turn came) and nothing is queued: the caller queues again.
    bool end();
    // Turns so far, and pictures the catch-ups loaded for them.
    int64_t turns() const { return turns_; }
    int64_t loads() const { return loads_; }

private:
    std::array<bool, 4> behind_{};
    bool queued_ = false;
    bool running_ = false;
    int64_t turns_ = 0;
    int64_t loads_ = 0;
};

}  // namespace zv
