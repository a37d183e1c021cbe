// Imports: a DICOM disc (on request and on arrival), a DICOMDIR, a folder tree
// and a single file. Each empties the viewer, fills the catalogue with
// progress and a way to cancel, and ends with the tree, the strip and the
// first page shown.
#include "app/global.h"
#include "app/multi_choises_form.h"
#include "app/tform1.h"
#include "app/vtools_message.h"
#include "catalogue/catalogue.h"
#include "catalogue/dataset_reader.h"
#include "catalogue/file_kind.h"
#include "catalogue/folder_import_report.h"
#include "catalogue/folder_import_run.h"
#include "catalogue/folder_search.h"
#include "catalogue/import_session.h"
#include "catalogue/load_failure.h"
#include "catalogue/referenced_file_path.h"
#include "catalogue/strip_pictures.h"
#include "catalogue/thumbnail_writer.h"
#include "dicom/dicom_dataset.h"
#include "system/disc_watcher.h"
#include "system/drive_list.h"
#include "system/exception_log.h"
#include "system/temp_files.h"
#include "widgets/busy_cursor.h"
#include "widgets/dialog_seam.h"
#include "widgets/image_control.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QListWidget>
#include <QProgressBar>
#include <QScopeGuard>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

namespace {

// The message box of an import's message.
QMessageBox::Icon message_icon(zv::ImportMessage::Icon icon)
{
    switch (icon) {
    case zv::ImportMessage::Icon::information:
        return QMessageBox::Information;
    case zv::ImportMessage::Icon::critical:
        return QMessageBox::Critical;
    case zv::ImportMessage::Icon::none:
        break;
    }
    return QMessageBox::NoIcon;
}

// Every data set an import catalogues first clears the DICOMDIR icons an
// earlier disc left (those numbered 1 to 999), so a stale icon never stands
// for an image of this import.
const QString kStaleIcons = QStringLiteral("di010*.bmp");

void catalogue_data_set(TForm1& f, const QString& path)
{
    delete_matching_files(temp_folder, kStaleIcons);
    f.Read_Dataset_Attributes(f.image_tmp.get(), true, path);
}

// The folder import's side of that tidying. The temporary folder is this
// run's own (one instance at a time), and while a folder import runs nothing
// but its own thumbnails is written there: once tidied, the folder gains a
// file of the mask only from a thumbnail of this import whose name matches
// it. Only then is it listed again, once that thumbnail is in place, with the
// same outcome as listing it before every file - which cost as much as
// reading the file, and more once the folder held a session's thumbnails.
class StaleIconTidy {
public:
    // Before a data set of the folder is catalogued.
    void before_read(zv::ThumbnailWriter& writer, const std::function<bool()>& pump)
    {
        if (!due_)
            return;
        if (own_thumbnail_matched_)
            writer.wait(pump);
        delete_matching_files(temp_folder, kStaleIcons);
        due_ = own_thumbnail_matched_ = false;
    }
    // After it: queued_before is what the writer had queued before the read.
    void after_read(const zv::ThumbnailWriter& writer, int queued_before)
    {
        if (writer.queued() > queued_before &&
            file_name_matches(QFileInfo(writer.last_path()).fileName(), kStaleIcons))
            due_ = own_thumbnail_matched_ = true;
    }

private:
    bool due_ = true;
    bool own_thumbnail_matched_ = false;
};

// Thumbnails queued and not yet written, at most: the reading does not run
// far ahead of the writing, so the data sets handed over stay few. A data set
// waiting holds its elements but not its pixel data, which stays in the file
// until the job decodes it, so a few hundred cost little.
constexpr int kMostThumbnailsWaiting = 256;

// Waits for the import's thumbnails, serving events meanwhile so that "Cancel
// Loading" and the window stay alive; the progress bar counts the thumbnails
// and goes back to where the file loop left it. A cancel stops the writing.
void finish_thumbnails(TForm1& f, zv::ThumbnailWriter& writer)
{
    zv::ImportSession& session = f.import_session;
    // The bar shows the last file read, as it stood when the loop ended.
    session.show_progress();
    if (session.cancelled()) {
        writer.cancel();
        return;
    }
    if (writer.backlog() == 0)
        return;
    const zv::ImportProgress files = session.progress();
    session.set_progress({0, writer.queued(), files.value});
    writer.wait([&] {
        session.set_progress_value(writer.finished());
        QCoreApplication::processEvents();
        return !session.cancelled();
    });
    session.set_progress(files);
}

}  // namespace

