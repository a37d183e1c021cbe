/*
 * Builds the settings dialog with three tabs (general, DICOM and window/level presets) and the
 * font-and-colour picker it uses. FormShow runs on the first show and loads every control from the
 * program's globals. Many controls write their global back as soon as they change. The edit texts,
 * ports, printer kind and presets are copied back only through FormClose, when the dialog ends.
 * done() routes every way of closing through finish(), which keeps the dialog open while the
 * copy-back fails and closes it only once. The presets tab keeps its rows in a PresetEditor and
 * mirrors each add, edit and delete in the table.
 */
#include "app/settings_dialog.h"

#include "app/colour_text.h"
#include "app/dialog_widgets.h"
#include "app/tform1.h"
#include "imaging/tcolor.h"
#include "records/dicom_var.h"
#include "viewer/operation_codes.h"
#include "widgets/dialog_seam.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>
#include <limits>

// The program's settings dialog; null until one is created and stored here.
Tsettings_form* settings_form = nullptr;

namespace {

// The line width the track bar offers.
constexpr int kMinLineWidth = 1;
// The slider's range. FormShow clamps the stored width into it before showing it.
constexpr int kMaxLineWidth = 8;

// The preset list's columns: the modality is the row's caption, then its sub-items.
enum PresetColumn { kModalityColumn = 0, kNameColumn, kWidthColumn, kLevelColumn, kPresetColumns };

const QString kLogoFilter = QStringLiteral("Bitmaps (*.bmp)");
const QString kLogoExtension = QStringLiteral("bmp");
const QString kFolderCaption = QStringLiteral("Browse for Folder");

}  // namespace

namespace zv {

namespace {

// A 16 x 12 icon filled with the colour and outlined in grey. A 1-pixel rectangle covers one pixel
// more on the right and bottom, so the rectangle is shrunk by one to keep the outline inside the
// pixmap.
QIcon colour_swatch(int32_t colour)
{
    QPixmap swatch(16, 12);
    swatch.fill(tcolor_to_qcolor(colour));
    QPainter painter(&swatch);
    painter.setPen(Qt::gray);
    painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    return QIcon(swatch);
}

}  // namespace

FontColourDialog::FontColourDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FontDialog1"));
    setWindowTitle(QStringLiteral("Font"));
    // The font dialog is embedded as a plain child widget, with no buttons and never native. Its
    // picker then sits above the colour list in one window with a single OK/Cancel pair.
    font_picker_ = new QFontDialog(this);
    font_picker_->setObjectName(QStringLiteral("font_picker"));
    font_picker_->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    font_picker_->setWindowFlags(Qt::Widget);
    font_picker_->setSizeGripEnabled(false);

    colour_list_ = new QComboBox(this);
    colour_list_->setObjectName(QStringLiteral("colour_list"));
    // The list names the colours without the constants' "cl".
    for (const NamedColour& c : basic_named_colours())
        colour_list_->addItem(colour_swatch(c.value), QString::fromLatin1(c.name + 2), c.value);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* colour_row = new QHBoxLayout;
    auto* colour_label = new QLabel(QStringLiteral("&Color:"), this);
    colour_label->setBuddy(colour_list_);
    colour_row->addWidget(colour_label);
    colour_row->addWidget(colour_list_);
    colour_row->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(font_picker_);
    layout->addLayout(colour_row);
    layout->addWidget(buttons);
}

QFont FontColourDialog::font() const { return font_picker_->currentFont(); }

void FontColourDialog::set_font(const QFont& font) { font_picker_->setCurrentFont(font); }

int32_t FontColourDialog::colour() const { return colour_list_->currentData().toInt(); }

void FontColourDialog::set_colour(int32_t colour)
{
    // A custom item from an earlier colour goes first, so that the list only
    // ever offers the basic colours and the colour being edited.
    const int basic = int(basic_named_colours().size());
    // Only items after the basic ones can be custom, so this removes at most the one added by an
    // earlier call.
    while (colour_list_->count() > basic)
        colour_list_->removeItem(colour_list_->count() - 1);
    // findData compares the stored value, so a colour equal to a basic one selects that entry
    // instead of adding a Custom one.
    int index = colour_list_->findData(colour);
    if (index < 0) {
        colour_list_->addItem(colour_swatch(colour), QStringLiteral("Custom"), colour);
        index = colour_list_->count() - 1;
    }
    colour_list_->setCurrentIndex(index);
}

}  // namespace zv

