#include "viewer/region_tool.h"

#include "app/global.h"
#include "app/tform1.h"
#include "viewer/operation_codes.h"
#include "viewer/screen_cursor.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

namespace zv {

namespace {

// Where viewport n's inset shows now, in the viewport's client coordinates.
QRect inset_client_rect(const ImageControl* viewport, const RegionInset& inset)
{
    return viewport->view_transform().bitmap_to_client(inset.rect());
}

bool over_shown_inset(TForm1& f, const ImageControl* viewport, QPoint client)
{
    const RegionInset& inset = f.image_forms.region[size_t(viewport->Tag() & 3)];
    return inset.shown() && viewport->Bitmap() && inset_client_rect(viewport, inset).contains(client);
}

// Sends the mouse over a shown inset (and all of a drag that began on one)
// to the inset's handlers instead of the viewport's, and paints each
// viewport's inset over its picture and overlays.
class RegionInsetWatch final : public QObject {
public:
    RegionInsetWatch(TForm1& form, const RegionTool& tool) : f_(form), tool_(tool) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* viewport = qobject_cast<ImageControl*>(watched);
        if (!viewport || !is_viewport_number(viewport->Tag()))
            return false;
        const bool dragging = tool_.dragging(viewport->Tag());
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint p = e->position().toPoint();
            // A press while another button drags the viewport stays the viewport's.
            const bool first_button = e->buttons() == e->button();
            if (!dragging && !(first_button && over_shown_inset(f_, viewport, p)))
                return false;
            f_.Region_Mouse_Down(viewport, e->button(),
                                 shift_state(e->modifiers(), e->buttons(),
                                             event->type() == QEvent::MouseButtonDblClick),
                                 p.x(), p.y());
            return true;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint p = e->position().toPoint();
            // Moves with a button held belong to whoever took the press.
            if (!dragging && !(e->buttons() == Qt::NoButton && over_shown_inset(f_, viewport, p)))
                return false;
            f_.Region_Mouse_Move(viewport, shift_state(e->modifiers(), e->buttons()), p.x(), p.y());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (!dragging)
                return false;
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint p = e->position().toPoint();
            f_.Region_Mouse_Up(viewport, e->button(), shift_state(e->modifiers(), e->buttons()), p.x(), p.y());
            return true;
        }
        case QEvent::Leave: {
            // The resize cursor of an inset's corner does not follow the pointer out.
            const QCursor* now = QGuiApplication::overrideCursor();
            if (!dragging && now && now->shape() == Qt::SizeFDiagCursor)
                zv::show_default_cursor();
            return false;
        }
        default:
            return false;
        }
    }

private:
    TForm1& f_;
    const RegionTool& tool_;
};

}  // namespace

RegionTool::RegionTool(TForm1& form) : f_(form) {}

RegionTool::~RegionTool() = default;

// The inset paint connected after the viewports' own overlay paint comes
// after it, as the inset lies over everything else the viewport shows.
void RegionTool::install()
{
    auto watch = std::make_unique<RegionInsetWatch>(f_, *this);
    for (int n = 0; n < 4; ++n) {
        ImageControl* viewport = f_.viewport_image(n);
        if (!viewport)
            continue;
        viewport->installEventFilter(watch.get());
        QObject::connect(viewport, &ImageControl::OnPaint, watch.get(),
                         [this, viewport](QPainter* canvas) { f_.paint_region_inset(viewport, canvas); });
    }
    watch_ = std::move(watch);
}

void RegionTool::paint(ImageControl* viewport, QPainter* canvas)
{
    if (!canvas || !viewport->Bitmap() || !is_viewport_number(viewport->Tag()))
        return;
    RegionInset& inset = f_.image_forms.region[size_t(viewport->Tag())];
    if (!inset.shown())
        return;
    inset.paint(*canvas, viewport->view_transform(), {true, viewport->PaintScaling() == psResample});
}

QRubberBand* RegionTool::rubber_band() const
{
    return band_;
}

void RegionTool::end()
{
    drag_.end();
    hide_band();
}

void RegionTool::show_band(ImageControl* viewport, const QRect& outline)
{
    if (!band_)
        band_ = new QRubberBand(QRubberBand::Rectangle, viewport);
    else if (band_->parentWidget() != viewport)
        band_->setParent(viewport);
    if (outline.isEmpty()) {
        band_->hide();
        return;
    }
    band_->setGeometry(outline);
    band_->show();
    band_->raise();
}

void RegionTool::hide_band()
{
    if (band_)
        band_->hide();
}

// ---------------------------------------------------------------- drawing a rectangle (tool 325)

void RegionTool::press(ImageControl* viewport, int X, int Y)
{
    if (!viewport || !is_viewport_number(viewport->Tag()))
        return;
    const size_t n = size_t(viewport->Tag());
    Timage_forms& forms = f_.image_forms;
    RegionInset& inset = forms.region[n];
    if (inset.exists()) {
        // One inset a viewport: with one there, shown or not, the drag pans.
        f_.tool_mode = tool::kPan;
        return;
    }
    inset.make(forms.zoom[n], forms.ww[n], forms.wl[n], forms.brightness[n], forms.contrast[n]);
    f_.apply_viewport_window(viewport, forms.ww[n], forms.wl[n], false, false);
    inset.edges = RegionEdges::at(QPoint(X, Y));
}

