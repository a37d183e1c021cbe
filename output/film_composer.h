#pragma once
// The Film Composer: a modeless window that shows the pictures handed to the
// print library's composer laid out as the film will be (rows x columns from
// the loaded profile), offers the one configured printer and prints the film
// off the user-interface thread. After a successful print it empties itself.
#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <cstdint>
#include <memory>

class QComboBox;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;

namespace zv {

class FilmPrintSession;
class PackedDib;

class FilmComposer : public QDialog {
    Q_OBJECT
public:
    // The composer window of the print library, made on first use with the
    // given parent; it attaches itself to the library's composer hooks.
    static FilmComposer* attach(QWidget* parent);
    // The window made by attach, null before.
    static FilmComposer* instance();
    ~FilmComposer() override;

    // What the window shows.
    int rows() const { return rows_; }
    int cols() const { return cols_; }
    // Picture of cell (row, col), row by row from the top left; null when empty.
    QImage cell_picture(int row, int col) const;
    int picture_count() const;
    QString status_text() const;
    bool printing() const;

    QComboBox* printer_box = nullptr;
    QPushButton* print_button = nullptr;
    QPushButton* close_button = nullptr;

    // Prints the film on the chosen printer (the Print button).
    void print_film();

signals:
    // A print of this window ended with a print-library result.
    void printed(int result);

private:
    explicit FilmComposer(QWidget* parent);
    void refresh();
    void show_composer(int32_t show);
    void set_busy(bool busy);

    QGridLayout* grid_ = nullptr;
    QWidget* film_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    int rows_ = 1;
    int cols_ = 1;
    // A picture of the composer as read from its DIB, and as its cell shows it.
    struct ShownPicture {
        std::shared_ptr<const PackedDib> dib;
        QImage picture;
        QPixmap thumbnail;
    };
    static ShownPicture shown_picture(const std::shared_ptr<const PackedDib>& dib);

    QVector<ShownPicture> pictures_;
    QVector<QLabel*> cells_;
    QPointer<FilmPrintSession> session_;
};

}  // namespace zv
