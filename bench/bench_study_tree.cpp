// The study tree build after an import and the thumbnail strip of a large study.
//
// 1. Populate_Study_List on a catalogue of 20 patients x 5 studies x 10 series
//    x 50 images (50 000 images, 1 120 nodes): the sort, the tree, the first
//    study's 10 strip pictures and the first page (one DICOM file) together.
//    The catalogue is rebuilt unsorted before each run, outside the timing.
// 2. Showing a study of 200 series in the strip (200 thumbnails of 150 x 150
//    read and scaled to 48 x 48).
//
//   build/bench/bench_study_tree [runs]
#include "app/tform1.h"
#include "bench/bench_support.h"
#include "catalogue/catalogue.h"
#include "dicom/dicom_dataset.h"
#include "tests/grey_dicom_fixture.h"
#include "widgets/dialog_seam.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLayout>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString write_thumbnail(const QString& folder, int n)
{
    const QString path = folder + QStringLiteral("/di1.2.%1.bmp").arg(n);
    QImage picture(150, 150, QImage::Format_RGB888);
    picture.fill(QColor::fromHsv((n * 37) % 360, 180, 200));
    picture.save(path, "BMP");
    return path;
}

// Series and images go in backwards, so that both sorts have work to do.
void fill_large_catalogue(TForm1& form, const QString& image, const QStringList& thumbnails)
{
    patient_records.clear();
    for (int p = 0; p < 20; ++p)
        for (int s = 0; s < 5; ++s)
            for (int se = 9; se >= 0; --se)
                for (int im = 50; im >= 1; --im) {
                    dicom_var dv;
                    dv.patient_name = QStringLiteral("PATIENT %1").arg(p);
                    dv.patient_id = QStringLiteral("ID%1").arg(p);
                    dv.patient_sex = QStringLiteral("O");
                    dv.study_instance_uid = QStringLiteral("1.2.%1.%2").arg(p).arg(s);
                    dv.study_id = QString::number(s + 1);
                    dv.study_date = 39462 + s;
                    dv.series_instance_uid = dv.study_instance_uid + QStringLiteral(".%1").arg(se);
                    dv.series_number = QString::number(se + 1);
                    dv.modality = QStringLiteral("CT");
                    dv.instance_number = im;
                    form.Add_To_Catalogue(dv, image, thumbnails[se]);
                }
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 11;
    bench::Home home;
    const QString image = home.path() + "/image.dcm";
    zv_test::GreyImageSpec spec;
    spec.rows = 256;
    spec.columns = 256;
    spec.bits_stored = 12;
    spec.sample = [](int, int x, int y) { return (x * 13 + y * 7) % 4096; };
    if (!zv_test::write_grey_dicom(image, spec)) {
        std::fprintf(stderr, "cannot write the DICOM file\n");
        return 1;
    }
    QStringList thumbnails;
    for (int n = 0; n < 200; ++n)
        thumbnails << write_thumbnail(home.path(), n);

    TForm1 form;
    bench::prepare_form(form, false);

    std::vector<double> populate;
    for (int i = 0; i < runs; ++i) {
        fill_large_catalogue(form, image, thumbnails);
        QElapsedTimer t;
        t.start();
        form.Populate_Study_List();
        populate.push_back(t.nsecsElapsed() / 1e6);
        if (form.fcTreeView1->topLevelItemCount() != 20 || form.ImageEnMView1->count() != 10
            || form.image_forms.file_name[0] != image)
            return 1;
    }

    // One patient, one study, 200 series of one image, each with its thumbnail.
    patient_records.clear();
    for (int se = 0; se < 200; ++se) {
        dicom_var dv;
        dv.patient_id = QStringLiteral("ID");
        dv.study_instance_uid = QStringLiteral("1.2");
        dv.series_instance_uid = QStringLiteral("1.2.%1").arg(se);
        dv.series_number = QString::number(se + 1);
        form.Add_To_Catalogue(dv, image, thumbnails[se]);
    }
    form.Populate_Study_List();
    QTreeWidgetItem* study = form.fcTreeView1->topLevelItem(0)->child(0);
    std::vector<double> strip;
    for (int i = 0; i < std::max(runs, 21); ++i) {
        form.ImageEnMView1->clear();
        QElapsedTimer t;
        t.start();
        form.Show_Tree_Node(study);
        strip.push_back(t.nsecsElapsed() / 1e6);
        if (form.ImageEnMView1->count() != 200)
            return 1;
    }

    std::printf("Populate_Study_List, 20 x 5 x 10 x 50 images (1120 nodes, first page included): "
                "median %.1f ms (aim: under 50 ms), %d runs\n",
                bench::median(populate), runs);
    std::printf("Show a study of 200 series in the strip: median %.1f ms (aim: under 200 ms), %d runs\n",
                bench::median(strip), int(strip.size()));
    return 0;
}
