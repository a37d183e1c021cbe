// Importing a folder of 512 x 512 CT slices made from a real CT file (see
// real_ct_slices.h), against a bare DCMTK header scan in the same run: each
// file read up to its pixel data and no further
// (DcmFileFormat::loadFileUntilTag), its identification tags read. Once
// with every file in one series, once with the files spread over 100 series
// (one thumbnail each). The two are measured in alternating rounds - header
// scan, import, for each folder in turn - so that other work on the machine
// falls on both alike; the medians are compared. For comparison, DCMTK
// loading whole files and the viewer's own data-set loads alone. Peak memory
// at the end.
//
//   [DISPLAY=:N] build-bench/bench/bench_import [files] [rounds]   (see bench/run_user_path.sh)
#include "app/global.h"
#include "app/tform1.h"
#include "bench/bench_support.h"
#include "bench/real_ct_slices.h"
#include "bench/user_screen.h"
#include "catalogue/catalogue.h"
#include "dicom/dicom_dataset.h"
#include "widgets/dialog_seam.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/oflog/oflog.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

// The identification tags a catalogue needs, read from a loaded file.
void read_identification(DcmFileFormat& file)
{
    OFString v;
    DcmDataset* ds = file.getDataset();
    for (const DcmTagKey& key : {DCM_PatientName, DCM_PatientID, DCM_StudyInstanceUID, DCM_SeriesInstanceUID,
                                 DCM_SeriesNumber, DCM_InstanceNumber, DCM_Modality})
        ds->findAndGetOFString(key, v);
}

// The reference: each file's header read up to the pixel data, which is
// not read, and its identification tags.
double header_scan(const QString& folder)
{
    QElapsedTimer t;
    t.start();
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files)) {
        DcmFileFormat file;
        if (file.loadFileUntilTag(QFile::encodeName(f.filePath()).constData(), EXS_Unknown, EGL_noChange,
                                  DCM_MaxReadLength, ERM_autoDetect, DCM_PixelData)
                .bad())
            continue;
        read_identification(file);
    }
    return t.nsecsElapsed() / 1e6;
}

// For comparison: each whole file loaded, pixel data included, and its identification tags.
double whole_files(const QString& folder)
{
    QElapsedTimer t;
    t.start();
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files)) {
        DcmFileFormat file;
        if (file.loadFile(QFile::encodeName(f.filePath()).constData()).bad())
            continue;
        read_identification(file);
    }
    return t.nsecsElapsed() / 1e6;
}

// The viewer's own data-set load of each file, nothing else.
double stand_in_loads(const QString& folder)
{
    QElapsedTimer t;
    t.start();
    zv::DicomDataSet ds;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files))
        ds.LoadDS(f.filePath());
    return t.nsecsElapsed() / 1e6;
}

// The folder import, up to the tree built and every thumbnail written.
// images: images catalogued; thumbnails: series whose thumbnail file is there.
double viewer_import(TForm1& form, const QString& folder, int& images, int& thumbnails)
{
    QElapsedTimer t;
    t.start();
    form.Load_Folder(folder);
    const double ms = t.nsecsElapsed() / 1e6;
    images = thumbnails = 0;
    for (const auto& p : patient_records)
        for (const auto& s : p.studies)
            for (const auto& se : s.series) {
                images += int(se.images.size());
                if (!se.images.empty() && QFileInfo::exists(se.images.front().thumbnail_file))
                    ++thumbnails;
            }
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    // The default window on a real X server when there is one (DISPLAY set,
    // no platform named), as a user imports; offscreen otherwise.
    if (!qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The header scan's note on every file that it stopped at the pixel data is not part of the work.
    OFLog::configure(OFLogger::ERROR_LOG_LEVEL);
    const int files = argc > 1 ? std::max(10, atoi(argv[1])) : 1000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
    bench::Home home;
    std::printf("writing %d files twice, made from %s ...\n", files, qPrintable(bench::real_ct_file()));
    const QString one = home.path() + "/one-series", many = home.path() + "/hundred-series";
    if (bench::write_ct_slices(one, files, 1).size() != files || bench::write_ct_slices(many, files, 100).size() != files)
        return 1;

    TForm1 form;
    if (!bench::show_default_window(form))
        return 1;
    std::printf("window %dx%d on %s\n", form.width(), form.height(), qPrintable(QGuiApplication::platformName()));

    struct Case {
        const char* name;
        QString folder;
        std::vector<double> scan, ours;
        int images = 0, thumbnails = 0;
    };
    std::vector<Case> cases{{"1 series", one, {}, {}}, {"100 series", many, {}, {}}};
    // Warm the file cache and the code paths once; those runs are not counted.
    for (Case& c : cases) {
        header_scan(c.folder);
        viewer_import(form, c.folder, c.images, c.thumbnails);
    }
    for (int round = 0; round < rounds; ++round)
        for (Case& c : cases) {
            c.scan.push_back(header_scan(c.folder));
            c.ours.push_back(viewer_import(form, c.folder, c.images, c.thumbnails));
        }
    for (const Case& c : cases) {
        std::printf("  (%s: the viewer's data-set loads alone: %.0f ms; DCMTK loadFile of whole files, pixel data left unread until asked for: %.0f ms)\n", c.name,
                    stand_in_loads(c.folder), whole_files(c.folder));
        const double scan = bench::median(c.scan), ours = bench::median(c.ours);
        std::printf("%s, %d files: import median %.0f ms (best %.0f; %d images catalogued), DCMTK header scan median "
                    "%.0f ms (best %.0f), ratio of medians %.2f, %d rounds; %d thumbnails there\n",
                    c.name, files, ours, *std::min_element(c.ours.begin(), c.ours.end()), c.images, scan,
                    *std::min_element(c.scan.begin(), c.scan.end()), ours / scan, rounds, c.thumbnails);
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("peak resident memory of the process: %.0f MiB\n", ru.ru_maxrss / 1024.0);
    form.close();
    return 0;
}
