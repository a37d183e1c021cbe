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
    if (last_image_description)
        text = zv::image_information_text(*last_image_description);
    else
        text = zv::image_information_text(Dicom1 ? Dicom1->ImageInformation() : zv::DicomImageInfo());
}

QString TForm1::Get_Image_Information()
{
    // What the viewer keeps stays when there is nothing to describe.
    QString text = image_info_text;
    Get_Image_Information(text);
    return text;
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
