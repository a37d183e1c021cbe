#pragma once
// The multi-frame file the cine benchmarks play: 200 frames of 512 x 512,
// 12 bits, 60 frames a second, a disc whose texture moves with the frame.
#include "tests/grey_dicom_fixture.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdatset.h>

#include <QByteArray>
#include <QString>

namespace bench {

constexpr int kCineSide = 512;
constexpr int kCineFrames = 200;
constexpr int kCineCentre = 1500;
constexpr int kCineWidth = 3000;

inline bool write_cine(const QString& path)
{
    zv_test::GreyImageSpec spec;
    spec.rows = spec.columns = kCineSide;
    spec.frames = kCineFrames;
    spec.bits_stored = 12;
    // A disc whose texture moves with the frame, over a dark ground.
    spec.sample = [](int f, int x, int y) {
        const int dx = x - kCineSide / 2, dy = y - kCineSide / 2;
        if (dx * dx + dy * dy > (kCineSide / 2 - 8) * (kCineSide / 2 - 8))
            return 20;
        return 800 + ((x + 3 * f) ^ (y + f)) % 2048;
    };
    spec.extra = [](DcmDataset& ds) {
        ds.putAndInsertString(DCM_FrameTime, "16.667");
        ds.putAndInsertString(DCM_WindowCenter, QByteArray::number(kCineCentre).constData());
        ds.putAndInsertString(DCM_WindowWidth, QByteArray::number(kCineWidth).constData());
        ds.putAndInsertString(DCM_Modality, "XA");
    };
    return zv_test::write_grey_dicom(path, spec);
}

}  // namespace bench
