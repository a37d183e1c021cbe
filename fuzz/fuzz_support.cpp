/*
 * Shared helpers for every fuzz target: one-time setup, a per-process scratch folder, writing
 * inputs to files, and checks that abort with a "FINDING" line. init_once must run before the
 * others, since it makes the scratch folder that scratch_folder and write_input rely on.
 * drop_message replaces Qt's handler, so only fatal messages still end the run.
 */
#include "fuzz/fuzz_support.h"

#include "dicom/dicom_dataset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dcmtk/oflog/oflog.h>

namespace zv::fuzz {

namespace {

// Every non-fatal message is dropped without output.
void drop_message(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // A fatal message still ends the run, with its text: that is a finding.
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "qFatal: %s\n", qUtf8Printable(text));
        std::abort();
    }
}

QTemporaryDir& scratch()
{
    // A function-local static: made on first use, removed by QTemporaryDir at exit, and the XXXXXX
    // part is filled in per process, so parallel runs never share a folder.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zv-fuzz-XXXXXX"));
    return dir;
}

}  // namespace

void init_once()
{
    // The static lambda runs its body once per process, however often or from how many targets
    // init_once is called.
    static const bool done = [] {
        if (!qEnvironmentVariableIsSet("ZV_FUZZ_VERBOSE")) {
            qInstallMessageHandler(drop_message);
            OFLog::configure(OFLogger::OFF_LOG_LEVEL);
        }
        register_codecs();
        if (!scratch().isValid())
            fail("cannot make the scratch folder", scratch().errorString());
        return true;
    }();
    (void)done;
}

const QString& scratch_folder()
{
    // Canonical so that path_inside, which canonicalises its folder, compares like with like when
    // the temp path goes through a link.
    static const QString path = QDir(scratch().path()).canonicalPath();
    return path;
}

QString write_input(const QString& folder, const QString& name, const uint8_t* data, size_t size)
{
    const QString path = folder + u'/' + name;
    QFile f(path);
    // A short write counts as a failure just like one that cannot open the file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        fail("cannot write the input file", path + QStringLiteral(": ") + f.errorString());
    return path;
}

void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "FINDING: %s%s%s\n", what, detail.isEmpty() ? "" : ": ", qUtf8Printable(detail));
    // Flushed before abort so the finding's text reaches the log.
    std::fflush(stderr);
    std::abort();
}

bool path_inside(const QString& path, const QString& folder)
{
    const QFileInfo info(path);
    // A path that does not exist has no canonical form, so it is only cleaned: "." and ".." are
    // resolved, links are not.
    const QString resolved = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    const QString root = QDir(folder).canonicalPath();
    // The trailing "/" keeps a sibling such as "/x/ab" from passing for a folder "/x/a"; a folder
    // that does not exist gives an empty root and always false.
    return !root.isEmpty() && (resolved == root || resolved.startsWith(root + u'/'));
}

bool frame_within_budget(DicomDataSet& ds)
{
    if (ds.GetImageInformation(0) != DicomStatus::Success)
        return false;
    const DicomImageInfo& info = ds.ImageInformation();
    // Negative sizes are clamped to 0 and so pass; the product is taken in 64 bits, e.g. 512 x 512
    // = 262144 is exactly at the limit and passes.
    return uint64_t(std::max(info.rows, 0)) * uint64_t(std::max(info.columns, 0)) <= kMaxFramePixels;
}

void require_well_formed(const Bitmap& b, const char* what)
{
    if (b.width <= 0 || b.height <= 0)
        fail(what, QStringLiteral("a decoded bitmap of %1 x %2").arg(b.width).arg(b.height));
    // Example: a 5 x 3 Gray16 bitmap needs 30 bytes; a larger buffer is accepted.
    const uint64_t need = uint64_t(b.width) * uint64_t(b.height) * uint64_t(b.bytes_per_pixel());
    if (b.data.size() < need)
        fail(what, QStringLiteral("%1 x %2 bitmap of %3 bytes a pixel holds %4 bytes, needs %5")
                       .arg(b.width)
                       .arg(b.height)
                       .arg(b.bytes_per_pixel())
                       .arg(b.data.size())
                       .arg(need));
    if (b.is_grey() && (b.bits_stored < 1 || b.bits_stored > 16))
        fail(what, QStringLiteral("grey bitmap with %1 bits stored").arg(b.bits_stored));
}

}  // namespace zv::fuzz
