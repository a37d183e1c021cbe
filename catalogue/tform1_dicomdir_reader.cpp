// The main window's side of the DICOMDIR reader: Dicom1, the DICOMDIR folder
// the referenced files lie below, the catalogue, the progress bar, the
// "Cancel Loading" flag and the event pump.
#include "app/global.h"
#include "app/tform1.h"
#include "app/vtools_message.h"
#include "catalogue/dicomdir_reader.h"
#include "catalogue/load_failure.h"
#include "dicom/dicom_dataset.h"
#include "widgets/dialog_seam.h"

#include <QCoreApplication>
#include <QDir>
#include <QProgressBar>
#include <QScopeGuard>

void TForm1::Read_Dicomdir_Records(const QString& path, dicom_var& record)
{
    // The walk pumps events; a second read started from them would load
    // another data set into Dicom1 under the running walk.
    if (!import_session.begin_dicomdir_walk())
        return;
    const auto done = qScopeGuard([this] { import_session.end_dicomdir_walk(); });

    DicomdirReadHooks hooks;
    hooks.add_to_catalogue = [this](const dicom_var& dv, const QString& image, const QString& icon) {
        return Add_To_Catalogue(dv, image, icon);
    };
    hooks.write_icon = [](zv::DicomDataSet& ds, const QString& icon) { zv::write_dicomdir_icon(ds, icon); };
    hooks.pump_events = [] { QCoreApplication::processEvents(); };
    hooks.cancelled = [this] { return import_session.cancelled(); };
    hooks.progress = [this](int read, int total) { import_session.set_progress({0, total, read}); };

    const DicomdirReadOutcome outcome =
        read_dicomdir_records(*Dicom1, path, dicomdir_folder, record, half_pixel_range, temp_folder, hooks);
    if (outcome.unplaced > 0)
        qInfo("%d image(s) of %s have no patient, study or series record before them: catalogued under "
              "the unknown patient",
              outcome.unplaced, qUtf8Printable(QDir::toNativeSeparators(path)));
    switch (outcome.result) {
    case DicomdirReadResult::FileNotFound: {
        const QString text = "Error File [" + QDir::toNativeSeparators(path) + "] Not Found!";
        if (vtools_message)
            vtools_message->Show_Msg(text, Tvtools_message::mtError, Tvtools_message::mbOK, 0);
        else
            zv::DialogSeam::message_box(this, QMessageBox::Critical, QCoreApplication::applicationName(), text);
        break;
    }
    case DicomdirReadResult::NoDataSet: {
        // Which file, and why it is no data set.
        const zv::DicomStatus why =
            outcome.load_status == zv::DicomStatus::Success ? zv::DicomStatus::NoDataSet : outcome.load_status;
        zv::DialogSeam::message_box(this, QMessageBox::Critical, QCoreApplication::applicationName(),
                                    "Error Reading DICOM Data Set! [" + QDir::toNativeSeparators(path) + "] " +
                                        zv::dicom_failure_reason(why, path));
        break;
    }
    case DicomdirReadResult::Read:
        break;
    }
}
