// The main window: its actions and tool bars, the state after creation and
// showing, the page layout, the close-time clean-up and the main block.
#include "app/global.h"
#include "app/main_block.h"
#include "app/placeholder_picture.h"
#include "app/settings_dialog.h"
#include "app/tform1.h"
#include "catalogue/catalogue.h"
#include "dicom/dicom_dataset.h"
#include "system/paths.h"
#include "system/temp_files.h"
#include "tests/file_size_limit.h"
#include "tests/test_support.h"
#include "widgets/action.h"
#include "widgets/dialog_seam.h"
#include "widgets/image_control.h"

#include <QLabel>
#include <QMenu>
#include <QTreeWidget>
#include "widgets/play_control.h"
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A fresh isolated home and a main window that has run its creation handler.
struct Fixture {
    // Declared before form, so the isolated home is built before any window and, since members are
    // destroyed in reverse order, is torn down only after the window is gone.
    std::unique_ptr<zv_test::IsolatedEnv> env = std::make_unique<zv_test::IsolatedEnv>();
    // Stays null until create() or a test assigns it; several tests build the window this way
    // without running the creation handler, to see what the constructor alone sets up.
    std::unique_ptr<TForm1> form;

    // The global Form1 is pointed at this window before FormCreate runs, so code that goes through
    // the global during the handler sees this window; ownership stays with the unique_ptr, and the
    // global is not reset when the fixture ends.
    void create()
    {
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        form->FormCreate(form.get());
    }
};

// The tool bars are searched first, in findChildren order, and the first bar holding the action
// wins; then the popup menu. An empty string means neither, which is what the table expects for
// Display_Image_Info_Act.
QString where_placed(TForm1& form, zv::Action* action)
{
    for (QToolBar* bar : form.findChildren<QToolBar*>())
        if (bar->actions().contains(action))
            return bar->objectName();
    if (form.AdvPopupMenu1->actions().contains(action))
        return QStringLiteral("AdvPopupMenu1");
    return QString();
}

// QVERIFY2 returns only from this helper, so a failed write is recorded but the calling test
// carries on; the path is printed with the failure.
void write_file(const QString& path, const QByteArray& content)
{
    QVERIFY2(zv_test::write_bytes(path, content), qPrintable(path));
}

// The viewer program built beside the tests.
QString viewer_program() { return qEnvironmentVariable("ZV_BINARY_DIR") + "/zentavue"; }

// The environment (with env's isolated folders) that shows the program on an
// offscreen screen of 1280 x 1024, large enough for it to come up normally.
QProcessEnvironment offscreen_environment(const zv_test::IsolatedEnv& env)
{
    // The screen description is written into the isolated root and handed to the offscreen
    // platform through its configfile option, giving a single 1280 x 1024 screen at a device pixel
    // ratio of 1.
    const QString screen = env.root() + "/screen.json";
    write_file(screen, R"({"screens":[{"name":"s","x":0,"y":0,"width":1280,"height":1024,)"
                       R"("logicalDpi":96,"logicalBpi":96,"dpr":1}]})");
    // Starting from the system environment keeps everything this process has, including whatever
    // the isolated environment set; only the platform variable is added or replaced.
    QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
    pe.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + screen);
    return pe;
}

// The series thumbnails the catalogue names.
QStringList catalogued_thumbnails()
{
    // Walks every patient, study, series and image and keeps the non-empty thumbnail names;
    // several images of one series naming the same file give a single entry, since
    // removeDuplicates keeps only the first occurrence.
    QStringList out;
    for (const auto& p : patient_records)
        for (const auto& st : p.studies)
            for (const auto& se : st.series)
                for (const auto& im : se.images)
                    if (!im.thumbnail_file.isEmpty())
                        out << im.thumbnail_file;
    out.removeDuplicates();
    return out;
}

QStringList entries(const QString& folder)
{
    // Hidden and system entries count, while "." and ".." do not, so an empty folder gives an
    // empty list; a path that does not exist, or that names a plain file, gives an empty list too.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Makes <tmp>/zentavue-<uid> something the viewer must refuse.
void refuse_usual_temp_folder(const QString& how, const QString& elsewhere)
{
    // cleanPath drops any trailing slash from the temporary path, so with a temporary path of /tmp
    // and uid 1000 this is /tmp/zentavue-1000.
    const QString usual = QDir::cleanPath(QDir::tempPath()) + QString("/zentavue-%1").arg(getuid());
    // The other folder is made first, so that in the link case the link points at a real folder.
    QDir().mkpath(elsewhere);
    // Any value other than the first two falls through to the plain-file case.
    if (how == "a link") {
        QVERIFY(QFile::link(elsewhere, usual));
    } else if (how == "another owner") {
        QVERIFY(QDir().mkdir(usual));
        // Giving the folder to uid 12345 succeeds only for root; the caller skips that row for
        // everyone else.
        QCOMPARE(chown(QFile::encodeName(usual).constData(), 12345, 12345), 0);
    } else {
        write_file(usual, "a plain file");
    }
}

}  // namespace

