/*
 * Maps page formats to film layouts and print results to user messages, and drives the print
 * library's job and Film Composer functions from the settings in global_dicom_var. The job
 * routines share Current_Print_Job and g_job_pictures and expect this order: Create_Print_Job,
 * Add_Bitmap_To_Print_Job for each picture, Print_Job, Delete_Print_Job, then
 * free_print_job_pictures. FilmPrintSession runs a print callable on its own std::thread and posts
 * progress and the final result back to the thread that owns it through queued invocations. Its
 * stop flag reaches the library as the return value of the progress callback.
 */
#include "output/film_print_job.h"

#include "imaging/packed_dib.h"
#include "system/exception_log.h"

#include <QFile>
#include <QMetaObject>
#include <memory>
#include <vector>

// 0 means no job. The library's handles start at 1 and are kept positive, so 0 never names a job,
// and Delete_Print_Job sets this back to 0.
int32_t Current_Print_Job = 0;

namespace {

// The DIBs given to the current job; each keeps its place while the job
// refers to it.
std::vector<std::unique_ptr<zv::PackedDib>> g_job_pictures;

QByteArray local_path(const QString& path)
{
    // The library takes paths in the file system's own encoding, so QString paths pass through
    // QFile::encodeName here.
    return QFile::encodeName(path);
}

}  // namespace

