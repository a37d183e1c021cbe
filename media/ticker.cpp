#include "media/ticker.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace zv {

TimerTicker::TimerTicker() : timer_(std::make_unique<QTimer>()), clock_(std::make_unique<QElapsedTimer>())
{
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setSingleShot(true);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { fired(); });
}

TimerTicker::~TimerTicker() = default;

void TimerTicker::start(double interval_ms)
{
    interval_ = std::max(1.0, interval_ms);
    clock_->start();
    due_ = interval_;
    schedule();
}

void TimerTicker::set_interval(double interval_ms)
{
    const double next = std::max(1.0, interval_ms);
    if (timer_->isActive() && clock_->isValid()) {
        // The tick due now keeps the time since the last one, at the new pace.
        due_ += next - interval_;
        interval_ = next;
        schedule();
    } else {
        interval_ = next;
    }
}

void TimerTicker::stop()
{
    timer_->stop();
}

bool TimerTicker::is_active() const
{
    return timer_->isActive();
}

void TimerTicker::schedule()
{
    const double now = double(clock_->nsecsElapsed()) / 1e6;
    timer_->start(int(std::max(0.0, std::round(due_ - now))));
}

void TimerTicker::fired()
{
    const double now = double(clock_->nsecsElapsed()) / 1e6;
    due_ += interval_;
    // More than a tick behind: start the count again from now.
    if (due_ < now)
        due_ = now + interval_;
    // Scheduled before the tick, so that a tick that stops the ticker stays stopped.
    schedule();
    tick();
}

}  // namespace zv
