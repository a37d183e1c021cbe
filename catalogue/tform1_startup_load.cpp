// The start-up load: handed from the first showing of the main window to the
// user-interface thread, where it runs once. It opens the command-line folder,
// else the DICOMDIR at the root of the current directory's volume, else the
// file named as the first parameter.
#include "app/tform1.h"
#include "catalogue/file_kind.h"
#include "platform/dicom_dataset.h"
#include "catalogue/referenced_file_path.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QStorageInfo>

std::function<QString()> TForm1::current_volume_root;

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
        const QString dicomdir = Find_Dicomdir(root);
        if (!dicomdir.isEmpty()) {
            dicomdir_folder = root;
            Load_DICOMDIR(dicomdir);
            return;
        }
        if (!first.isEmpty() && QFileInfo(first).isFile()) {
            Dicom1->EnableMethodErrors = false;
            Reset_Viewport_Defaults();
            ImageEnMView1->hide();
            if (Get_File_Kind(first) == 7)
                Load_Dicom_Into_Viewport(image, cine, first);
            else
                Load_Image_Into_Viewport(image, cine, first);
            Dicom1->ClearDataSet();
            Dicom1->EnableMethodErrors = false;
            // The file is shown: the tools work on it as after an import.
            fcPanel4->setEnabled(true);
            fcPanel2->setEnabled(true);
        }
    } catch (...) {
    }
}
