// Loading a 512 x 512 16-bit CT into a viewport until it is ready to paint,
// against DCMTK's own DicomImage loading the same file and rendering it once
// (setWindow + getOutputData(8)), in the same run.
//
//   build/bench/bench_viewport_load [runs]
#include "app/global.h"
#include "app/main_block.h"
#include "app/tform1.h"
#include "bench/bench_support.h"
#include "dicom/dicom_dataset.h"
#include "widgets/dialog_seam.h"
#include "widgets/image_control.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLayout>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Writes a 512 x 512 signed 16-bit CT in explicit little endian with the same round body as
// bench::ct_slice at seed 0; true only when the file is saved.
bool write_ct(const QString& path)
{
    DcmFileFormat file;
    DcmDataset* ds = file.getDataset();
    ds->putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
    ds->putAndInsertString(DCM_SOPInstanceUID, "1.2.826.0.1.3680043.2.1143.99.1");
    ds->putAndInsertString(DCM_StudyInstanceUID, "1.2.826.0.1.3680043.2.1143.99");
    ds->putAndInsertString(DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.2.1143.99.2");
    ds->putAndInsertString(DCM_Modality, "CT");
    ds->putAndInsertString(DCM_PatientName, "Bench^CT");
    ds->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    ds->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    ds->putAndInsertUint16(DCM_Rows, 512);
    ds->putAndInsertUint16(DCM_Columns, 512);
    ds->putAndInsertUint16(DCM_BitsAllocated, 16);
    ds->putAndInsertUint16(DCM_BitsStored, 16);
    ds->putAndInsertUint16(DCM_HighBit, 15);
    // Pixel representation 1 marks the samples as signed. With intercept -1024 and slope 1, the
    // body's stored 1000 to 1399 become -24 to 375 HU, and the air's 0 to 49 become -1024 to -975.
    ds->putAndInsertUint16(DCM_PixelRepresentation, 1);
    ds->putAndInsertString(DCM_RescaleIntercept, "-1024");
    ds->putAndInsertString(DCM_RescaleSlope, "1");
    // The window stored here is the same one the DCMTK side sets below: centre 40, width 400.
    ds->putAndInsertString(DCM_WindowCenter, "40");
    ds->putAndInsertString(DCM_WindowWidth, "400");
    ds->putAndInsertString(DCM_PixelSpacing, "0.7\\0.7");
    std::vector<Uint16> px(512 * 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            const int dx = x - 256, dy = y - 256;
            // For example, the centre (256, 256) lies inside radius 200 and gets 1000 + 2560 % 400
            // = 1160. The corner (0, 0), at a squared distance of 131072, gets 0.
            const int v = dx * dx + dy * dy < 200 * 200 ? 1000 + (x * 7 + y * 3) % 400 : (x + y) % 50;
            // Every value here lies between 0 and 1399, so the cast through Sint16 keeps its bits
            // unchanged.
            px[size_t(y) * 512 + size_t(x)] = Uint16(Sint16(v));
        }
    ds->putAndInsertUint16Array(DCM_PixelData, px.data(), unsigned(px.size()));
    return file.saveFile(QFile::encodeName(path).constData(), EXS_LittleEndianExplicit).good();
}

}  // namespace

int main(int argc, char** argv)
{
    // This has to be set before QApplication is built, since the platform is chosen at
    // construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A count below 3, or text that atoi reads as 0, becomes 3.
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 21;
    bench::Home home;
    const QString path = home.path() + "/ct.dcm";
    if (!write_ct(path)) {
        std::fprintf(stderr, "cannot write the CT file\n");
        return 1;
    }
    TForm1 form;
    // The form is only laid out, not shown, so each sample ends at a picture ready to paint.
    bench::prepare_form(form, false);

    std::vector<double> ours, dcmtk;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        form.Load_Dicom_Into_Viewport(form.Image1, form.Cine1, path);
        const QImage& ready = form.Image1->display_image();
        // The timer is read after display_image(), so each sample includes fetching the picture.
        ours.push_back(t.nsecsElapsed() / 1e6);
        if (ready.isNull())
            return 1;

        t.restart();
        // The image is built anew each run, so every sample includes reading the file. Its
        // destructor runs after push_back, outside the timing.
        DicomImage image(QFile::encodeName(path).constData());
        image.setWindow(40, 400);
        const void* out = image.getOutputData(8);
        dcmtk.push_back(t.nsecsElapsed() / 1e6);
        if (!out)
            return 1;
    }
    const double a = bench::median(ours), b = bench::median(dcmtk);
    std::printf("512x512 16-bit CT, load into a viewport ready to paint: median %.3f ms\n", a);
    std::printf("DCMTK DicomImage load + setWindow + getOutputData(8):   median %.3f ms\n", b);
    // A ratio below 1 means the viewport was faster than DCMTK.
    std::printf("ratio %.2f (aim: at most 1.0)\n", a / b);
    // The raw pixels come to 512 * 512 * 2 = 524288 bytes, or 0.5 MiB.
    std::printf("memory held by the viewport's image control: %.2f MiB for %.2f MiB of raw pixels (%.2fx)\n",
                form.Image1->held_bytes() / 1048576.0, 512.0 * 512 * 2 / 1048576.0,
                form.Image1->held_bytes() / (512.0 * 512 * 2));
    form.close();
    return 0;
}
