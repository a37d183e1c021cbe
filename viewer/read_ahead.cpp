// Reading ahead of a stepping viewport on worker threads.
#include "viewer/read_ahead.h"

#include "dicom/dicom_dataset.h"
#include "system/exception_log.h"

#include <QFile>
#include <QHash>
#include <QThread>
#include <QThreadPool>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

namespace zv {

namespace {

// Images read beyond the one shown, in the direction of the last step; the
// budget may allow fewer. Images just passed are kept, not read again: on a
// turn back the viewport reads one itself and the reading turns round.
constexpr int kAhead = 24;
constexpr int kKeptBehind = 2;
// What a data set costs beside its file's bytes and its decoded frame.
constexpr uint64_t kEntryOverhead = 16 * 1024;

// What tells one version of a file from another.
struct FileStamp {
    bool valid = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileStamp& o) const
    {
        return valid && o.valid && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

FileStamp stamp_of(const QString& path)
{
    FileStamp s;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return s;
    s.valid = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modified = st.st_mtim;
    s.changed = st.st_ctim;
    return s;
}

struct Entry {
    // Failed: the file did not read or decode; it is not read again while
    // it stays near, and the viewport's own load tells what is wrong.
    enum class State { Queued, Reading, Done, Failed };
    State state = State::Queued;
    QString path;
    std::unique_ptr<DicomDataSet> data;
    FileStamp stamp;
    uint64_t bytes = 0;     // held, once done
    uint64_t reserved = 0;  // the estimate counted while queued or reading
};

struct Slot {
    QString key;
    QStringList files;
    QHash<QString, int> positions;
    int index = -1;
    int step = 1;
    std::map<int, Entry> entries;  // by position in the series
    uint64_t held = 0;
    uint64_t reserved = 0;
    uint64_t entry_bytes = 0;  // the last entry read: the estimate for the next
    uint64_t generation = 0;   // a read started for an earlier series is thrown away
};

using Discarded = std::vector<std::unique_ptr<DicomDataSet>>;

// Empties the slot; data sets go to `out`, to be freed outside the lock.
void clear_slot(Slot& s, Discarded& out)
{
    for (auto& [position, e] : s.entries)
        if (e.data)
            out.push_back(std::move(e.data));
    s.entries.clear();
    s.key.clear();
    s.files.clear();
    s.positions.clear();
    s.index = -1;
    s.step = 1;
    s.held = 0;
    s.reserved = 0;
    s.entry_bytes = 0;
    ++s.generation;
}

// Drops finished entries, farthest from the shown image first, until the
// slot fits its budget.
void fit_budget(Slot& s, uint64_t budget, Discarded& out)
{
    while (s.held > budget) {
        auto far = s.entries.end();
        int64_t distance = -1;
        for (auto it = s.entries.begin(); it != s.entries.end(); ++it) {
            if (it->second.state != Entry::State::Done)
                continue;
            const int64_t d = std::llabs(int64_t(it->first) - s.index);
            if (d > distance) {
                distance = d;
                far = it;
            }
        }
        if (far == s.entries.end())
            return;
        s.held -= far->second.bytes;
        out.push_back(std::move(far->second.data));
        s.entries.erase(far);
    }
}

}  // namespace

struct ReadAhead::Shared {
    mutable std::mutex m;
    mutable std::condition_variable cv;
    std::vector<Slot> slot_states;
    uint64_t budget = 0;
    uint64_t slot_budget = 0;
    bool enabled = true;
    bool closing = false;
    int pending = 0;  // reads queued or running
    int64_t taken = 0;
    int64_t reads = 0;
    QThreadPool pool;