void RegionTool::move(ImageControl* viewport, ShiftState Shift, int X, int Y)
{
    if (!viewport || !is_viewport_number(viewport->Tag()) || !Shift.testFlag(ssLeft))
        return;
    RegionInset& inset = f_.image_forms.region[size_t(viewport->Tag())];
    if (!inset.exists() || inset.shown())
        return;
    zv::show_default_cursor();
    // Outside the viewport the far corner stays at its last place over it.
    if (viewport->rect().contains(X, Y)) {
        inset.edges.right = X;
        inset.edges.bottom = Y;
    }
    show_band(viewport, inset.edges.outline());
}

void RegionTool::release(ImageControl* viewport)
{
    if (!viewport || !is_viewport_number(viewport->Tag()))
        return;
    RegionInset& inset = f_.image_forms.region[size_t(viewport->Tag())];
    if (!inset.exists() || inset.shown())
        return;
    hide_band();
    const RegionCrop crop = region_crop(viewport->view_transform(), inset.edges);
    inset.edges = inset.edges.normalised();
    // Less than a pixel of the picture: no inset shows, and the next left
    // press on this viewport pans until the tool is switched off.
    if (crop.width < 1 || crop.height < 1)
        return;
    inset.take_pixels(viewport->document(), crop.bitmap_rect());
    inset.show();
    viewport->RepaintAll();
}

// ---------------------------------------------------------------- the inset's own mouse steps

void RegionTool::inset_down(ImageControl* viewport, Qt::MouseButton Button, int X, int Y)
{
    if (!viewport || !is_viewport_number(viewport->Tag()))
        return;
    const int n = viewport->Tag();
    RegionInset& inset = f_.image_forms.region[size_t(n)];
    if (!inset.shown())
        return;
    const QRect shown = inset_client_rect(viewport, inset);
    const QPoint local = QPoint(X, Y) - shown.topLeft();
    // The drag goes on over the viewport and beyond until every button is up.
    if (Button == Qt::LeftButton) {
        f_.region_grab = uint8_t(region_grab_at(local, shown.size()));
        f_.region_rubber_rect = {local.x(), local.y(), X, Y};
        inset.edges = RegionEdges::of(shown);
        drag_.begin_left(n, {inset.edges, inset.rect()});
    } else {
        // A right drag starts from here, also when no move came before the press.
        drag_.begin(n);
        f_.region_rubber_rect[0] = local.x();
        f_.region_rubber_rect[1] = local.y();
    }
}

void RegionTool::inset_move(ImageControl* viewport, ShiftState Shift, int X, int Y)
{
    if (!viewport || !is_viewport_number(viewport->Tag()))
        return;
    const int n = viewport->Tag();
    RegionInset& inset = f_.image_forms.region[size_t(n)];
    if (!inset.shown())
        return;
    std::array<int32_t, 4>& last_points = f_.region_rubber_rect;
    const QRect shown = inset_client_rect(viewport, inset);
    const QPoint local = QPoint(X, Y) - shown.topLeft();
    const QPoint last(last_points[0], last_points[1]);

    if (region_corner_zone(local, shown.size()))
        put_screen_cursor(QCursor(Qt::SizeFDiagCursor));
    else
        zv::show_default_cursor();

    if (Shift.testFlag(ssLeft) && drag_.on(n)) {
        const QPoint pointer(X, Y);
        const QPoint step = pointer - QPoint(last_points[2], last_points[3]);
        const auto grab = RegionGrab(f_.region_grab);
        inset.edges = region_drag_step(inset.edges, grab, pointer, step, viewport->rect());
        show_band(viewport, inset.edges.outline());
        if (grab == RegionGrab::move) {
            last_points[2] = X;
            last_points[3] = Y;
        }
    } else if (Shift.testFlag(ssRight)) {
        const size_t i = size_t(n);
        if (inset.has_own_window()) {
            put_screen_cursor(f_.screen_cursor(kWindowLevelCursor));
            const InsetWindow w = region_window_step(inset.ww, inset.wl, local - last);
            inset.ww = w.width;
            inset.wl = w.level;
            inset.apply_window(f_.image_forms.rescale_intercept[i], f_.image_forms.rescale_slope[i],
                               ww_wl_low_color, ww_wl_high_color);
        } else {
            const InsetLook look = region_look_step(inset.brightness, inset.contrast, local.x() - last.x());
            f_.Apply_Region_Intensity_Contrast(inset, look.brightness, look.contrast);
        }
        // The inset shows its new setting at once; the viewport's own stays.
        viewport->RepaintAll();
    }
    last_points[0] = local.x();
    last_points[1] = local.y();
}

void RegionTool::inset_up(ImageControl* viewport, Qt::MouseButton Button, ShiftState Shift)
{
    if (!viewport || !is_viewport_number(viewport->Tag()))
        return;
    drag_.release(!!(Shift & (ssLeft | ssRight | ssMiddle)));
    if (Button != Qt::LeftButton)
        return;
    RegionInset& inset = f_.image_forms.region[size_t(viewport->Tag())];
    hide_band();
    if (!inset.shown())
        return;
    const RegionCrop crop = region_crop(viewport->view_transform(), inset.edges, drag_.start());
    inset.edges = inset.edges.normalised();
    // Less than a pixel: the inset keeps its place and its pixels.
    if (crop.width <= 0 || crop.height <= 0)
        return;
    // A move keeps the inset's size; a corner gives it the new one. Either
    // way its pixels are cut afresh from what the viewport holds now.
    const QRect rect =
        RegionGrab(f_.region_grab) == RegionGrab::move ? QRect(crop.origin, inset.rect().size()) : crop.bitmap_rect();
    inset.take_pixels(viewport->document(), rect);
    viewport->RepaintAll();
}

}  // namespace zv
