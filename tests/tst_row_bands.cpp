// The row bands of large pictures: every row done exactly once whatever the
// split, the bands run on threads kept from call to call, several callers at
// once, and a banded display pass and range scan give what a pass over every
// pixel in turn gives. Plain logic: this program links the core library only.
#include "imaging/display_render.h"
#include "imaging/row_bands.h"
#include "imaging/window_lut.h"
#include "tests/bitmap_fixtures.h"

#include <QTest>
#include <algorithm>
#include <atomic>
#include <climits>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <ctime>
#include <thread>
#include <vector>

namespace {

// Counts the threads that run a band for the first time.
std::atomic<int> g_threads_seen{0};
thread_local bool t_seen = false;

void note_thread()
{
    if (!t_seen) {
        t_seen = true;
        ++g_threads_seen;
    }
}

int most_threads()
{
    return int(std::min(std::max(1u, std::thread::hardware_concurrency()), 8u));
}

// Runs one call and checks that the bands cover every row once, in
// contiguous pieces; returns the bands seen, sorted.
std::vector<std::pair<int, int>> run_bands(int rows, size_t pixels, std::vector<std::atomic<int>>& hits)
{
    std::mutex m;
    std::vector<std::pair<int, int>> bands;
    zv::for_row_bands(rows, pixels, [&](int y0, int y1) {
        note_thread();
        for (int y = y0; y < y1; ++y)
            ++hits[size_t(y)];
        std::lock_guard<std::mutex> g(m);
        bands.emplace_back(y0, y1);
    });
    std::sort(bands.begin(), bands.end());
    return bands;
}

}  // namespace

class TestRowBands : public QObject {
    Q_OBJECT

private slots:
    void every_row_once_data();
    void every_row_once();
    void large_work_is_shared();
    void every_part_once();
    void threads_are_kept();
    void callers_at_once();
    void banded_passes_match_plain_ones();
    void bursts_share_smaller_work();
    void bursts_end_with_the_last();
    void idle_after_a_burst();
    void a_throwing_band_reaches_the_caller();
};

void TestRowBands::every_row_once_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<qlonglong>("pixels");

    const qlonglong big = qlonglong(zv::kThreadedPixels);
    QTest::newRow("no rows") << 0 << big;
    QTest::newRow("small picture") << 512 << qlonglong(512 * 512);
    QTest::newRow("one row short of large") << 1024 << big - 1;
    QTest::newRow("large") << 1024 << big;
    QTest::newRow("rows not a multiple of the threads") << 1031 << 4 * big;
    QTest::newRow("few rows") << 3 << 4 * big;
    QTest::newRow("as many rows as two per thread") << 2 * most_threads() << 4 * big;
    QTest::newRow("tall") << 4099 << 8 * big;
}

void TestRowBands::every_row_once()
{
    QFETCH(int, rows);
    QFETCH(qlonglong, pixels);

    std::vector<std::atomic<int>> hits(size_t(std::max(rows, 1)));
    const auto bands = run_bands(rows, size_t(pixels), hits);
    for (int y = 0; y < rows; ++y)
        QVERIFY2(hits[size_t(y)] == 1, qPrintable(QStringLiteral("row %1 done %2 times").arg(y).arg(hits[size_t(y)].load())));
    QCOMPARE(int(bands.size()), zv::row_band_count(rows, size_t(pixels)));
    int next = 0;
    for (const auto& [y0, y1] : bands) {
        QCOMPARE(y0, next);
        QVERIFY(y1 > y0);
        next = y1;
    }
    QCOMPARE(next, rows);
}

void TestRowBands::large_work_is_shared()
{
    if (most_threads() < 2)
        QSKIP("one processor: everything runs on the calling thread");
    const int rows = 1024;
    QVERIFY(zv::row_band_count(rows, zv::kThreadedPixels) > 1);
    QCOMPARE(zv::row_band_count(rows, zv::kThreadedPixels - 1), 1);
    // Each band takes a while, so the caller cannot take them all before a
    // worker wakes.
    std::mutex m;
    std::set<std::thread::id> ids;
    zv::for_row_bands(rows, zv::kThreadedPixels, [&](int, int) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::lock_guard<std::mutex> g(m);
        ids.insert(std::this_thread::get_id());
    });
    QVERIFY2(ids.size() > 1, "the bands of a large picture all ran on one thread");
}

