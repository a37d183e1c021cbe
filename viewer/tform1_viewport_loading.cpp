// Loading a file into a viewport: a DICOM data set (one frame, or several
// through the viewport's play control) or a picture file, with the viewport's
// state, label, window values, locks, calibration and side-car inset.
#include "app/global.h"
#include "app/tform1.h"
#include "catalogue/file_kind.h"
#include "catalogue/image_file_loader.h"
#include "platform/dialog_seam.h"
#include "platform/dicom_dataset.h"
#include "platform/play_control.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QFrame>
#include <cmath>

namespace {

// The hourglass while a file is read.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

constexpr double kCineSpeeds[] = {3.25, 5, 7.5, 10, 12.25, 15, 20, 25, 30};

QString side_car_path(const QString& path)
{
    const QFileInfo fi(path);
    const QString base = fi.completeBaseName().isEmpty() && fi.fileName().startsWith('.') ? fi.fileName()
                                                                                          : fi.completeBaseName();
    return fi.path() + "/" + base + ".ins";
}

}  // namespace

void TForm1::Load_Dicom_Into_Viewport(zv::ImageControl* image, zv::PlayControl* cine, const QString& path)
{
    const size_t n = size_t(image->Tag() & 3);
    dicom_var& dv = global_dicom_var;
    const QSignalBlocker slider_quiet(VrTrackBar1);

    region_mode = true;
    Ann_Draw_Region_ActExecute(this);
    if (lock_zoom_pan) {
        image->SetCenterImage(false);
        locked_offset_x = image->ViewLeft();
        locked_offset_y = image->ViewTop();
        locked_zoom = image_forms.zoom[n];
    }
    VrTrackBar1->setValue(0);
    Dicom1->EnableMethodErrors = false;
    Dicom1->ClearDataSet();
    zv::DicomStatus loaded;
    {
        BusyCursor busy;
        loaded = Dicom1->LoadDS(path);
    }

    // A file that cannot be shown leaves the viewport as it was: its picture,
    // measurements, annotations and calibration.
    QString problem;
    if (loaded != zv::DicomStatus::Success) {
        problem = "Error loading file [" + path + "] Not a DICOM File!";
    } else {
        Dicom1->MoveFirstElement();
        if (Dicom1->FindFirstElement(zv::kTagPixelData) != zv::DicomStatus::Success)
            problem = "Error loading file [" + path + "] File Doesnot contain images!";
    }
    if (!problem.isEmpty()) {
        Dicom1->ClearDataSet();
        zv::DialogSeam::message_box(this, QMessageBox::NoIcon, QCoreApplication::applicationName(), problem);
        return;
    }

    image->SetAutoRepaint(false);
    dv.frames_count = 0;

    Read_Dataset_Attributes(image, false, path);
    if (lock_window) {
        locked_ww = image_forms.ww[n];
        locked_wl = image_forms.wl[n];
        locked_brightness = image_forms.brightness[n];
        locked_contrast = image_forms.contrast[n];
    }
    image_forms.ww[n] = image_forms.dicom_ww[n] = dv.window_width1;
    image_forms.wl[n] = image_forms.dicom_wl[n] = dv.window_center1;
    image_forms.modality[n] = dv.modality;
    image_forms.rescale_intercept[n] = dv.rescale_intercept;
    image_forms.rescale_slope[n] = dv.rescale_slope;
    image_forms.dicom[n] = dv;
    viewport_label(int(n))->hide();
    Clear_Orientation(int(n));
    Orientation_From_Dicom(dv, image_forms.orientation_cosines[n]);
    Orientation_Letters(image_forms.orientation_cosines[n], int(n));
    image->SetFloater(nullptr);
    image->SetFloaterShown(false);
    Show_Dicom_Frames(image, cine, path);
    if (dv.frames_count > 1) {
        Cine_Panel->show();
    } else {
        Cine_Panel->hide();
        VrTrackBar1->setMaximum(2);
        VrTrackBar1->setValue(1);
    }
    Dicom1->ClearDataSet();

    Dicom1->EnableMethodErrors = false;
    Update_Depth_Actions();
    tool_mode = -1;
    if (lock_zoom_pan) {
        Set_Zoom(image, locked_zoom, false);
        image->SetViewLeft(locked_offset_x);
        image->SetViewTop(locked_offset_y);
    } else if (auto_fit_on_load) {
        Fit_Image_To_Viewport(image);
    } else {
        Show_Actual_Size(image, true, false);
    }
    QLabel* label = viewport_label(int(n));
    if (dv.frames_count == 1) {
        label->setText("Se# " + dv.series_number + ", Img# " + QString::number(dv.instance_number));
        label->show();
    }
    image->RepaintAll();

    // Side-car inset beside the file: a quarter of the viewport wide, 2 pixels
    // from the bottom-right corner, with the main image's aspect ratio.
    image->SetFloater(nullptr);
    image->SetFloaterShown(false);
    if (inset_on) {
        const QString side_car = side_car_path(path);
        if (QFileInfo::exists(side_car) && image->ImageWidth() > 0 && image->ImageHeight() > 0) {
            const double ratio = double(image->ImageWidth()) / double(image->ImageHeight());
            image_tmp->SetBitmap(nullptr);
            if (Load_Image_File(image_tmp, side_car, int(n))) {
                const int w = image->ClientWidth() / 4;
                const int h = int(std::nearbyint(w / ratio));
                if (w > 0 && h > 0) {
                    try {
                        image_tmp->Size(w, h, 0);
                        image->SetFloater(image_tmp->Bitmap());
                        image->SetFloaterWidth(w);
                        image->SetFloaterHeight(h);
                        image->SetFloaterLeft(image->ClientWidth() - w - 2);
                        image->SetFloaterTop(image->ClientHeight() - h - 2);
                        image->SetFloaterShown(true);
                    } catch (...) {
                        image->SetFloater(nullptr);
                    }
                }
            }
            image_tmp->SetBitmap(nullptr);
        }
    }

    image_forms.calibration_value[n] = 1.0;
    image_forms.calibration_measured[n] = 1.0;
    image_forms.calibrated[n] = 0;
    image_forms.unit_text[n] = QStringLiteral("mm");
    image_forms.unit_text2[n] = QStringLiteral("mm");
    // The overlay tells the window that is displayed, the locked one under the lock.
    image_forms.ww_wl_text[n] = QStringLiteral("WW/WL: %1/%2").arg(image_forms.ww[n]).arg(image_forms.wl[n]);
    image_forms.zoom_text[n] = QStringLiteral("Zoom: %1 %").arg(image_forms.zoom[n]);
    Clear_Drawing_Objects(image);
    image->SetAutoRepaint(true);
    image->unsetCursor();
}

