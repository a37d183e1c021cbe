#include "catalogue/thumbnail_writer.h"

#include "catalogue/strip_pictures.h"
#include "dicom/dicom_dataset.h"
#include "imaging/bitmap_io.h"
#include "imaging/image_document.h"
#include "imaging/image_error.h"
#include "system/exception_log.h"
#include "system/temp_files.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutexLocker>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace zv {

namespace {

// Image format code and depth of the file: a 24-bit Windows BMP.
constexpr int kBmpFormat = 6;
constexpr int kBmpBits = 24;
// How long a wait blocks between two pumps of the caller's events.
constexpr int kPumpIntervalMs = 10;

std::atomic<int> running_jobs{0};
std::atomic<uint64_t> temporary_names{0};

// Creating and renaming files in one folder take the folder's lock in the
// kernel, where the jobs of a pool that wait for it spin: one job at a time
// creates or renames a thumbnail file, the others wait here asleep.
QMutex& folder_mutex()
{
    static QMutex m;
    return m;
}

QMutex& hook_mutex()
{
    static QMutex m;
    return m;
}
ThumbnailWriter::BeforeRenameHook& before_rename_hook()
{
    static ThumbnailWriter::BeforeRenameHook hook;
    return hook;
}

// A name beside the thumbnail that no other job, nor another run sharing the
// folder, uses at the same time. It does not end in ".bmp", so no mask that
// tidies the folder takes it for a picture.
QString temporary_name(const QString& path)
{
    return path + QStringLiteral(".%1-%2.part")
                      .arg(QCoreApplication::applicationPid())
                      .arg(temporary_names.fetch_add(1) + 1);
}

// Moves the complete file to the thumbnail's name. An older thumbnail there
// is removed first: a rename over an existing file makes the file system send
// the new file's data to disc at once (so that a crash cannot leave an empty
// file where the old one was), which stalls every other job's rename behind
// it and buys nothing for a thumbnail that is made again when it is missing.
// Between the two steps the thumbnail is missing; nothing shows thumbnails
// while they are being written.
bool replace_file(const QString& from, const QString& to)
{
    const QMutexLocker lock(&folder_mutex());
    // Only a file goes: a folder in the way stays, and the rename says why it fails.
    QFile::remove(to);
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                            ec);
    if (ec)
        qWarning("series thumbnail %s: %s", qUtf8Printable(to), ec.message().c_str());
    return !ec;
}

// Puts the complete file in place and keeps its strip picture, so that the
// strip need not read the file back.
bool place_thumbnail(const QString& part, const QString& path, const QImage& strip)
{
    if (!replace_file(part, path))
        return false;
    remember_strip_picture(path, strip);
    return true;
}

struct RunningJob {
    RunningJob() { running_jobs.fetch_add(1); }
    ~RunningJob() { running_jobs.fetch_sub(1); }
};

}  // namespace

BitmapPtr thumbnail_frame(DicomDataSet& ds)
{
    try {
        ds.EnableMethodErrors = false;
        // The search passes over Pixel Data nested in items (icons): it finds
        // the data set's own image.
        if (ds.MoveFirstElement() != DicomStatus::Success || ds.FindFirstElement(kTagPixelData) != DicomStatus::Success ||
            ds.GetBitmapValue(0) != DicomStatus::Success)
            return nullptr;
        BitmapPtr frame = ds.Bitmap();
        ds.SetBitmap(nullptr);
        return frame;
    } catch (...) {
        log_caught("thumbnail_writer: thumbnail_frame");
    }
    return nullptr;
}

namespace {

// The steps of a thumbnail: the frame into the scratch document, 150 x 150,
// a 24-bit BMP under a temporary name, then place() puts the complete file
// where it belongs, with the strip picture of what it holds. stop is asked
// between the steps.
using PlaceThumbnail = std::function<bool(const QString& part, const QImage& strip)>;
bool make_thumbnail(ImageDocument& doc, BitmapPtr frame, const QString& path, const ThumbnailWriter* writer,
                    uint64_t job, const std::function<bool()>& stop, const PlaceThumbnail& place)
{
    const auto stopped = [&stop] { return stop && stop(); };
    if (!frame || stopped())
        return false;
    const QString part = temporary_name(path);
    bool in_place = false;
    QImage picture;  // what the file holds
    const auto save = [&] {
        picture = doc.Picture(kBmpBits);
        if (picture.isNull())
            return false;
        const QMutexLocker lock(&folder_mutex());
        return save_picture_file(picture, part, kBmpFormat, 0, nullptr, PictureWrite::Scratch) == kSuccess;
    };
    try {
        doc.SetBitmap(std::move(frame));
        if (doc.Size(kThumbnailSide, kThumbnailSide, 0) == 1 && !stopped() && save()) {
            const QImage strip = strip_picture_of_written(picture);
            ThumbnailWriter::BeforeRenameHook hook;
            {
                const QMutexLocker lock(&hook_mutex());
                hook = before_rename_hook();
            }
            if (hook)
                hook(path, writer, job);
            in_place = place(part, strip);
        }
    } catch (...) {
        log_caught("thumbnail_writer: make_thumbnail");
    }
    // The scratch document does not keep the picture; a stopped or failed
    // thumbnail leaves no file.
    doc.SetBitmap(nullptr);
    if (!in_place)
        QFile::remove(part);
    return in_place;
}

}  // namespace

