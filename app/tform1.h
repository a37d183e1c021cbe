#pragma once
// The main window. One instance, Form1, holds every visible control, the
// hidden working components, the two action lists and the state that the
// subsystems share. Each handler is defined in the folder of the subsystem
// that owns it; this header only declares the form.
#include "app/global.h"
#include "catalogue/import_session.h"
#include "catalogue/thumbnail_map.h"
#include "output/avi_exports.h"
#include "output/film_print_controller.h"
#include "viewer/annotation_editor.h"
#include "viewer/browse_steps.h"
#include "viewer/mouse_engine.h"
#include "viewer/read_ahead.h"
#include "viewer/region_tool.h"
#include "viewer/timage_forms.h"
#include "widgets/action.h"
#include "widgets/image_control.h"

#include <QMainWindow>
#include <QPointer>
#include <QVector>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QColorDialog;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QRubberBand;
class QSpinBox;
class QSlider;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QLineEdit;
class QTreeWidgetItem;

namespace zv {
class ImageControl;
class PlayControl;
class ImageList;
class DicomDataSet;
struct DicomImageInfo;
class DiscWatcher;
class ViewTransform;
class ThumbnailWriter;
class ReportPage;
class FilmPrintSession;
class PrintQueue;
struct OverlayScene;
}  // namespace zv
class QPainter;

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The whole command line as one string (program path and every argument),
    // which the creation searches for the start-up folder.
    static void set_command_line(const QString& line);
    static QString command_line();
    // The program's arguments, the program itself first.
    static void set_arguments(const QStringList& arguments);
    static QStringList arguments();

    // ---- Top band -----------------------------------------------------------
    QFrame* Panel_top = nullptr;
    QLabel* Label1 = nullptr;
    QTabWidget* AdvPageControl1 = nullptr;
    QWidget* AdvTabSheet1 = nullptr;
    QWidget* AdvTabSheet2 = nullptr;
    QWidget* AdvTabSheet_Print = nullptr;
    QFrame* AdvPanel1 = nullptr;
    QLabel* software_version_lbl = nullptr;
    QLabel* WebImage1 = nullptr;

    // Manage page
    QFrame* fcPanel4 = nullptr;
    QFrame* fcPanel3 = nullptr;
    QToolBar* AdvToolBar1 = nullptr;  // clipboard, file
    QToolBar* AdvToolBar2 = nullptr;  // zoom, window
    QToolBar* AdvToolBar3 = nullptr;  // image changes
    QToolBar* AdvToolBar4 = nullptr;  // inset
    QToolBar* AdvToolBar5 = nullptr;  // about, settings, exit
    QToolButton* AdvToolBarButton23 = nullptr;  // window lock
    QToolButton* AdvToolBarButton24 = nullptr;  // zoom/pan lock
    QToolButton* AdvToolBarButton38 = nullptr;  // "Reset"
    // Process page
    QToolBar* AdvToolBar6 = nullptr;  // annotations
    QToolBar* AdvToolBar7 = nullptr;  // measurements
    // Print page
    QToolBar* AdvToolBar8 = nullptr;
    QToolBar* AdvToolBar9 = nullptr;
    QLabel* p_index = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* p_format = nullptr;
    QToolButton* AdvToolBarButton45 = nullptr;
    QToolButton* AdvToolBarButton46 = nullptr;
    QToolButton* AdvToolBarButton47 = nullptr;
    QToolButton* AdvToolBarButton48 = nullptr;

    // ---- Left column --------------------------------------------------------
    QFrame* Panel_left = nullptr;
    QProgressBar* progress_gauge = nullptr;
    QFrame* Panel_tools_top = nullptr;
    QLabel* GradientLabel4 = nullptr;
    QFrame* fcPanel1 = nullptr;
    QFrame* fcPanel2 = nullptr;
    QLabel* GradientLabel2 = nullptr;
    QToolButton* SpeedButton12 = nullptr;
    QLabel* Image5 = nullptr;  // skip picture
    QFrame* Cine_Panel = nullptr;
    QLabel* GradientLabel3 = nullptr;
    QSlider* VrTrackBar1 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label15 = nullptr;
    QToolButton* bkwd1 = nullptr;
    QToolButton* stop1 = nullptr;
    QToolButton* play1 = nullptr;
    QToolButton* frwd1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QSpinBox* UpDown1 = nullptr;
    QFrame* Panel_browse = nullptr;
    QLabel* GradientLabel1 = nullptr;
    QTreeWidget* fcTreeView1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QListWidget* ImageEnMView1 = nullptr;

    // ---- Image area ---------------------------------------------------------
    QFrame* Panel_images = nullptr;
    QFrame* Preview_Panel1 = nullptr;
    QFrame* Preview_Panel2 = nullptr;
    QFrame* Preview_Panel3 = nullptr;
    QFrame* Preview_Panel4 = nullptr;
    zv::ImageControl* Image1 = nullptr;
    zv::ImageControl* Image2 = nullptr;
    zv::ImageControl* Image3 = nullptr;
    zv::ImageControl* Image4 = nullptr;
    zv::PlayControl* Cine1 = nullptr;
    zv::PlayControl* Cine2 = nullptr;
    zv::PlayControl* Cine3 = nullptr;
    zv::PlayControl* Cine4 = nullptr;
    QLabel* image_Label1 = nullptr;
    QLabel* image_Label2 = nullptr;
    QLabel* image_Label3 = nullptr;
    QLabel* image_Label4 = nullptr;

    // Hidden working components. The scratch images only hold pixels: documents, no widgets.
    std::unique_ptr<zv::ImageDocument> image_tmp;
    std::unique_ptr<zv::ImageDocument> global_processing_image;
    QLabel* UnavaliableImage = nullptr;
    QLabel* Image00 = nullptr;
    QPlainTextEdit* AnnMemo = nullptr;
    QTimer* Timer1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* ChangeBackgroundColor1 = nullptr;
    QAction* ChangeFontColor1 = nullptr;
    QMenu* AdvPopupMenu1 = nullptr;
    QMenu* AdvPopupMenu2 = nullptr;
    QAction* ImageInformation1 = nullptr;
    QAction* HideOrientation1 = nullptr;
    QMenu* WW_WL_PopUP = nullptr;
    zv::ImageList* ImageList5 = nullptr;  // icons of both action lists
    zv::ImageList* ImageList1 = nullptr;  // icons of the study tree
    std::unique_ptr<zv::DicomDataSet> Dicom1;  // the data set of the file read last

    // ---- Actions: ActionList1 (hints) ---------------------------------------
    zv::Action* Settings_Act = nullptr;
    zv::Action* Exit_Act = nullptr;
    zv::Action* About_Korvantex_Act = nullptr;
    zv::Action* Load_DICOM_CD_Act = nullptr;
    zv::Action* LoadFiles_Act = nullptr;
    zv::Action* Open_File_Act = nullptr;
    zv::Action* Cancel_Loading_Act = nullptr;
    zv::Action* View_One_Image_Act = nullptr;
    zv::Action* View_Two_Images_Horizontally_Act = nullptr;
    zv::Action* View_Four_Images_Act = nullptr;
    zv::Action* Invert_Act = nullptr;
    zv::Action* Flip_Horizontal_Act = nullptr;
    zv::Action* Flip_Vertical_Act = nullptr;
    zv::Action* Rotate_Act = nullptr;
    zv::Action* Emboss_Act = nullptr;
    zv::Action* image_Inset_ON_OFF_Act = nullptr;
    zv::Action* View_as_Cine_Act = nullptr;
    zv::Action* Lock_Zoom_Pan_Adjustments_Act = nullptr;
    zv::Action* Actual_Size_Act = nullptr;
    zv::Action* Fit_to_Screen_Act = nullptr;
    zv::Action* Lock_Image_Window_or_Color_Adjustments_Act = nullptr;
    zv::Action* Reset_WW_WL_Act = nullptr;
    zv::Action* Gamma_Correction_Act = nullptr;
    zv::Action* WW_WL_Presets_Act = nullptr;
    zv::Action* Previous_Study_Act = nullptr;
    zv::Action* Next_Study_Act = nullptr;
    zv::Action* Previous_Series_Act = nullptr;
    zv::Action* Next_Series_Act = nullptr;
    zv::Action* Previous_Image_Act = nullptr;
    zv::Action* Next_Image_Act = nullptr;
    zv::Action* Previous_Page_Act = nullptr;
    zv::Action* Next_Page_Act = nullptr;
    zv::Action* Skip_1_image_act = nullptr;
    zv::Action* Skip_5_image_act = nullptr;
    zv::Action* Skip_10_image_act = nullptr;
    zv::Action* Skip_15_image_act = nullptr;
    zv::Action* Distance = nullptr;
    zv::Action* Recatngle = nullptr;
    zv::Action* Ellipsoid = nullptr;
    zv::Action* Angle = nullptr;
    zv::Action* Region_CT_Number = nullptr;
    zv::Action* Clear_Selected_Measurements = nullptr;
    zv::Action* Clear_All_Measurements = nullptr;
    zv::Action* Caliberate_Measurement = nullptr;
    zv::Action* Track_CT_Number = nullptr;
    zv::Action* Ann_Draw_Arrow_Act = nullptr;
    zv::Action* Ann_Write_Text_act = nullptr;
    zv::Action* Ann_Draw_Line_Act = nullptr;
    zv::Action* Ann_Draw_Rect_Act = nullptr;
    zv::Action* Ann_Draw_Elipse_Act = nullptr;
    zv::Action* Ann_Draw_Region_Act = nullptr;
    zv::Action* Save_file_Act = nullptr;
    zv::Action* Save_to_Clipboard_Act = nullptr;
    zv::Action* Display_Image_Info_Act = nullptr;
    // ---- Actions: ActionManager1 (captions) ---------------------------------
    zv::Action* print_add = nullptr;
    zv::Action* print_delete = nullptr;
    zv::Action* print_page_1 = nullptr;
    zv::Action* print_page_2 = nullptr;
    zv::Action* print_page_4 = nullptr;
    zv::Action* print_page_6 = nullptr;
    zv::Action* print_windows = nullptr;
    zv::Action* print_dicom = nullptr;

    QList<zv::Action*> ActionList1;
    QList<zv::Action*> ActionManager1;

    // ---- Shared state -------------------------------------------------------
    // Each viewport's drawing objects in order of creation (index = viewport number).
    std::array<QVector<TDrawing_Objects>, 4> drawing_objects;
    int32_t tool_mode = 0;
    bool mouse_engaged = false;
    int32_t pan_delta_x = 0;
    int32_t pan_delta_y = 0;
    bool text_edit_pending = false;
    int32_t edited_object = 0;
    int32_t object_under_edit = 0;
    int32_t thumbnail_under_mouse = 0;
    int32_t locked_ww = 0;
    int32_t locked_wl = 0;
    int32_t locked_pan_x = 0;
    int32_t locked_pan_y = 0;
    int32_t locked_brightness = 0;
    int32_t locked_contrast = 0;
    int32_t locked_gamma = 0;
    int32_t locked_zoom = 0;
    int32_t locked_offset_x = 0;
    int32_t locked_offset_y = 0;
    bool inset_on = false;
    bool lock_window = false;
    bool lock_zoom_pan = false;
    bool show_orientation = false;
    QString open_dir;
    bool cine_auto_rate = false;
    QString preset_menu_modality;
    bool region_mode = false;
    bool cine_loaded = false;
    int32_t browse_step = 0;
    bool cine_view = false;
    bool cine_playing = false;
    // The cine speed last set, in frames per second, exactly: the speed the
    // play controls play at and an AVI export writes.
    double cine_fps = 25.0;
    // The root of the medium whose DICOMDIR is imported; the DICOMDIR reader
    // resolves the Referenced File IDs below it.
    QString dicomdir_folder;
    QString unavailable_picture;
    QString image_info_text;
    // The last description of a Pixel Data element that Dicom1 gave.
    std::shared_ptr<const zv::DicomImageInfo> last_image_description;

    Timage_forms image_forms;

    // Viewport n (0..3) components, found by name as the rest of the viewer does.
    zv::ImageControl* viewport_image(int n) const;
    zv::PlayControl* viewport_cine(int n) const;
    QLabel* viewport_label(int n) const;
    QFrame* viewport_panel(int n) const;

    // Cursors 21..25 of the tool cursor table.
    QCursor screen_cursor(int number) const;

    // ---- Life cycle (application shell) -------------------------------------
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormClose(QObject* Sender);
    void Exit_ActExecute(QObject* Sender);
    void Settings_ActExecute(QObject* Sender);
    void WebImage1DownLoadComplete(QObject* Sender);
    void About_Korvantex_ActExecute(QObject* Sender);

    // ---- Imports and catalogue ----------------------------------------------
    void BMDThread1Execute(QObject* Sender);
    void SynchroFunc1();
    void CDEvents1AfterArrival(QObject* Sender, const QString& Drive);
    void CDEvents1AfterRemove(QObject* Sender, const QString& Drive);
    void EasyFileSearch1FileFound(QObject* Sender, const QString& FileName);
    void fcTreeView1DblClick(QObject* Sender);
    void ImageEnMView1Click(QObject* Sender);
    void ImageEnMView1MouseMove(QObject* Sender, zv::ShiftState Shift, int X, int Y);
    void ImageEnMView1ImageDraw(QObject* Sender);
    void Load_DICOM_CD_ActExecute(QObject* Sender);
    void LoadFiles_ActExecute(QObject* Sender);
    void Open_File_ActExecute(QObject* Sender);
    void Cancel_Loading_ActExecute(QObject* Sender);
    void Ensure_Patients_Database();
    // image makes the series thumbnail when cataloguing; it may be null otherwise.
    void Read_Dataset_Attributes(zv::ImageDocument* image, bool catalogue, const QString& path);
    bool find_and_get_dcmvalue_real(uint32_t tag, int32_t n, double& value);
    double get_dcmvalue_real(int32_t n, double default_value);
    QString Format_Person_Name(const QString& name) const;
    bool Add_To_Catalogue(dicom_var attributes, const QString& file_name, const QString& thumbnail_file);

    // ---- Viewing ------------------------------------------------------------
    void Reset_Viewport_Defaults();
    // Empties viewport v: no picture, no file, no label, its play control stopped without a source.
    void empty_viewport(int v);
    void Load_Dicom_Into_Viewport(zv::ImageControl* image, zv::PlayControl* cine, const QString& path);
    void Load_Image_Into_Viewport(zv::ImageControl* image, zv::PlayControl* cine, const QString& path);
    void Show_Dicom_Frames(zv::ImageControl* image, zv::PlayControl* cine, const QString& path);
    void Show_Image_File_Frames(zv::ImageControl* image, zv::PlayControl* cine, const QString& path);
    void Apply_Window_Level(zv::ImageControl* image, int32_t width, int32_t level, double intercept, double slope,
                            bool store, bool repaint);
    // Apply_Window_Level with the rescale of the viewport's own record.
    void apply_viewport_window(zv::ImageControl* image, int32_t width, int32_t level, bool store, bool repaint);
    void Apply_Brightness_Contrast(zv::ImageControl* image, int32_t brightness, int32_t contrast, bool repaint);
    void Apply_Gamma(zv::ImageControl* image, int32_t gamma);
    void Set_Zoom(zv::ImageControl* image, int32_t zoom, bool repaint);
    void Set_Pan_Offset(zv::ImageControl* image, int32_t left, int32_t top);
    void Fit_Image_To_Viewport(zv::ImageControl* image);
    void Show_Actual_Size(zv::ImageControl* image, bool centre, bool repaint);
    void Center_Image(zv::ImageControl* image);
    void Update_Depth_Actions();
    void Clear_Orientation(int n);
    void Orientation_From_Dicom(const dicom_var& dv, std::array<double, 6>& cosines);
    void Orientation_Letters(const std::array<double, 6>& cosines, int n);
    // The four edge texts of the cosines, as the painter and export read them
    // from image_forms.orientation_label(n, edge).
    void Orientation_Letters(const std::array<double, 6>& cosines, QString& right, QString& bottom, QString& left,
                             QString& top);
    // Turns the cosines in place with the image plane (angles in degrees); left
    // as they were when the plane cannot be turned.
    void Rotate_Image_Plane(const std::array<double, 3>& position, std::array<double, 6>& cosines, int width,
                            int height, double alpha, double beta, double gamma);
    // After the picture of image was mirrored (mode 0 left-right, 1 top-bottom)
    // or turned clockwise by degrees: its cosines and letters follow whenever
    // it has an orientation, with or without an image position.
    void flip_orientation(zv::ImageControl* image, int32_t mode);
    void turn_orientation(zv::ImageControl* image, int32_t degrees);
    // The text stays as it was when the active viewport shows nothing.
    void Get_Image_Information(QString& text);
    // The text of the data set a load has just read, and the description
    // kept for the menu item: empty when it cannot be described.
    QString Get_Image_Information();
    void Clear_Drawing_Objects(zv::ImageControl* image);
    // ---- Viewport mouse engine and drawing objects (viewer/tform1_mouse.cpp,
    //      viewer/tform1_drawing_objects.cpp) -----------------------------------
    // The gesture under way: press, last and bitmap points, the text box outline.
    zv::MouseEngine mouse_engine;
    void Viewport_Mouse_Down(zv::ImageControl* viewport, Qt::MouseButton Button, zv::ShiftState Shift, int X, int Y);
    void Viewport_Mouse_Move(zv::ImageControl* viewport, zv::ShiftState Shift, int X, int Y);
    void Viewport_Mouse_Up(zv::ImageControl* viewport, Qt::MouseButton Button, zv::ShiftState Shift, int X, int Y);
    // Index of the object under the bitmap point (x, y) of the viewport, or -1;
    // writes the handle of every object examined.
    int32_t Hit_Test_Drawing_Objects(zv::ImageControl* viewport, int32_t x, int32_t y);
    void Select_Drawing_Object(zv::ImageControl* viewport, int32_t index, bool add);
    void Delete_Selected_Drawing_Objects(zv::ImageControl* image);
    void Reset_Viewport_Cursors();
    // The viewports an operation reaches now: the selected shown viewports
    // with a picture, in layout order; none when the active one shows none.
    std::vector<int> operation_targets() const;
    // Release step of the text tool: opens or refills the annotation's editor
    // (viewer/tform1_overlay.cpp).
    void text_editor_release(zv::ImageControl* viewport);
    // ---- Text annotations and the colour menu (viewer/tform1_overlay.cpp) ----
    // The editor's text := text; lines (created when missing) := the editor's lines.
    void Load_Annotation_Memo(std::optional<QStringList>& lines, const QString& text);
    // Leaves an open text editor as a click elsewhere does: its text goes into
    // the annotation it was opened for. Whatever is about to change an object
    // list calls it first.
    void commit_annotation_editor();
    // The text editor's own state: the annotation the open editor writes
    // into (its viewport is the editor's Tag) and the watch that commits the
    // editor when the user turns to anything else while it is open.
    zv::AnnotationEditor annotation_editor;
    // The colour menu's picker, made at first use; it keeps the colour last chosen.
    QColorDialog* ColorDialog1 = nullptr;
    // The region tool's steps in the viewport's press, move and release, and
    // whether a viewport holds an inset (viewer/tform1_region.cpp).
    bool has_region_inset(int viewport) const;
    // Switches the region tool off: every inset goes, the tool mode is none.
    void end_region_tool();
    // Routes the inset's mouse and paints the insets over the four viewports;
    // installed once, after the viewports' own overlay paint.
    void install_region_hooks();
    // Paints the viewport's inset, when one shows, over what it painted.
    void paint_region_inset(zv::ImageControl* viewport, QPainter* canvas);
    void region_tool_press(zv::ImageControl* viewport, int X, int Y);
    void region_tool_move(zv::ImageControl* viewport, zv::ShiftState Shift, int X, int Y);
    void region_tool_release(zv::ImageControl* viewport, Qt::MouseButton Button, int X, int Y);
    // ---- The region inset's own handlers (viewer/tform1_region.cpp) -------------
    // The inset is painted by its viewport (image_forms.region[n]), so the
    // viewport is the sender; X and Y are client coordinates of the viewport.
    void Region_Mouse_Down(zv::ImageControl* viewport, Qt::MouseButton Button, zv::ShiftState Shift, int X, int Y);
    void Region_Mouse_Move(zv::ImageControl* viewport, zv::ShiftState Shift, int X, int Y);
    void Region_Mouse_Up(zv::ImageControl* viewport, Qt::MouseButton Button, zv::ShiftState Shift, int X, int Y);
    void Apply_Region_Intensity_Contrast(zv::RegionInset& inset, int32_t brightness, int32_t contrast);
    // What the current left drag on an inset does (zv::RegionGrab: 0 move,
    // 1 top-left corner, 2 bottom-right corner).
    uint8_t region_grab = 0;
    // The pointer's last position on the inset (x, y: inset client
    // coordinates) and on the viewport (x, y).
    std::array<int32_t, 4> region_rubber_rect{};
    // The region tool: its drag, its rubber band and the watch over the
    // insets; made with the viewports.
    std::unique_ptr<zv::RegionTool> region_tool;
    void Run_Cine();
    void cine_frame_arrived(int k);
    void Set_Cine_Speed(double fps);
    // The speed last set, as the rate of viewport v's play control.
    void apply_cine_speed_to(int v);
    void Enable_Cine_Controls(bool enabled);
    void Pause_Cine();
    void Next_Cine_Frame();
    void Previous_Cine_Frame();
    void Start_Cine_View();
    void End_Cine_View(zv::ImageControl* image);
    // Run and pause as the panel does, on viewport v's play control; the
    // panel's own calls address the active viewport.
    void run_cine_of(int v);
    void pause_cine_of(int v);
    // Viewport v shows a cine: its play control is shown with a file that exists.
    bool shows_cine(int v) const;
    // Viewport v's play control loops endlessly.
    bool cine_loops(int v) const;
    // Viewport v shows a clip that loops.
    bool cine_plays(int v) const;
    // cine_playing := the active viewport shows a clip that loops.
    void update_cine_playing();
    // The play controls report being shown and hidden, so the playing flag
    // follows a viewport that a load or a layout hides.
    void watch_play_controls();
    void Panel_imagesResize(QObject* Sender);
    void Image1Click(QObject* Sender);
    void Image2Click(QObject* Sender);
    void Image3Click(QObject* Sender);
    void Image4Click(QObject* Sender);
    void View_One_Image_ActExecute(QObject* Sender);
    void View_Two_Images_Horizontally_ActExecute(QObject* Sender);
    void View_Four_Images_ActExecute(QObject* Sender);
    void FormMouseWheel(QObject* Sender, zv::ShiftState Shift, int WheelDelta, QPoint MousePos, bool& Handled);
    void Image1MouseWheel(QObject* Sender, zv::ShiftState Shift, int WheelDelta, QPoint MousePos, bool& Handled);
    void Image1KeyDown(QObject* Sender, int& Key, zv::ShiftState Shift);
    void Image2KeyDown(QObject* Sender, int& Key, zv::ShiftState Shift);
    void Image3KeyDown(QObject* Sender, int& Key, zv::ShiftState Shift);
    void Image4KeyDown(QObject* Sender, int& Key, zv::ShiftState Shift);
    void Image5Click(QObject* Sender);
    void AdvToolBarButton38Click(QObject* Sender);
    void Image1MouseDown(QObject* Sender, Qt::MouseButton Button, zv::ShiftState Shift, int X, int Y);
    void Image1MouseMove(QObject* Sender, zv::ShiftState Shift, int X, int Y);
    void Image1MouseUp(QObject* Sender, Qt::MouseButton Button, zv::ShiftState Shift, int X, int Y);
    void Image2MouseDown(QObject* Sender, Qt::MouseButton Button, zv::ShiftState Shift, int X, int Y);
    void Image2MouseMove(QObject* Sender, zv::ShiftState Shift, int X, int Y);
    void Image2MouseUp(QObject* Sender, Qt::MouseButton Button, zv::ShiftState Shift, int X, int Y);
    void Image3MouseDown(QObject* Sender, Qt::MouseButton Button, zv::ShiftState Shift, int X, int Y);
    void Image3MouseMove(QObject* Sender, zv::ShiftState Shift, int X, int Y);
    void Image3MouseUp(QObject* Sender, Qt::MouseButton Button, zv::ShiftState Shift, int X, int Y);
    void Image4MouseDown(QObject* Sender, Qt::MouseButton Button, zv::ShiftState Shift, int X, int Y);
    void Image4MouseMove(QObject* Sender, zv::ShiftState Shift, int X, int Y);
    void Image4MouseUp(QObject* Sender, Qt::MouseButton Button, zv::ShiftState Shift, int X, int Y);
    void Image1Paint(QObject* Sender, QPainter& canvas, const zv::ViewTransform& view);
    // What viewport n shows over its picture, as the screen paints it and
    // export burns it; the area is the painter's to set.
    zv::OverlayScene viewport_overlay_scene(int n) const;
    void Image1DblClick(QObject* Sender);
    void ChangeBackgroundColor1Click(QObject* Sender);
    void ChangeFontColor1Click(QObject* Sender);
    void AnnMemoExit(QObject* Sender);
    void Cine2Click(QObject* Sender);
    void Cine3Click(QObject* Sender);
    void Cine4Click(QObject* Sender);
    void Cine1TrackingPositionChanged(QObject* Sender, double NewPosition);
    void Cine2TrackingPositionChanged(QObject* Sender, double NewPosition);
    void Cine3TrackingPositionChanged(QObject* Sender, double NewPosition);
    void Cine4TrackingPositionChanged(QObject* Sender, double NewPosition);
    void VrTrackBar1Change(QObject* Sender);
    void UpDown1Click(QObject* Sender, int Button);
    void bkwd1Click(QObject* Sender);
    void stop1Click(QObject* Sender);
    void play1Click(QObject* Sender);
    void frwd1Click(QObject* Sender);
    void Timer1Timer(QObject* Sender);
    void WW_WL_ListviewClick(QObject* Sender);
    void ImageInformation1Click(QObject* Sender);
    void HideOrientation1Click(QObject* Sender);
    void file_name1DblClick(QObject* Sender);
    void Invert_ActExecute(QObject* Sender);
    void Flip_Horizontal_ActExecute(QObject* Sender);
    void Flip_Vertical_ActExecute(QObject* Sender);
    void Rotate_ActExecute(QObject* Sender);
    void Emboss_ActExecute(QObject* Sender);
    void image_Inset_ON_OFF_ActExecute(QObject* Sender);
    void View_as_Cine_ActExecute(QObject* Sender);
    void Lock_Zoom_Pan_Adjustments_ActExecute(QObject* Sender);
    void Actual_Size_ActExecute(QObject* Sender);
    void Fit_to_Screen_ActExecute(QObject* Sender);
    void Lock_Image_Window_or_Color_Adjustments_ActExecute(QObject* Sender);
    void Reset_WW_WL_ActExecute(QObject* Sender);
    void Gamma_Correction_ActExecute(QObject* Sender);
    void WW_WL_Presets_ActExecute(QObject* Sender);
    void Previous_Study_ActExecute(QObject* Sender);
    void Next_Study_ActExecute(QObject* Sender);
    void Previous_Series_ActExecute(QObject* Sender);
    void Next_Series_ActExecute(QObject* Sender);
    void Previous_Image_ActExecute(QObject* Sender);
    void Next_Image_ActExecute(QObject* Sender);
    void Previous_Page_ActExecute(QObject* Sender);
    void Next_Page_ActExecute(QObject* Sender);
    void Skip_1_image_actExecute(QObject* Sender);
    void DistanceExecute(QObject* Sender);
    void RecatngleExecute(QObject* Sender);
    void EllipsoidExecute(QObject* Sender);
    void AngleExecute(QObject* Sender);
    void Region_CT_NumberExecute(QObject* Sender);
    void Clear_Selected_MeasurementsExecute(QObject* Sender);
    void Clear_All_MeasurementsExecute(QObject* Sender);
    void Caliberate_MeasurementExecute(QObject* Sender);
    // Bound to no action: the Track CT Number button does nothing.
    void Track_CT_NumberExecute(QObject* Sender);

    // ---- Measurement and calibration (viewer/tform1_measurement.cpp) ---------
    // Every value uses the viewport's own record (spacing, rescale, bits stored,
    // signedness) and its calibration. Points are bitmap points, so values do
    // not depend on zoom or pan. Lengths in millimetres, areas in square
    // millimetres; the results are also stored in image_forms.last_measure.
    double Measure_Distance(zv::ImageControl* viewport, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void Measure_Rectangle(zv::ImageControl* viewport, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double& area,
                           double& perimeter);
    void Measure_Ellipse(zv::ImageControl* viewport, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double& area,
                         double& perimeter);
    // Radians in [-pi, pi]: the angle at the vertex from the leg to p1 to the
    // leg to p3, negative when the short turn between them is counter-clockwise on screen.
    static double Vertex_Angle(QPoint vertex, QPoint p3, QPoint p1);
    // Bitmap column x, row y.
    int32_t Pixel_To_CT_Number(zv::ImageControl* viewport, int32_t x, int32_t y);
    int32_t Mean_CT_In_Ellipse(zv::ImageControl* viewport, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    bool Has_Pixel_Spacing(zv::ImageControl* viewport) const;
    // text and suffix of a measurement object (kinds 304, 306, 308, 309, 312)
    // from its points; other kinds keep theirs.
    void measurement_texts(zv::ImageControl* viewport, TDrawing_Objects& object);
    // The release of the calibration tool for object index of the viewport's
    // list: asks the line's length and calibrates the viewport, then chooses
    // the distance tool. A grabbed line asks nothing. A cancelled question or a
    // line without length removes the line (object_under_edit := -1). False:
    // the answer was no usable number; skip the object finish.
    bool calibration_release(zv::ImageControl* viewport, int32_t index);

    void Ann_Draw_Arrow_ActExecute(QObject* Sender);
    void Ann_Write_Text_actExecute(QObject* Sender);
    void Ann_Draw_Line_ActExecute(QObject* Sender);
    void Ann_Draw_Rect_ActExecute(QObject* Sender);
    void Ann_Draw_Elipse_ActExecute(QObject* Sender);
    void Ann_Draw_Region_ActExecute(QObject* Sender);

    // ---- Layouts, selection and the operation dispatcher ----------------------
    void Select_Viewport_Frames(int32_t target);
    void Activate_Viewport(int32_t viewport);
    void Apply_Viewport_Operation(int32_t code);
    void Build_WW_WL_Menu(int32_t viewport);
    void Flip_Viewport(zv::ImageControl* image, int32_t mode);
    void Rotate_Viewport(zv::ImageControl* image, int32_t degrees);

    // ---- Study tree, thumbnail strip and browsing ----------------------------
    // The strip's patient and study (indexes into patient_records) and what
    // each strip picture stands for.
    int32_t current_patient = 0;
    int32_t current_study = 0;
    zv::ThumbnailMap thumbnails_map;
    void Populate_Study_List();
    void Show_Tree_Node(QTreeWidgetItem* node);
    void Load_Thumbnail_Into_Viewport(zv::ImageControl* image, zv::PlayControl* cine, int32_t n);
    // Empties the strip and shows one picture per map entry, the entries being
    // series of the current study; the map becomes thumbnails_map.
    void fill_thumbnail_strip(const zv::ThumbnailMap& map);
    void Sort_Series_By_Number();
    void Sort_Images_By_Instance();
    // First page of strip pictures into all shown viewports, or the active one only.
    void Load_Page(bool all = true);
    void Update_Browse_Actions();
    void Handle_Viewport_Key(zv::ImageControl* image, int key);
    // Loads a catalogue file into a viewport by its kind; a missing file beeps
    // and says so.
    void load_catalogue_file(zv::ImageControl* image, zv::PlayControl* cine, const QString& path);
    // The loader of the file's kind: a DICOM data set, or any other file
    // (picture, clip); each reports a file that does not load itself.
    void load_file_by_kind(zv::ImageControl* image, zv::PlayControl* cine, const QString& path);
    // Wheel turns move the active viewport's index at once; its picture
    // catches up in one load, queued behind the events that are waiting.
    zv::WheelCatchUp wheel_catch_up;
    void catch_up_wheel();
    // Reading ahead of the stepping viewports, one slot each, made at first use.
    zv::ReadAhead& read_ahead();
    // Viewport v stepped to the image its indexes say: read on ahead of it.
    void follow_read_ahead(int v);
    // Drops the read-ahead of viewport v (of every viewport: -1) when it no
    // longer shows the series read for.
    void drop_stale_read_ahead(int v = -1);
    // The data set of path read ahead for viewport v, frame 0 decoded; null
    // when there is none (the load reads the file then).
    std::unique_ptr<zv::DicomDataSet> take_read_ahead(int v, const QString& path);

    // ---- DICOMDIR reader, imports and the start-up load ----------------------
    // Reads the DICOMDIR at path into Dicom1 and catalogues its images (record
    // is the import's working record); reports a missing or unreadable file.
    void Read_Dicomdir_Records(const QString& path, dicom_var& record);
    // The imports. One runs at a time; while it runs the browse tools rest.
    void Load_DICOMDIR(const QString& path);
    void Load_Folder(const QString& folder);
    void Load_Single_File(const QString& path);
    // A DICOMDIR found outside a disc (chosen as a file, at the top of a
    // folder, on the command line): read with its own folder as the root of
    // the files it lists.
    void open_dicomdir_file(const QString& path);
    // Series thumbnails from the series' first image where a DICOMDIR carries no icon.
    void make_missing_series_thumbnails();
    void Clear_Study_Browser();
    void List_Drives_Of_Type(int32_t drive_type, QStringList& list) const;
    // The running import's state: one at a time, "Cancel Loading", the
    // DICOMDIR walk, the files found and the progress shown.
    zv::ImportSession import_session;
    zv::DiscWatcher* CDEvents1 = nullptr;
    // The root of the volume that holds the current directory, where the
    // start-up load looks for a DICOMDIR; tests put their own in.
    static std::function<QString()> current_volume_root;

    // ---- Output -------------------------------------------------------------
    void Save_file_ActExecute(QObject* Sender);
    void Save_to_Clipboard_ActExecute(QObject* Sender);
    // ---- Overlay burning and export (output/tform1_export.cpp) ---------------
    // Burns viewport tag's orientation letters and drawing objects into the
    // current bitmap of image (made 24-bit) and returns image.
    zv::ImageDocument& Burn_Overlays_Into_Image(zv::ImageDocument& image, int32_t tag);
    // Pastes the viewport's region inset, when one shows, into the scratch picture.
    void Composite_Region_Inset(zv::ImageControl* viewport, zv::ImageDocument& scratch);
    // The name last chosen in the save dialog; the dialog shows it next time.
    QString save_dialog_file_name;
    // The AVI exports under way (one may start while another pumps events),
    // and a close of the window that cancelled them and waits for their end.
    zv::AviExports avi_exports;
    void print_addExecute(QObject* Sender);
    void print_deleteExecute(QObject* Sender);
    void print_page_1Execute(QObject* Sender);
    void print_page_2Execute(QObject* Sender);
    void print_page_4Execute(QObject* Sender);
    void print_page_6Execute(QObject* Sender);
    void print_windowsExecute(QObject* Sender);
    // The print queue over stored_images_count, "Max Format" and the temporary folder.
    zv::PrintQueue print_queue();
    // The stored page count into p_index, shown at once.
    void show_print_count();
    // The picture "Add Image to Printer" stores from viewport v, 24-bit, as
    // the viewport shows it: through its window, with its brightness,
    // contrast and gamma in the pixels (a cine's frame without them). Null
    // when the viewport has no picture; throws when it cannot be taken.
    QImage print_page_picture(int v);
    // The report page of the last print to the desktop printer.
    std::shared_ptr<zv::ReportPage> report;
    void print_dicomExecute(QObject* Sender);
    // DICOM film printing: the two roads and the pages handed on from Image00.
    void Print_Film_With_Composer();
    void Print_Film_Direct();
    void Add_Page_To_Film_Composer(QLabel* picture);
    void Add_Page_To_Print_Job(QLabel* picture);
    // The direct print under way off the user-interface thread and its
    // progress bar on the Print page.
    zv::FilmPrintController film_print{*this};

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void create_components();
    void create_actions();
    void create_tool_bars();
    void create_viewports();
    void bind_events();
    void find_viewport_sets();
    zv::Action* make_action(QList<zv::Action*>& list, const char* name, const QString& hint,
                            const QString& caption, int image_index,
                            std::function<void(QObject*)> handler);
    QToolButton* add_button(QToolBar* bar, zv::Action* action);

    struct ViewportSet {
        zv::ImageControl* image = nullptr;
        zv::PlayControl* cine = nullptr;
        QLabel* label = nullptr;
        QFrame* panel = nullptr;
    };
    std::array<ViewportSet, 4> viewport_sets_;
    std::array<QCursor, 5> tool_cursors_;
    bool startup_load_done_ = false;
    bool closed_ = false;
    static QString command_line_;
    static QStringList arguments_;
    bool begin_import();
    void prepare_import_views();
    void end_import();
    // The start-up file in the active viewport, framed as an import.
    void load_startup_file(zv::ImageControl* image, zv::PlayControl* cine, const QString& path);
    std::unique_ptr<zv::ReadAhead> read_ahead_;
    // Watches the viewports' repaints for a read-ahead to drop; it goes
    // before the read-ahead and before the viewports it watches.
    std::unique_ptr<QObject> read_ahead_watch_;
    // Last, so it goes first: no show or hide of a play control reaches the
    // form while the form's members are being torn down.
    std::unique_ptr<QObject> play_control_watch_;
};

extern TForm1* Form1;