void TForm1::Show_Dicom_Frames(zv::ImageControl* image, zv::PlayControl* cine, const QString& path)
{
    const size_t n = size_t(image->Tag() & 3);
    dicom_var& dv = global_dicom_var;
    try {
        Dicom1->MoveFirstElement();
        Dicom1->FindFirstElement(zv::kTagPixelData);
        image_info_text = Get_Image_Information();
        Dicom1->MoveFirstElement();
        Dicom1->FindFirstElement(zv::kTagPixelData);
        const int c = Dicom1->FrameCount();
        dv.frames_count = c;
        image_forms.dicom[n].frames_count = c;
        Label15->setText("/" + QString::number(c));
        BusyCursor busy;
        image->SetPaintSizeMode(zv::smNormal);
        image->SetRubberBandMode(false);
        image->SetPaintIntensity(0);
        image->SetPaintContrast(0);
        image->SetPaintGamma(100);
        if (c == 1) {
            const bool repaint_was = image->AutoRepaint();
            image->SetAutoRepaint(false);
            // This viewport's play control stops; one left running elsewhere goes on.
            cine->Pause();
            if (int(n) == image_forms.active_image)
                Pause_Cine();
            cine->hide();
            image->show();
            image->SetPaintScaling(zv::psResample);
            if (Dicom1->GetBitmapValue(0) != zv::DicomStatus::Success || !Dicom1->Bitmap())
                throw std::runtime_error("frame 0 does not decode");
            image->SetBitmap(Dicom1->Bitmap());
            Dicom1->SetBitmap(nullptr);
            const int d = image->ImageBitDepth();
            const int32_t w = lock_window ? locked_ww : image_forms.ww[n];
            const int32_t l = lock_window ? locked_wl : image_forms.wl[n];
            const int32_t b = lock_window ? locked_brightness : image_forms.brightness[n];
            const int32_t k = lock_window ? locked_contrast : image_forms.contrast[n];
            if (d >= 9 && d <= 16)
                Apply_Window_Level(image, w, l, image_forms.rescale_intercept[n], image_forms.rescale_slope[n], true,
                                   false);
            else if (d <= 8)
                Apply_Brightness_Contrast(image, b, k, false);
            Enable_Cine_Controls(false);
            image->SetAutoRepaint(repaint_was);
            Label14->setText(QStringLiteral("1"));
        } else if (c > 1) {
            image->SetBitmap(nullptr);
            cine->AutoStart = false;
            cine->lower();
            cine->show();
            image->show();
            cine->VideoWindowSizeMode = 0;
            cine_loaded = true;
            cine->SetSourceFile(path);
            cine->Run();
            VrTrackBar1->setMinimum(0);
            VrTrackBar1->setMaximum(cine->FrameCount());
            VrTrackBar1->setValue(0);
            cine->PlayCount = 1;
            if (cine_auto_rate && first_cine_rate <= 8)
                Set_Cine_Speed(kCineSpeeds[first_cine_rate]);
        }
    } catch (...) {
        zv::DialogSeam::message_box(this, QMessageBox::Critical, QCoreApplication::applicationName(),
                                    QStringLiteral("Error Loading Dicom file"));
    }
    Enable_Cine_Controls(true);
    image_forms.file_name[n] = path;
    image->unsetCursor();
}

