#pragma once
// What a load into a viewport decides, apart from the widgets it works on:
// the values the viewport takes from what was read, what the locks keep, the
// window a new picture is shown with, the zoom rule, the label, the cine
// panel, the calibration, unit and overlay texts, and where a side-car inset
// goes. The form gathers what was read and what the viewport holds, asks for
// a plan and does the widget work.
#include "dicom/dicom_dataset.h"
#include "records/dicom_var.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace zv {

// The window and colour values of a viewport (or the ones the window lock keeps).
struct ViewportWindow {
    int ww = 1;
    int wl = 0;
    int brightness = 0;
    int contrast = 0;
};

// What the viewport and the main window hold when a load starts.
struct ViewportLoadState {
    ViewportWindow window;  // the viewport's own values
    bool lock_window = false;
    bool lock_zoom_pan = false;
    bool auto_fit_on_load = false;
    int32_t measure_unit = 0;  // 0 millimetres, anything else inches
    bool inset_on = true;
};

// What a load sets before the pixels are shown.
struct ViewportLoadPlan {
    // The window lock keeps the values the viewport had before the load.
    std::optional<ViewportWindow> keep_locked_window;
    // The file's window: the viewport's window and the one it came with.
    int ww = 1;
    int wl = 1;
    QString modality;
    double rescale_intercept = 0.0;
    double rescale_slope = 1.0;
    // The orientation letters come from the file; a picture has none.
    bool orientation_from_file = false;
};

// A DICOM data set just read into `read`; `shown_slope` is the rescale slope
// of the samples as the viewport shows them.
ViewportLoadPlan plan_dicom_load(const dicom_var& read, double shown_slope, const ViewportLoadState& state);
// A picture file or a clip.
ViewportLoadPlan plan_picture_load(const ViewportLoadState& state);

// Why a DICOM file read with `loaded` cannot be shown, as the message tells
// it; empty when it can. Nothing of the viewport changes then.
QString dicom_load_problem(DicomStatus loaded, bool has_pixel_data, const QString& path);
// Why its first frame, decoded with `decoded`, cannot be shown; empty when
// it gave a picture.
QString dicom_decode_problem(DicomStatus decoded, bool has_picture, const QString& path);
// Why a clip shows nothing; `too_large` names frames too large to play, so
// the user knows the clip is not damaged.
QString clip_failure_message(const QString& too_large);
// Why a picture file shows nothing: "Error Loading file", then the reason on
// a line of its own when it is one the file's damage does not explain (its
// size against the limit, memory).
QString picture_failure_message(const QString& reason);

// The record of the image read last becomes that of an anonymous picture:
// nothing of a DICOM file read before may describe it. The network and print
// settings the record also carries stay.
void describe_anonymous_picture(dicom_var& dv);

// The window a new picture is shown with, by its depth: a window for 9 to 16
// bits, brightness and contrast for 8 bits and less, nothing for colour.
struct LoadWindow {
    enum class Kind { none, window_level, brightness_contrast };
    Kind kind = Kind::none;
    int first = 0;   // width, or brightness
    int second = 0;  // level, or contrast
    bool operator==(const LoadWindow&) const = default;
};
LoadWindow load_window(int bit_depth, bool use_locked, const ViewportWindow& own, const ViewportWindow& locked);

// A grey picture of 9 to 16 bits whose file gives no window of its own (a
// width of 1 or less, as every picture file has) would show as a threshold:
// it is shown over its own range of values instead.
bool wants_own_range_window(int file_window_width, int bit_depth);

// How the view is set after the load.
enum class LoadZoom { fit, locked_view, actual_size };

// What the load knows once the pixels are shown.
struct LoadShown {
    int viewport = 0;
    int frames = 0;                   // the record's frame count
    bool first_frame_held = false;    // the image control holds a bitmap
    QString series_number;            // of the record read last
    int32_t instance_number = 0;
    ViewportWindow window;            // the viewport's values as shown
    bool dicom = true;                // a DICOM file, or a picture or clip
    bool takes_window = false;        // the picture shown takes a window (window_stage.h)
};

// What a load sets after the pixels are shown.
struct LoadFinish {
    bool cine_panel = false;       // shown; otherwise hidden, the slider at 1 of 2
    LoadZoom zoom = LoadZoom::actual_size;
    std::optional<QString> label;  // the viewport's caption, shown; none leaves it hidden
    QString unit_text;
    QString unit_text2;
    double calibration = 1.0;      // measured and entered length alike
    QString window_text;           // the overlay's window or colour text
    bool look_for_side_car = false;
};
LoadFinish plan_load_finish(const LoadShown& shown, const ViewportLoadState& state);

// The overlay's zoom text.
QString load_zoom_text(int zoom);

// The inset picture beside a DICOM file: the same name with ".ins".
QString side_car_path(const QString& path);

// Where the side-car inset goes in a viewport: a quarter of its width wide,
// as high as the main picture's aspect gives, 2 pixels from the bottom-right
// corner. None when either picture or the viewport is empty.
struct InsetPlace {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const InsetPlace&) const = default;
};
std::optional<InsetPlace> side_car_inset_place(int client_width, int client_height, int image_width,
                                               int image_height);

}  // namespace zv
