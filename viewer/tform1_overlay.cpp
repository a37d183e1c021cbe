// What lies over each viewport's picture, the annotation tools, the colour
// menu of an object's text, and the text editor of text annotations.
#include "app/global.h"
#include "app/settings_dialog.h"
#include "app/tform1.h"
#include "imaging/tcolor.h"
#include "imaging/view_transform.h"
#include "viewer/annotation_editor.h"
#include "viewer/operation_codes.h"
#include "viewer/overlay_painter.h"
#include "viewer/screen_cursor.h"
#include "widgets/dialog_seam.h"
#include "widgets/image_control.h"

#include <QApplication>
#include <QColorDialog>
#include <QEvent>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <memory>
#include <utility>

zv::OverlayStyle zv::OverlayStyle::from_settings()
{
    OverlayStyle s;
    s.line_width = ::line_width;
    s.line_color = ::line_color;
    s.font_points = draw_font.size;
    s.font_bold = draw_font.bold;
    s.font_italic = draw_font.italic;
    return s;
}

namespace {

// Tool buttons and menus take no focus, so a click on them leaves the editor
// open while their action runs: the editor's text would reach the object list
// only after the action changed it. While the editor is open, a press, double
// click or wheel turn anywhere outside it, and any keyboard shortcut, leave the
// editor first, before that widget or action does its own work.
class EditorLeaveWatch final : public QObject {
public:
    explicit EditorLeaveWatch(TForm1& form) : form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!form_.annotation_editor.is_open())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel: {
            const auto* w = qobject_cast<const QWidget*>(watched);
            if (w && !inside_editor(w))
                form_.commit_annotation_editor();
            break;
        }
        case QEvent::Shortcut:
            form_.commit_annotation_editor();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The editor, its parts, and the windows it owns (its context menu).
    bool inside_editor(const QWidget* w) const
    {
        for (; w; w = w->parentWidget())
            if (w == form_.AnnMemo)
                return true;
        return false;
    }

    TForm1& form_;
};

// The viewport whose object the colour menu was opened on: the right press
// that opened it gave that viewport the focus. Without a viewport in focus,
// the active one.
int colour_menu_viewport(const TForm1& f)
{
    const QWidget* focus = f.focusWidget();
    for (int n = 0; n < 4; ++n)
        if (focus && focus == f.viewport_image(n))
            return n;
    return f.image_forms.active_image & 3;
}

enum class TextColour { back, font };

void recolour_object_text(TForm1& f, TextColour which)
{
    const int n = colour_menu_viewport(f);
    zv::ImageControl* image = f.viewport_image(n);
    QVector<TDrawing_Objects>& list = f.drawing_objects[size_t(n)];
    const int32_t index = f.object_under_edit;
    // The press found the object on one of its points or on its text box:
    // either way it is the object whose text the user chose to recolour.
    if (!image || !zv::valid_object_index(list, index) || list[index].handle == zv::handle::kNone)
        return;
    // The dialog opens at the colour the text has now; a background still
    // transparent starts from the annotation background colour, the one an
    // opaque background takes by default.
    const TDrawing_Objects& o = list[index];
    const int32_t in_use = which == TextColour::font ? o.font_color
                           : o.back_color == zv::kTransparentBack ? draw_font.back_color
                                                                   : o.back_color;
    const std::optional<int32_t> colour = zv::pick_colour(f, in_use);
    if (!colour || !zv::valid_object_index(list, index))
        return;
    if (which == TextColour::back)
        list[index].back_color = *colour;
    else
        list[index].font_color = *colour;
    image->RepaintAll();
}

}  // namespace

// ---------------------------------------------------------------- painting

zv::OverlayScene TForm1::viewport_overlay_scene(int n) const
{
    const size_t i = size_t(n & 3);
    zv::OverlayScene scene;
    scene.ww_wl_text = image_forms.ww_wl_text[i];
    scene.zoom_text = image_forms.zoom_text[i];
    scene.show_orientation = show_orientation;
    scene.letters = image_forms.orientation_letters(n);
    scene.objects = &drawing_objects[i];
    scene.zoom = image_forms.zoom[i];
    return scene;
}

void TForm1::Image1Paint(QObject* Sender, QPainter& canvas, const zv::ViewTransform& view)
{
    const auto* image = qobject_cast<const zv::ImageControl*>(Sender);
    if (!image || !image->Bitmap() || !zv::is_viewport_number(image->Tag()))
        return;
    // A fitted picture's zoom follows its viewport and its picture (a resize,
    // a turned picture, a cine's frames): the overlay shows the zoom painted
    // now, and the record keeps it for the next drag and the text sizes.
    const int n = image->Tag();
    if (const int painted = image->PaintZoomFactor(); image_forms.zoom[size_t(n)] != painted)
        image_forms.set_zoom(n, painted);
    zv::OverlayScene scene = viewport_overlay_scene(image->Tag());
    scene.area = image->size();
    zv::OverlayPainter(zv::OverlayTarget::screen).paint(canvas, view, scene);
}

