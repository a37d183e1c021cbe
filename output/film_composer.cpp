/*
 * The Film Composer window, a single instance held in g_window, mirrors the print library's
 * composer state and prints it. The constructor builds the film grid, the printer row, the
 * progress bar and the result line, then registers show_composer and refresh as the library's
 * composer hooks; the destructor unregisters them. refresh rebuilds the cells and the printer list
 * from film_composer_state(). print_film turns the chosen printer into a job, runs it in a
 * FilmPrintSession, and on completion reports the result, deletes the job and may empty the
 * composer.
 */
#include "output/film_composer.h"

#include "imaging/packed_dib.h"
#include "output/film_print_job.h"
#include "output/print_library.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace zv {

namespace {

// A QPointer becomes null once the window is destroyed, so a later attach makes a new one.
QPointer<FilmComposer> g_window;

// One cell of the preview, in the proportions of a portrait 14 x 17 inch film.
constexpr int kCellWidth = 140;
constexpr int kCellHeight = 170;
// Lines of text the result line has room for.
constexpr int kStatusLines = 3;

}  // namespace

// The parent is used only by the call that creates the window; later calls return the existing
// window whatever parent they pass.
FilmComposer* FilmComposer::attach(QWidget* parent)
{
    if (!g_window)
        g_window = new FilmComposer(parent);
    return g_window;
}

FilmComposer* FilmComposer::instance()
{
    return g_window;
}

FilmComposer::FilmComposer(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FilmComposer"));
    setWindowTitle(QStringLiteral("Film Composer"));
    setModal(false);

    auto* top = new QVBoxLayout(this);
    film_ = new QWidget(this);
    film_->setObjectName(QStringLiteral("film"));
    film_->setAutoFillBackground(true);
    QPalette pal = film_->palette();
    pal.setColor(QPalette::Window, Qt::black);
    film_->setPalette(pal);
    grid_ = new QGridLayout(film_);
    grid_->setSpacing(4);
    top->addWidget(film_, 1);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Printer"), this));
    printer_box = new QComboBox(this);
    printer_box->setObjectName(QStringLiteral("printer_box"));
    row->addWidget(printer_box, 1);
    print_button = new QPushButton(QStringLiteral("Print"), this);
    print_button->setObjectName(QStringLiteral("print_button"));
    row->addWidget(print_button);
    close_button = new QPushButton(QStringLiteral("Close"), this);
    row->addWidget(close_button);
    top->addLayout(row);

    // The progress bar and the result line have their room from the first
    // showing on, so the window need not grow to show them: a window that
    // cannot grow would hide them below its edge.
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setTextVisible(false);
    QSizePolicy keep_room = progress_->sizePolicy();
    keep_room.setRetainSizeWhenHidden(true);
    progress_->setSizePolicy(keep_room);
    progress_->hide();
    top->addWidget(progress_);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    // A failed print's line names the printer and the cause: it wraps within
    // the window's width, in room kept for it from the start.
    status_->setWordWrap(true);
    status_->setMinimumHeight(kStatusLines * status_->fontMetrics().lineSpacing());
    top->addWidget(status_);

    connect(print_button, &QPushButton::clicked, this, &FilmComposer::print_film);
    connect(close_button, &QPushButton::clicked, this, &QDialog::hide);

    // From here on the library calls into this window; the destructor clears both hooks so that it
    // never calls a deleted one.
    set_film_composer_window([this](int32_t show) { show_composer(show); }, [this] { refresh(); });
    refresh();
}

FilmComposer::~FilmComposer()
{
    set_film_composer_window({}, {});
}

// A show of 0 only refreshes the contents and neither shows nor hides the window.
void FilmComposer::show_composer(int32_t show)
{
    refresh();
    if (show == 0)
        return;
    this->show();
    raise();
    activateWindow();
}