void TForm1::Load_Image_Into_Viewport(zv::ImageControl* image, zv::PlayControl* cine, const QString& path)
{
    const size_t n = size_t(image->Tag() & 3);
    dicom_var& dv = global_dicom_var;
    const QSignalBlocker slider_quiet(VrTrackBar1);
    if (lock_zoom_pan) {
        image->SetCenterImage(false);
        locked_offset_x = image->ViewLeft();
        locked_offset_y = image->ViewTop();
        locked_zoom = image_forms.zoom[n];
    }
    VrTrackBar1->setValue(0);
    Dicom1->EnableMethodErrors = false;
    image->SetAutoRepaint(false);

    // An anonymous picture.
    dv.frames_count = 1;
    dv.patient_name = QStringLiteral("Unknown Patient");
    dv.patient_id = QStringLiteral("1");
    dv.patient_sex.clear();
    dv.birth_date = dv.study_date = dv.study_time = 0.0;
    dv.study_instance_uid = QStringLiteral("1");
    dv.study_id = QStringLiteral("0");
    dv.series_instance_uid = QStringLiteral("0");
    dv.series_number = QStringLiteral("0");
    dv.modality = QStringLiteral("Unknown");
    dv.accession_number.clear();
    dv.study_description.clear();
    dv.instance_number = 0;
    dv.window_width1 = dv.window_center1 = 1;
    dv.rescale_slope = 1.0;
    dv.rescale_intercept = 0.0;
    dv.signed_pixels = 0;
    dv.calibrated = 0;
    dv.pixel_spacing_row = dv.pixel_spacing_col = 1.0;

    if (lock_window) {
        locked_ww = image_forms.ww[n];
        locked_wl = image_forms.wl[n];
        locked_brightness = image_forms.brightness[n];
        locked_contrast = image_forms.contrast[n];
    }
    Clear_Orientation(int(n));
    image_forms.ww[n] = image_forms.dicom_ww[n] = 1;
    image_forms.wl[n] = image_forms.dicom_wl[n] = 1;
    image_forms.modality[n] = QStringLiteral("Unknown");
    image_forms.rescale_intercept[n] = 0.0;
    image_forms.rescale_slope[n] = 1.0;
    image_forms.dicom[n] = dv;
    QLabel* label = viewport_label(int(n));
    label->hide();
    image->SetFloater(nullptr);
    image->SetFloaterShown(false);
    Show_Image_File_Frames(image, cine, path);
    if (dv.frames_count > 1) {
        Cine_Panel->show();
    } else {
        Cine_Panel->hide();
        VrTrackBar1->setMaximum(2);
        VrTrackBar1->setValue(1);
    }
    Update_Depth_Actions();
    tool_mode = -1;
    if (lock_zoom_pan) {
        Set_Zoom(image, locked_zoom, false);
        image->SetViewLeft(locked_offset_x);
        image->SetViewTop(locked_offset_y);
    } else if (auto_fit_on_load) {
        Fit_Image_To_Viewport(image);
    } else {
        Show_Actual_Size(image, true, false);
    }
    if (dv.frames_count == 1) {
        label->setText(QStringLiteral("Se# 0, Img# 0"));
        label->show();
    }
    image->RepaintAll();
    image_forms.calibration_value[n] = 1.0;
    image_forms.calibration_measured[n] = 1.0;
    image_forms.calibrated[n] = 0;
    image_forms.unit_text[n] = measure_unit != 0 ? QStringLiteral("\"") : QStringLiteral("mm");
    image_forms.unit_text2[n] = QStringLiteral("mm");
    image_forms.ww_wl_text[n] =
        QStringLiteral("B/C: %1/%2").arg(image_forms.brightness[n]).arg(image_forms.contrast[n]);
    image_forms.zoom_text[n] = QStringLiteral("Zoom: %1 %").arg(image_forms.zoom[n]);
    Clear_Drawing_Objects(image);
    image->SetAutoRepaint(true);
    image->unsetCursor();
}

