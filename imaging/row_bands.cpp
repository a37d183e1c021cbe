#include "imaging/row_bands.h"

#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace zv {

namespace {

// Never more threads than this on one picture: beyond it memory, not the
// cores, bounds the passes.
constexpr unsigned kMostThreads = 8;

int band_threads()
{
    // Asked once: the library reads it from the system's files every time.
    static const int threads = int(std::min(std::max(1u, std::thread::hardware_concurrency()), kMostThreads));
    return threads;
}

// The pool the bands run on, besides the calling thread. Its threads wait
// for work instead of ending when idle, so a window drag over a large
// picture never starts a thread.
QThreadPool& band_pool()
{
    static QThreadPool pool;
    static const bool ready = [] {
        pool.setMaxThreadCount(std::max(1, band_threads() - 1));
        pool.setExpiryTimeout(-1);
        return true;
    }();
    (void)ready;
    return pool;
}

// One call's bands. Workers and the caller take the next band until none is
// left; a worker the pool starts late finds none and does not touch body,
// which lives only until the caller returns. The job itself lives as long
// as its last worker holds it.
struct BandJob {
    const std::function<void(int, int)>* body = nullptr;
    int rows = 0;
    int band = 0;
    int bands = 0;
    std::atomic<int> next{0};
    int done = 0;
    std::mutex m;
    std::condition_variable all_done;

    void work()
    {
        for (int k = next.fetch_add(1); k < bands; k = next.fetch_add(1)) {
            // A band counts as done also when body throws, so that the
            // caller's wait ends.
            struct Done {
                BandJob& job;
                ~Done()
                {
                    std::lock_guard<std::mutex> g(job.m);
                    ++job.done;
                    job.all_done.notify_all();
                }
            } counted{*this};
            (*body)(k * band, std::min(rows, (k + 1) * band));
        }
    }

    // No band starts after this; returns when every band taken is done.
    void finish()
    {
        const int taken = std::min(next.exchange(bands), bands);
        std::unique_lock<std::mutex> g(m);
        all_done.wait(g, [&] { return done >= taken; });
    }
};

}  // namespace

int row_band_count(int rows, size_t pixels)
{
    if (rows <= 0)
        return 0;
    const int threads = band_threads();
    if (pixels < kThreadedPixels || threads < 2 || rows < 2 * threads)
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
    QThreadPool& pool = band_pool();
    for (int t = 0; t < bands - 1; ++t)
        pool.start([job] { job->work(); });
    // The caller waits for the bands taken also when its own band throws:
    // the workers read body, which is the caller's.
    struct Finish {
        BandJob& job;
        ~Finish() { job.finish(); }
    } finish{*job};
    job->work();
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
