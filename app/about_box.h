#pragma once
// The about box: a borderless, shaped window with the product name, the
// version texts, a short description and the maker's contact links. It closes
// as soon as another window becomes active.
#include "app/version_info.h"

#include <QBitmap>
#include <QDialog>
#include <QLabel>
#include <QUrl>
#include <optional>

class QPlainTextEdit;
class QToolButton;

// A link label: navy and underlined; a click opens its address, and its
// pop-up menu copies the address to the clipboard.
class TRaylightURLLabel : public QLabel {
    Q_OBJECT
public:
    TRaylightURLLabel(const QString& caption, const QUrl& url, QWidget* parent = nullptr);

    QUrl URL() const { return url_; }
    // Opens the address through the dialog seam.
    void open_link();
    // "Copy Link Location".
    void copy_link_location();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QUrl url_;
};

namespace zv {
// The window's outline: white where the window is, nothing elsewhere.
QBitmap about_box_mask(QSize size);
}  // namespace zv

class Tabout_korvantex_form : public QDialog {
    Q_OBJECT
public:
    // block: the version block to show; the program's own unless a caller
    // gives another (std::nullopt: the program has none).
    explicit Tabout_korvantex_form(QWidget* parent = nullptr,
                                   const std::optional<zv::VersionBlock>& block = zv::program_version_block());

    void FormCreate(const std::optional<zv::VersionBlock>& block);
    void FormShow();
    void SpeedButton1Click();
    void FormDeactivate();

    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* software_version1 = nullptr;
    QLabel* Label8 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label1 = nullptr;
    TRaylightURLLabel* RaylightURLLabel4 = nullptr;
    TRaylightURLLabel* RaylightURLLabel1 = nullptr;
    TRaylightURLLabel* RaylightURLLabel3 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    TCEVersionInfo CEVersionInfo1;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool shown_once_ = false;
};
