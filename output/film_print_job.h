#pragma once
// Film printing's own side of the print library: the film layout of a page
// format, the white frame, the message of each print result, the routines
// that drive a print job and the Film Composer from the current settings
// (global_dicom_var), and the session object that runs a print off the
// user-interface thread.
#include "output/print_library.h"
#include "records/dicom_var.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace zv {

// Rows and columns of a film for "Max Format".
struct FilmLayout {
    int32_t rows = 1;
    int32_t cols = 1;
};
FilmLayout film_layout(int32_t max_format);

// Film rows and columns from "Max Format" and one copy, into dv.
void set_film_layout(dicom_var& dv, int32_t max_format);

// A one-pixel white frame on the picture's outermost rows and columns.
void draw_white_frame(QImage& picture);

// The message for a print result: its text and whether it is an error.
struct FilmPrintMessage {
    bool error = true;
    QString text;
};
FilmPrintMessage film_print_message(int32_t result);
// The same for a print that went to failure's printer: a failed one names
// the printer and, when known, the cause after the result's own text.
FilmPrintMessage film_print_message(int32_t result, const PrintFailure& failure);

// The Film Composer's printer item: host name, IP address, port and called
// AE title joined by "*".
QString film_composer_printer_item(const dicom_var& dv);

// Flags the viewer gives the Film Composer: pictures taken over, the window
// not opened by adding, emptied after a successful print.
constexpr int32_t film_composer_flags = composer_flag_take_over_dibs | composer_flag_clear_after_print;

// Runs one print of a print-library job on a worker thread and reports on
// the thread that owns it.
class FilmPrintSession : public QObject {
    Q_OBJECT
public:
    // print runs on the worker with the progress function to pass on.
    using Print = std::function<int32_t(EtPrintProgress progress, void* user)>;
    explicit FilmPrintSession(Print print, QObject* parent = nullptr);
    // Stops a print under way and waits for it to end, which takes no longer
    // than the library takes to see the stop.
    ~FilmPrintSession() override;

    void start();
    bool running() const { return running_; }
    // Asks the print under way to stop, through its progress function; it
    // then ends with print_result_aborted unless the film was printed already.
    void stop() { stop_ = true; }

signals:
    void progress(int done, int total);
    void finished(int result);

private:
    static int32_t report_progress(int32_t done, int32_t total, void* user);
    Print print_;
    std::thread worker_;
    bool running_ = false;
    std::atomic<bool> stop_{false};
};

}  // namespace zv

// ---- The viewer's print-library routines ------------------------------------------
// The job made by Create_Print_Job, used by the job routines until Delete_Print_Job.
extern int32_t Current_Print_Job;

// Flags, calling AE title and the one printer of the composer, which is emptied.
void Configure_Film_Composer();
void Load_Film_Composer_Profile(const QString& path);
// Packs the picture as a DIB, which the composer takes over.
void Add_Bitmap_To_Film_Composer(const QImage& picture);
void Show_Film_Composer();
void Clear_Film_Composer();

// A new job with the connection settings of global_dicom_var and the profile at path.
int32_t Create_Print_Job(const QString& profile_path);
// Packs the picture as a DIB and adds it to the job; the viewer keeps the DIB
// until free_print_job_pictures. Returns 0.
int32_t Add_Bitmap_To_Print_Job(const QImage& picture);
// The print session of the current job; progress may be null.
int32_t Print_Job(zv::EtPrintProgress progress = nullptr, void* user = nullptr);
int32_t Delete_Print_Job();
namespace zv {
// Frees the DIBs given to the job; call after Delete_Print_Job.
void free_print_job_pictures();
}  // namespace zv