// ==================================================================== the dialog

Tsettings_form::Tsettings_form(TForm1& main_window, QWidget* parent) : QDialog(parent), main_(main_window)
{
    setObjectName(QStringLiteral("settings_form"));
    setWindowTitle(QStringLiteral("Settings"));
    setSizeGripEnabled(false);
    create_components();
}

void Tsettings_form::create_components()
{
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    TabSheet1 = create_settings_page();
    TabSheet2 = create_dicom_page();
    TabSheet3 = create_presets_page();
    PageControl1->addTab(TabSheet1, QStringLiteral("Settings"));
    PageControl1->addTab(TabSheet2, QStringLiteral("DICOM"));
    PageControl1->addTab(TabSheet3, QStringLiteral("WW-WL Presets"));

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // As the default button, it is pressed by Enter anywhere in the dialog.
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    // One picker, created once, serves both font buttons through choose_font.
    FontDialog1 = new zv::FontColourDialog(this);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(bottom);
}

namespace {

// Sets the object name and returns the widget, so creating and naming fit one expression.
template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLineEdit* make_edit(QWidget* parent, const char* name) { return named(new QLineEdit(parent), name); }

QToolButton* make_button(QWidget* parent, const char* name, const QString& text, const QString& hint = QString())
{
    auto* button = named(new QToolButton(parent), name);
    button->setText(text);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

QCheckBox* make_check(QWidget* parent, const char* name, const QString& text)
{
    return named(new QCheckBox(text, parent), name);
}

// The four fields of a host (AET, host name, IP address, TCP port), named as
// the settings dialog's edits are; the group's form layout is returned for
// what else the group holds.
QFormLayout* host_fields(QGroupBox* group, const std::array<QLineEdit**, 4>& edits,
                         const std::array<const char*, 4>& names)
{
    static const std::array<const char*, 4> labels = {"AET", "Host Name", "IP Address", "TCP Port"};
    auto* form = new QFormLayout(group);
    for (size_t i = 0; i < edits.size(); ++i) {
        *edits[i] = make_edit(group, names[i]);
        form->addRow(QString::fromLatin1(labels[i]), *edits[i]);
    }
    return form;
}

}  // namespace

QWidget* Tsettings_form::create_settings_page()
{
    auto* page = named(new QWidget(this), "TabSheet1");

    GroupBox1 = named(new QGroupBox(QStringLiteral("Customer ID"), page), "GroupBox1");
    Edit1 = make_edit(GroupBox1, "Edit1");
    Edit2 = make_edit(GroupBox1, "Edit2");
    Edit3 = make_edit(GroupBox1, "Edit3");
    Edit4 = make_edit(GroupBox1, "Edit4");
    SpeedButton1 = make_button(GroupBox1, "SpeedButton1", QStringLiteral("..."));
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    auto* logo_row = new QHBoxLayout;
    logo_row->addWidget(Edit4);
    logo_row->addWidget(SpeedButton1);
    auto* customer = new QFormLayout(GroupBox1);
    customer->addRow(QStringLiteral("Name"), Edit1);
    customer->addRow(QStringLiteral("Header"), Edit2);
    customer->addRow(QStringLiteral("Footer"), Edit3);
    customer->addRow(QStringLiteral("Logo"), logo_row);

    // A label used as a sample of the print title font. FormShow and choose_font set its font and
    // text colour, and its text is the customer name.
    Panel1 = named(new QLabel(page), "Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setMinimumHeight(48);
    Panel1->setAutoFillBackground(true);
    SpeedButton2 = make_button(page, "SpeedButton2", QStringLiteral("Print Title Font"), QStringLiteral("Title Font"));
    SpeedButton3 = make_button(page, "SpeedButton3", QStringLiteral("Annotation Font"));
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });

