// Creation, showing and closing of the main window, and its small handlers
// (exit, settings, banner picture).
#include "app/tform1.h"

#include "app/command_line.h"
#include "app/database_backup.h"
#include "app/global.h"
#include "app/placeholder_picture.h"
#include "app/tool_cursors.h"
#include "output/film_print_job.h"
#include "system/disc_watcher.h"
#include "system/paths.h"
#include "system/temp_files.h"
#include "viewer/operation_codes.h"
#include "widgets/image_control.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>
#include <unistd.h>

namespace {

// Creates the patients folder with every missing folder on its path. Only an
// empty path, or a relative one whose first folder is not in the current
// directory, counts as a failure; a folder that cannot be made is not reported.
bool make_patients_folder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    if (QDir::isRelativePath(folder)) {
        const QString first = folder.section(QLatin1Char('/'), 0, 0, QString::SectionSkipEmpty);
        if (first.isEmpty() || !QFileInfo(QDir::current().filePath(first)).isDir())
            return false;
    }
    QDir().mkpath(folder);
    return true;
}

}  // namespace

void TForm1::FormCreate(QObject* /*Sender*/)
{
    // 1. Lock and mode flags.
    cine_view = false;
    lock_zoom_pan = false;
    Lock_Zoom_Pan_Adjustments_Act->setImageIndex(64);
    measure_unit = 0;
    lock_window = false;
    Lock_Image_Window_or_Color_Adjustments_Act->setImageIndex(65);
    show_orientation = true;
    browse_step = 1;
    preset_menu_modality.clear();
    transparent_back = true;
    // 2.-5. Display defaults, settings defaults, cine speed, stored settings.
    Reset_Viewport_Defaults();
    Init_Default_Settings();
    UpDown1->blockSignals(true);
    UpDown1->setValue(7);
    UpDown1->blockSignals(false);
    Set_Cine_Speed(25.0);
    Load_Settings();
    // 6. Patients folder; a path that cannot be made falls back to the data folder.
    if (!make_patients_folder(patients_folder)) {
        patients_folder = app_folder + "/patients";
        dbase_file = patients_folder + "/dbase.dat";
        bk_dbase_file = patients_folder + "/bk_dbase.dat";
        QDir().mkpath(patients_folder);
        Save_Settings();
    }
    // 7. One-viewport layout with the first viewport selected.
    image_forms.images_count = 1;
    image_forms.active_image = 0;
    image_forms.selection_mode = 1;
    image_forms.selected = {1, 0, 0, 0};
    Image1->SetTag(0);
    Image2->SetTag(1);
    Image3->SetTag(2);
    Image4->SetTag(3);
    // 8.-11.
    locked_ww = 1;
    locked_wl = 0;
    inset_on = true;
    for (QLabel* l : {image_Label1, image_Label2, image_Label3, image_Label4})
        l->setText(QString());
    thumbnail_under_mouse = -1;
    tool_mode = zv::tool::kNone;
    mouse_engaged = false;
    Enable_Cine_Controls(false);
    // 12. The image fields of the record read last.
    zv::reset_identification(global_dicom_var, zv::IdentificationLevel::patient);
    // 13.-16.
    Ensure_Patients_Database();
    Cine_Panel->hide();
    switch (max_format) {
    case 1:
        print_page_1Execute(print_page_1);
        AdvToolBarButton45->setChecked(true);
        break;
    case 2:
        print_page_2Execute(print_page_2);
        AdvToolBarButton46->setChecked(true);
        break;
    case 4:
        print_page_4Execute(print_page_4);
        AdvToolBarButton47->setChecked(true);
        break;
    case 6:
        print_page_6Execute(print_page_6);
        AdvToolBarButton48->setChecked(true);
        break;
    default:
        break;  // any other value leaves the page layout as designed
    }
    image_info_text.clear();
    // 17. Tool cursors 21..25.
    tool_cursors_ = load_tool_cursors();
    // 18. Start-up folder from the command line.
    open_dir = parse_open_dir(command_line());
    // 19.-20.
    cine_loaded = false;
    fcTreeView1->clear();
    // Nothing is loading before the first import.
    Cancel_Loading_Act->setEnabled(false);
    // Discs arriving from now on are imported.
    CDEvents1->start();
    // 21. Placeholder picture beside the program, never replacing an existing file.
    const QImage placeholder = make_unavailable_picture();
    UnavaliableImage->setPixmap(QPixmap::fromImage(placeholder));
    unavailable_picture = unavailable_picture_path();
    write_unavailable_picture(placeholder, unavailable_picture);
}

QCursor TForm1::screen_cursor(int number) const
{
    if (number >= 21 && number <= 25)
        return tool_cursors_[size_t(number - 21)];
    return QCursor(Qt::ArrowCursor);
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow(this);
}

void TForm1::FormShow(QObject* /*Sender*/)
{
    // 1. The start-up load runs on the user-interface thread once this showing
    //    is over; it runs once a run, however often the window is shown again.
    if (!startup_load_done_) {
        startup_load_done_ = true;
        QTimer::singleShot(0, this, [this] { BMDThread1Execute(this); });
    }
    // 2.-6.
    AdvPageControl1->setTabVisible(AdvPageControl1->indexOf(AdvTabSheet_Print), true);
    AdvPageControl1->setCurrentIndex(0);
    software_version_lbl->setText(software_version);
    fcPanel4->setEnabled(false);
    fcPanel2->setEnabled(false);
    // A maximised window already sits at the top of the screen; moving it would
    // drop the maximised state on some platforms.
    // Without a window manager nobody honours the maximised state: cover the
    // screen's available area first, then ask for the state.
    if (QScreen* s = screen())
        setGeometry(s->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
    cine_auto_rate = false;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // A running import is cancelled first; the window closes when it has ended.
    if (import_session.hold_close()) {
        event->ignore();
        return;
    }
    // So is an AVI export, which leaves no file then; the window closes when
    // the export has ended, so that no process stays behind it.
    if (avi_exports.hold_close()) {
        event->ignore();
        return;
    }
    if (!closed_) {
        closed_ = true;
        // A film print under way stops at once and reports nothing: the
        // process does not wait for a printer that does not answer.
        film_print.stop_for_close();
        FormClose(this);
    }
    event->accept();
}

void TForm1::FormClose(QObject* /*Sender*/)
{
    Pause_Cine();
    for (int v = 0; v < 4; ++v)
        empty_viewport(v);
    image_tmp->SetBitmap(nullptr);
    Save_Settings();
    delete_matching_files(temp_folder, QStringLiteral("di010*.bmp"));
    delete_matching_files(temp_folder, QStringLiteral("image*.bmp"));
    // Patient pictures must not outlive the run in a shared place: the series
    // thumbnails this run wrote go too.
    zv::delete_temp_files_written();
    // The backup always takes the newest database, replacing an older backup.
    if (QFileInfo::exists(dbase_file))
        zv::copy_over_backup(dbase_file, bk_dbase_file);
}

void TForm1::Exit_ActExecute(QObject* /*Sender*/)
{
    close();
}

void TForm1::WebImage1DownLoadComplete(QObject* /*Sender*/)
{
    WebImage1->lower();
    software_version_lbl->raise();
    software_version_lbl->repaint();
}
