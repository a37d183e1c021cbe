// Cine playback: the speed, the cine panel's controls, the play controls'
// frames and the "View as Cine" mode.
//
// The panel is shared by the four viewports and speaks of the active one: its
// buttons and slider address the active viewport's play control, and its
// slider and labels show that viewport's frame. Each play control's frames go
// to its own viewport's image control only.
#include "app/global.h"
#include "app/tform1.h"

#include "media/frame_rate.h"
#include "system/exception_log.h"
#include "viewer/cine_speed.h"
#include "viewer/cine_view.h"
#include "viewer/operation_codes.h"
#include "viewer/window_stage.h"
#include "widgets/image_control.h"
#include "widgets/play_control.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <cmath>

namespace {

// Shown and hidden play controls (by a load, an emptied viewport or a layout
// that hides their panel) change what plays on screen.
class PlayControlWatch : public QObject {
public:
    explicit PlayControlWatch(TForm1& form) : form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            form_.update_cine_playing();
        return QObject::eventFilter(watched, event);
    }

private:
    TForm1& form_;
};

bool source_exists(const zv::PlayControl* cine)
{
    return cine && !cine->SourceFile().isEmpty() && QFileInfo::exists(cine->SourceFile());
}

}  // namespace

void TForm1::Set_Cine_Speed(double fps)
{
    // No interval follows from a speed of 0 or less: nothing changes then.
    if (!(fps > 0.0) || !std::isfinite(fps))
        return;
    Timer1->setInterval(zv::frame_interval_ms(fps));
    Edit1->setText(zv::cine_speed_text(fps));
    cine_fps = fps;
    apply_cine_speed_to(image_forms.active_image);
}

void TForm1::apply_cine_speed_to(int v)
{
    zv::PlayControl* cine = viewport_cine(v);
    if (!cine)
        return;
    // A source with a frame rate of its own (a clip, a picture's pages, a
    // DICOM file with a frame time) plays at the speed shown. Without one the
    // rate is taken against the DICOM file read last.
    const double own = cine->SourceFrameRate();
    const double rate = own > 0.0 ? own : global_dicom_var.frame_rate;
    cine->SetRate(rate > 0.0 ? cine_fps / rate : 1.0);
}

void TForm1::UpDown1Click(QObject* /*Sender*/, int /*Button*/)
{
    // Outside the table there is no speed, and Set_Cine_Speed ignores it.
    Set_Cine_Speed(zv::cine_speed_at(UpDown1->value()));
}

void TForm1::Enable_Cine_Controls(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{play1, stop1, frwd1, bkwd1, VrTrackBar1, Edit1, UpDown1})
        w->setEnabled(enabled);
}

bool TForm1::shows_cine(int v) const
{
    const zv::PlayControl* cine = viewport_cine(v);
    return cine && !cine->isHidden() && source_exists(cine);
}

bool TForm1::cine_loops(int v) const
{
    const zv::PlayControl* cine = viewport_cine(v);
    return cine && cine->IsRunning() && cine->PlayCount == 0;
}

bool TForm1::cine_plays(int v) const
{
    const zv::PlayControl* cine = viewport_cine(v);
    if (!cine)
        return false;
    zv::CinePlayFacts f;
    f.shown = cine->isVisibleTo(this);
    f.has_source = !cine->SourceFile().isEmpty() && cine->FrameCount() > 0;
    f.running = cine->IsRunning();
    f.endless = cine->PlayCount == 0;
    return zv::cine_plays(f);
}

// The flag speaks of the active viewport, as the panel, export and printing
// do: a loop in another viewport holds none of them back. It follows every
// run, pause, load, layout change and change of the active viewport.
void TForm1::update_cine_playing()
{
    cine_playing = cine_plays(image_forms.active_image);
}

void TForm1::watch_play_controls()
{
    play_control_watch_ = std::make_unique<PlayControlWatch>(*this);
    for (int n = 0; n < 4; ++n)
        if (zv::PlayControl* cine = viewport_cine(n))
            cine->installEventFilter(play_control_watch_.get());
}

