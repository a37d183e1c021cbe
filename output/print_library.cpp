/*
 * Implements the et-prefixed print functions inside the process. A single PrintLibrary, made at
 * first use, holds a mutex-guarded table of jobs by handle, the Film Composer's state and window
 * hooks, the timeouts and a session mutex. Setters copy values into a job under the table lock.
 * etDcmPrjPrint copies the job into a PrintSessionRequest, runs the session through the print
 * module with the table unlocked and the session mutex held, then stores the failure text back in
 * the job. film_composer_create_job builds a job that shares ownership of the composer's pictures.
 */
#include "output/print_library.h"

#include "output/print_library_session.h"
#include "output/print_module.h"
#include "system/paths.h"

#include <QFile>
#include <map>
#include <mutex>

namespace zv {

namespace {

// The port a new job uses until etDcmPrjSetServerPort sets one.
constexpr int32_t kDefaultPort = 104;
const char* const kTraceFileName = "tcpprt.log";

struct EtPrintJob {
    std::string client_aet;
    std::string server_aet;
    std::string host;
    int32_t port = kDefaultPort;
    int32_t flags = print_flags_default;
    PrintProfile profile;
    // Not owned. The caller of etDcmPrjAddHDib keeps these alive, except those also held in kept.
    std::vector<const PackedDib*> pictures;
    // Pictures the job itself keeps alive (a composer print).
    std::vector<std::shared_ptr<const PackedDib>> kept;
    // Why its last print failed; empty when it printed.
    QString failure;
};

// The print jobs by handle. The printing thread reads a job while the
// user-interface thread may still add to others, so every access is locked.
class PrintJobTable {
public:
    int32_t create()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const int32_t handle = next_++;
        // Keeps handles positive, so 0 can mean "no job" to callers.
        if (next_ <= 0)
            next_ = 1;
        jobs_[handle] = std::make_shared<EtPrintJob>();
        return handle;
    }

    // Runs what on the job under the table's lock; -1 when there is no such job.
    template <class What>
    int32_t with_job(int32_t job, What&& what)
    {
        // The lock is held while what runs, so what must not call back into the table: std::mutex
        // is not recursive.
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = jobs_.find(job);
        if (it == jobs_.end())
            return print_result_fatal;
        // Jobs are held by shared_ptr in the map and changed in place through the reference.
        what(*it->second);
        return 0;
    }

    int32_t remove(int32_t job)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // erase returns the number of jobs removed, so an unknown handle gives print_result_fatal.
        return jobs_.erase(job) ? 0 : print_result_fatal;
    }

private:
    std::mutex mutex_;
    std::map<int32_t, std::shared_ptr<EtPrintJob>> jobs_;
    int32_t next_ = 1;
};

// The Film Composer: what it holds and the hooks of its window. Used on the
// user-interface thread only.
struct FilmComposerStore {
    FilmComposerState state;
    std::function<void(int32_t)> show;
    // Either hook may be empty, and tell_changed checks before calling.
    std::function<void()> changed;

    void tell_changed()
    {
        if (changed)
            changed();
    }
};

// What the library keeps while the process runs, as a loaded library would:
// one instance, made at its first use.
struct PrintLibrary {
    PrintJobTable jobs;
    FilmComposerStore composer;

    std::mutex timeouts_mutex;
    // Under its own mutex, so reading the timeouts never waits for the job table.
    PrintTimeouts timeouts;

    // Sessions run one at a time: the connection timeout is process-wide and
    // the trace file is one file.
    std::mutex session_mutex;
};

PrintLibrary& library()
{
    // A function-local static is built once, at first call, and C++ makes that initialisation
    // thread-safe.
    static PrintLibrary instance;
    return instance;
}

std::string text_of(const char* s)
{
    // A null pointer becomes an empty string rather than being read.
    return s ? std::string(s) : std::string();
}

}  // namespace

PrintTimeouts print_timeouts()
{
    PrintLibrary& l = library();
    std::lock_guard<std::mutex> lock(l.timeouts_mutex);
    return l.timeouts;
}

void set_print_timeouts(const PrintTimeouts& timeouts)
{
    PrintLibrary& l = library();
    std::lock_guard<std::mutex> lock(l.timeouts_mutex);
    l.timeouts = timeouts;
}