// ---- common preparation and end ----------------------------------------------

bool TForm1::begin_import()
{
    // One import at a time: a command arriving while one runs is refused, so
    // the running import keeps its file list and catalogue. Disc changes are
    // held back meanwhile and taken up when the import ends.
    if (!import_session.begin())
        return false;
    if (CDEvents1)
        CDEvents1->hold();
    return true;
}

void TForm1::prepare_import_views()
{
    if (!isVisible())
        show();
    for (int v = 0; v < 4; ++v)
        empty_viewport(v);
    image_tmp->SetBitmap(nullptr);
    image_tmp->SetBitmapList({});
    lock_zoom_pan = false;
    Lock_Zoom_Pan_Adjustments_Act->setImageIndex(64);
    lock_window = false;
    Lock_Image_Window_or_Color_Adjustments_Act->setImageIndex(65);
    import_session.clear_cancel();
    Cancel_Loading_Act->setEnabled(true);
    Clear_Study_Browser();
    // The strip pictures kept belong to the catalogue this import replaces.
    zv::forget_strip_pictures();
    // A file opened at start-up hid the strip; an import shows it again.
    ImageEnMView1->show();
    // Nothing may browse the catalogue while it is half built.
    fcPanel4->setEnabled(false);
    fcPanel2->setEnabled(false);
    fcTreeView1->setEnabled(false);
    ImageEnMView1->setEnabled(false);
}

void TForm1::end_import()
{
    fcPanel4->setEnabled(true);
    fcPanel2->setEnabled(true);
    fcTreeView1->setEnabled(true);
    ImageEnMView1->setEnabled(true);
    Cancel_Loading_Act->setEnabled(false);
    if (import_session.end()) {
        // The window closes: a disc change held back is not taken up.
        if (CDEvents1)
            CDEvents1->stop();
        QMetaObject::invokeMethod(this, "close", Qt::QueuedConnection);
    }
    // A disc removed during the import is removed now, one that arrived is
    // imported now.
    if (CDEvents1)
        CDEvents1->release();
}

void TForm1::Clear_Study_Browser()
{
    if (fcTreeView1->topLevelItemCount() > 0)
        fcTreeView1->clear();
    ImageEnMView1->clear();
}

// ---- DICOMDIR -----------------------------------------------------------------

void TForm1::Load_DICOMDIR(const QString& path)
{
    if (!begin_import())
        return;
    dicom_var working = zv::empty_record();
    try {
        zv::BusyCursor busy;  // from the preparation to the end of the import
        Reset_WW_WL_ActExecute(this);
        prepare_import_views();
        Dicom1->EnableMethodErrors = false;
        QCoreApplication::processEvents();
        patient_records.clear();
        Read_Dicomdir_Records(path, working);
        // The reader reports a file it cannot read itself; a directory read
        // whole that lists no image is told here.
        const bool read_whole = QFileInfo(path).isFile() && Dicom1->IsLoaded() && !import_session.cancelled();
        make_missing_series_thumbnails();
        Populate_Study_List();
        if (read_whole && patient_records.isEmpty())
            zv::DialogSeam::message_box(this, QMessageBox::Information, QCoreApplication::applicationName(),
                                        "Nothing to show: the DICOMDIR [" + QDir::toNativeSeparators(path) +
                                            "] lists no images");
    } catch (...) {
        zv::log_caught("DICOMDIR import");
    }
    end_import();
}

