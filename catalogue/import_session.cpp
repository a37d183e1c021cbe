/*
 * Keeps the flags that let one import run at a time, guard the DICOMDIR walk and hold a close
 * until an import ends, and throttles progress reports to on_progress by comparing the value held
 * with the one told last. The free functions give a folder loop its progress range, a file its
 * step by kind, and a picture its anonymous catalogue entry.
 */
#include "catalogue/import_session.h"

#include "catalogue/file_kind.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace zv {

bool ImportSession::begin()
{
    if (running_)
        return false;
    running_ = true;
    return true;
}

bool ImportSession::end()
{
    running_ = false;
    // exchange clears the close request, so a later end returns false.
    return std::exchange(close_after_, false);
}

bool ImportSession::hold_close()
{
    if (!running_)
        return false;
    // Cancelling too makes the running loop stop at its next test, so the close does not wait for
    // every file.
    cancel_loading_ = true;
    close_after_ = true;
    return true;
}

bool ImportSession::begin_dicomdir_walk()
{
    if (dicomdir_reading_)
        return false;
    dicomdir_reading_ = true;
    return true;
}

void ImportSession::set_progress(const ImportProgress& progress)
{
    progress_ = progress;
    tell_progress();
}

void ImportSession::set_progress_value(int value)
{
    progress_.value = value;
    if (progress_due())
        tell_progress();
}

void ImportSession::show_progress()
{
    if (!(progress_ == told_))
        tell_progress();
}

bool ImportSession::progress_due() const
{
    const ImportProgress& p = progress_;
    if (p.value >= p.maximum || p.value < told_.value)
        return true;
    // Widened so maximum minus minimum cannot overflow int.
    const qint64 steps = qint64(p.maximum) - p.minimum;
    if (steps <= kProgressSteps)
        return true;
    // Over 0 to 999 (999 steps) a value is told once it is at least 10 past the last one told and
    // 50 ms have passed.
    return qint64(p.value - told_.value) * kProgressSteps >= steps && now_ms() - told_at_ms_ >= kProgressIntervalMs;
}

void ImportSession::tell_progress()
{
    told_ = progress_;
    told_at_ms_ = now_ms();
    if (on_progress)
        on_progress(progress_);
}

qint64 ImportSession::now_ms() const
{
    if (clock_ms)
        return clock_ms();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Zero files give 0 to 0 rather than a maximum of -1.
ImportProgress folder_progress(int files) { return {0, std::max(0, files - 1), 0}; }

FolderFileStep folder_file_step(uint8_t kind)
{
    if (is_dicom_kind(kind))
        return FolderFileStep::read_data_set;
    if (is_clip_kind(kind))
        return FolderFileStep::catalogue_clip;
    return FolderFileStep::try_picture;
}

dicom_var picture_entry(const QString& index)
{
    dicom_var dv;
    dv.patient_name = "Anonymous " + index;
    dv.patient_id = index;
    dv.study_instance_uid = index;
    dv.study_id = QStringLiteral("0");
    dv.series_instance_uid = QStringLiteral("0");
    dv.series_number = QStringLiteral("0");
    dv.modality = QStringLiteral("OT");
    dv.instance_number = 0;
    return dv;
}

}  // namespace zv
