#include "catalogue/dicomdir_reader.h"

#include "system/temp_files.h"

#include "catalogue/dicom_element_values.h"
#include "catalogue/dicom_value_conversion.h"
#include "catalogue/referenced_file_path.h"
#include "dicom/dicom_dataset.h"
#include "imaging/bitmap_io.h"
#include "imaging/image_error.h"
#include "imaging/pixel_ops.h"
#include "imaging/sample_range.h"
#include "system/exception_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace {

using zv::DicomDataSet;
using zv::DicomStatus;
using zv::dicom_tag;
using namespace dicom_tags;

constexpr uint32_t kDirectoryRecordSequence = dicom_tag(0x0004, 0x1220);
constexpr uint32_t kDirectoryRecordType = dicom_tag(0x0004, 0x1430);
constexpr uint32_t kReferencedFileId = dicom_tag(0x0004, 0x1500);

using Level = zv::IdentificationLevel;

// The level a directory record opens: IMAGE, and the other records that sit
// beside images (PRESENTATION, SR DOCUMENT ...) or whose place is unknown,
// open the image level.
Level level_of_record_type(const QString& type)
{
    if (type == QLatin1String("PATIENT"))
        return Level::patient;
    if (type == QLatin1String("STUDY"))
        return Level::study;
    if (type == QLatin1String("SERIES"))
        return Level::series;
    return Level::image;
}

// What an image whose patient, study or series record is missing is filed
// under: the one patient, study and series of anonymous pictures. Their
// texts are those a picture shown in a viewport gets.
const QString kUnknownPatientName = QStringLiteral("Unknown Patient");
const QString kUnknownPatientId = QStringLiteral("1");
const QString kUnknownStudyUid = QStringLiteral("1");
const QString kUnknownStudyId = QStringLiteral("0");
const QString kUnknownSeriesUid = QStringLiteral("0");
const QString kUnknownSeriesNumber = QStringLiteral("0");
const QString kUnknownModality = QStringLiteral("Unknown");

// The attributes an image is catalogued with when a level above it has no
// record: never another patient's, and never a zero date shown as a day.
// The patient is always the unknown one (a study or series whose patient is
// uncertain cannot be told to belong to anyone); a study or series read keeps
// its own attributes, a missing one becomes the unknown one.
dicom_var unplaced_image(dicom_var dv, bool have_study, bool have_series)
{
    dv.patient_name = kUnknownPatientName;
    dv.patient_id = kUnknownPatientId;
    dv.patient_sex.clear();
    dv.birth_date = 0.0;
    if (!have_study) {
        dv.study_instance_uid = kUnknownStudyUid;
        dv.study_id = kUnknownStudyId;
        dv.study_date = 0.0;
        dv.study_time = 0.0;
        dv.accession_number.clear();
        dv.study_description.clear();
    }
    if (!have_series) {
        dv.series_instance_uid = kUnknownSeriesUid;
        dv.series_number = kUnknownSeriesNumber;
        dv.modality = kUnknownModality;
    }
    return dv;
}

// Number of items in the top-level Directory Record Sequence; the cursor is
// left on the first top-level element.
int count_directory_records(DicomDataSet& ds)
{
    int count = 0;
    if (ds.MoveRootElement() != DicomStatus::Success)
        return 0;
    do {
        if (ds.ElementTag() == kDirectoryRecordSequence) {
            if (ds.MoveChildElement() == DicomStatus::Success) {
                count = 1;
                while (ds.MoveNextElement(true) == DicomStatus::Success)
                    ++count;
            }
            break;
        }
    } while (ds.MoveNextElement(true) == DicomStatus::Success);
    ds.MoveRootElement();
    return count;
}

// The series an image belongs to, as the catalogue tells series apart.
QString series_key(const dicom_var& dv)
{
    QString key;
    for (const QString* part : {&dv.patient_id, &dv.patient_name, &dv.study_instance_uid, &dv.series_instance_uid}) {
        key += QString::number(part->size());
        key += QLatin1Char(':');
        key += *part;
    }
    return key;
}

class Walker {
public:
    Walker(DicomDataSet& ds, dicom_var& dv, const QString& folder, const QString& temp,
           const DicomdirReadHooks& hooks, DicomdirReadOutcome& outcome, int total_records)
        : ds_(ds), dv_(dv), resolver_(folder), temp_(temp), hooks_(hooks), out_(outcome), total_(total_records)
    {
    }

