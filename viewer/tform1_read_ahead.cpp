// The main window's side of reading ahead: which series a stepping viewport
// follows, when that is over, and handing a data set read ahead to a load.
#include "app/tform1.h"
#include "catalogue/catalogue.h"
#include "dicom/dicom_dataset.h"
#include "widgets/image_control.h"

#include <QEvent>

namespace {

// The series viewport v shows, as the read-ahead knows it; empty when the
// viewport shows no image of the current study.
QString series_key(const TForm1& f, int v)
{
    if (v < 0 || v > 3)
        return {};
    const zv::ImageControl* image = f.viewport_image(v);
    const int32_t s = f.image_forms.series_index[size_t(v)];
    const _Series_Record* series = zv::catalogue_series(patient_records, f.current_patient, f.current_study, s);
    if (!image || !image->Bitmap() || !series || series->images.isEmpty())
        return {};
    // Indexes and the series' own identity: an import that fills the same
    // indexes with other files gives another key.
    return QStringLiteral("%1/%2/%3/%4/%5/%6")
        .arg(f.current_patient)
        .arg(f.current_study)
        .arg(s)
        .arg(series->series_instance_uid)
        .arg(series->images.size())
        .arg(series->images.front().file_name);
}

// Every repaint of a viewport checks that it still shows the series read
// ahead for: emptied, or showing another series, its slot is dropped.
class StaleReadAheadWatch : public QObject {
public:
    explicit StaleReadAheadWatch(TForm1& form) : form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            if (auto* image = qobject_cast<zv::ImageControl*>(watched))
                form_.drop_stale_read_ahead(image->Tag() & 3);
        return QObject::eventFilter(watched, event);
    }

private:
    TForm1& form_;
};

}  // namespace

zv::ReadAhead& TForm1::read_ahead()
{
    if (!read_ahead_) {
        read_ahead_ = std::make_unique<zv::ReadAhead>(4);
        read_ahead_watch_ = std::make_unique<StaleReadAheadWatch>(*this);
        for (int v = 0; v < 4; ++v)
            if (zv::ImageControl* image = viewport_image(v))
                image->installEventFilter(read_ahead_watch_.get());
    }
    return *read_ahead_;
}

void TForm1::follow_read_ahead(int v)
{
    const QString key = series_key(*this, v);
    if (key.isEmpty()) {
        if (read_ahead_)
            read_ahead_->drop(v);
        return;
    }
    const int32_t s = image_forms.series_index[size_t(v)];
    const auto files = [this, s] {
        QStringList list;
        if (const _Series_Record* series = zv::catalogue_series(patient_records, current_patient, current_study, s)) {
            list.reserve(series->images.size());
            for (const _Image_Record& image : series->images)
                list << image.file_name;
        }
        return list;
    };
    read_ahead().follow(v, key, files, image_forms.image_index[size_t(v)], std::max(1, browse_step));
}

void TForm1::drop_stale_read_ahead(int v)
{
    if (!read_ahead_)
        return;
    for (int w = 0; w < 4; ++w) {
        if (v >= 0 && w != v)
            continue;
        const QString key = read_ahead_->key(w);
        if (!key.isEmpty() && key != series_key(*this, w))
            read_ahead_->drop(w);
    }
}

std::unique_ptr<zv::DicomDataSet> TForm1::take_read_ahead(int v, const QString& path)
{
    if (!read_ahead_)
        return nullptr;
    return read_ahead_->take(v, path);
}
