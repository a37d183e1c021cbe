// The start-up load: handed from the first showing of the main window to the
// user-interface thread, where it runs once. It opens the command-line folder,
// else the DICOMDIR at the root of the current directory's volume, else the
// file named as the first parameter (a DICOMDIR among them is imported).
#include "app/tform1.h"
#include "catalogue/referenced_file_path.h"
#include "dicom/dicom_dataset.h"
#include "system/exception_log.h"
#include "widgets/dialog_seam.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QStorageInfo>

#include <exception>

std::function<QString()> TForm1::current_volume_root;

namespace {

// The single-file import's message, for a start-up file whose loader gave up
// without one.
void report_not_loaded(QWidget* parent, const QString& path)
{
    zv::DialogSeam::message_box(parent, QMessageBox::NoIcon, QCoreApplication::applicationName(),
                                "Error loading file [" + path + "] Not a DICOM File!");
}

}  // namespace

void TForm1::BMDThread1Execute(QObject* /*Sender*/)
{
    SynchroFunc1();
}

void TForm1::SynchroFunc1()
{
    zv::ImageControl* image = viewport_image(image_forms.active_image);
    zv::PlayControl* cine = viewport_cine(image_forms.active_image);
    View_One_Image_Act->Execute();
    try {
        const QStringList args = arguments();
        const QString first = args.size() > 1 ? args.at(1) : QString();
        if (!open_dir.isEmpty() && QFileInfo(open_dir).isDir()) {
            Load_Folder(open_dir);
            return;
        }
        // The volume of the current directory stands for the drive: its DICOMDIR
        // is read with that root kept, so its references do not depend on a
        // later change of the current folder.
        const QString root = current_volume_root ? current_volume_root() : QStorageInfo(QDir::currentPath()).rootPath();
        const QString dicomdir = zv::find_dicomdir(root);
        if (!dicomdir.isEmpty()) {
            dicomdir_folder = root;
            Load_DICOMDIR(dicomdir);
            return;
        }
        if (!first.isEmpty() && QFileInfo(first).isFile()) {
            // A DICOMDIR named on the command line is imported as a disc is,
            // its images below its own folder.
            if (zv::is_dicomdir_file(first))
                open_dicomdir_file(first);
            else
                load_startup_file(image, cine, first);
        }
    } catch (const std::exception& e) {
        qWarning("start-up load: %s", e.what());
    } catch (...) {
        zv::log_caught("tform1_startup_load: SynchroFunc1");
    }
}

void TForm1::load_startup_file(zv::ImageControl* image, zv::PlayControl* cine, const QString& path)
{
    // Shown like an import, not catalogued: nothing else imports meanwhile,
    // and it ends as every import does ("Cancel Loading" off, tools on).
    if (!begin_import())
        return;
    try {
        Dicom1->EnableMethodErrors = false;
        Reset_Viewport_Defaults();
        ImageEnMView1->hide();
        // The loaders report a file that does not load themselves.
        load_file_by_kind(image, cine, path);
    } catch (const std::exception& e) {
        qWarning("start-up file %s: %s", qUtf8Printable(path), e.what());
        report_not_loaded(this, path);
    } catch (...) {
        zv::log_caught("tform1_startup_load: load_startup_file");
        report_not_loaded(this, path);
    }
    Dicom1->ClearDataSet();
    Dicom1->EnableMethodErrors = false;
    end_import();
}
