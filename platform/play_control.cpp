/*
 * Plays a frame source by stepping a frame position on a precise timer, with a tick interval taken
 * from the source's frame rate times the chosen rate. SetSourceFile opens a file and hands the
 * result to SetSource. SetSource stops the timer, takes the new source, resets the position to 0,
 * recomputes the interval and, with AutoStart, calls Run. On each tick, advance moves the position
 * forward, then wraps it or stops as PlayCount says. Every position change is posted as a queued
 * signal, and GrabFrame returns the frame at the current position.
 */
#include "platform/play_control.h"

#include "platform/frame_rate.h"

#include "platform/frame_source.h"

#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace zv {

PlayControl::PlayControl(QWidget* parent) : QWidget(parent), timer_(new QTimer(this))
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    timer_->setTimerType(Qt::PreciseTimer);
    // Each timeout steps one frame; the precise timer type keeps short intervals close to the
    // requested value.
    connect(timer_, &QTimer::timeout, this, &PlayControl::advance);
}

PlayControl::~PlayControl() = default;

void PlayControl::SetSourceFile(const QString& path)
{
    // The source playing now lets go of its file before the next is read.
    timer_->stop();
    source_.reset();
    QString error;
    std::unique_ptr<FrameSource> source;
    if (!path.isEmpty())
        source = open_frame_source(path, &error);
    SetSource(std::move(source), path, error);
}

void PlayControl::SetSource(std::unique_ptr<FrameSource> source, const QString& path, const QString& error)
{
    timer_->stop();
    source_ = std::move(source);
    source_file_ = path;
    last_error_.clear();
    // A null source with an empty path clears the control without an error. A null source for a
    // named file always gets a message, a default one when the caller gave none.
    if (!source_ && !path.isEmpty())
        last_error_ = error.isEmpty() ? QStringLiteral("no frames to play") : error;
    position_ = 0;
    // This must follow the assignment of source_, because the interval depends on the new source's
    // frame rate.
    update_interval();
    if (source_ && AutoStart)
        Run();
}

int PlayControl::FrameCount() const
{
    return source_ ? source_->frame_count() : 0;
}

void PlayControl::SetRate(double rate)
{
    // Zero, negative, NaN and infinite rates fall back to normal speed, 1.0.
    rate_ = (rate > 0.0 && std::isfinite(rate)) ? rate : 1.0;
    update_interval();
}

void PlayControl::update_interval()
{
    // For example, a 30 fps source at rate 2 gives 60 fps, and a source with no rate gives 25 fps.
    // The clamp keeps the tick rate between 0.1 and 1000 fps, and the max keeps the interval at
    // least 1 ms.
    double fps = source_ && source_->frame_rate() > 0.0 ? source_->frame_rate() : 25.0;
    fps = std::clamp(fps * rate_, 0.1, 1000.0);
    timer_->setInterval(std::max(1, frame_interval_ms(fps)));
}

void PlayControl::SetCurrentFramePosition(int frame)
{
    if (!source_)
        return;
    // With 10 frames, a request for 15 gives 9 and a request for -3 gives 0.
    position_ = std::clamp(frame, 0, source_->frame_count() - 1);
    report_position();
}

void PlayControl::Run()
{
    if (!source_)
        return;
    // Played to the end once: start again from the first frame.
    if (PlayCount != 0 && position_ >= source_->frame_count() - 1)
        position_ = 0;
    report_position();
    // A single-frame source reports its position but never starts the timer, so IsRunning stays
    // false.
    if (source_->frame_count() > 1)
        timer_->start();
}

void PlayControl::Pause()
{
    timer_->stop();
}

void PlayControl::Stop()
{
    timer_->stop();
    // The position is reported only when it actually moves back to 0.
    if (source_ && position_ != 0) {
        position_ = 0;
        report_position();
    }
}

bool PlayControl::IsRunning() const
{
    return timer_->isActive();
}

BitmapPtr PlayControl::GrabFrame(int /*timeout_ms*/)
{
    return source_ ? source_->frame(position_) : nullptr;
}

void PlayControl::advance()
{
    if (!source_) {
        timer_->stop();
        return;
    }
    const int last = source_->frame_count() - 1;
    // At the last frame, a non-zero PlayCount stops the timer and leaves the position there, so a
    // later Run starts again from 0. A PlayCount of 0 wraps to the first frame.
    if (position_ >= last) {
        if (PlayCount != 0) {
            timer_->stop();
            return;
        }
        position_ = 0;
    } else {
        ++position_;
    }
    report_position();
}

// The lambda captures the position's value when the call is made, so a seek before delivery does
// not change what this signal reports.
void PlayControl::report_position()
{
    // Like the events of a real player: delivered later, on this thread.
    QMetaObject::invokeMethod(
        this, [this, p = position_] { emit trackingPositionChanged(double(p)); }, Qt::QueuedConnection);
}

void PlayControl::mouseReleaseEvent(QMouseEvent* event)
{
    // The click fires only if the release happens inside the widget, so pressing and dragging out
    // before releasing does not count.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void PlayControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit doubleClicked();
    QWidget::mouseDoubleClickEvent(event);
}

}  // namespace zv
