// The print queue and the page layout ("Max Format"): "Add Image to Printer"
// stores the active viewport's picture as the next page file, "Delete Image
// from printer" drops the last one, the page-layout actions set how many a
// page takes.
#include "app/global.h"
#include "app/tform1.h"
#include "output/print_queue.h"
#include "platform/bitmap_io.h"
#include "platform/dialog_seam.h"
#include "platform/display_render.h"
#include "platform/image_control.h"
#include "platform/image_error.h"
#include "platform/play_control.h"

#include <QApplication>
#include <QLabel>
#include <QScopeGuard>
#include <stdexcept>

namespace {

// How long "Add Image to Printer" waits for the play control's current frame.
constexpr int kFrameGrabTimeoutMs = 5000;

zv::PrintQueue print_queue()
{
    return zv::PrintQueue(stored_images_count, max_format, temp_folder);
}

void show_count(TForm1& form)
{
    form.p_index->setText(QString::number(stored_images_count));
    form.p_index->repaint();
}

void show_error(TForm1& form, const QString& text)
{
    zv::DialogSeam::message_box(&form, QMessageBox::Critical, QStringLiteral("Error"), text);
}

void set_page_layout(TForm1& form, int pictures_per_page)
{
    print_queue().set_pictures_per_page(pictures_per_page);
    form.p_format->setText(QString::number(max_format));
    show_count(form);
}

void must(int rc)
{
    if (rc < 0)
        throw zv::ImageError(rc);
}

}  // namespace

void TForm1::print_page_1Execute(QObject* /*Sender*/) { set_page_layout(*this, 1); }
void TForm1::print_page_2Execute(QObject* /*Sender*/) { set_page_layout(*this, 2); }
void TForm1::print_page_4Execute(QObject* /*Sender*/) { set_page_layout(*this, 4); }
void TForm1::print_page_6Execute(QObject* /*Sender*/) { set_page_layout(*this, 6); }

QImage TForm1::Print_Page_Picture(int v)
{
    zv::ImageControl* image = viewport_image(v);
    if (!image)
        return {};
    // image_tmp holds the picture while it is made, and nothing afterwards.
    const auto empty_scratch = qScopeGuard([this] { image_tmp->SetBitmap(nullptr); });
    if (Shows_Cine(v)) {
        // The play control's current frame as the viewport windows it, without
        // brightness, contrast or gamma; the viewport keeps showing it.
        const zv::BitmapPtr frame = viewport_cine(v)->GrabFrame(kFrameGrabTimeoutMs);
        if (!frame)
            throw std::runtime_error("the play control gave no frame");
        QImage shown;
        zv::GreyDisplayTable scratch;
        zv::render_display(*frame, image->document().level_lookup(), zv::level_min_max(*frame), zv::DisplayAdjust{},
                           shown, scratch);
        must(image_tmp->SetBitmap(std::make_shared<zv::Bitmap>(zv::bitmap_from_qimage(shown))));
    } else {
        if (!image->Bitmap())
            return {};
        must(image_tmp->CopyBitmapFrom(image->document()));
        must(image_tmp->Intensity(image->PaintIntensity()));
        must(image_tmp->Contrast(image->PaintContrast()));
        must(image_tmp->GammaCorrect(image->PaintGamma()));
    }
    // The viewport's overlays (orientation letters, drawing objects, region
    // inset) are composited into image_tmp here, as export burns them.
    must(image_tmp->ColorRes(24));
    return zv::qimage_from_bitmap(*image_tmp->Bitmap());
}

void TForm1::print_addExecute(QObject* /*Sender*/)
{
    if (cine_playing) {
        show_error(*this, QStringLiteral("Please Stop Cine Playing First"));
        return;
    }
    QImage picture;
    QString why;
    try {
        picture = Print_Page_Picture(image_forms.active_image);
    } catch (const std::exception& e) {
        why = QString::fromUtf8(e.what());
    }
    if (picture.isNull() && why.isEmpty()) {
        show_error(*this, QStringLiteral("There is not image to store for print"));
        return;
    }
    // A failed add leaves the count and the stored pages as they were.
    if (!picture.isNull() && print_queue().add(picture, &why) > 0) {
        show_count(*this);
        QApplication::beep();
        return;
    }
    qWarning("print queue: the picture of viewport %d was not stored: %s", int(image_forms.active_image),
             qPrintable(why));
    show_error(*this, QStringLiteral("Error Storing Image"));
    show_count(*this);
}

void TForm1::print_deleteExecute(QObject* /*Sender*/)
{
    print_queue().drop_last();
    p_index->setText(QString::number(stored_images_count));
}