    // Depth first in file order: an element, what it holds, then the next one.
    // Held as a loop over the cursor, so neither long record lists nor deep
    // nesting grow the stack.
    void walk()
    {
        if (!visit())
            return;
        for (;;) {
            if (ds_.MoveChildElement() == DicomStatus::Success) {
                if (!visit())
                    return;
                continue;
            }
            while (ds_.MoveNextElement(true) != DicomStatus::Success)
                if (ds_.MoveParentElement() != DicomStatus::Success)
                    return;
            if (!visit())
                return;
        }
    }

private:
    bool stop_requested()
    {
        if (hooks_.cancelled && hooks_.cancelled()) {
            out_.cancelled = true;
            return true;
        }
        return false;
    }

    // Handles the current element; false when the walk is to stop.
    bool visit()
    {
        if (hooks_.pump_events)
            hooks_.pump_events();
        if (stop_requested())
            return false;
        // The icon switch needs no clearing at Series Number: it ends with its record.
        if (read_identification_element(ds_, dv_))
            return true;
        switch (ds_.ElementTag()) {
        case kDirectoryRecordType:
            record_type();
            break;
        case kReferencedFileId:
            if (dv_.image_record)
                return catalogue_image();
            break;
        case zv::kTagPixelData:
            pixel_data();
            break;
        default:
            break;
        }
        return true;
    }


    // A new record begins: nothing of the record before it that sits at its
    // level or below may carry over, nor its IMAGE flag or icon.
    void record_type()
    {
        QString type;
        try {
            if (element_first_text(ds_, type))
                type = type.trimmed();
        } catch (...) {
            zv::log_caught("dicomdir_reader: record_type");
            type.clear();
        }
        ++out_.records;
        if (hooks_.progress)
            hooks_.progress(out_.records, std::max(total_, out_.records));
        dv_.image_record = 0;
        icon_switch_ = false;
        const Level level = level_of_record_type(type);
        // A record's fields are emptied, as the working record starts.
        zv::reset_identification(dv_, level, blank_);
        // A record opens its level and closes those below; other record
        // types (IMAGE, PRESENTATION, an unknown one) change neither.
        switch (level) {
        case Level::patient:
            have_patient_ = true;
            have_study_ = have_series_ = false;
            break;
        case Level::study:
            have_study_ = true;
            have_series_ = false;
            break;
        case Level::series:
            have_series_ = true;
            break;
        case Level::image:
            break;
        }
        if (type == QLatin1String("IMAGE"))
            dv_.image_record = 1;
    }

    // The record's own Instance Number, which follows its Referenced File ID:
    // looked up among the elements after it in the same record, after which
    // the cursor goes back to the Referenced File ID. Tags are unique within
    // one item, so going back finds exactly the element the walk stood on.
    void look_ahead_instance_number()
    {
        const bool top_level = ds_.ElementLevel() == 0;
        while (ds_.MoveNextElement(true) == DicomStatus::Success) {
            if (ds_.ElementTag() == kInstanceNumber) {
                dv_.instance_number = element_instance_number(ds_);
                break;
            }
        }
        if (top_level) {
            ds_.MoveRootElement();
        } else {
            ds_.MoveParentElement();
            ds_.MoveChildElement();
        }
        while (ds_.ElementTag() != kReferencedFileId && ds_.MoveNextElement(true) == DicomStatus::Success) {
        }
    }

    // At the Referenced File ID of an IMAGE record; false when the walk is to stop.
    bool catalogue_image()
    {
        dv_.image_record = 0;
        QStringList components;
        try {
            if (ds_.GetConvertValue() == DicomStatus::Success) {
                const int n = ds_.ValueCount();
                for (int i = 0; i < n; ++i)
                    components << ds_.GetStringValues(i);
            }
        } catch (...) {
            zv::log_caught("dicomdir_reader: catalogue_image");
            components.clear();
        }
        const zv::ReferencedFile file = resolver_.resolve(components);
        if (file.refused) {
            ++out_.refused;
            return true;
        }
        icon_file_ = temp_.isEmpty() ? QString() : dicomdir_icon_path(temp_, counter_);
        ++counter_;
        look_ahead_instance_number();

        // Records out of order, or a patient record of a type no standard
        // knows, leave levels above the image unread.
        const bool placed = have_patient_ && have_study_ && have_series_;
        const dicom_var attributes = placed ? dv_ : unplaced_image(dv_, have_study_, have_series_);
        if (!placed)
            ++out_.unplaced;

        // Every image of a series names the icon of the image that opened it,
        // whatever order the catalogue later sorts them into.
        const QString key = series_key(attributes);
        const auto opener = series_icons_.constFind(key);
        const QString thumbnail = opener != series_icons_.cend() ? *opener : icon_file_;
        icon_switch_ = hooks_.add_to_catalogue && hooks_.add_to_catalogue(attributes, file.path, thumbnail);
        ++out_.catalogued;
        if (icon_switch_)
            series_icons_.insert(key, icon_file_);
        return !stop_requested();
    }

