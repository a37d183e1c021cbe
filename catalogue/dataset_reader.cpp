#include "catalogue/dataset_reader.h"

#include "catalogue/dicom_element_values.h"
#include "catalogue/dicom_value_conversion.h"
#include "dicom/dicom_dataset.h"
#include "imaging/sample_range.h"
#include "media/frame_rate.h"
#include "system/exception_log.h"

#include <QCryptographicHash>
#include <QSet>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace {

using zv::DicomDataSet;
using zv::DicomStatus;
using zv::dicom_tag;

constexpr uint32_t kFrameTime = dicom_tag(0x0018, 0x1063);
constexpr uint32_t kPatientOrientation = dicom_tag(0x0020, 0x0020);
constexpr uint32_t kImagePosition = dicom_tag(0x0020, 0x0032);
constexpr uint32_t kImageOrientation = dicom_tag(0x0020, 0x0037);
constexpr uint32_t kPixelSpacing = dicom_tag(0x0028, 0x0030);
constexpr uint32_t kWindowCenter = dicom_tag(0x0028, 0x1050);
constexpr uint32_t kWindowWidth = dicom_tag(0x0028, 0x1051);
constexpr uint32_t kRescaleIntercept = dicom_tag(0x0028, 0x1052);
constexpr uint32_t kRescaleSlope = dicom_tag(0x0028, 0x1053);

// The cine speed a Frame Time that cannot be read leaves.
constexpr double kFrameTimeFailureSpeed = 15.0;

using namespace dicom_tags;

// The tags of the data set's own (top-level) elements; the cursor ends on
// the last of them.
QSet<uint32_t> top_level_tags(DicomDataSet& ds)
{
    QSet<uint32_t> tags;
    if (ds.MoveRootElement() != DicomStatus::Success)
        return tags;
    do {
        tags.insert(ds.ElementTag());
    } while (ds.MoveNextElement(true) == DicomStatus::Success);
    return tags;
}

// The element of the data set itself with the tag, else the first one nested
// in an item, in file order. The cursor ends on it, or on the data set's
// first element when there is none.
bool find_own_or_nested_element(DicomDataSet& ds, uint32_t tag)
{
    if (ds.MoveRootElement() == DicomStatus::Success) {
        do {
            if (ds.ElementTag() == tag)
                return true;
        } while (ds.MoveNextElement(true) == DicomStatus::Success);
    }
    ds.MoveFirstElement();
    return ds.FindFirstElement(tag) == DicomStatus::Success;
}

class Walker {
public:
    Walker(DicomDataSet& ds, dicom_var& dv, bool catalogue, const QString& temp, const DatasetReadHooks& hooks,
           QSet<uint32_t> own_tags)
        : ds_(ds), dv_(dv), catalogue_(catalogue), temp_(temp), hooks_(hooks), own_tags_(std::move(own_tags))
    {
    }

    // True once a Frame Time gave the rate and the cine speed, or failed
    // and set the fallback speed.
    bool frame_time_handled() const { return frame_time_handled_; }

    // Depth first in file order: an element, what it holds, then the next one.
    void walk()
    {
        visit();
        for (;;) {
            if (ds_.MoveChildElement() == DicomStatus::Success) {
                visit();
                continue;
            }
            while (ds_.MoveNextElement(true) != DicomStatus::Success)
                if (ds_.MoveParentElement() != DicomStatus::Success)
                    return;
            visit();
        }
    }

private:
    // An element of the data set itself always counts. One nested in a
    // sequence item belongs to something else - another of the patient's IDs,
    // a requested procedure's study, a referenced image - and stands in only
    // where the data set has no element of that tag: then the first one in
    // file order counts (a functional group's spacing or window, which
    // describes the first frame).
    bool counts_here(uint32_t tag)
    {
        if (ds_.ElementLevel() == 0)
            return true;
        if (own_tags_.contains(tag) || nested_taken_.contains(tag))
            return false;
        nested_taken_.insert(tag);
        return true;
    }

    void visit()
    {
        const uint32_t tag = ds_.ElementTag();
        if (!counts_here(tag))
            return;
        if (read_identification_element(ds_, dv_))
            return;
        switch (tag) {
        case kWindowCenter:
            integer_row(dv_.window_center1, 100);
            break;
        case kWindowWidth:
            integer_row(dv_.window_width1, 250);
            break;
        case kRescaleIntercept:
            real_row(dv_.rescale_intercept, 0.0);
            break;
        case kRescaleSlope:
            real_row(dv_.rescale_slope, 1.0);
            break;
        case kFrameTime:
            frame_time_row();
            break;
        case kPatientOrientation:
            patient_orientation_row();
            break;
        case kImagePosition:
            for (int i = 0; i < 3; ++i)
                dv_.image_position[size_t(i)] = dataset_value_real(ds_, i + 1, 0.0);
            break;
        case kImageOrientation:
            image_orientation_row();
            break;
        case zv::kTagPixelData:
            // Only the data set's own image; an icon's Pixel Data inside a
            // sequence item is not an image of its own.
            if (ds_.ElementLevel() == 0)
                pixel_data_row();
            break;
        default:
            break;
        }
    }

