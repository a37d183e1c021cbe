// The main window's components, actions and tool bars, as the form declares
// them, and the bindings of their events to the handlers.
#include "app/tform1.h"

#include "app/tool_icons.h"
#include "dicom/dicom_dataset.h"
#include "imaging/image_document.h"
#include "system/disc_watcher.h"
#include "widgets/image_control.h"
#include "widgets/image_list.h"
#include "widgets/play_control.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Global handle to the main window; it starts null and the destructor clears it only while it
// still points at the form being destroyed, so a handle to another form is left alone.
TForm1* Form1 = nullptr;
// Static members shared by every TForm1 and usable before any form exists; the static setters and
// getters below are their only access in this file.
QString TForm1::command_line_;
QStringList TForm1::arguments_;

namespace {

// kFormColour fills the form and every panel of the top band and left column; kImageAreaColour
// fills the image area and each viewport panel.
const QColor kFormColour(47, 53, 81);
const QColor kImageAreaColour(20, 20, 39);
// The left column's width when the window opens; the user may widen it.
constexpr int kLeftColumnWidth = 185;
// RGB 188, 188, 222 as a colour value (0x00BBGGRR).
constexpr int32_t kViewportFrameColour = 0x00DEBCBC;

// Gives a new widget its object name and hands the same pointer back, so it can wrap a
// new-expression inline; the name is read as Latin-1.
template <typename T>
T* named(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A QFrame only paints its palette's Window colour when auto-fill is on, so both steps are needed
// for the panel to show its colour over the parent's.
QFrame* panel(QWidget* parent, const char* name, QColor colour)
{
    auto* f = named(new QFrame(parent), name);
    f->setAutoFillBackground(true);
    QPalette pal = f->palette();
    pal.setColor(QPalette::Window, colour);
    f->setPalette(pal);
    return f;
}

// Section heading whose colours come wholly from the style sheet: white bold text on a
// left-to-right gradient, independent of the palette.
QLabel* heading(QWidget* parent, const char* name, const QString& text)
{
    auto* l = named(new QLabel(text, parent), name);
    l->setStyleSheet(QStringLiteral(
        "color: white; font-weight: bold; padding: 2px;"
        "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #3c4468, stop:1 #2f3551);"));
    return l;
}

// Bars show icons only, at 24 by 24 pixels, the same size as the tool icon list built in
// create_components.
QToolBar* tool_bar(QWidget* parent, const char* name)
{
    auto* bar = named(new QToolBar(parent), name);
    bar->setIconSize(QSize(24, 24));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return bar;
}

}  // namespace

// The window gets its size, minimum size and dark palette before any child is made, so the
// children inherit the palette and create_components can read the window's width.
TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Zentavue, Korvantex DICOM Viewer"));
    resize(1036, 780);
    setMinimumSize(800, 578);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kFormColour);
    setPalette(pal);
    setAutoFillBackground(true);

    // The order matters: create_components makes ImageList5, the pages and AdvPopupMenu1 that
    // create_actions uses; the tool bars need both the actions and the pages; find_viewport_sets
    // needs the viewports built; and bind_events needs every control to exist.
    create_components();
    create_actions();
    create_tool_bars();
    create_viewports();
    find_viewport_sets();
    bind_events();
}

// The editor's watch is dropped first; only then is the global handle cleared, and only when it
// names this form.
TForm1::~TForm1()
{
    // The text editor's watch filters every event of the application and
    // reports to this form: it goes first, before the form is half gone.
    annotation_editor.drop_watch();
    if (Form1 == this)
        Form1 = nullptr;
}

// Plain stores and reads of the shared command line and argument list; nothing is parsed here.
void TForm1::set_command_line(const QString& line) { command_line_ = line; }
QString TForm1::command_line() { return command_line_; }
void TForm1::set_arguments(const QStringList& arguments) { arguments_ = arguments; }
QStringList TForm1::arguments() { return arguments_; }

