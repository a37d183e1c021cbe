// The viewport mouse handlers. Each viewport's press, move and release reach
// the mouse engine with that viewport's own control; the engine decides, and
// the main window does the widget work it asks for.
#include "app/global.h"
#include "app/tform1.h"
#include "imaging/sample_range.h"
#include "viewer/operation_codes.h"
#include "viewer/screen_cursor.h"
#include "widgets/dialog_seam.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <optional>

namespace {

// The main window as the mouse engine sees it, for one event.
class FormMouseHost final : public zv::MouseHost {
public:
    // n: the viewport the event is for.
    FormMouseHost(TForm1& form, int n) : f_(form), n_(n) {}

    // The host is built anew for each event, so it keeps no state of its own: these hand the
    // engine references to the form's own fields, and whatever the engine writes there lasts until
    // the next press, move or release.
    int32_t& tool_mode() override { return f_.tool_mode; }
    bool& mouse_engaged() override { return f_.mouse_engaged; }
    int32_t& object_under_edit() override { return f_.object_under_edit; }
    // Only a loop in the viewport under the mouse holds its tools back.
    bool cine_playing() const override { return f_.cine_plays(n_); }
    // Unlike n_, this is the viewport the user activated, which need not be the one under the
    // mouse.
    int active_viewport() const override { return f_.image_forms.active_image; }
    Timage_forms& forms() override { return f_.image_forms; }
    // Masking with 3 maps any number onto one of the four lists; 5, for example, reaches the list
    // of viewport 1.
    QVector<TDrawing_Objects>& objects(int n) override { return f_.drawing_objects[size_t(n & 3)]; }
    zv::NewObjectColours new_object_colours() const override
    {
        // A new object takes its colours from the current drawing font and the transparent back
        // setting.
        return {draw_font.color, draw_font.back_color, transparent_back};
    }

    bool has_picture(int n) const override { return image(n)->Bitmap() != nullptr; }
    zv::ViewTransform view_transform(int n) const override { return image(n)->view_transform(); }
    // Bit depth and the grey flag come from the control; the sample sign and stored bits come from
    // the bitmap, so without a picture they keep the defaults of PictureFacts.
    zv::PictureFacts picture(int n) const override
    {
        const zv::ImageControl* im = image(n);
        zv::PictureFacts p;
        p.bit_depth = im->ImageBitDepth();
        p.grey = im->GrayScaleKind() != 0;
        if (const zv::BitmapPtr b = im->Bitmap()) {
            // The picture's own samples, as its level table is indexed.
            p.is_signed = zv::has_signed_samples(*b);
            p.bits_stored = zv::level_bits(*b);
        }
        return p;
    }
    int zoom(int n) const override { return image(n)->PaintZoomFactor(); }
    bool has_region_inset(int n) const override { return f_.has_region_inset(n); }

