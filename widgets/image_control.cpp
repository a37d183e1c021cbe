#include "widgets/image_control.h"

#include "imaging/image_error.h"
#include "imaging/row_bands.h"
#include "imaging/sample_scaler.h"
#include "imaging/screen_blit.h"
#include "imaging/screen_marks.h"
#include "imaging/tcolor.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QWheelEvent>
#include <algorithm>

namespace zv {

ShiftState shift_state(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons, bool double_click)
{
    ShiftState s;
    if (keys & Qt::ShiftModifier) s |= ssShift;
    if (keys & Qt::AltModifier) s |= ssAlt;
    if (keys & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    if (double_click) s |= ssDouble;
    return s;
}

ImageControl::ImageControl(QWidget* parent) : QWidget(parent), document_(std::make_unique<ImageDocument>())
{
    // The whole client is painted from our own screen copy every time.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Whatever changes what the document shows (pixels, window, paint
    // settings) is shown anew, as any change of the view is.
    document_->set_change_listener([this] { view_changed(); });
}

ImageControl::~ImageControl() = default;

// ---------------------------------------------------------------- helpers

void ImageControl::view_changed()
{
    screen_stale_ = true;
    request_repaint();
}

void ImageControl::request_repaint()
{
    if (auto_repaint_)
        update();
    else
        repaint_pending_ = true;
}

// ---------------------------------------------------------------- size, zoom, repaint, frames

void ImageControl::SetPaintSizeMode(int mode)
{
    size_mode_ = (mode == smFit || mode == smZoom) ? mode : smNormal;
    view_changed();
}

int ImageControl::PaintZoomFactor() const
{
    if (size_mode_ == smFit)
        return fit_zoom({ImageWidth(), ImageHeight()}, fit_room(), pixel_aspect_);
    return zoom_;
}

void ImageControl::SetPaintZoomFactor(int percent)
{
    if (size_mode_ == smFit)
        size_mode_ = smZoom;
    zoom_ = std::max(1, percent);
    view_changed();
}

void ImageControl::SetPaintScaling(int mode)
{
    scaling_ = mode == psResample ? psResample : psNormal;
    view_changed();
}

void ImageControl::SetAutoRepaint(bool on)
{
    auto_repaint_ = on;
    if (on && repaint_pending_) {
        repaint_pending_ = false;
        update();
    }
}

void ImageControl::SetCenterImage(bool on)
{
    center_image_ = on;
    view_changed();
}

void ImageControl::SetBackColor(int32_t c)
{
    back_color_ = c;
    view_changed();
}

void ImageControl::SetFrameColor(int32_t c)
{
    frame_color_ = c;
    view_changed();
}

void ImageControl::SetFrameThickness(int t)
{
    change_frames(std::max(0, t), frame_outer_thickness_);
}

void ImageControl::SetFrameOuterThickness(int t)
{
    change_frames(frame_thickness_, std::max(0, t));
}

void ImageControl::change_frames(int thickness, int outer)
{
    // A fitted picture grows or shrinks with the room the frames leave, about
    // its centre: the viewport that becomes active, and so wears the outer
    // ring, keeps its picture whole and where it was.
    const QPoint before = centred_origin(size(), view_extent());
    frame_thickness_ = thickness;
    frame_outer_thickness_ = outer;
    if (size_mode_ == smFit) {
        const QPoint shift = centred_origin(size(), view_extent()) - before;
        view_left_ += shift.x();
        view_top_ += shift.y();
    }
    view_changed();
}

QSize ImageControl::fit_room() const
{
    // The frames are drawn over the picture's edges: a fit keeps clear of them.
    const int m = frame_thickness_ + frame_outer_thickness_;
    return {std::max(0, width() - 2 * m), std::max(0, height() - 2 * m)};
}

QSize ImageControl::view_extent() const
{
    return view_size({ImageWidth(), ImageHeight()}, fit_room(), size_mode_, zoom_, pixel_aspect_);
}

// ---------------------------------------------------------------- view

QPoint ImageControl::origin() const
{
    if (center_image_)
        return centred_origin(size(), view_extent());
    return {view_left_, view_top_};
}

int ImageControl::Rotate(int angle, int flags, int32_t fill_color)
{
    const int rc = document_->Rotate(angle, flags, fill_color);
    if (rc == kSuccess && (angle / 9000) % 2 != 0)
        SetPixelAspect(1.0 / pixel_aspect_);
    return rc;
}

void ImageControl::SetPixelAspect(double aspect)
{
    aspect = pixel_aspect(aspect, 1.0);
    if (aspect == pixel_aspect_)
        return;
    pixel_aspect_ = aspect;
    view_changed();
}

int ImageControl::ViewLeft() const { return origin().x(); }

int ImageControl::ViewTop() const { return origin().y(); }

void ImageControl::SetViewLeft(int x)
{
    view_left_ = x;
    view_changed();
}

void ImageControl::SetViewTop(int y)
{
    view_top_ = y;
    view_changed();
}

int ImageControl::ViewWidth() const { return view_rect().width(); }

int ImageControl::ViewHeight() const { return view_rect().height(); }

QRect ImageControl::view_rect() const
{
    const QSize v = view_extent();
    if (v.isEmpty())
        return {};
    return {origin(), v};
}

ViewTransform ImageControl::view_transform() const
{
    return {view_rect(), source_rect()};
}

QPoint ImageControl::ClientToBitmap(QPoint client) const
{
    return view_transform().client_to_bitmap(client);
}

QPoint ImageControl::BitmapToClient(QPoint bitmap) const
{
    return view_transform().bitmap_to_client(bitmap);
}

void ImageControl::RepaintAll()
{
    screen_stale_ = true;
    repaint_pending_ = false;
    if (isVisible())
        repaint();
}

// ---------------------------------------------------------------- floater

void ImageControl::SetFloater(BitmapPtr bitmap)
{
    floater_ = bitmap_well_formed(bitmap) ? std::move(bitmap) : nullptr;
    floater_stale_ = true;
    if (!floater_)
        floater_display_ = QImage();
    view_changed();
}

void ImageControl::SetFloaterShown(bool on)
{
    floater_shown_ = on;
    view_changed();
}

void ImageControl::SetFloaterLeft(int x)
{
    floater_rect_.moveLeft(x);
    view_changed();
}

void ImageControl::SetFloaterTop(int y)
{
    floater_rect_.moveTop(y);
    view_changed();
}

void ImageControl::SetFloaterWidth(int w)
{
    floater_rect_.setWidth(std::max(0, w));
    view_changed();
}

void ImageControl::SetFloaterHeight(int h)
{
    floater_rect_.setHeight(std::max(0, h));
    view_changed();
}

// ---------------------------------------------------------------- own helpers

size_t ImageControl::held_bytes() const
{
    size_t n = document_->held_bytes();
    if (floater_)
        n += floater_->data.capacity();
    n += size_t(floater_display_.sizeInBytes());
    n += size_t(scaled_.part.sizeInBytes());
    n += size_t(screen_.sizeInBytes());
    return n;
}

void ImageControl::draw_on_canvas(const std::function<void(QPainter&)>& draw)
{
    const QSize px = (QSizeF(size()) * devicePixelRatioF()).toSize();
    if (screen_stale_ || screen_.size() != px)
        render_screen();
    if (screen_.isNull())
        return;
    {
        QPainter p(&screen_);
        draw(p);
    }
    // The drawing may lie anywhere on the background: the next composition fills it all.
    composed_.valid = false;
    update();
}

// ---------------------------------------------------------------- caption

void ImageControl::set_caption(QLabel* label)
{
    if (caption_)
        caption_->removeEventFilter(this);
    caption_ = label;
    if (label) {
        // A child whose updates are off is never painted by Qt: this
        // control draws it instead, in the same paint as the picture.
        label->setUpdatesEnabled(false);
        label->installEventFilter(this);
    }
    caption_may_have_changed();
}

ImageControl::Caption ImageControl::caption_now() const
{
    if (!caption_ || caption_->isHidden() || caption_->text().isEmpty())
        return {};
    Caption c;
    c.text = caption_->text();
    c.rect = caption_->geometry();
    c.font = caption_->font();
    c.colour = caption_->palette().color(caption_->foregroundRole());
    c.alignment = int(caption_->alignment());
    return c;
}

void ImageControl::draw_caption(QPainter& p)
{
    if (caption_)
        caption_->ensurePolished();  // its style sheet gives it its colour
    caption_drawn_ = caption_now();
    if (caption_drawn_.text.isEmpty())
        return;
    p.save();
    p.setFont(caption_drawn_.font);
    p.setPen(caption_drawn_.colour);
    p.drawText(caption_drawn_.rect, caption_drawn_.alignment, caption_drawn_.text);
    p.restore();
}

void ImageControl::caption_may_have_changed()
{
    // A label shows its changes whatever the picture's AutoRepaint says;
    // one that shows what was drawn last needs no paint.
    if (caption_now() == caption_drawn_)
        return;
    screen_stale_ = true;
    update();
}

bool ImageControl::event(QEvent* e)
{
    // A visible child whose text changes asks its parent for a new layout.
    if (e->type() == QEvent::LayoutRequest)
        caption_may_have_changed();
    return QWidget::event(e);
}

bool ImageControl::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == caption_) {
        switch (e->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::FontChange:
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
            caption_may_have_changed();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, e);
}

// ---------------------------------------------------------------- painting

QRect ImageControl::paint_picture(const QImage& picture, const QRect& view)
{
    const QRect clip = view & rect();
    if (clip.isEmpty())
        return {};
    if (view.size() == picture.size()) {
        // Shown at its own size: the display image's samples go to the screen as they are.
        scaled_ = ScaledPicture();
        copy_to_screen(picture, clip.translated(-view.topLeft()), screen_, clip.topLeft());
        return clip;
    }
    const ScaleFilter filter = scaling_ == psResample ? ScaleFilter::bilinear : ScaleFilter::nearest;
    if (filter == ScaleFilter::nearest) {
        // Sampling costs no more than copying a kept part would: the samples
        // go straight onto the screen and nothing is kept.
        scaled_ = ScaledPicture();
        if (!scale_nearest_onto_screen(picture, view, clip, screen_))
            return {};
        ++picture_scalings_;
        return clip;
    }
    if (scaled_.part.isNull() || scaled_.picture_key != picture.cacheKey() || scaled_.view != view ||
        scaled_.clip != clip || scaled_.filter != filter) {
        scaled_ = ScaledPicture();
        if (!scale_picture(picture, view, clip, filter, scaled_.part))
            return {};
        scaled_.picture_key = picture.cacheKey();
        scaled_.view = view;
        scaled_.clip = clip;
        scaled_.filter = filter;
        ++picture_scalings_;
    }
    copy_to_screen(scaled_.part, scaled_.part.rect(), screen_, clip.topLeft());
    return clip;
}

void ImageControl::render_screen()
{
    PictureWork work = prepare_picture();
    draw_samples(work);
    finish_screen(work);
}

void ImageControl::note_marks()
{
    // Touches nothing but this control's screen copy and its record of it.
    if (!composed_.valid)
        return;
    const int rings = composed_.outer_thickness + composed_.thickness;
    const QRect inside = QRect(QPoint(0, 0), composed_.size).adjusted(rings, rings, -rings, -rings);
    composed_.marks = marks_outside(screen_, inside, composed_.covered, tcolor_to_qcolor(composed_.back).rgb());
    for (const QRect& m : composed_.marks)
        changed_ += m;
}

ImageControl::PictureWork ImageControl::prepare_picture()
{
    PictureWork work;
    const qreal dpr = devicePixelRatioF();
    const QSize px = (QSizeF(size()) * dpr).toSize();
    if (screen_.size() != px) {
        screen_ = px.isEmpty() ? QImage() : QImage(px, QImage::Format_RGB32);
        screen_.setDevicePixelRatio(dpr);
    }
    screen_stale_ = false;
    if (screen_.isNull())
        return work;
    work.bitmap = document_->Bitmap();
    if (!work.bitmap)
        return work;
    work.view = view_rect();
    // Unsmoothed grey, painted first after a change of what it shows (a
    // window drag, a new picture), goes onto the screen straight from the
    // samples through the display table: no display image is made for it.
    // Later repaints of the same display (layout, zoom, overlays) scale the
    // display image, made once and kept.
    const uint64_t generation = document_->display_generation();
    const bool changed = generation != painted_generation_;
    painted_generation_ = generation;
    if (changed && dpr == 1.0 && scaling_ != psResample && !work.view.isEmpty() && work.bitmap->is_grey()) {
        scaled_ = ScaledPicture();
        work.table = document_->display_table();
        work.clip = work.view & rect();
    }
    return work;
}

void ImageControl::draw_samples(PictureWork& work)
{
    // Touches nothing but this control's screen copy and what work names.
    if (!work.table || work.clip.isEmpty())
        return;
    const zv::Bitmap& b = *work.bitmap;
    if (scale_samples_onto_screen(b, *work.table, work.view, work.clip, screen_)) {
        work.covered = work.clip;
        if (work.view.size() != QSize(b.width, b.height))
            ++picture_scalings_;
    }
}

void ImageControl::finish_screen(const PictureWork& work)
{
    if (screen_.isNull())
        return;
    const qreal dpr = devicePixelRatioF();
    // The picture first, written straight into the screen copy (no painter
    // may be open on it meanwhile); then the background around it.
    const QImage* picture = nullptr;
    const QRect view = work.view;
    QRect covered = work.covered;
    bool own_scaling = !covered.isEmpty();
    if (work.bitmap && !own_scaling) {
        picture = &document_->display_image();
        if (picture->isNull() || view.isEmpty())
            picture = nullptr;
    }
    // Screen pixels are client pixels only at a device pixel ratio of 1; other
    // ratios and other formats take QPainter's scaling.
    if (picture && dpr == 1.0 && scalable_format(*picture)) {
        own_scaling = true;
        covered = paint_picture(*picture, view);
    } else if (!own_scaling) {
        scaled_ = ScaledPicture();
    }

    // The background around the picture: at a ratio of 1 written row by row
    // before the painter opens, as the picture was. Where only the picture
    // changed since the last composition, the background is still there but
    // for the overlay's marks: only those are filled.
    const QColor back = tcolor_to_qcolor(back_color_);
    const bool floater_drawn = floater_ && floater_shown_ && !floater_rect_.isEmpty();
    const bool background_kept = work.keep_background && dpr == 1.0 && composed_.valid && !floater_drawn &&
                                 !covered.isEmpty() &&
                                 composed_.size == screen_.size() && composed_.covered == covered &&
                                 composed_.back == back_color_ && composed_.frame == frame_color_ &&
                                 composed_.thickness == frame_thickness_ &&
                                 composed_.outer_thickness == frame_outer_thickness_;
    changed_ = background_kept ? QRegion(covered) : QRegion(rect());
    if (background_kept) {
        fill_screen_rects(screen_, composed_.marks, back.rgb());
        for (const QRect& m : composed_.marks)
            changed_ += m;
    } else if (dpr == 1.0) {
        fill_screen_outside(screen_, covered, back.rgb());
    }
    QPainter p(&screen_);
    if (dpr != 1.0) {
        if (covered.isEmpty()) {
            p.fillRect(rect(), back);
        } else {
            for (const QRect& band : QRegion(rect()).subtracted(covered))
                p.fillRect(band, back);
        }
    }
    if (picture && !own_scaling) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, scaling_ == psResample && view.size() != picture->size());
        p.drawImage(view, *picture);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    }

    if (floater_drawn) {
        if (floater_stale_) {
            GreyDisplayTable t;
            const LevelRange r = floater_->format == zv::Bitmap::Format::Gray16 ? level_min_max(*floater_) : LevelRange{};
            render_display(*floater_, {}, r, DisplayAdjust{}, floater_display_, t);
            floater_stale_ = false;
        }
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(floater_rect_, floater_display_);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    }

    p.save();
    emit OnPaint(&p);
    p.restore();
    draw_caption(p);

    // What this composition drew around the picture; the overlay's marks on
    // the background are looked for by note_marks, once the frames are drawn
    // (the same each time, and outside where the marks are looked for).
    composed_ = Composed();
    if (work.keep_background && dpr == 1.0 && !covered.isEmpty() && !floater_drawn) {
        composed_.valid = true;
        composed_.size = screen_.size();
        composed_.covered = covered;
        composed_.back = back_color_;
        composed_.frame = frame_color_;
        composed_.thickness = frame_thickness_;
        composed_.outer_thickness = frame_outer_thickness_;
    }

    QRect r = rect();
    for (int i = 0; i < frame_outer_thickness_ && r.width() > 0 && r.height() > 0; ++i) {
        p.setPen(tcolor_to_qcolor(frame_outer_hilite_));
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom());
        p.setPen(tcolor_to_qcolor(frame_outer_shadow_));
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        r.adjust(1, 1, -1, -1);
    }
    // Each ring of the frame as four filled edges: the same pixels as an
    // outlined rectangle, without the pen's stroking on every repaint.
    const QColor frame = tcolor_to_qcolor(frame_color_);
    for (int i = 0; i < frame_thickness_ && r.width() > 0 && r.height() > 0; ++i) {
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), frame);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), frame);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), frame);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), frame);
        r.adjust(1, 1, -1, -1);
    }
}