    bool valid_slot(int slot) const { return slot >= 0 && slot < int(slot_states.size()); }
    void read(int slot, uint64_t generation, int position, const QString& path);
    void schedule(int slot, Discarded& out);
};

void ReadAhead::Shared::read(int slot, uint64_t generation, int position, const QString& path)
{
    {
        std::lock_guard lock(m);
        Slot& s = slot_states[size_t(slot)];
        auto it = s.entries.find(position);
        if (closing || s.generation != generation || it == s.entries.end() ||
            it->second.state != Entry::State::Queued) {
            --pending;
            cv.notify_all();
            return;
        }
        it->second.state = Entry::State::Reading;
    }

    // The same reading and decoding as the viewport's own load.
    const FileStamp before = stamp_of(path);
    auto data = std::make_unique<DicomDataSet>();
    bool ok = false;
    try {
        data->EnableMethodErrors = false;
        if (before.valid && data->LoadDS(path) == DicomStatus::Success) {
            data->MoveFirstElement();
            ok = data->FindFirstElement(kTagPixelData) == DicomStatus::Success &&
                 data->GetBitmapValue(0) == DicomStatus::Success && data->Bitmap();
        }
        // A file that changed while it was read is read by the viewport itself.
        ok = ok && stamp_of(path) == before;
    } catch (...) {
        zv::log_caught("read_ahead: read");
        ok = false;
    }
    const uint64_t bytes =
        ok ? uint64_t(before.size) + uint64_t(data->Bitmap()->data.size()) + kEntryOverhead : 0;

    Discarded discarded;
    {
        std::lock_guard lock(m);
        --pending;
        Slot& s = slot_states[size_t(slot)];
        auto it = s.entries.find(position);
        if (s.generation == generation && it != s.entries.end() && it->second.state == Entry::State::Reading) {
            s.reserved -= std::min(s.reserved, it->second.reserved);
            it->second.reserved = 0;
            if (!ok) {
                it->second.state = Entry::State::Failed;
            } else {
                it->second.state = Entry::State::Done;
                it->second.data = std::move(data);
                it->second.stamp = before;
                it->second.bytes = bytes;
                s.held += bytes;
                s.entry_bytes = bytes;
                ++reads;
                fit_budget(s, slot_budget, discarded);
            }
        }
        cv.notify_all();
    }
    // Freed outside the lock: whatever was not kept, and what the budget dropped.
    data.reset();
    discarded.clear();
}

ReadAhead::ReadAhead(int slot_count, uint64_t budget, int threads) : d_(std::make_unique<Shared>())
{
    d_->slot_states.resize(size_t(std::max(1, slot_count)));
    d_->budget = budget;
    d_->slot_budget = budget / d_->slot_states.size();
    if (threads <= 0)
        threads = std::clamp(QThread::idealThreadCount() - 2, 1, 4);
    d_->pool.setMaxThreadCount(threads);
}

ReadAhead::~ReadAhead()
{
    Discarded discarded;
    {
        std::lock_guard lock(d_->m);
        d_->closing = true;
        for (Slot& s : d_->slot_states)
            clear_slot(s, discarded);
    }
    d_->pool.clear();
    d_->pool.waitForDone();
}

uint64_t ReadAhead::default_budget()
{
    constexpr uint64_t mib = 1024 * 1024;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGESIZE);
    const uint64_t physical = pages > 0 && page_size > 0 ? uint64_t(pages) * uint64_t(page_size) : 1024 * mib;
    return std::clamp<uint64_t>(physical / 16, 64 * mib, 1024 * mib);
}

void ReadAhead::set_enabled(bool on)
{
    Discarded discarded;
    std::lock_guard lock(d_->m);
    d_->enabled = on;
    if (!on)
        for (Slot& s : d_->slot_states)
            clear_slot(s, discarded);
}

bool ReadAhead::enabled() const
{
    std::lock_guard lock(d_->m);
    return d_->enabled;
}

void ReadAhead::follow(int slot, const QString& key, const std::function<QStringList()>& files, int index, int step)
{
    if (!d_->valid_slot(slot) || key.isEmpty())
        return;
    bool fresh = false;
    {
        std::lock_guard lock(d_->m);
        if (!d_->enabled)
            return;
        fresh = d_->slot_states[size_t(slot)].key != key;
    }
    // The file list is built outside the lock: the workers need not wait for it.
    QStringList list;
    if (fresh && files)
        list = files();

    Discarded discarded;
    std::lock_guard lock(d_->m);
    Slot& s = d_->slot_states[size_t(slot)];
    if (s.key != key) {
        clear_slot(s, discarded);
        if (list.isEmpty())
            return;
        s.key = key;
        s.files = list;
        s.positions.reserve(list.size());
        for (int i = int(list.size()) - 1; i >= 0; --i)
            s.positions.insert(list[i], i);
    }
    // The direction is the last move's; a first image, or one shown again, keeps it.
    int direction = s.step < 0 ? -1 : 1;
    if (s.index >= 0 && index != s.index)
        direction = index < s.index ? -1 : 1;
    s.step = direction * std::max(1, std::abs(step));
    s.index = index;
    d_->schedule(slot, discarded);
}

// With the lock held: forgets what is no longer wanted and queues the reads
// of what is wanted and fits the budget, nearest first.
void ReadAhead::Shared::schedule(int slot, Discarded& discarded)
{
    Slot& s = slot_states[size_t(slot)];
    const int count = int(s.files.size());
    std::vector<int> wanted;
    for (int k = 1; k <= kAhead; ++k) {
        const int64_t p = int64_t(s.index) + int64_t(s.step) * k;
        if (p >= 0 && p < count)
            wanted.push_back(int(p));
    }
    const auto kept_behind = [&](int p) {
        for (int k = 1; k <= kKeptBehind; ++k)
            if (int64_t(p) == int64_t(s.index) - int64_t(s.step) * k)
                return true;
        return false;
    };

    // What lies outside goes: queued reads are given up, finished ones
    // freed. A running read finishes and is dropped by the budget.
    for (auto it = s.entries.begin(); it != s.entries.end();) {
        const bool keep = it->second.state == Entry::State::Reading ||
                          (it->second.state == Entry::State::Done && kept_behind(it->first)) ||
                          std::find(wanted.begin(), wanted.end(), it->first) != wanted.end();
        if (keep) {
            ++it;
            continue;
        }
        if (it->second.state == Entry::State::Queued)
            s.reserved -= std::min(s.reserved, it->second.reserved);
        else
            s.held -= std::min(s.held, it->second.bytes);
        if (it->second.data)
            discarded.push_back(std::move(it->second.data));
        it = s.entries.erase(it);
    }

    for (int p : wanted) {
        if (s.entries.count(p))
            continue;
        const QString path = s.files[p];
        uint64_t estimate = s.entry_bytes;
        if (estimate == 0) {
            // Nothing read yet: the file, and a decoded frame of about its size.
            const FileStamp stamp = stamp_of(path);
            estimate = uint64_t(stamp.valid ? stamp.size : 0) * 2 + kEntryOverhead;
        }
        if (s.held + s.reserved + estimate > slot_budget)
            break;
        Entry e;
        e.path = path;
        e.reserved = estimate;
        s.entries.emplace(p, std::move(e));
        s.reserved += estimate;
        ++pending;
        const uint64_t generation = s.generation;
        pool.start([this, slot, generation, p, path] { read(slot, generation, p, path); });
    }
}

std::unique_ptr<DicomDataSet> ReadAhead::take(int slot, const QString& path)
{
    if (!d_->valid_slot(slot))
        return nullptr;
    std::unique_ptr<DicomDataSet> data;
    FileStamp stamp;
    Discarded discarded;
    {
        std::unique_lock lock(d_->m);
        Slot& s = d_->slot_states[size_t(slot)];
        if (s.key.isEmpty())
            return nullptr;
        const auto position = s.positions.constFind(path);
        if (position == s.positions.cend()) {
            // The viewport left the series.
            clear_slot(s, discarded);
            return nullptr;
        }
        const int p = position.value();
        const uint64_t generation = s.generation;
        auto it = s.entries.find(p);
        if (it != s.entries.end() && it->second.state == Entry::State::Reading) {
            // Begun already: sooner done than read again.
            d_->cv.wait(lock, [&] {
                it = s.entries.find(p);
                return s.generation != generation || it == s.entries.end() ||
                       it->second.state != Entry::State::Reading;
            });
            if (s.generation != generation)
                return nullptr;
        }
        if (it == s.entries.end())
            return nullptr;
        if (it->second.state != Entry::State::Done) {
            // Not begun (the viewport reads it at once instead), or failed.
            s.reserved -= std::min(s.reserved, it->second.reserved);
            s.entries.erase(it);
            return nullptr;
        }
        data = std::move(it->second.data);
        stamp = it->second.stamp;
        s.held -= std::min(s.held, it->second.bytes);
        s.entries.erase(it);
    }
    if (!(stamp_of(path) == stamp))
        return nullptr;  // changed on disc since: the viewport reads it again
    std::lock_guard lock(d_->m);
    ++d_->taken;
    return data;
}

void ReadAhead::drop(int slot)
{
    if (!d_->valid_slot(slot))
        return;
    Discarded discarded;
    std::lock_guard lock(d_->m);
    clear_slot(d_->slot_states[size_t(slot)], discarded);
}

QString ReadAhead::key(int slot) const
{
    if (!d_->valid_slot(slot))
        return {};
    std::lock_guard lock(d_->m);
    return d_->slot_states[size_t(slot)].key;
}

bool ReadAhead::holds(int slot, const QString& path) const
{
    if (!d_->valid_slot(slot))
        return false;
    std::lock_guard lock(d_->m);
    const Slot& s = d_->slot_states[size_t(slot)];
    const auto position = s.positions.constFind(path);
    if (position == s.positions.cend())
        return false;
    const auto it = s.entries.find(position.value());
    return it != s.entries.end() && it->second.state == Entry::State::Done;
}

uint64_t ReadAhead::held_bytes() const
{
    std::lock_guard lock(d_->m);
    uint64_t total = 0;
    for (const Slot& s : d_->slot_states)
        total += s.held;
    return total;
}

uint64_t ReadAhead::held_bytes(int slot) const
{
    if (!d_->valid_slot(slot))
        return 0;
    std::lock_guard lock(d_->m);
    return d_->slot_states[size_t(slot)].held;
}

uint64_t ReadAhead::slot_budget() const
{
    return d_->slot_budget;
}

void ReadAhead::wait_idle() const
{
    std::unique_lock lock(d_->m);
    d_->cv.wait(lock, [this] { return d_->pending == 0; });
}

int64_t ReadAhead::taken() const
{
    std::lock_guard lock(d_->m);
    return d_->taken;
}

int64_t ReadAhead::reads() const
{
    std::lock_guard lock(d_->m);
    return d_->reads;
}

}  // namespace zv
