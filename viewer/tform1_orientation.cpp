// Patient orientation letters of a viewport (the letters themselves come with orientation).
#include "app/tform1.h"

void TForm1::Clear_Orientation(int n)
{
    n &= 3;
    for (int i = 0; i < 4; ++i)
        image_forms.orientation_labels[size_t(n * 4 + i)].clear();
    image_forms.orientation_cosines[size_t(n)].fill(0.0);
}

void TForm1::Orientation_From_Dicom(const dicom_var& /*dv*/, std::array<double, 6>& /*cosines*/) {}
void TForm1::Orientation_Letters(const std::array<double, 6>& /*cosines*/, int /*n*/) {}

void TForm1::HideOrientation1Click(QObject* /*Sender*/) {}
