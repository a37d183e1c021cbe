// The image information text of the DICOM image read last, and its box.
#include "app/tform1.h"
#include "dicom/dicom_dataset.h"
#include "viewer/image_info_text.h"
#include "widgets/dialog_seam.h"
#include "widgets/image_control.h"

#include <QCoreApplication>

namespace {

// The text keeps single carriage returns between its lines; a Qt label breaks
// lines only at line feeds.
QString shown_text(QString text)
{
    return text.replace(QChar(13), QChar(10));
}

}  // namespace

void TForm1::Get_Image_Information(QString& text)
{
    // Dicom1 is emptied after every load and replaced when a cine takes its
    // data set over, so the last description it gave is kept here: the loader
    // asks while the data set is still there, and a later click shows that.
    if (Dicom1 && Dicom1->GetImageInformation(0) == zv::DicomStatus::Success)
        last_image_description = std::make_shared<const zv::DicomImageInfo>(Dicom1->ImageInformation());
    const zv::ImageControl* image = viewport_image(image_forms.active_image);
    if (!image || !image->Bitmap())
        return;
    // Without a description of its own the text shows none (all values 0):
    // what Dicom1 last described may be another file's.
    text = zv::image_information_text(last_image_description ? *last_image_description : zv::DicomImageInfo());
}

QString TForm1::Get_Image_Information()
{
    // A load describes the data set it has just read, whatever the active
    // viewport shows: a description that cannot be made leaves the text
    // empty, never the text or the description of a file read before.
    last_image_description.reset();
    if (!Dicom1 || Dicom1->GetImageInformation(0) != zv::DicomStatus::Success)
        return {};
    last_image_description = std::make_shared<const zv::DicomImageInfo>(Dicom1->ImageInformation());
    return zv::image_information_text(*last_image_description);
}

void TForm1::ImageInformation1Click(QObject* /*Sender*/)
{
    QString text;
    Get_Image_Information(text);
    zv::DialogSeam::message_box(this, QMessageBox::Information, QStringLiteral("Information"), shown_text(text));
}

void TForm1::file_name1DblClick(QObject* /*Sender*/)
{
    if (!image_info_text.isEmpty())
        zv::DialogSeam::message_box(this, QMessageBox::NoIcon, QCoreApplication::applicationName(),
                                    shown_text(image_info_text));
}