// Builds the widget tree: a fixed-height top band over a horizontal splitter holding the left
// column and the image area, then the hidden helpers, menus and icon lists.
void TForm1::create_components()
{
    auto* central = named(new QWidget(this), "client");
    // The tool pictures are light lines: a button under the mouse, pressed
    // or down keeps a dark face, where the style's light face would hide them.
    central->setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid transparent; border-radius: 3px; padding: 1px; }"
        "QToolButton:hover { background: #465081; border-color: #6c78b0; }"
        "QToolButton:pressed, QToolButton:checked { background: #1d4f6c; border-color: #3daee9; }"));
    setCentralWidget(central);
    // Zero margins and spacing let the top band and the body meet edge to edge; the body later
    // gets stretch 1, so only it grows with the window.
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // ---- Top band: title, page control, version label ----------------------
    Panel_top = panel(central, "Panel_top", kFormColour);
    // The top band keeps 100 pixels whatever the window height; any height the window gains or
    // loses goes to the body.
    Panel_top->setFixedHeight(100);
    outer->addWidget(Panel_top);
    auto* top = new QHBoxLayout(Panel_top);
    top->setContentsMargins(4, 2, 4, 2);
    auto* top_left = new QVBoxLayout;
    top_left->setSpacing(0);
    Label1 = named(new QLabel(QStringLiteral("Zentavue, KORVANTEX DICOM Viewer"), Panel_top), "Label1");
    QFont title_font(QStringLiteral("Arial"));
    title_font.setPixelSize(16);
    title_font.setBold(true);
    title_font.setItalic(true);
    Label1->setFont(title_font);
    Label1->setStyleSheet(QStringLiteral("color: white;"));
    top_left->addWidget(Label1);
    // The three pages are made without a parent; addTab reparents them to the tab widget, which
    // then owns and deletes them.
    AdvPageControl1 = named(new QTabWidget(Panel_top), "AdvPageControl1");
    AdvTabSheet1 = named(new QWidget, "AdvTabSheet1");
    AdvTabSheet2 = named(new QWidget, "AdvTabSheet2");
    AdvTabSheet_Print = named(new QWidget, "AdvTabSheet_Print");
    AdvPageControl1->addTab(AdvTabSheet1, QStringLiteral("  Manage  "));
    AdvPageControl1->addTab(AdvTabSheet2, QStringLiteral("  Process  "));
    AdvPageControl1->addTab(AdvTabSheet_Print, QStringLiteral("  Print  "));
    // The pages are as dark as the form: the tool pictures are light lines.
    for (QWidget* page : {AdvTabSheet1, AdvTabSheet2, AdvTabSheet_Print}) {
        QPalette page_palette = page->palette();
        page_palette.setColor(QPalette::Window, kFormColour);
        page->setPalette(page_palette);
        page->setAutoFillBackground(true);
    }
    // Stretch 1 lets the tab widget take the height under the title, and the left side take the
    // width the fixed 160-pixel panel leaves.
    top_left->addWidget(AdvPageControl1, 1);
    top->addLayout(top_left, 1);
    AdvPanel1 = panel(Panel_top, "AdvPanel1", kFormColour);
    AdvPanel1->setFixedWidth(160);
    auto* adv = new QVBoxLayout(AdvPanel1);
    software_version_lbl = named(new QLabel(QStringLiteral("Ver 2008"), AdvPanel1), "software_version_lbl");
    software_version_lbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    software_version_lbl->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    // WebImage1 gets no picture here; it is only placed above the version label.
    WebImage1 = named(new QLabel(AdvPanel1), "WebImage1");
    adv->addWidget(WebImage1);
    adv->addWidget(software_version_lbl);
    top->addWidget(AdvPanel1);

    // ---- Body: left column and image area -----------------------------------
    // The user widens the left column by dragging its edge, to read long
    // patient and series texts; the image area takes what the column leaves.
    auto* body = named(new QSplitter(Qt::Horizontal, central), "Splitter_left");
    // With collapsing off, neither side can be dragged to zero width; together with the left
    // column's minimum width, the column can only be widened past its opening width.
    body->setChildrenCollapsible(false);
    body->setHandleWidth(4);
    // The selector names this splitter's object, so the nested vertical Splitter1 keeps the
    // style's own handle.
    body->setStyleSheet(QStringLiteral("QSplitter#Splitter_left::handle { background: #3c4468; }"));
    outer->addWidget(body, 1);

    Panel_left = panel(body, "Panel_left", kFormColour);
    Panel_left->setMinimumWidth(kLeftColumnWidth);
    body->addWidget(Panel_left);
    auto* left = new QVBoxLayout(Panel_left);
    left->setContentsMargins(2, 2, 2, 2);
    left->setSpacing(2);
    // A thin bar with no text; its range and value come only from the import callback below.
    progress_gauge = named(new QProgressBar(Panel_left), "progress_gauge");
    progress_gauge->setValue(0);
    progress_gauge->setTextVisible(false);
    progress_gauge->setFixedHeight(10);
    // The imports tell their progress here.
    import_session.on_progress = [this](const zv::ImportProgress& p) {
        if (!progress_gauge)
            return;
        progress_gauge->setRange(p.minimum, p.maximum);
        progress_gauge->setValue(p.value);
    };
    left->addWidget(progress_gauge);

    Panel_tools_top = panel(Panel_left, "Panel_tools_top", kFormColour);
    auto* tools = new QVBoxLayout(Panel_tools_top);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(2);
    GradientLabel4 = heading(Panel_tools_top, "GradientLabel4", QStringLiteral("  Manage"));
    tools->addWidget(GradientLabel4);
    fcPanel1 = panel(Panel_tools_top, "fcPanel1", kFormColour);
    // The layout is not kept in a variable: its constructor installs it on fcPanel1, and
    // create_tool_bars reaches it again through fcPanel1->layout().
    new QHBoxLayout(fcPanel1);
    fcPanel1->layout()->setContentsMargins(2, 2, 2, 2);
    tools->addWidget(fcPanel1);
    fcPanel2 = panel(Panel_tools_top, "fcPanel2", kFormColour);
    auto* browse = new QVBoxLayout(fcPanel2);
    browse->setContentsMargins(2, 2, 2, 2);
    browse->setSpacing(1);
    GradientLabel2 = heading(fcPanel2, "GradientLabel2", QStringLiteral("  Browse"));
    browse->addWidget(GradientLabel2);
    tools->addWidget(fcPanel2);
    left->addWidget(Panel_tools_top);

    // Cine panel (inside the browse panel, hidden at creation).
    Cine_Panel = panel(fcPanel2, "Cine_Panel", kFormColour);
    auto* cine = new QVBoxLayout(Cine_Panel);
    cine->setContentsMargins(0, 0, 0, 0);
    cine->setSpacing(1);
    GradientLabel3 = heading(Cine_Panel, "GradientLabel3", QStringLiteral("  Cine Playback"));
    cine->addWidget(GradientLabel3);
    VrTrackBar1 = named(new QSlider(Qt::Horizontal, Cine_Panel), "VrTrackBar1");
    // The slider's lowest value is 1 and it starts there; its maximum is left at the QSlider
    // default here.
    VrTrackBar1->setMinimum(1);
    VrTrackBar1->setValue(1);
    cine->addWidget(VrTrackBar1);
    auto* cine_row = new QHBoxLayout;
    // Side by side the two labels read "0/0" until their texts are changed elsewhere.
    Label14 = named(new QLabel(QStringLiteral("0"), Cine_Panel), "Label14");
    Label15 = named(new QLabel(QStringLiteral("/0"), Cine_Panel), "Label15");
    for (QLabel* l : {Label14, Label15})
        l->setStyleSheet(QStringLiteral("color: white;"));
    cine_row->addWidget(Label14);
    cine_row->addWidget(Label15);
    // The helper captures cine_row by reference, which holds only while this function runs; all
    // four cine buttons are made through it here.
    auto cine_button = [&](const char* name, const QString& hint, const QString& glyph) {
        auto* b = named(new QToolButton(Cine_Panel), name);
        b->setToolTip(hint);
        b->setText(glyph);
        cine_row->addWidget(b);
        return b;
    };
    // Glyphs of the common fonts' geometric shapes, which every desktop draws.
    bkwd1 = cine_button("bkwd1", QStringLiteral("Previous Frame"), QStringLiteral("|\u25c0"));
    stop1 = cine_button("stop1", QStringLiteral("Pause"), QStringLiteral("||"));
    play1 = cine_button("play1", QStringLiteral("Play"), QStringLiteral("\u25b6"));
    frwd1 = cine_button("frwd1", QStringLiteral("Next Frame"), QStringLiteral("\u25b6|"));
    cine->addLayout(cine_row);
    auto* speed_row = new QHBoxLayout;
    Edit1 = named(new QLineEdit(Cine_Panel), "Edit1");
    Edit1->setToolTip(QStringLiteral("Cine Speed"));
    // Edit1 cannot be typed into; the spin box beside it is the control that changes the speed.
    Edit1->setReadOnly(true);
    UpDown1 = named(new QSpinBox(Cine_Panel), "UpDown1");
    UpDown1->setToolTip(QStringLiteral("Change Cine Speed"));
    // The speed runs from 0 to 8 and starts at 1; with an 18-pixel width and transparent text the
    // spin box shows only its arrows, not its own digits.
    UpDown1->setRange(0, 8);
    UpDown1->setValue(1);
    UpDown1->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    UpDown1->setFixedWidth(18);
    UpDown1->setStyleSheet(QStringLiteral("QSpinBox { color: transparent; }"));
    speed_row->addWidget(Edit1);
    speed_row->addWidget(UpDown1);
    cine->addLayout(speed_row);

    Panel_browse = panel(Panel_left, "Panel_browse", kFormColour);
    auto* list = new QVBoxLayout(Panel_browse);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(1);
    GradientLabel1 = heading(Panel_browse, "GradientLabel1", QStringLiteral("  Browse List"));
    list->addWidget(GradientLabel1);
    // The tree sits above the thumbnail strip in a vertical splitter, so the user can share the
    // column's height between them.
    Splitter1 = named(new QSplitter(Qt::Vertical, Panel_browse), "Splitter1");
    fcTreeView1 = named(new QTreeWidget(Splitter1), "fcTreeView1");
    fcTreeView1->setHeaderHidden(true);
    fcTreeView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    fcTreeView1->setRootIsDecorated(true);
    fcTreeView1->setToolTip(QStringLiteral("Double Click to View Selected Case"));
    // Icon mode with static movement stops the user dragging thumbnails; Adjust re-lays the
    // 48-pixel icons out whenever the strip is resized.
    ImageEnMView1 = named(new QListWidget(Splitter1), "ImageEnMView1");
    ImageEnMView1->setViewMode(QListView::IconMode);
    ImageEnMView1->setMovement(QListView::Static);
    ImageEnMView1->setResizeMode(QListView::Adjust);
    ImageEnMView1->setIconSize(QSize(48, 48));
    // Mouse tracking lets the widget receive move events even while no button is held.
    ImageEnMView1->setMouseTracking(true);
    list->addWidget(Splitter1, 1);
    left->addWidget(Panel_browse, 1);

    Panel_images = panel(body, "Panel_images", kImageAreaColour);
    // The form filters the image area's events so that each resize reaches Panel_imagesResize.
    Panel_images->installEventFilter(this);
    body->addWidget(Panel_images);
    // Stretch 0 for the column and 1 for the image area send any width the window gains or loses
    // to the image area alone.
    body->setStretchFactor(0, 0);
    body->setStretchFactor(1, 1);
    // With the window's width of 1036 set in the constructor, the column asks for 185 and the
    // image area for 851; the splitter fits these requests to its real width.
    body->setSizes({kLeftColumnWidth, width() - kLeftColumnWidth});

    // ---- Hidden working components ------------------------------------------
    UnavaliableImage = named(new QLabel(this), "UnavaliableImage");
    UnavaliableImage->hide();
    Image00 = named(new QLabel(this), "Image00");
    Image00->hide();
    // The editor is a child of the image area, so its position is given in the image area's
    // coordinates.
    AnnMemo = named(new QPlainTextEdit(Panel_images), "AnnMemo");
    AnnMemo->hide();
    // The editor lies over the annotation's text box: no frame, no scroll
    // bars, no margin, so its text stands where the painted text stands.
    AnnMemo->setFrameShape(QFrame::NoFrame);
    AnnMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    AnnMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    AnnMemo->document()->setDocumentMargin(0);
    // The form filters the editor's events so that losing focus runs AnnMemoExit.
    AnnMemo->installEventFilter(this);
    Timer1 = named(new QTimer(this), "Timer1");
    // The timer fires every 33 ms once started; it is not started here, and its timeouts go to
    // Timer1Timer.
    Timer1->setInterval(33);

    PopupMenu1 = named(new QMenu(this), "PopupMenu1");
    ChangeBackgroundColor1 = PopupMenu1->addAction(QStringLiteral("Change Background Color"));
    ChangeBackgroundColor1->setObjectName(QStringLiteral("ChangeBackgroundColor1"));
    ChangeFontColor1 = PopupMenu1->addAction(QStringLiteral("Change Font Color"));
    ChangeFontColor1->setObjectName(QStringLiteral("ChangeFontColor1"));
    // AdvPopupMenu1 must exist before create_actions, which fills it with the four skip actions.
    AdvPopupMenu1 = named(new QMenu(this), "AdvPopupMenu1");
    AdvPopupMenu2 = named(new QMenu(this), "AdvPopupMenu2");
    ImageInformation1 = AdvPopupMenu2->addAction(QStringLiteral("Image Information"));
    ImageInformation1->setObjectName(QStringLiteral("ImageInformation1"));
    HideOrientation1 = AdvPopupMenu2->addAction(QStringLiteral("Hide Orientation"));
    HideOrientation1->setObjectName(QStringLiteral("HideOrientation1"));
    WW_WL_PopUP = named(new QMenu(this), "WW_WL_PopUP");

    zv::select_icon_theme();
    // ImageList5 holds the 24-pixel tool pictures that every action made by make_action refers to,
    // so it is built before create_actions runs.
    ImageList5 = new zv::ImageList(QSize(24, 24), this);
    ImageList5->setObjectName(QStringLiteral("ImageList5"));
    fill_tool_icons(*ImageList5);
    CDEvents1 = new zv::DiscWatcher(this);
    CDEvents1->setObjectName(QStringLiteral("CDEvents1"));
    // The data set is owned through a unique_ptr rather than a Qt parent, so it is freed with the
    // form's members.
    Dicom1 = std::make_unique<zv::DicomDataSet>();
    Dicom1->EnableMethodErrors = false;
    ImageList1 = new zv::ImageList(QSize(16, 16), this);
    ImageList1->setObjectName(QStringLiteral("ImageList1"));
    fill_tree_icons(*ImageList1);
}

