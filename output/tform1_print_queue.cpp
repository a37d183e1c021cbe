// The print queue and the page layout ("Max Format"): "Add Image to Printer"
// stores the active viewport's picture as the next page file, "Delete Image
// from printer" drops the last one, the page-layout actions set how many a
// page takes.
#include "app/global.h"
#include "app/tform1.h"
#include "imaging/bitmap_io.h"
#include "imaging/image_error.h"
#include "output/export_files.h"
#include "output/print_queue.h"
#include "widgets/dialog_seam.h"
#include "widgets/image_control.h"

#include <QApplication>
#include <QLabel>
#include <QScopeGuard>
#include <stdexcept>
#include <utility>

namespace {

void set_page_layout(TForm1& form, int pictures_per_page)
{
    form.print_queue().set_pictures_per_page(pictures_per_page);
    form.p_format->setText(QString::number(max_format));
    form.show_print_count();
    // The pressed layout button is the layout in force, whichever way it was
    // chosen; a click on the pressed one leaves it pressed.
    const std::pair<int, zv::Action*> layouts[] = {
        {1, form.print_page_1}, {2, form.print_page_2}, {4, form.print_page_4}, {6, form.print_page_6}};
    for (const auto& [n, action] : layouts)
        action->setChecked(n == max_format);
}

}  // namespace

zv::PrintQueue TForm1::print_queue()
{
    return zv::PrintQueue(stored_images_count, max_format, temp_folder);
}

void TForm1::show_print_count()
{
    p_index->setText(QString::number(stored_images_count));
    p_index->repaint();
}

void TForm1::print_page_1Execute(QObject* /*Sender*/) { set_page_layout(*this, 1); }
void TForm1::print_page_2Execute(QObject* /*Sender*/) { set_page_layout(*this, 2); }
void TForm1::print_page_4Execute(QObject* /*Sender*/) { set_page_layout(*this, 4); }
void TForm1::print_page_6Execute(QObject* /*Sender*/) { set_page_layout(*this, 6); }

QImage TForm1::print_page_picture(int v)
{
    zv::ImageControl* image = viewport_image(v);
    if (!image || !image->Bitmap())
        return {};
    // image_tmp holds the picture while it is made, and nothing afterwards.
    const auto empty_scratch = qScopeGuard([this] { image_tmp->SetBitmap(nullptr); });
    // A viewport that shows a cine holds the frame shown, with its window.
    zv::must(image_tmp->CopyBitmapFrom(image->document()));
    if (!shows_cine(v))
        zv::must(zv::prepare_export_frame(*image_tmp, image->document().display_adjust()));
    zv::must(image_tmp->ColorRes(24));
    return zv::qimage_from_bitmap(*image_tmp->Bitmap());
}

void TForm1::print_addExecute(QObject* /*Sender*/)
{
    if (cine_playing) {
        zv::show_error(this, zv::kStopCineFirst);
        return;
    }
    QImage picture;
    QString why;
    try {
        picture = print_page_picture(image_forms.active_image);
    } catch (const std::exception& e) {
        why = QString::fromUtf8(e.what());
    }
    if (picture.isNull() && why.isEmpty()) {
        zv::show_error(this, QStringLiteral("There is no image to store for print"));
        return;
    }
    // A failed add leaves the count and the stored pages as they were.
    if (!picture.isNull() && print_queue().add(picture, &why) > 0) {
        show_print_count();
        QApplication::beep();
        return;
    }
    qWarning("print queue: the picture of viewport %d was not stored: %s", int(image_forms.active_image),
             qPrintable(why));
    zv::show_error(this, QStringLiteral("Error Storing Image"));
    show_print_count();
}

void TForm1::print_deleteExecute(QObject* /*Sender*/)
{
    print_queue().drop_last();
    show_print_count();
}