// Each picture is decoded and scaled only once, to fit two pixels inside its cell (at most 138 x
// 168), leaving room for the cell's 1-pixel border. A null or unreadable DIB gives a null
// thumbnail, and its cell is cleared.
FilmComposer::ShownPicture FilmComposer::shown_picture(const std::shared_ptr<const PackedDib>& dib)
{
    ShownPicture shown{dib, dib ? read_packed_dib(*dib) : QImage(), QPixmap()};
    if (!shown.picture.isNull())
        shown.thumbnail = QPixmap::fromImage(
            shown.picture.scaled(kCellWidth - 2, kCellHeight - 2, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return shown;
}

void FilmComposer::refresh()
{
    const FilmComposerState& s = film_composer_state();
    // A profile with zero or negative rows or columns is laid out as 1.
    const int rows = std::max(1, s.profile.rows);
    const int cols = std::max(1, s.profile.cols);

    // Every change of the composer comes here, one per added picture too. The
    // pictures are shared and never change, so a picture already shown is
    // neither read nor scaled again.
    QVector<ShownPicture> pictures;
    pictures.reserve(qsizetype(s.pictures.size()));
    for (const auto& dib : s.pictures) {
        const auto known = std::find_if(pictures_.cbegin(), pictures_.cend(),
                                        [&dib](const ShownPicture& p) { return p.dib == dib; });
        pictures.push_back(known != pictures_.cend() ? *known : shown_picture(dib));
    }

    // More pictures than cells: the extra ones are shown in further rows, so
    // the user sees the print will refuse them.
    const int cells = std::max(rows * cols, int(pictures.size()));
    // Cells are deleted and recreated only when the layout changes; otherwise only cells whose DIB
    // pointer changed are redrawn.
    const bool new_cells = rows != rows_ || cols != cols_ || cells != cells_.size();
    if (new_cells) {
        for (QLabel* c : cells_)
            delete c;
        cells_.clear();
        for (int i = 0; i < cells; ++i) {
            auto* cell = new QLabel(film_);
            cell->setFixedSize(kCellWidth, kCellHeight);
            cell->setAlignment(Qt::AlignCenter);
            cell->setStyleSheet(QStringLiteral("background: #202020; border: 1px solid #505050;"));
            grid_->addWidget(cell, i / cols, i % cols);
            cells_.push_back(cell);
        }
    }
    for (int i = 0; i < cells; ++i) {
        const std::shared_ptr<const PackedDib> was = i < pictures_.size() ? pictures_[i].dib : nullptr;
        const std::shared_ptr<const PackedDib> now = i < pictures.size() ? pictures[i].dib : nullptr;
        if (!new_cells && was == now)
            continue;
        if (i < pictures.size() && !pictures[i].thumbnail.isNull())
            cells_[i]->setPixmap(pictures[i].thumbnail);
        else
            cells_[i]->clear();
    }
    rows_ = rows;
    cols_ = cols;
    pictures_ = std::move(pictures);

    // The list is rebuilt on every refresh, so the selection is kept by text and restored only
    // when the same entry is still offered.
    const QString current = printer_box->currentText();
    printer_box->clear();
    for (const QString& item : s.printers) {
        ComposerPrinter p;
        if (parse_composer_printer(item, p))
            printer_box->addItem(QStringLiteral("%1 (%2 at %3:%4)").arg(p.name, p.called_aet, p.host).arg(p.port));
    }
    const int again = printer_box->findText(current);
    if (again >= 0)
        printer_box->setCurrentIndex(again);
    // This keeps the Print button disabled during a refresh that arrives while a print is running.
    set_busy(printing());
}

void FilmComposer::set_busy(bool busy)
{
    // Print is offered only when the window is idle, has at least one picture and has a printer.
    print_button->setEnabled(!busy && !pictures_.isEmpty() && printer_box->count() > 0);
    progress_->setVisible(busy);
}

QImage FilmComposer::cell_picture(int row, int col) const
{
    const int i = row * cols_ + col;
    return i >= 0 && i < pictures_.size() ? pictures_[i].picture : QImage();
}

int FilmComposer::picture_count() const
{
    return int(pictures_.size());
}

QString FilmComposer::status_text() const
{
    return status_->text();
}

bool FilmComposer::printing() const
{
    // session_ is a QPointer and becomes null once the finished handler's deleteLater has run, so
    // printing() reads false again after that.
    return session_ && session_->running();
}

void FilmComposer::print_film()
{
    if (printing() || pictures_.isEmpty())
        return;
    // A job of 0 means no job was created; this is reported as an association error, and no
    // session starts.
    const int32_t job = film_composer_create_job(printer_box->currentIndex());
    if (job == 0) {
        PrintFailure no_printer;
        no_printer.cause = QStringLiteral("no valid printer is set");
        status_->setText(film_print_message(print_result_association_error, no_printer).text);
        return;
    }
    // The composer's generation at the start of the print lets the clear below skip pictures that
    // changed while printing.
    const uint64_t generation = film_composer_state().generation;
    // The job is captured by value, so the session's print call uses this job even if another one
    // is made later.
    auto* session = new FilmPrintSession([job](EtPrintProgress p, void* u) { return etDcmPrjPrint(job, p, u); }, this);
    session_ = session;
    connect(session, &FilmPrintSession::progress, this, [this](int done, int total) {
        progress_->setRange(0, total);
        progress_->setValue(done);
    });
    // The job is deleted only after its failure details have been read into the message.
    connect(session, &FilmPrintSession::finished, this, [this, session, job, generation](int result) {
        status_->setText(film_print_message(result, print_job_failure(job)).text);
        etDcmPrjDelete(job);
        session->deleteLater();
        if (result == print_result_ok && (film_composer_state().flags & composer_flag_clear_after_print))
            film_composer_clear_if_unchanged(generation);
        set_busy(false);
        QApplication::beep();
        emit printed(result);
    });
    status_->setText(QStringLiteral("Printing ..."));
    // A range of 0 to 0 shows a busy bar until the session reports its first progress.
    progress_->setRange(0, 0);
    session->start();
    set_busy(true);
}

}  // namespace zv