// Each action is parented to the form, which deletes it, and is also appended to the given list,
// ActionList1 or ActionManager1; image_index picks a picture in ImageList5, and the handler may be
// empty.
zv::Action* TForm1::make_action(QList<zv::Action*>& list, const char* name, const QString& hint,
                                const QString& caption, int image_index,
                                std::function<void(QObject*)> handler)
{
    auto* a = new zv::Action(QString::fromLatin1(name), this);
    a->setCaption(caption);
    a->setHint(hint);
    a->setImageList(ImageList5);
    a->setImageIndex(image_index);
    a->setOnExecute(std::move(handler));
    list.append(a);
    return a;
}

void TForm1::create_actions()
{
    using A = TForm1;
    // H wraps a member-function pointer into a callable that takes the sender and runs that member
    // on this form; this and the pointer are copied into the inner lambda.
    auto H = [this](void (A::*m)(QObject*)) { return [this, m](QObject* s) { (this->*m)(s); }; };
    auto& L = ActionList1;
    // An empty string, passed wherever an action gets no caption or no hint.
    const QString none;

    Settings_Act = make_action(L, "Settings_Act", "Settings", none, 14, H(&A::Settings_ActExecute));
    Exit_Act = make_action(L, "Exit_Act", "Exit", none, 16, H(&A::Exit_ActExecute));
    About_Korvantex_Act = make_action(L, "About_Korvantex_Act", "About Korvantex", none, 13,
                                      H(&A::About_Korvantex_ActExecute));
    Load_DICOM_CD_Act = make_action(L, "Load_DICOM_CD_Act", "Load DICOM CD", none, 39, H(&A::Load_DICOM_CD_ActExecute));
    LoadFiles_Act = make_action(L, "LoadFiles_Act", "Browse Files", none, 40, H(&A::LoadFiles_ActExecute));
    Open_File_Act = make_action(L, "Open_File_Act", "Open File", none, 42, H(&A::Open_File_ActExecute));
    Cancel_Loading_Act = make_action(L, "Cancel_Loading_Act", "Cancel Loading", none, 43,
                                     H(&A::Cancel_Loading_ActExecute));
    View_One_Image_Act = make_action(L, "View_One_Image_Act", "View One Image", none, 46,
                                     H(&A::View_One_Image_ActExecute));
    View_Two_Images_Horizontally_Act = make_action(L, "View_Two_Images_Horizontally_Act", "View Two Images", none, 47,
                                                   H(&A::View_Two_Images_Horizontally_ActExecute));
    View_Four_Images_Act = make_action(L, "View_Four_Images_Act", "View Four Images", none, 48,
                                       H(&A::View_Four_Images_ActExecute));
    Invert_Act = make_action(L, "Invert_Act", "Invert", none, 7, H(&A::Invert_ActExecute));
    Flip_Horizontal_Act = make_action(L, "Flip_Horizontal_Act", "Flip Horizontal", QStringLiteral("lo"), 8,
                                      H(&A::Flip_Horizontal_ActExecute));
    Flip_Vertical_Act = make_action(L, "Flip_Vertical_Act", "Flip Vertical", none, 9, H(&A::Flip_Vertical_ActExecute));
    Rotate_Act = make_action(L, "Rotate_Act", "Rotate", none, 10, H(&A::Rotate_ActExecute));
    Emboss_Act = make_action(L, "Emboss_Act", "Emboss", none, 11, H(&A::Emboss_ActExecute));
    image_Inset_ON_OFF_Act = make_action(L, "image_Inset_ON_OFF_Act", "image Inset (ON / OFF)", none, 12,
                                         H(&A::image_Inset_ON_OFF_ActExecute));
    View_as_Cine_Act = make_action(L, "View_as_Cine_Act", "View as Cine", none, 45, H(&A::View_as_Cine_ActExecute));
    Lock_Zoom_Pan_Adjustments_Act = make_action(L, "Lock_Zoom_Pan_Adjustments_Act",
                                                "Lock\\UnLock Zoom/Pan Adjustments", none, 64,
                                                H(&A::Lock_Zoom_Pan_Adjustments_ActExecute));
    Actual_Size_Act = make_action(L, "Actual_Size_Act", "Actual Size", none, 2, H(&A::Actual_Size_ActExecute));
    Fit_to_Screen_Act = make_action(L, "Fit_to_Screen_Act", "Fit to Screen ", none, 3, H(&A::Fit_to_Screen_ActExecute));
    Lock_Image_Window_or_Color_Adjustments_Act =
        make_action(L, "Lock_Image_Window_or_Color_Adjustments_Act", "Lock\\UnLock Image Window or Color Adjustments",
                    none, 65, H(&A::Lock_Image_Window_or_Color_Adjustments_ActExecute));
    Reset_WW_WL_Act = make_action(L, "Reset_WW_WL_Act", "Reset Brightness and Contrast", none, 4,
                                  H(&A::Reset_WW_WL_ActExecute));
    Gamma_Correction_Act = make_action(L, "Gamma_Correction_Act", "Gamma Correction", none, 5,
                                       H(&A::Gamma_Correction_ActExecute));
    WW_WL_Presets_Act = make_action(L, "WW_WL_Presets_Act", "WW-WL Presets", none, 6, H(&A::WW_WL_Presets_ActExecute));
    Previous_Study_Act = make_action(L, "Previous_Study_Act", "Previous Study", none, 49,
                                     H(&A::Previous_Study_ActExecute));
    Next_Study_Act = make_action(L, "Next_Study_Act", "Next Study", none, 52, H(&A::Next_Study_ActExecute));
    Previous_Series_Act = make_action(L, "Previous_Series_Act", "Previous Series", none, 50,
                                      H(&A::Previous_Series_ActExecute));
    Next_Series_Act = make_action(L, "Next_Series_Act", "Next Series", none, 51, H(&A::Next_Series_ActExecute));
    Previous_Image_Act = make_action(L, "Previous_Image_Act", "Previous Image", none, 54,
                                     H(&A::Previous_Image_ActExecute));
    Next_Image_Act = make_action(L, "Next_Image_Act", "Next Image", none, 55, H(&A::Next_Image_ActExecute));
    Previous_Page_Act = make_action(L, "Previous_Page_Act", "Previous Page", none, 53, H(&A::Previous_Page_ActExecute));
    Next_Page_Act = make_action(L, "Next_Page_Act", "Next Page", none, 56, H(&A::Next_Page_ActExecute));
    // The four skip actions share one handler, which reads the step from the Tag.
    const int steps[] = {1, 5, 10, 15};
    zv::Action** skips[] = {&Skip_1_image_act, &Skip_5_image_act, &Skip_10_image_act, &Skip_15_image_act};
    for (int i = 0; i < 4; ++i) {
        const QString text = QStringLiteral("Skip %1 image(s)").arg(steps[i]);
        const QByteArray name = QStringLiteral("Skip_%1_image_act").arg(steps[i]).toLatin1();
        *skips[i] = make_action(L, name.constData(), text, text, 57, H(&A::Skip_1_image_actExecute));
        (*skips[i])->Tag = steps[i];
    }
    Distance = make_action(L, "Distance", "Measure Distance", none, 23, H(&A::DistanceExecute));
    Recatngle = make_action(L, "Recatngle", "Measure Rectangle", none, 25, H(&A::RecatngleExecute));
    Ellipsoid = make_action(L, "Ellipsoid", "Measure Ellipsoid", none, 26, H(&A::EllipsoidExecute));
    Angle = make_action(L, "Angle", "Measure Angle", none, 24, H(&A::AngleExecute));
    Region_CT_Number = make_action(L, "Region_CT_Number", "Region CT Number", none, 28, H(&A::Region_CT_NumberExecute));
    Clear_Selected_Measurements = make_action(L, "Clear_Selected_Measurements", "Clear Selected Measurements", none,
                                              29, H(&A::Clear_Selected_MeasurementsExecute));
    Clear_All_Measurements = make_action(L, "Clear_All_Measurements", "Clear All Measurements", none, 30,
                                         H(&A::Clear_All_MeasurementsExecute));
    Caliberate_Measurement = make_action(L, "Caliberate_Measurement", "Calibrate Measurement", none, 22,
                                         H(&A::Caliberate_MeasurementExecute));
    Track_CT_Number = make_action(L, "Track_CT_Number", "Track CT Number", none, 27, nullptr);
    // It has no handler: shown disabled, its button does not pass for a tool.
    Track_CT_Number->setEnabled(false);
    Ann_Draw_Arrow_Act = make_action(L, "Ann_Draw_Arrow_Act", "Draw Arrow", none, 17, H(&A::Ann_Draw_Arrow_ActExecute));
    Ann_Write_Text_act = make_action(L, "Ann_Write_Text_act", "Write Text", none, 21, H(&A::Ann_Write_Text_actExecute));
    Ann_Draw_Line_Act = make_action(L, "Ann_Draw_Line_Act", "Draw Line", none, 19, H(&A::Ann_Draw_Line_ActExecute));
    Ann_Draw_Rect_Act = make_action(L, "Ann_Draw_Rect_Act", "Draw Rectangle", none, 20, H(&A::Ann_Draw_Rect_ActExecute));
    Ann_Draw_Elipse_Act = make_action(L, "Ann_Draw_Elipse_Act", "Draw Ellipse", none, 18,
                                      H(&A::Ann_Draw_Elipse_ActExecute));
    Ann_Draw_Region_Act = make_action(L, "Ann_Draw_Region_Act", "Draw Region", none, 15,
                                      H(&A::Ann_Draw_Region_ActExecute));
    Save_file_Act = make_action(L, "Save_file_Act", "Save To File", none, 1, H(&A::Save_file_ActExecute));
    Save_to_Clipboard_Act = make_action(L, "Save_to_Clipboard_Act", "Save to Clipboard", none, 0,
                                        H(&A::Save_to_Clipboard_ActExecute));
    Display_Image_Info_Act = make_action(L, "Display_Image_Info_Act", "Display Image Info", none, 58, nullptr);

    // The action manager's actions carry captions and no hints.
    auto& M = ActionManager1;
    print_add = make_action(M, "print_add", none, "Add Image to Printer", 31, H(&A::print_addExecute));
    print_delete = make_action(M, "print_delete", none, "Delete Image from printer", 32, H(&A::print_deleteExecute));
    print_page_1 = make_action(M, "print_page_1", none, "Print 1 Image/Page", 35, H(&A::print_page_1Execute));
    print_page_2 = make_action(M, "print_page_2", none, "Print 2 Images/Page", 36, H(&A::print_page_2Execute));
    print_page_4 = make_action(M, "print_page_4", none, "Print 4 Images/Page", 37, H(&A::print_page_4Execute));
    print_page_6 = make_action(M, "print_page_6", none, "Print 6 Images/Page", 38, H(&A::print_page_6Execute));
    print_windows = make_action(M, "print_windows", none, "Print to Printer", 33, H(&A::print_windowsExecute));
    print_dicom = make_action(M, "print_dicom", none, "Print to Dicom Printer", 34, H(&A::print_dicomExecute));

    // The skip actions also fill the pop-up menu, in the order of their steps: 1, 5, 10, 15.
    for (zv::Action* s : {Skip_1_image_act, Skip_5_image_act, Skip_10_image_act, Skip_15_image_act})
        AdvPopupMenu1->addAction(s);
}

