#pragma once
// Decodes the frames of a source on a thread of its own, so that playing
// never waits on a decoder on the user-interface thread: the frame the play
// position stands on first, then the few after it in playing order. Only
// those frames are kept, so memory does not grow with the frames played; the
// frames after the current one are counted in bytes too, so fewer large
// frames are read ahead.
#include "media/frame_source.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace zv {

// Bytes of decoded frames held after the current one: three frames of a
// 1920 x 1080 colour clip (6 MB each) or two of 4K UHD (25 MB each) fit, so
// playback keeps its lead there, while of larger frames one is read ahead,
// so what a viewport holds stays near this figure up to the largest frame.
inline constexpr size_t kFramesAheadBytes = size_t(64) << 20;

class FramePrefetcher {
public:
    // ready(k) is called on the decoding thread each time frame k of the
    // window has been decoded (also when it could not be: it is null then).
    // The window holds the current frame and at most `ahead` frames after
    // it, as many as ahead_bytes hold at the size of the largest frame
    // decoded so far, and one at least.
    FramePrefetcher(std::unique_ptr<FrameSource> source, std::function<void(int)> ready, int ahead = 3,
                    size_t ahead_bytes = kFramesAheadBytes);
    // Asks the source to give up the frame being decoded, if any, and waits
    // for it; the source is let go on the decoding thread.
    ~FramePrefetcher();

    FramePrefetcher(const FramePrefetcher&) = delete;
    FramePrefetcher& operator=(const FramePrefetcher&) = delete;

    int frame_count() const { return count_; }

    // The play position stands on frame k now: k and the `ahead` frames after
    // it are kept or decoded (nothing is, before the first call); after the last frame come the first ones when
    // wrap is set. Frames outside are let go.
    void set_window(int k, bool wrap);

    // Whether frame k has been decoded; frame, when given, receives it (null
    // when it could not be decoded).
    bool has(int k, BitmapPtr* frame = nullptr) const;

    // Frame k, waiting at most timeout_ms for its decoding; null when it is
    // not in the window, could not be decoded or took longer.
    BitmapPtr wait_for(int k, int timeout_ms) const;

    // Frame k whether or not it is in the window, which stays where it is:
    // it is decoded on the decoding thread once the window's frames are in.
    // Waits at most timeout_ms. True with the frame (null when it could not
    // be decoded or k is outside the source); false while it is still being
    // decoded, and asking again waits on for the same decoding. One frame
    // asked at a time: asking for another forgets the earlier request.
    bool fetch(int k, int timeout_ms, BitmapPtr* frame);

    // Frames the source has decoded so far.
    long long decoded() const;

private:
    void run();
    bool in_window(int k) const;
    int next_missing() const;
    bool request_pending() const { return asked_ >= 0 && !asked_done_; }
    int frames_ahead() const;
    void prune();

    std::unique_ptr<FrameSource> source_;
    std::function<void(int)> ready_;
    const int count_;
    const int ahead_;
    const size_t ahead_bytes_;
    size_t largest_frame_ = 0;  // bytes of the largest frame decoded so far

    mutable std::mutex mutex_;
    std::condition_variable wake_;          // the decoding thread waits for work
    mutable std::condition_variable done_;  // wait_for waits for a frame
    std::map<int, BitmapPtr> frames_;
    int first_ = 0;
    bool wrap_ = false;
    bool placed_ = false;  // nothing is decoded before the first window
    bool stop_ = false;
    // The one frame asked for by fetch outside the window, and its answer.
    int asked_ = -1;
    bool asked_done_ = false;
    BitmapPtr asked_frame_;
    long long decoded_ = 0;
    std::thread thread_;
};

}  // namespace zv
