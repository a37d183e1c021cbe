// The region tool and the region insets. The tool draws a rectangle on a
// viewport with a rubber band; its release cuts those pixels out into the
// viewport's inset (image_forms.region), which the viewport paints over its
// picture through its own view transform. Over a shown inset the mouse
// belongs to the inset: a left drag moves it or one of two corners resizes
// it, a right drag gives it a window (or brightness and contrast) of its own.
#include "app/global.h"
#include "app/tform1.h"
#include "viewer/operation_codes.h"
#include "viewer/region_inset.h"
#include "viewer/screen_cursor.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

namespace {

const QString kDrawRegionText = QStringLiteral("Draw Region");
const QString kRemoveRegionText = QStringLiteral("Remove Region");

// Where viewport n's inset shows now, in the viewport's client coordinates.
QRect inset_client_rect(const zv::ImageControl* viewport, const zv::RegionInset& inset)
{
    return viewport->view_transform().bitmap_to_client(inset.rect());
}

bool over_shown_inset(TForm1& f, const zv::ImageControl* viewport, QPoint client)
{
    const zv::RegionInset& inset = f.image_forms.region[size_t(viewport->Tag() & 3)];
    return inset.shown() && viewport->Bitmap() && inset_client_rect(viewport, inset).contains(client);
}

void show_rubber_band(TForm1& f, zv::ImageControl* viewport, const QRect& outline)
{
    if (!f.region_rubber_band)
        f.region_rubber_band = new QRubberBand(QRubberBand::Rectangle, viewport);
    else if (f.region_rubber_band->parentWidget() != viewport)
        f.region_rubber_band->setParent(viewport);
    if (outline.isEmpty()) {
        f.region_rubber_band->hide();
        return;
    }
    f.region_rubber_band->setGeometry(outline);
    f.region_rubber_band->show();
    f.region_rubber_band->raise();
}

void hide_rubber_band(TForm1& f)
{
    if (f.region_rubber_band)
        f.region_rubber_band->hide();
}

// Sends the mouse over a shown inset (and all of a drag that began on one)
// to the inset's handlers instead of the viewport's, and paints each
// viewport's inset over its picture and overlays.
class RegionInsetWatch final : public QObject {
public:
    explicit RegionInsetWatch(TForm1& form) : f_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* viewport = qobject_cast<zv::ImageControl*>(watched);
        if (!viewport || !zv::is_viewport_number(viewport->Tag()))
            return false;
        const int n = viewport->Tag();
        const bool dragging = f_.region_drag_viewport == n;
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
                                 zv::shift_state(e->modifiers(), e->buttons(),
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
            f_.Region_Mouse_Move(viewport, zv::shift_state(e->modifiers(), e->buttons()), p.x(), p.y());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (!dragging)
                return false;
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint p = e->position().toPoint();
            f_.Region_Mouse_Up(viewport, e->button(), zv::shift_state(e->modifiers(), e->buttons()), p.x(), p.y());
            return true;
        }
        case QEvent::Leave: {
            // The resize cursor of an inset's corner does not follow the pointer out.
            const QCursor* now = QGuiApplication::overrideCursor();
            if (!dragging && now && now->shape() == Qt::SizeFDiagCursor)
                Show_Default_Cursor();
            return false;
        }
        default:
            return false;
        }
    }

private:
    TForm1& f_;
};

}  // namespace

// ---------------------------------------------------------------- hooks and painting

// Called once the viewports paint their overlays: the inset paint connected
// after them comes after them, as the inset lies over everything else the
// viewport shows.
void TForm1::Install_Region_Hooks()
{
    auto watch = std::make_unique<RegionInsetWatch>(*this);
    for (int n = 0; n < 4; ++n) {
        zv::ImageControl* viewport = viewport_image(n);
        if (!viewport)
            continue;
        viewport->installEventFilter(watch.get());
        QObject::connect(viewport, &zv::ImageControl::OnPaint, watch.get(),
                         [this, viewport](QPainter* canvas) { Paint_Region_Inset(viewport, canvas); });
    }
    region_inset_watch = std::move(watch);
}

void TForm1::Paint_Region_Inset(zv::ImageControl* viewport, QPainter* canvas)
{
    if (!canvas || !viewport->Bitmap() || !zv::is_viewport_number(viewport->Tag()))
        return;
    zv::RegionInset& inset = image_forms.region[size_t(viewport->Tag())];
    if (!inset.shown())
        return;
    inset.paint(*canvas, viewport->view_transform(), {true, viewport->PaintScaling() == zv::psResample});
}