// The bar makes its own button for the action; the pointer is null when that widget is not a
// QToolButton. Otherwise the button is named after its action, so Save_file_Act's button becomes
// "button_Save_file_Act".
QToolButton* TForm1::add_button(QToolBar* bar, zv::Action* action)
{
    bar->addAction(action);
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
    if (button)
        button->setObjectName(QStringLiteral("button_") + action->objectName());
    return button;
}

// Lays out the three pages' tool bars and the left column's buttons, reusing the actions already
// made.
void TForm1::create_tool_bars()
{
    // Manage page: fcPanel4 (four bars) and fcPanel3 at its right.
    auto* manage = new QHBoxLayout(AdvTabSheet1);
    manage->setContentsMargins(2, 0, 2, 0);
    fcPanel4 = panel(AdvTabSheet1, "fcPanel4", kFormColour);
    auto* p4 = new QHBoxLayout(fcPanel4);
    p4->setContentsMargins(0, 0, 0, 0);
    AdvToolBar1 = tool_bar(fcPanel4, "AdvToolBar1");
    add_button(AdvToolBar1, Save_to_Clipboard_Act);
    add_button(AdvToolBar1, Save_file_Act);
    AdvToolBar2 = tool_bar(fcPanel4, "AdvToolBar2");
    add_button(AdvToolBar2, Actual_Size_Act);
    add_button(AdvToolBar2, Fit_to_Screen_Act);
    // The button kept in a member is renamed right away, which replaces the "button_" name that
    // add_button gave it.
    AdvToolBarButton24 = add_button(AdvToolBar2, Lock_Zoom_Pan_Adjustments_Act);
    AdvToolBarButton24->setObjectName(QStringLiteral("AdvToolBarButton24"));
    AdvToolBar2->addSeparator();
    add_button(AdvToolBar2, Reset_WW_WL_Act);
    add_button(AdvToolBar2, Gamma_Correction_Act);
    AdvToolBarButton23 = add_button(AdvToolBar2, Lock_Image_Window_or_Color_Adjustments_Act);
    AdvToolBarButton23->setObjectName(QStringLiteral("AdvToolBarButton23"));
    AdvToolBar2->addSeparator();
    add_button(AdvToolBar2, WW_WL_Presets_Act);
    AdvToolBar3 = tool_bar(fcPanel4, "AdvToolBar3");
    add_button(AdvToolBar3, Invert_Act);
    add_button(AdvToolBar3, Flip_Horizontal_Act);
    add_button(AdvToolBar3, Flip_Vertical_Act);
    add_button(AdvToolBar3, Rotate_Act);
    // The tip is set on this button alone and differs from the text the action carries as its
    // hint.
    add_button(AdvToolBar3, Emboss_Act)->setToolTip(QStringLiteral("Apply Emboss Filter"));
    // This reset button is tied to no action: it gets its picture here, and bind_events wires its
    // click to AdvToolBarButton38Click.
    AdvToolBarButton38 = named(new QToolButton(AdvToolBar3), "AdvToolBarButton38");
    AdvToolBarButton38->setToolTip(QStringLiteral("Reset"));
    AdvToolBarButton38->setIcon(ImageList5->icon(zv::kReloadImagesIcon));
    AdvToolBarButton38->setIconSize(QSize(24, 24));
    AdvToolBar3->addWidget(AdvToolBarButton38);
    AdvToolBar4 = tool_bar(fcPanel4, "AdvToolBar4");
    add_button(AdvToolBar4, image_Inset_ON_OFF_Act);
    for (QToolBar* b : {AdvToolBar1, AdvToolBar2, AdvToolBar3, AdvToolBar4})
        p4->addWidget(b);
    // The stretch pushes the four bars to the left, and fcPanel4's stretch of 1 keeps fcPanel3 at
    // the page's right edge.
    p4->addStretch(1);
    manage->addWidget(fcPanel4, 1);
    fcPanel3 = panel(AdvTabSheet1, "fcPanel3", kFormColour);
    auto* p3 = new QHBoxLayout(fcPanel3);
    p3->setContentsMargins(0, 0, 0, 0);
    AdvToolBar5 = tool_bar(fcPanel3, "AdvToolBar5");
    add_button(AdvToolBar5, About_Korvantex_Act);
    add_button(AdvToolBar5, Settings_Act);
    add_button(AdvToolBar5, Exit_Act);
    p3->addWidget(AdvToolBar5);
    manage->addWidget(fcPanel3);

    // Process page: annotations and measurements.
    auto* process = new QHBoxLayout(AdvTabSheet2);
    process->setContentsMargins(2, 0, 2, 0);
    AdvToolBar6 = tool_bar(AdvTabSheet2, "AdvToolBar6");
    for (zv::Action* a : {Ann_Draw_Arrow_Act, Ann_Draw_Elipse_Act, Ann_Draw_Line_Act, Ann_Draw_Rect_Act,
                          Ann_Write_Text_act})
        add_button(AdvToolBar6, a);
    AdvToolBar6->addSeparator();
    add_button(AdvToolBar6, Ann_Draw_Region_Act);
    AdvToolBar7 = tool_bar(AdvTabSheet2, "AdvToolBar7");
    add_button(AdvToolBar7, Caliberate_Measurement);
    AdvToolBar7->addSeparator();
    for (zv::Action* a : {Distance, Angle, Recatngle, Ellipsoid})
        add_button(AdvToolBar7, a);
    AdvToolBar7->addSeparator();
    add_button(AdvToolBar7, Track_CT_Number);
    add_button(AdvToolBar7, Region_CT_Number);
    AdvToolBar7->addSeparator();
    add_button(AdvToolBar7, Clear_Selected_Measurements);
    add_button(AdvToolBar7, Clear_All_Measurements);
    process->addWidget(AdvToolBar6);
    process->addWidget(AdvToolBar7);
    process->addStretch(1);

    // Print page: the queue and the page layouts.
    auto* print = new QHBoxLayout(AdvTabSheet_Print);
    print->setContentsMargins(2, 0, 2, 0);
    AdvToolBar8 = tool_bar(AdvTabSheet_Print, "AdvToolBar8");
    add_button(AdvToolBar8, print_add);
    add_button(AdvToolBar8, print_delete);
    AdvToolBar8->addSeparator();
    add_button(AdvToolBar8, print_windows);
    AdvToolBar8->addSeparator();
    add_button(AdvToolBar8, print_dicom);
    print->addWidget(AdvToolBar8);
    // Three white labels between the two bars that read "0/1" until changed elsewhere.
    p_index = named(new QLabel(QStringLiteral("0"), AdvTabSheet_Print), "p_index");
    Label12 = named(new QLabel(QStringLiteral("/"), AdvTabSheet_Print), "Label12");
    p_format = named(new QLabel(QStringLiteral("1"), AdvTabSheet_Print), "p_format");
    for (QLabel* l : {p_index, Label12, p_format}) {
        l->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
        print->addWidget(l);
    }
    AdvToolBar9 = tool_bar(AdvTabSheet_Print, "AdvToolBar9");
    AdvToolBarButton45 = add_button(AdvToolBar9, print_page_1);
    AdvToolBarButton46 = add_button(AdvToolBar9, print_page_2);
    AdvToolBarButton47 = add_button(AdvToolBar9, print_page_4);
    AdvToolBarButton48 = add_button(AdvToolBar9, print_page_6);
    const char* page_buttons[] = {"AdvToolBarButton45", "AdvToolBarButton46", "AdvToolBarButton47",
                                  "AdvToolBarButton48"};
    // i indexes page_buttons in step with the button loop below, which renames the four buttons
    // from their "button_print_page_..." names.
    int i = 0;
    // The layout actions carry the pressed state, so the buttons show the layout in force.
    for (zv::Action* a : {print_page_1, print_page_2, print_page_4, print_page_6})
        a->setCheckable(true);
    for (QToolButton* b : {AdvToolBarButton45, AdvToolBarButton46, AdvToolBarButton47, AdvToolBarButton48}) {
        b->setObjectName(QString::fromLatin1(page_buttons[i++]));
        b->setCheckable(true);
        // The auto-exclusive setting groups checkable buttons that share a parent; AdvToolBar9
        // holds only these four, so pressing one releases the rest.
        b->setAutoExclusive(true);
    }
    print->addWidget(AdvToolBar9);
    print->addStretch(1);

    // Left column: import buttons, browse buttons with the skip picture, cine panel.
    auto* import_bar = tool_bar(fcPanel1, "fcPanel1_bar");
    for (zv::Action* a : {Load_DICOM_CD_Act, LoadFiles_Act, Open_File_Act, Cancel_Loading_Act})
        add_button(import_bar, a);
    fcPanel1->layout()->addWidget(import_bar);

    // fcPanel2's layout was made as a QVBoxLayout in create_components, so this cast finds it.
    auto* browse = qobject_cast<QVBoxLayout*>(fcPanel2->layout());
    auto* row1 = tool_bar(fcPanel2, "browse_row1");
    // A toggle button, down while cine view is on; it is enabled with the
    // browse panel, and with an empty strip it leaves the mode off.
    View_as_Cine_Act->setCheckable(true);
    SpeedButton12 = add_button(row1, View_as_Cine_Act);
    SpeedButton12->setObjectName(QStringLiteral("SpeedButton12"));
    for (zv::Action* a : {View_One_Image_Act, View_Two_Images_Horizontally_Act, View_Four_Images_Act})
        add_button(row1, a);
    // Image5 shows picture 57, the one the skip actions carry; it has no action behind it, and a
    // mouse release on it is caught by the event filter and runs Image5Click.
    Image5 = named(new QLabel(row1), "Image5");
    Image5->setPixmap(ImageList5->icon(57).pixmap(24, 24));
    Image5->setToolTip(QStringLiteral("Skip Images While Browsing"));
    Image5->installEventFilter(this);
    row1->addWidget(Image5);
    auto* row2 = tool_bar(fcPanel2, "browse_row2");
    for (zv::Action* a : {Previous_Study_Act, Previous_Series_Act, Next_Series_Act, Next_Study_Act})
        add_button(row2, a);
    auto* row3 = tool_bar(fcPanel2, "browse_row3");
    for (zv::Action* a : {Previous_Page_Act, Previous_Image_Act, Next_Image_Act, Next_Page_Act})
        add_button(row3, a);
    browse->addWidget(row1);
    browse->addWidget(row2);
    browse->addWidget(row3);
    // The cine panel goes last, under the three rows of browse buttons.
    browse->addWidget(Cine_Panel);

    // The cine buttons keep their glyph texts for screen readers; they show pictures.
    const std::pair<QToolButton*, int> cine_pictures[] = {
        {bkwd1, zv::kPreviousFrameIcon}, {stop1, zv::kPauseIcon}, {play1, zv::kPlayIcon}, {frwd1, zv::kNextFrameIcon}};
    // The glyph texts set in create_components stay on these buttons; icon-only style means only
    // the picture is drawn.
    for (const auto& [button, index] : cine_pictures) {
        button->setIcon(ImageList5->icon(index));
        button->setIconSize(QSize(24, 24));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setAutoRaise(true);  // flat on the dark panel, as the tool bars' buttons
    }
}

