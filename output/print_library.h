#pragma once
// The DICOM print library the viewer prints films through: the 17 functions
// it calls by name, on DCMTK's network layer (Basic Grayscale and Basic Color
// Print Management, DICOM PS3.4 Annex H). A print job holds the connection
// settings, the film parameters read from the print profile and the pictures
// (packed DIBs) of one film; etDcmPrjPrint runs the whole print session. The
// Film Composer keeps its own pictures and settings here; its window is the
// viewer's (output/film_composer.h) and attaches itself through the hooks
// below.
//
// Texts are zero-terminated single-byte strings: AE titles and host names in
// Latin-1, paths in the file system's own encoding.
#include "imaging/packed_dib.h"
#include "output/print_failure.h"
#include "output/print_profile.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zv {

// Results of etDcmPrjPrint.
constexpr int32_t print_result_ok = 0;
// No DICOM data dictionary is loaded.
constexpr int32_t print_result_configuration_error = 1;
// The progress function asked to stop.
constexpr int32_t print_result_aborted = 2;
// No connection, association rejected or no print class accepted, the
// network failed or timed out, the peer aborted, or the film session was refused.
constexpr int32_t print_result_association_error = 3;
// The printer refused the film box (layout, film size, densities ...), or the
// job does not fit a film (no rows or columns, more pictures than boxes).
constexpr int32_t print_result_parameter_error = 4;
// The printer refused an image box or the print action.
constexpr int32_t print_result_print_error = 5;
// No such job, or a picture that is no readable DIB.
constexpr int32_t print_result_fatal = -1;

// How long a print session waits, in seconds. A printer that does not answer
// ends the session as an association error after these times.
struct PrintTimeouts {
    int connect = 10;  // TCP connection
    int acse = 15;     // association request and release
    int dimse = 60;    // each answer of the printer (a print action may take a while)
};
PrintTimeouts print_timeouts();
void set_print_timeouts(const PrintTimeouts& timeouts);

// Called on the printing thread after each step of a session (association,
// film session, film box, each image box, print): done of total steps; and
// again, with the steps done so far, while the session has waited for the
// printer for a moment and goes on waiting. A nonzero return stops the
// session: a wait ends at once.
using EtPrintProgress = int32_t (*)(int32_t done, int32_t total, void* user);

// Film Composer flags.
constexpr int32_t composer_flag_show_on_add = 1;      // the window opens when a picture is added
constexpr int32_t composer_flag_take_over_dibs = 2;   // pictures are taken over, not copied (always so here: DIBs move)
constexpr int32_t composer_flag_clear_after_print = 4;  // a successful print empties the composer

// One printer of the composer's list: "name*host*port*called AE title".
struct ComposerPrinter {
    QString name;
    QString host;
    uint16_t port = 0;
    QString called_aet;
};
// Parses one printer item; false when it has not four parts or no valid port.
bool parse_composer_printer(const QString& item, ComposerPrinter& out);

// What the Film Composer holds. Read and changed on the user-interface thread only.
struct FilmComposerState {
    int32_t flags = 0;
    QString client_aet;
    QStringList printers;
    PrintProfile profile;
    // Shared, so a print under way keeps its pictures when the composer is emptied.
    std::vector<std::shared_ptr<const PackedDib>> pictures;
    // Grows with every change of the pictures.
    uint64_t generation = 0;
};
const FilmComposerState& film_composer_state();

// The composer window's hooks: show (etDcmShowFilmComposer's argument) and
// changed (the state changed). Empty hooks are allowed.
void set_film_composer_window(std::function<void(int32_t show)> show, std::function<void()> changed);

// A print job for the composer's pictures on its printer number printer_index,
// with its client AE title, flags and profile; 0 when there is no such
// printer. The job keeps the pictures alive until it is deleted.
int32_t film_composer_create_job(int printer_index);

// Empties the composer when its pictures are still those of generation.
void film_composer_clear_if_unchanged(uint64_t generation);

// The printer of a job (called AE title, host, port) and, when its last
// print failed, why; an empty cause when it printed or has not printed yet,
// and nothing at all for a handle that names no job.
PrintFailure print_job_failure(int32_t job);

// The trace file of the last print session.
QString print_trace_file_path();

}  // namespace zv

// ---- Print jobs -----------------------------------------------------------------
// A new job (its handle), 0 when none can be made.
int32_t etDcmPrjCreate();
int32_t etDcmPrjSetClientAETitle(int32_t job, const char* aet);
int32_t etDcmPrjSetServerAETitle(int32_t job, const char* aet);
int32_t etDcmPrjSetServerHostname(int32_t job, const char* host);
int32_t etDcmPrjSetServerPort(int32_t job, int32_t port);
// zv::print_flag_grayscale and/or zv::print_flag_color.
int32_t etDcmPrjSetFlags(int32_t job, int32_t flags);
// Reads the profile's [Parameters] into the job; keys that are missing or do
// not parse take their defaults. Nonzero when the file cannot be read.
int32_t etDcmPrjLoadFrom(int32_t job, const char* path);
// Adds a picture. The job keeps the pointer and never frees the DIB: the
// caller keeps it alive until etDcmPrjDelete and frees it afterwards.
int32_t etDcmPrjAddHDib(int32_t job, const zv::PackedDib* dib);
// Runs the whole print session and returns one of zv::print_result_*.
// progress may be null. Sessions run one at a time; a second waits.
int32_t etDcmPrjPrint(int32_t job, zv::EtPrintProgress progress, void* user);
int32_t etDcmPrjDelete(int32_t job);

// ---- Film Composer --------------------------------------------------------------
int32_t etDcmSetFilmComposerFlags(int32_t flags);
int32_t etDcmSetFilmComposerClient(const char* aet);
int32_t etDcmSetFilmComposerPrinters(const char* printers);
int32_t etDcmClearFilmComposer();
int32_t etDcmFilmComposerLoadProfileFrom(const char* path);
// The composer takes the picture over.
int32_t etDcmAddDibToFilmComposer(zv::PackedDib dib);
// 1 shows the composer window and brings it to the front.
int32_t etDcmShowFilmComposer(int32_t show);
