// The settings dialog: filling from the settings, the controls that apply at
// once, the copy-back however the dialog is closed, the preset editor, the
// font and colour choices, the pickers and the recolouring of the drawing
// objects by OK. Every modal question is answered through the dialog seam.
#include "app/colour_text.h"
#include "app/global.h"
#include "app/settings_copy_back.h"
#include "app/settings_dialog.h"
#include "app/tform1.h"
#include "output/print_profile.h"
#include "records/dicom_var.h"
#include "tests/drawing_object_fixtures.h"
#include "tests/viewer_test_form.h"
#include "viewer/operation_codes.h"
#include "widgets/dialog_seam.h"
#include "widgets/image_control.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using zv::DialogSeam;
using zv::PresetRow;
using zv_test::ViewerForm;

// Lets QVector<int> serve as the column type of the viewport tables in
// ok_recolours_every_object_data, which QFETCH and QTEST then read back.
Q_DECLARE_METATYPE(QVector<int>)

namespace {

// The warning the preset editor gives when any of the four preset fields is empty, or a field
// holds no number, such as a sign alone.
const QString kMissing = QStringLiteral("Missing Important Parameters, Please Fill All Parameters First");
// The warning the preset editor gives when all four fields match a row already in the list,
// compared with letter case.
const QString kExists = QStringLiteral("Parameters Already Exists");

// The seven presets every fresh start has, as the list shows them.
const QVector<PresetRow> kDefaultRows = {
    {"CT", "Brain Soft", "135", "10"},  {"CT", "Abdomen Soft", "530", "215"}, {"CT", "Scano Bone", "860", "490"},
    {"CT", "Brain Bone", "1565", "395"}, {"MR", "MR1", "10000", "5000"},      {"MR", "MR2", "1000", "500"},
    {"MR", "MR3", "200", "100"},
};

// Answers the modal dialogs the settings dialog opens: message boxes are
// collected and confirmed; the colour and font dialogs go to the test's answer.
struct Answers {
    // Texts of the message boxes in the order they were opened, so a test can check both which
    // messages came and how many.
    QStringList messages;
    // Icons of the same message boxes, index for index with messages.
    QList<QMessageBox::Icon> icons;
    // Answer for the colour dialog; when unset, the dialog counts as cancelled.
    std::function<int(QColorDialog&)> colour;
    // Answer for the font dialog; when unset, it counts as cancelled.
    std::function<int(zv::FontColourDialog&)> font;
    // Answer for a modal run of the settings dialog itself, used when the main window's settings
    // action opens one.
    std::function<int(Tsettings_form&)> settings;

    // The constructor installs the hook, so the seam answers from the moment the member is built.
    // cleanup() clears the hooks after every test function, so no hook outlives the Answers whose
    // this it captured.
    Answers()
    {
        DialogSeam::set_modal_hook([this](QDialog& d) -> int {
            // A message box is recorded and answered with Ok at once, so a test never blocks on
            // one and can compare the recorded texts afterwards.
            if (auto* box = qobject_cast<QMessageBox*>(&d)) {
                messages << box->text();
                icons << box->icon();
                return QMessageBox::Ok;
            }
            if (auto* c = qobject_cast<QColorDialog*>(&d))
                return colour ? colour(*c) : int(QDialog::Rejected);
            if (auto* f = qobject_cast<zv::FontColourDialog*>(&d))
                return font ? font(*f) : int(QDialog::Rejected);
            if (auto* s = qobject_cast<Tsettings_form*>(&d))
                return settings ? settings(*s) : int(QDialog::Rejected);
            // Any other dialog is refused and reported with a warning, so an unplanned modal shows
            // up in the test log.
            qWarning("unexpected modal dialog %s", d.metaObject()->className());
            return QDialog::Rejected;
        });
    }
};

// Every text a user reads on a window: labels, buttons, group and tab
// titles, tool tips and the texts of its actions.
QStringList shown_texts(const QWidget& window)
{
    // Starts with the window's own title and tip, then adds what each child widget shows.
    QStringList texts{window.windowTitle(), window.toolTip()};
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        texts << w->toolTip() << w->statusTip() << w->windowTitle();
        if (auto* label = qobject_cast<const QLabel*>(w))
            texts << label->text();
        if (auto* button = qobject_cast<const QAbstractButton*>(w))
            texts << button->text();
        if (auto* group = qobject_cast<const QGroupBox*>(w))
            texts << group->title();
        if (auto* tabs = qobject_cast<const QTabWidget*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i) << tabs->tabToolTip(i);
    }
    // Actions are walked apart from the widgets, since menu and tool bar entries are QAction
    // objects and not widgets.
    for (const QAction* a : window.findChildren<QAction*>())
        texts << a->text() << a->toolTip() << a->statusTip();
    // Drops the empty texts, so the size check in the spelling test counts only real texts.
    texts.removeAll(QString());
    return texts;
}

// One test's world: a viewer form, the modal answers and the settings dialog under test. The tests
// change global settings freely; they rely on each fresh Fixture starting from the defaults.
// measure_unit_applies_at_once expects unit 0 after fills_from_the_settings left it at 1.
struct Fixture {
    ViewerForm v;
    Answers answers;  // after the form, whose own hook it replaces
    // Declared last, so the dialog is destroyed first, before the answers and before the form it
    // was built with.
    std::unique_ptr<Tsettings_form> dialog;

    TForm1& f() { return v.f(); }
    // Each call builds a new dialog and replaces the one before.
    // preset_delete_all_leaves_the_presets uses this to reopen and check what a fresh dialog
    // shows.
    Tsettings_form& open()
    {
        // The form is passed twice: as the dialog's main window and as its Qt parent.
        dialog = std::make_unique<Tsettings_form>(v.f(), &v.f());
        dialog->show();
        return *dialog;
    }
};

// Reads the preset list as the user sees it, column by column: modality, name, width, level. Every
// row must hold an item in all four columns.
QVector<PresetRow> shown_rows(const Tsettings_form& d)
{
    QVector<PresetRow> rows;
    const QTableWidget* list = d.WW_WL_Listview;
    for (int r = 0; r < list->rowCount(); ++r)
        rows.append({list->item(r, 0)->text(), list->item(r, 1)->text(), list->item(r, 2)->text(),
                     list->item(r, 3)->text()});
    return rows;
}

// The stored presets in the same row form, so the list and the settings compare with the same
// operator.
QVector<PresetRow> stored_rows() { return zv::preset_rows(ww_wl_presets); }