    Label5 = named(new QLabel(QStringLiteral("Patients Folder"), page), "Label5");
    Edit5 = make_edit(page, "Edit5");
    SpeedButton4 = make_button(page, "SpeedButton4", QStringLiteral("..."));
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });

    SpeedButton8 = make_button(page, "SpeedButton8", QStringLiteral("Annotation BackColor"));
    SpeedButton9 = make_button(page, "SpeedButton9", QStringLiteral("    Line Color"));
    connect(SpeedButton8, &QToolButton::clicked, this, [this] { SpeedButton8Click(); });
    connect(SpeedButton9, &QToolButton::clicked, this, [this] { SpeedButton9Click(); });

    Label_LineWidth = named(new QLabel(QStringLiteral("Line Width"), page), "Label_LineWidth");
    TrackBar_LineWidth = named(new QSlider(Qt::Horizontal, page), "TrackBar_LineWidth");
    TrackBar_LineWidth->setRange(kMinLineWidth, kMaxLineWidth);
    TrackBar_LineWidth->setValue(kMinLineWidth);
    TrackBar_LineWidth->setTickPosition(QSlider::TicksBelow);
    TrackBar_LineWidth->setPageStep(1);
    // Every move writes line_width at once, including the move FormShow makes when loading.
    connect(TrackBar_LineWidth, &QSlider::valueChanged, this, [this] { TrackBar_LineWidthChange(); });

    Label18 = named(new QLabel(QStringLiteral("Measure unit"), page), "Label18");
    comboMeasureUnit = named(new QComboBox(page), "comboMeasureUnit");
    comboMeasureUnit->addItems({QStringLiteral("mm"), QStringLiteral("\" inch")});
    // activated fires only on a user's choice, never on setCurrentIndex, so FormShow's selection
    // does not call the handler.
    connect(comboMeasureUnit, &QComboBox::activated, this, [this] { comboMeasureUnitChange(); });

    CheckBox1 = make_check(page, "CheckBox1", QStringLiteral("Print Title"));
    CheckBox4 = make_check(page, "CheckBox4", QStringLiteral("View print preview before print "));
    CheckBox5 = make_check(page, "CheckBox5", QStringLiteral("Auto Fit Image or Cine on Load"));
    CheckBox8 = make_check(page, "CheckBox8", QStringLiteral("Transparent Annotation BackColor"));
    dravimox_footer_view_chx = make_check(page, "dravimox_footer_view_chx",
                                          QStringLiteral("View Korvantex Footer while printing report"));
    // The footer box stays hidden, but its slot still keeps view_footer in step with it.
    dravimox_footer_view_chx->hide();
    // toggled also fires on setChecked when the state changes, so FormShow's loading writes the
    // same values straight back.
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
    connect(CheckBox4, &QCheckBox::toggled, this, [this] { CheckBox4Click(); });
    connect(CheckBox5, &QCheckBox::toggled, this, [this] { CheckBox5Click(); });
    connect(CheckBox8, &QCheckBox::toggled, this, [this] { CheckBox8Click(); });
    connect(dravimox_footer_view_chx, &QCheckBox::toggled, this, [this] { dravimox_footer_view_chxClick(); });

    auto* grid = new QGridLayout(page);
    grid->addWidget(GroupBox1, 0, 0, 1, 3);
    grid->addWidget(Panel1, 1, 0, 1, 2);
    auto* fonts = new QVBoxLayout;
    fonts->addWidget(SpeedButton2);
    fonts->addWidget(SpeedButton3);
    grid->addLayout(fonts, 1, 2);
    grid->addWidget(Label5, 2, 0);
    auto* folder_row = new QHBoxLayout;
    folder_row->addWidget(Edit5, 1);
    folder_row->addWidget(SpeedButton4);
    grid->addLayout(folder_row, 2, 1, 1, 2);
    grid->addWidget(SpeedButton8, 3, 0);
    grid->addWidget(SpeedButton9, 3, 1, Qt::AlignLeft);
    grid->addWidget(Label_LineWidth, 4, 0);
    grid->addWidget(TrackBar_LineWidth, 4, 1);
    grid->addWidget(Label18, 5, 0);
    grid->addWidget(comboMeasureUnit, 5, 1, Qt::AlignLeft);
    grid->addWidget(CheckBox1, 6, 0, 1, 3);
    grid->addWidget(CheckBox4, 7, 0, 1, 3);
    grid->addWidget(CheckBox5, 8, 0, 1, 3);
    grid->addWidget(CheckBox8, 9, 0, 1, 3);
    grid->addWidget(dravimox_footer_view_chx, 10, 0, 1, 3);
    // The empty last row takes any extra height, keeping the controls packed at the top.
    grid->setRowStretch(11, 1);
    return page;
}