// Builds four equal viewports; each is a panel holding a play control and an image control stacked
// in one grid cell, with a caption label over the image.
void TForm1::create_viewports()
{
    // Arrays of addresses of the member pointers let one loop fill all sixteen members.
    QFrame** panels[] = {&Preview_Panel1, &Preview_Panel2, &Preview_Panel3, &Preview_Panel4};
    zv::ImageControl** images[] = {&Image1, &Image2, &Image3, &Image4};
    zv::PlayControl** cines[] = {&Cine1, &Cine2, &Cine3, &Cine4};
    QLabel** labels[] = {&image_Label1, &image_Label2, &image_Label3, &image_Label4};
    // For n = 0 the objects are named "Preview_Panel1", "Cine1", "Image1" and "image_Label1", and
    // both Tags are 0, so Tags count from 0 while names count from 1.
    for (int n = 0; n < 4; ++n) {
        const QString digit = QString::number(n + 1);
        // The panel is made with an empty name, which is replaced by the numbered name on the next
        // line.
        QFrame* p = panel(Panel_images, "", kImageAreaColour);
        p->setObjectName(QStringLiteral("Preview_Panel") + digit);
        auto* layout = new QGridLayout(p);
        layout->setContentsMargins(0, 0, 0, 0);
        // The play control lies behind the image control, which shows its frames.
        auto* cine = new zv::PlayControl(p);
        cine->setObjectName(QStringLiteral("Cine") + digit);
        cine->Tag = n;
        cine->hide();
        auto* image = new zv::ImageControl(p);
        image->setObjectName(QStringLiteral("Image") + digit);
        image->SetTag(n);
        image->SetEnableMethodErrors(false);
        image->SetBackColor(0);
        image->SetFrameColor(kViewportFrameColour);
        layout->addWidget(cine, 0, 0);
        // Both controls share cell 0,0; the image control, created after the play control, is its
        // later sibling and so is painted above it.
        layout->addWidget(image, 0, 0);
        // The label is a child of the image control, so it moves with it; every label starts with
        // the text "image_Label1".
        auto* label = new QLabel(QStringLiteral("image_Label1"), image);
        label->setObjectName(QStringLiteral("image_Label") + digit);
        // Wide enough for "Se# ..., Img# ..." so no text measuring is needed per load.
        label->setGeometry(5, 5, 400, 16);
        // Clicks and moves over the caption pass through to the image control beneath it.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSize(8);
        label->setFont(f);
        label->setStyleSheet(QStringLiteral("color: yellow; background: transparent;"));
        image->set_caption(label);
        *panels[n] = p;
        *images[n] = image;
        *cines[n] = cine;
        *labels[n] = label;
    }
    // Two image documents owned by the form through unique_ptr; only image_tmp has method errors
    // turned on.
    image_tmp = std::make_unique<zv::ImageDocument>();
    image_tmp->SetEnableMethodErrors(true);
    global_processing_image = std::make_unique<zv::ImageDocument>();
}