// ---------------------------------------------------------------- the action

void TForm1::Ann_Draw_Region_ActExecute(QObject* /*Sender*/)
{
    if (region_mode) {
        End_Region_Tool();
        return;
    }
    Apply_Viewport_Operation(zv::tool::kRegion);
    region_mode = true;
    Ann_Draw_Region_Act->setHint(kRemoveRegionText);
    Ann_Draw_Region_Act->setCaption(kRemoveRegionText);
}

void TForm1::End_Region_Tool()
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
    region_drag_viewport = -1;
    hide_rubber_band(*this);
    tool_mode = zv::tool::kNone;
    region_mode = false;
    Ann_Draw_Region_Act->setHint(kDrawRegionText);
    Ann_Draw_Region_Act->setCaption(kDrawRegionText);
}

bool TForm1::Has_Region_Inset(int viewport) const
{
    return zv::is_viewport_number(viewport) && image_forms.region[size_t(viewport)].exists();
}

// ---------------------------------------------------------------- drawing a rectangle (tool 325)

void TForm1::Region_Tool_Press(zv::ImageControl* viewport, int X, int Y)
{
    if (!viewport || !zv::is_viewport_number(viewport->Tag()))
        return;
    const size_t n = size_t(viewport->Tag());
    zv::RegionInset& inset = image_forms.region[n];
    if (inset.exists()) {
        // One inset a viewport: with one there, shown or not, the drag pans.
        tool_mode = zv::tool::kPan;
        return;
    }
    inset.make(image_forms.zoom[n], image_forms.ww[n], image_forms.wl[n], image_forms.brightness[n],
               image_forms.contrast[n]);
    apply_viewport_window(viewport, image_forms.ww[n], image_forms.wl[n], false, false);
    inset.edges = zv::RegionEdges::at(QPoint(X, Y));
}

void TForm1::Region_Tool_Move(zv::ImageControl* viewport, zv::ShiftState Shift, int X, int Y)
{
    if (!viewport || !zv::is_viewport_number(viewport->Tag()) || !Shift.testFlag(zv::ssLeft))
        return;
    zv::RegionInset& inset = image_forms.region[size_t(viewport->Tag())];
    if (!inset.exists() || inset.shown())
        return;
    Show_Default_Cursor();
    // Outside the viewport the far corner stays at its last place over it.
    if (viewport->rect().contains(X, Y)) {
        inset.edges.right = X;
        inset.edges.bottom = Y;
    }
    show_rubber_band(*this, viewport, inset.edges.outline());
}

void TForm1::Region_Tool_Release(zv::ImageControl* viewport, Qt::MouseButton /*Button*/, int /*X*/, int /*Y*/)
{
    if (!viewport || !zv::is_viewport_number(viewport->Tag()))
        return;
    zv::RegionInset& inset = image_forms.region[size_t(viewport->Tag())];
    if (!inset.exists() || inset.shown())
        return;
    hide_rubber_band(*this);
    const zv::RegionCrop crop = zv::region_crop(viewport->view_transform(), inset.edges);
    inset.edges = inset.edges.normalised();
    // Less than a pixel of the picture: no inset shows, and the next left
    // press on this viewport pans until the tool is switched off.
    if (crop.width < 1 || crop.height < 1)
        return;
    inset.take_pixels(viewport->document(), crop.bitmap_rect());
    inset.show();
    viewport->RepaintAll();
}

// ---------------------------------------------------------------- the inset's own mouse handlers

void TForm1::Region_Mouse_Down(zv::ImageControl* viewport, Qt::MouseButton Button, zv::ShiftState /*Shift*/, int X,
                               int Y)
{
    if (!viewport || !zv::is_viewport_number(viewport->Tag()))
        return;
    const int n = viewport->Tag();
    zv::RegionInset& inset = image_forms.region[size_t(n)];
    if (!inset.shown())
        return;
    const QRect shown = inset_client_rect(viewport, inset);
    const QPoint local = QPoint(X, Y) - shown.topLeft();
    // The drag goes on over the viewport and beyond until every button is up.
    region_drag_viewport = n;
    if (Button == Qt::LeftButton) {
        region_grab = uint8_t(zv::region_grab_at(local, shown.size()));
        region_rubber_rect = {local.x(), local.y(), X, Y};
        inset.edges = zv::RegionEdges::of(shown);
        region_drag_start = {inset.edges, inset.rect()};
    } else {
        // A right drag starts from here, also when no move came before the press.
        region_rubber_rect[0] = local.x();
        region_rubber_rect[1] = local.y();
    }
}

