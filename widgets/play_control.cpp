/*
 * Plays a multi-frame source: ticks from the ticker advance the position, a prefetcher decodes
 * frames near it on its own thread, and each position change is reported on this thread once its
 * frame is decoded. Every new source raises generation_, so queued reports and decode notices from
 * an earlier source are ignored. A tick that finds the last position unreported, or the next frame
 * undecoded, leaves an owed advance that catch_up makes when a report is delivered or a frame
 * arrives. move_to is the one path that changes the position: it moves the prefetch window and
 * starts a report.
 */
#include "widgets/play_control.h"

#include "media/frame_prefetcher.h"
#include "media/frame_rate.h"
#include "media/frame_source.h"
#include "media/ticker.h"

#include <QMouseEvent>
#include <algorithm>
#include <cmath>

namespace zv {

namespace {
// Frames decoded ahead of the position while playing.
constexpr int kFramesAhead = 3;
}  // namespace

PlayControl::PlayControl(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    SetTicker(std::make_unique<TimerTicker>());
}

PlayControl::~PlayControl()
{
    // The decoding thread ends before the control it reports to.
    frames_.reset();
}

void PlayControl::SetTicker(std::unique_ptr<Ticker> ticker)
{
    if (ticker_)
        ticker_->stop();
    ticker_ = std::move(ticker);
    // A null ticker is replaced by a timer, so ticker_ is never null and the other methods call it
    // without checking.
    if (!ticker_)
        ticker_ = std::make_unique<TimerTicker>();
    ticker_->on_tick = [this] { on_tick(); };
    advance_owed_ = false;
    update_interval();
}

void PlayControl::SetSourceFile(const QString& path)
{
    // The source playing now lets go of its file before the next is read.
    ticker_->stop();
    // Stopping the ticker first keeps a tick from reaching the prefetcher while it is destroyed.
    frames_.reset();
    QString error;
    std::unique_ptr<FrameSource> source;
    if (!path.isEmpty())
        source = open_frame_source(path, &error);
    SetSource(std::move(source), path, error);
}

void PlayControl::SetSource(std::unique_ptr<FrameSource> source, const QString& path, const QString& error)
{
    ticker_->stop();
    frames_.reset();
    // Reports still on their way from the source before are dropped.
    ++generation_;
    source_file_ = path;
    last_error_.clear();
    position_ = 0;
    report_owed_ = false;
    advance_owed_ = false;
    stats_ = {};
    count_ = 0;
    source_fps_ = 0.0;
    // A source with no frames is dropped here and frames_ stays null, so every method that checks
    // frames_ treats it as having no source.
    if (source && source->frame_count() > 0) {
        count_ = source->frame_count();
        source_fps_ = source->frame_rate();
        const unsigned long long generation = generation_;
        // Called on the decoding thread; the news goes to this thread.
        frames_ = std::make_unique<FramePrefetcher>(
            std::move(source),
            [this, generation](int frame) {
                QMetaObject::invokeMethod(
                    this, [this, generation, frame] { on_frame_ready(generation, frame); }, Qt::QueuedConnection);
            },
            kFramesAhead);
        frames_->set_window(0, PlayCount == 0);
    } else if (!path.isEmpty()) {
        last_error_ = error.isEmpty() ? QStringLiteral("no frames to play") : error;
    }
    update_interval();
    if (frames_ && AutoStart)
        Run();
}

void PlayControl::SetRate(double rate)
{
    rate_ = (rate > 0.0 && std::isfinite(rate)) ? rate : 1.0;
    update_interval();
}

double PlayControl::frame_period_ms() const
{
    // Example: a source with no rate at rate 2 gives 25 × 2 = 50 fps, so 20 ms. The clamp keeps
    // the period between 1 and 10000 ms.
    const double fps = source_fps_ > 0.0 ? source_fps_ : 25.0;
    return 1000.0 / std::clamp(fps * rate_, 0.1, 1000.0);
}

int PlayControl::FrameInterval() const
{
    const double fps = source_fps_ > 0.0 ? source_fps_ : 25.0;
    return std::max(1, frame_interval_ms(std::clamp(fps * rate_, 0.1, 1000.0)));
}

void PlayControl::update_interval()
{
    ticker_->set_interval(frame_period_ms());
}

void PlayControl::SetCurrentFramePosition(int frame)
{
    if (!frames_)
        return;
    advance_owed_ = false;
    // frames_ is set only when count_ > 0, so the clamp's range is valid; with 10 frames, a
    // request for 25 becomes 9.
    move_to(std::clamp(frame, 0, count_ - 1));
}

void PlayControl::move_to(int frame)
{
    position_ = frame;
    frames_->set_window(position_, PlayCount == 0);
    report_position();
}

void PlayControl::Run()
{
    if (!frames_)
        return;
    // Played to the end once: start again from the first frame.
    if (PlayCount != 0 && position_ >= count_ - 1)
        position_ = 0;
    move_to(position_);
    advance_owed_ = false;
    // With a single frame there is nothing to advance to, so the ticker stays stopped.
    if (count_ > 1)
        ticker_->start(frame_period_ms());
}

void PlayControl::Pause()
{
    ticker_->stop();
    advance_owed_ = false;
}

void PlayControl::Stop()
{
    ticker_->stop();
    advance_owed_ = false;
    if (frames_ && position_ != 0)
        move_to(0);
}

bool PlayControl::IsRunning() const
{
    return ticker_->is_active();
}

BitmapPtr PlayControl::GrabFrame(int timeout_ms)
{
    return frames_ ? frames_->wait_for(position_, timeout_ms) : nullptr;
}

bool PlayControl::GrabFrameAt(int k, int timeout_ms, BitmapPtr* frame)
{
    if (!frames_) {
        *frame = nullptr;
        return true;
    }
    return frames_->fetch(k, timeout_ms, frame);
}

bool PlayControl::next_position(int* next) const
{
    if (position_ < count_ - 1) {
        *next = position_ + 1;
        return true;
    }
    // At the last frame, play-once has no next position and on_tick stops the ticker; endless play
    // wraps to 0.
    if (PlayCount != 0)
        return false;
    *next = 0;
    return true;
}

void PlayControl::on_tick()
{
    int next = 0;
    if (!frames_ || !next_position(&next)) {
        ticker_->stop();
        return;
    }
    // The frame shown now has not been reported yet, or the next one is not
    // decoded: it follows as soon as it is.
    if (report_owed_ || !frames_->has(next)) {
        ++stats_.late;
        advance_owed_ = true;
        return;
    }
    move_to(next);
}

void PlayControl::catch_up()
{
    int next = 0;
    // An owed advance is made only while the ticker runs, so Pause or Stop drops it.
    if (!advance_owed_ || report_owed_ || !frames_ || !ticker_->is_active() || !next_position(&next) ||
        !frames_->has(next))
        return;
    advance_owed_ = false;
    move_to(next);
}

void PlayControl::report_position()
{
    report_owed_ = true;
    // Like the events of a real player: delivered later, on this thread. A
    // frame still decoding is reported when it is ready.
    if (frames_->has(position_)) {
        const unsigned long long generation = generation_;
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                // A report queued before another source was set carries the old generation and is
                // dropped.
                if (generation == generation_)
                    deliver_report();
            },
            Qt::QueuedConnection);
    }
}

void PlayControl::deliver_report()
{
    // Checked again because a seek after queuing may have moved the position to an undecoded
    // frame; that frame's ready notice delivers the report instead.
    if (!report_owed_ || !frames_ || !frames_->has(position_))
        return;
    report_owed_ = false;
    ++stats_.shown;
    emit trackingPositionChanged(double(position_));
    // Clearing report_owed_ may free an advance that a tick left owed.
    catch_up();
}

void PlayControl::on_frame_ready(unsigned long long generation, int frame)
{
    if (generation != generation_ || !frames_)
        return;
    // A ready frame away from the position may still be the next one that an owed advance waits
    // for.
    if (frame == position_)
        deliver_report();
    catch_up();
}

void PlayControl::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the control, after a press inside it, emits no click.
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