void TForm1::Pause_Cine()
{
    pause_cine_of(image_forms.active_image);
}

void TForm1::Run_Cine()
{
    run_cine_of(image_forms.active_image);
}

void TForm1::pause_cine_of(int v)
{
    // Pausing is always safe, also for a source whose file has gone meanwhile.
    if (zv::PlayControl* cine = viewport_cine(v)) {
        cine->Pause();
        if (v == image_forms.active_image && source_exists(cine))
            Label14->setText(zv::frame_number_text(cine->CurrentFramePosition()));
    }
    update_cine_playing();
}

void TForm1::run_cine_of(int v)
{
    if (!shows_cine(v))
        return;
    zv::PlayControl* cine = viewport_cine(v);
    cine->PlayCount = 0;
    cine->Run();
    if (v == image_forms.active_image)
        Label14->setText(zv::frame_number_text(cine->CurrentFramePosition()));
    update_cine_playing();
}

void TForm1::Next_Cine_Frame()
{
    const int v = image_forms.active_image;
    if (!shows_cine(v))
        return;
    zv::PlayControl* cine = viewport_cine(v);
    if (const std::optional<int> next = zv::next_cine_frame(cine->CurrentFramePosition(), cine->FrameCount())) {
        cine->SetCurrentFramePosition(*next);
        Label14->setText(zv::frame_number_text(*next));
    }
}

void TForm1::Previous_Cine_Frame()
{
    const int v = image_forms.active_image;
    if (!shows_cine(v))
        return;
    zv::PlayControl* cine = viewport_cine(v);
    if (const std::optional<int> previous = zv::previous_cine_frame(cine->CurrentFramePosition())) {
        cine->SetCurrentFramePosition(*previous);
        Label14->setText(zv::frame_number_text(*previous));
    }
}

// A frame of viewport k's play control arrives: it becomes the picture of the
// viewport's image control, at its native depth, with the viewport's window;
// the zoom, the pan, brightness, contrast and gamma belong to the control and
// stay as the user left them.
void TForm1::cine_frame_arrived(int k)
{
    // Every position change may follow a run, a pause or the end of a play-through.
    update_cine_playing();
    zv::PlayControl* cine = viewport_cine(k);
    zv::ImageControl* image = viewport_image(k);
    if (!cine || !image)
        return;
    const size_t n = size_t(k);
    // Position events are queued: one may arrive after its viewport was
    // emptied, loaded with another file or hidden. Only a frame of the file the
    // viewport shows, while it shows, is taken; the rest are dropped whole.
    if (cine->SourceFile().isEmpty() || cine->SourceFile() != image_forms.file_name[n] || !cine->isVisibleTo(this) ||
        !image->isVisibleTo(this))
        return;
    if (zv::BitmapPtr frame = cine->GrabFrame(200)) {
        const bool repaint_was = image->AutoRepaint();
        image->SetAutoRepaint(false);
        image->SetBitmap(frame);
        // The window/level operation passes over pictures it does not window.
        apply_viewport_window(image, image_forms.ww[n], image_forms.wl[n], false, false);
        image->SetAutoRepaint(repaint_was);
    }
    // The slider and the labels show the active viewport's frame; moving the
    // slider here is no request to seek.
    if (k == image_forms.active_image) {
        const int position = cine->CurrentFramePosition();
        Label14->setText(zv::frame_number_text(position));
        const QSignalBlocker quiet(VrTrackBar1);
        VrTrackBar1->setValue(zv::slider_position_of_frame(position));
    }
    // Viewport 0's cine was fitted by its first frame when it was loaded; a
    // fit here would undo a zoom chosen before this frame came.
    image->RepaintAll();
    if (k == 0)
        cine_loaded = false;
}

