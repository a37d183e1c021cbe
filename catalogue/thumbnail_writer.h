#pragma once
// Series thumbnails: frame 0 of a series' first image at 150 x 150 (the
// aspect ratio is not kept) as a 24-bit BMP. An import of many series makes
// them on a pool of worker threads while it goes on reading files; each job
// owns what it works on (a data set handed over, or a decoded frame), so
// nothing is shared with the user-interface thread but the queue itself.
//
// A thumbnail is written under a temporary name beside its file and renamed
// over it when complete: the strip never meets half a picture, and a job
// stopped half way leaves nothing behind.
#include "imaging/bitmap.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QWaitCondition>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zv {

class DicomDataSet;
class ImageDocument;

// Width and height of a series thumbnail, in pixels.
constexpr int kThumbnailSide = 150;

// Frame 0 of the data set's own image (the top-level Pixel Data), decoded at
// its own depth; null when there is none or it does not decode. The data set's
// bitmap is left empty.
BitmapPtr thumbnail_frame(DicomDataSet& data_set);

// Makes the thumbnail of frame in doc (a scratch document: its bitmap is
// replaced) and writes it to path through a temporary file beside it. stop,
// when given, is asked between the steps; when it says true the job ends
// without a file. True when the file is in place. Never throws: a thumbnail
// that cannot be made is skipped (the strip shows its placeholder).
bool write_thumbnail_file(ImageDocument& doc, BitmapPtr frame, const QString& path,
                          const std::function<bool()>& stop = {});

// The pool of an import. Jobs are queued from the user-interface thread only.
class ThumbnailWriter {
public:
    // threads <= 0: one fewer than the machine has cores (the reading goes
    // on meanwhile), at least one.
    explicit ThumbnailWriter(int threads = 0);
    // Stops the jobs still to run and waits for the running ones.
    ~ThumbnailWriter();
    ThumbnailWriter(const ThumbnailWriter&) = delete;
    ThumbnailWriter& operator=(const ThumbnailWriter&) = delete;

    // Worker threads of the pool.
    int threads() const { return pool_.maxThreadCount(); }

    // The thumbnail of the data set's image: the job takes the loaded data
    // set over and decodes frame 0 itself.
    void write(std::unique_ptr<DicomDataSet> data_set, const QString& path);
    // The thumbnail of a frame decoded already; the job only scales and writes.
    void write(BitmapPtr frame, const QString& path);

    // Thumbnails queued since the writer was made, and those finished
    // (written, failed or stopped).
    int queued() const { return queued_; }
    int finished() const { return finished_.load(); }
    // Jobs queued and not finished: what the import waits for.
    int backlog() const { return queued_ - finished_.load(); }
    // The file of the thumbnail queued last; empty before the first.
    const QString& last_path() const { return last_path_; }

    // Waits until every queued thumbnail is finished, calling pump about
    // every 10 ms meanwhile (events, progress). When pump returns false the
    // rest is cancelled and false is returned.
    bool wait(const std::function<bool()>& pump);
    // Waits, pumping the same way, until at most `most` jobs are left.
    bool wait_until_backlog(int most, const std::function<bool()>& pump);
    // Drops the jobs not yet started and stops the running ones at their next
    // step; returns when none runs. No partial file remains, and the writer
    // takes no more jobs.
    void cancel();
    bool stopping() const { return stop_.load(); }

    // The files written, in the order they were completed.
    QStringList written() const;

    // Jobs running now, in every writer of the process.
    static int jobs_running();
    // Called once a thumbnail is complete under its temporary name, before
    // it takes its place, with the writer of the job and the job's number
    // (from 1, in the order queued; null and 0 when it is written at once).
    // For tests, which hold jobs there; set it while no job runs.
    using BeforeRenameHook = std::function<void(const QString& path, const ThumbnailWriter* writer, uint64_t job)>;
    static void set_before_rename_hook(BeforeRenameHook hook);

private:
    void start(std::function<BitmapPtr()> frame, const QString& path);
    // A job done with its data set hands it back; the user-interface thread,
    // which read it, frees it when it next queues, waits or cancels.
    void give_back(std::shared_ptr<DicomDataSet> data_set);
    void free_spent();
    void run(const std::function<BitmapPtr()>& frame, const QString& path, uint64_t generation);

    QThreadPool pool_;
    std::atomic<bool> stop_{false};
    int queued_ = 0;  // user-interface thread only, as is last_path_
    QString last_path_;
    std::atomic<int> finished_{0};

    // Guards what follows: the newest job for each path, so that of two
    // series sharing a thumbnail file the one catalogued last wins, as it did
    // when they were written one after the other; the files written; and the
    // signal of a job finished.
    mutable QMutex mutex_;
    QWaitCondition one_finished_;
    // Held by a job from its last look at newest_ to its file in place.
    QMutex rename_mutex_;
    QHash<QString, uint64_t> newest_;
    uint64_t generation_ = 0;
    QStringList written_;
    // Data sets whose frames are decoded. A data set is freed on the thread
    // that allocated it: freed by a job, its thousands of small blocks would
    // each take the allocator's lock of the user-interface thread while that
    // thread reads the next files through the same allocator.
    std::vector<std::shared_ptr<DicomDataSet>> spent_;
};

}  // namespace zv
