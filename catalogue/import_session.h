#pragma once
// The state of the imports the main window runs: one at a time, the
// "Cancel Loading" request, a window close waiting for the import to end, the
// DICOMDIR walk that holds the data-set component while it serves events, the
// files a folder search found and the progress shown. The main window holds
// one session; its import handlers ask it and do the widget work.
#include "records/dicom_var.h"

#include <QStringList>

#include <cstdint>
#include <functional>

namespace zv {

class ThumbnailWriter;

struct ImportProgress {
    int minimum = 0;
    int maximum = 0;
    int value = 0;
    bool operator==(const ImportProgress&) const = default;
};

class ImportSession {
public:
    // One import at a time: false, and nothing changes, while one runs (a
    // command served while the running import pumps events, a disc arrival).
    bool begin();
    // The import has ended. True when the window asked to close meanwhile;
    // the request is taken, so it is answered once.
    bool end();
    bool running() const { return running_; }

    // "Cancel Loading": the file loop and the DICOMDIR walk stop at their
    // next test. Each import clears it when it starts; it keeps its value
    // between imports.
    void cancel() { cancel_loading_ = true; }
    void clear_cancel() { cancel_loading_ = false; }
    bool cancelled() const { return cancel_loading_; }

    // The window is closing. While an import runs it is cancelled and the
    // close waits for its end (true); otherwise the window may close now.
    bool hold_close();

    // The DICOMDIR walk serves events while it holds the data-set component:
    // a second walk is refused, and nothing else may load into the component
    // meanwhile.
    bool begin_dicomdir_walk();
    void end_dicomdir_walk() { dicomdir_reading_ = false; }
    bool dicomdir_reading() const { return dicomdir_reading_; }

    // The progress the import shows, handed to on_progress, which repaints
    // the bar. A new range is told at once, and so is every value of a range
    // of up to kProgressSteps steps. Over a longer range a value is told once
    // the bar moves by a kProgressSteps'th of its length and the last one told
    // is kProgressIntervalMs old, and always when it reaches the end or goes
    // back: a quick import of many files does not repaint for every file.
    void set_progress(const ImportProgress& progress);
    void set_progress_value(int value);
    // Tells the value held when the one told last differs: a loop that ends
    // or is cancelled between two values told leaves the bar where it stopped.
    void show_progress();
    const ImportProgress& progress() const { return progress_; }
    std::function<void(const ImportProgress&)> on_progress;
    // Milliseconds on a steady clock; replaceable for tests.
    std::function<qint64()> clock_ms;

    // The paths a folder search found, in the order found; emptied when a
    // folder import starts and when it ends.
    QStringList found_files;
    // The folder import's thumbnail pool while it runs (null otherwise): a
    // cataloguing read hands its new series' thumbnail over instead of
    // writing it itself.
    ThumbnailWriter* thumbnail_writer = nullptr;

private:
    bool running_ = false;
    bool cancel_loading_ = false;
    bool close_after_ = false;
    bool dicomdir_reading_ = false;
    bool progress_due() const;
    void tell_progress();
    qint64 now_ms() const;

    ImportProgress progress_;
    ImportProgress told_;
    qint64 told_at_ms_ = 0;
};

// The steps of the progress bar below which every value is told, and the
// least time between two values told over a longer range.
constexpr int kProgressSteps = 100;
constexpr qint64 kProgressIntervalMs = 50;

// The progress of a folder loop over `files` files: from 0 to the last one.
ImportProgress folder_progress(int files);

// What the folder import does with a file, by its kind.
enum class FolderFileStep {
    read_data_set,     // DICOM: read and catalogued from its data set
    catalogue_clip,    // AVI, MPEG: catalogued as a picture without being opened
    try_picture,       // anything else: catalogued when it loads as a picture
};
FolderFileStep folder_file_step(uint8_t kind);

// A picture file as an anonymous catalogue entry of its own; `index` is the
// file's position in the folder ("1" for a single file).
dicom_var picture_entry(const QString& index);

}  // namespace zv
