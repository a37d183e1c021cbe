// Cine playback: the speed, the cine panel's controls and the play controls.
#include "app/global.h"
#include "app/tform1.h"

#include "platform/image_control.h"
#include "platform/frame_rate.h"
#include "platform/play_control.h"
#include "viewer/cine_speed.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QLocale>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <cmath>

void TForm1::Set_Cine_Speed(double fps)
{
    if (!(fps > 0.0) || !std::isfinite(fps))
        return;
    Timer1->setInterval(zv::frame_interval_ms(fps));
    Edit1->setText(QLocale().toString(fps, 'f', 2));
    // The active play control runs at this speed relative to the frame rate of
    // the file read last.
    if (zv::PlayControl* cine = viewport_cine(image_forms.active_image)) {
        const double rate = global_dicom_var.frame_rate;
        cine->SetRate(rate > 0.0 ? fps / rate : 1.0);
    }
}

void TForm1::Enable_Cine_Controls(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{play1, stop1, frwd1, bkwd1, VrTrackBar1, Edit1, UpDown1})
        w->setEnabled(enabled);
}

void TForm1::Pause_Cine()
{
    zv::PlayControl* cine = viewport_cine(image_forms.active_image);
    if (cine && !cine->SourceFile().isEmpty() && QFileInfo::exists(cine->SourceFile())) {
        cine->Pause();
        Label14->setText(QString::number(cine->CurrentFramePosition() + 1));
    }
    cine_playing = false;
}

void TForm1::UpDown1Click(QObject* /*Sender*/, int /*Button*/)
{
    // Outside the table there is no speed, and Set_Cine_Speed ignores it.
    Set_Cine_Speed(zv::cine_speed_at(UpDown1->value()));
}

void TForm1::Run_Cine()
{
    zv::PlayControl* cine = viewport_cine(image_forms.active_image);
    if (!cine || cine->SourceFile().isEmpty() || !QFileInfo::exists(cine->SourceFile()))
        return;
    cine->PlayCount = 0;
    cine->Run();
    Label14->setText(QString::number(cine->CurrentFramePosition() + 1));
    cine_playing = true;
}

// A frame of viewport k's play control arrives: it becomes the picture of the
// viewport's image control, at its native depth, with the viewport's window.
void TForm1::Cine_Frame_Arrived(int k)
{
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
    const int position = cine->CurrentFramePosition();
    Label14->setText(QString::number(position + 1));
    {
        const QSignalBlocker quiet(VrTrackBar1);
        VrTrackBar1->setValue(position + 1);
    }
    if (k == 0 && cine_loaded)
        image->SetPaintSizeMode(zv::smFit);
    image->RepaintAll();
    if (k == 0)
        cine_loaded = false;
}

void TForm1::Cine2Click(QObject* /*Sender*/) {}
void TForm1::Cine3Click(QObject* /*Sender*/) {}
void TForm1::Cine4Click(QObject* /*Sender*/) {}
void TForm1::Cine1TrackingPositionChanged(QObject* /*Sender*/, double /*NewPosition*/) { Cine_Frame_Arrived(0); }
void TForm1::Cine2TrackingPositionChanged(QObject* /*Sender*/, double /*NewPosition*/) { Cine_Frame_Arrived(1); }
void TForm1::Cine3TrackingPositionChanged(QObject* /*Sender*/, double /*NewPosition*/) { Cine_Frame_Arrived(2); }
void TForm1::Cine4TrackingPositionChanged(QObject* /*Sender*/, double /*NewPosition*/) { Cine_Frame_Arrived(3); }
void TForm1::VrTrackBar1Change(QObject* /*Sender*/) {}
void TForm1::bkwd1Click(QObject* /*Sender*/) {}
void TForm1::stop1Click(QObject* /*Sender*/) {}
void TForm1::play1Click(QObject* /*Sender*/) {}
void TForm1::frwd1Click(QObject* /*Sender*/) {}
void TForm1::Timer1Timer(QObject* /*Sender*/) {}
void TForm1::View_as_Cine_ActExecute(QObject* /*Sender*/) {}