QWidget* Tsettings_form::create_dicom_page()
{
    auto* page = named(new QWidget(this), "TabSheet2");

    GroupBox2 = named(new QGroupBox(QStringLiteral("Local Host"), page), "GroupBox2");
    // The two arrays pair each member's address with its object name; host_fields creates the
    // edits and stores them through those addresses.
    host_fields(GroupBox2, {&Edit6, &Edit7, &Edit8, &Edit9}, {"Edit6", "Edit7", "Edit8", "Edit9"});

    GroupBox3 = named(new QGroupBox(QStringLiteral("Remote Host"), page), "GroupBox3");
    QFormLayout* remote =
        host_fields(GroupBox3, {&Edit10, &Edit11, &Edit12, &Edit13}, {"Edit10", "Edit11", "Edit12", "Edit13"});
    color_printer_ckx = make_check(GroupBox3, "color_printer_ckx", QStringLiteral("Color Printer"));
    remote->addRow(color_printer_ckx);

    CheckBox3 = make_check(page, "CheckBox3", QStringLiteral("White Frame on each image"));
    connect(CheckBox3, &QCheckBox::toggled, this, [this] { CheckBox3Click(); });

    auto* layout = new QVBoxLayout(page);
    auto* hosts = new QHBoxLayout;
    hosts->addWidget(GroupBox2);
    hosts->addWidget(GroupBox3);
    layout->addLayout(hosts);
    layout->addWidget(CheckBox3);
    layout->addStretch(1);
    return page;
}

