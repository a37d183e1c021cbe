#include "output/film_print_controller.h"

#include "app/tform1.h"
#include "output/film_print_job.h"
#include "output/print_queue.h"
#include "widgets/dialog_seam.h"

#include <QApplication>
#include <QProgressBar>
#include <QToolBar>

namespace zv {

QProgressBar* FilmPrintController::progress_bar()
{
    if (!bar_) {
        auto* bar = new QProgressBar(f_.AdvToolBar8);
        bar->setObjectName(QStringLiteral("film_print_progress"));
        bar->setTextVisible(false);
        bar->setMaximumWidth(120);
        bar->setToolTip(QStringLiteral("Printing film"));
        bar_ = bar;
        item_ = f_.AdvToolBar8->addWidget(bar);
        item_->setVisible(false);
    }
    return bar_;
}

void FilmPrintController::start()
{
    // The session runs on a worker thread; the viewer stays usable and the
    // result is reported when the printer is done.
    auto* session = new FilmPrintSession([](EtPrintProgress p, void* u) { return Print_Job(p, u); }, &f_);
    session_ = session;
    QProgressBar* bar = progress_bar();
    bar->setRange(0, 0);
    item_->setVisible(true);
    f_.print_dicom->setEnabled(false);
    // The queue's pictures stay queued until the film is printed and then
    // leave it: one added meanwhile would leave with them unprinted.
    f_.print_add->setEnabled(false);
    QObject::connect(session, &FilmPrintSession::progress, &f_, [bar](int done, int total) {
        bar->setRange(0, total);
        bar->setValue(done);
    });
    QObject::connect(session, &FilmPrintSession::finished, &f_, [this, session](int result) {
        item_->setVisible(false);
        const FilmPrintMessage m = film_print_message(result, print_job_failure(Current_Print_Job));
        // Only a printed film takes the pictures out of the queue: after a
        // failure they stay, to be printed once the printer is put right.
        if (result == print_result_ok) {
            f_.print_queue().printed();
            f_.show_print_count();
        }
        if (closing_)
            qWarning("film print ended while the window closed: %s", qPrintable(m.text));
        else
            DialogSeam::message_box(&f_, m.error ? QMessageBox::Critical : QMessageBox::Information,
                                    QCoreApplication::applicationName(), m.text);
        Delete_Print_Job();
        zv::free_print_job_pictures();
        QApplication::beep();
        session->deleteLater();
        session_ = nullptr;
        f_.print_dicom->setEnabled(true);
        f_.print_add->setEnabled(true);
    });
    session->start();
}

void FilmPrintController::stop_for_close()
{
    closing_ = true;
    if (session_)
        session_->stop();
}

}  // namespace zv
