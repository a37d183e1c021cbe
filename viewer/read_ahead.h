#pragma once
// Reading ahead while a viewport steps through a series: the files the next
// steps will reach are read and their first frame decoded on worker threads,
// so that a step finds its data set ready instead of waiting on the disc.
//
// One slot a viewport. A slot follows one series: when its viewport moves to
// image i by steps of s, it reads images i + s, i + 2s ... (the other way
// after a step back), keeps the two it read just behind, drops what lies
// farther, and keeps within its share of a byte budget that is decided by the
// machine's memory, never by the series' length.
// Moving to another series, or loading a file that is none of the series',
// drops the slot.
//
// A data set is handed out only when the file is still the one that was
// read (same size, times and inode); it is then exactly what a read of the
// file gives, with frame 0 decoded as the viewport's load decodes it. Nothing
// here touches a widget: the workers only read files into their own data sets.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

namespace zv {

class DicomDataSet;

class ReadAhead {
public:
    // `budget`: bytes all slots may hold together (data sets and decoded
    // frames), shared out evenly; `threads`: workers (0: from the machine).
    explicit ReadAhead(int slot_count = 4, uint64_t budget = default_budget(), int threads = 0);
    // Cancels the reads not started and waits for the running ones.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // A sixteenth of the physical memory, at least 64 MiB and at most 1 GiB.
    static uint64_t default_budget();

    // Off: every slot is dropped and nothing is read ahead until it is on again.
    void set_enabled(bool on);
    bool enabled() const;

    // The viewport of `slot` shows image `index` of the series `key` and
    // moves by steps of `step` images, in the direction of its last move
    // (forward at first). `files` gives the series' files in order; it is
    // asked only when the slot starts following this series.
    void follow(int slot, const QString& key, const std::function<QStringList()>& files, int index, int step);
    // The data set of `path` with frame 0 decoded, when the slot holds it and
    // the file is unchanged; a read of it that is running is waited for, one
    // still queued is given up. Null otherwise. A path that is none of the
    // slot's series drops the slot.
    std::unique_ptr<DicomDataSet> take(int slot, const QString& path);
    // Forgets the slot's series and everything read for it.
    void drop(int slot);
    // The series key the slot follows; empty when none.
    QString key(int slot) const;

    // The slot holds `path` read and decoded.
    bool holds(int slot, const QString& path) const;
    // Bytes held by all slots, by one, and what one slot may hold.
    uint64_t held_bytes() const;
    uint64_t held_bytes(int slot) const;
    uint64_t slot_budget() const;
    // Waits until no read is queued or running (for tests and benchmarks).
    void wait_idle() const;
    // Data sets handed out, and reads finished by the workers.
    int64_t taken() const;
    int64_t reads() const;

private:
    struct Shared;
    std::unique_ptr<Shared> d_;
};

}  // namespace zv
