#pragma once
// A small grey DICOM image that viewer tests write themselves with DCMTK.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class DcmDataset;

namespace zv_test {

struct GreyImageSpec {
    int rows = 4;
    int columns = 4;
    int bits_stored = 16;
    bool is_signed = false;
    QString photometric = QStringLiteral("MONOCHROME2");
    int frames = 1;
    // Sample of frame f at (x, y); stored in 16 bits (8 when bits_stored <= 8).
    std::function<int(int f, int x, int y)> sample = [](int, int, int) { return 0; };
    // Further elements: called with the data set before it is saved.
    std::function<void(DcmDataset&)> extra;
};

// Writes a grey image as an explicit little endian DICOM file; true on success.
bool write_grey_dicom(const QString& path, const GreyImageSpec& spec);

// A 64 x 64 12-bit CT, samples 600 + 16 x + 8 y, intercept -1024, window
// 40/400; the path, or empty when it could not be written.
QString write_ramp_ct(const QString& path);

}  // namespace zv_test