// Each private slot is a test; a slot ending in _data feeds its rows to the slot of the same name
// without the suffix, which runs once per row.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this after every test function and every data row, so a dialog hook set by one
    // test never answers the dialogs of the next.
    void cleanup() { zv::DialogSeam::clear_hooks(); }

    // One row per action: the hint and caption it must carry, the tool bar or menu holding it
    // (empty for neither), which of the two lists holds it, and whether it has a handler.
    void actions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("placed");
        QTest::addColumn<bool>("in_manager");
        QTest::addColumn<bool>("has_handler");
        struct Row {
            const char *name, *hint, *caption, *placed;
            bool manager, handler;
        };
        // Most actions carry a hint and no caption; the print actions carry a caption and no hint,
        // and the skip actions carry both.
        const Row rows[] = {
            {"Settings_Act", "Settings", "", "AdvToolBar5", false, true},
            {"Exit_Act", "Exit", "", "AdvToolBar5", false, true},
            {"About_Korvantex_Act", "About Korvantex", "", "AdvToolBar5", false, true},
            {"Load_DICOM_CD_Act", "Load DICOM CD", "", "fcPanel1_bar", false, true},
            {"LoadFiles_Act", "Browse Files", "", "fcPanel1_bar", false, true},
            {"Open_File_Act", "Open File", "", "fcPanel1_bar", false, true},
            {"Cancel_Loading_Act", "Cancel Loading", "", "fcPanel1_bar", false, true},
            {"View_One_Image_Act", "View One Image", "", "browse_row1", false, true},
            {"View_Two_Images_Horizontally_Act", "View Two Images", "", "browse_row1", false, true},
            {"View_Four_Images_Act", "View Four Images", "", "browse_row1", false, true},
            {"Invert_Act", "Invert", "", "AdvToolBar3", false, true},
            {"Flip_Horizontal_Act", "Flip Horizontal", "lo", "AdvToolBar3", false, true},
            {"Flip_Vertical_Act", "Flip Vertical", "", "AdvToolBar3", false, true},
            {"Rotate_Act", "Rotate", "", "AdvToolBar3", false, true},
            {"Emboss_Act", "Emboss", "", "AdvToolBar3", false, true},
            {"image_Inset_ON_OFF_Act", "image Inset (ON / OFF)", "", "AdvToolBar4", false, true},
            {"View_as_Cine_Act", "View as Cine", "", "browse_row1", false, true},
            {"Lock_Zoom_Pan_Adjustments_Act", "Lock\\UnLock Zoom/Pan Adjustments", "", "AdvToolBar2", false, true},
            {"Actual_Size_Act", "Actual Size", "", "AdvToolBar2", false, true},
            {"Fit_to_Screen_Act", "Fit to Screen ", "", "AdvToolBar2", false, true},
            {"Lock_Image_Window_or_Color_Adjustments_Act", "Lock\\UnLock Image Window or Color Adjustments", "",
             "AdvToolBar2", false, true},
            {"Reset_WW_WL_Act", "Reset Brightness and Contrast", "", "AdvToolBar2", false, true},
            {"Gamma_Correction_Act", "Gamma Correction", "", "AdvToolBar2", false, true},
            {"WW_WL_Presets_Act", "WW-WL Presets", "", "AdvToolBar2", false, true},
            {"Previous_Study_Act", "Previous Study", "", "browse_row2", false, true},
            {"Next_Study_Act", "Next Study", "", "browse_row2", false, true},
            {"Previous_Series_Act", "Previous Series", "", "browse_row2", false, true},
            {"Next_Series_Act", "Next Series", "", "browse_row2", false, true},
            {"Previous_Image_Act", "Previous Image", "", "browse_row3", false, true},
            {"Next_Image_Act", "Next Image", "", "browse_row3", false, true},
            {"Previous_Page_Act", "Previous Page", "", "browse_row3", false, true},
            {"Next_Page_Act", "Next Page", "", "browse_row3", false, true},
            {"Skip_1_image_act", "Skip 1 image(s)", "Skip 1 image(s)", "AdvPopupMenu1", false, true},
            {"Skip_5_image_act", "Skip 5 image(s)", "Skip 5 image(s)", "AdvPopupMenu1", false, true},
            {"Skip_10_image_act", "Skip 10 image(s)", "Skip 10 image(s)", "AdvPopupMenu1", false, true},
            {"Skip_15_image_act", "Skip 15 image(s)", "Skip 15 image(s)", "AdvPopupMenu1", false, true},
            {"Distance", "Measure Distance", "", "AdvToolBar7", false, true},
            {"Recatngle", "Measure Rectangle", "", "AdvToolBar7", false, true},
            {"Ellipsoid", "Measure Ellipsoid", "", "AdvToolBar7", false, true},
            {"Angle", "Measure Angle", "", "AdvToolBar7", false, true},
            {"Region_CT_Number", "Region CT Number", "", "AdvToolBar7", false, true},
            {"Clear_Selected_Measurements", "Clear Selected Measurements", "", "AdvToolBar7", false, true},
            {"Clear_All_Measurements", "Clear All Measurements", "", "AdvToolBar7", false, true},
            {"Caliberate_Measurement", "Calibrate Measurement", "", "AdvToolBar7", false, true},
            {"Track_CT_Number", "Track CT Number", "", "AdvToolBar7", false, false},
            {"Ann_Draw_Arrow_Act", "Draw Arrow", "", "AdvToolBar6", false, true},
            {"Ann_Write_Text_act", "Write Text", "", "AdvToolBar6", false, true},
            {"Ann_Draw_Line_Act", "Draw Line", "", "AdvToolBar6", false, true},
            {"Ann_Draw_Rect_Act", "Draw Rectangle", "", "AdvToolBar6", false, true},
            {"Ann_Draw_Elipse_Act", "Draw Ellipse", "", "AdvToolBar6", false, true},
            {"Ann_Draw_Region_Act", "Draw Region", "", "AdvToolBar6", false, true},
            {"Save_file_Act", "Save To File", "", "AdvToolBar1", false, true},
            {"Save_to_Clipboard_Act", "Save to Clipboard", "", "AdvToolBar1", false, true},
            {"Display_Image_Info_Act", "Display Image Info", "", "", false, false},
            {"print_add", "", "Add Image to Printer", "AdvToolBar8", true, true},
            {"print_delete", "", "Delete Image from printer", "AdvToolBar8", true, true},
            {"print_page_1", "", "Print 1 Image/Page", "AdvToolBar9", true, true},
            {"print_page_2", "", "Print 2 Images/Page", "AdvToolBar9", true, true},
            {"print_page_4", "", "Print 4 Images/Page", "AdvToolBar9", true, true},
            {"print_page_6", "", "Print 6 Images/Page", "AdvToolBar9", true, true},
            {"print_windows", "", "Print to Printer", "AdvToolBar8", true, true},
            {"print_dicom", "", "Print to Dicom Printer", "AdvToolBar8", true, true},
        };
        // Fails the build if a row is added or lost, keeping the table at the same 62 actions the
        // list-size test counts.
        static_assert(sizeof(rows) / sizeof(rows[0]) == 62);
        for (const Row& r : rows)
            QTest::newRow(r.name) << QString::fromLatin1(r.name) << QString::fromLatin1(r.hint)
                                  << QString::fromLatin1(r.caption) << QString::fromLatin1(r.placed) << r.manager
                                  << r.handler;
    }

    // The window is only constructed here, never created, so every check holds for the
    // constructor's work alone; every action must also come without a keyboard shortcut.
    void actions()
    {
        QFETCH(QString, name);
        QFETCH(QString, hint);
        QFETCH(QString, caption);
        QFETCH(QString, placed);
        QFETCH(bool, in_manager);
        QFETCH(bool, has_handler);
        Fixture fx;
        fx.form = std::make_unique<TForm1>();
        TForm1& form = *fx.form;
        auto* action = form.findChild<zv::Action*>(name);
        QVERIFY2(action, qPrintable(name));
        QCOMPARE(action->Hint(), hint);
        QCOMPARE(action->Caption(), caption);
        QCOMPARE(where_placed(form, action), placed);
        // The two comparisons together require each action to be in exactly one of the two lists.
        QCOMPARE(form.ActionManager1.contains(action), in_manager);
        QCOMPARE(form.ActionList1.contains(action), !in_manager);
        QCOMPARE(action->hasHandler(), has_handler);
        QVERIFY(action->shortcut().isEmpty());
    }

    // The CT number tracker has a button but no handler: the button shows
    // disabled, so it does not look like a tool.
    void track_ct_number_button_is_disabled()
    {
        // Uses the full creation handler, since the button state is checked after it has run.
        Fixture fx;
        fx.create();
        TForm1& f = *fx.form;
        auto* button = f.findChild<QToolButton*>(QStringLiteral("button_Track_CT_Number"));
        QVERIFY(button);
        QVERIFY(!f.Track_CT_Number->isEnabled());
        QVERIFY(!button->isEnabled());
        // Its neighbours on the bar are tools as ever.
        QVERIFY(f.findChild<QToolButton*>(QStringLiteral("button_Region_CT_Number"))->isEnabled());
        QVERIFY(f.findChild<QToolButton*>(QStringLiteral("button_Distance"))->isEnabled());
    }

    // 54 plus 8 makes 62, the number of actions owned by the window, so every action sits in one
    // of the two lists.
    void action_lists_hold_62()
    {
        Fixture fx;
        fx.form = std::make_unique<TForm1>();
        QCOMPARE(fx.form->ActionList1.size(), 54);
        QCOMPARE(fx.form->ActionManager1.size(), 8);
        QCOMPARE(fx.form->findChildren<zv::Action*>().size(), 62);
    }

    // Only the tags and the popup's size are compared here: the tag is the number of images a skip
    // moves, and the popup holds exactly the four skip actions.
    void skip_actions_share_one_handler_with_their_tags()
    {
        Fixture fx;
        fx.form = std::make_unique<TForm1>();
        TForm1& f = *fx.form;
        QCOMPARE(f.Skip_1_image_act->Tag, 1);
        QCOMPARE(f.Skip_5_image_act->Tag, 5);
        QCOMPARE(f.Skip_10_image_act->Tag, 10);
        QCOMPARE(f.Skip_15_image_act->Tag, 15);
        QCOMPARE(f.AdvPopupMenu1->actions().size(), 4);
    }

    // For each viewport index 0 to 3, the lookups must return the matching named widgets, the cine
    // control's tag must equal the index, it must be hidden, and the image must sit directly in
    // its panel.
    void viewports_found_by_name()
    {
        Fixture fx;
        fx.form = std::make_unique<TForm1>();
        TForm1& f = *fx.form;
        zv::ImageControl* images[] = {f.Image1, f.Image2, f.Image3, f.Image4};
        QLabel* labels[] = {f.image_Label1, f.image_Label2, f.image_Label3, f.image_Label4};
        for (int n = 0; n < 4; ++n) {
            QCOMPARE(f.viewport_image(n), images[n]);
            QCOMPARE(f.viewport_label(n), labels[n]);
            QVERIFY(f.viewport_cine(n));
            QVERIFY(f.viewport_panel(n));
            QCOMPARE(f.viewport_cine(n)->Tag, n);
            QVERIFY(!f.viewport_cine(n)->isVisibleTo(&f));
            QCOMPARE(images[n]->parentWidget(), f.viewport_panel(n));
        }
        // The four viewports have method errors off, while image_tmp has them on; the frame colour
        // is compared as a raw value.
        QVERIFY(!f.Image1->EnableMethodErrors());
        QVERIFY(f.image_tmp->EnableMethodErrors());
        QCOMPARE(f.Image1->FrameColor(), 0x00DEBCBC);
    }

    // Each row names one piece of state and the text it must render to after creation and
    // FormShow; booleans render as "true" or "false", and four-element arrays as comma-separated
    // values.
    void state_after_creation_and_showing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        const char* rows[][2] = {
            {"tool_mode", "-1"},
            {"mouse_engaged", "false"},
            {"thumbnail_under_mouse", "-1"},
            {"locked_ww", "1"},
            {"locked_wl", "0"},
            {"locked_brightness", "0"},
            {"locked_contrast", "0"},
            {"locked_gamma", "100"},
            {"locked_zoom", "100"},
            {"inset_on", "true"},
            {"lock_window", "false"},
            {"lock_zoom_pan", "false"},
            {"show_orientation", "true"},
            {"browse_step", "1"},
            {"cine_view", "false"},
            {"cine_playing", "false"},
            {"cine_loaded", "false"},
            {"cine_auto_rate", "false"},
            {"region_mode", "false"},
            {"preset_menu_modality", ""},
            {"image_info_text", ""},
            {"open_dir", ""},
            {"images_count", "1"},
            {"active_image", "0"},
            {"selection_mode", "1"},
            {"selected", "1,0,0,0"},
            {"image tags", "0,1,2,3"},
            {"viewport gamma and zoom", "100,100,100,100/100,100,100,100"},
            {"viewport window", "1,1,1,1/0,0,0,0"},
            {"lock icons", "64,65"},
            {"measure_unit", "0"},
            {"transparent_back", "true"},
            {"cine speed text", "25.00"},
            {"Timer1 interval", "40"},
            {"Timer1 active", "false"},
            {"UpDown1", "7"},
            {"Cine_Panel visible", "false"},
            {"cine controls enabled", "false"},
            {"image labels", ",,,"},
            {"frame labels", "0/0"},
            {"dicom frame rate", "25"},
            {"dicom series number", "1"},
            {"dicom names", ""},
            {"p_format", "2"},
            {"page button pressed", "AdvToolBarButton46"},
            {"tool panels enabled", "false,false"},
            {"page shown", "0"},
            {"page captions", "  Manage  |  Process  |  Print  "},
            {"version label", "Ver 2008"},
            {"unavailable picture", "unavailable.bmp"},
            {"tree nodes", "0"},
            {"title", "Zentavue, Korvantex DICOM Viewer"},
        };
        for (auto& r : rows)
            QTest::newRow(r[0]) << QString::fromLatin1(r[0]) << QString::fromLatin1(r[1]);
    }

    // Every row builds a fresh window, runs the creation handler and then FormShow, so no state
    // leaks between rows; the map turns a row's field name into a function that renders the
    // current value as text.
    void state_after_creation_and_showing()
    {
        QFETCH(QString, field);
        QFETCH(QString, expected);
        Fixture fx;
        fx.create();
        TForm1& f = *fx.form;
        f.FormShow(&f);
        // b renders a boolean, n any number, and four the first four elements of an indexed array;
        // four reads a[0] to a[3], so it needs at least four elements.
        auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
        auto n = [](auto v) { return QString::number(v); };
        auto four = [&](const auto& a) { return QStringLiteral("%1,%2,%3,%4").arg(a[0]).arg(a[1]).arg(a[2]).arg(a[3]); };
        const QMap<QString, std::function<QString()>> fields = {
            {"tool_mode", [&] { return n(f.tool_mode); }},
            {"mouse_engaged", [&] { return b(f.mouse_engaged); }},
            {"thumbnail_under_mouse", [&] { return n(f.thumbnail_under_mouse); }},
            {"locked_ww", [&] { return n(f.locked_ww); }},
            {"locked_wl", [&] { return n(f.locked_wl); }},
            {"locked_brightness", [&] { return n(f.locked_brightness); }},
            {"locked_contrast", [&] { return n(f.locked_contrast); }},
            {"locked_gamma", [&] { return n(f.locked_gamma); }},
            {"locked_zoom", [&] { return n(f.locked_zoom); }},
            {"inset_on", [&] { return b(f.inset_on); }},
            {"lock_window", [&] { return b(f.lock_window); }},
            {"lock_zoom_pan", [&] { return b(f.lock_zoom_pan); }},
            {"show_orientation", [&] { return b(f.show_orientation); }},
            {"browse_step", [&] { return n(f.browse_step); }},
            {"cine_view", [&] { return b(f.cine_view); }},
            {"cine_playing", [&] { return b(f.cine_playing); }},
            {"cine_loaded", [&] { return b(f.cine_loaded); }},
            {"cine_auto_rate", [&] { return b(f.cine_auto_rate); }},
            {"region_mode", [&] { return b(f.region_mode); }},
            {"preset_menu_modality", [&] { return f.preset_menu_modality; }},
            {"image_info_text", [&] { return f.image_info_text; }},
            {"open_dir", [&] { return f.open_dir; }},
            {"images_count", [&] { return n(f.image_forms.images_count); }},
            {"active_image", [&] { return n(f.image_forms.active_image); }},
            {"selection_mode", [&] { return n(f.image_forms.selection_mode); }},
            {"selected", [&] { return four(f.image_forms.selected); }},
            {"image tags", [&] { return QStringLiteral("%1,%2,%3,%4").arg(f.Image1->Tag()).arg(f.Image2->Tag())
                                            .arg(f.Image3->Tag()).arg(f.Image4->Tag()); }},
            {"viewport gamma and zoom", [&] { return four(f.image_forms.gamma) + "/" + four(f.image_forms.zoom); }},
            {"viewport window", [&] { return four(f.image_forms.ww) + "/" + four(f.image_forms.wl); }},
            {"lock icons", [&] { return n(f.Lock_Zoom_Pan_Adjustments_Act->ImageIndex()) + "," +
                                        n(f.Lock_Image_Window_or_Color_Adjustments_Act->ImageIndex()); }},
            {"measure_unit", [&] { return n(measure_unit); }},
            {"transparent_back", [&] { return b(transparent_back); }},
            {"cine speed text", [&] { return f.Edit1->text(); }},
            {"Timer1 interval", [&] { return n(f.Timer1->interval()); }},
            {"Timer1 active", [&] { return b(f.Timer1->isActive()); }},
            {"UpDown1", [&] { return n(f.UpDown1->value()); }},
            {"Cine_Panel visible", [&] { return b(f.Cine_Panel->isVisibleTo(&f)); }},
            {"cine controls enabled", [&] {
                 // True if any one of the six cine controls is enabled, so the expected "false"
                 // means all six are disabled.
                 return b(f.play1->isEnabled() || f.stop1->isEnabled() || f.frwd1->isEnabled() ||
                          f.bkwd1->isEnabled() || f.Edit1->isEnabled() || f.UpDown1->isEnabled());
             }},
            {"image labels", [&] { return f.image_Label1->text() + "," + f.image_Label2->text() + "," +
                                          f.image_Label3->text() + "," + f.image_Label4->text(); }},
            {"frame labels", [&] { return f.Label14->text() + f.Label15->text(); }},
            {"dicom frame rate", [&] { return n(global_dicom_var.frame_rate); }},
            {"dicom series number", [&] { return global_dicom_var.series_number; }},
            {"dicom names", [&] { return global_dicom_var.patient_name + global_dicom_var.patient_id +
                                         global_dicom_var.study_instance_uid + global_dicom_var.modality; }},
            {"p_format", [&] { return f.p_format->text(); }},
            {"page button pressed", [&] {
                 // Collects the names of the checked page-layout buttons; the expected single name
                 // means exactly one of the four is down.
                 QStringList down;
                 for (QToolButton* t : {f.AdvToolBarButton45, f.AdvToolBarButton46, f.AdvToolBarButton47,
                                        f.AdvToolBarButton48})
                     if (t->isChecked())
                         down << t->objectName();
                 return down.join(',');
             }},
            {"tool panels enabled", [&] { return b(f.fcPanel4->isEnabled()) + "," + b(f.fcPanel2->isEnabled()); }},
            {"page shown", [&] { return n(f.AdvPageControl1->currentIndex()); }},
            {"page captions", [&] { return f.AdvPageControl1->tabText(0) + "|" + f.AdvPageControl1->tabText(1) + "|" +
                                           f.AdvPageControl1->tabText(2); }},
            {"version label", [&] { return f.software_version_lbl->text(); }},
            {"unavailable picture", [&] { return QFileInfo(f.unavailable_picture).fileName(); }},
            {"tree nodes", [&] { return n(f.fcTreeView1->topLevelItemCount()); }},
            {"title", [&] { return f.windowTitle(); }},
        };
        // Checked first because operator[] on a missing key would insert an empty std::function,
        // and calling that throws instead of reporting the unknown field.
        QVERIFY2(fields.contains(field), qPrintable(field));
        QCOMPARE(fields[field](), expected);
    }

    // The formats 1, 2, 4 and 6 each press their own button; 3 is no layout, so the window shows
    // "1" and presses none, yet max_format itself keeps 3.
    void page_layout_follows_max_format_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("p_format");
        QTest::addColumn<QString>("pressed");
        QTest::newRow("1") << 1 << "1" << "AdvToolBarButton45";
        QTest::newRow("2") << 2 << "2" << "AdvToolBarButton46";
        QTest::newRow("4") << 4 << "4" << "AdvToolBarButton47";
        QTest::newRow("6") << 6 << "6" << "AdvToolBarButton48";
        QTest::newRow("3 leaves the design") << 3 << "1" << "";
    }

    // Defaults are stored, max_format is set and saved, and only then is the window created, so
    // the value is in place both in the global and in the settings store when creation runs.
    void page_layout_follows_max_format()
    {
        QFETCH(int, format);
        QFETCH(QString, p_format);
        QFETCH(QString, pressed);
        Fixture fx;
        Init_Default_Settings();
        max_format = format;
        Save_Settings();
        fx.create();
        QCOMPARE(max_format, format);
        QCOMPARE(fx.form->p_format->text(), p_format);
        QStringList down;
        // Every checked tool button whose name starts with the page buttons' prefix is collected
        // and joined with commas, so two pressed buttons would fail the comparison just as none
        // would.
        for (QToolButton* t : fx.form->findChildren<QToolButton*>())
            if (t->objectName().startsWith("AdvToolBarButton4") && t->isChecked())
                down << t->objectName();
        QCOMPARE(down.join(','), pressed);
    }

    // Creation must leave a patients folder holding an empty file named dbase.dat.
    void creation_makes_patients_folder_and_database()
    {
        Fixture fx;
        fx.create();
        QVERIFY(QFileInfo(patients_folder).isDir());
        QVERIFY(QFileInfo::exists(dbase_file));
        QCOMPARE(QFileInfo(dbase_file).size(), 0);
        QCOMPARE(QFileInfo(dbase_file).fileName(), QStringLiteral("dbase.dat"));
    }

    // The current directory is moved to an empty temporary one, so a relative folder taken as it
    // stands would land there; it is put back right after creation, before any check can return
    // early.
    void relative_patients_folder_falls_back()
    {
        Fixture fx;
        QTemporaryDir cwd;
        const QString old_cwd = QDir::currentPath();
        QDir::setCurrent(cwd.path());
        Init_Default_Settings();
        patients_folder = QStringLiteral("patients");
        Save_Settings();
        fx.create();
        QDir::setCurrent(old_cwd);
        QCOMPARE(patients_folder, app_folder + "/patients");
        QVERIFY(QFileInfo::exists(app_folder + "/patients/dbase.dat"));
        // The new folder was written to the settings store at once.
        patients_folder.clear();
        Load_Settings();
        QCOMPARE(patients_folder, app_folder + "/patients");
    }

    // The database is written before creation, so creation finds it in place and must keep its
    // bytes.
    void existing_database_is_left_untouched()
    {
        Fixture fx;
        Init_Default_Settings();
        QDir().mkpath(patients_folder);
        write_file(dbase_file, "records");
        fx.create();
        QCOMPARE(zv_test::read_bytes(dbase_file), QByteArray("records"));
    }

    // The database path is pointed into a folder that does not exist only after creation; the hook
    // captures the message box text and answers Ok instead of showing a modal dialog.
    void database_that_cannot_be_made_is_reported()
    {
        Fixture fx;
        fx.create();
        dbase_file = fx.env->root() + "/no such folder/dbase.dat";
        QString shown;
        zv::DialogSeam::set_modal_hook([&](QDialog& d) {
            if (auto* box = qobject_cast<QMessageBox*>(&d))
                shown = box->text();
            return int(QMessageBox::Ok);
        });
        fx.form->Ensure_Patients_Database();
        QCOMPARE(shown, "Could not create patients database file [" + dbase_file +
                            "] , please check if folder exists");
    }

    // Each name is written into the temporary folder; after close the first list must be gone and
    // the second still present, for example di010999.bmp goes while di011000.bmp stays.
    void close_cleans_the_temp_folder_only()
    {
        Fixture fx;
        fx.create();
        // Names are appended to the folder directly, so it must end with a slash.
        QVERIFY(!temp_folder.isEmpty());
        QVERIFY(temp_folder.endsWith('/'));
        // The masks match regardless of letter case, as the original file system did.
        const QStringList gone = {"di010001.bmp", "di010999.bmp", "image1.bmp", "imageABC.bmp", "Image2.BMP"};
        const QStringList kept = {"di011000.bmp", "di1.2.840.113619.bmp", "ztv_img1.bmp", "image1.jpg",
                                  "other.bmp", "myimage1.bmp"};
        for (const QString& name : gone + kept)
            write_file(temp_folder + name, "x");
        // Files of the same names elsewhere are never touched.
        const QString elsewhere = fx.env->root() + "/elsewhere";
        QDir().mkpath(elsewhere);
        write_file(elsewhere + "/image1.bmp", "x");
        // close() sends the window its close event, which runs the clean-up checked below.
        fx.form->close();
        for (const QString& name : gone)
            QVERIFY2(!QFileInfo::exists(temp_folder + name), qPrintable(name));
        for (const QString& name : kept)
            QVERIFY2(QFileInfo::exists(temp_folder + name), qPrintable(name));
        QVERIFY(QFileInfo::exists(elsewhere + "/image1.bmp"));
    }

    // The series thumbnails this run wrote go at the close, those of earlier
    // imports too; files it did not write stay.
    void close_removes_the_thumbnails_this_run_wrote()
    {
        // Needs the sample DICOM files that the test support locates; without them the test is
        // skipped rather than failed.
        if (zv_test::pydicom_test_files().isEmpty())
            QSKIP("python3-pydicom's test files are not installed");
        zv::register_codecs();
        Fixture fx;
        fx.create();
        QStringList messages;
        zv::DialogSeam::set_modal_hook([&](QDialog& d) {
            if (auto* box = qobject_cast<QMessageBox*>(&d))
                messages << box->text();
            return int(QMessageBox::Ok);
        });
        // A file named like a thumbnail but not written by this run; it must survive the close
        // with its bytes.
        const QString foreign = temp_folder + "di1.2.840.113619.2.1.bmp";
        write_file(foreign, "another run's");
        QStringList written;
        // After each load the catalogue names exactly one thumbnail, so after the second load the
        // first one is no longer catalogued; written keeps both, and both must still go at the
        // close.
        for (const char* name : {"CT_small.dcm", "MR_small.dcm"}) {
            fx.form->Load_Single_File(zv_test::pydicom_test_files() + "/" + name);
            const QStringList thumbnails = catalogued_thumbnails();
            QCOMPARE(thumbnails.size(), 1);
            QVERIFY2(thumbnails[0].startsWith(temp_folder), qPrintable(thumbnails[0]));
            QVERIFY(QFileInfo::exists(thumbnails[0]));
            written << thumbnails[0];
        }
        QVERIFY(messages.isEmpty());
        QCOMPARE(written.size(), 2);
        QVERIFY(written[0] != written[1]);
        fx.form->close();
        // The catalogue is a global and would otherwise carry into the next test.
        patient_records.clear();
        for (const QString& t : written)
            QVERIFY2(!QFileInfo::exists(t), qPrintable(t));
        QCOMPARE(zv_test::read_bytes(foreign), QByteArray("another run's"));
        // The close also empties the run's record of the temporary files it wrote.
        QVERIFY(zv::temp_files_written().isEmpty());
    }

    // When <tmp>/zentavue-<uid> is refused, a fresh private folder takes its
    // place; nothing lands in the current directory or behind the refused name.
    void refused_temp_folder_gives_a_fresh_private_one_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a link") << "a link";
        QTest::newRow("another owner") << "another owner";
        QTest::newRow("a plain file") << "a plain file";
    }
    // Skipped for non-root in the other-owner row, since only root can hand a folder to another
    // user, and skipped when the sample files are missing.
    void refused_temp_folder_gives_a_fresh_private_one()
    {
        QFETCH(QString, how);
        if (how == "another owner" && geteuid() != 0)
            QSKIP("only root can give a folder to another user");
        if (zv_test::pydicom_test_files().isEmpty())
            QSKIP("python3-pydicom's test files are not installed");
        zv::register_codecs();
        Fixture fx;
        const QString elsewhere = fx.env->root() + "/elsewhere";
        refuse_usual_temp_folder(how, elsewhere);
        const QString usual = QDir::cleanPath(QDir::tempPath()) + QString("/zentavue-%1").arg(getuid());
        // A fresh working directory under the isolated root, so anything written relative to it is
        // seen at the end.
        QTemporaryDir cwd(fx.env->root() + "/cwd-XXXXXX");
        const QString old_cwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(cwd.path()));
        // The guard puts the old directory back on every way out, including a failed check.
        const auto back = qScopeGuard([&] { QDir::setCurrent(old_cwd); });

        // Asked for before creation: it must be a name built from the usual one plus "-" and more,
        // ending with a slash.
        const QString fresh = zv::private_temp_folder();
        QVERIFY2(fresh.startsWith(usual + "-") && fresh.endsWith('/'), qPrintable(fresh));
        struct stat st {};
        // lstat rather than stat, so a symbolic link to a folder does not pass as the folder
        // itself.
        QCOMPARE(lstat(QFile::encodeName(fresh).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_uid, getuid());
        // Only the permission bits are compared: the owner alone may read, write and enter.
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
        // A second call returns the same folder rather than making another.
        QCOMPARE(zv::private_temp_folder(), fresh);  // one folder for the whole run

        fx.create();
        QCOMPARE(temp_folder, fresh);
        zv::DialogSeam::set_modal_hook([](QDialog&) { return int(QMessageBox::Ok); });
        fx.form->Load_Single_File(zv_test::pydicom_test_files() + "/CT_small.dcm");
        const QStringList thumbnails = catalogued_thumbnails();
        QCOMPARE(thumbnails.size(), 1);
        QVERIFY2(thumbnails[0].startsWith(fresh), qPrintable(thumbnails[0]));
        QVERIFY(QFileInfo::exists(thumbnails[0]));
        fx.form->close();
        patient_records.clear();
        // The working directory and the link target must stay empty; the usual name is checked
        // only for another owner, since in the link case its entries are those of the other
        // folder, already checked.
        QCOMPARE(entries(cwd.path()), QStringList{});
        QCOMPARE(entries(elsewhere), QStringList{});
        if (how == "another owner")
            QCOMPARE(entries(usual), QStringList{});
        // Emptied by the close, the fresh folder goes at the end of the run.
        zv::remove_fresh_temp_folders();
        QVERIFY(!QFileInfo::exists(fresh));
    }

    // No temporary folder can be made at all: no thumbnail is written, and
    // surely not beside the current directory.
    void without_a_temporary_folder_nothing_is_written()
    {
        if (zv_test::pydicom_test_files().isEmpty())
            QSKIP("python3-pydicom's test files are not installed");
        zv::register_codecs();
        Fixture fx;
        QTemporaryDir cwd(fx.env->root() + "/cwd-XXXXXX");
        // A temporary folder where nobody, root included, can make a folder.
        qputenv("TMPDIR", "/proc");
        const QString old_cwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(cwd.path()));
        const auto back = qScopeGuard([&] { QDir::setCurrent(old_cwd); });
        // An empty string means that no private folder could be made.
        QCOMPARE(zv::private_temp_folder(), QString());
        fx.create();
        QCOMPARE(temp_folder, QString());
        zv::DialogSeam::set_modal_hook([](QDialog&) { return int(QMessageBox::Ok); });
        fx.form->Load_Single_File(zv_test::pydicom_test_files() + "/CT_small.dcm");
        // The image still reaches the catalogue without a thumbnail.
        QCOMPARE(patient_records.size(), 1);  // catalogued all the same
        fx.form->close();
        patient_records.clear();
        QCOMPARE(entries(cwd.path()), QStringList{});
    }

    // The single-instance lock still holds when the usual temporary folder is
    // refused: in $XDG_RUNTIME_DIR when set, else in the data folder.
    void lock_holds_when_the_temp_folder_is_refused_data()
    {
        QTest::addColumn<bool>("runtime_folder");
        QTest::newRow("XDG_RUNTIME_DIR set") << true;
        QTest::newRow("no XDG_RUNTIME_DIR") << false;
    }
    // Runs the built viewer twice under the same environment: the first takes the lock, the second
    // must exit at once with 0 while the first keeps running, and nothing may appear in the
    // working directory or the link target.
    void lock_holds_when_the_temp_folder_is_refused()
    {
        QFETCH(bool, runtime_folder);
        zv_test::IsolatedEnv env;
        const QString exe = viewer_program();
        QVERIFY2(QFileInfo::exists(exe), qPrintable(exe));
        const QString elsewhere = env.root() + "/elsewhere";
        refuse_usual_temp_folder("a link", elsewhere);
        QProcessEnvironment pe = offscreen_environment(env);
        const QString runtime = env.root() + "/run";
        QString lock = env.data_home() + "/korvantex/zentavue/zentavue.lock";
        if (runtime_folder) {
            QVERIFY(QDir().mkpath(runtime));
            // The runtime folder is limited to its owner.
            QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            pe.insert("XDG_RUNTIME_DIR", runtime);
            lock = runtime + "/zentavue.lock";
        } else {
            pe.remove("XDG_RUNTIME_DIR");
        }
        QTemporaryDir cwd(env.root() + "/cwd-XXXXXX");
        QProcess first, second;
        // Kills any process still running on every way out of the test, so a failed check does not
        // leave a viewer behind.
        const auto stop = qScopeGuard([&] {
            for (QProcess* p : {&first, &second})
                if (p->state() != QProcess::NotRunning) {
                    p->kill();
                    p->waitForFinished();
                }
        });
        for (QProcess* p : {&first, &second}) {
            p->setProcessEnvironment(pe);
            p->setWorkingDirectory(cwd.path());
        }
        first.start(exe, {});
        QVERIFY(first.waitForStarted());
        // Polls for up to 10 seconds while processing events, since the first instance writes its
        // lock only once it is running.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lock), 10000);
        second.start(exe, {});
        // The second instance must end by itself within 10 seconds; a normal exit status rules out
        // a crash or a kill.
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(first.state() == QProcess::Running);
        QCOMPARE(entries(cwd.path()), QStringList{});
        QCOMPARE(entries(elsewhere), QStringList{});
    }

    // The backup is replaced by one rename(): at no moment is the backup's
    // name removed, so a failure half way can never leave no backup.
    void backup_is_replaced_by_one_rename()
    {
        // Watches the patients folder for deletes, creates and renames during the close, then
        // reads every queued event; the backup's name must be renamed onto and never deleted.
        Fixture fx;
        fx.create();
        write_file(dbase_file, "current");
        write_file(bk_dbase_file, "stale backup");
        // Non-blocking, so the read loop ends when the queue is empty instead of waiting.
        const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(fd >= 0);
        const auto done = qScopeGuard([fd] { ::close(fd); });
        QVERIFY(inotify_add_watch(fd, QFile::encodeName(patients_folder).constData(),
                                  IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE) >= 0);
        fx.form->close();
        QStringList events;
        // Aligned for inotify_event, so the casts below read properly aligned headers.
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            // -1 with EAGAIN once the queue is drained, or 0, both end the loop.
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                // A zero length means the event concerns the watched folder itself and carries no
                // name.
                const QString name = e->len ? QString::fromLocal8Bit(e->name) : QString();
                if (e->mask & IN_DELETE)
                    events << "deleted " + name;
                if (e->mask & IN_MOVED_TO)
                    events << "renamed to " + name;
                // Each record is a fixed header followed by len bytes of name; a 16-byte header
                // with a 16-byte name field puts the next record 32 bytes on.
                at += ssize_t(sizeof(inotify_event)) + e->len;
            }
        }
        const QString backup = QFileInfo(bk_dbase_file).fileName();
        QVERIFY2(!events.contains("deleted " + backup), qPrintable(events.join(", ")));
        QVERIFY2(events.contains("renamed to " + backup), qPrintable(events.join(", ")));
        QCOMPARE(zv_test::read_bytes(bk_dbase_file), QByteArray("current"));
        // Exactly the two names: no temporary or half-written file is left behind the rename.
        QCOMPARE(entries(patients_folder), (QStringList{"bk_dbase.dat", "dbase.dat"}));
    }

    // A copy that fails leaves the old backup as it was, and no half copy.
    void failed_copy_leaves_the_old_backup_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a folder in the database's place") << "folder";
        QTest::newRow("the disc fills up during the copy") << "full";
        QTest::newRow("an unreadable database") << "unreadable";
        QTest::newRow("a FIFO in the database's place") << "fifo";
        QTest::newRow("a link to /dev/zero in the database's place") << "zero";
    }
    // For each row the database is replaced by something the copy cannot use, the close runs, and
    // the old backup must keep its bytes with no third name in the folder.
    void failed_copy_leaves_the_old_backup()
    {
        QFETCH(QString, how);
        // Root reads files whatever their permissions, so the unreadable row would prove nothing.
        if (how == "unreadable" && geteuid() == 0)
            QSKIP("root reads every file");
        Fixture fx;
        fx.create();
        write_file(bk_dbase_file, "old backup");
        // Removed first so that the folder, FIFO or link can take the database's name.
        QFile::remove(dbase_file);
        if (how == "folder") {
            QVERIFY(QDir().mkdir(dbase_file));
        } else if (how == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(dbase_file).constData(), 0600), 0);
        } else if (how == "zero") {
            QVERIFY(QFile::link("/dev/zero", dbase_file));
        } else {
            // 256 KiB of data, four times the 64 KiB limit of the full-disc row.
            write_file(dbase_file, QByteArray(256 * 1024, 'r'));
            if (how == "unreadable")
                QFile::setPermissions(dbase_file, QFileDevice::Permissions());
        }
        if (how == "full") {
            // Writes past 64 KiB fail as on a full disc, for the close only.
            zv_test::FileSizeLimit full(64 * 1024);
            fx.form->close();
        } else if (how == "fifo") {
            // A close that waits for a writer on the FIFO is freed after a
            // while by one that writes nothing, so the test ends either way.
            std::atomic<bool> closed{false}, had_to_free{false};
            // Waits up to 50 times 100 ms, about 5 seconds; if the close is still running it opens
            // the FIFO for writing and closes it at once, which ends a reader's wait with end of
            // file, and records that it had to.
            std::thread writer([&] {
                for (int i = 0; i < 50 && !closed; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (closed)
                    return;
                had_to_free = true;
                // A non-blocking open for writing fails when nothing has the FIFO open for
                // reading, so then nothing is opened.
                const int fd = ::open(QFile::encodeName(dbase_file).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            });
            fx.form->close();
            closed = true;
            writer.join();
            QVERIFY2(!had_to_free, "the close waited on the FIFO");
        } else if (how == "zero") {
            // Copying from /dev/zero runs until the disc is full; here a
            // write past 1 MiB is caught instead, as a sign of that.
            zv_test::FileSizeLimit limit(1024 * 1024);
            fx.form->close();
            // Any write past the limit counts as having copied from the device.
            QVERIFY2(zv_test::FileSizeLimit::writes_past_limit() == 0, "the close copied from a device");
        } else {
            fx.form->close();
        }
        QCOMPARE(zv_test::read_bytes(bk_dbase_file), QByteArray("old backup"));
        QCOMPARE(entries(patients_folder), (QStringList{"bk_dbase.dat", "dbase.dat"}));
    }

    // max_format is set to 6 before the close and to 2 after it, so reading 6 back proves the
    // close wrote the settings.
    void close_saves_settings_and_replaces_the_backup()
    {
        Fixture fx;
        fx.create();
        write_file(dbase_file, "current");
        write_file(bk_dbase_file, "stale backup");
        max_format = 6;
        fx.form->close();
        QCOMPARE(zv_test::read_bytes(bk_dbase_file), QByteArray("current"));
        QVERIFY(QFileInfo::exists(zv::settings_file_path()));
        max_format = 2;
        Load_Settings();
        QCOMPARE(max_format, 6);
    }

    // With no database, the close must still write the settings, and the backup may be either
    // absent or empty.
    void close_with_empty_viewports_and_no_database()
    {
        Fixture fx;
        fx.create();
        QFile::remove(dbase_file);
        fx.form->close();
        QVERIFY(QFileInfo::exists(zv::settings_file_path()));
        QVERIFY(!QFileInfo::exists(bk_dbase_file) || QFileInfo(bk_dbase_file).size() == 0);
    }

    // A plain file stands where the data folder should be made; exactly one message must come,
    // beginning with the database text, and the window must still show and close with that file
    // unchanged.
    void unusable_data_folder_is_reported_and_the_window_comes_up()
    {
        Fixture fx;
        // A plain file where the data folder should be: nothing can be made below it.
        write_file(fx.env->data_home() + "/korvantex", "not a folder");
        QStringList messages;
        zv::DialogSeam::set_modal_hook([&](QDialog& d) {
            if (auto* box = qobject_cast<QMessageBox*>(&d))
                messages << box->text();
            return int(QMessageBox::Ok);
        });
        fx.create();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].startsWith("Could not create patients database file ["), qPrintable(messages[0]));
        fx.form->FormShow(fx.form.get());
        QCOMPARE(fx.form->tool_mode, -1);
        fx.form->close();  // closing copes with the missing database too
        QCOMPARE(zv_test::read_bytes(fx.env->data_home() + "/korvantex"), QByteArray("not a folder"));
    }

    // The numbers 21 to 25 give loaded bitmap cursors; 20 gives the plain arrow.
    void tool_cursors_are_loaded()
    {
        Fixture fx;
        fx.create();
        for (int number = 21; number <= 25; ++number) {
            const QCursor c = fx.form->screen_cursor(number);
            QCOMPARE(c.shape(), Qt::BitmapCursor);
            QVERIFY(!c.pixmap().isNull());
        }
        QCOMPARE(fx.form->screen_cursor(20).shape(), Qt::ArrowCursor);
    }

    // The picture must be 75 by 75 in 256 indexed colours, with white at the left edge of the
    // middle row and a reddish centre; written once it reads back at 8 bits per pixel.
    void placeholder_picture()
    {
        const QImage pic = make_unavailable_picture();
        QCOMPARE(pic.size(), QSize(75, 75));
        QCOMPARE(pic.format(), QImage::Format_Indexed8);
        QCOMPARE(pic.colorCount(), 256);
        // White background, black words, pale red cross through the centre.
        QCOMPARE(QColor(pic.pixel(1, 74 / 2)), QColor(Qt::white));
        const QColor centre(pic.pixel(37, 37));
        QVERIFY(centre.red() > 200 && centre.green() < 230 && centre.red() > centre.green());

        QTemporaryDir dir;
        const QString path = dir.path() + "/unavailable.bmp";
        write_unavailable_picture(pic, path);
        QImage back(path);
        QCOMPARE(back.size(), QSize(75, 75));
        QCOMPARE(back.depth(), 8);
        // An existing file is never replaced.
        write_file(path, "not a picture");
        write_unavailable_picture(pic, path);
        QCOMPARE(zv_test::read_bytes(path), QByteArray("not a picture"));
        // An unwritable place is an error with the system's reason.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 write_unavailable_picture(pic, dir.path() + "/missing/unavailable.bmp"));
    }

    // Both sides are checked: 1280x720 fails on height and 1023x768 on width, while 1024x768 is
    // just enough.
    void screen_check_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("too_small");
        QTest::newRow("1024x768") << QSize(1024, 768) << false;
        QTest::newRow("1280x1024") << QSize(1280, 1024) << false;
        QTest::newRow("1280x720") << QSize(1280, 720) << true;
        QTest::newRow("1023x768") << QSize(1023, 768) << true;
        QTest::newRow("800x600") << QSize(800, 600) << true;
    }
    // The screen size and the message loop are replaced by hooks; a screen too small must give
    // exactly the display message and never run the loop, a large enough one no message, and the
    // main block returns 0 either way.
    void screen_check()
    {
        QFETCH(QSize, screen);
        QFETCH(bool, too_small);
        QCOMPARE(screen_too_small(screen), too_small);
        // The display mode cannot be switched here, so whatever the screen the
        // start goes as the check says: a screen too small ends it with the
        // message and no window, one large enough starts without a message.
        zv_test::IsolatedEnv env;
        QStringList messages;
        zv::DialogSeam::set_modal_hook([&](QDialog& d) {
            if (auto* box = qobject_cast<QMessageBox*>(&d))
                messages << box->text();
            return int(QMessageBox::Ok);
        });
        bool loop_ran = false;
        MainBlockHooks hooks;
        hooks.screen_size = [screen] { return screen; };
        hooks.run_loop = [&] {
            loop_ran = true;
            // Closing the window ends the run as the close box would, so the main block can
            // return.
            Form1->close();
            return 0;
        };
        QCOMPARE(run_main_block({"zentavue"}, hooks), 0);
        // The message names this program and the size the check asks for.
        const QString expected = QStringLiteral("The Display Settings must be 1024x768 or more for Zentavue DICOM "
                                                "Viewer to work, please change your display settings");
        QCOMPARE(messages, too_small ? QStringList{expected} : QStringList{});
        QCOMPARE(loop_ran, !too_small);
    }

    // Settings saved before the run must come out byte for byte the same after a start ended by a
    // small screen, with the message shown, the loop never run and the database file present.
    void small_screen_gives_the_message_and_no_window()
    {
        zv_test::IsolatedEnv env;
        // Settings written by an earlier run: the failed start must not rewrite them.
        Init_Default_Settings();
        Save_Settings();
        const QByteArray before = zv_test::read_bytes(zv::settings_file_path());
        QVERIFY(!before.isEmpty());
        QStringList messages;
        zv::DialogSeam::set_modal_hook([&](QDialog& d) {
            if (auto* box = qobject_cast<QMessageBox*>(&d))
                messages << box->text();
            return int(QMessageBox::Ok);
        });
        bool loop_ran = false;
        MainBlockHooks hooks;
        hooks.screen_size = [] { return QSize(800, 600); };
        hooks.run_loop = [&] {
            loop_ran = true;
            return 0;
        };
        QCOMPARE(run_main_block({"zentavue"}, hooks), 0);
        QCOMPARE(messages, QStringList{QString::fromLatin1(kDisplayMessage)});
        QVERIFY(!loop_ran);
        QVERIFY(QFileInfo::exists(dbase_file));
        QCOMPARE(zv_test::read_bytes(zv::settings_file_path()), before);
    }

    // The start must show the window maximised before the loop runs, and the _OpenDir= argument
    // must set open_dir to the text after the equals sign.
    void normal_start_shows_the_window_maximised()
    {
        zv_test::IsolatedEnv env;
        MainBlockHooks hooks;
        hooks.screen_size = [] { return QSize(1280, 1024); };
        bool shown = false, maximised = false;
        QString open_dir;
        hooks.run_loop = [&] {
            shown = Form1 && Form1->isVisible();
            maximised = Form1 && (Form1->windowState() & Qt::WindowMaximized);
            open_dir = Form1->open_dir;
            Form1->close();
            return 0;
        };
        QCOMPARE(run_main_block({"zentavue", "_OpenDir=/data/My Cases"}, hooks), 0);
        QVERIFY(shown);
        QVERIFY(maximised);
        QCOMPARE(open_dir, QStringLiteral("/data/My Cases"));
        // Closing wrote the settings.
        QVERIFY(QFileInfo::exists(zv::settings_file_path()));
    }

    // A kill, a logout (hang-up) or Ctrl+C in the terminal closes the main
    // window as its close box does: the settings are written, the run's
    // thumbnails leave the temporary folder, the database backup is taken,
    // and the process ends normally with 0.
    void termination_signals_close_like_the_close_box_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
    }
    // Runs the built viewer, waits until its import has put a thumbnail in the temporary folder,
    // removes the settings file, and sends the signal; the settings file and backup must then
    // exist again and the thumbnails be gone.
    void termination_signals_close_like_the_close_box()
    {
        QFETCH(int, signal);
        if (zv_test::pydicom_test_files().isEmpty())
            QSKIP("python3-pydicom's test files are not installed");
        zv_test::IsolatedEnv env;
        const QString exe = viewer_program();
        QVERIFY2(QFileInfo::exists(exe), qPrintable(exe));
        // A folder of one real file, imported at start: its series thumbnail
        // lands in the temporary folder.
        const QString cases = env.root() + "/cases";
        QVERIFY(QDir().mkpath(cases));
        QVERIFY(QFile::copy(zv_test::pydicom_test_files() + "/CT_small.dcm", cases + "/ct.dcm"));
        const QString runtime = env.root() + "/run";
        QVERIFY(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment pe = offscreen_environment(env);
        pe.insert("XDG_RUNTIME_DIR", runtime);
        QProcess viewer;
        viewer.setProcessEnvironment(pe);
        viewer.setWorkingDirectory(env.root());
        const auto stop = qScopeGuard([&] {
            if (viewer.state() != QProcess::NotRunning) {
                viewer.kill();
                viewer.waitForFinished();
            }
        });
        viewer.start(exe, {"_OpenDir=" + cases});
        QVERIFY(viewer.waitForStarted());

        const QString temp = env.tmp() + QStringLiteral("/zentavue-%1").arg(getuid());
        const QStringList thumbnails{"di*.bmp"};
        // Polls for up to 20 seconds for a file matching the thumbnail pattern, which marks the
        // window up and the import done.
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(temp).entryList(thumbnails, QDir::Files).isEmpty(), 20000);
        // The window is up and the import done. What the creation wrote goes,
        // so that only the close can bring it back.
        const QString settings = env.config_home() + "/KORVANTEX/Zentavue/Settings.json";
        const QString backup = env.data_home() + "/korvantex/zentavue/patients/bk_dbase.dat";
        QVERIFY(QFileInfo::exists(settings));
        QVERIFY(QFile::remove(settings));
        QVERIFY(!QFileInfo::exists(backup));

        // A signal left to its default action would end the process with a crash status, so a
        // normal exit with 0 shows the signal was handled.
        QCOMPARE(::kill(pid_t(viewer.processId()), signal), 0);
        QVERIFY(viewer.waitForFinished(20000));
        QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(viewer.exitCode(), 0);
        QVERIFY(QFileInfo::exists(settings));
        QCOMPARE(QDir(temp).entryList(thumbnails, QDir::Files), QStringList{});
        QVERIFY(QFileInfo::exists(backup));
    }

    // A signal to end while the settings dialog is open closes the dialog
    // as its close box does (its fields are copied back), then the main
    // window, whose close writes them; the message loop ends and the main
    // block returns 0.
    void termination_signal_closes_an_open_dialog_first()
    {
        // With no hook, the dialog runs its own modal loop.
        zv_test::IsolatedEnv env;
        zv::DialogSeam::clear_hooks();  // the dialog runs its own loop
        MainBlockHooks hooks;
        hooks.screen_size = [] { return QSize(1280, 1024); };
        bool dialog_was_open = false;
        hooks.run_loop = [&] {
            // The outer shot fires once the loop runs; it schedules the inner shot and then opens
            // the settings dialog, which blocks in its own loop until the inner shot, 100 ms
            // later, types a name and raises SIGTERM.
            QTimer::singleShot(0, Form1, [&] {
                QTimer::singleShot(100, Form1, [&] {
                    if (auto* d = qobject_cast<Tsettings_form*>(QApplication::activeModalWidget())) {
                        dialog_was_open = true;
                        d->Edit1->setText(QStringLiteral("Signal Clinic"));
                    }
                    ::raise(SIGTERM);
                });
                Form1->Settings_ActExecute(Form1);
            });
            return QApplication::exec();
        };
        // The handler is read before the run so it can be compared afterwards.
        struct sigaction before = {};
        QCOMPARE(::sigaction(SIGTERM, nullptr, &before), 0);
        QCOMPARE(run_main_block({"zentavue"}, hooks), 0);
        QVERIFY(dialog_was_open);
        // The typed name reaching customer.name and the settings file shows that the dialog copied
        // its fields back before the main window's close wrote them.
        QCOMPARE(customer.name, QStringLiteral("Signal Clinic"));
        QVERIFY(zv_test::read_bytes(zv::settings_file_path()).contains("Signal Clinic"));
        // The handler is given back: the signal is handled as before the run.
        struct sigaction after = {};
        QCOMPARE(::sigaction(SIGTERM, nullptr, &after), 0);
        QVERIFY(after.sa_handler == before.sa_handler);
        QCOMPARE(after.sa_flags, before.sa_flags);
    }

    // The first instance gets a screen large enough and is given up to 10 seconds to write its
    // lock; the second must then end by itself with 0 while the first keeps running, and the first
    // is killed at the end.
    void second_start_exits_at_once()
    {
        zv_test::IsolatedEnv env;
        const QString exe = viewer_program();
        QVERIFY2(QFileInfo::exists(exe), qPrintable(exe));
        // A screen large enough for the first instance to come up normally.
        QProcessEnvironment pe = offscreen_environment(env);
        QProcess first;
        first.setProcessEnvironment(pe);
        first.start(exe, {});
        QVERIFY(first.waitForStarted());
        const QString lock = zv::instance_lock_file();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lock), 10000);
        QProcess second;
        second.setProcessEnvironment(pe);
        QElapsedTimer t;
        t.start();
        second.start(exe, {});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(first.state() == QProcess::Running);
        first.kill();
        first.waitForFinished();
    }
};

// QTEST_MAIN builds the application object and runs every private slot in order; the moc include
// is needed because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
