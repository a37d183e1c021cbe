#include "imaging/frame_buffers.h"

#include <algorithm>
#include <mutex>

namespace zv {

namespace {

// A handful: frames replace each other, and read-ahead holds one or two more.
constexpr size_t kMaxKept = 4;
// All of them together hold at most this much memory nobody uses; a larger
// frame is freed (large frames are rare, and cost little per byte to make anew).
constexpr size_t kMaxKeptBytes = size_t(16) << 20;

struct Pool {
    Pool() { kept.reserve(kMaxKept); }  // giving back then never allocates (it runs in deleters)
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> kept;  // oldest first
    size_t bytes = 0;                        // their sizes added up
};

Pool& pool()
{
    static Pool* p = new Pool;  // never destroyed: bitmaps may be freed during exit
    return *p;
}

}  // namespace

std::vector<uint8_t> take_frame_buffer(size_t bytes)
{
    if (bytes > 0 && bytes <= kMaxKeptBytes) {
        Pool& p = pool();
        std::lock_guard<std::mutex> lock(p.mutex);
        // The newest first: its pages are the likeliest still in the cache.
        for (auto it = p.kept.rbegin(); it != p.kept.rend(); ++it) {
            if (it->size() == bytes) {
                std::vector<uint8_t> out = std::move(*it);
                p.kept.erase(std::next(it).base());
                p.bytes -= bytes;
                return out;
            }
        }
    }
    return std::vector<uint8_t>(bytes);
}

void give_back_frame_buffer(std::vector<uint8_t>&& buffer)
{
    if (buffer.empty() || buffer.size() > kMaxKeptBytes)
        return;
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    while (!p.kept.empty() && (p.kept.size() >= kMaxKept || p.bytes + buffer.size() > kMaxKeptBytes)) {
        p.bytes -= p.kept.front().size();
        p.kept.erase(p.kept.begin());
    }
    p.bytes += buffer.size();
    p.kept.push_back(std::move(buffer));
}

BitmapPtr make_recycled_bitmap()
{
    return BitmapPtr(new Bitmap, [](Bitmap* b) {
        give_back_frame_buffer(std::move(b->data));
        delete b;
    });
}

}  // namespace zv