// The viewport sets are found by name once, when the form is built: the
// image control "Image" + digit, the play control "Cine" + digit, the label
// "Image_Label" + digit (letter case ignored) and the panel "Preview_Panel" + digit.
void TForm1::find_viewport_sets()
{
    // The labels are gathered once for all four viewports; findChildren searches every level below
    // the form.
    const QList<QLabel*> labels = findChildren<QLabel*>();
    for (int n = 0; n < 4; ++n) {
        const QString digit = QString::number(n + 1);
        // For n = 2 the lookups ask for "Image3", "Cine3" and "Preview_Panel3", and the label loop
        // matches "image_Label3" against "Image_Label3".
        viewport_sets_[size_t(n)].image = findChild<zv::ImageControl*>(QStringLiteral("Image") + digit);
        viewport_sets_[size_t(n)].cine = findChild<zv::PlayControl*>(QStringLiteral("Cine") + digit);
        viewport_sets_[size_t(n)].panel = findChild<QFrame*>(QStringLiteral("Preview_Panel") + digit);
        const QString wanted = QStringLiteral("Image_Label") + digit;
        // If several labels match, the last one found wins; if none matches, the label slot is not
        // assigned here.
        for (QLabel* l : labels)
            if (l->objectName().compare(wanted, Qt::CaseInsensitive) == 0)
                viewport_sets_[size_t(n)].label = l;
    }
}