void TForm1::Show_Image_File_Frames(zv::ImageControl* image, zv::PlayControl* cine, const QString& path)
{
    const size_t n = size_t(image->Tag() & 3);
    dicom_var& dv = global_dicom_var;
    try {
        image_info_text.clear();
        BusyCursor busy;
        image->SetPaintSizeMode(zv::smNormal);
        image->SetRubberBandMode(false);
        image->SetPaintIntensity(0);
        image->SetPaintContrast(0);
        image->SetPaintGamma(100);
        const uint8_t kind = Get_File_Kind(path);
        int c = 3;
        if (kind != 10 && kind != 11) {
            image->Load(path, 0, 0, -1);
            c = image->BitmapListCount();  // throws when nothing loaded
        }
        dv.frames_count = c;
        image_forms.dicom[n].frames_count = c;
        if (c == 1) {
            const bool repaint_was = image->AutoRepaint();
            image->SetAutoRepaint(false);
            cine->Pause();
            if (int(n) == image_forms.active_image)
                Pause_Cine();
            cine->hide();
            image->show();
            image->SetPaintScaling(zv::psResample);
            if (lock_window) {
                const int d = image->ImageBitDepth();
                if (d >= 9 && d <= 16)
                    Apply_Window_Level(image, locked_ww, locked_wl, image_forms.rescale_intercept[n],
                                       image_forms.rescale_slope[n], true, false);
                else if (d <= 8)
                    Apply_Brightness_Contrast(image, locked_brightness, locked_contrast, false);
            }
            Enable_Cine_Controls(false);
            image->SetAutoRepaint(repaint_was);
            Label14->setText(QStringLiteral("1"));
        } else if (c == 0) {
            zv::DialogSeam::message_box(this, QMessageBox::Critical, QCoreApplication::applicationName(),
                                        QStringLiteral("No Images in the Dicom file"));
        } else {
            image->SetPaintScaling(zv::psNormal);
            image->SetBitmap(nullptr);
            cine->AutoStart = false;
            cine->lower();
            cine->show();
            image->show();
            cine->VideoWindowSizeMode = 0;
            cine_loaded = true;
            cine->SetSourceFile(path);
            cine->Run();
            cine->PlayCount = 1;
            Label15->setText("/" + QString::number(cine->FrameCount()));
            VrTrackBar1->setMinimum(0);
            VrTrackBar1->setMaximum(cine->FrameCount());
            VrTrackBar1->setValue(0);
            if (cine_auto_rate && first_cine_rate <= 8)
                Set_Cine_Speed(kCineSpeeds[first_cine_rate]);
            Enable_Cine_Controls(true);
            // Endless playback of the viewport that was loaded.
            cine->PlayCount = 0;
            cine->Run();
            cine_playing = true;
        }
    } catch (...) {
        zv::DialogSeam::message_box(this, QMessageBox::Critical, QCoreApplication::applicationName(),
                                    QStringLiteral("Error Loading file"));
    }
    image_forms.file_name[n] = path;
    image->unsetCursor();
}
