// The DICOMDIR reader on hostile directories, over a medium that holds real
// image files (the media folder the corpus script makes: pydicom's
// directory test files and a medium written by dcmmkdir). The input is the
// DICOMDIR at the medium's root. Every image the reader catalogues lies
// inside the medium, and every icon it writes inside the temporary folder.
#include "catalogue/dicomdir_reader.h"
#include "dicom/dicom_dataset.h"
#include "fuzz/fuzz_support.h"
#include "system/temp_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>

namespace {

constexpr int kMaxIconsPerInput = 4;
constexpr int kMaxElementsPerInput = 50000;

// Copies the folder tree (files only, links left out) below to.
void copy_tree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
}

struct Folders {
    QString medium;
    QString temp;
};

const Folders& folders()
{
    static const Folders f = [] {
        Folders made;
        made.medium = zv::fuzz::scratch_folder() + QStringLiteral("/medium");
        made.temp = zv::fuzz::scratch_folder() + QStringLiteral("/temp");
        QDir().mkpath(made.medium);
        QDir().mkpath(made.temp);
        const QString source = qEnvironmentVariable("ZV_FUZZ_MEDIA", QStringLiteral(ZV_FUZZ_MEDIA_DIR));
        copy_tree(source, made.medium);
        if (QDir(made.medium).isEmpty())
            zv::fuzz::fail("no media files: run make_corpus.sh first (or set ZV_FUZZ_MEDIA)", source);
        return made;
    }();
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zv::fuzz::init_once();
    const Folders& where = folders();
    const QString path = zv::fuzz::write_input(where.medium, QStringLiteral("DICOMDIR"), data, size);

    int icons_left = kMaxIconsPerInput;
    int elements_left = kMaxElementsPerInput;
    QSet<QString> series;
    DicomdirReadHooks hooks;
    hooks.add_to_catalogue = [&](const dicom_var& dv, const QString& image, const QString& icon) {
        zv::fuzz::require(zv::fuzz::path_inside(image, where.medium), "a referenced file outside the medium", image);
        zv::fuzz::require(icon.isEmpty() || zv::fuzz::path_inside(icon, where.temp),
                          "an icon outside the temporary folder", icon);
        // A new series as the catalogue sees it: the icon is written then.
        const QString key = dv.patient_id + u'|' + dv.study_instance_uid + u'|' + dv.series_instance_uid;
        const bool fresh = !series.contains(key);
        series.insert(key);
        return fresh;
    };
    hooks.write_icon = [&](zv::DicomDataSet& ds, const QString& icon) {
        zv::fuzz::require(zv::fuzz::path_inside(icon, where.temp), "an icon written outside the temporary folder",
                          icon);
        if (icons_left <= 0 || !zv::fuzz::frame_within_budget(ds))
            return;
        --icons_left;
        zv::write_dicomdir_icon(ds, icon);
    };
    hooks.cancelled = [&] { return elements_left <= 0; };
    hooks.pump_events = [&] { --elements_left; };

    zv::DicomDataSet ds;
    dicom_var record;
    int32_t half_pixel_range = 0;
    const DicomdirReadOutcome out =
        read_dicomdir_records(ds, path, where.medium, record, half_pixel_range, where.temp + u'/', hooks);
    zv::fuzz::require(out.result != DicomdirReadResult::FileNotFound, "the DICOMDIR written was not found", path);
    // Shown with ZV_FUZZ_VERBOSE=1: whether the seeds reach the medium's files.
    qInfo("DICOMDIR: %d records, %d images catalogued, %d refused, %d icons written", out.records, out.catalogued,
          out.refused, kMaxIconsPerInput - icons_left);
    // The icons this input wrote go, so that no run sees another's.
    zv::delete_temp_files_written();
    return 0;
}