void TForm1::Region_Mouse_Move(zv::ImageControl* viewport, zv::ShiftState Shift, int X, int Y)
{
    if (!viewport || !zv::is_viewport_number(viewport->Tag()))
        return;
    const int n = viewport->Tag();
    zv::RegionInset& inset = image_forms.region[size_t(n)];
    if (!inset.shown())
        return;
    const QRect shown = inset_client_rect(viewport, inset);
    const QPoint local = QPoint(X, Y) - shown.topLeft();
    const QPoint last(region_rubber_rect[0], region_rubber_rect[1]);

    if (zv::region_corner_zone(local, shown.size()))
        zv::put_screen_cursor(QCursor(Qt::SizeFDiagCursor));
    else
        Show_Default_Cursor();

    if (Shift.testFlag(zv::ssLeft) && region_drag_viewport == n) {
        const QPoint pointer(X, Y);
        const QPoint step = pointer - QPoint(region_rubber_rect[2], region_rubber_rect[3]);
        const auto grab = zv::RegionGrab(region_grab);
        inset.edges = zv::region_drag_step(inset.edges, grab, pointer, step, viewport->rect());
        show_rubber_band(*this, viewport, inset.edges.outline());
        if (grab == zv::RegionGrab::move) {
            region_rubber_rect[2] = X;
            region_rubber_rect[3] = Y;
        }
    } else if (Shift.testFlag(zv::ssRight)) {
        const size_t i = size_t(n);
        if (inset.has_own_window()) {
            zv::put_screen_cursor(screen_cursor(zv::kWindowLevelCursor));
            const zv::InsetWindow w = zv::region_window_step(inset.ww, inset.wl, local - last);
            inset.ww = w.width;
            inset.wl = w.level;
            inset.apply_window(image_forms.rescale_intercept[i], image_forms.rescale_slope[i], ww_wl_low_color,
                               ww_wl_high_color);
        } else {
            const zv::InsetLook look = zv::region_look_step(inset.brightness, inset.contrast, local.x() - last.x());
            Apply_Region_Intensity_Contrast(inset, look.brightness, look.contrast);
        }
        // The inset shows its new setting at once; the viewport's own stays.
        viewport->RepaintAll();
    }
    region_rubber_rect[0] = local.x();
    region_rubber_rect[1] = local.y();
}

void TForm1::Region_Mouse_Up(zv::ImageControl* viewport, Qt::MouseButton Button, zv::ShiftState Shift, int /*X*/,
                             int /*Y*/)
{
    if (!viewport || !zv::is_viewport_number(viewport->Tag()))
        return;
    if (!(Shift & (zv::ssLeft | zv::ssRight | zv::ssMiddle)))
        region_drag_viewport = -1;
    if (Button != Qt::LeftButton)
        return;
    zv::RegionInset& inset = image_forms.region[size_t(viewport->Tag())];
    hide_rubber_band(*this);
    if (!inset.shown())
        return;
    const zv::RegionCrop crop = zv::region_crop(viewport->view_transform(), inset.edges, region_drag_start);
    inset.edges = inset.edges.normalised();
    // Less than a pixel: the inset keeps its place and its pixels.
    if (crop.width <= 0 || crop.height <= 0)
        return;
    // A move keeps the inset's size; a corner gives it the new one. Either
    // way its pixels are cut afresh from what the viewport holds now.
    const QRect rect = zv::RegionGrab(region_grab) == zv::RegionGrab::move
                           ? QRect(crop.origin, inset.rect().size())
                           : crop.bitmap_rect();
    inset.take_pixels(viewport->document(), rect);
    viewport->RepaintAll();
}

void TForm1::Apply_Region_Intensity_Contrast(zv::RegionInset& inset, int32_t brightness, int32_t contrast)
{
    inset.brightness = brightness;
    inset.contrast = contrast;
    inset.apply_look();
}
