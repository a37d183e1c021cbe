// The region tool's action and handlers. The tool itself (zv::RegionTool)
// keeps what a drag needs and does the steps; the insets are the viewports'
// (image_forms.region), painted over their pictures through their own view
// transforms.
#include "app/tform1.h"
#include "viewer/operation_codes.h"
#include "viewer/region_inset.h"
#include "viewer/region_tool.h"

namespace {

const QString kDrawRegionText = QStringLiteral("Draw Region");
const QString kRemoveRegionText = QStringLiteral("Remove Region");

}  // namespace

// Called once the viewports paint their overlays.
void TForm1::install_region_hooks()
{
    region_tool = std::make_unique<zv::RegionTool>(*this);
    region_tool->install();
}

void TForm1::paint_region_inset(zv::ImageControl* viewport, QPainter* canvas)
{
    if (region_tool)
        region_tool->paint(viewport, canvas);
}

void TForm1::Ann_Draw_Region_ActExecute(QObject* /*Sender*/)
{
    if (region_mode) {
        end_region_tool();
        return;
    }
    Apply_Viewport_Operation(zv::tool::kRegion);
    region_mode = true;
    Ann_Draw_Region_Act->setHint(kRemoveRegionText);
    Ann_Draw_Region_Act->setCaption(kRemoveRegionText);
}

void TForm1::end_region_tool()
{
    // Switching the tool off removes every viewport's inset; window values,
    // drawing objects and cursors stay.
    for (int n = 0; n < 4; ++n) {
        zv::RegionInset& inset = image_forms.region[size_t(n)];
        const bool was_shown = inset.shown();
        inset.free();
        if (zv::ImageControl* viewport = viewport_image(n); was_shown && viewport)
            viewport->RepaintAll();
    }
    if (region_tool)
        region_tool->end();
    tool_mode = zv::tool::kNone;
    region_mode = false;
    Ann_Draw_Region_Act->setHint(kDrawRegionText);
    Ann_Draw_Region_Act->setCaption(kDrawRegionText);
}

bool TForm1::has_region_inset(int viewport) const
{
    return zv::is_viewport_number(viewport) && image_forms.region[size_t(viewport)].exists();
}

void TForm1::region_tool_press(zv::ImageControl* viewport, int X, int Y)
{
    if (region_tool)
        region_tool->press(viewport, X, Y);
}

void TForm1::region_tool_move(zv::ImageControl* viewport, zv::ShiftState Shift, int X, int Y)
{
    if (region_tool)
        region_tool->move(viewport, Shift, X, Y);
}

void TForm1::region_tool_release(zv::ImageControl* viewport, Qt::MouseButton /*Button*/, int /*X*/, int /*Y*/)
{
    if (region_tool)
        region_tool->release(viewport);
}

void TForm1::Region_Mouse_Down(zv::ImageControl* viewport, Qt::MouseButton Button, zv::ShiftState /*Shift*/, int X,
                               int Y)
{
    if (region_tool)
        region_tool->inset_down(viewport, Button, X, Y);
}

void TForm1::Region_Mouse_Move(zv::ImageControl* viewport, zv::ShiftState Shift, int X, int Y)
{
    if (region_tool)
        region_tool->inset_move(viewport, Shift, X, Y);
}

void TForm1::Region_Mouse_Up(zv::ImageControl* viewport, Qt::MouseButton Button, zv::ShiftState Shift, int /*X*/,
                             int /*Y*/)
{
    if (region_tool)
        region_tool->inset_up(viewport, Button, Shift);
}

void TForm1::Apply_Region_Intensity_Contrast(zv::RegionInset& inset, int32_t brightness, int32_t contrast)
{
    inset.brightness = brightness;
    inset.contrast = contrast;
    inset.apply_look();
}
