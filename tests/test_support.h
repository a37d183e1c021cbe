#pragma once
// Shared helpers for the tests: an isolated home for settings, data and
// temporary files, and the real DICOM files that Debian's pydicom ships.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace zv_test {

// Points XDG_CONFIG_HOME, XDG_DATA_HOME and TMPDIR at a fresh folder for the
// life of the object. Create it before anything asks for a path.
class IsolatedEnv {
public:
    IsolatedEnv();
    ~IsolatedEnv();
    QString root() const { return dir_->path(); }
    QString config_home() const { return root() + "/config"; }
    QString data_home() const { return root() + "/data"; }
    QString tmp() const { return root() + "/tmp"; }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QByteArray old_config_, old_data_, old_tmp_;
};

// The folder of pydicom's test files; empty when the package is missing.
QString pydicom_test_files();

// Writes a whole file, making its folder first; false when anything fails.
bool write_bytes(const QString& path, const QByteArray& bytes);
// A whole file; empty when it cannot be read.
QByteArray read_bytes(const QString& path);
// Bits a pixel of a BMP file, from its info header; 0 when it is none.
int bmp_bits(const QString& path);

// DICOM's linear window function (the VOI LUT function LINEAR) on a modality
// value, as a grey 0..255 before rounding: at or below centre - 0.5 -
// (width - 1) / 2 black, above centre - 0.5 + (width - 1) / 2 white, a
// straight ramp between. A negative width counts as the positive one, one
// below 1 as 1.
double dicom_window_grey(double value, double centre, double width);

// DCMTK's command-line renderer: frame 0 of a grey DICOM file as an 8-bit
// picture at the window centre/width (modality units; DCMTK takes widths of
// 1 and more), written into `scratch_folder` and read back. Null when the
// tool is missing or fails on the file.
bool dcm2pnm_available();
QImage dcm2pnm_rendering(const QString& path, double centre, double width, const QString& scratch_folder);

}  // namespace zv_test