    void integer_row(int32_t& field, int32_t on_failure)
    {
        try {
            QString v;
            if (element_first_text(ds_, v))
                field = zv::dicom_integer_part(v);
        } catch (...) {
            zv::log_caught("dataset_reader: integer_row");
            field = on_failure;
        }
    }

    void real_row(double& field, double on_failure)
    {
        try {
            QString v;
            if (element_first_text(ds_, v))
                field = zv::dicom_real(v);
        } catch (...) {
            zv::log_caught("dataset_reader: real_row");
            field = on_failure;
        }
    }

    void frame_time_row()
    {
        try {
            QString v;
            if (!element_first_text(ds_, v))
                return;
            const double fps = zv::frame_rate_from_frame_time(zv::dicom_real(v));
            if (fps > 0.0) {
                dv_.frame_rate = fps;
                frame_time_handled_ = true;
                if (hooks_.set_cine_speed)
                    hooks_.set_cine_speed(fps);
            }
        } catch (...) {
            zv::log_caught("dataset_reader: frame_time_row");
            frame_time_handled_ = true;
            if (hooks_.set_cine_speed)
                hooks_.set_cine_speed(kFrameTimeFailureSpeed);
        }
    }

    // The values present are kept; a short element does not end the walk.
    void patient_orientation_row()
    {
        if (ds_.GetConvertValue() != DicomStatus::Success)
            return;
        const int count = ds_.ValueCount();
        if (count >= 1)
            dv_.patient_orientation_row = ds_.GetStringValues(0);
        if (count >= 2)
            dv_.patient_orientation_col = ds_.GetStringValues(1);
    }

    void image_orientation_row()
    {
        if (ds_.GetConvertValue() != DicomStatus::Success)
            return;
        const int count = std::min(ds_.ValueCount(), 6);
        for (int i = 0; i < count; ++i)
            dv_.image_orientation[size_t(i)] = zv::dicom_real(ds_.GetStringValues(i));
    }

    void pixel_data_row()
    {
        try {
            bool new_series = false;
            QString thumbnail;
            if (catalogue_ && hooks_.add_to_catalogue) {
                thumbnail = series_thumbnail_path(temp_, dv_.series_instance_uid);
                new_series = hooks_.add_to_catalogue(dv_, thumbnail);
            }
            if (ds_.GetImageInformation(0) == DicomStatus::Success) {
                const zv::DicomImageInfo& info = ds_.ImageInformation();
                dv_.pixel_representation = info.pixel_representation;
                dv_.signed_pixels = info.pixel_representation != 0 ? 1 : 0;
                dv_.bits_stored = uint8_t(std::min<uint32_t>(info.bits_stored, 255));
            }
            if (new_series && hooks_.write_thumbnail)
                hooks_.write_thumbnail(ds_, thumbnail);
        } catch (...) {
            // The rest of this element's handling is skipped.
            qWarning("data set reader: Pixel Data element could not be handled");
        }
    }

    DicomDataSet& ds_;
    dicom_var& dv_;
    bool catalogue_;
    QString temp_;
    const DatasetReadHooks& hooks_;
    const QSet<uint32_t> own_tags_;
    QSet<uint32_t> nested_taken_;
    bool frame_time_handled_ = false;
};

}  // namespace

namespace {

// DICOM's longest UID.
constexpr qsizetype kMaxUidLength = 64;
// The longest escaped UID a thumbnail's name holds; a longer one is named by
// its hash, so that no name exceeds what a file system takes (255 bytes).
constexpr qsizetype kMaxEscapedLength = 200;

// Numbers joined by single dots, none with a leading zero, at most 64
// characters: a UID as DICOM writes it, and the names of the thumbnails
// written so far. A leading zero is refused because "di" + "010..." would be
// taken for a DICOMDIR icon, which the imports and the close delete.
bool is_plain_uid(const QString& uid)
{
    if (uid.size() > kMaxUidLength)
        return false;
    qsizetype component_size = 0;
    bool leading_zero = false;
    for (const QChar c : uid) {
        if (c == QLatin1Char('.')) {
            if (component_size == 0)
                return false;
            component_size = 0;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            if (component_size == 0)
                leading_zero = c == QLatin1Char('0');
            else if (leading_zero)
                return false;
            ++component_size;
        } else {
            return false;
        }
    }
    return component_size > 0;
}

// Digits as they are, every other UTF-16 unit as "x" and four hex digits:
// two UIDs give the same text only when they are the same.
QString escaped_uid(const QString& uid)
{
    QString out;
    for (const QChar c : uid) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
        else
            out += QLatin1Char('x') + QString::number(c.unicode(), 16).rightJustified(4, QLatin1Char('0'));
    }
    return out;
}

}  // namespace

