#include "imaging/row_bands.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace zv {

namespace {

// Never more threads than this on one picture: beyond it memory, not the
// cores, bounds the passes.
constexpr unsigned kMostThreads = 8;

// How long a caller watches its last bands end before it sleeps: they
// mostly end within a fraction of a millisecond, sooner than a sleeping
// thread is woken again.
constexpr auto kCallerWatch = std::chrono::milliseconds(2);

// How long workers keep watching for calls during one burst at most: a
// burst left open by mistake must not keep the cores busy.
constexpr auto kLongestBurst = std::chrono::milliseconds(20);

int band_threads()
{
    // Asked once: the library reads it from the system's files every time.
    static const int threads = int(std::min(std::max(1u, std::thread::hardware_concurrency()), kMostThreads));
    return threads;
}

inline void cpu_pause()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Spins until ready() or the time is up; true when ready.
template <class Ready>
bool watch(std::chrono::steady_clock::duration time, Ready ready)
{
    const auto until = std::chrono::steady_clock::now() + time;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (ready())
                return true;
            cpu_pause();
        }
        if (std::chrono::steady_clock::now() >= until)
            return ready();
        // Whatever else waits for this processor runs first.
        std::this_thread::yield();
    }
}

// The workers woken for the open bursts, 0 when none is open: kept outside
// the pool, so that asking does not start its threads.
std::atomic<int> g_burst_helpers{0};

int burst_helpers() { return g_burst_helpers.load(std::memory_order_acquire); }

// One call's bands. Workers and the caller take the next band until none is
// left; a worker that comes late finds none and does not touch body, which
// lives only until the caller returns. The job itself lives as long as its
// last worker holds it.
struct BandJob {
    const std::function<void(int, int)>* body = nullptr;
    int rows = 0;
    int band = 0;
    int bands = 0;
    int helpers_wanted = 0;
    int helpers = 0;  // workers that took the job; guarded by the pool's lock
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::mutex m;
    std::condition_variable all_done;
    std::exception_ptr failure;  // the first band that threw; guarded by m

    void work()
    {
        for (int k = next.fetch_add(1); k < bands; k = next.fetch_add(1)) {
            // A band counts as done also when body throws, so that the
            // caller's wait ends; the caller throws what it threw.
            std::exception_ptr thrown;
            try {
                (*body)(k * band, std::min(rows, (k + 1) * band));
            } catch (...) {
                thrown = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> g(m);
                if (thrown && !failure)
                    failure = thrown;
                done.fetch_add(1, std::memory_order_release);
            }
            all_done.notify_all();
        }
    }

    // No band starts after this; returns when every band taken is done.
    void finish()
    {
        const int taken = std::min(next.exchange(bands), bands);
        if (!watch(kCallerWatch, [&] { return done.load(std::memory_order_acquire) >= taken; })) {
            std::unique_lock<std::mutex> g(m);
            all_done.wait(g, [&] { return done.load(std::memory_order_acquire) >= taken; });
        }
    }

    void rethrow()
    {
        std::lock_guard<std::mutex> g(m);
        if (failure)
            std::rethrow_exception(failure);
    }
};

// The threads the bands run on besides the calling thread, started at the
// first call that splits its rows and kept for the life of the program.
class BandPool {
public:
    static BandPool& instance()
    {
        static BandPool pool(std::max(1, band_threads() - 1));
        return pool;
    }