PrintFailure print_job_failure(int32_t job)
{
    PrintFailure f;
    // For an unknown handle the lambda never runs, and the default PrintFailure (empty texts, port
    // 0) is returned.
    library().jobs.with_job(job, [&](const EtPrintJob& j) {
        f.called_aet = QString::fromLatin1(j.server_aet.c_str());
        f.host = QString::fromLatin1(j.host.c_str());
        f.port = j.port;
        f.cause = j.failure;
    });
    return f;
}

QString print_trace_file_path()
{
    const QString folder = private_temp_folder();
    // With no private temp folder the path is empty, and the session receives it as is.
    return folder.isEmpty() ? QString() : folder + QLatin1String(kTraceFileName);
}

bool parse_composer_printer(const QString& item, ComposerPrinter& out)
{
    // "Film*host*104*AE" gives four parts. The name is kept untrimmed, while host, port and AE
    // title are trimmed.
    const QStringList parts = item.split(u'*');
    if (parts.size() != 4)
        return false;
    bool ok = false;
    const uint port = parts[2].trimmed().toUInt(&ok);
    // Rejects a non-number, 0, or anything above 65535, the range that uint16_t below can hold.
    if (!ok || port == 0 || port > 65535)
        return false;
    out = {parts[0], parts[1].trimmed(), uint16_t(port), parts[3].trimmed()};
    return true;
}

const FilmComposerState& film_composer_state()
{
    return library().composer.state;
}

void set_film_composer_window(std::function<void(int32_t)> show, std::function<void()> changed)
{
    FilmComposerStore& composer = library().composer;
    composer.show = std::move(show);
    composer.changed = std::move(changed);
}

int32_t film_composer_create_job(int printer_index)
{
    const FilmComposerState& composer = library().composer.state;
    if (printer_index < 0 || printer_index >= composer.printers.size())
        return 0;
    ComposerPrinter printer;
    if (!parse_composer_printer(composer.printers[printer_index], printer))
        return 0;
    // The job is made through etDcmPrjCreate, so the setters below find it in the same table.
    const int32_t job = etDcmPrjCreate();
    if (job == 0)
        return 0;
    etDcmPrjSetClientAETitle(job, composer.client_aet.toLatin1().constData());
    etDcmPrjSetServerAETitle(job, printer.called_aet.toLatin1().constData());
    etDcmPrjSetServerHostname(job, printer.host.toLatin1().constData());
    etDcmPrjSetServerPort(job, printer.port);
    const PrintProfile profile = composer.profile;
    // Copies the shared_ptrs, so emptying the composer later does not free pictures this job still
    // prints.
    const auto pictures = composer.pictures;
    library().jobs.with_job(job, [&](EtPrintJob& j) {
        j.profile = profile;
        // The job's print flags come from the composer's profile, not from the composer's own
        // flags.
        j.flags = profile.flags;
        for (const auto& p : pictures) {
            j.pictures.push_back(p.get());
            j.kept.push_back(p);
        }
    });
    return job;
}

void film_composer_clear_if_unchanged(uint64_t generation)
{
    // Example: generation 5 is noted when a print starts, and the user then adds a picture, making
    // it 6. The composer is then left untouched.
    if (library().composer.state.generation == generation)
        etDcmClearFilmComposer();
}

}  // namespace zv

using namespace zv;

int32_t etDcmPrjCreate()
{
    return library().jobs.create();
}

int32_t etDcmPrjSetClientAETitle(int32_t job, const char* aet)
{
    return library().jobs.with_job(job, [&](EtPrintJob& j) { j.client_aet = text_of(aet); });
}

int32_t etDcmPrjSetServerAETitle(int32_t job, const char* aet)
{
    return library().jobs.with_job(job, [&](EtPrintJob& j) { j.server_aet = text_of(aet); });
}

int32_t etDcmPrjSetServerHostname(int32_t job, const char* host)
{
    return library().jobs.with_job(job, [&](EtPrintJob& j) { j.host = text_of(host); });
}

int32_t etDcmPrjSetServerPort(int32_t job, int32_t port)
{
    return library().jobs.with_job(job, [&](EtPrintJob& j) { j.port = port; });
}

int32_t etDcmPrjSetFlags(int32_t job, int32_t flags)
{
    return library().jobs.with_job(job, [&](EtPrintJob& j) { j.flags = flags; });
}