QString series_thumbnail_path(const QString& temp_folder, const QString& series_instance_uid)
{
    const QString& uid = series_instance_uid;
    if (uid.isEmpty() || is_plain_uid(uid))
        return temp_folder + "di" + uid + ".bmp";
    // Any other UID must neither name another folder nor share a file with
    // another series: "x" marks the escaped form (no plain UID holds one),
    // "h" a SHA-256 of its UTF-16 units when even that is too long.
    const QString escaped = escaped_uid(uid);
    if (escaped.size() <= kMaxEscapedLength)
        return temp_folder + "dix" + escaped + ".bmp";
    const QByteArray units(reinterpret_cast<const char*>(uid.utf16()), uid.size() * qsizetype(sizeof(char16_t)));
    return temp_folder + "dih" + QString::fromLatin1(QCryptographicHash::hash(units, QCryptographicHash::Sha256).toHex())
        + ".bmp";
}

double dataset_value_real(DicomDataSet& ds, int n, double default_value)
{
    try {
        if (ds.GetConvertValue() == DicomStatus::Success && n >= 1 && n <= ds.ValueCount())
            return zv::dicom_real(ds.GetStringValues(n - 1));
    } catch (...) {
        qWarning("data set reader: value %d of element %08x could not be read", n, ds.ElementTag());
    }
    return default_value;
}

bool find_dataset_value_real(DicomDataSet& ds, uint32_t tag, int n, double& value)
{
    try {
        if (ds.MoveFirstElement() != DicomStatus::Success || ds.FindFirstElement(tag) != DicomStatus::Success)
            return false;
        if (ds.GetConvertValue() != DicomStatus::Success || n < 1 || n > ds.ValueCount())
            return false;
        value = zv::dicom_real(ds.GetStringValues(n - 1));
        return true;
    } catch (...) {
        zv::log_caught("dataset_reader: find_dataset_value_real");
        return false;
    }
}

DatasetReadResult read_dataset_attributes(DicomDataSet& ds, dicom_var& dv, int32_t& half_pixel_range,
                                          bool catalogue, const QString& temp_folder, const DatasetReadHooks& hooks)
{
    const zv::QuietMethodErrors quiet(ds);

    ds.MoveFirstElement();
    if (ds.MoveRootElement() != DicomStatus::Success)
        return DatasetReadResult::NoDataSet;

    // Every data set names its own patient, study, series and image: a file
    // without one of their elements shows that field empty (or at its
    // default), never the value of the file read before, which may be
    // another patient's. Window, rescale and spacing belong to one image too.
    zv::reset_identification(dv, zv::IdentificationLevel::patient);
    dv.image_orientation.fill(0.0);
    dv.window_width1 = 1;
    dv.window_center1 = 1;
    dv.rescale_slope = 1.0;
    dv.rescale_intercept = 0.0;
    dv.signed_pixels = 0;
    dv.calibrated = 0;
    dv.pixel_spacing_row = 1.0;
    dv.pixel_spacing_col = 1.0;

    QSet<uint32_t> own_tags = top_level_tags(ds);
    ds.MoveRootElement();
    Walker walker(ds, dv, catalogue, temp_folder, hooks, std::move(own_tags));
    walker.walk();
    // A file without a usable Frame Time plays at the default rate, and the
    // cine speed shown follows, as it follows a file's own rate.
    if (!walker.frame_time_handled() && hooks.set_cine_speed)
        hooks.set_cine_speed(dv.frame_rate);

    // Where a value is missing the reset 1.0 stays.
    if (find_own_or_nested_element(ds, kPixelSpacing)) {
        dv.pixel_spacing_row = dataset_value_real(ds, 1, dv.pixel_spacing_row);
        dv.pixel_spacing_col = dataset_value_real(ds, 2, dv.pixel_spacing_col);
    }
    if (dv.pixel_spacing_row != 1.0 || dv.pixel_spacing_col != 1.0)
        dv.calibrated = 1;
    half_pixel_range = zv::half_range_of(dv.bits_stored);
    return DatasetReadResult::Read;
}