    // Apply_Viewport_Operation is given only the code, so the operands are first written to the
    // form's locked fields. Any other code stores nothing and goes straight through.
    void dispatch(const zv::Operation& op) override
    {
        switch (op.code) {
        case zv::op::kZoom:
            f_.locked_zoom = op.a;
            break;
        case zv::op::kWindowLevel:
            f_.locked_ww = op.a;
            f_.locked_wl = op.b;
            break;
        case zv::op::kBrightnessContrast:
            f_.locked_brightness = op.a;
            f_.locked_contrast = op.b;
            break;
        case zv::op::kGamma:
            f_.locked_gamma = op.a;
            break;
        case zv::op::kPan:
            // Set before the pan runs, so a region inset moves by this step.
            f_.locked_pan_x = op.a;
            f_.locked_pan_y = op.b;
            f_.pan_delta_x = op.step.x();
            f_.pan_delta_y = op.step.y();
            break;
        default:
            break;
        }
        f_.Apply_Viewport_Operation(op.code);
    }
    void open_menu(int n, zv::ViewportMenu menu, QPoint client) override
    {
        // The object colours menu is PopupMenu1 and every other menu is AdvPopupMenu2. A menu that
        // is not there opens nothing.
        QMenu* m = menu == zv::ViewportMenu::object_colours ? f_.PopupMenu1 : f_.AdvPopupMenu2;
        if (m)
            zv::DialogSeam::popup_menu(*m, image(n)->mapToGlobal(client));
    }
    void set_screen_cursor(zv::MouseCursor cursor) override
    {
        switch (cursor) {
        case zv::MouseCursor::standard:
            // An empty cursor asks for the standard cursor rather than setting one.
            zv::put_screen_cursor(std::nullopt);
            break;
        case zv::MouseCursor::hand_point:
            zv::put_screen_cursor(QCursor(Qt::PointingHandCursor));
            break;
        case zv::MouseCursor::pan:
            zv::put_screen_cursor(f_.screen_cursor(zv::kPanCursor));
            break;
        case zv::MouseCursor::brightness_contrast:
            zv::put_screen_cursor(f_.screen_cursor(zv::kBrightnessContrastCursor));
            break;
        case zv::MouseCursor::window_level:
            zv::put_screen_cursor(f_.screen_cursor(zv::kWindowLevelCursor));
            break;
        case zv::MouseCursor::zoom:
            zv::put_screen_cursor(QCursor(Qt::SizeVerCursor));
            break;
        }
    }
    // This affects only the control's own cursor, not the screen cursor set above.
    void reset_viewport_cursor(int n) override { image(n)->unsetCursor(); }
    // Bit k is set only for a label that was shown and is now hidden. For example, with labels 0
    // and 2 on show the result is 5 (binary 101), so show_info_labels later brings back those two
    // and leaves hidden the ones that already were.
    unsigned hide_info_labels() override
    {
        unsigned hidden = 0;
        for (int k = 0; k < 4; ++k)
            if (QLabel* label = f_.viewport_label(k); label && !label->isHidden()) {
                label->hide();
                hidden |= 1u << k;
            }
        return hidden;
    }
    void show_info_labels(unsigned labels) override
    {
        for (int k = 0; k < 4; ++k)
            if (QLabel* label = f_.viewport_label(k); label && (labels & (1u << k)))
                label->show();
    }
    void repaint(int n) override { image(n)->RepaintAll(); }
    // A copy of the document goes to image_tmp only when that control exists.
    void release_done(int n) override
    {
        zv::ImageControl* im = image(n);
        if (f_.image_tmp)
            f_.image_tmp->CopyBitmapFrom(im->document());
        // Frames of several are shown as they are, whether the image control
        // holds them all or the play control hands them over one by one.
        const bool frames = im->BitmapListCount() > 1 || f_.shows_cine(n);
        im->SetPaintScaling(frames ? zv::psNormal : zv::psResample);
    }
    // Drawing with NotDestination inverts the pixels under the pen, so the outline shows on both
    // light and dark pictures, and drawing the same rectangle again inverts them back. Normalising
    // keeps the size positive when the drag runs up or to the left.
    void draw_inverted_outline(int n, QPoint a, QPoint b) override
    {
        image(n)->draw_on_canvas([a, b](QPainter& p) {
            p.setCompositionMode(QPainter::RasterOp_NotDestination);
            p.setPen(QPen(Qt::white, 0));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRect(a, b).normalized());
        });
    }

    // This and the forwarders below call the form's member with the image control of viewport n.
    void measurement_texts(int n, TDrawing_Objects& object) override { f_.measurement_texts(image(n), object); }
    bool calibration_release(int n, int32_t index) override { return f_.calibration_release(image(n), index); }
    void text_editor_release(int n) override { f_.text_editor_release(image(n)); }
    void region_press(int n, QPoint client) override { f_.region_tool_press(image(n), client.x(), client.y()); }
    void region_move(int n, zv::ShiftState keys, QPoint client) override
    {
        f_.region_tool_move(image(n), keys, client.x(), client.y());
    }
    void region_release(int n, Qt::MouseButton button, QPoint client) override
    {
        f_.region_tool_release(image(n), button, client.x(), client.y());
    }
    // RepaintAll comes first so the number is written over a fresh picture and not over the text
    // of the previous position.
    void show_ct_number(int n, QPoint bitmap, QPoint client) override
    {
        zv::ImageControl* im = image(n);
        im->RepaintAll();
        const QString text = QString::number(f_.Pixel_To_CT_Number(im, bitmap.x(), bitmap.y())) + QStringLiteral(" HU");
        QFont font = im->font();
        font.setBold(true);
        im->draw_on_canvas([&](QPainter& p) {
            p.setFont(font);
            p.setPen(Qt::white);
            // The text starts one pixel right of and below the pointer's client point, in a box
            // 400 by 100 pixels, left and top aligned.
            p.drawText(QRect(client + QPoint(1, 1), QSize(400, 100)), Qt::AlignLeft | Qt::AlignTop, text);
        });
    }

private:
    // Every viewport number is turned into its control through the form, so all the widget work
    // goes to that viewport's own control.
    zv::ImageControl* image(int n) const { return f_.viewport_image(n); }

    TForm1& f_;
    // Only cine_playing reads n_, the viewport the event came in on.
    int n_ = 0;
};

}  // namespace