// Only 0 to 3 are accepted: viewport_image(0) gives Image1, while -1 or 4 give null; the three
// getters below keep the same range.
zv::ImageControl* TForm1::viewport_image(int n) const
{
    return n >= 0 && n < 4 ? viewport_sets_[size_t(n)].image : nullptr;
}

zv::PlayControl* TForm1::viewport_cine(int n) const
{
    return n >= 0 && n < 4 ? viewport_sets_[size_t(n)].cine : nullptr;
}

QLabel* TForm1::viewport_label(int n) const
{
    return n >= 0 && n < 4 ? viewport_sets_[size_t(n)].label : nullptr;
}

QFrame* TForm1::viewport_panel(int n) const
{
    return n >= 0 && n < 4 ? viewport_sets_[size_t(n)].panel : nullptr;
}

void TForm1::bind_events()
{
    // Per-viewport tables of handlers, so viewport n gets its own click, key, press, move and
    // release handlers.
    zv::ImageControl* images[] = {Image1, Image2, Image3, Image4};
    using Click = void (TForm1::*)(QObject*);
    using Key = void (TForm1::*)(QObject*, int&, zv::ShiftState);
    using Down = void (TForm1::*)(QObject*, Qt::MouseButton, zv::ShiftState, int, int);
    using Move = void (TForm1::*)(QObject*, zv::ShiftState, int, int);
    const Click clicks[] = {&TForm1::Image1Click, &TForm1::Image2Click, &TForm1::Image3Click, &TForm1::Image4Click};
    const Key keys[] = {&TForm1::Image1KeyDown, &TForm1::Image2KeyDown, &TForm1::Image3KeyDown,
                        &TForm1::Image4KeyDown};
    const Down downs[] = {&TForm1::Image1MouseDown, &TForm1::Image2MouseDown, &TForm1::Image3MouseDown,
                          &TForm1::Image4MouseDown};
    const Move moves[] = {&TForm1::Image1MouseMove, &TForm1::Image2MouseMove, &TForm1::Image3MouseMove,
                          &TForm1::Image4MouseMove};
    const Down ups[] = {&TForm1::Image1MouseUp, &TForm1::Image2MouseUp, &TForm1::Image3MouseUp,
                        &TForm1::Image4MouseUp};
    for (int n = 0; n < 4; ++n) {
        zv::ImageControl* im = images[n];
        // The handler pointer is copied into each lambda, and the image control is passed as the
        // sender.
        connect(im, &zv::ImageControl::OnClick, this, [this, im, h = clicks[n]] { (this->*h)(im); });
        // Double clicks of all four viewports go to Image1DblClick; the handler tells them apart
        // by its sender.
        connect(im, &zv::ImageControl::OnDblClick, this, [this, im] { Image1DblClick(im); });
        // The key arrives by value, so the handler's int& refers to the lambda's own copy of it.
        connect(im, &zv::ImageControl::OnKeyDown, this, [this, im, h = keys[n]](int key, zv::ShiftState shift) {
            (this->*h)(im, key, shift);
        });
        connect(im, &zv::ImageControl::OnMouseDown, this,
                [this, im, h = downs[n]](Qt::MouseButton b, zv::ShiftState s, int x, int y) { (this->*h)(im, b, s, x, y); });
        connect(im, &zv::ImageControl::OnMouseMove, this,
                [this, im, h = moves[n]](zv::ShiftState s, int x, int y) { (this->*h)(im, s, x, y); });
        connect(im, &zv::ImageControl::OnMouseUp, this,
                [this, im, h = ups[n]](Qt::MouseButton b, zv::ShiftState s, int x, int y) { (this->*h)(im, b, s, x, y); });
        // The signal gives the delta first, while the handler takes the shift state first; a turn
        // the viewport does not handle goes to the form with the point mapped to screen
        // coordinates, the same kind of point wheelEvent passes.
        connect(im, &zv::ImageControl::OnMouseWheel, this, [this, im](int delta, zv::ShiftState s, int x, int y) {
            bool handled = false;
            Image1MouseWheel(im, s, delta, QPoint(x, y), handled);
            if (!handled)  // a wheel turn the viewport leaves goes to the form
                FormMouseWheel(this, s, delta, im->mapToGlobal(QPoint(x, y)), handled);
        });
        // Painting is skipped when no painter is given; otherwise the handler also gets the
        // control's current view transform.
        connect(im, &zv::ImageControl::OnPaint, this, [this, im](QPainter* canvas) {
            if (canvas)
                Image1Paint(im, *canvas, im->view_transform());
        });
    }
    // After the overlay paint: a region inset lies over the overlays.
    install_region_hooks();

    connect(Cine1, &zv::PlayControl::clicked, this, [this] { image_Inset_ON_OFF_ActExecute(Cine1); });
    connect(Cine2, &zv::PlayControl::clicked, this, [this] { Cine2Click(Cine2); });
    connect(Cine3, &zv::PlayControl::clicked, this, [this] { Cine3Click(Cine3); });
    connect(Cine4, &zv::PlayControl::clicked, this, [this] { Cine4Click(Cine4); });
    connect(Cine4, &zv::PlayControl::doubleClicked, this, [this] { Image1DblClick(Cine4); });
    connect(Cine1, &zv::PlayControl::trackingPositionChanged, this,
            [this](double p) { Cine1TrackingPositionChanged(Cine1, p); });
    connect(Cine2, &zv::PlayControl::trackingPositionChanged, this,
            [this](double p) { Cine2TrackingPositionChanged(Cine2, p); });
    connect(Cine3, &zv::PlayControl::trackingPositionChanged, this,
            [this](double p) { Cine3TrackingPositionChanged(Cine3, p); });
    connect(Cine4, &zv::PlayControl::trackingPositionChanged, this,
            [this](double p) { Cine4TrackingPositionChanged(Cine4, p); });
    watch_play_controls();

    // valueChanged fires for changes made in code as well as by the user; the starting values set
    // in create_components came before these connections, so they run no handler.
    connect(VrTrackBar1, &QSlider::valueChanged, this, [this] { VrTrackBar1Change(VrTrackBar1); });
    // The handler receives the spin box as sender and a fixed 0 as its second argument.
    connect(UpDown1, &QSpinBox::valueChanged, this, [this] { UpDown1Click(UpDown1, 0); });
    connect(bkwd1, &QToolButton::clicked, this, [this] { bkwd1Click(bkwd1); });
    connect(stop1, &QToolButton::clicked, this, [this] { stop1Click(stop1); });
    connect(play1, &QToolButton::clicked, this, [this] { play1Click(play1); });
    connect(frwd1, &QToolButton::clicked, this, [this] { frwd1Click(frwd1); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(Timer1); });
    connect(AdvToolBarButton38, &QToolButton::clicked, this, [this] { AdvToolBarButton38Click(AdvToolBarButton38); });

    // A double click on any item opens through fcTreeView1DblClick; the item itself is not passed.
    connect(fcTreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { fcTreeView1DblClick(fcTreeView1); });
    connect(ImageEnMView1, &QListWidget::itemClicked, this, [this] { ImageEnMView1Click(ImageEnMView1); });
    // Every move over the strip's pictures reaches the strip's mouse-move handler.
    ImageEnMView1->viewport()->installEventFilter(this);

    // Disc arrival and removal reach the handlers with the drive string from the watcher.
    connect(CDEvents1, &zv::DiscWatcher::AfterArrival, this,
            [this](const QString& drive) { CDEvents1AfterArrival(CDEvents1, drive); });
    connect(CDEvents1, &zv::DiscWatcher::AfterRemove, this,
            [this](const QString& drive) { CDEvents1AfterRemove(CDEvents1, drive); });
    connect(ChangeBackgroundColor1, &QAction::triggered, this,
            [this] { ChangeBackgroundColor1Click(ChangeBackgroundColor1); });
    connect(ChangeFontColor1, &QAction::triggered, this, [this] { ChangeFontColor1Click(ChangeFontColor1); });
    connect(ImageInformation1, &QAction::triggered, this, [this] { ImageInformation1Click(ImageInformation1); });
    connect(HideOrientation1, &QAction::triggered, this, [this] { HideOrientation1Click(HideOrientation1); });
}

