// Cine playback: the speed, the cine panel's controls and the play controls.
#include "app/tform1.h"

#include <QLineEdit>
#include <QLocale>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <cmath>

namespace {
// Frames per second for the speed selector's positions 0..8.
constexpr double kCineSpeeds[] = {3.25, 5, 7.5, 10, 12.25, 15, 20, 25, 30};
}  // namespace

void TForm1::Set_Cine_Speed(double fps)
{
    if (!(fps > 0.0) || !std::isfinite(fps))
        return;
    // Halves go to the even neighbour, as everywhere in the viewer.
    Timer1->setInterval(int(std::nearbyint(1000.0 / fps)));
    Edit1->setText(QLocale().toString(fps, 'f', 2));
}

void TForm1::Enable_Cine_Controls(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{play1, stop1, frwd1, bkwd1, VrTrackBar1, Edit1, UpDown1})
        w->setEnabled(enabled);
}

void TForm1::Pause_Cine()
{
    cine_playing = false;
}

void TForm1::UpDown1Click(QObject* /*Sender*/, int /*Button*/)
{
    const int position = UpDown1->value();
    if (position >= 0 && position <= 8)
        Set_Cine_Speed(kCineSpeeds[position]);
}

void TForm1::Cine2Click(QObject* /*Sender*/) {}
void TForm1::Cine3Click(QObject* /*Sender*/) {}
void TForm1::Cine4Click(QObject* /*Sender*/) {}
void TForm1::Cine1TrackingPositionChanged(QObject* /*Sender*/, double /*NewPosition*/) {}
void TForm1::Cine2TrackingPositionChanged(QObject* /*Sender*/, double /*NewPosition*/) {}
void TForm1::Cine3TrackingPositionChanged(QObject* /*Sender*/, double /*NewPosition*/) {}
void TForm1::Cine4TrackingPositionChanged(QObject* /*Sender*/, double /*NewPosition*/) {}
void TForm1::VrTrackBar1Change(QObject* /*Sender*/) {}
void TForm1::bkwd1Click(QObject* /*Sender*/) {}
void TForm1::stop1Click(QObject* /*Sender*/) {}
void TForm1::play1Click(QObject* /*Sender*/) {}
void TForm1::frwd1Click(QObject* /*Sender*/) {}
void TForm1::Timer1Timer(QObject* /*Sender*/) {}
void TForm1::View_as_Cine_ActExecute(QObject* /*Sender*/) {}
