// Film printing on a DICOM printer: the action's refusals, the direct road
// (a print job run off the user-interface thread, reported when it ends) and
// the Film Composer road. The print queue empties only once its pictures
// are printed or handed to the Film Composer; a print that fails keeps them.
#include "app/global.h"
#include "app/tform1.h"
#include "output/film_composer.h"
#include "output/film_print_controller.h"
#include "output/film_print_job.h"
#include "output/print_profile.h"
#include "output/print_queue.h"
#include "system/exception_log.h"
#include "widgets/dialog_seam.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <stdexcept>

namespace {

const char* const kProfileName = "etprn32.pro";

QString profile_path()
{
    return app_folder + QLatin1Char('/') + QLatin1String(kProfileName);
}

void show_message(TForm1* form, bool error, const QString& text)
{
    zv::DialogSeam::message_box(form, error ? QMessageBox::Critical : QMessageBox::Information,
                                QCoreApplication::applicationName(), text);
}

// A page file into the picture control; throws when it cannot be read.
void load_page(QLabel* picture, const QString& path)
{
    QImage page;
    if (!page.load(path))
        throw std::runtime_error(("page file not readable: " + path).toLocal8Bit().toStdString());
    picture->setPixmap(QPixmap::fromImage(page));
}

// The control's picture, framed on the picture itself when the setting asks.
QImage take_page(QLabel* picture)
{
    QImage page = picture->pixmap().toImage().convertToFormat(QImage::Format_RGB888);
    if (page.isNull())
        throw std::runtime_error("no page picture to print");
    if (white_frame) {
        zv::draw_white_frame(page);
        picture->setPixmap(QPixmap::fromImage(page));
    }
    return page;
}

}  // namespace

void TForm1::print_dicomExecute(QObject* /*Sender*/)
{
    if (const QString refusal = zv::print_refusal(cine_playing, print_queue()); !refusal.isEmpty()) {
        show_message(this, true, refusal);
        return;
    }
    // One film at a time: the action stays disabled until the print under way ends.
    if (film_print.busy()) {
        QApplication::beep();
        return;
    }
    try {
        if (print_preview) {
            Print_Film_With_Composer();
            // The composer holds the pictures now and keeps them until it
            // has printed them.
            print_queue().printed();
            show_print_count();
        } else {
            // The queue empties when the printer has printed the film.
            Print_Film_Direct();
        }
    } catch (...) {
        zv::log_caught("print_dicomExecute");
        show_message(this, true,
                     QStringLiteral("an Error occurred while creating film, please try again or exit and run it again !!!"));
    }
}

void TForm1::Print_Film_With_Composer()
{
    zv::set_film_layout(global_dicom_var, max_format);
    const QString profile = profile_path();
    Write_Print_Profile(profile);
    zv::FilmComposer::attach(this);
    Configure_Film_Composer();
    Load_Film_Composer_Profile(profile);
    for (const QString& page : print_queue().pages_to_print()) {
        load_page(Image00, page);
        Add_Page_To_Film_Composer(Image00);
    }
    Show_Film_Composer();
    QApplication::beep();
}

void TForm1::Print_Film_Direct()
{
    zv::set_film_layout(global_dicom_var, max_format);
    const QString profile = profile_path();
    Write_Print_Profile(profile);
    Create_Print_Job(profile);
    try {
        for (const QString& page : print_queue().pages_to_print()) {
            load_page(Image00, page);
            Add_Page_To_Print_Job(Image00);
        }
    } catch (...) {
        Delete_Print_Job();
        zv::free_print_job_pictures();
        throw;
    }

    film_print.start();
}

void TForm1::Add_Page_To_Film_Composer(QLabel* picture)
{
    Add_Bitmap_To_Film_Composer(take_page(picture));
}

void TForm1::Add_Page_To_Print_Job(QLabel* picture)
{
    Add_Bitmap_To_Print_Job(take_page(picture));
}