bool write_thumbnail_file(ImageDocument& doc, BitmapPtr frame, const QString& path, const std::function<bool()>& stop)
{
    return make_thumbnail(doc, std::move(frame), path, nullptr, 0, stop, [&](const QString& part, const QImage& strip) {
        return !(stop && stop()) && place_thumbnail(part, path, strip);
    });
}

ThumbnailWriter::ThumbnailWriter(int threads)
{
    pool_.setMaxThreadCount(threads > 0 ? threads : std::max(1, QThreadPool::globalInstance()->maxThreadCount() - 1));
}

ThumbnailWriter::~ThumbnailWriter()
{
    cancel();
}

void ThumbnailWriter::write(std::unique_ptr<DicomDataSet> data_set, const QString& path)
{
    if (!data_set)
        return;
    // std::function needs a copyable callable: the data set travels in a
    // shared pointer that only the job holds.
    std::shared_ptr<DicomDataSet> owned(std::move(data_set));
    start([this, owned]() mutable {
        BitmapPtr frame = thumbnail_frame(*owned);
        give_back(std::move(owned));  // no longer held while the job scales
        return frame;
    },
          path);
}

void ThumbnailWriter::write(BitmapPtr frame, const QString& path)
{
    start([frame]() { return frame; }, path);
}

void ThumbnailWriter::give_back(std::shared_ptr<DicomDataSet> data_set)
{
    const QMutexLocker lock(&mutex_);
    spent_.push_back(std::move(data_set));
}

void ThumbnailWriter::free_spent()
{
    std::vector<std::shared_ptr<DicomDataSet>> spent;
    {
        const QMutexLocker lock(&mutex_);
        spent.swap(spent_);
    }
    // Freed here, on this thread, once the queue's lock is released.
}

void ThumbnailWriter::start(std::function<BitmapPtr()> frame, const QString& path)
{
    free_spent();
    // Once cancelled the writer takes nothing more.
    if (stop_.load())
        return;
    uint64_t generation = 0;
    {
        const QMutexLocker lock(&mutex_);
        generation = ++generation_;
        newest_.insert(path, generation);
    }
    pool_.start([this, frame = std::move(frame), path, generation]() mutable {
        run(frame, path, generation);
        frame = nullptr;  // what the job held goes before it counts as finished
        const QMutexLocker lock(&mutex_);
        finished_.fetch_add(1);
        one_finished_.wakeAll();
    });
    // Counted once it is in the pool: a job that could not be queued is not
    // waited for.
    ++queued_;
    last_path_ = path;
}

void ThumbnailWriter::run(const std::function<BitmapPtr()>& frame, const QString& path, uint64_t generation)
{
    const RunningJob running;
    // A series catalogued later that shares this file has the last word.
    const auto superseded = [this, &path, generation] {
        if (stop_.load())
            return true;
        const QMutexLocker lock(&mutex_);
        return newest_.value(path) != generation;
    };
    try {
        if (superseded())
            return;
        ImageDocument doc;
        // The last check and the rename are one step for the jobs, so an older
        // job of the same file cannot land after a newer one. The queue's own
        // lock is not held meanwhile: replacing a file can take a while, and
        // the reading must not wait for it to queue the next job.
        const auto place = [&](const QString& part, const QImage& strip) {
            const QMutexLocker renaming(&rename_mutex_);
            if (superseded() || !place_thumbnail(part, path, strip))
                return false;
            const QMutexLocker lock(&mutex_);
            written_.append(path);
            return true;
        };
        const bool in_place = make_thumbnail(doc, frame(), path, this, generation, superseded, place);
        if (in_place)
            remember_temp_file(path);
    } catch (...) {
        log_caught("thumbnail_writer: job");
    }
}

bool ThumbnailWriter::wait_until_backlog(int most, const std::function<bool()>& pump)
{
    while (backlog() > most) {
        free_spent();
        if (pump && !pump()) {
            cancel();
            return false;
        }
        const QMutexLocker lock(&mutex_);
        if (backlog() > most)
            one_finished_.wait(&mutex_, kPumpIntervalMs);
    }
    free_spent();
    return true;
}

bool ThumbnailWriter::wait(const std::function<bool()>& pump)
{
    return wait_until_backlog(0, pump);
}

void ThumbnailWriter::cancel()
{
    stop_.store(true);
    // Jobs not started are dropped; clear() deletes them without running
    // them, so they are counted here.
    pool_.clear();
    pool_.waitForDone();
    finished_.store(queued_);
    free_spent();
}

QStringList ThumbnailWriter::written() const
{
    const QMutexLocker lock(&mutex_);
    return written_;
}

int ThumbnailWriter::jobs_running()
{
    return running_jobs.load();
}

void ThumbnailWriter::set_before_rename_hook(BeforeRenameHook hook)
{
    const QMutexLocker lock(&hook_mutex());
    before_rename_hook() = std::move(hook);
}

}  // namespace zv
