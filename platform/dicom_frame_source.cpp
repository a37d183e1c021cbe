// Frames of a multi-frame DICOM file, decoded on demand through the data-set
// stand-in, with a small cache so that stepping back and forth and looping a
// short cine decode each frame once. The data set is the source's own: read
// from the file here, or handed over by a load that read it already.
#include "platform/dicom_dataset.h"
#include "platform/frame_rate.h"
#include "platform/frame_source.h"

#include <deque>
#include <utility>

namespace zv {

namespace {

class DicomFrameSource : public FrameSource {
public:
    // Takes a loaded data set and finds its frames; first_frame, when given,
    // is frame 0 decoded already and is not decoded again.
    bool open(std::unique_ptr<DicomDataSet> data_set, BitmapPtr first_frame, QString* error)
    {
        auto fail = [&](DicomStatus s) {
            if (error)
                *error = dicom_status_text(s);
            return false;
        };
        if (!data_set || !data_set->IsLoaded())
            return fail(DicomStatus::NoDataSet);
        ds_ = std::move(data_set);
        // Every failure below is a code this source checks, never an exception.
        ds_->EnableMethodErrors = false;
        DicomStatus s = ds_->MoveFirstElement();
        if (s != DicomStatus::Success || (s = ds_->FindFirstElement(kTagPixelData)) != DicomStatus::Success)
            return fail(s);
        if ((s = ds_->GetImageInformation(0)) != DicomStatus::Success)
            return fail(s);
        count_ = ds_->FrameCount();
        if (count_ <= 0)
            return fail(DicomStatus::BadImageDescription);
        const DicomImageInfo& info = ds_->ImageInformation();
        frame_bytes_ = size_t(info.rows) * size_t(info.columns) * size_t(info.gray ? 2 : 3);
        rate_ = read_rate();
        // Back to the pixel data for the decoding.
        ds_->MoveFirstElement();
        ds_->FindFirstElement(kTagPixelData);
        if (first_frame)
            cache_.emplace_back(0, std::move(first_frame));
        return true;
    }

    int frame_count() const override { return count_; }
    double frame_rate() const override { return rate_; }

    BitmapPtr frame(int k) override
    {
        if (k < 0 || k >= count_)
            return nullptr;
        for (const auto& [index, bitmap] : cache_)
            if (index == k)
                return bitmap;
        if (ds_->GetBitmapValue(k) != DicomStatus::Success)
            return nullptr;
        BitmapPtr b = ds_->Bitmap();
        ds_->SetBitmap(nullptr);
        cache_.emplace_back(k, b);
        // Keep the cache within about 256 MiB (at least one frame).
        const size_t budget = std::max<size_t>(1, (size_t(256) << 20) / std::max<size_t>(frame_bytes_, 1));
        while (cache_.size() > budget)
            cache_.pop_front();
        return b;
    }

private:
    // Frame Time (ms) or Cine Rate (fps) of the data set.
    double read_rate()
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

    std::unique_ptr<DicomDataSet> ds_;
    int count_ = 0;
    double rate_ = 0.0;
    size_t frame_bytes_ = 0;
    std::deque<std::pair<int, BitmapPtr>> cache_;
};

}  // namespace

std::unique_ptr<FrameSource> open_dicom_frame_source(const QString& path, QString* error)
{
    auto data_set = std::make_unique<DicomDataSet>();
    const DicomStatus s = data_set->LoadDS(path);
    if (s != DicomStatus::Success) {
        if (error)
            *error = dicom_status_text(s);
        return nullptr;
    }
    return open_dicom_frame_source(std::move(data_set), nullptr, error);
}

std::unique_ptr<FrameSource> open_dicom_frame_source(std::unique_ptr<DicomDataSet> data_set, BitmapPtr first_frame,
                                                     QString* error)
{
    auto source = std::make_unique<DicomFrameSource>();
    if (!source->open(std::move(data_set), std::move(first_frame), error))
        return nullptr;
    return source;
}

}  // namespace zv