QWidget* Tsettings_form::create_presets_page()
{
    auto* page = named(new QWidget(this), "TabSheet3");
    GroupBox4 = named(new QGroupBox(QStringLiteral("WW-WL Presets"), page), "GroupBox4");

    Edit14 = make_edit(GroupBox4, "Edit14");
    Edit15 = make_edit(GroupBox4, "Edit15");
    // A preset may hold any 32-bit width and level, and each one the list
    // shows must come back unchanged when it is edited.
    VrNumEdit1 = make_edit(GroupBox4, "VrNumEdit1");
    VrNumEdit2 = make_edit(GroupBox4, "VrNumEdit2");
    for (QLineEdit* number : {VrNumEdit1, VrNumEdit2}) {
        // With a validator, editingFinished is emitted only for acceptable text. A lone "-" or an
        // empty edit is therefore never rewritten by the handler below.
        number->setValidator(new QIntValidator(std::numeric_limits<int32_t>::min(),
                                               std::numeric_limits<int32_t>::max(), number));
        number->setAlignment(Qt::AlignRight);
        connect(number, &QLineEdit::editingFinished, number,
                [number] { number->setText(zv::whole_number_text(number->text())); });
    }
    SpeedButton5 = make_button(GroupBox4, "SpeedButton5", QStringLiteral("Add"), QStringLiteral("Add Preset"));
    SpeedButton6 = make_button(GroupBox4, "SpeedButton6", QStringLiteral("Edit"), QStringLiteral("Edit Current Preset"));
    SpeedButton7 =
        make_button(GroupBox4, "SpeedButton7", QStringLiteral("Delete"), QStringLiteral("Delete Selected Preset(s)"));
    connect(SpeedButton5, &QToolButton::clicked, this, [this] { SpeedButton5Click(); });
    connect(SpeedButton6, &QToolButton::clicked, this, [this] { SpeedButton6Click(); });
    connect(SpeedButton7, &QToolButton::clicked, this, [this] { SpeedButton7Click(); });

    WW_WL_Listview = named(new QTableWidget(0, kPresetColumns, GroupBox4), "WW_WL_Listview");
    WW_WL_Listview->setHorizontalHeaderLabels(
        {QStringLiteral("Modality"), QStringLiteral("Window Name"), QStringLiteral("WW"), QStringLiteral("WL")});
    WW_WL_Listview->verticalHeader()->hide();
    WW_WL_Listview->setShowGrid(true);
    WW_WL_Listview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    WW_WL_Listview->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected for Delete; Edit and row selection use the lowest selected row.
    WW_WL_Listview->setSelectionMode(QAbstractItemView::ExtendedSelection);
    WW_WL_Listview->setColumnWidth(kModalityColumn, 100);
    WW_WL_Listview->setColumnWidth(kNameColumn, 150);
    WW_WL_Listview->setColumnWidth(kWidthColumn, 70);
    // Row height is one line of the list's font plus 6 pixels.
    WW_WL_Listview->verticalHeader()->setDefaultSectionSize(WW_WL_Listview->fontMetrics().height() + 6);
    // The sum of the first three column widths plus 70 for the level column and 4 more, 394 pixels
    // in all.
    WW_WL_Listview->setMinimumWidth(100 + 150 + 70 + 70 + 4);
    WW_WL_Listview->horizontalHeader()->setStretchLastSection(true);
    connect(WW_WL_Listview, &QTableWidget::itemSelectionChanged, this, [this] { WW_WL_ListviewSelectItem(); });

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Window Name"), GroupBox4), 0, 0);
    fields->addWidget(Edit14, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Modality"), GroupBox4), 0, 2);
    fields->addWidget(Edit15, 0, 3);
    fields->addWidget(new QLabel(QStringLiteral("WW"), GroupBox4), 1, 0);
    fields->addWidget(VrNumEdit1, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("WL"), GroupBox4), 1, 2);
    fields->addWidget(VrNumEdit2, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SpeedButton5);
    buttons->addWidget(SpeedButton6);
    buttons->addWidget(SpeedButton7);
    buttons->addStretch(1);
    auto* group = new QVBoxLayout(GroupBox4);
    group->addLayout(fields);
    group->addLayout(buttons);
    group->addWidget(WW_WL_Listview);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(GroupBox4);
    return page;
}

// ---------------------------------------------------------------- show

void Tsettings_form::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow runs through run_first_show, which is given the shown_once_ flag and this dialog.
    zv::run_first_show(shown_once_, this, [this] { FormShow(); });
}

namespace {

// The face the font system draws for a face name: the name itself when it is
// installed, else its substitute (a face the font dialog can list).
QString drawn_family(const QString& name)
{
    if (name.isEmpty() || QFontDatabase::hasFamily(name))
        return name;
    // QFontInfo reports the family the font system actually resolved for that name.
    return QFontInfo(QFont(name)).family();
}

// A font with the record's face, size, bold and italic; the other style bits
// stay as base has them.
QFont font_from_record(QFont base, const _print_font& record)
{
    if (!record.name.isEmpty())
        base.setFamily(drawn_family(record.name));
    // A size of 0 keeps the size base already has.
    if (record.size > 0)
        base.setPointSize(record.size);
    // A style name from an earlier choice would outrank bold and italic.
    base.setStyleName(QString());
    base.setBold(record.bold);
    base.setItalic(record.italic);
    return base;
}

void show_font_sample(QLabel* panel, const QFont& font, int32_t colour)
{
    panel->setFont(font);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::WindowText, zv::tcolor_to_qcolor(colour));
    panel->setPalette(palette);
}

}  // namespace

