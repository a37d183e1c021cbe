#pragma once
// A headless main window and a small catalogue for the study tree and
// browsing tests: one patient with two studies, the first of three series and
// the second of two, ten grey DICOM images a series, written by the test.
#include "app/global.h"
#include "app/tform1.h"
#include "catalogue/catalogue.h"
#include "dicom/dicom_dataset.h"
#include "tests/grey_dicom_fixture.h"
#include "tests/test_support.h"
#include "widgets/dialog_seam.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <memory>

namespace zv_test {

struct ShownMessage {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
};

// The main window, created and shown as the program does, with every modal
// message answered and recorded.
struct BrowseViewer {
    std::unique_ptr<IsolatedEnv> env = std::make_unique<IsolatedEnv>();
    std::unique_ptr<TForm1> form;
    QList<ShownMessage> messages;

    BrowseViewer()
    {
        zv::register_codecs();
        patient_records.clear();
        zv::DialogSeam::set_modal_hook([this](QDialog& d) {
            if (auto* box = qobject_cast<QMessageBox*>(&d))
                messages << ShownMessage{box->icon(), box->text()};
            return int(QMessageBox::Ok);
        });
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        form->FormCreate(form.get());
        form->resize(1280, 1000);
        form->show();
        QCoreApplication::processEvents();
        messages.clear();
    }
    ~BrowseViewer()
    {
        form.reset();
        Form1 = nullptr;
        patient_records.clear();
        zv::DialogSeam::clear_hooks();
    }
    QStringList message_texts() const
    {
        QStringList texts;
        for (const ShownMessage& m : messages)
            texts << m.text;
        return texts;
    }
};

// Days from 1899-12-30, as the catalogue keeps dates.
inline double day_count(const QDate& day)
{
    return double(QDate(1899, 12, 30).daysTo(day));
}

struct FixtureSeries {
    QString number;
    QString uid;
    QString thumbnail;   // written unless the fixture leaves it out
    QStringList files;   // by instance number, 1 first
};

struct FixtureStudy {
    QString uid;
    QString id;
    QDate date;
    QVector<FixtureSeries> series;  // in series-number order
};

struct FixtureCatalogue {
    QVector<FixtureStudy> studies;
    QString file(int study, int series, int image) const { return studies[study].series[series].files[image]; }
};

// The attributes one fixture image is catalogued with; its file carries the
// same identity, so the viewport label tells which file was loaded.
inline dicom_var fixture_attributes(const FixtureStudy& study, const FixtureSeries& series, int instance)
{
    dicom_var dv;
    dv.patient_name = QStringLiteral("DOE JANE");
    dv.patient_id = QStringLiteral("P1");
    dv.patient_sex = QStringLiteral("F");
    dv.study_instance_uid = study.uid;
    dv.study_id = study.id;
    dv.study_date = day_count(study.date);
    dv.study_time = 0.5;
    dv.series_instance_uid = series.uid;
    dv.series_number = series.number;
    dv.modality = QStringLiteral("CT");
    dv.instance_number = instance;
    return dv;
}

// Writes image `instance` of a fixture series; every file's pixels differ.
inline bool write_fixture_image(const QString& path, const FixtureStudy& study, const FixtureSeries& series,
                                int instance)
{
    GreyImageSpec spec;
    spec.rows = 8;
    spec.columns = 8;
    spec.bits_stored = 12;
    const int base = instance * 100 + series.number.toInt() * 7;
    spec.sample = [base](int, int x, int y) { return base + x * 3 + y; };
    const QByteArray study_uid = study.uid.toLatin1();
    const QByteArray series_uid = series.uid.toLatin1();
    const QByteArray number = series.number.toLatin1();
    const QByteArray image_number = QByteArray::number(instance);
    spec.extra = [=](DcmDataset& ds) {
        ds.putAndInsertString(DCM_PatientName, "DOE^JANE");
        ds.putAndInsertString(DCM_PatientID, "P1");
        ds.putAndInsertString(DCM_StudyInstanceUID, study_uid.constData());
        ds.putAndInsertString(DCM_SeriesInstanceUID, series_uid.constData());
        ds.putAndInsertString(DCM_SeriesNumber, number.constData());
        ds.putAndInsertString(DCM_InstanceNumber, image_number.constData());
        ds.putAndInsertString(DCM_Modality, "CT");
        ds.putAndInsertString(DCM_WindowCenter, "800");
        ds.putAndInsertString(DCM_WindowWidth, "1600");
    };
    return write_grey_dicom(path, spec);
}

// Writes the fixture into `folder` and catalogues it through the main window,
// series and images in scrambled order so that the tree build's sort matters.
// Study 0 series 1 gets no thumbnail file.
inline FixtureCatalogue write_two_studies(const QString& folder, TForm1& form, int images_per_series = 10)
{
    FixtureCatalogue fixture;
    const QVector<int> series_counts = {3, 2};
    for (int s = 0; s < 2; ++s) {
        FixtureStudy study;
        study.uid = QStringLiteral("1.2.826.0.1.77.%1").arg(s + 1);
        study.id = QStringLiteral("ST%1").arg(s + 1);
        study.date = QDate(2008, 1, 15 + s);
        for (int k = 0; k < series_counts[s]; ++k) {
            FixtureSeries series;
            series.number = QString::number(k + 1);
            series.uid = study.uid + "." + series.number;
            series.thumbnail = folder + QStringLiteral("/thumb_%1_%2.bmp").arg(s).arg(k);
            if (!(s == 0 && k == 1)) {
                QImage thumb(150, 150, QImage::Format_RGB32);
                thumb.fill(QColor::fromHsv((s * 3 + k) * 40, 200, 200));
                thumb.save(series.thumbnail, "BMP");
            }
            for (int i = 1; i <= images_per_series; ++i) {
                const QString path = folder + QStringLiteral("/st%1_se%2_im%3.dcm").arg(s).arg(k + 1).arg(i);
                write_fixture_image(path, study, series, i);
                series.files << path;
            }
            study.series << series;
        }
        fixture.studies << study;
    }
    // Series in the order 3, 1, 2 (last first), images from the last instance down.
    for (int s = 0; s < 2; ++s) {
        const FixtureStudy& study = fixture.studies[s];
        const int count = int(study.series.size());
        for (int j = 0; j < count; ++j) {
            const int k = (j + count - 1) % count;
            const FixtureSeries& series = study.series[k];
            for (int i = images_per_series; i >= 1; --i)
                form.Add_To_Catalogue(fixture_attributes(study, series, i), series.files[i - 1], series.thumbnail);
        }
    }
    return fixture;
}

}  // namespace zv_test