void TForm1::make_missing_series_thumbnails()
{
    // A directory need not carry icons. A series without one gets the
    // thumbnail a folder import makes: frame 0 of its first image, written by
    // the pool while the next image is read.
    zv::ThumbnailWriter writer;
    const auto make = [this, &writer](const _Series_Record& series) -> QString {
        QCoreApplication::processEvents();
        if (import_session.cancelled())
            return {};
        const _Image_Record* first = zv::first_image_of_series(series);
        if (!first || !QFileInfo(first->file_name).isFile())
            return {};
        auto data_set = std::make_unique<zv::DicomDataSet>();
        data_set->EnableMethodErrors = false;
        if (data_set->LoadDS(first->file_name) != zv::DicomStatus::Success)
            return {};
        const QString thumbnail = series_thumbnail_path(temp_folder, series.series_instance_uid);
        writer.write(std::move(data_set), thumbnail);
        return thumbnail;
    };
    zv::complete_series_thumbnails(patient_records, make, [](const QString& file) { return QFileInfo(file).isFile(); });
    finish_thumbnails(*this, writer);
}

void TForm1::Load_DICOM_CD_ActExecute(QObject* /*Sender*/)
{
    try {
        QCoreApplication::processEvents();
        QStringList drives;
        List_Drives_Of_Type(5, drives);
        if (drives.isEmpty()) {
            vtools_message->Show_Msg(QStringLiteral("No CD\\DVD Drives Exist!!"), 0, 4, 0);
            return;
        }
        if (drives.size() >= 2) {
            Tmulti_choises_form1 chooser(this);
            chooser.Drives_cbx->addItems(drives);
            chooser.Choice_Kind = 8;
            if (zv::DialogSeam::exec(chooser) != 1)
                return;
            dicomdir_folder = chooser.Drives_cbx->currentText();
        } else {
            dicomdir_folder = drives.first();
        }
        const QString dicomdir = zv::find_dicomdir(dicomdir_folder);
        if (!dicomdir.isEmpty())
            Load_DICOMDIR(dicomdir);
        else
            vtools_message->Show_Msg(QStringLiteral("Invalid DICOM CD,DICOMDIR File is missing!!"), 1, 4, 0);
    } catch (...) {
        zv::log_caught("Load DICOM CD");
    }
}

void TForm1::List_Drives_Of_Type(int32_t drive_type, QStringList& list) const
{
    // Only optical drives (type 5) exist as a kind here.
    if (drive_type == 5)
        list << zv::DriveList::optical_drives();
}

void TForm1::CDEvents1AfterArrival(QObject* /*Sender*/, const QString& Drive)
{
    try {
        // A disc without a DICOMDIR (an audio CD, a data disc) changes nothing.
        const QString dicomdir = zv::find_dicomdir(Drive);
        if (dicomdir.isEmpty() || import_session.running())
            return;
        dicomdir_folder = Drive;
        Load_DICOMDIR(dicomdir);
    } catch (...) {
        zv::log_caught("disc arrival");
    }
}

void TForm1::CDEvents1AfterRemove(QObject* /*Sender*/, const QString& /*Drive*/)
{
    // The watcher holds its reports while an import runs and makes them when
    // it ends; a removal does not empty the views under a running import.
    if (import_session.running())
        return;
    Reset_Viewport_Defaults();
    ImageEnMView1->clear();
    thumbnails_map.clear();
    Enable_Cine_Controls(false);
    for (int v = 0; v < 4; ++v)
        empty_viewport(v);
    image_tmp->SetBitmap(nullptr);
    image_tmp->SetBitmapList({});
}

void TForm1::Cancel_Loading_ActExecute(QObject* /*Sender*/)
{
    import_session.cancel();
}

// ---- folder -------------------------------------------------------------------