void Tsettings_form::FormShow()
{
    Edit1->setText(customer.name);
    Edit2->setText(customer.header);
    Edit3->setText(customer.footer);
    Edit4->setText(customer.logo);

    CheckBox1->setChecked(print_title);
    dravimox_footer_view_chx->setChecked(view_footer);
    CheckBox4->setChecked(print_preview);

    // The record's face, size, bold and italic are laid over the picker's current font, so style
    // bits the record lacks come from it.
    FontDialog1->set_font(font_from_record(FontDialog1->font(), print_font));
    FontDialog1->set_colour(print_font.color);
    show_font_sample(Panel1, FontDialog1->font(), FontDialog1->colour());
    Panel1->setText(customer.name);

    CheckBox3->setChecked(white_frame);
    CheckBox5->setChecked(auto_fit_on_load);
    Edit5->setText(QDir::toNativeSeparators(patients_folder));

    const dicom_var& dv = global_dicom_var;
    Edit6->setText(dv.local_aet);
    Edit7->setText(dv.local_host_name);
    Edit8->setText(dv.local_ip);
    // The ports are shown in decimal, the form copy_back_settings reads them back in.
    Edit9->setText(QString::number(dv.local_port));
    Edit10->setText(dv.remote_aet);
    Edit11->setText(dv.remote_host_name);
    Edit12->setText(dv.remote_ip);
    Edit13->setText(QString::number(dv.remote_port));
    color_printer_ckx->setChecked(dv.printer_colored == zv::kPrinterColour);

    CheckBox8->setChecked(transparent_back);
    // Called directly because setChecked emits nothing when the state does not change. This keeps
    // SpeedButton8's enabled state right in every case.
    CheckBox8Click();

    // With no stored presets, the editor and the table keep whatever rows they already hold.
    if (!ww_wl_presets.isEmpty()) {
        presets_ = zv::PresetEditor(zv::preset_rows(ww_wl_presets));
        show_all_preset_rows();
    }

    comboMeasureUnit->setCurrentIndex(measure_unit);
    PageControl1->setCurrentWidget(TabSheet1);

    // Moving the bar stores its position as the setting; a width the bar
    // cannot show leaves the setting alone only when the bar stays put.
    TrackBar_LineWidth->setValue(qBound(kMinLineWidth, line_width, kMaxLineWidth));
    Label_LineWidth->setText(QStringLiteral("Line Width (%1)").arg(line_width));
}

// ---------------------------------------------------------------- close

zv::SettingsFields Tsettings_form::fields() const
{
    zv::SettingsFields f;
    f.customer_name = Edit1->text();
    f.customer_header = Edit2->text();
    f.customer_footer = Edit3->text();
    f.customer_logo = Edit4->text();
    // Undoes FormShow's toNativeSeparators, so the setting holds '/' separators whatever the edit
    // shows.
    f.patients_folder = QDir::fromNativeSeparators(Edit5->text());
    f.local_aet = Edit6->text();
    f.local_host_name = Edit7->text();
    f.local_ip = Edit8->text();
    f.local_port = Edit9->text();
    f.remote_aet = Edit10->text();
    f.remote_host_name = Edit11->text();
    f.remote_ip = Edit12->text();
    f.remote_port = Edit13->text();
    f.colour_printer = color_printer_ckx->isChecked();
    // The rows go as text; copy_back_settings converts them and keeps the old presets if any row
    // fails.
    f.presets = presets_.rows();
    return f;
}

bool Tsettings_form::FormClose()
{
    const std::optional<QString> failure = zv::copy_back_settings(fields());
    if (failure) {
        zv::DialogSeam::message_box(this, QMessageBox::Critical, QCoreApplication::applicationName(), *failure);
        // Returning false keeps the dialog open, with the fields as the user left them.
        return false;
    }
    // The preset menu lists the presets as they are now.
    main_.Build_WW_WL_Menu(main_.image_forms.active_image);
    return true;
}

bool Tsettings_form::finish(int result)
{
    // Once closed, any later done() call reports success without copying back a second time.
    if (closed_)
        return true;
    if (!FormClose())
        return false;
    closed_ = true;
    // Reached only after FormClose succeeds; QDialog::done ends the modal run with the given
    // result.
    QDialog::done(result);
    return true;
}

// QDialog's accept, reject, Escape and close box all come through done; the
// close box is refused while the dialog stays visible.
void Tsettings_form::done(int result) { finish(result); }

void Tsettings_form::BitBtn1Click()
{
    // Every drawing object in every list of the main window takes the annotation font's colour,
    // and a repaint is requested after each object.
    for (QVector<TDrawing_Objects>& list : main_.drawing_objects) {
        for (qsizetype k = 0; k < list.size(); ++k) {
            list[k].font_color = draw_font.color;
            main_.Apply_Viewport_Operation(zv::op::kRepaint);
        }
    }
    // close() also reaches done(), so FormClose's copy-back runs here and can keep the dialog
    // open.
    close();
}