void TestRowBands::every_part_once()
{
    // Each part once, however few, and a few slow parts side by side.
    for (int parts : {0, 1, 2, 4, 7, 9, 20}) {
        std::vector<std::atomic<int>> runs(size_t(std::max(parts, 1)));
        std::mutex m;
        std::set<std::thread::id> ids;
        zv::for_each_part(parts, [&](int k) {
            QVERIFY(k >= 0 && k < parts);
            ++runs[size_t(k)];
            if (parts == 4) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                std::lock_guard<std::mutex> g(m);
                ids.insert(std::this_thread::get_id());
            }
        });
        for (int k = 0; k < parts; ++k)
            QCOMPARE(runs[size_t(k)].load(), 1);
        if (parts == 4 && most_threads() >= 2)
            QVERIFY2(ids.size() > 1, "four slow parts all ran on one thread");
    }
}

void TestRowBands::threads_are_kept()
{
    if (most_threads() < 2)
        QSKIP("one processor: no thread besides the caller");
    std::vector<std::atomic<int>> hits(1024);
    run_bands(1024, zv::kThreadedPixels, hits);  // the pool's threads may start here
    const int before = g_threads_seen;
    const int calls = 40;
    for (int i = 0; i < calls; ++i)
        run_bands(1024, zv::kThreadedPixels, hits);
    for (const auto& h : hits)
        QCOMPARE(h.load(), calls + 1);
    // The threads that ran bands before run these too; only threads the
    // pool had not woken yet may join.
    const int started = g_threads_seen - before;
    QVERIFY2(started < most_threads(), qPrintable(QStringLiteral("%1 new threads over %2 calls").arg(started).arg(calls)));
}

void TestRowBands::callers_at_once()
{
    const int rows = 777, calls = 30;
    std::vector<std::atomic<int>> a(static_cast<size_t>(rows)), b(static_cast<size_t>(rows));
    std::thread other([&] {
        for (int i = 0; i < calls; ++i)
            run_bands(rows, 2 * zv::kThreadedPixels, a);
    });
    for (int i = 0; i < calls; ++i)
        run_bands(rows, 2 * zv::kThreadedPixels, b);
    other.join();
    for (int y = 0; y < rows; ++y) {
        QCOMPARE(a[size_t(y)].load(), calls);
        QCOMPARE(b[size_t(y)].load(), calls);
    }
}

void TestRowBands::banded_passes_match_plain_ones()
{
    // Large enough to be split: 1024 x 768 signed 12-bit samples, scattered.
    const int w = 1024, h = 768;
    QVERIFY(zv::row_band_count(h, size_t(w) * size_t(h)) > 1 || most_threads() < 2);
    const zv::BitmapPtr b = zv_test::grey16(w, h, 12, true, [](int x, int y) {
        return int((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) % 4000u) - 2000;
    });

    int lo = INT_MAX, hi = INT_MIN;
    for (int i = 0; i < w * h; ++i) {
        const int li = b->sample(i % w, i / w) + zv::level_offset(*b);
        lo = std::min(lo, li);
        hi = std::max(hi, li);
    }
    const zv::LevelRange range = zv::level_min_max(*b);
    QCOMPARE(range.min, lo);
    QCOMPARE(range.max, hi);

    const zv::LevelTable table = zv::level_ramp_table(12, 1500, 2600, qRgb(0, 0, 0), qRgb(255, 255, 255));
    const zv::LevelLookup lookup{&table, 0};
    QImage out;
    zv::GreyDisplayTable scratch;
    zv::render_display(*b, lookup, range, zv::DisplayAdjust{}, out, scratch);
    QCOMPARE(out.format(), QImage::Format_Grayscale8);
    const uint16_t* s = reinterpret_cast<const uint16_t*>(b->data.data());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int li = b->sample(x, y) + zv::level_offset(*b);
            const int want = qRed(table[size_t(li)]);
            if (out.constScanLine(y)[x] != want || scratch.values[s[y * w + x]] != want)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 shows %3, not %4").arg(x).arg(y).arg(out.constScanLine(y)[x]).arg(want)));
        }
}