// ---------------------------------------------------------------- the engine's entries

void TForm1::Viewport_Mouse_Down(zv::ImageControl* viewport, Qt::MouseButton Button, zv::ShiftState Shift, int X,
                                 int Y)
{
    // A null control, or a Tag that is not a viewport number, is ignored before the engine sees
    // it. The host and the engine are both given the same Tag.
    if (!viewport || !zv::is_viewport_number(viewport->Tag()))
        return;
    FormMouseHost host(*this, viewport->Tag());
    mouse_engine.press(host, viewport->Tag(), Button, Shift, QPoint(X, Y));
}

void TForm1::Viewport_Mouse_Move(zv::ImageControl* viewport, zv::ShiftState Shift, int X, int Y)
{
    if (!viewport || !zv::is_viewport_number(viewport->Tag()))
        return;
    FormMouseHost host(*this, viewport->Tag());
    mouse_engine.move(host, viewport->Tag(), Shift, QPoint(X, Y));
}

void TForm1::Viewport_Mouse_Up(zv::ImageControl* viewport, Qt::MouseButton Button, zv::ShiftState Shift, int X, int Y)
{
    if (!viewport || !zv::is_viewport_number(viewport->Tag()))
        return;
    FormMouseHost host(*this, viewport->Tag());
    mouse_engine.release(host, viewport->Tag(), Button, Shift, QPoint(X, Y));
}

// In a tool mode at or above kPan the viewports keep the cursors they have; below it, each control
// that exists has its own cursor removed.
void TForm1::Reset_Viewport_Cursors()
{
    if (tool_mode >= zv::tool::kPan)
        return;
    for (int n = 0; n < 4; ++n)
        if (zv::ImageControl* image = viewport_image(n))
            image->unsetCursor();
}

// ---------------------------------------------------------------- forwarders: each passes its own viewport

void TForm1::Image1MouseDown(QObject* /*Sender*/, Qt::MouseButton Button, zv::ShiftState Shift, int X, int Y)
{
    // Sender is ignored: each forwarder names its own control, so an event for Image1 always
    // reaches the engine as Image1's.
    Viewport_Mouse_Down(Image1, Button, Shift, X, Y);
}
void TForm1::Image1MouseMove(QObject* /*Sender*/, zv::ShiftState Shift, int X, int Y)
{
    Viewport_Mouse_Move(Image1, Shift, X, Y);
}
void TForm1::Image1MouseUp(QObject* /*Sender*/, Qt::MouseButton Button, zv::ShiftState Shift, int X, int Y)
{
    Viewport_Mouse_Up(Image1, Button, Shift, X, Y);
}
void TForm1::Image2MouseDown(QObject* /*Sender*/, Qt::MouseButton Button, zv::ShiftState Shift, int X, int Y)
{
    Viewport_Mouse_Down(Image2, Button, Shift, X, Y);
}
void TForm1::Image2MouseMove(QObject* /*Sender*/, zv::ShiftState Shift, int X, int Y)
{
    Viewport_Mouse_Move(Image2, Shift, X, Y);
}
void TForm1::Image2MouseUp(QObject* /*Sender*/, Qt::MouseButton Button, zv::ShiftState Shift, int X, int Y)
{
    Viewport_Mouse_Up(Image2, Button, Shift, X, Y);
}
void TForm1::Image3MouseDown(QObject* /*Sender*/, Qt::MouseButton Button, zv::ShiftState Shift, int X, int Y)
{
    Viewport_Mouse_Down(Image3, Button, Shift, X, Y);
}
void TForm1::Image3MouseMove(QObject* /*Sender*/, zv::ShiftState Shift, int X, int Y)
{
    Viewport_Mouse_Move(Image3, Shift, X, Y);
}
void TForm1::Image3MouseUp(QObject* /*Sender*/, Qt::MouseButton Button, zv::ShiftState Shift, int X, int Y)
{
    Viewport_Mouse_Up(Image3, Button, Shift, X, Y);
}
void TForm1::Image4MouseDown(QObject* /*Sender*/, Qt::MouseButton Button, zv::ShiftState Shift, int X, int Y)
{
    Viewport_Mouse_Down(Image4, Button, Shift, X, Y);
}
void TForm1::Image4MouseMove(QObject* /*Sender*/, zv::ShiftState Shift, int X, int Y)
{
    Viewport_Mouse_Move(Image4, Shift, X, Y);
}
void TForm1::Image4MouseUp(QObject* /*Sender*/, Qt::MouseButton Button, zv::ShiftState Shift, int X, int Y)
{
    Viewport_Mouse_Up(Image4, Button, Shift, X, Y);
}