int32_t etDcmPrjLoadFrom(int32_t job, const char* path)
{
    PrintProfile profile;
    const bool read = read_print_profile(QFile::decodeName(path ? path : ""), profile);
    const int32_t r = library().jobs.with_job(job, [&](EtPrintJob& j) {
        j.profile = profile;
        j.flags = profile.flags;
    });
    // An unknown job's -1 takes precedence. An unreadable file gives 1, yet the job still receives
    // the profile and its flags.
    return r != 0 ? r : (read ? 0 : 1);
}

int32_t etDcmPrjAddHDib(int32_t job, const PackedDib* dib)
{
    // Stores the pointer only. The DIB is neither copied nor freed.
    return library().jobs.with_job(job, [&](EtPrintJob& j) { j.pictures.push_back(dib); });
}

int32_t etDcmPrjPrint(int32_t job, EtPrintProgress progress, void* user)
{
    PrintLibrary& l = library();
    PrintSessionRequest r;
    // The job's settings are copied under the lock, so the long session runs without holding the
    // table lock.
    const int32_t found = l.jobs.with_job(job, [&](const EtPrintJob& j) {
        r.calling_aet = j.client_aet;
        r.called_aet = j.server_aet;
        r.host = j.host;
        r.port = j.port;
        r.flags = j.flags;
        r.profile = j.profile;
        r.pictures = j.pictures;
    });
    if (found != 0)
        return print_result_fatal;
    // Timeouts are read once, at the start, so later changes affect only the next print.
    r.timeouts = print_timeouts();
    // The network session is the print plugin's: DCMTK's network library is
    // loaded by the first print, not at start-up.
    QString why;
    int32_t result = print_result_fatal;
    // Loading the plugin can fail. Its reason is logged and kept as the job's failure.
    if (const PrintModule* module = print_module(&why)) {
        why.clear();
        // One session at a time: a second print waits here for the first to finish.
        std::lock_guard<std::mutex> session(l.session_mutex);
        result = module->run_session(r, progress, user, print_trace_file_path(), &why);
    } else {
        qWarning("%s", qPrintable(why));
    }
    if (result == print_result_ok)
        why.clear();
    // If the job was deleted during the print, this finds nothing and the text is dropped.
    l.jobs.with_job(job, [&](EtPrintJob& j) { j.failure = why; });
    return result;
}

int32_t etDcmPrjDelete(int32_t job)
{
    return library().jobs.remove(job);
}

int32_t etDcmSetFilmComposerFlags(int32_t flags)
{
    // Changing the flags does not notify the window, unlike the other composer setters.
    library().composer.state.flags = flags;
    return 0;
}

int32_t etDcmSetFilmComposerClient(const char* aet)
{
    FilmComposerStore& composer = library().composer;
    composer.state.client_aet = QString::fromLatin1(aet ? aet : "");
    composer.tell_changed();
    return 0;
}

int32_t etDcmSetFilmComposerPrinters(const char* printers)
{
    FilmComposerStore& composer = library().composer;
    // The whole string becomes a single printer item, so setting it replaces any list held before.
    composer.state.printers = QStringList{QString::fromLatin1(printers ? printers : "")};
    composer.tell_changed();
    return 0;
}

int32_t etDcmClearFilmComposer()
{
    FilmComposerStore& composer = library().composer;
    composer.state.pictures.clear();
    // Every change of the pictures bumps the generation that film_composer_clear_if_unchanged
    // compares against.
    ++composer.state.generation;
    composer.tell_changed();
    return 0;
}

int32_t etDcmFilmComposerLoadProfileFrom(const char* path)
{
    FilmComposerStore& composer = library().composer;
    const bool read = read_print_profile(QFile::decodeName(path ? path : ""), composer.state.profile);
    composer.tell_changed();
    return read ? 0 : 1;
}

int32_t etDcmAddDibToFilmComposer(PackedDib dib)
{
    FilmComposerStore& composer = library().composer;
    composer.state.pictures.push_back(std::make_shared<const PackedDib>(std::move(dib)));
    ++composer.state.generation;
    composer.tell_changed();
    // The window opens only when the show-on-add flag is set and a show hook is attached.
    if ((composer.state.flags & composer_flag_show_on_add) && composer.show)
        composer.show(1);
    return 0;
}

int32_t etDcmShowFilmComposer(int32_t show)
{
    FilmComposerStore& composer = library().composer;
    if (composer.show)
        composer.show(show);
    return 0;
}