// ---------------------------------------------------------------- pickers

void Tsettings_form::SpeedButton1Click()
{
    // The file dialog opens in the folder of the logo path currently in the edit.
    QString path = zv::DialogSeam::open_file_name(this, QStringLiteral("Open"), QFileInfo(Edit4->text()).path(),
                                                  kLogoFilter);
    if (path.isEmpty())
        return;
    // A name chosen without a suffix gets ".bmp" added.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + kLogoExtension;
    // The logo setting changes at once; Edit4 carries the same path to copy_back_settings when the
    // dialog closes.
    customer.logo = path;
    Edit4->setText(path);
}

void Tsettings_form::SpeedButton4Click()
{
    const QString folder = zv::DialogSeam::existing_directory(this, kFolderCaption, Edit5->text());
    // Cancel returns an empty string, which leaves the folder edit unchanged.
    if (!folder.isEmpty())
        Edit5->setText(QDir::toNativeSeparators(folder));
}

void Tsettings_form::choose_font(_print_font& record)
{
    FontDialog1->set_font(font_from_record(FontDialog1->font(), record));
    FontDialog1->set_colour(record.color);
    // Cancel leaves the record and the sample unchanged.
    if (zv::DialogSeam::exec(*FontDialog1) != QDialog::Accepted)
        return;
    const QFont chosen = FontDialog1->font();
    show_font_sample(Panel1, chosen, FontDialog1->colour());
    Panel1->repaint();
    // A face shown in place of a missing one keeps the record's own name
    // unless the user chose another face.
    if (chosen.family() != drawn_family(record.name))
        record.name = chosen.family();
    record.color = FontDialog1->colour();
    // The record holds sizes of one byte.
    record.size = uint8_t(qBound(1, chosen.pointSize(), 255));
    record.bold = chosen.bold();
    record.italic = chosen.italic();
}

void Tsettings_form::SpeedButton2Click() { choose_font(print_font); }

void Tsettings_form::SpeedButton3Click() { choose_font(draw_font); }

std::optional<int32_t> zv::pick_colour(TForm1& main_window, int32_t start)
{
    // Created on the main window the first time it is needed, then reused by every colour button.
    if (!main_window.ColorDialog1)
        main_window.ColorDialog1 = new QColorDialog(&main_window);
    QColorDialog& dialog = *main_window.ColorDialog1;
    dialog.setCurrentColor(tcolor_to_qcolor(start));
    if (DialogSeam::exec(dialog) != QDialog::Accepted)
        return std::nullopt;
    // Converts the chosen RGB value back into the program's own colour value.
    return qrgb_to_tcolor(dialog.currentColor().rgb());
}

void Tsettings_form::SpeedButton8Click()
{
    // Cancel leaves the annotation back colour as it was.
    if (const std::optional<int32_t> colour = zv::pick_colour(main_, draw_font.back_color))
        draw_font.back_color = *colour;
}

void Tsettings_form::SpeedButton9Click()
{
    // Cancel leaves the line colour as it was.
    if (const std::optional<int32_t> colour = zv::pick_colour(main_, line_color))
        line_color = *colour;
}

// ---------------------------------------------------------------- controls that apply at once

void Tsettings_form::TrackBar_LineWidthChange()
{
    line_width = TrackBar_LineWidth->value();
    // The label always shows the bar's value, which is also the stored width.
    Label_LineWidth->setText(QStringLiteral("Line Width (%1)").arg(line_width));
}

void Tsettings_form::comboMeasureUnitChange() { measure_unit = comboMeasureUnit->currentIndex(); }

void Tsettings_form::CheckBox1Click() { print_title = CheckBox1->isChecked(); }

void Tsettings_form::CheckBox3Click() { white_frame = CheckBox3->isChecked(); }

void Tsettings_form::CheckBox4Click() { print_preview = CheckBox4->isChecked(); }

void Tsettings_form::CheckBox5Click() { auto_fit_on_load = CheckBox5->isChecked(); }

