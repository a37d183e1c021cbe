// Importing a folder of single-frame 512 x 512 16-bit CT files, against a
// bare DCMTK loop that only loads each file and reads its identification
// tags, in the same run. Once with every file in one series, once with the
// files spread over 100 series (one thumbnail each). The two are measured in
// alternating rounds - bare loop, import, for each folder in turn - so that
// other work on the machine falls on both alike; the medians are compared.
// Peak memory at the end.
//
//   build/bench/bench_import [files] [rounds]
#include "app/global.h"
#include "app/tform1.h"
#include "bench/bench_support.h"
#include "catalogue/catalogue.h"
#include "dicom/dicom_dataset.h"
#include "widgets/dialog_seam.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

void write_series(const QString& folder, int files, int series)
{
    QDir().mkpath(folder);
    std::vector<Uint16> px(512 * 512);
    for (int i = 0; i < files; ++i) {
        DcmFileFormat file;
        DcmDataset* ds = file.getDataset();
        const int s = i % series;
        ds->putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
        ds->putAndInsertString(DCM_SOPInstanceUID, QStringLiteral("1.2.826.0.1.3680043.2.1143.7.%1").arg(i).toLatin1());
        ds->putAndInsertString(DCM_StudyInstanceUID, "1.2.826.0.1.3680043.2.1143.7");
        ds->putAndInsertString(DCM_SeriesInstanceUID, QStringLiteral("1.2.826.0.1.3680043.2.1143.7.0.%1").arg(s).toLatin1());
        ds->putAndInsertString(DCM_SeriesNumber, QByteArray::number(s + 1));
        ds->putAndInsertString(DCM_InstanceNumber, QByteArray::number(i + 1));
        ds->putAndInsertString(DCM_PatientName, "Bench^Import");
        ds->putAndInsertString(DCM_PatientID, "BENCH-1");
        ds->putAndInsertString(DCM_Modality, "CT");
        ds->putAndInsertString(DCM_StudyDate, "20260101");
        ds->putAndInsertUint16(DCM_SamplesPerPixel, 1);
        ds->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
        ds->putAndInsertUint16(DCM_Rows, 512);
        ds->putAndInsertUint16(DCM_Columns, 512);
        ds->putAndInsertUint16(DCM_BitsAllocated, 16);
        ds->putAndInsertUint16(DCM_BitsStored, 12);
        ds->putAndInsertUint16(DCM_HighBit, 11);
        ds->putAndInsertUint16(DCM_PixelRepresentation, 0);
        ds->putAndInsertString(DCM_PixelSpacing, "0.7\\0.7");
        for (size_t k = 0; k < px.size(); ++k)
            px[k] = Uint16((k * 7 + size_t(i)) & 0x0FFF);
        ds->putAndInsertUint16Array(DCM_PixelData, px.data(), unsigned(px.size()));
        file.saveFile(QFile::encodeName(QStringLiteral("%1/ct%2.dcm").arg(folder).arg(i, 5, 10, QChar('0'))).constData(),
                      EXS_LittleEndianExplicit);
    }
}

// The reference: load each file and read its identification tags, nothing else.
double bare_dcmtk(const QString& folder)
{
    QElapsedTimer t;
    t.start();
    int read = 0;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files)) {
        DcmFileFormat file;
        if (file.loadFile(QFile::encodeName(f.filePath()).constData()).bad())
            continue;
        OFString v;
        DcmDataset* ds = file.getDataset();
        for (const DcmTagKey& key : {DCM_PatientName, DCM_PatientID, DCM_StudyInstanceUID, DCM_SeriesInstanceUID,
                                     DCM_SeriesNumber, DCM_InstanceNumber, DCM_Modality})
            ds->findAndGetOFString(key, v);
        ++read;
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int files = argc > 1 ? std::max(10, atoi(argv[1])) : 1000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
    bench::Home home;
    std::printf("writing %d files twice ...\n", files);
    const QString one = home.path() + "/one-series", many = home.path() + "/hundred-series";
    write_series(one, files, 1);
    write_series(many, files, 100);

    TForm1 form;
    bench::prepare_form(form, true);

    struct Case {
        const char* name;
        QString folder;
        std::vector<double> bare, ours;
        int images = 0, thumbnails = 0;
    };
    std::vector<Case> cases{{"1 series", one, {}, {}}, {"100 series", many, {}, {}}};
    // Warm the file cache and the code paths once; those runs are not counted.
    for (Case& c : cases) {
        bare_dcmtk(c.folder);
        viewer_import(form, c.folder, c.images, c.thumbnails);
    }
    for (int round = 0; round < rounds; ++round)
        for (Case& c : cases) {
            c.bare.push_back(bare_dcmtk(c.folder));
            c.ours.push_back(viewer_import(form, c.folder, c.images, c.thumbnails));
        }
    for (const Case& c : cases) {
        std::printf("  (%s: data-set loads alone: %.0f ms)\n", c.name, stand_in_loads(c.folder));
        const double bare = bench::median(c.bare), ours = bench::median(c.ours);
        std::printf("%s, %d files: import median %.0f ms (best %.0f; %d images catalogued), bare DCMTK loop median "
                    "%.0f ms (best %.0f), ratio of medians %.2f (aim <= 3), %d rounds; %d thumbnails there\n",
                    c.name, files, ours, *std::min_element(c.ours.begin(), c.ours.end()), c.images, bare,
                    *std::min_element(c.bare.begin(), c.bare.end()), ours / bare, rounds, c.thumbnails);
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("peak resident memory of the process: %.0f MiB\n", ru.ru_maxrss / 1024.0);
    form.close();
    return 0;
}
