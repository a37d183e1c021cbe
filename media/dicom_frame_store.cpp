#include "media/dicom_frame_store.h"

#include "dicom/dicom_dataset.h"
#include "media/frame_rate.h"

#include <algorithm>

namespace zv {

DicomFrameStore::DicomFrameStore(size_t cache_bytes) : cache_bytes_(cache_bytes) {}

DicomFrameStore::~DicomFrameStore() = default;

std::shared_ptr<DicomFrameStore> DicomFrameStore::open(std::unique_ptr<DicomDataSet> data_set, BitmapPtr first_frame,
                                                       QString* error, size_t cache_bytes)
{
    std::shared_ptr<DicomFrameStore> store(new DicomFrameStore(cache_bytes));
    if (!store->read(std::move(data_set), error))
        return nullptr;
    if (first_frame)
        store->keep(0, first_frame);
    return store;
}

bool DicomFrameStore::read(std::unique_ptr<DicomDataSet> data_set, QString* error)
{
    auto fail = [&](DicomStatus s) {
        if (error)
            *error = dicom_status_text(s);
        return false;
    };
    if (!data_set || !data_set->IsLoaded())
        return fail(DicomStatus::NoDataSet);
    ds_ = std::move(data_set);
    // Every failure below is a code this store checks, never an exception.
    ds_->EnableMethodErrors = false;
    DicomStatus s = ds_->MoveFirstElement();
    if (s != DicomStatus::Success || (s = ds_->FindFirstElement(kTagPixelData)) != DicomStatus::Success)
        return fail(s);
    if ((s = ds_->GetImageInformation(0)) != DicomStatus::Success)
        return fail(s);
    count_ = ds_->FrameCount();
    if (count_ <= 0)
        return fail(DicomStatus::BadImageDescription);
    rate_ = read_rate();
    // Back to the pixel data for the decoding.
    ds_->MoveFirstElement();
    ds_->FindFirstElement(kTagPixelData);
    return true;
}

// Frame Time (ms) or Cine Rate (fps) of the data set.
double DicomFrameStore::read_rate()
{
    auto value = [&](uint32_t tag) -> double {
        ds_->MoveFirstElement();
        if (ds_->FindFirstElement(tag) != DicomStatus::Success || ds_->GetConvertValue() != DicomStatus::Success ||
            ds_->ValueCount() < 1)
            return 0.0;
        bool ok = false;
        const double v = ds_->GetStringValues(0).trimmed().toDouble(&ok);
        return ok ? v : 0.0;
    };
    const double fps = frame_rate_from_frame_time(value(dicom_tag(0x0018, 0x1063)));
    if (fps > 0.0)
        return fps;
    const double cine_rate = value(dicom_tag(0x0018, 0x0040));
    return cine_rate > 0.0 ? cine_rate : 0.0;
}

BitmapPtr DicomFrameStore::frame(int k)
{
    if (k < 0 || k >= count_)
        return nullptr;
    // The data set keeps a cursor and the bitmap it decoded last: one
    // decoding at a time. A thread that waited here for another's decoding
    // of the same frame finds it in the cache.
    std::lock_guard lock(mutex_);
    for (const auto& [index, bitmap] : cache_)
        if (index == k)
            return bitmap;
    const DicomStatus s = ds_->GetBitmapValue(k);
    BitmapPtr b = s == DicomStatus::Success ? ds_->Bitmap() : nullptr;
    ds_->SetBitmap(nullptr);
    ++decoded_;
    if (b)
        keep(k, b);
    return b;
}

// Adds frame k, then lets the oldest frames go until the cache is within its
// bytes again; the frame just added stays whatever its size.
void DicomFrameStore::keep(int k, const BitmapPtr& b)
{
    cache_.emplace_back(k, b);
    held_ += b->data.size();
    while (held_ > cache_bytes_ && cache_.size() > 1) {
        held_ -= cache_.front().second->data.size();
        cache_.pop_front();
    }
}

long long DicomFrameStore::decoded() const
{
    std::lock_guard lock(mutex_);
    return decoded_;
}

size_t DicomFrameStore::cached_bytes() const
{
    std::lock_guard lock(mutex_);
    return held_;
}

}  // namespace zv
