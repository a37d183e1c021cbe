// Patient orientation letters of the viewports: set at each DICOM load, turned
// with the picture's flips and rotations, shown or hidden for all viewports.
#include "app/tform1.h"
#include "viewer/orientation_letters.h"
#include "widgets/image_control.h"

#include <QAction>

void TForm1::Clear_Orientation(int n)
{
    n &= 3;
    for (int i = 0; i < 4; ++i)
        image_forms.orientation_labels[size_t(n * 4 + i)].clear();
    image_forms.orientation_cosines[size_t(n)].fill(0.0);
}

void TForm1::Orientation_From_Dicom(const dicom_var& dv, std::array<double, 6>& cosines)
{
    cosines = zv::orientation_from_dicom(dv.image_orientation, dv.patient_orientation_row, dv.patient_orientation_col);
}

void TForm1::Orientation_Letters(const std::array<double, 6>& cosines, QString& right, QString& bottom,
                                 QString& left, QString& top)
{
    const zv::EdgeLetters letters = zv::orientation_letters(cosines);
    right = letters.right;
    bottom = letters.bottom;
    left = letters.left;
    top = letters.top;
}

void TForm1::Orientation_Letters(const std::array<double, 6>& cosines, int n)
{
    n &= 3;
    Orientation_Letters(cosines, image_forms.orientation_label(n, Timage_forms::kEdgeRight),
                        image_forms.orientation_label(n, Timage_forms::kEdgeBottom),
                        image_forms.orientation_label(n, Timage_forms::kEdgeLeft),
                        image_forms.orientation_label(n, Timage_forms::kEdgeTop));
}

void TForm1::Rotate_Image_Plane(const std::array<double, 3>& position, std::array<double, 6>& cosines, int width,
                                int height, double alpha, double beta, double gamma)
{
    zv::rotate_image_plane(position, cosines, width, height, alpha, beta, gamma);
}

// The letters follow the picture whenever it has a direction to turn, from
// Image Orientation or from Patient Orientation alike: a projection image has
// no position, and its letters must still follow. The picture's own size
// stands for the plane's extent, which never cancels out to nothing on a
// viewport that is hidden or not laid out yet.
namespace {

void turn_viewport_plane(TForm1& f, zv::ImageControl* image, const zv::PlaneAngles& angles)
{
    const int n = image->Tag() & 3;
    std::array<double, 6>& cosines = f.image_forms.orientation_cosines[size_t(n)];
    if (!zv::has_orientation(cosines))
        return;
    f.Rotate_Image_Plane(f.image_forms.dicom[size_t(n)].image_position, cosines, image->ImageWidth(),
                         image->ImageHeight(), angles.alpha, angles.beta, angles.gamma);
    f.Orientation_Letters(cosines, n);
}

}  // namespace

void TForm1::flip_orientation(zv::ImageControl* image, int32_t mode)
{
    if (!image || !image->Bitmap())
        return;
    if (mode == 0)
        turn_viewport_plane(*this, image, zv::kHorizontalFlipAngles);
    else if (mode == 1)
        turn_viewport_plane(*this, image, zv::kVerticalFlipAngles);
}

void TForm1::turn_orientation(zv::ImageControl* image, int32_t degrees)
{
    if (!image || !image->Bitmap())
        return;
    turn_viewport_plane(*this, image, zv::turn_angles(degrees));
}

void TForm1::HideOrientation1Click(QObject* /*Sender*/)
{
    show_orientation = !show_orientation;
    for (zv::ImageControl* image : {Image1, Image2, Image3, Image4})
        if (image)
            image->RepaintAll();
    HideOrientation1->setText(show_orientation ? QStringLiteral("Hide Orientation")
                                               : QStringLiteral("Show Orientation"));
}
