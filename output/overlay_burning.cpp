#include "output/overlay_burning.h"

#include "imaging/bitmap_io.h"
#include "imaging/image_error.h"
#include "imaging/view_transform.h"
#include "viewer/region_inset.h"

#include <QPainter>

namespace zv {

int burn_overlays(ImageDocument& picture, const OverlayScene& scene, const OverlayStyle& style)
{
    const int rc = picture.ColorRes(24);
    if (rc < 0)
        return rc;
    const bool has_objects = scene.objects && !scene.objects->isEmpty();
    if (!scene.show_orientation && !has_objects)
        return kSuccess;
    Bitmap* pixels = picture.bitmap_for_writing();
    QImage canvas = writable_rgb24_view(*pixels);
    if (canvas.isNull())
        return kErrorNoBitmap;
    const QSize size = canvas.size();
    OverlayScene overlay = scene;
    overlay.area = size;
    QPainter painter(&canvas);
    OverlayPainter(OverlayTarget::burn, style).paint(painter, ViewTransform::identity(size), overlay);
    return kSuccess;
}

QRect inset_paste_rect(const RegionInset& inset, QSize picture)
{
    // An inset that never showed (a click of the region tool without a drag)
    // or one of less than a pixel has nothing to paste.
    if (!inset.shown())
        return {};
    const QRect r = inset.rect();
    if (r.width() < 1 || r.height() < 1)
        return {};
    const QRect inside = r & QRect(QPoint(0, 0), picture);
    return inside.isEmpty() ? QRect() : inside;
}

bool composite_region_inset(ImageDocument& picture, RegionInset& inset)
{
    if (!picture.Bitmap())
        return false;
    const QSize size(picture.ImageWidth(), picture.ImageHeight());
    const QRect target = inset_paste_rect(inset, size);
    if (target.isEmpty())
        return false;
    if (picture.ColorRes(24) < 0)
        return false;
    QImage canvas = writable_rgb24_view(*picture.bitmap_for_writing());
    if (canvas.isNull())
        return false;
    QPainter painter(&canvas);
    painter.setClipRect(target);
    // At one pixel a pixel, without the screen's frame or smoothing: the
    // inset's pixels replace the picture's in its rectangle.
    inset.paint(painter, ViewTransform::identity(size), InsetPaint{false, false});
    return true;
}

}  // namespace zv
