// Mirroring and turning a viewport's picture for the flip and rotate
// operations: the pixels, the drawing objects on them, the patient
// orientation, and the picture's place in the viewport.
#include "app/tform1.h"
#include "imaging/image_error.h"
#include "viewer/object_transform.h"
#include "viewer/operation_codes.h"

#include <QScopeGuard>

namespace {

// A turn changes the picture's shape. A fitted picture is fitted to the new
// shape and centred, so a turned portrait picture is neither cut off nor
// pushed aside; at a zoom of its own the picture turns about the middle of
// its view. Either way four quarter turns leave it where it was.
void place_turned_picture(TForm1& f, zv::ImageControl* image, const QRect& view_before)
{
    if (image->PaintSizeMode() == zv::smFit) {
        f.Center_Image(image);
        f.image_forms.set_zoom(image->Tag(), image->PaintZoomFactor());
        return;
    }
    const QRect view_after = image->view_rect();
    // Integer halves of opposite differences cancel exactly on the way back.
    image->SetViewLeft(view_before.left() + (view_before.width() - view_after.width()) / 2);
    image->SetViewTop(view_before.top() + (view_before.height() - view_after.height()) / 2);
}

}  // namespace

void TForm1::Flip_Viewport(zv::ImageControl* image, int32_t mode)
{
    if (!image->Bitmap())
        return;
    if (mode == zv::kMirrorLeftRight || mode == zv::kMirrorTopBottom) {
        const int rc = mode == zv::kMirrorLeftRight ? image->Reverse() : image->Flip();
        if (rc == zv::kSuccess) {
            const QSize picture(image->ImageWidth(), image->ImageHeight());
            zv::mirror_objects(drawing_objects[size_t(image->Tag() & 3)], picture, mode);
            flip_orientation(image, mode);
        }
    }
    Apply_Viewport_Operation(zv::op::kRepaint);
}

void TForm1::Rotate_Viewport(zv::ImageControl* image, int32_t degrees)
{
    if (!image->Bitmap())
        return;
    const QSize before(image->ImageWidth(), image->ImageHeight());
    const QRect view_before = image->view_rect();
    {
        const bool was = image->AutoRepaint();
        image->SetAutoRepaint(false);
        const auto restore = qScopeGuard([&] { image->SetAutoRepaint(was); });
        // Clockwise, in hundredths of a degree; a quarter turn exchanges width and height.
        if (image->Rotate(degrees * 100, 1, 0) != zv::kSuccess)
            return;
        const QSize after(image->ImageWidth(), image->ImageHeight());
        zv::turn_objects(drawing_objects[size_t(image->Tag() & 3)], before, after, degrees);
        turn_orientation(image, degrees);
        place_turned_picture(*this, image, view_before);
    }
    Apply_Viewport_Operation(zv::op::kRepaint);
}