    void pixel_data()
    {
        try {
            if (ds_.GetImageInformation(0) == DicomStatus::Success)
                dv_.bits_stored = uint8_t(std::min<uint32_t>(ds_.ImageInformation().bits_stored, 255));
            if (icon_switch_ && !icon_file_.isEmpty()) {
                if (hooks_.write_icon)
                    hooks_.write_icon(ds_, icon_file_);
                else
                    zv::write_dicomdir_icon(ds_, icon_file_);
            }
        } catch (...) {
            // An icon that cannot be read or written is left out.
            qWarning("DICOMDIR icon %s could not be written", qUtf8Printable(icon_file_));
        }
    }

    DicomDataSet& ds_;
    dicom_var& dv_;
    zv::ReferencedFileResolver resolver_;
    QString temp_;
    const DicomdirReadHooks& hooks_;
    DicomdirReadOutcome& out_;
    int total_ = 0;
    int counter_ = 1;
    const dicom_var blank_ = zv::empty_record();
    QString icon_file_;
    bool icon_switch_ = false;
    QHash<QString, QString> series_icons_;
    // Whether the current branch has its patient, study and series record.
    bool have_patient_ = false;
    bool have_study_ = false;
    bool have_series_ = false;
};

}  // namespace

QString dicomdir_icon_path(const QString& temp_folder, int counter)
{
    return temp_folder + QStringLiteral("di01") + QString::number(counter).rightJustified(4, QLatin1Char('0'))
        + QStringLiteral(".bmp");
}

void delete_dicomdir_icons(const QString& temp_folder)
{
    if (temp_folder.isEmpty())
        return;
    static const QRegularExpression icon_name(QStringLiteral("^di01[0-9]{4,}\\.bmp$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QDir dir(temp_folder);
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::System))
        if (icon_name.match(f.fileName()).hasMatch())
            QFile::remove(f.absoluteFilePath());
}

namespace zv {
bool write_dicomdir_icon(DicomDataSet& ds, const QString& icon_file)
{
    try {
        if (ds.GetBitmapValue(0) != DicomStatus::Success || !ds.Bitmap())
            return false;
        const zv::BitmapPtr b = ds.Bitmap();
        ds.SetBitmap(nullptr);
        if (b->is_null())
            return false;
        const zv::Bitmap rgb = zv::convert_to_rgb24(*b, zv::LevelLookup{}, zv::level_min_max(*b));
        if (zv::save_picture_file(zv::qimage_from_bitmap(rgb), icon_file, 6, 0) != zv::kSuccess)
            return false;
        // Icons numbered past 0999 escape the close's "di010*" mask: the close
        // removes what this run wrote all the same.
        zv::remember_temp_file(icon_file);
        return true;
    } catch (...) {
        zv::log_caught("dicomdir_reader: write_dicomdir_icon");
        return false;
    }
}
}  // namespace zv

DicomdirReadOutcome read_dicomdir_records(DicomDataSet& ds, const QString& path, const QString& dicomdir_folder,
                                          dicom_var& record, int32_t& half_pixel_range, const QString& temp_folder,
                                          const DicomdirReadHooks& hooks)
{
    DicomdirReadOutcome out;
    const QFileInfo info(path);
    if (!info.isFile()) {
        out.result = DicomdirReadResult::FileNotFound;
        return out;
    }

    const zv::QuietMethodErrors quiet(ds);

    out.load_status = ds.LoadDS(path);
    ds.MoveFirstElement();
    if (ds.MoveRootElement() != DicomStatus::Success) {
        out.result = DicomdirReadResult::NoDataSet;
        return out;
    }

    delete_dicomdir_icons(temp_folder);
    const int total = count_directory_records(ds);
    const QString folder = dicomdir_folder.isEmpty() ? info.absolutePath() : dicomdir_folder;
    Walker(ds, record, folder, temp_folder, hooks, out, total).walk();
    half_pixel_range = zv::half_range_of(record.bits_stored);
    return out;
}