    ~BandPool()
    {
        {
            std::lock_guard<std::mutex> g(m_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }

    void post(const std::shared_ptr<BandJob>& job)
    {
        {
            std::lock_guard<std::mutex> g(m_);
            waiting_.push_back(job);
            queued_.fetch_add(1, std::memory_order_release);
        }
        // The workers woken for a burst take the job without another wake-up
        // (those not watching yet are on their way); waking sleeping ones
        // costs the caller a system call, however many.
        if (job->helpers_wanted > burst_helpers())
            wake_.notify_all();
    }

    void begin_burst(int helpers)
    {
        {
            std::lock_guard<std::mutex> g(m_);
            if (bursts_.fetch_add(1, std::memory_order_acq_rel) == 0) {
                watch_slots_ = std::min(helpers, int(threads_.size()));
                g_burst_helpers.store(watch_slots_, std::memory_order_release);
            }
        }
        wake_.notify_all();
    }

    void end_burst()
    {
        std::lock_guard<std::mutex> g(m_);
        if (bursts_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            watch_slots_ = 0;
            g_burst_helpers.store(0, std::memory_order_release);
        }
    }

    // A call whose bands are all taken needs no more workers.
    void withdraw(const std::shared_ptr<BandJob>& job)
    {
        std::lock_guard<std::mutex> g(m_);
        const auto it = std::find(waiting_.begin(), waiting_.end(), job);
        if (it != waiting_.end()) {
            waiting_.erase(it);
            queued_.fetch_sub(1, std::memory_order_release);
        }
    }

private:
    explicit BandPool(int threads)
    {
        threads_.reserve(size_t(threads));
        for (int t = 0; t < threads; ++t)
            threads_.emplace_back([this] { serve(); });
    }

    void serve()
    {
        for (;;) {
            std::shared_ptr<BandJob> job;
            {
                std::unique_lock<std::mutex> g(m_);
                wake_.wait(g, [&] { return stopping_ || !waiting_.empty() || watch_slots_ > 0; });
                if (stopping_)
                    return;
                if (waiting_.empty()) {
                    // Woken to watch through a burst.
                    --watch_slots_;
                    g.unlock();
                    watch_burst();
                    continue;
                }
                job = waiting_.front();
                if (++job->helpers >= job->helpers_wanted) {
                    waiting_.pop_front();
                    queued_.fetch_sub(1, std::memory_order_release);
                }
            }
            job->work();
            job.reset();
            watch_burst();
        }
    }

    // While a burst is open, watches for the next call instead of sleeping.
    void watch_burst()
    {
        if (bursts_.load(std::memory_order_acquire) == 0)
            return;
        watching_.fetch_add(1, std::memory_order_acq_rel);
        watch(kLongestBurst, [&] {
            return queued_.load(std::memory_order_acquire) > 0 || bursts_.load(std::memory_order_acquire) == 0;
        });
        watching_.fetch_sub(1, std::memory_order_acq_rel);
    }

    std::mutex m_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<BandJob>> waiting_;  // calls that want more workers
    std::atomic<int> queued_{0};                    // waiting_'s size, watched without the lock
    std::atomic<int> bursts_{0};                    // open bursts; changed under the lock, watched without it
    int watch_slots_ = 0;                           // sleeping workers still to wake for the burst
    std::atomic<int> watching_{0};                  // workers watching for calls now
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace

bool in_band_burst() { return burst_helpers() > 0; }

BandBurst::BandBurst(int helpers) : open_(helpers > 0 && band_threads() > 1)
{
    if (open_)
        BandPool::instance().begin_burst(helpers);
}

BandBurst::~BandBurst()
{
    if (open_)
        BandPool::instance().end_burst();
}

int row_band_count(int rows, size_t pixels)
{
    if (rows <= 0)
        return 0;
    // In a burst the workers woken for it cost nothing more: smaller work is
    // shared among them (and only them).
    const int helpers = burst_helpers();
    const int threads = helpers > 0 ? helpers + 1 : band_threads();
    const size_t least = helpers > 0 ? kThreadedPixelsInBurst : kThreadedPixels;
    if (pixels < least || threads < 2 || rows < 2 * threads)
        return 1;
    const int band = (rows + threads - 1) / threads;
    return (rows + band - 1) / band;
}

namespace {

void run_bands(int rows, int bands, const std::function<void(int, int)>& body)
{
    if (bands == 1) {
        body(0, rows);
        return;
    }
    auto job = std::make_shared<BandJob>();
    job->body = &body;
    job->rows = rows;
    job->band = (rows + bands - 1) / bands;
    job->bands = bands;
    job->helpers_wanted = bands - 1;
    BandPool& pool = BandPool::instance();
    pool.post(job);
    job->work();
    // Every band is taken or done now: workers that come later find nothing.
    pool.withdraw(job);
    job->finish();
    job->rethrow();
}

}  // namespace

void for_row_bands(int rows, size_t pixels, const std::function<void(int, int)>& body)
{
    const int bands = row_band_count(rows, pixels);
    if (bands > 0)
        run_bands(rows, bands, body);
}

void for_each_part(int parts, const std::function<void(int)>& body)
{
    if (parts <= 0)
        return;
    run_bands(parts, std::min(parts, band_threads()), [&body](int first, int end) {
        for (int k = first; k < end; ++k)
            body(k);
    });
}

}  // namespace zv
