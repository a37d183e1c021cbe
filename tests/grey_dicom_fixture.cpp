/*
 * Builds a one-sample grey DICOM data set in memory from a GreyImageSpec, fills its pixel data
 * from the spec's sample function, and saves it as explicit little endian. write_ramp_ct is one
 * caller: it sets a ramp sampler and uses the extra hook to add CT rescale and window elements
 * once the base elements are in place, so its Modality replaces the "OT" written earlier.
 */
#include "tests/grey_dicom_fixture.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <QFile>

namespace zv_test {

bool write_grey_dicom(const QString& path, const GreyImageSpec& spec)
{
    DcmFileFormat file;
    DcmDataset* ds = file.getDataset();
    // dcmGenerateUniqueIdentifier writes a new UID into this buffer, so each file gets its own SOP
    // instance UID while the study and series UIDs stay the same.
    char uid[100];
    ds->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    ds->putAndInsertString(DCM_SOPInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_INSTANCE_UID_ROOT));
    ds->putAndInsertString(DCM_StudyInstanceUID, "1.2.826.0.1.3680043.2.1143.1");
    ds->putAndInsertString(DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.2.1143.1.1");
    ds->putAndInsertString(DCM_PatientName, "Test^Patient");
    ds->putAndInsertString(DCM_PatientID, "ZV-1");
    ds->putAndInsertString(DCM_Modality, "OT");
    ds->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    ds->putAndInsertString(DCM_PhotometricInterpretation, spec.photometric.toLatin1().constData());
    ds->putAndInsertUint16(DCM_Rows, Uint16(spec.rows));
    ds->putAndInsertUint16(DCM_Columns, Uint16(spec.columns));
    // Eight or fewer stored bits get 8-bit storage and more get 16. For example, bits_stored 12
    // gives BitsAllocated 16 and HighBit 11.
    const bool eight = spec.bits_stored <= 8;
    ds->putAndInsertUint16(DCM_BitsAllocated, eight ? 8 : 16);
    ds->putAndInsertUint16(DCM_BitsStored, Uint16(spec.bits_stored));
    ds->putAndInsertUint16(DCM_HighBit, Uint16(spec.bits_stored - 1));
    ds->putAndInsertUint16(DCM_PixelRepresentation, spec.is_signed ? 1 : 0);
    if (spec.frames > 1)
        ds->putAndInsertString(DCM_NumberOfFrames, QByteArray::number(spec.frames).constData());
    // Samples are laid out frame by frame, then row by row, then column by column, matching the
    // loop order below; 64 x 64 x 1 gives 4096 samples.
    const size_t count = size_t(spec.rows) * size_t(spec.columns) * size_t(spec.frames);
    if (eight) {
        std::vector<Uint8> px(count);
        size_t i = 0;
        for (int f = 0; f < spec.frames; ++f)
            for (int y = 0; y < spec.rows; ++y)
                for (int x = 0; x < spec.columns; ++x)
                    px[i++] = Uint8(spec.sample(f, x, y));
        ds->putAndInsertUint8Array(DCM_PixelData, px.data(), unsigned(px.size()));
    } else {
        std::vector<Uint16> px(count);
        size_t i = 0;
        // The mask keeps only the stored bits. With bits_stored 12 it is 4095, so a sample of -1
        // is stored as 4095.
        const int mask = (1 << spec.bits_stored) - 1;
        for (int f = 0; f < spec.frames; ++f)
            for (int y = 0; y < spec.rows; ++y)
                for (int x = 0; x < spec.columns; ++x)
                    px[i++] = Uint16(spec.sample(f, x, y) & mask);
        ds->putAndInsertUint16Array(DCM_PixelData, px.data(), unsigned(px.size()));
    }
    // extra runs after every element above is set, so it can replace any of them.
    if (spec.extra)
        spec.extra(*ds);
    return file.saveFile(QFile::encodeName(path).constData(), EXS_LittleEndianExplicit).good();
}

QString write_ramp_ct(const QString& path)
{
    GreyImageSpec spec;
    spec.rows = spec.columns = 64;
    spec.bits_stored = 12;
    // The ramp runs from 600 at (0,0) to 600 + 1008 + 504 = 2112 at (63,63), which fits in 12
    // bits; the intercept of -1024 maps this to -424 through 1088.
    spec.sample = [](int, int x, int y) { return 600 + 16 * x + 8 * y; };
    spec.extra = [](DcmDataset& ds) {
        ds.putAndInsertString(DCM_Modality, "CT");
        ds.putAndInsertString(DCM_RescaleIntercept, "-1024");
        ds.putAndInsertString(DCM_RescaleSlope, "1");
        ds.putAndInsertString(DCM_WindowCenter, "40");
        ds.putAndInsertString(DCM_WindowWidth, "400");
    };
    // An empty path tells the caller the file was not written.
    return write_grey_dicom(path, spec) ? path : QString();
}

}  // namespace zv_test
