#pragma once
// Film printing's own state on the main window: the direct print under way
// off the user-interface thread (one film at a time) and its progress bar on
// the Print page, and the closing window that stops it. The main window's
// film-print handlers build the job and hand it over here.
class QAction;
class QProgressBar;
class TForm1;

namespace zv {

class FilmPrintSession;

class FilmPrintController {
public:
    explicit FilmPrintController(TForm1& form) : f_(form) {}
    FilmPrintController(const FilmPrintController&) = delete;
    FilmPrintController& operator=(const FilmPrintController&) = delete;

    // A direct print runs (null when none).
    FilmPrintSession* session() const { return session_; }
    bool busy() const { return session_ != nullptr; }
    // The progress bar's item on the Print page; null before the first print.
    QAction* progress_item() const { return item_; }

    // Prints the job built on a worker thread: the bar shows and the action
    // waits until the printer is done; then the result is reported (a
    // failure with the printer and its cause), a printed film empties the
    // print queue, the job is deleted, its pictures freed, and the action is
    // back.
    void start();
    // The window closes: a print under way stops at once, and its end
    // reports nothing, as a box would keep the window from closing.
    void stop_for_close();

private:
    QProgressBar* progress_bar();

    TForm1& f_;
    FilmPrintSession* session_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QAction* item_ = nullptr;
    bool closing_ = false;
};

}  // namespace zv
