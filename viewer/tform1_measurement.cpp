// The measuring tool actions and the form's side of measuring: each viewport
// measures with its own image description and calibration (never with the
// file read last), and the questions go through the dialog seam.
//
// The mouse engine reaches three of these members through the main window:
// measurement_texts (the value texts of an object as it is drawn or moved),
// calibration_release (the release step of the calibration tool) and
// Pixel_To_CT_Number (the CT number under the pointer). Measure_Distance,
// Measure_Rectangle, Measure_Ellipse, Vertex_Angle, Mean_CT_In_Ellipse and
// Has_Pixel_Spacing each give one value of one viewport in a single call; the
// drag does not go through them but through measurement_texts, which uses the
// same measuring functions (viewer/measurement.h).
#include "app/tform1.h"
#include "viewer/calibration.h"
#include "viewer/measurement.h"
#include "viewer/operation_codes.h"
#include "widgets/dialog_seam.h"
#include "widgets/image_control.h"

#include <QCoreApplication>
#include <QInputDialog>

namespace {

size_t viewport_number(const zv::ImageControl* image) { return size_t(image->Tag() & 3); }

zv::MeasureScale viewport_scale(const TForm1& f, const zv::ImageControl* image)
{
    const size_t n = viewport_number(image);
    zv::MeasureScale s;
    s.spacing = zv::spacing_as_shown(f.image_forms.dicom[n], image->PixelAspect());
    s.calibration_value = f.image_forms.calibration_value[n];
    s.calibration_measured = f.image_forms.calibration_measured[n];
    return s;
}

zv::CalibrationState viewport_calibration(const TForm1& f, size_t n)
{
    return {f.image_forms.calibration_value[n], f.image_forms.calibration_measured[n],
            f.image_forms.calibrated[n] != 0};
}

zv::TextSettings text_settings() { return {measure_unit, zv::locale_decimal_point()}; }

zv::CalibrationPrompts calibration_prompts(TForm1* form)
{
    zv::CalibrationPrompts p;
    p.confirm = [form](const QString& text) {
        return zv::DialogSeam::message_box(form, QMessageBox::Question, QCoreApplication::applicationName(), text,
                                           QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    p.input = [form](const QString& caption, const QString& prompt,
                     const QString& default_text) -> std::optional<QString> {
        QInputDialog box(form);
        box.setInputMode(QInputDialog::TextInput);
        box.setWindowTitle(caption);
        box.setLabelText(prompt);
        box.setTextValue(default_text);
        if (zv::DialogSeam::exec(box) != QDialog::Accepted)
            return std::nullopt;
        return box.textValue();
    };
    p.message = [form](const QString& text) {
        zv::DialogSeam::message_box(form, QMessageBox::NoIcon, QCoreApplication::applicationName(), text);
    };
    return p;
}

// Distance, rectangle and ellipse: the tool at once on a viewport with a
// scale, else the offer to calibrate first.
void start_measuring_tool(TForm1& f, int32_t tool_code)
{
    const size_t a = size_t(f.image_forms.active_image & 3);
    switch (zv::measuring_tool_start(f.image_forms.dicom[a], viewport_calibration(f, a), calibration_prompts(&f))) {
    case zv::ToolStart::measuring_tool:
        f.Apply_Viewport_Operation(tool_code);
        break;
    case zv::ToolStart::calibration_tool:
        f.Apply_Viewport_Operation(zv::tool::kCalibration);
        break;
    case zv::ToolStart::nothing:
        break;
    }
}

}  // namespace

void TForm1::DistanceExecute(QObject* /*Sender*/) { start_measuring_tool(*this, zv::tool::kDistance); }

void TForm1::RecatngleExecute(QObject* /*Sender*/) { start_measuring_tool(*this, zv::tool::kRectangleMeasure); }

void TForm1::EllipsoidExecute(QObject* /*Sender*/) { start_measuring_tool(*this, zv::tool::kEllipseMeasure); }

void TForm1::AngleExecute(QObject* /*Sender*/) { Apply_Viewport_Operation(zv::tool::kAngle); }

void TForm1::Region_CT_NumberExecute(QObject* /*Sender*/) { Apply_Viewport_Operation(zv::tool::kRegionCtNumber); }

void TForm1::Track_CT_NumberExecute(QObject* /*Sender*/) { Apply_Viewport_Operation(zv::tool::kTrackCtNumber); }

void TForm1::Caliberate_MeasurementExecute(QObject* /*Sender*/)
{
    const size_t a = size_t(image_forms.active_image & 3);
    if (zv::calibration_tool_start(image_forms.dicom[a], viewport_calibration(*this, a), calibration_prompts(this)))
        Apply_Viewport_Operation(zv::tool::kCalibration);
}

void TForm1::Clear_Selected_MeasurementsExecute(QObject* /*Sender*/)
{
    Delete_Selected_Drawing_Objects(viewport_image(image_forms.active_image & 3));
}

void TForm1::Clear_All_MeasurementsExecute(QObject* /*Sender*/)
{
    Clear_Drawing_Objects(viewport_image(image_forms.active_image & 3));
}

double TForm1::Measure_Distance(zv::ImageControl* viewport, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const double d = zv::measure_distance(viewport_scale(*this, viewport), QPoint(x1, y1), QPoint(x2, y2));
    image_forms.last_measure[viewport_number(viewport)] = d;
    return d;
}

void TForm1::Measure_Rectangle(zv::ImageControl* viewport, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               double& area, double& perimeter)
{
    const zv::AreaPerimeter r = zv::measure_rectangle(viewport_scale(*this, viewport), QPoint(x1, y1), QPoint(x2, y2));
    area = r.area;
    perimeter = r.perimeter;
    image_forms.last_measure[viewport_number(viewport)] = area;
}

void TForm1::Measure_Ellipse(zv::ImageControl* viewport, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                             double& area, double& perimeter)
{
    const zv::AreaPerimeter r = zv::measure_ellipse(viewport_scale(*this, viewport), QPoint(x1, y1), QPoint(x2, y2));
    area = r.area;
    perimeter = r.perimeter;
    image_forms.last_measure[viewport_number(viewport)] = area;
}

double TForm1::Vertex_Angle(QPoint vertex, QPoint p3, QPoint p1) { return zv::vertex_angle(vertex, p3, p1); }

int32_t TForm1::Pixel_To_CT_Number(zv::ImageControl* viewport, int32_t x, int32_t y)
{
    const zv::BitmapPtr b = viewport->Bitmap();
    const size_t n = viewport_number(viewport);
    return zv::pixel_to_ct_number(b.get(), image_forms.dicom[n], x, y, image_forms.rescale_slope[n]);
}

int32_t TForm1::Mean_CT_In_Ellipse(zv::ImageControl* viewport, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const zv::BitmapPtr b = viewport->Bitmap();
    const size_t n = viewport_number(viewport);
    return zv::mean_ct_in_ellipse(b.get(), image_forms.dicom[n], x1, y1, x2, y2, image_forms.rescale_slope[n]);
}

bool TForm1::Has_Pixel_Spacing(zv::ImageControl* viewport) const
{
    return viewport && zv::has_pixel_spacing(image_forms.dicom[viewport_number(viewport)]);
}

void TForm1::measurement_texts(zv::ImageControl* viewport, TDrawing_Objects& object)
{
    const size_t n = viewport_number(viewport);
    const zv::BitmapPtr b = viewport->Bitmap();
    zv::MeasureContext c;
    c.scale = viewport_scale(*this, viewport);
    c.texts = text_settings();
    c.bitmap = b.get();
    c.record = &image_forms.dicom[n];
    c.shown_slope = image_forms.rescale_slope[n];
    const std::optional<zv::ValueTexts> t = zv::measurement_texts(object, c);
    if (!t)
        return;
    object.text = t->text;
    object.suffix = t->suffix;
    if (t->last_measure)
        image_forms.last_measure[n] = *t->last_measure;
}

bool TForm1::calibration_release(zv::ImageControl* viewport, int32_t index)
{
    const size_t n = viewport_number(viewport);
    QVector<TDrawing_Objects>& list = drawing_objects[n];
    if (index < 0 || index >= list.size())
        return true;
    // A calibration line that was grabbed keeps the length entered for it:
    // moving it asks nothing again.
    if (list[index].kind != zv::tool::kCalibration || list[index].moving)
        return true;
    const TDrawing_Objects& line = list[index];
    const zv::CalibrationOutcome out =
        zv::calibrate_line(viewport_scale(*this, viewport).spacing, QPoint(line.x1, line.y1),
                           QPoint(line.x2, line.y2), text_settings(), calibration_prompts(this));
    switch (out.result) {
    case zv::CalibrationResult::calibrated:
        image_forms.calibration_value[n] = out.state.value;
        image_forms.calibration_measured[n] = out.state.measured;
        image_forms.calibrated[n] = 1;
        list[index].text = out.text;
        list[index].suffix = out.suffix;
        viewport->RepaintAll();
        Apply_Viewport_Operation(zv::tool::kDistance);
        return true;
    case zv::CalibrationResult::cancelled:
    case zv::CalibrationResult::no_length:
        // The gesture leaves nothing behind: no line, no calibration change.
        list.remove(index);
        object_under_edit = -1;
        viewport->RepaintAll();
        return true;
    case zv::CalibrationResult::invalid_value:
        // The line stays without a text and the calibration as it was.
        return false;
    }
    return true;
}
