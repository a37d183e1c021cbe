#pragma once
// The settings dialog: customer texts and fonts, drawing and printing
// options, the DICOM network fields and the window/level presets. Check
// boxes, the measure unit, the line width, fonts and colours take effect at
// once; the text fields and the preset list are copied back when the dialog
// closes, however it is closed.
#include "app/global.h"
#include "app/preset_editor.h"
#include "app/settings_copy_back.h"

#include <QDialog>
#include <QFont>
#include <cstdint>
#include <optional>

class QCheckBox;
class QComboBox;
class QFontDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QTableWidget;
class QToolButton;
class TForm1;

namespace zv {

// A font dialog that also chooses the text colour from the 16 basic colours,
// as the desktop's own font dialog does. Qt's font dialog is embedded as a
// widget beside the colour list.
class FontColourDialog : public QDialog {
    Q_OBJECT
public:
    explicit FontColourDialog(QWidget* parent = nullptr);

    QFont font() const;
    void set_font(const QFont& font);
    // 0x00BBGGRR. A colour outside the list shows as a "Custom" item.
    int32_t colour() const;
    void set_colour(int32_t colour);

    QFontDialog* font_picker() const { return font_picker_; }
    QComboBox* colour_list() const { return colour_list_; }

private:
    QFontDialog* font_picker_ = nullptr;
    QComboBox* colour_list_ = nullptr;
};

// Runs the main window's one colour dialog (made on first use), opened at the
// colour in use (start): a choice starts from what it changes, not from
// whatever colour was chosen last for something else. The chosen colour,
// nothing when cancelled.
std::optional<int32_t> pick_colour(TForm1& main_window, int32_t start);

}  // namespace zv

class Tsettings_form : public QDialog {
    Q_OBJECT
public:
    // main_window gives the drawing objects, the repaint and the shared colour dialog.
    explicit Tsettings_form(TForm1& main_window, QWidget* parent = nullptr);

    // ---- Handlers -----------------------------------------------------------
    void FormShow();
    // Copies the fields back; false (the message shown, the dialog to stay
    // open) when a port is no whole number.
    bool FormClose();
    void BitBtn1Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton8Click();
    void SpeedButton9Click();
    void TrackBar_LineWidthChange();
    void comboMeasureUnitChange();
    void CheckBox1Click();
    void CheckBox3Click();
    void CheckBox4Click();
    void CheckBox5Click();
    void CheckBox8Click();
    void dravimox_footer_view_chxClick();
    void WW_WL_ListviewSelectItem();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void SpeedButton7Click();

    // ---- Components ---------------------------------------------------------
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QWidget* TabSheet3 = nullptr;
    QPushButton* BitBtn1 = nullptr;

    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QLabel* Panel1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QToolButton* SpeedButton8 = nullptr;
    QToolButton* SpeedButton9 = nullptr;
    QLabel* Label_LineWidth = nullptr;
    QSlider* TrackBar_LineWidth = nullptr;
    QLabel* Label18 = nullptr;
    QComboBox* comboMeasureUnit = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QCheckBox* CheckBox5 = nullptr;
    QCheckBox* CheckBox8 = nullptr;
    QCheckBox* dravimox_footer_view_chx = nullptr;

    QGroupBox* GroupBox2 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QLineEdit* Edit7 = nullptr;
    QLineEdit* Edit8 = nullptr;
    QLineEdit* Edit9 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLineEdit* Edit10 = nullptr;
    QLineEdit* Edit11 = nullptr;
    QLineEdit* Edit12 = nullptr;
    QLineEdit* Edit13 = nullptr;
    QCheckBox* color_printer_ckx = nullptr;
    QCheckBox* CheckBox3 = nullptr;

    QGroupBox* GroupBox4 = nullptr;
    QLineEdit* Edit14 = nullptr;
    QLineEdit* Edit15 = nullptr;
    QLineEdit* VrNumEdit1 = nullptr;
    QLineEdit* VrNumEdit2 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    QToolButton* SpeedButton7 = nullptr;
    QTableWidget* WW_WL_Listview = nullptr;

    // The one font dialog both font buttons share.
    zv::FontColourDialog* FontDialog1 = nullptr;

public slots:
    // Every way of closing (OK, Enter, Escape, the close box, accept and
    // reject) ends here and runs the copy-back first; a failed copy keeps the
    // dialog open.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The fields as the close would copy them back.
    zv::SettingsFields fields() const;
    void create_components();
    QWidget* create_settings_page();
    QWidget* create_dicom_page();
    QWidget* create_presets_page();
    bool finish(int result);
    void choose_font(_print_font& record);
    zv::PresetRow preset_fields() const;
    QVector<int> selected_preset_rows() const;
    void show_preset_row(int row);
    void show_all_preset_rows();
    void warn(const QString& text);

    TForm1& main_;
    zv::PresetEditor presets_;
    bool closed_ = false;
    bool shown_once_ = false;
};

// The dialog while it is open (made by the "Settings" action), else null.
extern Tsettings_form* settings_form;
