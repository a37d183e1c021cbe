#pragma once
// A frame source for tests of what plays frames: frame k is a 1 x 1 grey
// bitmap of value k. It notes the threads it decodes on, can hold a decode
// until the test lets it go, and counts the frames still alive, so a test
// sees whether memory grows with the frames played.
#include "media/frame_source.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace zv_test {

struct FakeFrames {
    std::mutex mutex;
    std::condition_variable opened;
    bool gate_open = true;
    std::set<std::thread::id> threads;
    std::atomic<int> alive{0};
    std::atomic<int> decodes{0};

    void close_gate()
    {
        std::lock_guard lock(mutex);
        gate_open = false;
    }
    void open_gate()
    {
        {
            std::lock_guard lock(mutex);
            gate_open = true;
        }
        opened.notify_all();
    }
    bool decoded_on(std::thread::id id)
    {
        std::lock_guard lock(mutex);
        return threads.count(id) != 0;
    }
};

class FakeFrameSource : public zv::FrameSource {
public:
    FakeFrameSource(int count, std::shared_ptr<FakeFrames> state, double fps = 25.0)
        : count_(count), fps_(fps), state_(std::move(state))
    {
    }
    int frame_count() const override { return count_; }
    double frame_rate() const override { return fps_; }
    zv::BitmapPtr frame(int k) override
    {
        {
            std::unique_lock lock(state_->mutex);
            state_->threads.insert(std::this_thread::get_id());
            state_->opened.wait(lock, [&] { return state_->gate_open; });
        }
        ++state_->decodes;
        ++state_->alive;
        auto state = state_;
        zv::BitmapPtr b(new zv::Bitmap, [state](zv::Bitmap* p) {
            --state->alive;
            delete p;
        });
        b->width = 1;
        b->height = 1;
        b->data = {uint8_t(k)};
        return b;
    }

private:
    int count_;
    double fps_;
    std::shared_ptr<FakeFrames> state_;
};

}  // namespace zv_test
