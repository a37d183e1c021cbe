/*
 * Gives the tests a private environment and small reference helpers. IsolatedEnv saves
 * XDG_CONFIG_HOME, XDG_DATA_HOME and TMPDIR, points them at subfolders of a fresh temporary
 * folder, and restores them when destroyed. The free functions read and write whole files, read a
 * BMP's bit depth, compute DICOM's linear window as a reference grey, and run dcm2pnm to get a
 * rendering to compare against.
 */
#include "tests/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace zv_test {

IsolatedEnv::IsolatedEnv()
    : dir_(std::make_unique<QTemporaryDir>(QDir::tempPath() + "/zv-test-XXXXXX"))
{
    old_config_ = qgetenv("XDG_CONFIG_HOME");
    old_data_ = qgetenv("XDG_DATA_HOME");
    old_tmp_ = qgetenv("TMPDIR");
    QDir().mkpath(config_home());
    QDir().mkpath(data_home());
    QDir().mkpath(tmp());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_home()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data_home()));
    qputenv("TMPDIR", QFile::encodeName(tmp()));
}

IsolatedEnv::~IsolatedEnv()
{
    auto restore = [](const char* name, const QByteArray& value) {
        // A null array means the variable was unset before, so it is unset again rather than left
        // set to an empty value.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("XDG_CONFIG_HOME", old_config_);
    restore("XDG_DATA_HOME", old_data_);
    restore("TMPDIR", old_tmp_);
}

QString pydicom_test_files()
{
    const QStringList candidates = {
        "/usr/lib/python3/dist-packages/pydicom/data/test_files",
    };
    for (const QString& c : candidates)
        if (QFileInfo(c + "/MR_small.dcm").exists())
            return c;
    return {};
}

bool write_bytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray read_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int bmp_bits(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = f.read(30);
    if (head.size() < 30 || !head.startsWith("BM"))
        return 0;
    // Offset 28 is the info header's bits-per-pixel field: 14 bytes of file header plus 14 into
    // the info header, read little-endian.
    return qFromLittleEndian<quint16>(head.constData() + 28);
}

double dicom_window_grey(double value, double centre, double width)
{
    const double w = std::max(std::abs(width), 1.0);
    // With a width of 1, both bounds are centre - 0.5, so every value is either 0 or 255 and the
    // ramp's division by w - 1 is never reached.
    if (value <= centre - 0.5 - (w - 1.0) / 2.0)
        return 0.0;
    if (value > centre - 0.5 + (w - 1.0) / 2.0)
        return 255.0;
    // Example: with centre 40 and width 400, the bounds are -160 and 239, and the value 40 gives
    // (0.5 / 399 + 0.5) * 255, about 127.8.
    return ((value - (centre - 0.5)) / (w - 1.0) + 0.5) * 255.0;
}

bool dcm2pnm_available() { return !QStandardPaths::findExecutable("dcm2pnm").isEmpty(); }

QImage dcm2pnm_rendering(const QString& path, double centre, double width, const QString& scratch_folder)
{
    const QString out = scratch_folder + "/dcm2pnm-" + QFileInfo(path).completeBaseName() + ".pgm";
    QFile::remove(out);
    QProcess tool;
    tool.start("dcm2pnm", {"--quiet", "--set-window", QString::number(centre, 'g', 17), QString::number(width, 'g', 17),
                           "--write-raw-pnm", path, out});
    // Waits up to 60 seconds; a timeout, a crash or a non-zero exit all give a null image.
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return {};
    return QImage(out, "PGM").convertToFormat(QImage::Format_Grayscale8);
}

}  // namespace zv_test