QRegion ImageControl::compose_now()
{
    screen_stale_ = true;
    repaint_pending_ = false;
    if (!isVisible())
        return {};
    PictureWork work = prepare_picture();
    work.keep_background = true;
    draw_samples(work);
    finish_screen(work);
    note_marks();
    return changed_;
}

std::vector<QRegion> ImageControl::compose_together(const std::vector<ImageControl*>& controls)
{
    const int n = int(controls.size());
    std::vector<PictureWork> jobs(static_cast<size_t>(n));
    std::vector<QRegion> changed(static_cast<size_t>(n));
    std::vector<char> shown(static_cast<size_t>(n), 0);
    for (int k = 0; k < n; ++k) {
        ImageControl* c = controls[size_t(k)];
        c->screen_stale_ = true;
        c->repaint_pending_ = false;
        shown[size_t(k)] = c->isVisible();
        if (shown[size_t(k)]) {
            jobs[size_t(k)] = c->prepare_picture();
            jobs[size_t(k)].keep_background = true;
        }
    }
    // The rows of each picture on a band of the pool: the pictures are
    // independent, each written into its own control's screen copy.
    for_each_part(n, [&](int k) {
        if (shown[size_t(k)])
            controls[size_t(k)]->draw_samples(jobs[size_t(k)]);
    });
    for (int k = 0; k < n; ++k)
        if (shown[size_t(k)])
            controls[size_t(k)]->finish_screen(jobs[size_t(k)]);
    // The marks around each picture looked for side by side, too.
    for_each_part(n, [&](int k) {
        if (shown[size_t(k)])
            controls[size_t(k)]->note_marks();
    });
    for (int k = 0; k < n; ++k)
        if (shown[size_t(k)])
            changed[size_t(k)] = controls[size_t(k)]->changed_;
    return changed;
}

