#include "viewer/region_inset.h"

#include "imaging/image_document.h"
#include "viewer/mouse_engine.h"
#include "viewer/window_stage.h"

#include <QPainter>
#include <algorithm>
#include <limits>

namespace zv {

namespace {

int32_t saturated(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The bitmap coordinate of a client edge: a known edge keeps the bitmap edge
// it stands for; `far` says which known edge to try first, so an inset
// narrower than a screen pixel keeps both of its edges.
int bitmap_edge(int client, int computed, int known_near, int known_far, int bitmap_near, int bitmap_far, bool far)
{
    if (far) {
        if (client == known_far)
            return bitmap_far;
        if (client == known_near)
            return bitmap_near;
    } else {
        if (client == known_near)
            return bitmap_near;
        if (client == known_far)
            return bitmap_far;
    }
    return computed;
}

}  // namespace

RegionEdges RegionEdges::normalised() const
{
    return {std::min(left, right), std::max(left, right), std::min(top, bottom), std::max(top, bottom)};
}

QRect RegionEdges::outline() const
{
    const RegionEdges e = normalised();
    return {e.left, e.top, e.right - e.left, e.bottom - e.top};
}

RegionCrop region_crop(const ViewTransform& view, const RegionEdges& edges, const std::optional<KnownEdges>& known)
{
    const RegionEdges e = edges.normalised();
    RegionCrop c;
    c.c0 = QPoint(e.left, e.top);
    c.c1 = QPoint(e.right, e.bottom);
    QPoint b0 = view.client_to_bitmap(c.c0);
    QPoint b1 = view.client_to_bitmap(c.c1);
    if (known) {
        const RegionEdges k = known->client.normalised();
        const QRect& r = known->bitmap;
        const int r_right = r.left() + r.width(), r_bottom = r.top() + r.height();
        b0.setX(bitmap_edge(c.c0.x(), b0.x(), k.left, k.right, r.left(), r_right, false));
        b0.setY(bitmap_edge(c.c0.y(), b0.y(), k.top, k.bottom, r.top(), r_bottom, false));
        b1.setX(bitmap_edge(c.c1.x(), b1.x(), k.left, k.right, r.left(), r_right, true));
        b1.setY(bitmap_edge(c.c1.y(), b1.y(), k.top, k.bottom, r.top(), r_bottom, true));
    }
    c.origin = b0;
    c.width = b1.x() - b0.x();
    c.height = b1.y() - b0.y();
    return c;
}

RegionGrab region_grab_at(QPoint p, QSize inset)
{
    const int w = inset.width(), h = inset.height();
    if (p.x() >= 0 && p.x() <= kRegionCornerZone && p.y() >= 0 && p.y() <= kRegionCornerZone)
        return RegionGrab::top_left;
    if (p.x() >= w - kRegionCornerZone && p.x() <= w + kRegionCornerZone && p.y() >= h - kRegionCornerZone &&
        p.y() <= h + kRegionCornerZone)
        return RegionGrab::bottom_right;
    return RegionGrab::move;
}

bool region_corner_zone(QPoint p, QSize inset)
{
    return region_grab_at(p, inset) != RegionGrab::move;
}

RegionEdges region_drag_step(const RegionEdges& edges, RegionGrab grab, QPoint pointer, QPoint step,
                             const QRect& viewport)
{
    RegionEdges e = edges;
    switch (grab) {
    case RegionGrab::top_left:
        if (viewport.contains(pointer) && viewport.contains(QPoint(e.right, e.bottom))) {
            e.left = pointer.x();
            e.top = pointer.y();
        }
        break;
    case RegionGrab::bottom_right:
        if (viewport.contains(pointer) && viewport.contains(QPoint(e.left - 1, e.top - 1))) {
            e.right = pointer.x();
            e.bottom = pointer.y();
        }
        break;
    case RegionGrab::move: {
        const RegionEdges moved{e.left + step.x(), e.right + step.x(), e.top + step.y(), e.bottom + step.y()};
        if (viewport.contains(QPoint(moved.left, moved.top)) && viewport.contains(QPoint(moved.right, moved.bottom)))
            e = moved;
        break;
    }
    }
    return e;
}

InsetWindow region_window_step(int32_t width, int32_t level, QPoint step)
{
    const int64_t w = int64_t(width) + int64_t(kDragUnitsPerPixel) * step.x();
    const int64_t c = int64_t(level) + int64_t(kDragUnitsPerPixel) * step.y();
    return {std::max<int32_t>(saturated(w), 1), saturated(c)};
}

InsetLook region_look_step(int32_t brightness, int32_t contrast, int32_t dx)
{
    const int32_t change = saturated(int64_t(kDragUnitsPerPixel) * dx);
    InsetLook look{brightness, contrast};
    if (const auto b = drag_within(brightness, change, -kBrightnessContrastLimit, kBrightnessContrastLimit))
        look.brightness = *b;
    if (const auto c = drag_within(contrast, change, -kBrightnessContrastLimit, kBrightnessContrastLimit))
        look.contrast = *c;
    return look;
}

// ---------------------------------------------------------------- the slot

void RegionInset::make(int32_t zoom_now, int32_t ww_now, int32_t wl_now, int32_t brightness_now,
                       int32_t contrast_now)
{
    doc_ = std::make_shared<ImageDocument>();
    visible_ = false;
    filled_ = false;
    crop_ = part_ = QRect();
    drawn_ = Drawn();
    zoom = zoom_now;
    ww = ww_now;
    wl = wl_now;
    brightness = brightness_now;
    contrast = contrast_now;
}

void RegionInset::free()
{
    doc_.reset();
    visible_ = false;
    filled_ = false;
    drawn_ = Drawn();
}

void RegionInset::take_pixels(const ImageDocument& picture, const QRect& crop)
{
    if (!doc_ || !picture.Bitmap())
        return;
    if (!filled_) {
        // The picture's bitmap (shared until the inset changes it) with its
        // level table, and its paint settings: the inset first looks like
        // what it covers.
        doc_->CopyBitmapFrom(picture);
        doc_->SetPaintIntensity(picture.PaintIntensity());
        doc_->SetPaintContrast(picture.PaintContrast());
        doc_->SetPaintGamma(picture.PaintGamma());
        filled_ = true;
    }
    crop_ = crop;
    // Only the part inside the picture is kept: beyond it the inset shows
    // black, and a rectangle drawn at a small zoom far past the picture's
    // edge costs no memory.
    part_ = crop & QRect(0, 0, picture.ImageWidth(), picture.ImageHeight());
    if (part_.isEmpty()) {
        part_ = QRect();
        return;
    }
    // Sizing keeps the inset's level table and paint settings: only the pixels change.
    doc_->Size(part_.width(), part_.height());
    doc_->CombineExt(0, 0, part_.width(), part_.height(), picture, part_.left(), part_.top());
}

const QImage& RegionInset::picture()
{
    static const QImage none;
    if (!doc_ || part_.isEmpty())
        return none;
    return doc_->display_image();
}

bool RegionInset::has_own_window() const
{
    return doc_ && takes_window(*doc_);
}

void RegionInset::apply_window(double intercept, double slope, int32_t low_colour, int32_t high_colour)
{
    if (doc_ && !part_.isEmpty())
        apply_document_window(*doc_, ww, wl, intercept, slope, low_colour, high_colour);
}

void RegionInset::apply_look()
{
    if (!doc_ || !doc_->Bitmap())
        return;
    doc_->SetPaintIntensity(brightness);
    doc_->SetPaintContrast(contrast);
}

void RegionInset::paint(QPainter& painter, const ViewTransform& view, InsetPaint how)
{
    if (!shown() || view.empty())
        return;
    const QRect client = view.bitmap_to_client(crop_);
    // Only what lands on the painter's device is drawn: burnt into a picture
    // at one pixel a pixel, a rectangle drawn far past the picture's edge
    // would otherwise cost its whole size.
    const QRect area = client & painter.window();
    if (area.isEmpty())
        return;
    const QImage& shown_part = picture();
    const bool smooth = how.smooth && (view.scale_x() != 1.0 || view.scale_y() != 1.0);
    const qint64 key = shown_part.isNull() ? 0 : shown_part.cacheKey();
    if (drawn_.image.isNull() || drawn_.picture_key != key || !(drawn_.view == view) || drawn_.crop != crop_ ||
        drawn_.part != part_ || drawn_.smooth != smooth || drawn_.area != area) {
        // Drawn once through the view, as the picture under it is drawn, then
        // copied while neither the pixels, their setting nor the view change.
        drawn_.image = QImage(area.size(), QImage::Format_RGB32);
        drawn_.image.fill(Qt::black);
        if (!shown_part.isNull()) {
            QPainter p(&drawn_.image);
            p.translate(-area.topLeft());
            p.setTransform(view.painter_transform(), true);
            p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            p.drawImage(QRectF(part_), shown_part);
        }
        drawn_.picture_key = key;
        drawn_.view = view;
        drawn_.crop = crop_;
        drawn_.part = part_;
        drawn_.smooth = smooth;
        drawn_.area = area;
    }
    painter.drawImage(area.topLeft(), drawn_.image);
    if (how.frame) {
        painter.save();
        painter.setPen(QPen(Qt::white, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(client.adjusted(0, 0, -1, -1));
        painter.restore();
    }
}

}  // namespace zv
