#pragma once
// What the operation dispatcher decides before it touches a widget: whether
// an operation runs at all, which viewports it reaches and in what order, and
// the tool mode and cursor a code chooses. The form gathers the facts of its
// viewports, asks for a plan and does the widget work.
#include "viewer/operation_codes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zv {

// What the dispatcher needs to know of one viewport.
struct ViewportFacts {
    bool shown = false;        // its image control is not hidden
    bool selected = false;
    bool has_picture = false;  // a bitmap in its bitmap list
};

struct DispatchState {
    int images_count = 0;  // the layout: 1, 2 or 4 viewports shown
    int active_image = 0;
    std::array<ViewportFacts, 4> viewports{};
};

// The cursor a tool choice gives each viewport it reaches.
enum class ToolCursor { unchanged, cross, gamma, standard };

struct ToolChoice {
    int32_t tool_mode = tool::kNone;
    ToolCursor cursor = ToolCursor::unchanged;
    bool release_mouse = false;  // a drag under way ends
};

// The tool an operation code chooses; none for a code that works on pictures.
std::optional<ToolChoice> tool_choice(int32_t code);

// Codes that work on each reached viewport's picture or view (display, zoom,
// pan, invert, emboss, flips, turns, repaint).
bool is_viewport_operation(int32_t code);

// Every code the dispatcher knows; any other code does nothing.
inline bool is_operation(int32_t code) { return is_viewport_operation(code) || tool_choice(code).has_value(); }

// The image actions held back while the active viewport shows a region inset
// (its place would no longer match the picture): flips, the quarter turn,
// actual size and fit.
bool held_by_region_inset(int32_t code);

// The viewports an operation reaches, in layout order: the selected shown
// viewports of the layout that hold a picture. None at all unless a layout is
// shown and its active viewport is shown with a picture.
std::vector<int> operation_targets(const DispatchState& state);

struct OperationPlan {
    // The viewports to act on, in order; empty when nothing happens.
    std::vector<int> targets;
    // The tool mode to set and what each target's cursor becomes.
    std::optional<int32_t> tool_mode;
    ToolCursor cursor = ToolCursor::unchanged;
    bool release_mouse = false;
    // Each target's picture or view is worked on (is_viewport_operation).
    bool work_on_pictures = false;
};

OperationPlan plan_operation(int32_t code, const DispatchState& state);

}  // namespace zv
