#pragma once
// The decoded frames of one multi-frame DICOM data set, for every viewport
// that plays its file: the data set is held once, each frame is decoded once
// and kept in a cache bounded in bytes, so that stepping back and forth and
// looping a short cine decode each frame once, also when several viewports
// play it. The play controls' decoding threads call frame() at the same time:
// the data set decodes one frame at a time under the store's lock, and a
// frame a thread finds in the cache is handed out without decoding again.
#include "imaging/bitmap.h"

#include <QString>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

namespace zv {

class DicomDataSet;

// Bytes of decoded frames a store keeps: all 200 frames of a 512 x 512
// 16-bit cine (100 MiB) fit, and at least one frame is always kept.
inline constexpr size_t kDicomFrameCacheBytes = size_t(256) << 20;

class DicomFrameStore {
public:
    // Takes a loaded data set and finds its frames; first_frame, when given,
    // is frame 0 decoded already and is not decoded again. Null with a
    // reason when the data set has no frames to play.
    static std::shared_ptr<DicomFrameStore> open(std::unique_ptr<DicomDataSet> data_set, BitmapPtr first_frame,
                                                 QString* error, size_t cache_bytes = kDicomFrameCacheBytes);
    ~DicomFrameStore();

    DicomFrameStore(const DicomFrameStore&) = delete;
    DicomFrameStore& operator=(const DicomFrameStore&) = delete;

    int frame_count() const { return count_; }
    double frame_rate() const { return rate_; }

    // Frame k (from 0) at its native depth; null when it cannot be decoded.
    // Safe to call from several threads at once.
    BitmapPtr frame(int k);

    // Frames decoded so far, and bytes of the frames the cache holds now.
    long long decoded() const;
    size_t cached_bytes() const;

private:
    explicit DicomFrameStore(size_t cache_bytes);
    bool read(std::unique_ptr<DicomDataSet> data_set, QString* error);
    double read_rate();
    void keep(int k, const BitmapPtr& b);

    const size_t cache_bytes_;
    std::unique_ptr<DicomDataSet> ds_;
    int count_ = 0;
    double rate_ = 0.0;

    mutable std::mutex mutex_;
    std::deque<std::pair<int, BitmapPtr>> cache_;  // oldest first
    size_t held_ = 0;                              // bytes of the frames in cache_
    long long decoded_ = 0;
};

}  // namespace zv
