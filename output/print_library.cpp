#include "output/print_library.h"

#include "output/print_library_session.h"
#include "output/print_module.h"
#include "platform/paths.h"

#include <QFile>
#include <map>
#include <mutex>

namespace zv {

namespace {

constexpr int32_t kDefaultPort = 104;
const char* const kTraceFileName = "tcpprt.log";

struct EtPrintJob {
    std::string client_aet;
    std::string server_aet;
    std::string host;
    int32_t port = kDefaultPort;
    int32_t flags = print_flags_default;
    PrintProfile profile;
    std::vector<const PackedDib*> pictures;
    // Pictures the job itself keeps alive (a composer print).
    std::vector<std::shared_ptr<const PackedDib>> kept;
};

std::mutex g_jobs_mutex;
std::map<int32_t, std::shared_ptr<EtPrintJob>> g_jobs;
int32_t g_next_job = 1;

std::mutex g_timeouts_mutex;
PrintTimeouts g_timeouts;

// Sessions run one at a time: the connection timeout is process-wide and the
// trace file is one file.
std::mutex g_session_mutex;

std::shared_ptr<EtPrintJob> find_job(int32_t job)
{
    std::lock_guard<std::mutex> lock(g_jobs_mutex);
    const auto it = g_jobs.find(job);
    return it == g_jobs.end() ? nullptr : it->second;
}

// Runs what on the job under the registry lock; -1 when there is no such job.
template <class What>
int32_t with_job(int32_t job, What&& what)
{
    std::lock_guard<std::mutex> lock(g_jobs_mutex);
    const auto it = g_jobs.find(job);
    if (it == g_jobs.end())
        return print_result_fatal;
    what(*it->second);
    return 0;
}

std::string text_of(const char* s)
{
    return s ? std::string(s) : std::string();
}

FilmComposerState g_composer;
std::function<void(int32_t)> g_composer_show;
std::function<void()> g_composer_changed;

void composer_changed()
{
    if (g_composer_changed)
        g_composer_changed();
}

}  // namespace

PrintTimeouts print_timeouts()
{
    std::lock_guard<std::mutex> lock(g_timeouts_mutex);
    return g_timeouts;
}

void set_print_timeouts(const PrintTimeouts& timeouts)
{
    std::lock_guard<std::mutex> lock(g_timeouts_mutex);
    g_timeouts = timeouts;
}

QString print_trace_file_path()
{
    const QString folder = private_temp_folder();
    return folder.isEmpty() ? QString() : folder + QLatin1String(kTraceFileName);
}

bool parse_composer_printer(const QString& item, ComposerPrinter& out)
{
    const QStringList parts = item.split(u'*');
    if (parts.size() != 4)
        return false;
    bool ok = false;
    const uint port = parts[2].trimmed().toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        return false;
    out = {parts[0], parts[1].trimmed(), uint16_t(port), parts[3].trimmed()};
    return true;
}

const FilmComposerState& film_composer_state()
{
    return g_composer;
}

void set_film_composer_window(std::function<void(int32_t)> show, std::function<void()> changed)
{
    g_composer_show = std::move(show);
    g_composer_changed = std::move(changed);
}

int32_t film_composer_create_job(int printer_index)
{
    if (printer_index < 0 || printer_index >= g_composer.printers.size())
        return 0;
    ComposerPrinter printer;
    if (!parse_composer_printer(g_composer.printers[printer_index], printer))
        return 0;
    const int32_t job = etDcmPrjCreate();
    if (job == 0)
        return 0;
    etDcmPrjSetClientAETitle(job, g_composer.client_aet.toLatin1().constData());
    etDcmPrjSetServerAETitle(job, printer.called_aet.toLatin1().constData());
    etDcmPrjSetServerHostname(job, printer.host.toLatin1().constData());
    etDcmPrjSetServerPort(job, printer.port);
    const PrintProfile profile = g_composer.profile;
    const auto pictures = g_composer.pictures;
    with_job(job, [&](EtPrintJob& j) {
        j.profile = profile;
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
    if (g_composer.generation == generation)
        etDcmClearFilmComposer();
}

}  // namespace zv

using namespace zv;

int32_t etDcmPrjCreate()
{
    std::lock_guard<std::mutex> lock(g_jobs_mutex);
    const int32_t handle = g_next_job++;
    if (g_next_job <= 0)
        g_next_job = 1;
    g_jobs[handle] = std::make_shared<EtPrintJob>();
    return handle;
}

int32_t etDcmPrjSetClientAETitle(int32_t job, const char* aet)
{
    return with_job(job, [&](EtPrintJob& j) { j.client_aet = text_of(aet); });
}

int32_t etDcmPrjSetServerAETitle(int32_t job, const char* aet)
{
    return with_job(job, [&](EtPrintJob& j) { j.server_aet = text_of(aet); });
}

int32_t etDcmPrjSetServerHostname(int32_t job, const char* host)
{
    return with_job(job, [&](EtPrintJob& j) { j.host = text_of(host); });
}

int32_t etDcmPrjSetServerPort(int32_t job, int32_t port)
{
    return with_job(job, [&](EtPrintJob& j) { j.port = port; });
}

int32_t etDcmPrjSetFlags(int32_t job, int32_t flags)
{
    return with_job(job, [&](EtPrintJob& j) { j.flags = flags; });
}

int32_t etDcmPrjLoadFrom(int32_t job, const char* path)
{
    PrintProfile profile;
    const bool read = read_print_profile(QFile::decodeName(path ? path : ""), profile);
    const int32_t r = with_job(job, [&](EtPrintJob& j) {
        j.profile = profile;
        j.flags = profile.flags;
    });
    return r != 0 ? r : (read ? 0 : 1);
}

int32_t etDcmPrjAddHDib(int32_t job, const PackedDib* dib)
{
    return with_job(job, [&](EtPrintJob& j) { j.pictures.push_back(dib); });
}

int32_t etDcmPrjPrint(int32_t job, EtPrintProgress progress, void* user)
{
    const std::shared_ptr<EtPrintJob> j = find_job(job);
    if (!j)
        return print_result_fatal;
    PrintSessionRequest r;
    {
        std::lock_guard<std::mutex> lock(g_jobs_mutex);
        r.calling_aet = j->client_aet;
        r.called_aet = j->server_aet;
        r.host = j->host;
        r.port = j->port;
        r.flags = j->flags;
        r.profile = j->profile;
        r.pictures = j->pictures;
    }
    r.timeouts = print_timeouts();
    // The network session is the print plugin's: DCMTK's network library is
    // loaded by the first print, not at start-up.
    QString why;
    const PrintModule* module = print_module(&why);
    if (!module) {
        qWarning("%s", qPrintable(why));
        return print_result_fatal;
    }
    std::lock_guard<std::mutex> session(g_session_mutex);
    return module->run_session(r, progress, user, print_trace_file_path());
}

int32_t etDcmPrjDelete(int32_t job)
{
    std::lock_guard<std::mutex> lock(g_jobs_mutex);
    return g_jobs.erase(job) ? 0 : print_result_fatal;
}

int32_t etDcmSetFilmComposerFlags(int32_t flags)
{
    g_composer.flags = flags;
    return 0;
}

int32_t etDcmSetFilmComposerClient(const char* aet)
{
    g_composer.client_aet = QString::fromLatin1(aet ? aet : "");
    composer_changed();
    return 0;
}

int32_t etDcmSetFilmComposerPrinters(const char* printers)
{
    g_composer.printers = QStringList{QString::fromLatin1(printers ? printers : "")};
    composer_changed();
    return 0;
}

int32_t etDcmClearFilmComposer()
{
    g_composer.pictures.clear();
    ++g_composer.generation;
    composer_changed();
    return 0;
}

int32_t etDcmFilmComposerLoadProfileFrom(const char* path)
{
    const bool read = read_print_profile(QFile::decodeName(path ? path : ""), g_composer.profile);
    composer_changed();
    return read ? 0 : 1;
}

int32_t etDcmAddDibToFilmComposer(PackedDib dib)
{
    g_composer.pictures.push_back(std::make_shared<const PackedDib>(std::move(dib)));
    ++g_composer.generation;
    composer_changed();
    if ((g_composer.flags & composer_flag_show_on_add) && g_composer_show)
        g_composer_show(1);
    return 0;
}

int32_t etDcmShowFilmComposer(int32_t show)
{
    if (g_composer_show)
        g_composer_show(show);
    return 0;
}