void TForm1::LoadFiles_ActExecute(QObject* /*Sender*/)
{
    const QString folder = zv::DialogSeam::existing_directory(this, QStringLiteral("Browse for Folder"), QString());
    if (!folder.isEmpty())
        Load_Folder(folder);
}

void TForm1::EasyFileSearch1FileFound(QObject* /*Sender*/, const QString& FileName)
{
    const QFileInfo fi(FileName);
    if (fi.exists() && !fi.isDir())
        import_session.found_files.append(FileName);
}

namespace {

// Loads one file of a folder import the way the run decided and catalogues
// it. A data set is read with the stale icons tidied around it; a picture is
// test-loaded into the first viewport. What throws is logged: the loop goes on.
zv::FolderFileOutcome load_folder_file(TForm1& f, const zv::FolderFile& file, zv::ThumbnailWriter& writer,
                                       StaleIconTidy& tidy, const std::function<bool()>& pump)
{
    zv::FolderFileOutcome outcome;
    try {
        f.Dicom1->SetBitmap(nullptr);
        switch (file.step) {
        case zv::FolderFileStep::read_data_set:
            outcome.loaded = f.Dicom1->LoadDS(file.path);
            if (outcome.loaded == zv::DicomStatus::Success) {
                tidy.before_read(writer, pump);
                const int queued = writer.queued();
                f.Read_Dataset_Attributes(f.image_tmp.get(), true, file.path);
                tidy.after_read(writer, queued);
                outcome.result = zv::FolderFileResult::data_set_read;
            } else {
                outcome.result = zv::FolderFileResult::data_set_not_loaded;
            }
            f.Dicom1->ClearDataSet();
            break;
        case zv::FolderFileStep::catalogue_clip:
            f.Add_To_Catalogue(file.picture_entry(), file.path, QString());
            outcome.result = zv::FolderFileResult::catalogued;
            break;
        case zv::FolderFileStep::try_picture:
            // Its first page tells whether it is a picture; a file of many
            // pages is not held whole for that.
            if (f.Image1->Load(file.path, 0, 0, 1) != 1) {
                outcome.result = zv::FolderFileResult::not_a_picture;
                break;
            }
            f.Add_To_Catalogue(file.picture_entry(), file.path, QString());
            outcome.result = zv::FolderFileResult::catalogued;
            break;
        }
    } catch (...) {
        zv::log_caught(qPrintable("folder import, " + file.path));
    }
    return outcome;
}

}  // namespace

void TForm1::Load_Folder(const QString& folder)
{
    // A folder with a DICOMDIR at its top (a copied disc, a USB stick) is read
    // through its directory, as a disc is.
    if (const QString dicomdir = zv::find_dicomdir(folder); !dicomdir.isEmpty()) {
        open_dicomdir_file(dicomdir);
        return;
    }
    if (!begin_import())
        return;
    zv::FolderImportRun run(import_session, folder);
    // While the search runs or the loop waits for the thumbnail writer, events
    // are served, so that "Cancel Loading" and the window stay alive.
    const std::function<bool()> pump = [this] {
        QCoreApplication::processEvents();
        return !import_session.cancelled();
    };
    try {
        Reset_WW_WL_ActExecute(this);
        import_session.found_files.clear();
        patient_records.clear();
        zv::BusyCursor busy;  // from the preparation to the end of the import
        prepare_import_views();
        zv::search_folder_files(folder, [this](const QString& path) { EasyFileSearch1FileFound(this, path); }, pump);
        Dicom1->EnableMethodErrors = false;
        // New series have their thumbnails made on a pool of threads while the
        // loop reads on; the import ends when every one is written.
        zv::ThumbnailWriter writer;
        import_session.thumbnail_writer = &writer;
        const auto no_writer = qScopeGuard([this] { import_session.thumbnail_writer = nullptr; });
        StaleIconTidy tidy;
        run.start();
        while (const std::optional<zv::FolderFile> file = run.next([] { QCoreApplication::processEvents(); })) {
            if (!run.file_done(load_folder_file(*this, *file, writer, tidy, pump)))
                break;
            if (writer.backlog() > kMostThumbnailsWaiting)
                writer.wait_until_backlog(kMostThumbnailsWaiting, pump);
        }
        finish_thumbnails(*this, writer);
        import_session.thumbnail_writer = nullptr;
        // The test loads leave the last picture looked at in the first
        // viewport. It is no entry's picture: the page load shows the first
        // entry there, and a first entry that does not load leaves it empty.
        Image1->SetBitmap(nullptr);
        Image1->SetBitmapList({});
        Populate_Study_List();
    } catch (...) {
        zv::log_caught("folder import");
    }
    if (const std::optional<zv::ImportMessage> message = run.finish(!patient_records.isEmpty()))
        zv::DialogSeam::message_box(this, message_icon(message->icon), QCoreApplication::applicationName(),
                                    message->text);
    end_import();
    Lock_Image_Window_or_Color_Adjustments_Act->setImageIndex(65);
    AdvToolBarButton23->repaint();
    lock_zoom_pan = false;
    Lock_Zoom_Pan_Adjustments_Act->setImageIndex(64);
    AdvToolBarButton24->repaint();
}

