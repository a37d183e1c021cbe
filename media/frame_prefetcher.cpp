#include "media/frame_prefetcher.h"

#include "system/exception_log.h"

#include <algorithm>
#include <chrono>

namespace zv {

FramePrefetcher::FramePrefetcher(std::unique_ptr<FrameSource> source, std::function<void(int)> ready, int ahead,
                                 size_t ahead_bytes)
    : source_(std::move(source)), ready_(std::move(ready)), count_(source_ ? std::max(0, source_->frame_count()) : 0),
      ahead_(std::max(0, ahead)), ahead_bytes_(ahead_bytes)
{
    if (count_ > 0)
        thread_ = std::thread([this] { run(); });
}

FramePrefetcher::~FramePrefetcher()
{
    {
        std::lock_guard lock(mutex_);
        // Before stop_: the decoding thread lets go of the source only once
        // it sees stop_, so the source is still there.
        if (source_)
            source_->cancel();
        stop_ = true;
    }
    wake_.notify_all();
    done_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void FramePrefetcher::set_window(int k, bool wrap)
{
    {
        std::lock_guard lock(mutex_);
        first_ = std::clamp(k, 0, std::max(0, count_ - 1));
        wrap_ = wrap;
        placed_ = true;
        prune();
    }
    wake_.notify_one();
}

bool FramePrefetcher::has(int k, BitmapPtr* frame) const
{
    std::lock_guard lock(mutex_);
    const auto it = frames_.find(k);
    if (it == frames_.end())
        return false;
    if (frame)
        *frame = it->second;
    return true;
}

BitmapPtr FramePrefetcher::wait_for(int k, int timeout_ms) const
{
    std::unique_lock lock(mutex_);
    done_.wait_for(lock, std::chrono::milliseconds(std::max(0, timeout_ms)),
                   [&] { return stop_ || frames_.count(k) != 0 || !in_window(k); });
    const auto it = frames_.find(k);
    return it == frames_.end() ? nullptr : it->second;
}

bool FramePrefetcher::fetch(int k, int timeout_ms, BitmapPtr* frame)
{
    std::unique_lock lock(mutex_);
    *frame = nullptr;
    if (k < 0 || k >= count_)
        return true;
    if (const auto it = frames_.find(k); it != frames_.end()) {
        *frame = it->second;
        return true;
    }
    if (asked_ != k) {
        asked_ = k;
        asked_done_ = false;
        asked_frame_.reset();
        wake_.notify_one();
    }
    done_.wait_for(lock, std::chrono::milliseconds(std::max(0, timeout_ms)),
                   [&] { return stop_ || asked_done_ || frames_.count(k) != 0; });
    if (asked_done_) {
        *frame = std::move(asked_frame_);
        asked_ = -1;
        asked_done_ = false;
        return true;
    }
    if (const auto it = frames_.find(k); it != frames_.end()) {
        *frame = it->second;
        return true;
    }
    return stop_;
}

long long FramePrefetcher::decoded() const
{
    std::lock_guard lock(mutex_);
    return decoded_;
}

// Frames after the current one that the window holds: ahead_, fewer when
// frames of the largest size seen would pass ahead_bytes_, but at least one:
// playback moves on only to a frame decoded already.
int FramePrefetcher::frames_ahead() const
{
    if (largest_frame_ == 0 || ahead_ == 0)
        return ahead_;
    return int(std::clamp<size_t>(ahead_bytes_ / largest_frame_, 1, size_t(ahead_)));
}

// Frames first_ .. first_ + frames_ahead(), wrapped past the last one or cut there.
bool FramePrefetcher::in_window(int k) const
{
    if (!placed_ || k < 0 || k >= count_)
        return false;
    int offset = k - first_;
    if (offset < 0) {
        if (!wrap_)
            return false;
        offset += count_;
    }
    return offset <= frames_ahead();
}

int FramePrefetcher::next_missing() const
{
    if (!placed_)
        return -1;
    const int ahead = frames_ahead();
    for (int i = 0; i <= ahead; ++i) {
        int k = first_ + i;
        if (k >= count_) {
            if (!wrap_)
                break;
            k -= count_;
        }
        if (k == first_ && i > 0)
            break;  // a window longer than the source
        if (!frames_.count(k))
            return k;
    }
    return -1;
}

void FramePrefetcher::prune()
{
    for (auto it = frames_.begin(); it != frames_.end();)
        it = in_window(it->first) ? std::next(it) : frames_.erase(it);
}

void FramePrefetcher::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || next_missing() >= 0 || request_pending(); });
        if (stop_) {
            // Let go of the source on the thread that used it (a picture
            // reader's file belongs to the thread that opened it).
            lock.unlock();
            source_.reset();
            return;
        }
        // The window first, so that playing never waits on a frame asked for aside.
        const int missing = next_missing();
        const int k = missing >= 0 ? missing : asked_;
        lock.unlock();
        BitmapPtr frame;
        // A decoder that throws loses that frame, not the thread.
        guarded("FramePrefetcher: decoding a frame", [&] { frame = source_->frame(k); });
        lock.lock();
        ++decoded_;
        // A larger frame than any before shortens the window: frames past
        // it are let go.
        if (frame && frame->data.size() > largest_frame_) {
            largest_frame_ = frame->data.size();
            prune();
        }
        if (asked_ == k && !asked_done_) {
            asked_frame_ = frame;
            asked_done_ = true;
        }
        // The window may have moved on meanwhile: then the frame is let go.
        const bool wanted = in_window(k);
        if (wanted)
            frames_[k] = std::move(frame);
        done_.notify_all();
        if (wanted && ready_) {
            lock.unlock();
            ready_(k);
            lock.lock();
        }
    }
}

}  // namespace zv