void ImageControl::paintEvent(QPaintEvent* e)
{
    const QSize px = (QSizeF(size()) * devicePixelRatioF()).toSize();
    if (screen_stale_ || screen_.size() != px)
        render_screen();
    if (screen_.isNull())
        return;
    QPainter p(this);
    if (devicePixelRatioF() == 1.0 && copy_straight(p, e->region()))
        return;
    if (devicePixelRatioF() != 1.0 || e->region() == QRegion(rect())) {
        p.drawImage(QPoint(0, 0), screen_);
        return;
    }
    // Only the parts asked for: after a change of the picture alone the
    // background around it is on the screen already. One rectangle at a
    // time, each a plain copy of rows.
    for (const QRect& r : e->region())
        p.drawImage(r.topLeft(), screen_, r);
}

bool ImageControl::copy_straight(QPainter& p, const QRegion& parts)
{
    // Where the painter writes into a 32-bit image (the window's backing
    // store) at a whole-pixel offset from this control, the parts go into
    // it as rows of the screen copy. The paint event's region is what the
    // painter is clipped to, so nothing outside it is touched.
    QPaintEngine* engine = p.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return false;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return false;
    QImage& target = *static_cast<QImage*>(device);
    const QTransform t = p.deviceTransform();
    const QPoint at(qRound(t.dx()), qRound(t.dy()));
    if (t.type() > QTransform::TxTranslate || QPointF(at) != QPointF(t.dx(), t.dy()) || target.devicePixelRatio() != 1.0 ||
        !blit_target(target))
        return false;
    for (const QRect& r : parts) {
        const QRect part = r & rect();
        blit_rows(screen_, part, target, part.topLeft() + at);
    }
    return true;
}

