#include "viewer/viewport_load_plan.h"

#include "catalogue/load_failure.h"
#include "viewer/timage_forms.h"
#include "viewer/window_stage.h"

#include <QFileInfo>

#include <cmath>

namespace zv {

namespace {

// What every load does with the window lock, whatever it read.
ViewportLoadPlan plan_locks(const ViewportLoadState& state)
{
    ViewportLoadPlan plan;
    if (state.lock_window)
        plan.keep_locked_window = state.window;
    return plan;
}

// The inch sign is one double-quote character.
const QString kInchSign = QStringLiteral("\"");
const QString kMillimetres = QStringLiteral("mm");

// Grey pictures of up to 8 bits are shown through brightness and contrast;
// colour pictures keep their own look.
constexpr int kMostColourValueDepth = 8;

// A cine in viewport 0 is fitted whatever the rule, by its first frame.
constexpr int kCineFittedViewport = 0;

}  // namespace

ViewportLoadPlan plan_dicom_load(const dicom_var& read, double shown_slope, const ViewportLoadState& state)
{
    ViewportLoadPlan plan = plan_locks(state);
    plan.ww = read.window_width1;
    plan.wl = read.window_center1;
    plan.modality = read.modality;
    plan.rescale_intercept = read.rescale_intercept;
    plan.rescale_slope = shown_slope;
    plan.orientation_from_file = true;
    return plan;
}

ViewportLoadPlan plan_picture_load(const ViewportLoadState& state)
{
    ViewportLoadPlan plan = plan_locks(state);
    plan.ww = 1;
    plan.wl = 1;
    plan.modality = QStringLiteral("Unknown");
    plan.rescale_intercept = 0.0;
    plan.rescale_slope = 1.0;
    plan.orientation_from_file = false;
    return plan;
}

QString dicom_load_problem(DicomStatus loaded, bool has_pixel_data, const QString& path)
{
    if (loaded != DicomStatus::Success)
        return dicom_load_failure_message(loaded, path);
    if (!has_pixel_data)
        return "Error loading file [" + path + "] File does not contain images!";
    return {};
}

QString dicom_decode_problem(DicomStatus decoded, bool has_picture, const QString& path)
{
    if (decoded != DicomStatus::Success)
        return dicom_show_failure_message(dicom_failure_reason(decoded, path), path);
    if (!has_picture)
        return dicom_show_failure_message(QStringLiteral("the picture cannot be decoded"), path);
    return {};
}

QString clip_failure_message(const QString& too_large)
{
    return picture_failure_message(too_large);
}

QString picture_failure_message(const QString& reason)
{
    return reason.isEmpty() ? QStringLiteral("Error Loading file") : QStringLiteral("Error Loading file\n%1.").arg(reason);
}

void describe_anonymous_picture(dicom_var& dv)
{
    // Its identification, its pixel description and its place in the
    // patient are no longer those of the file read before.
    zv::reset_identification(dv, zv::IdentificationLevel::patient);
    dv.frames_count = 1;
    dv.patient_name = QStringLiteral("Unknown Patient");
    dv.patient_id = QStringLiteral("1");
    dv.study_instance_uid = QStringLiteral("1");
    dv.study_id = QStringLiteral("0");
    dv.series_instance_uid = QStringLiteral("0");
    dv.series_number = QStringLiteral("0");
    dv.modality = QStringLiteral("Unknown");
    dv.window_width1 = dv.window_center1 = 1;
    dv.rescale_slope = 1.0;
    dv.rescale_intercept = 0.0;
    dv.signed_pixels = 0;
    dv.calibrated = 0;
    dv.pixel_spacing_row = dv.pixel_spacing_col = 1.0;
    dv.bits_stored = 0;
    dv.pixel_representation = 0;
    dv.image_orientation = {};
}

LoadWindow load_window(int bit_depth, bool use_locked, const ViewportWindow& own, const ViewportWindow& locked)
{
    const ViewportWindow& w = use_locked ? locked : own;
    if (windowed_depth(bit_depth))
        return {LoadWindow::Kind::window_level, w.ww, w.wl};
    if (bit_depth <= kMostColourValueDepth)
        return {LoadWindow::Kind::brightness_contrast, w.brightness, w.contrast};
    return {};
}

bool wants_own_range_window(int file_window_width, int bit_depth)
{
    return file_window_width <= 1 && windowed_depth(bit_depth);
}

LoadFinish plan_load_finish(const LoadShown& shown, const ViewportLoadState& state)
{
    LoadFinish finish;
    finish.cine_panel = shown.frames > 1;
    // The locked view, a fit, or the actual size centred. A cine is fitted by
    // the first frame the image control holds from the load on.
    if (shown.frames > 1 && shown.viewport == kCineFittedViewport && shown.first_frame_held)
        finish.zoom = LoadZoom::fit;
    else if (state.lock_zoom_pan)
        finish.zoom = LoadZoom::locked_view;
    else if (state.auto_fit_on_load)
        finish.zoom = LoadZoom::fit;
    else
        finish.zoom = LoadZoom::actual_size;
    // A multi-frame file shows no caption.
    if (shown.frames == 1)
        finish.label = "Se# " + shown.series_number + ", Img# " + QString::number(shown.instance_number);
    // A picture measures in the unit the user chose; a DICOM file's spacing is in millimetres.
    finish.unit_text = shown.dicom || state.measure_unit == 0 ? kMillimetres : kInchSign;
    finish.unit_text2 = kMillimetres;
    finish.calibration = 1.0;
    // The overlay tells what a right drag changes on the picture shown: the
    // window that is displayed (the locked one under the lock) on a picture
    // that takes a window, whatever file it came from; brightness and
    // contrast on any other.
    finish.window_text = Timage_forms::adjustment_text_of(shown.takes_window, shown.window.ww, shown.window.wl,
                                                          shown.window.brightness, shown.window.contrast);
    // Pictures never get an inset.
    finish.look_for_side_car = shown.dicom && state.inset_on;
    return finish;
}

QString load_zoom_text(int zoom) { return Timage_forms::zoom_text_of(zoom); }

QString side_car_path(const QString& path)
{
    const QFileInfo fi(path);
    // A name that is all extension (".scan") keeps it whole.
    const QString base = fi.completeBaseName().isEmpty() && fi.fileName().startsWith('.') ? fi.fileName()
                                                                                          : fi.completeBaseName();
    return fi.path() + "/" + base + ".ins";
}

std::optional<InsetPlace> side_car_inset_place(int client_width, int client_height, int image_width,
                                               int image_height)
{
    constexpr int kWidthShare = 4;  // a quarter of the viewport wide
    constexpr int kMargin = 2;      // from the bottom-right corner
    if (image_width <= 0 || image_height <= 0)
        return std::nullopt;
    const double ratio = double(image_width) / double(image_height);
    const int w = client_width / kWidthShare;
    const int h = int(std::nearbyint(w / ratio));
    if (w <= 0 || h <= 0)
        return std::nullopt;
    return InsetPlace{client_width - w - kMargin, client_height - h - kMargin, w, h};
}

}  // namespace zv