// Selects whole rows one by one, in the order given. In the tests that pass two rows the later one
// is also the lower one, so they don't tell apart which of the two the dialog treats as first.
void select_rows(Tsettings_form& d, const QVector<int>& rows)
{
    QTableWidget* list = d.WW_WL_Listview;
    // Clears first, so a call sets exactly the given rows and doesn't add to an earlier selection.
    list->clearSelection();
    for (int r : rows)
        list->selectionModel()->select(list->model()->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Fills the four editor fields in the order the list shows them: Edit15 modality, Edit14 name,
// VrNumEdit1 width, VrNumEdit2 level.
void set_preset_fields(Tsettings_form& d, const PresetRow& row)
{
    d.Edit15->setText(row.modality);
    d.Edit14->setText(row.name);
    d.VrNumEdit1->setText(row.ww);
    d.VrNumEdit2->setText(row.wl);
}

// Reads the four editor fields back, to check what a selection copied into them.
PresetRow preset_fields(const Tsettings_form& d)
{
    return {d.Edit15->text(), d.Edit14->text(), d.VrNumEdit1->text(), d.VrNumEdit2->text()};
}

// Sends a key to the control that has the focus, as the keyboard would.
void press_key(Tsettings_form& d, Qt::Key key)
{
    // Edit1 stands for whichever field the user is typing in. The key goes to the focused field
    // first, as with a real keyboard, so Return and Escape take the path they would take in use.
    d.Edit1->setFocus();
    QTest::keyClick(d.Edit1, key);
}

// Closes the dialog one of the ways a user (or a caller) can.
void close_by(Tsettings_form& d, const QString& way)
{
    // The names are the rows of the data tables. An unknown name aborts with qFatal, so a mistyped
    // row can't pass without closing anything.
    if (way == "OK button")
        d.BitBtn1->click();
    else if (way == "close box")
        d.close();
    else if (way == "Escape")
        press_key(d, Qt::Key_Escape);
    else if (way == "Enter")
        press_key(d, Qt::Key_Return);
    else if (way == "reject")
        d.reject();
    else if (way == "accept")
        d.accept();
    else
        qFatal("no closing way %s", qPrintable(way));
}

// Every way close_by knows.
constexpr const char* kClosingWays[] = {"OK button", "close box", "Escape", "Enter", "reject", "accept"};

// A line from (4,4) to (40,30) with a chosen font colour. The recolouring tests give it its own
// colour to see whether closing the dialog overwrote it.
TDrawing_Objects line_object(int32_t font_colour)
{
    TDrawing_Objects o = zv_test::object_of(zv::tool::kLine, {4, 4}, {40, 30});
    o.font_color = font_colour;
    return o;
}

// Lets the expected colours be written as red, green and blue parts through the app's own packing,
// so they match the stored values exactly.
int32_t rgb(int r, int g, int b) { return zv::rgb_colour(r, g, b); }

}  // namespace

// QtTest runs the private slots in declaration order; each xxx_data slot feeds the test slot of
// the same name without the suffix.
class TestSettingsDialog : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function, so a picker or modal hook can't reach into the next test.
    void cleanup() { DialogSeam::clear_hooks(); }

    // The texts of the main window and the settings dialog are spelt right.
    void shown_texts_are_spelt_right()
    {
        // Walks both windows: the main form and a freshly opened settings dialog.
        Fixture x;
        QStringList texts = shown_texts(x.f()) + shown_texts(x.open());
        // More than 100 texts shows the walk reached the widgets and actions, and didn't just read
        // the two window titles.
        QVERIFY(texts.size() > 100);
        // These known texts must appear spelt right, which also proves the walk reached the
        // labels, buttons and actions.
        QVERIFY(texts.contains(QStringLiteral("Modality")));
        QVERIFY(texts.contains(QStringLiteral("Reset Brightness and Contrast")));
        QVERIFY(texts.contains(QStringLiteral("Double Click to View Selected Case")));
        const QStringList misspelt = {"Douple", "Brighness", "Modlaity", "aliberat", "There is not", "occured",
                                      "Zomm", "Doesnot"};
        // Each wrong spelling is searched for in every text, ignoring letter case. A failure names
        // the text that held it.
        for (const QString& text : std::as_const(texts))
            for (const QString& wrong : misspelt)
                QVERIFY2(!text.contains(wrong, Qt::CaseInsensitive), qPrintable(text));
    }

    // ---- filling ------------------------------------------------------------

    void fills_from_the_settings()
    {
        // The globals are set before open(), because the dialog fills its fields when it is built.
        Fixture x;
        customer = {"Clinic", "Head", "Foot", "/srv/logo.bmp"};
        patients_folder = "/data/patients";
        global_dicom_var.local_aet = "LOCAL";
        global_dicom_var.local_port = 11112;
        global_dicom_var.remote_aet = "FILM";
        global_dicom_var.remote_ip = "10.0.0.7";
        global_dicom_var.remote_port = 5040;
        global_dicom_var.printer_colored = 2;
        print_title = false;
        print_preview = true;
        white_frame = true;
        auto_fit_on_load = false;
        measure_unit = 1;
        // printer_colored 2 ticks the colour box. print_title false, print_preview true,
        // white_frame true and auto_fit_on_load false map to CheckBox1, CheckBox4, CheckBox3 and
        // CheckBox5. measure_unit 1 selects the inch entry.
        Tsettings_form& d = x.open();
        QCOMPARE(d.windowTitle(), QStringLiteral("Settings"));
        QCOMPARE(d.PageControl1->currentWidget(), d.TabSheet1);
        QCOMPARE(d.PageControl1->count(), 3);
        QCOMPARE(d.Edit1->text(), QStringLiteral("Clinic"));
        QCOMPARE(d.Edit2->text(), QStringLiteral("Head"));
        QCOMPARE(d.Edit3->text(), QStringLiteral("Foot"));
        QCOMPARE(d.Edit4->text(), QStringLiteral("/srv/logo.bmp"));
        // Panel1 is the font sample and shows the customer name.
        QCOMPARE(d.Panel1->text(), QStringLiteral("Clinic"));
        QCOMPARE(d.Edit5->text(), QStringLiteral("/data/patients"));
        QCOMPARE(d.Edit6->text(), QStringLiteral("LOCAL"));
        QCOMPARE(d.Edit9->text(), QStringLiteral("11112"));
        QCOMPARE(d.Edit10->text(), QStringLiteral("FILM"));
        QCOMPARE(d.Edit12->text(), QStringLiteral("10.0.0.7"));
        QCOMPARE(d.Edit13->text(), QStringLiteral("5040"));
        QVERIFY(d.color_printer_ckx->isChecked());
        QVERIFY(!d.CheckBox1->isChecked());
        QVERIFY(d.CheckBox4->isChecked());
        QVERIFY(d.CheckBox3->isChecked());
        QVERIFY(!d.CheckBox5->isChecked());
        // The footer box is hidden, but check_boxes_apply_at_once still finds it by object name
        // and toggles it.
        QVERIFY(d.dravimox_footer_view_chx->isHidden());
        QCOMPARE(d.comboMeasureUnit->count(), 2);
        QCOMPARE(d.comboMeasureUnit->itemText(0), QStringLiteral("mm"));
        QCOMPARE(d.comboMeasureUnit->itemText(1), QStringLiteral("\" inch"));
        QCOMPARE(d.comboMeasureUnit->currentIndex(), 1);
        // With the settings left at their defaults, the list shows the seven fresh-start presets
        // in their stored order.
        QCOMPARE(shown_rows(d), kDefaultRows);
        QCOMPARE(d.WW_WL_Listview->horizontalHeaderItem(1)->text(), QStringLiteral("Window Name"));
        // Opening changed nothing.
        QCOMPARE(print_title, false);
        QCOMPARE(measure_unit, 1);
    }

    // ---- copy-back ----------------------------------------------------------

    void copy_back_data()
    {
        // Each row gives the text typed into both port fields and the port each should store.
        QTest::addColumn<QString>("local_port");
        QTest::addColumn<QString>("remote_port");
        QTest::addColumn<int>("local_expected");
        QTest::addColumn<int>("remote_expected");
        QTest::newRow("remote 5040") << "104" << "5040" << 104 << 5040;
        QTest::newRow("local 5040") << "5040" << "104" << 5040 << 104;
        // A port is kept as 16 bits: 70000 − 65536 = 4464, and −1 wraps to 65535. No message is
        // raised for either.
        QTest::newRow("70000 keeps the low 16 bits") << "70000" << "70000" << 4464 << 4464;
        QTest::newRow("-1 keeps the low 16 bits") << "-1" << "-1" << 65535 << 65535;
        // Leading blanks and a plus sign are accepted, so "  +105" stores 105.
        QTest::newRow("blanks before, a sign") << "  +105" << "0" << 105 << 0;
    }
    void copy_back()
    {
        // The port texts come from the data row; every other field gets a fixed value that is
        // checked after the close.
        QFETCH(QString, local_port);
        QFETCH(QString, remote_port);
        Fixture x;
        Tsettings_form& d = x.open();
        d.Edit1->setText("Name");
        d.Edit2->setText("Header");
        d.Edit3->setText("Footer");
        d.Edit4->setText("/logo.bmp");
        d.Edit5->setText("/srv/patients");
        d.Edit6->setText("L_AET");
        d.Edit7->setText("lhost");
        d.Edit8->setText("10.1.1.1");
        d.Edit9->setText(local_port);
        d.Edit10->setText("R_AET");
        d.Edit11->setText("rhost");
        d.Edit12->setText("10.2.2.2");
        d.Edit13->setText(remote_port);
        // close() returns true only when the close went through. The copy-back then raised no
        // message, so every field converted.
        QVERIFY(d.close());
        QVERIFY(x.answers.messages.isEmpty());
        QCOMPARE(customer.name, QStringLiteral("Name"));
        QCOMPARE(customer.header, QStringLiteral("Header"));
        QCOMPARE(customer.footer, QStringLiteral("Footer"));
        QCOMPARE(customer.logo, QStringLiteral("/logo.bmp"));
        QCOMPARE(patients_folder, QStringLiteral("/srv/patients"));
        QCOMPARE(global_dicom_var.local_aet, QStringLiteral("L_AET"));
        QCOMPARE(global_dicom_var.local_host_name, QStringLiteral("lhost"));
        QCOMPARE(global_dicom_var.local_ip, QStringLiteral("10.1.1.1"));
        // QTEST compares with the data row's column, so one body checks every port case.
        QTEST(int(global_dicom_var.local_port), "local_expected");
        QCOMPARE(global_dicom_var.remote_aet, QStringLiteral("R_AET"));
        QCOMPARE(global_dicom_var.remote_host_name, QStringLiteral("rhost"));
        QCOMPARE(global_dicom_var.remote_ip, QStringLiteral("10.2.2.2"));
        QTEST(int(global_dicom_var.remote_port), "remote_expected");
    }

    // OK, the close box, Alt+F4 (a close like the close box), Escape, Enter and
    // a caller's accept or reject all run the copy-back.
    void every_way_of_closing_copies_back_data()
    {
        // One row per entry of kClosingWays, so a way added there is tested here too.
        QTest::addColumn<QString>("way");
        for (const char* way : kClosingWays)
            QTest::newRow(way) << QString::fromLatin1(way);
    }
    void every_way_of_closing_copies_back()
    {
        QFETCH(QString, way);
        Fixture x;
        Tsettings_form& d = x.open();
        d.Edit1->setText("Copied");
        d.Edit13->setText("5040");
        d.Edit15->setText("CT");
        d.Edit14->setText("Lung");
        d.VrNumEdit1->setText("1500");
        d.VrNumEdit2->setText("-600");
        // The preset added just before closing must reach the stored presets along with the
        // fields, whichever way closes.
        d.SpeedButton5->click();
        close_by(d, way);
        // Hidden means the close went through; a failing copy-back would keep the dialog shown.
        QVERIFY(!d.isVisible());
        QCOMPARE(customer.name, QStringLiteral("Copied"));
        QCOMPARE(global_dicom_var.remote_port, uint16_t(5040));
        // Seven defaults plus Lung make 8, and the negative level −600 survives as a number.
        QCOMPARE(ww_wl_presets.size(), 8);
        QCOMPARE(ww_wl_presets.last().name, QStringLiteral("Lung"));
        QCOMPARE(ww_wl_presets.last().wl, -600);
        QVERIFY(x.answers.messages.isEmpty());
    }

    // Each closing way is tried twice: with the local port (Edit9) wrong, then with the remote
    // port (Edit13) wrong.
    void bad_integer_keeps_the_dialog_open_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("remote");  // which port is wrong
        for (const char* way : kClosingWays) {
            QTest::addRow("%s, local port", way) << QString::fromLatin1(way) << false;
            QTest::addRow("%s, remote port", way) << QString::fromLatin1(way) << true;
        }
    }
    // Checks that a bad port stops the copy-back where it fails. The fields copied before it keep
    // their new values, the later ones don't, and the dialog stays open with one critical message.
    void bad_integer_keeps_the_dialog_open()
    {
        QFETCH(QString, way);
        QFETCH(bool, remote);
        Fixture x;
        // Remembered so the test can show the printer kind, copied after the ports, was not stored
        // on failure.
        const int32_t colour_before = global_dicom_var.printer_colored;
        Tsettings_form& d = x.open();
        d.Edit1->setText("Before the port");
        // When the remote port is the wrong one, the local port gets a valid 2000, which must
        // already be stored by the time the remote port fails.
        d.Edit9->setText(remote ? "2000" : "12x");
        // Edit10, the remote AE title, sits between the two ports. It is stored only when the
        // local port converted.
        d.Edit10->setText("AFTER_LOCAL");
        d.Edit13->setText(remote ? "abc" : "3000");
        d.color_printer_ckx->setChecked(true);
        select_rows(d, {0, 1, 2, 3, 4, 5, 6});
        // With all seven rows deleted and one added, a successful close must store the one row
        // alone; a failed close must leave the seven defaults.
        d.SpeedButton7->click();  // the list empties; the presets must stay
        d.Edit15->setText("CT");
        d.Edit14->setText("Only");
        d.VrNumEdit1->setText("1");
        d.VrNumEdit2->setText("2");
        d.SpeedButton5->click();

        close_by(d, way);
        // Still visible: the close was refused after the message.
        QVERIFY(d.isVisible());
        QCOMPARE(x.answers.messages,
                 QStringList{QStringLiteral("'%1' is not a valid integer value").arg(remote ? "abc" : "12x")});
        QCOMPARE(x.answers.icons.value(0), QMessageBox::Critical);
        // The fields before the failing one hold their new values; the rest not.
        QCOMPARE(customer.name, QStringLiteral("Before the port"));
        // With the local port wrong, the remote title keeps its default; with the remote port
        // wrong, it already holds the new text.
        QCOMPARE(global_dicom_var.remote_aet, remote ? QStringLiteral("AFTER_LOCAL") : QStringLiteral("Drystar3000"));
        if (remote)
            QCOMPARE(global_dicom_var.local_port, uint16_t(2000));
        // The printer kind is copied after both ports, so it is unchanged on either failure.
        QCOMPARE(global_dicom_var.printer_colored, colour_before);
        // The presets come after the ports too, so the stored list stays the seven defaults.
        QCOMPARE(stored_rows(), kDefaultRows);

        // Corrected, the same way closes and copies the rest.
        (remote ? d.Edit13 : d.Edit9)->setText("4000");
        // The same way is used again, so every way is shown to retry the copy-back after a refused
        // close.
        close_by(d, way);
        QVERIFY(!d.isVisible());
        // Still one message: the corrected close raised none of its own.
        QCOMPARE(x.answers.messages.size(), 1);
        QCOMPARE(global_dicom_var.remote_aet, QStringLiteral("AFTER_LOCAL"));
        QCOMPARE(remote ? global_dicom_var.remote_port : global_dicom_var.local_port, uint16_t(4000));
        // The tick set before the first attempt is stored now, as the colour printer value.
        QCOMPARE(global_dicom_var.printer_colored, zv::kPrinterColour);
        // The preset list is replaced by its one remaining row, and the seven defaults are gone.
        QCOMPARE(stored_rows(), (QVector<PresetRow>{{"CT", "Only", "1", "2"}}));
    }

    // Closing by the box copies the fields but leaves the drawing objects' colours.
    // ok_recolours_every_object shows that the OK button recolours them.
    void close_box_copies_without_recolouring()
    {
        Fixture x;
        x.f().drawing_objects[0].append(line_object(rgb(1, 2, 3)));
        x.f().drawing_objects[3].append(line_object(rgb(4, 5, 6)));
        // The annotation colour differs from both objects' colours, so a recolouring would show.
        draw_font.color = rgb(0, 255, 255);
        Tsettings_form& d = x.open();
        d.Edit2->setText("Closed by the box");
        QVERIFY(d.close());
        QCOMPARE(customer.header, QStringLiteral("Closed by the box"));
        QCOMPARE(x.f().drawing_objects[0][0].font_color, rgb(1, 2, 3));
        QCOMPARE(x.f().drawing_objects[3][0].font_color, rgb(4, 5, 6));
    }

    // ---- the printer kind and the print profile ----------------------------

    void printer_kind_and_profile_flags_data()
    {
        // before is printer_colored when the dialog opens, tick is the box state set by the test,
        // and after is the stored value.
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<int>("after");
        // An unset kind (0) is stored as 1 when the box is left unticked and as 2 when ticked.
        // Closing always leaves a set kind.
        QTest::newRow("unset, left unticked: grayscale") << 0 << false << 1;
        QTest::newRow("unset, ticked: colour") << 0 << true << 2;
        QTest::newRow("colour, unticked") << 2 << false << 1;
        QTest::newRow("grayscale, ticked") << 1 << true << 2;
    }
    void printer_kind_and_profile_flags()
    {
        QFETCH(int, before);
        QFETCH(bool, tick);
        QFETCH(int, after);
        Fixture x;
        global_dicom_var.printer_colored = before;
        // The profile is written under the test environment's root folder.
        const QString profile = x.v.env->root() + "/etprn32.pro";
        Write_Print_Profile(profile);
        // The profile has a Flags line only when the kind is set, as the next check shows for
        // before 0.
        const bool flags_before = zv_test::read_bytes(profile).contains("\r\nFlags=");
        QCOMPARE(flags_before, before != 0);

        Tsettings_form& d = x.open();
        // The box opens ticked only for kind 2; 1 and 0 both show it unticked.
        QCOMPARE(d.color_printer_ckx->isChecked(), before == 2);
        d.color_printer_ckx->setChecked(tick);
        QVERIFY(d.close());
        QCOMPARE(global_dicom_var.printer_colored, after);
        Write_Print_Profile(profile);
        const QByteArray text = zv_test::read_bytes(profile);
        // The line is checked whole, with CRLF ends on both sides, so "Flags=2" doesn't match
        // inside a longer value.
        QVERIFY(text.contains("\r\nFlags=" + QByteArray::number(after) + "\r\n"));
        zv::PrintProfile read;
        // Reading the file back must return true and give the same flags, so the written profile
        // is read as it was written.
        QVERIFY(zv::read_print_profile(profile, read));
        QCOMPARE(read.flags, after);
    }

    // ---- the preset editor ---------------------------------------------------

    void preset_add_data()
    {
        QTest::addColumn<QString>("modality");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ww");
        QTest::addColumn<QString>("wl");
        // An empty message means the row is expected to be added with no message.
        QTest::addColumn<QString>("message");  // empty: added
        QTest::newRow("no name") << "CT" << "" << "100" << "50" << kMissing;
        QTest::newRow("no modality") << "" << "Lung" << "100" << "50" << kMissing;
        QTest::newRow("no width") << "CT" << "Lung" << "" << "50" << kMissing;
        QTest::newRow("no level") << "CT" << "Lung" << "100" << "" << kMissing;
        // A lone "-" counts as missing, not as a number, and gives the missing warning.
        QTest::newRow("a sign alone is no number") << "CT" << "Lung" << "100" << "-" << kMissing;
        QTest::newRow("duplicate") << "CT" << "Brain Soft" << "135" << "10" << kExists;
        QTest::newRow("duplicate of MR1") << "MR" << "MR1" << "10000" << "5000" << kExists;
        // Duplicates are matched with letter case, so "brain soft" or "ct" is added as a new
        // preset.
        QTest::newRow("name in other letter case") << "CT" << "brain soft" << "135" << "10" << "";
        QTest::newRow("modality in other letter case") << "ct" << "Brain Soft" << "135" << "10" << "";
        // A row counts as a duplicate only when all four fields match; width 136 against 135 is
        // enough to add it.
        QTest::newRow("same name, other width") << "CT" << "Brain Soft" << "136" << "10" << "";
        QTest::newRow("negative level") << "CT" << "Lung" << "1500" << "-600" << "";
        // No upper limit is enforced at 9999; a width of 20000 and a level of 10000 are accepted.
        QTest::newRow("wider than 9999") << "PT" << "Wide" << "20000" << "10000" << "";
    }
    void preset_add()
    {
        QFETCH(QString, modality);
        QFETCH(QString, name);
        QFETCH(QString, ww);
        QFETCH(QString, wl);
        QFETCH(QString, message);
        Fixture x;
        Tsettings_form& d = x.open();
        set_preset_fields(d, {modality, name, ww, wl});
        // SpeedButton5 adds the editor fields as a new row at the end of the list.
        d.SpeedButton5->click();
        QVector<PresetRow> expected = kDefaultRows;
        if (message.isEmpty()) {
            QVERIFY(x.answers.messages.isEmpty());
            expected.append({modality, name, ww, wl});
        } else {
            QCOMPARE(x.answers.messages, QStringList{message});
            // Refusals use the warning icon, unlike the critical icon of a bad port.
            QCOMPARE(x.answers.icons.value(0), QMessageBox::Warning);
        }
        QCOMPARE(shown_rows(d), expected);
        // Closing stores the list exactly as shown, so the stored rows must equal the expected
        // ones too.
        QVERIFY(d.close());
        QCOMPARE(stored_rows(), expected);
    }

    // Saving any stored preset unchanged is refused, MR1's width of 10000 included.
    void preset_edit_unchanged_warns_data()
    {
        // One row per default preset, named after it.
        QTest::addColumn<int>("row");
        for (int r = 0; r < kDefaultRows.size(); ++r)
            QTest::newRow(qPrintable(kDefaultRows[r].name)) << r;
    }
    void preset_edit_unchanged_warns()
    {
        QFETCH(int, row);
        Fixture x;
        Tsettings_form& d = x.open();
        // Selecting a row copies it into the fields, so the edit below saves it unchanged.
        select_rows(d, {row});
        QCOMPARE(preset_fields(d), kDefaultRows[row]);
        // SpeedButton6 saves the fields over the selected row. Fields equal to a stored row are
        // refused as a duplicate, even when that row is the one being edited.
        d.SpeedButton6->click();
        QCOMPARE(x.answers.messages, QStringList{kExists});
        QCOMPARE(shown_rows(d), kDefaultRows);
        QVERIFY(d.close());
        QCOMPARE(stored_rows(), kDefaultRows);
        // Index 4 is MR1. Its width of 10000 is still stored as 10000 after the refused edit and
        // the close.
        QCOMPARE(ww_wl_presets[4].ww, 10000);
    }

    void preset_edit_changes_the_first_selected_row()
    {
        Fixture x;
        Tsettings_form& d = x.open();
        // With rows 5 and 2 selected, the fields follow row 2, and the edit replaces row 2.
        select_rows(d, {5, 2});
        QCOMPARE(preset_fields(d), kDefaultRows[2]);
        // "+0500" is entered so the test can see the value converted before it is shown.
        set_preset_fields(d, {"CT", "Scano Bone", "900", "+0500"});
        d.SpeedButton6->click();
        QVERIFY(x.answers.messages.isEmpty());
        QVector<PresetRow> expected = kDefaultRows;
        // The list shows the converted number 500, not the text typed.
        expected[2] = {"CT", "Scano Bone", "900", "500"};
        QCOMPARE(shown_rows(d), expected);
        // A second edit with a field emptied is refused and changes nothing.
        d.Edit14->clear();
        d.SpeedButton6->click();
        QCOMPARE(x.answers.messages, QStringList{kMissing});
        QCOMPARE(shown_rows(d), expected);
        QVERIFY(d.close());
        QCOMPARE(stored_rows(), expected);
    }

    void preset_edit_without_selection_does_nothing()
    {
        Fixture x;
        Tsettings_form& d = x.open();
        // These fields duplicate Brain Soft, yet without a selection the save raises no warning at
        // all.
        set_preset_fields(d, {"CT", "Brain Soft", "135", "10"});
        d.SpeedButton6->click();
        set_preset_fields(d, {"CT", "New", "1", "2"});
        d.SpeedButton6->click();
        // Neither click gave a message, so the editor checks for a selection before it checks the
        // fields.
        QVERIFY(x.answers.messages.isEmpty());
        QCOMPARE(shown_rows(d), kDefaultRows);
    }

    void preset_selection_fills_the_fields()
    {
        Fixture x;
        Tsettings_form& d = x.open();
        select_rows(d, {3});
        QCOMPARE(preset_fields(d), kDefaultRows[3]);
        // Clearing the selection leaves the fields as they are, so an edit can still add them with
        // SpeedButton5.
        d.WW_WL_Listview->clearSelection();  // deselecting keeps what the fields hold
        QCOMPARE(preset_fields(d), kDefaultRows[3]);
        // With rows 6 and 4 selected, the fields show row 4.
        select_rows(d, {6, 4});
        QCOMPARE(preset_fields(d), kDefaultRows[4]);
    }

    void preset_delete_selected()
    {
        Fixture x;
        Tsettings_form& d = x.open();
        select_rows(d, {1, 3});
        // SpeedButton7 removes every selected row at once, without a confirming message.
        d.SpeedButton7->click();
        QVERIFY(x.answers.messages.isEmpty());
        const QVector<PresetRow> expected = {kDefaultRows[0], kDefaultRows[2], kDefaultRows[4], kDefaultRows[5],
                                              kDefaultRows[6]};
        QCOMPARE(shown_rows(d), expected);
        QVERIFY(d.close());
        QCOMPARE(stored_rows(), expected);
    }

    void preset_delete_all_leaves_the_presets()
    {
        Fixture x;
        Tsettings_form& d = x.open();
        // Every row is selected, so the delete empties the list.
        d.WW_WL_Listview->selectAll();
        d.SpeedButton7->click();
        QCOMPARE(d.WW_WL_Listview->rowCount(), 0);
        QVERIFY(d.close());
        // An empty list at close time doesn't replace the stored presets; they stay the seven
        // defaults.
        QCOMPARE(stored_rows(), kDefaultRows);
        // A new dialog fills from the stored presets and so shows all seven again.
        Tsettings_form& again = x.open();
        QCOMPARE(shown_rows(again), kDefaultRows);
    }

    // A row that does not convert leaves the presets whole instead of a list
    // cut off at that row.
    void presets_are_replaced_only_whole()
    {
        Fixture x;
        // Calls the copy-back directly with its field record, skipping the dialog. Valid ports
        // keep the failure to the preset rows.
        zv::SettingsFields fields;
        fields.local_port = "104";
        fields.remote_port = "104";
        fields.presets = {{"CT", "A", "100", "50"}, {"CT", "B", "12x", "50"}, {"MR", "C", "300", "150"}};
        // The return value reports no error even with a bad width in row B. The only effect of the
        // bad row is that the old presets stay whole, with row A not stored either.
        QCOMPARE(zv::copy_back_settings(fields), std::nullopt);
        QCOMPARE(stored_rows(), kDefaultRows);
        // With row B corrected, all three rows replace the seven defaults.
        fields.presets[1].ww = "200";
        QCOMPARE(zv::copy_back_settings(fields), std::nullopt);
        QCOMPARE(stored_rows(), fields.presets);
    }

    void preset_menu_follows_the_new_presets()
    {
        Fixture x;
        TForm1& f = x.f();
        // Gives the active viewport the CT modality, so its menu lists only the CT presets: four
        // of the seven.
        f.image_forms.modality[size_t(f.image_forms.active_image)] = "CT";
        f.Build_WW_WL_Menu(f.image_forms.active_image);
        QCOMPARE(f.WW_WL_PopUP->actions().size(), 4);
        Tsettings_form& d = x.open();
        set_preset_fields(d, {"CT", "Lung", "1500", "-600"});
        // Adds a CT preset and then deletes row 0, Brain Soft, so the menu must both gain and lose
        // an entry.
        d.SpeedButton5->click();
        select_rows(d, {0});
        d.SpeedButton7->click();
        // Closing rebuilds the active viewport's menu from the new presets; the test builds it
        // itself only before opening.
        QVERIFY(d.close());
        QStringList items;
        for (QAction* a : f.WW_WL_PopUP->actions())
            items << a->text();
        QCOMPARE(items, (QStringList{"Abdomen Soft [ WW=530 \\ WL=215 ]", "Scano Bone [ WW=860 \\ WL=490 ]",
                                     "Brain Bone [ WW=1565 \\ WL=395 ]", "Lung [ WW=1500 \\ WL=-600 ]"}));
    }

    // ---- controls that apply at once -----------------------------------------

    void line_width_table_data()
    {
        // stored is line_width before opening, bar is where the slider opens, setting is
        // line_width after opening and label is the label's text.
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("bar");
        QTest::addColumn<int>("setting");
        QTest::addColumn<QString>("label");
        // A stored 0 puts the slider at 1 but leaves both the setting and the label at 0.
        QTest::newRow("0: the bar at 1, the setting kept") << 0 << 1 << 0 << "Line Width (0)";
        QTest::newRow("5") << 5 << 5 << 5 << "Line Width (5)";
        // A stored 12 is brought down to 8 when the dialog opens, in the slider, the setting and
        // the label alike.
        QTest::newRow("12: brought to 8") << 12 << 8 << 8 << "Line Width (8)";
    }
    void line_width_table()
    {
        QFETCH(int, stored);
        Fixture x;
        ::line_width = stored;
        Tsettings_form& d = x.open();
        QTEST(d.TrackBar_LineWidth->value(), "bar");
        QTEST(int(::line_width), "setting");
        QTEST(d.Label_LineWidth->text(), "label");
        // Moving the bar sets the width at once.
        d.TrackBar_LineWidth->setValue(3);
        QCOMPARE(::line_width, 3);
        QCOMPARE(d.Label_LineWidth->text(), QStringLiteral("Line Width (3)"));
    }

    void transparent_background_data()
    {
        QTest::addColumn<bool>("transparent");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void transparent_background()
    {
        QFETCH(bool, transparent);
        Fixture x;
        // The background colour button (SpeedButton8) is enabled only while the background isn't
        // transparent.
        transparent_back = transparent;
        Tsettings_form& d = x.open();
        QCOMPARE(d.CheckBox8->isChecked(), transparent);
        QCOMPARE(d.SpeedButton8->isEnabled(), !transparent);
        // A real mouse click near the box's left edge, where its indicator sits, reaches the box
        // as a user's click would.
        QTest::mouseClick(d.CheckBox8, Qt::LeftButton, {}, QPoint(6, d.CheckBox8->height() / 2));
        QCOMPARE(transparent_back, !transparent);
        QCOMPARE(d.SpeedButton8->isEnabled(), transparent);
    }

    void check_boxes_apply_at_once_data()
    {
        QTest::addColumn<QString>("box");
        // The address of each bool setting goes through the table as a void*, so one body can
        // check every box. It is cast back to bool* below.
        QTest::addColumn<void*>("setting");
        QTest::newRow("Print Title") << "CheckBox1" << static_cast<void*>(&print_title);
        QTest::newRow("White Frame") << "CheckBox3" << static_cast<void*>(&white_frame);
        QTest::newRow("Print Preview") << "CheckBox4" << static_cast<void*>(&print_preview);
        QTest::newRow("Auto Fit") << "CheckBox5" << static_cast<void*>(&auto_fit_on_load);
        // The hidden footer box still sets its setting when clicked from code.
        QTest::newRow("Footer (hidden)") << "dravimox_footer_view_chx" << static_cast<void*>(&view_footer);
    }
    void check_boxes_apply_at_once()
    {
        QFETCH(QString, box);
        QFETCH(void*, setting);
        Fixture x;
        bool& value = *static_cast<bool*>(setting);
        Tsettings_form& d = x.open();
        auto* check = d.findChild<QCheckBox*>(box);
        QVERIFY(check);
        const bool before = value;
        // Each box opens showing its setting, and each click flips the setting at once, with no
        // close.
        QCOMPARE(check->isChecked(), before);
        check->click();
        QCOMPARE(value, !before);
        check->click();
        QCOMPARE(value, before);
    }

    void measure_unit_applies_at_once()
    {
        Fixture x;
        // A fresh Fixture starts with millimetres, index 0.
        QCOMPARE(measure_unit, 0);
        Tsettings_form& d = x.open();
        d.comboMeasureUnit->setFocus();
        // The Down key moves the combo from mm to inch, as a keyboard user would change it.
        QTest::keyClick(d.comboMeasureUnit, Qt::Key_Down);
        QCOMPARE(d.comboMeasureUnit->currentIndex(), 1);
        QCOMPARE(measure_unit, 1);
    }

    // ---- OK recolours the drawing objects -----------------------------------

    void ok_recolours_every_object_data()
    {
        // objects is the number of line objects per viewport, selected is the selection flag per
        // viewport and paints is the repaints expected per viewport.
        QTest::addColumn<QVector<int>>("objects");  // per viewport
        QTest::addColumn<QVector<int>>("selected");
        QTest::addColumn<QVector<int>>("paints");   // per viewport
        // Two in viewport 0, one in each other viewport: every object repaints
        // the selected viewports once.
        QTest::newRow("five objects") << QVector<int>{2, 1, 1, 1} << QVector<int>{1, 1, 0, 0}
                                      << QVector<int>{5, 5, 0, 0};
        // Without objects, OK recolours nothing and repaints no viewport, even a selected one.
        QTest::newRow("no objects") << QVector<int>{0, 0, 0, 0} << QVector<int>{1, 0, 0, 0}
                                    << QVector<int>{0, 0, 0, 0};
    }
    void ok_recolours_every_object()
    {
        // paints isn't fetched; QTEST reads it from the data row below.
        QFETCH(QVector<int>, objects);
        QFETCH(QVector<int>, selected);
        Fixture x;
        TForm1& f = x.f();
        // Switches to four viewports, so all four image controls take part.
        f.View_Four_Images_ActExecute(nullptr);
        for (int n = 0; n < 4; ++n)
            x.v.put(n, zv_test::grey8(64, 64, [](int c, int r) { return (c + r) & 0xFF; }));
        for (int n = 0; n < 4; ++n) {
            f.image_forms.selected[size_t(n)] = uint8_t(selected[n]);
            f.drawing_objects[size_t(n)] = QVector<TDrawing_Objects>(objects[n], line_object(rgb(9, 9, 9)));
        }
        // The annotation colour differs from the objects' colour, so the recolouring shows.
        draw_font.color = rgb(255, 0, 255);
        QVector<int> paints(4, 0);
        // Counts each OnPaint of each image control by viewport index.
        for (int n = 0; n < 4; ++n)
            connect(x.v.image(n), &zv::ImageControl::OnPaint, this, [&paints, n] { ++paints[n]; });
        // Lets the paints queued by loading the images run, then zeroes the counts so only the
        // paints caused by OK are counted.
        QCoreApplication::processEvents();
        paints.fill(0);

        Tsettings_form& d = x.open();
        // Only the OK button recolours; closing by the box doesn't, as
        // close_box_copies_without_recolouring shows.
        d.BitBtn1->click();
        QVERIFY(!d.isVisible());
        // For "five objects", each of the five objects repaints both selected viewports once, so 5
        // each; the unselected viewports get none.
        QTEST(paints, "paints");
        // Every object in every viewport, selected or not, takes the annotation font colour.
        for (const auto& list : f.drawing_objects)
            for (const TDrawing_Objects& o : list)
                QCOMPARE(o.font_color, rgb(255, 0, 255));
    }

    // ---- fonts and colours ------------------------------------------------------

    void font_dialog_data()
    {
        // true opens the title font with SpeedButton2 and changes print_font; false opens the
        // annotation font with SpeedButton3 and changes draw_font.
        QTest::addColumn<bool>("title");  // "Print Title Font", else "Annotation Font"
        QTest::addColumn<bool>("ok");
        QTest::newRow("title font, OK") << true << true;
        QTest::newRow("title font, Cancel") << true << false;
        QTest::newRow("annotation font, OK") << false << true;
        QTest::newRow("annotation font, Cancel") << false << false;
    }

    // OK on what the dialog opened with stores the record as it was, its face
    // name too, although that face is drawn by a substitute here.
    void font_dialog_ok_unchanged_data()
    {
        QTest::addColumn<bool>("title");
        QTest::newRow("title font") << true;
        QTest::newRow("annotation font") << false;
    }
    // Accepting without changing anything must store the record field for field as it was, its
    // face name included.
    void font_dialog_ok_unchanged()
    {
        QFETCH(bool, title);
        Fixture x;
        _print_font& record = title ? print_font : draw_font;
        const _print_font before = record;
        // Both records start with this face at fresh start, so the check covers a face the
        // platform may draw with a substitute.
        QCOMPARE(before.name, QStringLiteral("Times New Roman"));
        x.answers.font = [](zv::FontColourDialog&) { return int(QDialog::Accepted); };
        Tsettings_form& d = x.open();
        (title ? d.SpeedButton2 : d.SpeedButton3)->click();
        QCOMPARE(record.name, before.name);
        QCOMPARE(record.size, before.size);
        QCOMPARE(record.bold, before.bold);
        QCOMPARE(record.italic, before.italic);
        QCOMPARE(record.color, before.color);
        // The sample's size and weight follow the accepted font.
        QCOMPARE(d.Panel1->font().pointSize(), int(before.size));
        QCOMPARE(d.Panel1->font().bold(), before.bold);
    }
    // The handler records what the font dialog opened with, then changes the face, size, style and
    // colour before answering. Afterwards OK must store the choice, and Cancel must leave both the
    // record and the sample as they were.
    void font_dialog()
    {
        QFETCH(bool, title);
        QFETCH(bool, ok);
        Fixture x;
        _print_font& record = title ? print_font : draw_font;
        // The other record is watched so that opening one font can't change the other.
        const _print_font& other = title ? draw_font : print_font;
        const _print_font record_before = record;
        const _print_font other_before = other;

        QFont opened_with;
        int32_t opened_colour = -1;
        QStringList colours;
        x.answers.font = [&](zv::FontColourDialog& dialog) {
            opened_with = dialog.font();
            opened_colour = dialog.colour();
            // The colour names are copied while the dialog is still open.
            for (int i = 0; i < dialog.colour_list()->count(); ++i)
                colours << dialog.colour_list()->itemText(i);
            QFont chosen(QStringLiteral("DejaVu Sans"));
            chosen.setPointSize(17);
            chosen.setBold(true);
            chosen.setItalic(true);
            chosen.setUnderline(true);
            dialog.font_picker()->setCurrentFont(chosen);
            // Maroon is picked by its name in the dialog's colour list; OK must store it as
            // rgb(128,0,0).
            dialog.colour_list()->setCurrentIndex(dialog.colour_list()->findText(QStringLiteral("Maroon")));
            return ok ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        Tsettings_form& d = x.open();
        const QFont sample_before = d.Panel1->font();
        (title ? d.SpeedButton2 : d.SpeedButton3)->click();

        // The dialog opened with the record's size, style and colour.
        QCOMPARE(opened_with.pointSize(), int(record_before.size));
        QCOMPARE(opened_with.bold(), record_before.bold);
        QCOMPARE(opened_with.italic(), record_before.italic);
        QCOMPARE(opened_colour, record_before.color);
        // Only the first 16 names are compared, so longer lists also pass.
        QCOMPARE(colours.mid(0, 16), (QStringList{"Black", "Maroon", "Green", "Olive", "Navy", "Purple", "Teal",
                                                  "Gray", "Silver", "Red", "Lime", "Yellow", "Blue", "Fuchsia",
                                                  "Aqua", "White"}));
        if (ok) {
            QCOMPARE(record.name, QStringLiteral("DejaVu Sans"));
            QCOMPARE(int(record.size), 17);
            QVERIFY(record.bold);
            QVERIFY(record.italic);
            QCOMPARE(record.color, rgb(128, 0, 0));
            // Only the text colour is chosen here; the background colour is left untouched.
            QCOMPARE(record.back_color, record_before.back_color);
            // The sample shows the whole choice, underline included.
            QCOMPARE(d.Panel1->font().family(), QStringLiteral("DejaVu Sans"));
            // Underline shows only in the sample; the record's checks cover only face, size, bold,
            // italic and colours.
            QVERIFY(d.Panel1->font().underline());
            QCOMPARE(d.Panel1->palette().color(QPalette::WindowText), QColor(128, 0, 0));
        } else {
            QCOMPARE(record.name, record_before.name);
            QCOMPARE(record.size, record_before.size);
            QCOMPARE(record.bold, record_before.bold);
            QCOMPARE(record.italic, record_before.italic);
            QCOMPARE(record.color, record_before.color);
            // After Cancel the sample keeps the exact font it had before the click.
            QCOMPARE(d.Panel1->font(), sample_before);
        }
        QCOMPARE(other.name, other_before.name);
        QCOMPARE(other.size, other_before.size);
        QCOMPARE(other.color, other_before.color);
    }

    // Both colour buttons open the main window's one colour dialog at the
    // colour in use: the line colour, the annotation background colour;
    // never at the colour the dialog was left with.
    void colour_dialog_is_the_main_windows_and_opens_at_the_colour_in_use()
    {
        Fixture x;
        QList<QColor> opened_with;
        QList<QColorDialog*> dialogs;
        QColor next;
        bool ok = true;
        // Each run records the dialog object and its opening colour, then sets the next colour and
        // answers by ok.
        x.answers.colour = [&](QColorDialog& dialog) {
            dialogs << &dialog;
            opened_with << dialog.currentColor();
            dialog.setCurrentColor(next);
            return ok ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        line_color = rgb(0, 0, 0);
        draw_font.back_color = rgb(7, 8, 9);
        // Not transparent, so SpeedButton8 is enabled; a click on a disabled button would open
        // nothing.
        transparent_back = false;
        Tsettings_form& d = x.open();

        next = QColor(255, 0, 0);
        d.SpeedButton9->click();  // "    Line Color": starts from the line colour
        QCOMPARE(line_color, rgb(255, 0, 0));
        next = QColor(1, 2, 3);
        d.SpeedButton8->click();  // "Annotation BackColor": starts from the background colour
        QCOMPARE(draw_font.back_color, rgb(1, 2, 3));
        // The colour's text form for rgb(1,2,3) lists the three parts in reverse order of rgb's
        // arguments.
        QCOMPARE(zv::colour_to_text(draw_font.back_color), QStringLiteral("$00030201"));
        next = QColor(0, 0, 255);
        // From here on each answer is Cancel, which must leave both colours as they were.
        ok = false;
        d.SpeedButton9->click();
        QCOMPARE(line_color, rgb(255, 0, 0));
        d.SpeedButton8->click();  // the cancelled blue is not where it starts
        QCOMPARE(draw_font.back_color, rgb(1, 2, 3));

        // The opening colours in order: black, (7,8,9), then the red stored by the first OK, then
        // (1,2,3). The cancelled blue never appears as a starting colour.
        QCOMPARE(opened_with, (QList<QColor>{QColor(0, 0, 0), QColor(7, 8, 9), QColor(255, 0, 0), QColor(1, 2, 3)}));
        QCOMPARE(dialogs.size(), 4);
        // All four runs used the main window's ColorDialog1 object.
        for (QColorDialog* dialog : dialogs)
            QCOMPARE(dialog, x.f().ColorDialog1);
    }

    // ---- pickers -------------------------------------------------------------

    void logo_and_folder_pickers()
    {
        Fixture x;
        QStringList asked;
        QString answer;
        // The hook gets the picker kind and caption and returns the chosen path; an empty answer
        // stands for Cancel.
        DialogSeam::set_picker_hook([&](const QString& kind, const QString& caption) {
            asked << kind + "|" + caption;
            return answer;
        });
        const QString folder_before = patients_folder;
        Tsettings_form& d = x.open();

        answer = "/pictures/logo.bmp";
        // SpeedButton1 picks the logo and stores it in the customer record at once, as well as in
        // Edit4.
        d.SpeedButton1->click();
        QCOMPARE(customer.logo, QStringLiteral("/pictures/logo.bmp"));  // at once
        QCOMPARE(d.Edit4->text(), QStringLiteral("/pictures/logo.bmp"));
        // A name with no extension gets ".bmp" added.
        answer = "/pictures/badge";  // typed without extension: the default one is added
        d.SpeedButton1->click();
        QCOMPARE(customer.logo, QStringLiteral("/pictures/badge.bmp"));
        answer.clear();  // Cancel
        // Cancel leaves the logo as it was.
        d.SpeedButton1->click();
        QCOMPARE(customer.logo, QStringLiteral("/pictures/badge.bmp"));

        answer = "/srv/other patients";
        // SpeedButton4 picks the patients folder but only fills Edit5; the setting changes on
        // close.
        d.SpeedButton4->click();
        QCOMPARE(d.Edit5->text(), QStringLiteral("/srv/other patients"));
        QCOMPARE(patients_folder, folder_before);  // only the field, until the close
        answer.clear();
        d.SpeedButton4->click();
        QCOMPARE(d.Edit5->text(), QStringLiteral("/srv/other patients"));
        QVERIFY(d.close());
        QCOMPARE(patients_folder, QStringLiteral("/srv/other patients"));

        // Three file pickers captioned "Open" and two folder pickers captioned "Browse for
        // Folder", the cancelled ones included.
        QCOMPARE(asked, (QStringList{"open|Open", "open|Open", "open|Open", "folder|Browse for Folder",
                                     "folder|Browse for Folder"}));
    }

    // ---- the action -------------------------------------------------------------

    void settings_action_runs_a_fresh_dialog()
    {
        Fixture x;
        QList<Tsettings_form*> seen;
        // Runs in place of the modal run. The negative returns mark which check failed; a failed
        // check leaves customer.name unchanged, and the QCOMPAREs below catch that.
        x.answers.settings = [&](Tsettings_form& d) {
            seen << &d;
            // While the dialog runs, the global settings_form must point at the dialog being run.
            if (settings_form != &d)
                return -1;
            // Shown so that OK can hide it, which makes the visibility check below mean something.
            d.show();  // as the modal run shows it
            // The run's dialog must be filled from the current settings. The second run sees "Run
            // 1" here, which proves it is a new dialog built after the first one's copy-back.
            if (d.Edit1->text() != customer.name)
                return -2;
            d.Edit1->setText(QStringLiteral("Run %1").arg(seen.size()));
            d.BitBtn1->click();
            // Returns the dialog's own result only if OK closed it.
            return d.isVisible() ? -3 : d.result();
        };
        x.f().Settings_ActExecute(nullptr);
        QCOMPARE(customer.name, QStringLiteral("Run 1"));
        // After the run the action clears settings_form again.
        QCOMPARE(settings_form, nullptr);
        x.f().Settings_ActExecute(nullptr);
        QCOMPARE(customer.name, QStringLiteral("Run 2"));
        QCOMPARE(seen.size(), 2);
    }
};

// Builds the application object and runs the slots. The .moc include provides the meta-object code
// Q_OBJECT needs for a class declared in a .cpp file.
QTEST_MAIN(TestSettingsDialog)
#include "tst_settings_dialog.moc"