void Tsettings_form::CheckBox8Click()
{
    // A transparent background makes the back-colour button pointless, so it is disabled while the
    // box is checked.
    SpeedButton8->setEnabled(!CheckBox8->isChecked());
    transparent_back = CheckBox8->isChecked();
}

void Tsettings_form::dravimox_footer_view_chxClick() { view_footer = dravimox_footer_view_chx->isChecked(); }

// ---------------------------------------------------------------- presets

zv::PresetRow Tsettings_form::preset_fields() const
{
    // Edit15 holds the modality and Edit14 the name. The numbers are normalised so that "+07" and
    // "7" count as the same row in check().
    return {Edit15->text(), Edit14->text(), zv::whole_number_text(VrNumEdit1->text()),
            zv::whole_number_text(VrNumEdit2->text())};
}

QVector<int> Tsettings_form::selected_preset_rows() const
{
    QVector<int> rows;
    // selectedRows lists each fully selected row once, in no particular order.
    for (const QModelIndex& index : WW_WL_Listview->selectionModel()->selectedRows())
        rows.append(index.row());
    return rows;
}

void Tsettings_form::show_preset_row(int row)
{
    // row must be a valid index both in the editor's rows and in the table.
    const zv::PresetRow& r = presets_.rows()[row];
    const QString texts[kPresetColumns] = {r.modality, r.name, r.ww, r.wl};
    for (int c = 0; c < kPresetColumns; ++c) {
        QTableWidgetItem* item = WW_WL_Listview->item(row, c);
        if (!item) {
            item = new QTableWidgetItem;
            // Items are created the first time a cell is shown. The width and level cells are
            // right-aligned.
            if (c == kWidthColumn || c == kLevelColumn)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            WW_WL_Listview->setItem(row, c, item);
        }
        item->setText(texts[c]);
    }
}

void Tsettings_form::show_all_preset_rows()
{
    // clearContents deletes the items but keeps the rows; setRowCount then matches the table to
    // the editor.
    WW_WL_Listview->clearContents();
    WW_WL_Listview->setRowCount(int(presets_.rows().size()));
    for (int row = 0; row < presets_.rows().size(); ++row)
        show_preset_row(row);
}

void Tsettings_form::WW_WL_ListviewSelectItem()
{
    const int first = presets_.first_selected(selected_preset_rows());
    if (first < 0)
        return;
    // The edits' current texts are kept for any field the selected row cannot fill.
    const zv::PresetRow now{Edit15->text(), Edit14->text(), VrNumEdit1->text(), VrNumEdit2->text()};
    const zv::PresetRow filled = presets_.fields_for_selection(first, now);
    Edit15->setText(filled.modality);
    Edit14->setText(filled.name);
    VrNumEdit1->setText(filled.ww);
    VrNumEdit2->setText(filled.wl);
}

void Tsettings_form::warn(const QString& text)
{
    zv::DialogSeam::message_box(this, QMessageBox::Warning, QStringLiteral("Warning"), text);
}

void Tsettings_form::SpeedButton5Click()
{
    const zv::PresetCheck result = presets_.add(preset_fields());
    if (result != zv::PresetCheck::accepted) {
        warn(zv::preset_check_message(result));
        return;
    }
    // add() appends the row, so the new row is last, and the table gets a row at the same index.
    const int row = int(presets_.rows().size()) - 1;
    WW_WL_Listview->insertRow(row);
    show_preset_row(row);
}

void Tsettings_form::SpeedButton6Click()
{
    const QVector<int> selected = selected_preset_rows();
    const std::optional<zv::PresetCheck> result = presets_.edit(selected, preset_fields());
    if (!result)
        return;
    if (*result != zv::PresetCheck::accepted) {
        warn(zv::preset_check_message(*result));
        return;
    }
    // Edit changed the lowest selected row, so that row of the table is the one redrawn.
    show_preset_row(presets_.first_selected(selected));
}

void Tsettings_form::SpeedButton7Click()
{
    // remove() returns the indexes highest first, so removing the table rows in that order keeps
    // each one matched to the editor's row.
    for (int row : presets_.remove(selected_preset_rows()))
        WW_WL_Listview->removeRow(row);
}
