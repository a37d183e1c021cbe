// Mirroring and turning a viewport's picture for the flip and rotate
// operations.
#include "app/tform1.h"
#include "viewer/operation_codes.h"

void TForm1::Flip_Viewport(zv::ImageControl* image, int32_t mode)
{
    if (!image->Bitmap())
        return;
    if (mode == 0)
        image->Reverse();
    else if (mode == 1)
        image->Flip();
    Apply_Viewport_Operation(zv::op::kRepaint);
}

void TForm1::Rotate_Viewport(zv::ImageControl* image, int32_t degrees)
{
    if (!image->Bitmap())
        return;
    // Clockwise, in hundredths of a degree; a quarter turn exchanges width and height.
    image->Rotate(degrees * 100, 1, 0);
}