// ---------------------------------------------------------------- annotation tools

void TForm1::Ann_Draw_Arrow_ActExecute(QObject* /*Sender*/) { Apply_Viewport_Operation(zv::tool::kArrow); }
void TForm1::Ann_Draw_Line_ActExecute(QObject* /*Sender*/) { Apply_Viewport_Operation(zv::tool::kLine); }
void TForm1::Ann_Draw_Rect_ActExecute(QObject* /*Sender*/) { Apply_Viewport_Operation(zv::tool::kRectangle); }
void TForm1::Ann_Draw_Elipse_ActExecute(QObject* /*Sender*/) { Apply_Viewport_Operation(zv::tool::kEllipse); }

void TForm1::Ann_Write_Text_actExecute(QObject* /*Sender*/)
{
    const zv::ImageControl* active = viewport_image(image_forms.active_image & 3);
    if (!active || !active->Bitmap())
        return;
    Apply_Viewport_Operation(zv::tool::kText);
    zv::show_default_cursor();
}

// ---------------------------------------------------------------- colour menu

void TForm1::ChangeBackgroundColor1Click(QObject* /*Sender*/) { recolour_object_text(*this, TextColour::back); }
void TForm1::ChangeFontColor1Click(QObject* /*Sender*/) { recolour_object_text(*this, TextColour::font); }

// ---------------------------------------------------------------- text editor

void TForm1::Image1DblClick(QObject* /*Sender*/) { text_edit_pending = true; }

void TForm1::text_editor_release(zv::ImageControl* viewport)
{
    // An editor still open belongs to its own annotation.
    commit_annotation_editor();
    if (viewport && zv::is_viewport_number(viewport->Tag()) && AnnMemo) {
        const int n = viewport->Tag();
        QVector<TDrawing_Objects>& list = drawing_objects[size_t(n)];
        if (zv::valid_object_index(list, object_under_edit)) {
            const int32_t index = object_under_edit;
            TDrawing_Objects& o = list[index];
            edited_object = index;

            // The font the screen paints the annotation's text with.
            const zv::OverlayPainter screen(zv::OverlayTarget::screen);
            AnnMemo->setFont(screen.annotation_font(image_forms.zoom[size_t(n)]));
            QPalette palette = AnnMemo->palette();
            palette.setColor(QPalette::Text, zv::tcolor_to_qcolor(o.font_color));
            AnnMemo->setPalette(palette);
            if (AnnMemo->parentWidget() != viewport)
                AnnMemo->setParent(viewport);  // hidden by the move; shown below when it opens

            zv::normalise_text_box(o);
            const QRect place = zv::text_editor_rect(o, viewport->view_transform());
            AnnMemo->setMinimumSize(place.size());
            AnnMemo->setGeometry(place);

            if (o.moving)
                Load_Annotation_Memo(o.lines, o.text);
            if (text_edit_pending || !o.moving) {
                AnnMemo->clear();
                AnnMemo->setPlainText(o.lines ? o.lines->join(QLatin1Char('\n')) : zv::annotation_hint());
                AnnMemo->show();
                AnnMemo->raise();
                AnnMemo->setFocus(Qt::OtherFocusReason);
                AnnMemo->selectAll();
                text_edit_pending = false;
                annotation_editor.open(n, index, o);
                if (!annotation_editor.has_watch()) {
                    auto watch = std::make_unique<EditorLeaveWatch>(*this);
                    qApp->installEventFilter(watch.get());
                    annotation_editor.set_watch(std::move(watch));
                }
            }
        }
    }
    tool_mode = zv::tool::kSelect;
}

void TForm1::Load_Annotation_Memo(std::optional<QStringList>& lines, const QString& text)
{
    if (!AnnMemo)
        return;
    AnnMemo->clear();
    AnnMemo->setPlainText(text);
    lines = zv::text_lines(AnnMemo->toPlainText());
}

void TForm1::AnnMemoExit(QObject* /*Sender*/)
{
    // A pop-up (the editor's own context menu) or another window taking the
    // focus for a while does not leave the editor: its window keeps it as the
    // widget with the focus. Leaving moves that focus elsewhere.
    if (AnnMemo && AnnMemo->window()->focusWidget() == AnnMemo)
        return;
    commit_annotation_editor();
}

void TForm1::commit_annotation_editor()
{
    if (!annotation_editor.is_open() || !AnnMemo)
        return;
    // The editor closes before anything else: hiding it moves the focus, and
    // its own exit must then find nothing left to do.
    const int viewport = annotation_editor.commit(drawing_objects, AnnMemo->toPlainText()).value_or(0) & 3;
    AnnMemo->hide();
    if (zv::ImageControl* own = viewport_image(viewport))
        own->RepaintAll();
    if (viewport != (image_forms.active_image & 3))
        if (zv::ImageControl* active = viewport_image(image_forms.active_image & 3))
            active->RepaintAll();
    tool_mode = zv::tool::kSelect;
}