void TestRowBands::bursts_share_smaller_work()
{
    if (most_threads() < 2)
        QSKIP("one processor: no worker to keep awake");
    // The size of a picture row of four viewports' copies: below the size
    // that is worth waking workers for, above the one worth sharing with
    // workers already awake.
    const int rows = 450;
    const size_t pixels = size_t(zv::kThreadedPixelsInBurst);
    QCOMPARE(zv::row_band_count(rows, pixels), 1);
    std::vector<std::atomic<int>> hits(static_cast<size_t>(rows));
    {
        const zv::BandBurst burst(3);
        const int bands = zv::row_band_count(rows, pixels);
        QVERIFY2(bands > 1 && bands <= 4, qPrintable(QStringLiteral("%1 bands in a burst of 3 workers").arg(bands)));
        QCOMPARE(zv::row_band_count(rows, pixels - 1), 1);
        // Large work keeps to the workers of the burst too: no others are woken.
        QVERIFY(zv::row_band_count(4 * rows, 16 * size_t(zv::kThreadedPixels)) <= 4);
        std::mutex m;
        std::set<std::thread::id> ids;
        for (int i = 0; i < 20; ++i)
            zv::for_row_bands(rows, pixels, [&](int y0, int y1) {
                for (int y = y0; y < y1; ++y)
                    ++hits[size_t(y)];
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                std::lock_guard<std::mutex> g(m);
                ids.insert(std::this_thread::get_id());
            });
        QVERIFY2(ids.size() > 1, "the bands of a burst all ran on the calling thread");
    }
    for (const auto& h : hits)
        QCOMPARE(h.load(), 20);
    QCOMPARE(zv::row_band_count(rows, pixels), 1);
}

void TestRowBands::bursts_end_with_the_last()
{
    if (most_threads() < 2)
        QSKIP("one processor: bursts are not opened");
    const size_t pixels = size_t(zv::kThreadedPixelsInBurst);
    {
        const zv::BandBurst outer(2);
        {
            const zv::BandBurst inner(5);
            QVERIFY(zv::row_band_count(450, pixels) > 1);
        }
        QVERIFY2(zv::row_band_count(450, pixels) > 1, "the inner burst ended the outer one");
        // A burst opened by another thread meanwhile.
        std::thread other([&] {
            const zv::BandBurst elsewhere(1);
            std::vector<std::atomic<int>> hits(450);
            run_bands(450, pixels, hits);
            for (const auto& h : hits)
                QCOMPARE(h.load(), 1);
        });
        other.join();
        QVERIFY(zv::row_band_count(450, pixels) > 1);
    }
    QCOMPARE(zv::row_band_count(450, pixels), 1);
    // No workers asked for: no burst.
    const zv::BandBurst none(0);
    QCOMPARE(zv::row_band_count(450, pixels), 1);
}

void TestRowBands::idle_after_a_burst()
{
    if (most_threads() < 2)
        QSKIP("one processor: no worker to keep awake");
    // The workers watch for work only while the burst lasts; afterwards the
    // program sleeping costs the processors (almost) nothing.
    const auto cpu_ms = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
    };
    std::vector<std::atomic<int>> hits(450);
    {
        const zv::BandBurst burst(most_threads() - 1);
        run_bands(450, size_t(zv::kThreadedPixelsInBurst), hits);
    }
    const double before = cpu_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double used = cpu_ms() - before;
    QVERIFY2(used < 10, qPrintable(QStringLiteral("%1 ms of processor time while idle").arg(used)));

    // A burst still open watches at most for a short while, then sleeps too.
    const zv::BandBurst forgotten(most_threads() - 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    const double later = cpu_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double forgotten_used = cpu_ms() - later;
    QVERIFY2(forgotten_used < 10,
             qPrintable(QStringLiteral("%1 ms of processor time in an open burst").arg(forgotten_used)));
}

void TestRowBands::a_throwing_band_reaches_the_caller()
{
    // Every band throws, so that workers' bands throw too: the caller gets
    // one of the exceptions once every band has ended, and the pool goes on.
    std::atomic<int> ran{0};
    bool caught = false;
    try {
        zv::for_row_bands(1024, 4 * zv::kThreadedPixels, [&](int, int) {
            ++ran;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            throw std::runtime_error("band failed");
        });
    } catch (const std::runtime_error& e) {
        caught = true;
        QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("band failed"));
    }
    QVERIFY(caught);
    QCOMPARE(ran.load(), zv::row_band_count(1024, 4 * zv::kThreadedPixels));
    std::vector<std::atomic<int>> hits(1024);
    run_bands(1024, 4 * zv::kThreadedPixels, hits);
    for (const auto& h : hits)
        QCOMPARE(h.load(), 1);
}

QTEST_GUILESS_MAIN(TestRowBands)
#include "tst_row_bands.moc"
