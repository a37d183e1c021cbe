// The frame sources the play control reads cine from, on hostile files: each
// input is opened as the pages of a picture file, and as a clip either the
// way an AVI plays (moves through the demuxer's seeks) or the way an MPEG
// plays when every move reads again from the start (chosen by the input, so
// one run opens a clip once: opening reads the whole file). Frames are asked for out of order, with a
// cache small enough that frames leave it, and every frame that comes must
// hold the pixels its size says.
#include "fuzz/fuzz_support.h"
#include "media/ffmpeg_frame_source.h"
#include "media/frame_source.h"

#include <QImageReader>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Frames asked for in one source; enough to go forward, back and jump.
constexpr int kAsks = 10;
// No single allocation of FFmpeg's or of the converter's scratch may be
// larger: a frame whose picture would need more does not decode here, so a
// clip that claims a huge size costs neither gigabytes nor minutes.
constexpr size_t kMaxAllocation = size_t(12) << 20;
// Qt's picture readers refuse pages that would need more than this (MB).
constexpr int kPictureAllocationLimitMb = 8;

// A small generator seeded by the input, so a run can be repeated.
struct Steps {
    uint64_t state;
    explicit Steps(const uint8_t* data, size_t size) : state(1469598103934665603ull ^ size)
    {
        // The last bytes: a clip's ending changes the order, its header does not.
        for (size_t i = size > 32 ? size - 32 : 0; i < size; ++i)
            state = (state ^ data[i]) * 1099511628211ull;
    }
    uint32_t next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(state >> 33);
    }
};

// The frames to ask for, out of order: the last, the first, a jump back from
// the middle, neighbours both ways, some at random and some outside the clip.
std::vector<int> asks_for(int count, Steps& steps)
{
    std::vector<int> asks;
    if (count <= 0)
        return asks;
    const int mid = count / 2;
    asks = {count - 1, 0, mid, mid - 1, mid + 1};
    while (int(asks.size()) < kAsks) {
        const uint32_t r = steps.next();
        switch (r % 4) {
        case 0: asks.push_back(int(r / 4 % uint32_t(count))); break;
        case 1: asks.push_back(asks.back() - 1); break;
        case 2: asks.push_back(asks.back() + 1); break;
        default: asks.push_back(r & 16 ? -1 : count); break;  // outside: must give nothing
        }
    }
    return asks;
}

void check_frame(const zv::BitmapPtr& b, int k, int count, const char* what)
{
    if (k < 0 || k >= count) {
        zv::fuzz::require(b == nullptr, "a frame outside the source", QStringLiteral("%1 of %2").arg(k).arg(count));
        return;
    }
    if (b)
        zv::fuzz::require_well_formed(*b, what);
}

void play_clip(const QString& path, const zv::ClipSourceOptions& options, Steps& steps)
{
    std::unique_ptr<zv::ClipFrameSource> clip = zv::ClipFrameSource::open(path, nullptr, options);
    if (!clip)
        return;
    const int count = clip->frame_count();
    zv::fuzz::require(count > 0, "an open clip without frames");
    const double fps = clip->frame_rate();
    zv::fuzz::require(fps >= 0.0 && fps <= 1000.0, "a clip speed out of range", QString::number(fps));
    for (int k : asks_for(count, steps)) {
        check_frame(clip->frame(k), k, count, "clip frame");
        if (k >= 0 && k < count) {
            const int start = clip->start_frame_for(k);
            zv::fuzz::require(start >= 0 && start <= k, "a decode that starts after its frame",
                              QStringLiteral("%1 for %2").arg(start).arg(k));
        }
    }
}

void play_pages(const QString& path, Steps& steps)
{
    {
        // Pictures larger than this only cost time; a top-down BMP reports a negative height.
        QImageReader probe(path);
        const QSize s = probe.size();
        if (uint64_t(std::abs(qint64(s.width()))) * uint64_t(std::abs(qint64(s.height()))) >
            zv::fuzz::kMaxPicturePixels)
            return;
    }
    std::unique_ptr<zv::FrameSource> pages = zv::open_picture_frame_source(path);
    if (!pages)
        return;
    const int count = pages->frame_count();
    zv::fuzz::require(count > 0, "an open picture without pages");
    for (int k : asks_for(count, steps)) {
        const zv::BitmapPtr b = pages->frame(k);
        check_frame(b, k, count, "picture page");
        // A page that did not read leaves the TIFF reader where libtiff
        // cannot be trusted with another read; asking on is not fuzzed here.
        if (!b && k >= 0 && k < count)
            return;
    }
}

}  // namespace

// Lighter bookkeeping of allocations: clips make many, and the stacks kept for
// each cost more than decoding a small frame. A finding rerun with
// ASAN_OPTIONS=malloc_context_size=30 shows whole stacks.
extern "C" const char* __asan_default_options()
{
    return "malloc_context_size=6:quarantine_size_mb=64";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool setup = [] {
        zv::fuzz::init_once();
        av_max_alloc(kMaxAllocation);
        if (!qEnvironmentVariableIsSet("ZV_FUZZ_VERBOSE"))
            av_log_set_level(AV_LOG_QUIET);
        QImageReader::setAllocationLimit(kPictureAllocationLimitMb);
        return true;
    }();
    (void)setup;
    const QString& dir = zv::fuzz::scratch_folder();
    Steps steps(data, size);
    // A cache of a few kilobytes holds two or three small frames: frames leave it.
    const size_t cache = size_t(steps.next() % 4) * 8192;

    // One file for both: FFmpeg and Qt's readers tell the kinds apart by content.
    const QString path = zv::fuzz::write_input(dir, QStringLiteral("clip"), data, size);
    zv::ClipSourceOptions options;
    options.cache_bytes = cache;
    options.demuxer_seeks = steps.next() % 2 == 0;
    play_clip(path, options, steps);

    play_pages(path, steps);
    return 0;
}
