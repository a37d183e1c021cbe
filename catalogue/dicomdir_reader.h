#pragma once
// Reads the directory file of a DICOM medium (a DICOMDIR) into catalogue
// entries, one for each IMAGE record, without opening the image files. The
// records are read in the order the file holds them; each element of a record
// sets its field of the working record. At every Directory Record Type the
// fields of that record's level and of the levels below it are cleared, so a
// record that lacks an element never shows the value of an earlier one. An
// image read while its patient, study or series record is missing (records
// out of order, a patient record of an unknown type) is catalogued under the
// one "Unknown Patient" (ID "1"), with its missing study or series the
// unknown one, as anonymous pictures are.
//
// For the first image of each new series the icon the record carries is
// written into the temporary folder ("di01" + counter + ".bmp"); every image
// of that series names that icon. Icon files of earlier reads are deleted
// first, so no icon of another medium can show.
//
// The main window supplies the catalogue, the icon writer, progress, the
// cancel flag and the event pump.
#include "dicom/dicom_dataset.h"
#include "records/dicom_var.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace zv {
class DicomDataSet;
}

struct DicomdirReadHooks {
    // Adds one image; true when it opened a new series (a new patient, study
    // or series included).
    std::function<bool(const dicom_var& attributes, const QString& image_path, const QString& icon_file)>
        add_to_catalogue;
    // Writes frame 0 of the current Pixel Data element (an icon) to the file.
    // Unset: write_dicomdir_icon.
    std::function<void(zv::DicomDataSet& data_set, const QString& icon_file)> write_icon;
    // Directory records begun so far, of the records the directory holds
    // (total 0 when it holds no record sequence). Called at each record.
    std::function<void(int records_read, int records_total)> progress;
    // Polled at each element and after each catalogued image; true stops the walk.
    std::function<bool()> cancelled;
    // Called once at each element, before anything else, to keep the window alive.
    std::function<void()> pump_events;
};

enum class DicomdirReadResult {
    Read,         // the directory was walked (to its end, or until cancelled)
    FileNotFound, // no file at the path (a folder does not count)
    NoDataSet,    // the file is no readable DICOM data set
};

struct DicomdirReadOutcome {
    DicomdirReadResult result = DicomdirReadResult::Read;
    int catalogued = 0;       // images handed to the catalogue
    int refused = 0;          // IMAGE records whose file reference was refused or unreadable
    int records = 0;          // directory records begun
    int unplaced = 0;         // images without a patient, study or series record before them,
                              // catalogued under the unknown patient
    bool cancelled = false;
    // What loading the file gave: why a file that is no readable data set is
    // not one (it ends early, it is no DICOM file ...).
    zv::DicomStatus load_status = zv::DicomStatus::Success;
};

// Loads the DICOMDIR at path into data_set and walks it. record is the
// caller's working record (fresh for each import); half_pixel_range is set
// from the bits stored of the last Pixel Data element met (0 when none).
// Referenced files are resolved below dicomdir_folder, the medium's root
// (the folder that holds the DICOMDIR when it is empty), and never lead out
// of it. Icons go to temp_folder (which ends with "/"); with an empty
// temp_folder no icon is named or written. half_pixel_range is only set when
// the result is Read.
DicomdirReadOutcome read_dicomdir_records(zv::DicomDataSet& data_set, const QString& path,
                                          const QString& dicomdir_folder, dicom_var& record,
                                          int32_t& half_pixel_range, const QString& temp_folder,
                                          const DicomdirReadHooks& hooks);

// The icon file of counter n: temp_folder + "di01" + n zero-filled to four
// places + ".bmp" (di010001.bmp, di010123.bmp, di0110000.bmp).
QString dicomdir_icon_path(const QString& temp_folder, int counter);

// Deletes the icon files ("di01" + four or more digits + ".bmp", any letter
// case) in temp_folder; series thumbnails and other files stay.
void delete_dicomdir_icons(const QString& temp_folder);

namespace zv {
// Frame 0 of the current Pixel Data element, at its own size, as an
// uncompressed 24-bit BMP (grey shown over its own range, as the image
// control saves it). False when it cannot be decoded or written.
bool write_dicomdir_icon(zv::DicomDataSet& data_set, const QString& icon_file);
}  // namespace zv
