#pragma once
// The arithmetic of browsing, apart from the window: where a study, series or
// image step lands, which browse actions are enabled, and what a wheel turn
// means. Every target is checked against the catalogue; a step that lands
// outside it is refused whole.
#include "catalogue/catalogue.h"

#include <cstdint>
#include <optional>

// The image a step of `step` images backward (direction < 0) or forward
// reaches from `image_index` in a series of `image_count` images; nothing
// when it would pass either end (no wrap-around, no clamping).
std::optional<int32_t> Image_Step_Target(int32_t image_index, int32_t step, int direction, int32_t image_count);

// The study one step before or after `study` of the patient; nothing when the
// patient does not exist or the step leaves its studies.
std::optional<int32_t> Study_Step_Target(const Array_Patient_Record& records, int32_t patient, int32_t study,
                                         int direction);

// The series one step before or after `series` in the study; nothing when the
// study does not exist or the step leaves its series.
std::optional<int32_t> Series_Step_Target(const Array_Patient_Record& records, int32_t patient, int32_t study,
                                          int32_t series, int direction);

struct Browse_Action_States {
    bool next_study = false;
    bool previous_study = false;
    bool next_series = false;
    bool previous_series = false;
};

// Enabled states of the study and series actions for the current patient and
// study and the active viewport's series; nothing (leave the actions as they
// are) when the catalogue is empty or the current patient or study does not
// exist.
std::optional<Browse_Action_States> Browse_Actions_For(const Array_Patient_Record& records, int32_t patient,
                                                       int32_t study, int32_t active_series);

// A wheel turn of `delta` (120 a notch): -1 for the previous image (turned
// away from the user), +1 for the next, 0 for less than a notch.
int Wheel_Step_Direction(int delta);