// Each branch only observes its event: the return value always comes from the base class's filter,
// so these branches never stop an event themselves.
bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Panel_images && event->type() == QEvent::Resize)
        Panel_imagesResize(Panel_images);
    else if (watched == Image5 && event->type() == QEvent::MouseButtonRelease)
        Image5Click(Image5);
    else if (watched == AnnMemo && event->type() == QEvent::FocusOut)
        AnnMemoExit(AnnMemo);
    else if (watched == ImageEnMView1->viewport() && event->type() == QEvent::MouseMove) {
        const auto* m = static_cast<QMouseEvent*>(event);
        // The point is in the strip viewport's own coordinates, and the held buttons and modifiers
        // are folded into one shift state.
        const QPoint p = m->position().toPoint();
        ImageEnMView1MouseMove(ImageEnMView1, zv::shift_state(m->modifiers(), m->buttons()), p.x(), p.y());
    }
    return QMainWindow::eventFilter(watched, event);
}

// Wheel turns over the form that no child accepted arrive here; only the vertical delta is passed,
// so one notch of a common mouse gives 120 and a purely sideways turn gives 0.
void TForm1::wheelEvent(QWheelEvent* event)
{
    bool handled = false;
    FormMouseWheel(this, zv::shift_state(event->modifiers(), event->buttons()), event->angleDelta().y(),
                   event->globalPosition().toPoint(), handled);
    // An unhandled turn goes to the base class, which ignores the event so it can travel further
    // up.
    if (handled)
        event->accept();
    else
        QMainWindow::wheelEvent(event);
}