void ImageControl::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // A hidden control may be told its size again; only a real change needs a new picture.
    if (screen_.size() != (QSizeF(size()) * devicePixelRatioF()).toSize())
        view_changed();
}

// ---------------------------------------------------------------- input

void ImageControl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        left_press_clicks_ = true;
    const QPoint pos = e->position().toPoint();
    emit OnMouseDown(e->button(), shift_state(e->modifiers(), e->buttons()), pos.x(), pos.y());
}

void ImageControl::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A double click stands for the second press: the double-click event, then that press.
    left_press_clicks_ = false;
    const QPoint pos = e->position().toPoint();
    if (e->button() == Qt::LeftButton)
        emit OnDblClick();
    emit OnMouseDown(e->button(), shift_state(e->modifiers(), e->buttons(), true), pos.x(), pos.y());
}

void ImageControl::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    emit OnMouseMove(shift_state(e->modifiers(), e->buttons()), pos.x(), pos.y());
}

void ImageControl::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    if (e->button() == Qt::LeftButton && left_press_clicks_) {
        left_press_clicks_ = false;
        if (rect().contains(pos))
            emit OnClick();
    }
    emit OnMouseUp(e->button(), shift_state(e->modifiers(), e->buttons()), pos.x(), pos.y());
}

void ImageControl::keyPressEvent(QKeyEvent* e)
{
    emit OnKeyDown(e->key(), shift_state(e->modifiers(), Qt::NoButton));
    QWidget::keyPressEvent(e);
}

void ImageControl::wheelEvent(QWheelEvent* e)
{
    const QPoint pos = e->position().toPoint();
    emit OnMouseWheel(e->angleDelta().y(), shift_state(e->modifiers(), e->buttons()), pos.x(), pos.y());
    e->accept();
}

}  // namespace zv
