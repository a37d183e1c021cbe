#pragma once
// The viewer's operation codes and tool modes under names. The numbers are
// the ones the dispatcher, the mouse engine, the settings dialog and stored
// drawing objects already agree on; a tool mode that draws an object doubles
// as that object's kind.
#include <cstdint>

namespace zv {

namespace op {
constexpr int32_t kActualSize = 0;
constexpr int32_t kFit = 1;
constexpr int32_t kZoom = 2;
constexpr int32_t kWindowLevel = 20;
constexpr int32_t kBrightnessContrast = 21;
constexpr int32_t kGamma = 22;
constexpr int32_t kPan = 23;
constexpr int32_t kPanTool = 30;
constexpr int32_t kWindowLevelTool = 31;
constexpr int32_t kBrightnessContrastTool = 32;
constexpr int32_t kGammaTool = 33;
constexpr int32_t kZoomTool = 34;
constexpr int32_t kInvert = 40;
constexpr int32_t kEmboss = 41;
constexpr int32_t kNoTool = 52;
constexpr int32_t kFlipHorizontal = 200;
constexpr int32_t kFlipVertical = 201;
constexpr int32_t kRotate90 = 202;
constexpr int32_t kRotate180 = 203;
constexpr int32_t kRotate270 = 204;
constexpr int32_t kRotate360 = 205;
constexpr int32_t kRemoveRegion = 326;
constexpr int32_t kRepaint = 750;
// The codes 300 and 304 .. 325 choose the tool of the same number (tool:: below).
}  // namespace op

namespace tool {
constexpr int32_t kNone = -1;
constexpr int32_t kPan = 10;
constexpr int32_t kBrightnessContrast = 11;
constexpr int32_t kGamma = 12;
constexpr int32_t kWindowLevel = 13;
constexpr int32_t kZoom = 14;
constexpr int32_t kSelect = 300;
constexpr int32_t kAngle = 304;
constexpr int32_t kDistance = 306;
constexpr int32_t kRectangleMeasure = 308;
constexpr int32_t kEllipseMeasure = 309;
constexpr int32_t kCalibration = 310;
constexpr int32_t kRegionCtNumber = 312;
constexpr int32_t kTrackCtNumber = 313;
constexpr int32_t kLine = 320;
constexpr int32_t kRectangle = 321;
constexpr int32_t kEllipse = 322;
constexpr int32_t kArrow = 323;
constexpr int32_t kText = 324;
constexpr int32_t kRegion = 325;

// Tools under the cross cursor: selecting, measuring, drawing and the region.
constexpr bool is_cross_tool(int32_t code)
{
    switch (code) {
    case kSelect: case kAngle: case kDistance: case kRectangleMeasure: case kEllipseMeasure:
    case kCalibration: case kRegionCtNumber: case kTrackCtNumber: case kLine: case kRectangle:
    case kEllipse: case kArrow: case kText: case kRegion:
        return true;
    default:
        return false;
    }
}
// The tools whose press, move and release run the object steps: the cross
// tools but the CT number tracker and the region, which draw no object.
constexpr bool is_object_tool(int32_t mode) { return is_cross_tool(mode) && mode != kTrackCtNumber && mode != kRegion; }
}  // namespace tool

}  // namespace zv