// ---- single file ----------------------------------------------------------------

void TForm1::Open_File_ActExecute(QObject* /*Sender*/)
{
    const QString path = zv::DialogSeam::open_file_name(this, QString(), QString(), QString());
    if (!path.isEmpty())
        Load_Single_File(path);
}

void TForm1::Load_Single_File(const QString& path)
{
    // A DICOMDIR is read through the directory reader, its images below its
    // own folder, as a disc's is.
    if (zv::is_dicomdir_file(path)) {
        open_dicomdir_file(path);
        return;
    }
    if (!begin_import())
        return;
    QString problem;  // why nothing shows, said once the import has ended
    try {
        Reset_WW_WL_ActExecute(this);
        patient_records.clear();
        zv::BusyCursor busy;  // from the preparation to the end of the import
        prepare_import_views();
        Dicom1->EnableMethodErrors = false;
        import_session.set_progress({0, 1, 1});
        QCoreApplication::processEvents();
        Dicom1->SetBitmap(nullptr);
        bool build = true;
        try {
            if (zv::is_dicom_kind(Get_File_Kind(path))) {
                if (const zv::DicomStatus loaded = Dicom1->LoadDS(path); loaded == zv::DicomStatus::Success) {
                    catalogue_data_set(*this, path);
                    // Read, but without an image the catalogue takes nothing.
                    if (patient_records.isEmpty())
                        problem = "Error loading file [" + path + "] File does not contain images!";
                } else {
                    zv::DialogSeam::message_box(this, QMessageBox::NoIcon, QCoreApplication::applicationName(),
                                                zv::dicom_load_failure_message(loaded, path));
                    build = false;
                }
                Dicom1->ClearDataSet();
            } else if (Image1->Load(path, 0, 0, 1) == 1) {
                Add_To_Catalogue(zv::picture_entry(QStringLiteral("1")), path, QString());
            } else {
                problem = "Error loading file [" + path + "] neither a DICOM file nor a picture that can be read";
            }
        } catch (...) {
            zv::log_caught("file import");
        }
        if (build)
            Populate_Study_List();
    } catch (...) {
        zv::log_caught("file import");
    }
    if (!problem.isEmpty())
        zv::DialogSeam::message_box(this, QMessageBox::NoIcon, QCoreApplication::applicationName(), problem);
    end_import();
}

// ---- a DICOMDIR outside a disc ----------------------------------------------------

void TForm1::open_dicomdir_file(const QString& path)
{
    // The images a directory lists lie below its own folder, wherever it is.
    if (import_session.running())
        return;
    dicomdir_folder = QFileInfo(path).absolutePath();
    Load_DICOMDIR(path);
}
