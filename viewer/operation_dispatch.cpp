/*
 * Turns an operation code and the facts of the viewports into a plan, without touching any widget.
 * plan_operation first drops codes that is_operation does not know. It then takes its targets from
 * operation_targets, and only when there is at least one target does it fill in either
 * tool_choice's mode and cursor or the flag to work on pictures. held_by_region_inset is a
 * separate check that the plan does not consult.
 */
#include "viewer/operation_dispatch.h"

#include "viewer/viewport_layout.h"


namespace zv {

std::optional<ToolChoice> tool_choice(int32_t code)
{
    // A cross-tool code is its own tool mode: code 304 chooses tool::kAngle, which is also 304.
    if (tool::is_cross_tool(code))
        return ToolChoice{code, ToolCursor::cross, false};
    switch (code) {
    case op::kPanTool:
        return ToolChoice{tool::kPan, ToolCursor::unchanged, false};
    case op::kWindowLevelTool:
        return ToolChoice{tool::kWindowLevel, ToolCursor::unchanged, false};
    case op::kBrightnessContrastTool:
        return ToolChoice{tool::kBrightnessContrast, ToolCursor::unchanged, false};
    case op::kGammaTool:
        return ToolChoice{tool::kGamma, ToolCursor::gamma, false};
    case op::kZoomTool:
        return ToolChoice{tool::kZoom, ToolCursor::unchanged, false};
    case op::kNoTool:
        // Choosing no tool clears the mode, restores the standard cursor and ends any drag under
        // way.
        return ToolChoice{tool::kNone, ToolCursor::standard, true};
    default:
        return std::nullopt;
    }
}

bool is_viewport_operation(int32_t code)
{
    // op::kRemoveRegion is left out: no caller passes it.
    switch (code) {
    case op::kActualSize: case op::kFit: case op::kZoom:
    case op::kWindowLevel: case op::kBrightnessContrast: case op::kGamma: case op::kPan:
    case op::kInvert: case op::kEmboss:
    case op::kFlipHorizontal: case op::kFlipVertical:
    case op::kRotate90: case op::kRotate180: case op::kRotate270: case op::kRotate360:
    case op::kRepaint:
        return true;
    default:
        return false;
    }
}

bool held_by_region_inset(int32_t code)
{
    switch (code) {
    case op::kFlipHorizontal: case op::kFlipVertical: case op::kRotate90:
    case op::kActualSize: case op::kFit:
        return true;
    default:
        return false;
    }
}

std::vector<int> operation_targets(const DispatchState& state)
{
    // The active index is checked against the four-entry array before it is used, so a negative or
    // out-of-range index gives no targets.
    if (state.images_count <= 0 || state.active_image < 0 || state.active_image >= int(state.viewports.size()))
        return {};
    const ViewportFacts& active = state.viewports[size_t(state.active_image)];
    if (!active.shown || !active.has_picture)
        return {};
    std::vector<int> targets;
    // Only indices that shown_viewports lists are visited, in its order, so a selected viewport it
    // leaves out is never reached.
    for (int i : shown_viewports(state.images_count, state.active_image)) {
        const ViewportFacts& v = state.viewports[size_t(i)];
        if (v.selected && v.has_picture)
            targets.push_back(i);
    }
    return targets;
}

OperationPlan plan_operation(int32_t code, const DispatchState& state)
{
    OperationPlan plan;
    if (!is_operation(code))
        return plan;
    plan.targets = operation_targets(state);
    // With no target the plan stays as built: no tool mode and work_on_pictures false, so nothing
    // happens.
    if (plan.targets.empty())
        return plan;

    // Every tool, the calibration line included, is chosen at any zoom: lines
    // are measured between picture pixels, whatever the zoom shows them at.
    if (const std::optional<ToolChoice> choice = tool_choice(code)) {
        plan.tool_mode = choice->tool_mode;
        plan.cursor = choice->cursor;
        plan.release_mouse = choice->release_mouse;
    } else {
        // A known code that chooses no tool must be a viewport operation, since is_operation
        // admitted it.
        plan.work_on_pictures = true;
    }
    return plan;
}

}  // namespace zv
