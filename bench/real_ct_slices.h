#pragma once
// CT slices made from a real CT file nobody here wrote (pydicom's
// CT_small.dcm unless told): each keeps the whole data set as the scanner
// wrote it - identification, equipment, acquisition and private elements -
// with its samples enlarged to 512 x 512, as a scanner's slice is, a little
// brighter from slice to slice, its own instance, series and position, and
// the soft-tissue window (40 / 400) a CT series carries. The benchmarks load
// them through the viewer's own paths, as a user's files are loaded.
#include "tests/test_support.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

inline QString real_ct_file()
{
    return zv_test::pydicom_test_files() + QStringLiteral("/CT_small.dcm");
}

// The side of the slices written, as most CT slices are.
constexpr int kCtSide = 512;

// Writes count slices into folder, slice i into series i % series, with
// instance number i + 1; returns their paths in that order, or nothing
// (and says why) when the real file is not a 16-bit grey picture that loads.
inline QStringList write_ct_slices(const QString& folder, int count, int series = 1,
                                   const QString& from = real_ct_file())
{
    DcmFileFormat real;
    if (real.loadFile(QFile::encodeName(from).constData()).bad()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(from));
        return {};
    }
    DcmDataset* real_set = real.getDataset();
    Uint16 rows = 0, columns = 0, bits = 0, representation = 0;
    const Uint16* samples = nullptr;
    unsigned long sample_count = 0;
    real_set->findAndGetUint16(DCM_Rows, rows);
    real_set->findAndGetUint16(DCM_Columns, columns);
    real_set->findAndGetUint16(DCM_BitsAllocated, bits);
    real_set->findAndGetUint16(DCM_PixelRepresentation, representation);
    real_set->findAndGetUint16Array(DCM_PixelData, samples, &sample_count);
    if (bits != 16 || !samples || rows == 0 || columns == 0 || sample_count < static_cast<unsigned long>(rows) * columns) {
        std::fprintf(stderr, "%s is no 16-bit grey picture\n", qPrintable(from));
        return {};
    }
    Sint16 padding = 0;
    const bool padded = real_set->findAndGetSint16(DCM_PixelPaddingValue, padding).good();
    double spacing[2] = {1.0, 1.0};
    real_set->findAndGetFloat64(DCM_PixelSpacing, spacing[0], 0);
    real_set->findAndGetFloat64(DCM_PixelSpacing, spacing[1], 1);
    double position[3] = {0.0, 0.0, 0.0};
    for (unsigned long k = 0; k < 3; ++k)
        real_set->findAndGetFloat64(DCM_ImagePositionPatient, position[k], k);
    OFString series_uid;
    real_set->findAndGetOFString(DCM_SeriesInstanceUID, series_uid);

    // The real samples enlarged bilinearly; padding stays padding.
    const auto sample = [&](int x, int y) {
        const Uint16 raw = samples[size_t(y) * columns + size_t(x)];
        return representation ? double(Sint16(raw)) : double(raw);
    };
    std::vector<double> enlarged(size_t(kCtSide) * kCtSide);
    std::vector<bool> padding_at(enlarged.size(), false);
    for (int y = 0; y < kCtSide; ++y)
        for (int x = 0; x < kCtSide; ++x) {
            const double sx = std::clamp((x + 0.5) * columns / kCtSide - 0.5, 0.0, columns - 1.0);
            const double sy = std::clamp((y + 0.5) * rows / kCtSide - 0.5, 0.0, rows - 1.0);
            const int x0 = int(sx), y0 = int(sy);
            const int x1 = std::min(x0 + 1, columns - 1), y1 = std::min(y0 + 1, rows - 1);
            const double fx = sx - x0, fy = sy - y0;
            const size_t at = size_t(y) * kCtSide + size_t(x);
            if (padded && sample(int(std::lround(sx)), int(std::lround(sy))) == padding) {
                padding_at[at] = true;
                continue;
            }
            enlarged[at] = (sample(x0, y0) * (1 - fx) + sample(x1, y0) * fx) * (1 - fy) +
                           (sample(x0, y1) * (1 - fx) + sample(x1, y1) * fx) * fy;
        }

    QDir().mkpath(folder);
    const double slice_gap = 5.0;
    std::vector<Uint16> px(enlarged.size());
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        DcmFileFormat file(real);
        DcmDataset* ds = file.getDataset();
        const int s = i % series;
        for (size_t k = 0; k < px.size(); ++k) {
            const double v = padding_at[k] ? double(padding) : std::round(enlarged[k]) + (i % 32);
            px[k] = representation ? Uint16(Sint16(std::clamp(v, -32768.0, 32767.0)))
                                   : Uint16(std::clamp(v, 0.0, 65535.0));
        }
        char uid[100];
        dcmGenerateUniqueIdentifier(uid, SITE_INSTANCE_UID_ROOT);
        ds->putAndInsertString(DCM_SOPInstanceUID, uid);
        file.getMetaInfo()->putAndInsertString(DCM_MediaStorageSOPInstanceUID, uid);
        ds->putAndInsertString(DCM_SeriesInstanceUID, (series_uid + "." + std::to_string(s + 1).c_str()).c_str());
        ds->putAndInsertString(DCM_SeriesNumber, QByteArray::number(s + 1).constData());
        ds->putAndInsertString(DCM_InstanceNumber, QByteArray::number(i + 1).constData());
        const double z = position[2] + slice_gap * (i / series);
        ds->putAndInsertString(DCM_ImagePositionPatient,
                               QStringLiteral("%1\\%2\\%3").arg(position[0]).arg(position[1]).arg(z).toLatin1().constData());
        ds->putAndInsertString(DCM_SliceLocation, QByteArray::number(z).constData());
        ds->putAndInsertUint16(DCM_Rows, kCtSide);
        ds->putAndInsertUint16(DCM_Columns, kCtSide);
        ds->putAndInsertString(DCM_PixelSpacing, QStringLiteral("%1\\%2")
                                                     .arg(spacing[0] * rows / kCtSide)
                                                     .arg(spacing[1] * columns / kCtSide)
                                                     .toLatin1()
                                                     .constData());
        ds->putAndInsertString(DCM_WindowCenter, "40");
        ds->putAndInsertString(DCM_WindowWidth, "400");
        ds->putAndInsertUint16Array(DCM_PixelData, px.data(), unsigned(px.size()));
        const QString path = folder + QStringLiteral("/ct%1.dcm").arg(i, 5, 10, QLatin1Char('0'));
        if (file.saveFile(QFile::encodeName(path).constData(), EXS_LittleEndianExplicit).bad()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return {};
        }
        paths << path;
    }
    return paths;
}

}  // namespace bench
