// Viewport layouts and selection: one, two or four viewports in the image
// area, the selection frames, the active viewport with its yellow outer
// frame, and the cine controls that follow the active viewport.
#include "app/global.h"
#include "app/tform1.h"
#include "viewer/viewport_layout.h"
#include "widgets/play_control.h"

#include <QFrame>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

namespace {

// Frame colours (0x00BBGGRR): red 213, green 213, blue 234 for a selected viewport.
constexpr int32_t kSelectedFrame = 0x00EAD5D5;
constexpr int32_t kUnselectedFrame = 0;

// Places the panels of the current layout, each one's image refitted right
// after it gets its place. The image and play controls are given the panel's
// size at once, so the refit sees the new client also while the form is hidden.
void place_viewports(TForm1& f)
{
    const std::array<QRect, 4> rects =
        layout_panel_rects(f.image_forms.images_count, f.image_forms.active_image, f.Panel_images->size());
    for (int n = 0; n < 4; ++n) {
        QFrame* panel = f.viewport_panel(n);
        if (!panel)
            continue;
        const QRect& r = rects[size_t(n)];
        if (r.isEmpty()) {
            panel->hide();
            continue;
        }
        panel->show();
        panel->setGeometry(r);
        const QRect inside(QPoint(0, 0), r.size());
        if (zv::PlayControl* cine = f.viewport_cine(n))
            cine->setGeometry(inside);
        zv::ImageControl* image = f.viewport_image(n);
        if (!image)
            continue;
        image->setGeometry(inside);
        if (auto_fit_on_load)
            f.Fit_Image_To_Viewport(image);
        else
            f.Show_Actual_Size(image, true, true);
    }
}

// Automatic repaint off on all four image controls for a layout change, and
// back to the value the first one had.
class LayoutRepaintHold {
public:
    explicit LayoutRepaintHold(TForm1& f) : f_(f), was_(f.Image1->AutoRepaint())
    {
        for (int n = 0; n < 4; ++n)
            f_.viewport_image(n)->SetAutoRepaint(false);
    }
    ~LayoutRepaintHold()
    {
        for (int n = 0; n < 4; ++n)
            f_.viewport_image(n)->SetAutoRepaint(was_);
    }

private:
    TForm1& f_;
    bool was_;
};

void enable_page_buttons(TForm1& f, bool on)
{
    for (const char* name : {"button_Previous_Page_Act", "button_Next_Page_Act"})
        if (auto* b = f.findChild<QToolButton*>(QLatin1String(name)))
            b->setEnabled(on);
}

// What every layout change does after the panels are placed and the
// viewports activated: region insets off, page buttons, first page loaded.
void finish_layout_change(TForm1& f)
{
    f.end_region_tool();
    enable_page_buttons(f, f.image_forms.images_count != 1);
    f.Load_Page();
}

}  // namespace

void TForm1::View_One_Image_ActExecute(QObject* /*Sender*/)
{
    {
        LayoutRepaintHold hold(*this);
        image_forms.images_count = 1;
        place_viewports(*this);
        Activate_Viewport(image_forms.active_image);
        Select_Viewport_Frames(image_forms.active_image);
    }
    finish_layout_change(*this);
}

void TForm1::View_Two_Images_Horizontally_ActExecute(QObject* /*Sender*/)
{
    {
        LayoutRepaintHold hold(*this);
        image_forms.images_count = 2;
        image_forms.active_image = 0;
        place_viewports(*this);
        Activate_Viewport(0);
        Select_Viewport_Frames(-1);
    }
    finish_layout_change(*this);
}

void TForm1::View_Four_Images_ActExecute(QObject* /*Sender*/)
{
    {
        LayoutRepaintHold hold(*this);
        image_forms.images_count = 4;
        image_forms.active_image = 0;
        place_viewports(*this);
        Activate_Viewport(0);
        Select_Viewport_Frames(-1);
    }
    finish_layout_change(*this);
}

// A new size of the image area (the window resized or maximised) re-places
// and refits the shown viewports of the current layout. It keeps the active
// viewport, the selection, the pictures on show and everything the user did
// to them: running the whole layout action here would reload the first page.
void TForm1::Panel_imagesResize(QObject* /*Sender*/)
{
    const int count = image_forms.images_count;
    if (count != 1 && count != 2 && count != 4)
        return;
    if (!viewport_image(0) || !viewport_panel(0))
        return;  // the form is still being built
    LayoutRepaintHold hold(*this);
    place_viewports(*this);
}

void TForm1::Select_Viewport_Frames(int32_t target)
{
    if (target >= 0 && target <= 3) {
        for (int n = 0; n < 4; ++n) {
            viewport_image(n)->SetFrameColor(kUnselectedFrame);
            image_forms.selected[size_t(n)] = 0;
        }
        image_forms.selection_mode = 0;
        viewport_image(target)->SetFrameColor(kSelectedFrame);
        image_forms.selected[size_t(target)] = 1;
        image_forms.selection_mode = 1;
    } else if (target == -1) {
        for (int n = 0; n < 4; ++n) {
            viewport_image(n)->SetFrameColor(kSelectedFrame);
            image_forms.selected[size_t(n)] = 1;
        }
        image_forms.selection_mode = 4;
    }
}

void TForm1::Activate_Viewport(int32_t viewport)
{
    if (viewport < 0 || viewport > 3)
        return;
    if (image_forms.selection_mode == 1)
        Select_Viewport_Frames(viewport);
    image_forms.active_image = viewport;

    // The slider's change handler stays detached while the controls follow.
    const QSignalBlocker slider_quiet(VrTrackBar1);
    VrTrackBar1->setEnabled(false);
    VrTrackBar1->setRange(0, 1);

    for (int n = 0; n < 4; ++n)
        viewport_image(n)->SetFrameOuterThickness(n == viewport ? 1 : 0);

    zv::ImageControl* image = viewport_image(viewport);
    zv::PlayControl* cine = viewport_cine(viewport);
    const int pages = int(image->BitmapList().size());
    if (cine && !cine->isHidden()) {
        Enable_Cine_Controls(true);
        VrTrackBar1->setMaximum(cine->FrameCount());
        VrTrackBar1->setValue(cine->CurrentFramePosition() + 1);
    } else if (pages >= 2) {
        Enable_Cine_Controls(true);
        VrTrackBar1->setMaximum(pages);
        VrTrackBar1->setValue(image->BitmapListIndex() + 1);
    } else if (pages == 0) {
        Enable_Cine_Controls(false);
    }
    // A single picture leaves the cine buttons as the viewport before had them.

    Label14->setText(QString::number(VrTrackBar1->value()));
    Label15->setText(QStringLiteral("/") + QString::number(VrTrackBar1->maximum()));
    // The cine panel, and the playing flag, follow the active viewport.
    Cine_Panel->setVisible(shows_cine(viewport) || pages >= 2);
    update_cine_playing();
}

void TForm1::Image1Click(QObject* /*Sender*/) { Activate_Viewport(0); }
void TForm1::Image2Click(QObject* /*Sender*/) { Activate_Viewport(1); }
void TForm1::Image3Click(QObject* /*Sender*/) { Activate_Viewport(2); }
void TForm1::Image4Click(QObject* /*Sender*/) { Activate_Viewport(3); }
