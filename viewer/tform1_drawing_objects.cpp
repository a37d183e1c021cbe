// Each viewport's drawing objects: hit testing, selecting, deleting the
// selected ones and clearing the list. A viewport is addressed by its image
// control, whose Tag is its number.
#include "app/tform1.h"
#include "viewer/drawing_objects.h"
#include "viewer/operation_codes.h"
#include "widgets/image_control.h"

#include <algorithm>

namespace {

QVector<TDrawing_Objects>* list_of(TForm1& f, const zv::ImageControl* image)
{
    if (!image || image->Tag() < 0 || image->Tag() > 3)
        return nullptr;
    return &f.drawing_objects[size_t(image->Tag())];
}

}  // namespace

int32_t TForm1::Hit_Test_Drawing_Objects(zv::ImageControl* viewport, int32_t x, int32_t y)
{
    QVector<TDrawing_Objects>* list = list_of(*this, viewport);
    return list ? zv::hit_test_objects(*list, QPoint(x, y)) : -1;
}

void TForm1::Select_Drawing_Object(zv::ImageControl* viewport, int32_t index, bool add)
{
    if (QVector<TDrawing_Objects>* list = list_of(*this, viewport))
        zv::select_object(*list, index, add);
}

void TForm1::Delete_Selected_Drawing_Objects(zv::ImageControl* image)
{
    QVector<TDrawing_Objects>* list = list_of(*this, image);
    if (!list)
        return;
    zv::remove_selected_objects(*list);
    image->RepaintAll();
}

void TForm1::Clear_Drawing_Objects(zv::ImageControl* image)
{
    QVector<TDrawing_Objects>* list = list_of(*this, image);
    if (!list)
        return;
    if (list->isEmpty()) {
        // Every load clears: with nothing to take away only this viewport is
        // painted again, not every selected one at each browse step.
        image->RepaintAll();
        return;
    }
    list->clear();
    const std::vector<int> reached = operation_targets();
    Apply_Viewport_Operation(zv::op::kRepaint);
    // A viewport that is not selected is cleared as well: it must not go on
    // showing objects it no longer has.
    if (std::find(reached.begin(), reached.end(), image->Tag()) == reached.end())
        image->RepaintAll();
}
