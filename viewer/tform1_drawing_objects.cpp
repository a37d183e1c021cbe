// Drawing objects of the viewports (measurements and annotations come with the mouse engine).
#include "app/tform1.h"
#include "platform/image_control.h"

void TForm1::Clear_Drawing_Objects(zv::ImageControl* image)
{
    image->RepaintAll();
}