namespace zv {

FilmLayout film_layout(int32_t max_format)
{
    // A "Max Format" of 6, for example, gives 3 rows and 2 columns. A format not listed, such as 3
    // or 0, falls back to a single 1 x 1 film.
    switch (max_format) {
    case 1: return {1, 1};
    case 2: return {2, 1};
    case 4: return {2, 2};
    case 6: return {3, 2};
    default: return {1, 1};
    }
}

void set_film_layout(dicom_var& dv, int32_t max_format)
{
    const FilmLayout l = film_layout(max_format);
    dv.film_rows = l.rows;
    dv.film_cols = l.cols;
    // The copy count is always reset to one, whatever dv held before.
    dv.film_copies = 1;
}

void draw_white_frame(QImage& picture)
{
    if (picture.isNull())
        return;
    // Other formats, indexed ones among them, are first converted to RGB32, so that setPixel below
    // takes the QRgb white as a colour.
    if (picture.format() != QImage::Format_RGB888 && picture.format() != QImage::Format_RGB32 &&
        picture.format() != QImage::Format_ARGB32)
        picture = picture.convertToFormat(QImage::Format_RGB32);
    const int w = picture.width(), h = picture.height();
    const QRgb white = qRgb(255, 255, 255);
    // For a 4 x 3 picture this whites x 0..3 on rows 0 and 2, and the next loop whites y 0..2 on
    // columns 0 and 3, so the corners are written twice. A one-row picture has h - 1 == 0, so both
    // writes hit the same row.
    for (int x = 0; x < w; ++x) {
        picture.setPixel(x, 0, white);
        picture.setPixel(x, h - 1, white);
    }
    for (int y = 0; y < h; ++y) {
        picture.setPixel(0, y, white);
        picture.setPixel(w - 1, y, white);
    }
}

FilmPrintMessage film_print_message(int32_t result)
{
    switch (result) {
    case print_result_ok: return {false, QStringLiteral("Film Printed Ok")};
    case print_result_configuration_error: return {true, QStringLiteral("Film Configuration error")};
    case print_result_aborted: return {true, QStringLiteral("Film Print Aborted")};
    case print_result_association_error: return {true, QStringLiteral("Film Association Error")};
    case print_result_parameter_error: return {true, QStringLiteral("Film Print Job Parameter Error")};
    case print_result_print_error: return {true, QStringLiteral("Film Print Error")};
    default: return {true, QStringLiteral("Film Print Fatal Error")};
    }
}

FilmPrintMessage film_print_message(int32_t result, const PrintFailure& failure)
{
    FilmPrintMessage m = film_print_message(result);
    // A successful result is returned as it stands: only errors get the printer and the cause
    // added.
    if (!m.error)
        return m;
    if (!failure.host.isEmpty())
        m.text += QStringLiteral(" (printer %1)").arg(printer_words(failure));
    if (!failure.cause.isEmpty())
        m.text += QStringLiteral(": ") + failure.cause;
    return m;
}

QString film_composer_printer_item(const dicom_var& dv)
{
    // Gives "name*ip*port*aet", the four-part item that parse_composer_printer splits on '*'.
    return dv.remote_host_name + u'*' + dv.remote_ip + u'*' + QString::number(dv.remote_port) + u'*' +
           dv.remote_aet;
}

FilmPrintSession::FilmPrintSession(Print print, QObject* parent) : QObject(parent), print_(std::move(print)) {}

FilmPrintSession::~FilmPrintSession()
{
    // stop only sets the flag. The join below therefore waits until the library next calls
    // report_progress and sees the stop.
    stop();
    if (worker_.joinable())
        worker_.join();
}

int32_t FilmPrintSession::report_progress(int32_t done, int32_t total, void* user)
{
    auto* self = static_cast<FilmPrintSession*>(user);
    // This runs on the printing thread, so the signal is posted to self's own thread and emitted
    // there.
    QMetaObject::invokeMethod(
        self, [self, done, total] { emit self->progress(done, total); }, Qt::QueuedConnection);
    // A nonzero return tells the library to end the session.
    return self->stop_ ? 1 : 0;
}

void FilmPrintSession::start()
{
    // A second start while a print runs is ignored, so worker_ is never reassigned while it is
    // still joinable.
    if (running_)
        return;
    running_ = true;
    worker_ = std::thread([this] {
        // Stays fatal when print_ throws, so finished still reports a result.
        int32_t result = print_result_fatal;
        try {
            result = print_(&FilmPrintSession::report_progress, this);
        } catch (...) {
            log_caught("film print session");
        }
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                // Joined on the owning thread. The worker's last act is this post, so the join
                // returns quickly. running_ is cleared only after the join, so a later start never
                // assigns over a joinable thread.
                if (worker_.joinable())
                    worker_.join();
                running_ = false;
                emit finished(result);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace zv

// ---- Routines ----------------------------------------------------------------------

void Configure_Film_Composer()
{
    const dicom_var& dv = global_dicom_var;
    // Each setter below notifies the composer window, and the final clear empties the pictures and
    // bumps their generation.
    etDcmSetFilmComposerFlags(zv::film_composer_flags);
    etDcmSetFilmComposerClient(dv.local_aet.toLatin1().constData());
    etDcmSetFilmComposerPrinters(zv::film_composer_printer_item(dv).toLatin1().constData());
    etDcmClearFilmComposer();
}

void Load_Film_Composer_Profile(const QString& path)
{
    etDcmFilmComposerLoadProfileFrom(local_path(path).constData());
}

void Add_Bitmap_To_Film_Composer(const QImage& picture)
{
    etDcmAddDibToFilmComposer(zv::Graphic_To_DIB(picture));
}

void Show_Film_Composer()
{
    etDcmShowFilmComposer(1);
}

void Clear_Film_Composer()
{
    etDcmClearFilmComposer();
}

int32_t Create_Print_Job(const QString& profile_path)
{
    const dicom_var& dv = global_dicom_var;
    // The handle is stored globally, because the routines below take no job argument.
    Current_Print_Job = etDcmPrjCreate();
    etDcmPrjSetClientAETitle(Current_Print_Job, dv.local_aet.toLatin1().constData());
    etDcmPrjSetServerAETitle(Current_Print_Job, dv.remote_aet.toLatin1().constData());
    etDcmPrjSetServerHostname(Current_Print_Job, dv.remote_ip.toLatin1().constData());
    etDcmPrjSetServerPort(Current_Print_Job, dv.remote_port);
    if (zv::printer_kind_set(dv))
        etDcmPrjSetFlags(Current_Print_Job, dv.printer_colored);
    etDcmPrjLoadFrom(Current_Print_Job, local_path(profile_path).constData());
    return Current_Print_Job;
}

int32_t Add_Bitmap_To_Print_Job(const QImage& picture)
{
    // Each DIB is held by a unique_ptr, so its address stays fixed when the vector grows. The job
    // keeps only the raw pointer.
    g_job_pictures.push_back(std::make_unique<zv::PackedDib>(zv::Graphic_To_DIB(picture)));
    etDcmPrjAddHDib(Current_Print_Job, g_job_pictures.back().get());
    return 0;
}

int32_t Print_Job(zv::EtPrintProgress progress, void* user)
{
    // Blocks until the whole session ends. The library runs sessions one at a time.
    return etDcmPrjPrint(Current_Print_Job, progress, user);
}

int32_t Delete_Print_Job()
{
    etDcmPrjDelete(Current_Print_Job);
    Current_Print_Job = 0;
    return 0;
}

namespace zv {
void free_print_job_pictures()
{
    // Destroys the DIBs the job pointed to. The job must already be deleted.
    g_job_pictures.clear();
}
}  // namespace zv
