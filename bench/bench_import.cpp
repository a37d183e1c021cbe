// Importing a folder of single-frame 512 x 512 16-bit CT files, against a
// bare DCMTK loop that only loads each file and reads its identification
// tags, in the same run. Once with every file in one series, once with the
// files spread over 100 series (one thumbnail each). Peak memory at the end.
//
//   build/bench/bench_import [files]
#include "app/global.h"
#include "app/tform1.h"
#include "bench/bench_support.h"
#include "catalogue/catalogue.h"
#include "platform/dialog_seam.h"
#include "platform/dicom_dataset.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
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

double viewer_import(TForm1& form, const QString& folder, int& images)
{
    QElapsedTimer t;
    t.start();
    form.Load_Folder(folder);
    const double ms = t.nsecsElapsed() / 1e6;
    images = 0;
    for (const auto& p : patient_records)
        for (const auto& s : p.studies)
            for (const auto& se : s.series)
                images += int(se.images.size());
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int files = argc > 1 ? std::max(10, atoi(argv[1])) : 1000;
    bench::Home home;
    std::printf("writing %d files twice ...\n", files);
    const QString one = home.path() + "/one-series", many = home.path() + "/hundred-series";
    write_series(one, files, 1);
    write_series(many, files, 100);

    TForm1 form;
    bench::prepare_form(form, true);

    for (const auto& [name, folder] : {std::pair{"1 series", one}, std::pair{"100 series", many}}) {
        // Warm the file cache for both, then measure each twice and keep the better.
        bare_dcmtk(folder);
        double bare = 1e30, ours = 1e30;
        int images = 0;
        for (int run = 0; run < 2; ++run) {
            bare = std::min(bare, bare_dcmtk(folder));
            ours = std::min(ours, viewer_import(form, folder, images));
        }
        std::printf("  (data-set loads alone: %.0f ms)\n", stand_in_loads(folder));
        std::printf("%s, %d files: import %.0f ms (%d images catalogued), bare DCMTK loop %.0f ms, ratio %.2f (aim <= 5)\n",
                    name, files, ours, images, bare, ours / bare);
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("peak resident memory of the process: %.0f MiB\n", ru.ru_maxrss / 1024.0);
    form.close();
    return 0;
}
