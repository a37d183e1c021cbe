#pragma once
// What paces playback: a tick every interval. The play control runs on a
// timer; tests drive it by hand, so no test waits on a wall clock.
#include <functional>
#include <memory>

class QTimer;
class QElapsedTimer;

namespace zv {

class Ticker {
public:
    virtual ~Ticker() = default;
    // Ticks every interval_ms (fractions kept) from now on; a running ticker
    // starts over.
    virtual void start(double interval_ms) = 0;
    // A new interval; a running ticker keeps running at it.
    virtual void set_interval(double interval_ms) = 0;
    virtual void stop() = 0;
    virtual bool is_active() const = 0;
    virtual double interval() const = 0;

    // Called on every tick, on the thread that owns the ticker.
    std::function<void()> on_tick;

protected:
    void tick()
    {
        if (on_tick)
            on_tick();
    }
};

// Ticks from a precise timer on the thread that creates it. Each tick is
// aimed at its due time from the start, so a fractional interval holds on
// average (60 a second at 16.67 ms); a tick more than an interval late drops
// the ticks missed instead of catching up in a burst.
class TimerTicker : public Ticker {
public:
    TimerTicker();
    ~TimerTicker() override;
    void start(double interval_ms) override;
    void set_interval(double interval_ms) override;
    void stop() override;
    bool is_active() const override;
    double interval() const override { return interval_; }

private:
    void schedule();
    void fired();

    std::unique_ptr<QTimer> timer_;
    std::unique_ptr<QElapsedTimer> clock_;
    double interval_ = 40.0;
    double due_ = 0.0;  // ms on clock_ of the next tick
};

// Ticks only when told: fire() runs the ticks at once, while started.
class ManualTicker : public Ticker {
public:
    void start(double interval_ms) override
    {
        interval_ = interval_ms;
        active_ = true;
    }
    void set_interval(double interval_ms) override { interval_ = interval_ms; }
    void stop() override { active_ = false; }
    bool is_active() const override { return active_; }
    double interval() const override { return interval_; }

    // Runs up to n ticks; stops early when a tick stops the ticker. Returns
    // the ticks run.
    int fire(int n = 1)
    {
        int fired = 0;
        while (fired < n && active_) {
            ++fired;
            tick();
        }
        return fired;
    }

private:
    bool active_ = false;
    double interval_ = 0.0;
};

}  // namespace zv