void TForm1::Cine1TrackingPositionChanged(QObject* /*Sender*/, double /*NewPosition*/) { cine_frame_arrived(0); }
void TForm1::Cine2TrackingPositionChanged(QObject* /*Sender*/, double /*NewPosition*/) { cine_frame_arrived(1); }
void TForm1::Cine3TrackingPositionChanged(QObject* /*Sender*/, double /*NewPosition*/) { cine_frame_arrived(2); }
void TForm1::Cine4TrackingPositionChanged(QObject* /*Sender*/, double /*NewPosition*/) { cine_frame_arrived(3); }

// The play controls lie behind the image controls: a click that reaches one
// makes its viewport the active one.
void TForm1::Cine2Click(QObject* /*Sender*/) { Activate_Viewport(1); }
void TForm1::Cine3Click(QObject* /*Sender*/) { Activate_Viewport(2); }
void TForm1::Cine4Click(QObject* /*Sender*/) { Activate_Viewport(3); }

void TForm1::VrTrackBar1Change(QObject* /*Sender*/)
{
    try {
        const int v = image_forms.active_image;
        if (!shows_cine(v))
            return;
        zv::PlayControl* cine = viewport_cine(v);
        // Position 0 asks for frame -1, which the play control takes as its first.
        cine->SetCurrentFramePosition(zv::frame_of_slider_position(VrTrackBar1->value()));
        Label14->setText(zv::frame_number_text(cine->CurrentFramePosition()));
    } catch (...) {
        zv::log_caught("tform1_cine: VrTrackBar1Change");
    }
}

namespace {

// What "Play", "Previous Frame" and "Next Frame" do before they act: the
// region tool goes off; and each of the four buttons leaves cine view with
// image browsing and the strip on again.
void leave_cine_view_for_a_button(TForm1& f, bool region_off)
{
    if (region_off)
        f.end_region_tool();
    f.cine_view = false;
    f.Next_Image_Act->setEnabled(true);
    f.Previous_Image_Act->setEnabled(true);
    f.ImageEnMView1->setEnabled(true);
}

}  // namespace

void TForm1::play1Click(QObject* /*Sender*/)
{
    leave_cine_view_for_a_button(*this, true);
    Run_Cine();
}

void TForm1::stop1Click(QObject* /*Sender*/)
{
    // The region insets stay when the cine pauses.
    leave_cine_view_for_a_button(*this, false);
    Pause_Cine();
}

void TForm1::frwd1Click(QObject* /*Sender*/)
{
    leave_cine_view_for_a_button(*this, true);
    Next_Cine_Frame();
}

void TForm1::bkwd1Click(QObject* /*Sender*/)
{
    leave_cine_view_for_a_button(*this, true);
    Previous_Cine_Frame();
}

// Timer1 only carries the frame interval, in whole milliseconds; it never runs.
void TForm1::Timer1Timer(QObject* /*Sender*/) {}

void TForm1::View_as_Cine_ActExecute(QObject* /*Sender*/)
{
    const zv::CineViewToggle t = zv::toggle_cine_view(cine_view, ImageEnMView1->count() == 0);
    cine_view = t.cine_view;
    if (t.start) {
        Start_Cine_View();
    } else if (t.end) {
        QCoreApplication::processEvents();
        End_Cine_View(viewport_image(image_forms.active_image));
    }
    if (t.browsing) {
        for (zv::Action* a : {Previous_Image_Act, Next_Image_Act, Previous_Page_Act, Next_Page_Act})
            a->setEnabled(!cine_view);
        ImageEnMView1->setEnabled(!cine_view);
    }
    // The toggle button is down exactly while the mode is on.
    View_as_Cine_Act->setChecked(cine_view);
}

void TForm1::Start_Cine_View()
{
    if (ImageEnMView1->count() == 0)
        return;
    cine_auto_rate = true;
    if (zv::PlayControl* cine = viewport_cine(image_forms.active_image))
        cine->Stop();
    update_cine_playing();
}

void TForm1::End_Cine_View(zv::ImageControl* image)
{
    if (!image || !(image->Bitmap() || image->isVisible()))
        return;
    Apply_Viewport_Operation(zv::takes_window(image->document()) ? zv::op::kWindowLevelTool
                                                                 : zv::op::kBrightnessContrastTool);
}
