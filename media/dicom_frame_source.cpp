// Frames of a multi-frame DICOM file for one play control. The decoded frames
// live in a store that every viewport playing the same file shares (see
// frame_store_registry.h); this source is one viewport's hold on it. The data
// set is read from the file here, or handed over by a load that read it
// already.
#include "dicom/dicom_dataset.h"
#include "media/dicom_frame_store.h"
#include "media/frame_source.h"
#include "media/frame_store_registry.h"

#include <utility>

namespace zv {

namespace {

class DicomFrameSource : public FrameSource {
public:
    explicit DicomFrameSource(std::shared_ptr<DicomFrameStore> store) : store_(std::move(store)) {}

    int frame_count() const override { return store_->frame_count(); }
    double frame_rate() const override { return store_->frame_rate(); }
    BitmapPtr frame(int k) override { return store_->frame(k); }

private:
    std::shared_ptr<DicomFrameStore> store_;
};

std::unique_ptr<FrameSource> source_on(std::shared_ptr<DicomFrameStore> store)
{
    if (!store)
        return nullptr;
    return std::make_unique<DicomFrameSource>(std::move(store));
}

// Reads the file at path into a new store.
std::shared_ptr<DicomFrameStore> read_store(const QString& path, QString* error)
{
    auto data_set = std::make_unique<DicomDataSet>();
    const DicomStatus s = data_set->LoadDS(path);
    if (s != DicomStatus::Success) {
        if (error)
            *error = dicom_status_text(s);
        return nullptr;
    }
    return DicomFrameStore::open(std::move(data_set), nullptr, error);
}

}  // namespace

std::unique_ptr<FrameSource> open_dicom_frame_source(const QString& path, QString* error)
{
    return source_on(shared_dicom_frame_store(path, [&] { return read_store(path, error); }));
}

std::unique_ptr<FrameSource> open_dicom_frame_source(std::unique_ptr<DicomDataSet> data_set, BitmapPtr first_frame,
                                                     QString* error)
{
    return source_on(DicomFrameStore::open(std::move(data_set), std::move(first_frame), error));
}

std::unique_ptr<FrameSource> open_dicom_frame_source(const QString& path, std::unique_ptr<DicomDataSet> data_set,
                                                     BitmapPtr first_frame, QString* error)
{
    // A viewport that plays the file already has its frames: the data set
    // read for this load is let go.
    return source_on(shared_dicom_frame_store(
        path, [&] { return DicomFrameStore::open(std::move(data_set), std::move(first_frame), error); }));
}

}  // namespace zv
