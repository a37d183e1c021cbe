// The catalogue: matching of additions, the attributes each level keeps, the
// series-number key and the exchange sorts of series and images; and what a
// folder import files DICOM images under.
#include "app/vtools_message.h"
#include "catalogue/catalogue.h"
#include "tests/grey_dicom_fixture.h"
#include "tests/viewer_test_form.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <QDir>
#include <QRandomGenerator>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <limits>

namespace {

// One image as "patient id|patient name|study uid|series uid|file".
dicom_var image_attributes(const QString& row, QString* file_name)
{
    const QStringList parts = row.split(u'|', Qt::KeepEmptyParts);
    Q_ASSERT(parts.size() == 5);
    dicom_var attributes;
    attributes.patient_id = parts[0];
    attributes.patient_name = parts[1];
    attributes.study_instance_uid = parts[2];
    attributes.series_instance_uid = parts[3];
    *file_name = parts[4];
    return attributes;
}

// "id/name{study{series:file,file} study{...}} ; id/name{...}"
QString Dump(const Array_Patient_Record& records)
{
    QStringList patients;
    for (const _Patient_Record& patient : records) {
        QStringList studies;
        for (const _Study_Record& study : patient.studies) {
            QStringList series_texts;
            for (const _Series_Record& series : study.series) {
                QStringList files;
                for (const _Image_Record& image : series.images)
                    files << image.file_name;
                series_texts << series.series_instance_uid + ":" + files.join(u',');
            }
            studies << study.study_instance_uid + "{" + series_texts.join(u' ') + "}";
        }
        patients << patient.patient_id + "/" + patient.patient_name + "{" + studies.join(u' ') + "}";
    }
    return patients.join(" ; ");
}

// One study of one patient whose series A, B, C ... carry the given numbers,
// each series holding one image named after it.
Array_Patient_Record study_with_series(const QStringList& numbers)
{
    Array_Patient_Record records;
    for (qsizetype k = 0; k < numbers.size(); ++k) {
        dicom_var attributes;
        attributes.patient_id = "P";
        attributes.study_instance_uid = "1.2";
        attributes.series_instance_uid = QString(QChar(char16_t(u'A' + k)));
        attributes.series_number = numbers[k];
        Add_To_Catalogue(records, attributes, attributes.series_instance_uid + ".dcm", QString());
    }
    return records;
}

QString series_order(const Array_Patient_Record& records)
{
    QString order;
    for (const _Series_Record& series : records[0].studies[0].series)
        order += series.series_instance_uid;
    return order;
}

// One series whose images A, B, C ... carry the given instance numbers.
Array_Patient_Record series_with_images(const QList<int>& instances)
{
    Array_Patient_Record records;
    for (qsizetype k = 0; k < instances.size(); ++k) {
        dicom_var attributes;
        attributes.patient_id = "P";
        attributes.study_instance_uid = "1.2";
        attributes.series_instance_uid = "1.2.3";
        attributes.instance_number = instances[k];
        Add_To_Catalogue(records, attributes, QString(QChar(char16_t(u'A' + k))), QString());
    }
    return records;
}

QString image_order(const Array_Patient_Record& records)
{
    QString order;
    for (const _Image_Record& image : records[0].studies[0].series[0].images)
        order += image.file_name;
    return order;
}

}  // namespace

class TestCatalogue : public QObject {
    Q_OBJECT
private slots:
    void matching_data()
    {
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<QList<bool>>("results");
        QTest::addColumn<QString>("catalogue");

        QTest::newRow("new patient")
            << QStringList{"p1|Ann|st1|se1|a"} << QList<bool>{true} << "p1/Ann{st1{se1:a}}";
        QTest::newRow("same id, different names")
            << QStringList{"p1|Ann|st1|se1|a", "p1|Bob|st1|se1|b"} << QList<bool>{true, true}
            << "p1/Ann{st1{se1:a}} ; p1/Bob{st1{se1:b}}";
        QTest::newRow("same name, different ids")
            << QStringList{"p1|Ann|st1|se1|a", "p2|Ann|st1|se1|b"} << QList<bool>{true, true}
            << "p1/Ann{st1{se1:a}} ; p2/Ann{st1{se1:b}}";
        QTest::newRow("same study uid under two patients")
            << QStringList{"p1|Ann|st1|se1|a", "p2|Cy|st1|se1|b", "p1|Ann|st1|se1|c",
                           "p2|Cy|st1|se1|d"}
            << QList<bool>{true, true, false, false}
            << "p1/Ann{st1{se1:a,c}} ; p2/Cy{st1{se1:b,d}}";
        QTest::newRow("new series in an existing study, then its second image")
            << QStringList{"p1|Ann|st1|se1|a", "p1|Ann|st1|se2|b", "p1|Ann|st1|se2|c"}
            << QList<bool>{true, true, false} << "p1/Ann{st1{se1:a se2:b,c}}";
        QTest::newRow("new study of a known patient, series uid reused")
            << QStringList{"p1|Ann|st1|se1|a", "p1|Ann|st2|se1|b"} << QList<bool>{true, true}
            << "p1/Ann{st1{se1:a} st2{se1:b}}";
        QTest::newRow("same file twice")
            << QStringList{"p1|Ann|st1|se1|a", "p1|Ann|st1|se1|a"} << QList<bool>{true, false}
            << "p1/Ann{st1{se1:a,a}}";
        QTest::newRow("interleaved patients")
            << QStringList{"p1|Ann|st1|se1|a", "p2|Bob|st2|se2|b", "p1|Ann|st1|se1|c",
                           "p2|Bob|st2|se3|d", "p1|Ann|st3|se1|e"}
            << QList<bool>{true, true, false, true, true}
            << "p1/Ann{st1{se1:a,c} st3{se1:e}} ; p2/Bob{st2{se2:b se3:d}}";
        QTest::newRow("identifier case counts")
            << QStringList{"p1|Ann|st1|se1|a", "P1|Ann|st1|se1|b"} << QList<bool>{true, true}
            << "p1/Ann{st1{se1:a}} ; P1/Ann{st1{se1:b}}";
        QTest::newRow("name case counts")
            << QStringList{"p1|Ann|st1|se1|a", "p1|ANN|st1|se1|b"} << QList<bool>{true, true}
            << "p1/Ann{st1{se1:a}} ; p1/ANN{st1{se1:b}}";
        QTest::newRow("trailing blank of a name is not trimmed")
            << QStringList{"p1|Ann|st1|se1|a", "p1|Ann |st1|se1|b"} << QList<bool>{true, true}
            << "p1/Ann{st1{se1:a}} ; p1/Ann {st1{se1:b}}";
        QTest::newRow("study uid with a trailing blank is another study")
            << QStringList{"p1|Ann|1.2|se1|a", "p1|Ann|1.2 |se1|b"} << QList<bool>{true, true}
            << "p1/Ann{1.2{se1:a} 1.2 {se1:b}}";
        QTest::newRow("series uid with a leading blank is another series")
            << QStringList{"p1|Ann|st1|1.3|a", "p1|Ann|st1| 1.3|b"} << QList<bool>{true, true}
            << "p1/Ann{st1{1.3:a  1.3:b}}";
        QTest::newRow("all keys empty")
            << QStringList{"||||a", "||||b"} << QList<bool>{true, false} << "/{{:a,b}}";
        QTest::newRow("accented name matched exactly")
            << QStringList{QString::fromUtf8("p1|M\u00fcller|st1|se1|a"),
                           QString::fromUtf8("p1|Mu\u0308ller|st1|se1|b"),
                           QString::fromUtf8("p1|M\u00fcller|st1|se1|c")}
            << QList<bool>{true, true, false}
            << QString::fromUtf8("p1/M\u00fcller{st1{se1:a,c}} ; p1/Mu\u0308ller{st1{se1:b}}");
    }
    void matching()
    {
        QFETCH(QStringList, images);
        QFETCH(QList<bool>, results);
        QFETCH(QString, catalogue);

        Array_Patient_Record records;
        QList<bool> got;
        for (const QString& row : images) {
            QString file_name;
            const dicom_var attributes = image_attributes(row, &file_name);
            got << Add_To_Catalogue(records, attributes, file_name, "thumb-" + file_name);
        }
        QCOMPARE(got, results);
        QCOMPARE(Dump(records), catalogue);
    }

    // With two equal records side by side (not something additions make, but
    // the search must still stop at the first), the image joins the first.
    void first_match_ends_the_search()
    {
        Array_Patient_Record records;
        dicom_var attributes;
        attributes.patient_id = "p1";
        attributes.study_instance_uid = "st1";
        attributes.series_instance_uid = "se1";
        QVERIFY(Add_To_Catalogue(records, attributes, "a", QString()));
        const _Patient_Record patient = records[0];
        records.append(patient);
        records[0].studies.append(patient.studies[0]);
        records[0].studies[0].series.append(patient.studies[0].series[0]);
        QCOMPARE(Dump(records), QString("p1/{st1{se1:a se1:a} st1{se1:a}} ; p1/{st1{se1:a}}"));

        QVERIFY(!Add_To_Catalogue(records, attributes, "b", QString()));
        QCOMPARE(Dump(records), QString("p1/{st1{se1:a,b se1:a} st1{se1:a}} ; p1/{st1{se1:a}}"));
    }

    void fields_come_from_the_creating_image()
    {
        Array_Patient_Record records;
        dicom_var first;
        first.patient_name = "Doe^Jane";
        first.patient_id = "ID7";
        first.patient_sex = "F";
        first.birth_date = 25000.0;
        first.study_instance_uid = "1.2.840.1";
        first.study_date = 39500.0;
        first.study_time = 0.5;
        first.accession_number = "ACC1";
        first.study_id = "S1";
        first.study_description = "Chest";
        first.series_instance_uid = "1.2.840.1.1";
        first.series_number = "3";
        first.modality = "CT";
        first.instance_number = 12;
        QVERIFY(Add_To_Catalogue(records, first, "/data/a.dcm", "/tmp/di1.2.840.1.1.bmp"));

        // Same keys, every other attribute different: only the image level learns them.
        dicom_var second = first;
        second.patient_sex = "M";
        second.birth_date = 1.0;
        second.study_date = 40000.0;
        second.study_time = 0.25;
        second.accession_number = "ACC2";
        second.study_id = "S2";
        second.study_description = "Head";
        second.series_number = "9";
        second.modality = "MR";
        second.instance_number = -4;
        QVERIFY(!Add_To_Catalogue(records, second, "/data/b.dcm", ""));

        QCOMPARE(records.size(), 1);
        const _Patient_Record& patient = records[0];
        QCOMPARE(patient.patient_name, QString("Doe^Jane"));
        QCOMPARE(patient.patient_id, QString("ID7"));
        QCOMPARE(patient.patient_sex, QString("F"));
        QCOMPARE(patient.birth_date, 25000.0);
        QCOMPARE(patient.studies.size(), 1);
        const _Study_Record& study = patient.studies[0];
        QCOMPARE(study.study_instance_uid, QString("1.2.840.1"));
        QCOMPARE(study.study_date_time, 39500.5);
        QCOMPARE(study.accession_number, QString("ACC1"));
        QCOMPARE(study.study_id, QString("S1"));
        QCOMPARE(study.study_description, QString("Chest"));
        QCOMPARE(study.series.size(), 1);
        const _Series_Record& series = study.series[0];
        QCOMPARE(series.series_instance_uid, QString("1.2.840.1.1"));
        QCOMPARE(series.series_number, QString("3"));
        QCOMPARE(series.modality, QString("CT"));
        QCOMPARE(series.images.size(), 2);
        QCOMPARE(series.images[0].file_name, QString("/data/a.dcm"));
        QCOMPARE(series.images[0].thumbnail_file, QString("/tmp/di1.2.840.1.1.bmp"));
        QCOMPARE(series.images[0].instance_number, 12);
        QCOMPARE(series.images[1].file_name, QString("/data/b.dcm"));
        QCOMPARE(series.images[1].thumbnail_file, QString());
        QCOMPARE(series.images[1].instance_number, -4);
    }

    void study_date_time_data()
    {
        QTest::addColumn<double>("study_date");
        QTest::addColumn<double>("study_time");
        QTest::addColumn<double>("expected");

        // Binary fractions only, so every sum is exact.
        QTest::newRow("both absent") << 0.0 << 0.0 << 0.0;
        QTest::newRow("date and noon") << 39500.0 << 0.5 << 39500.5;
        QTest::newRow("fraction of the date dropped") << 39500.75 << 0.25 << 39500.25;
        QTest::newRow("whole days of the time dropped") << 39500.0 << 1.25 << 39500.25;
        QTest::newRow("date only") << 39500.875 << 0.0 << 39500.0;
        QTest::newRow("time only") << 0.0 << 0.75 << 0.75;
        // Int goes toward zero: Int(-1.5) = -1, then the time is added.
        QTest::newRow("negative date") << -1.5 << 0.25 << -0.75;
        QTest::newRow("negative whole date") << -2.0 << 0.5 << -1.5;
        // Frac keeps the sign: Frac(-0.5) = -0.5; Int(-1.25) = -1.
        QTest::newRow("negative date and time") << -1.25 << -0.5 << -1.5;
        QTest::newRow("negative time only") << 0.0 << -1.25 << -0.25;
    }
    void study_date_time()
    {
        QFETCH(double, study_date);
        QFETCH(double, study_time);
        QFETCH(double, expected);
        Array_Patient_Record records;
        dicom_var attributes;
        attributes.study_date = study_date;
        attributes.study_time = study_time;
        Add_To_Catalogue(records, attributes, "a", QString());
        QCOMPARE(records[0].studies[0].study_date_time, expected);
    }

    void series_number_key_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");

        QTest::newRow("10") << "10" << 10;
        QTest::newRow("leading blank") << " 7" << 7;
        QTest::newRow("leading blanks") << "   7" << 7;
        QTest::newRow("minus") << "-3" << -3;
        QTest::newRow("plus") << "+4" << 4;
        QTest::newRow("blanks and sign") << "  -12" << -12;
        QTest::newRow("leading zeros") << "007" << 7;
        QTest::newRow("many leading zeros") << "000000000000000000001" << 1;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("minus zero") << "-0" << 0;
        QTest::newRow("dollar hex") << "$1F" << 31;
        QTest::newRow("x hex lower") << "x1f" << 31;
        QTest::newRow("X hex") << "X1f" << 31;
        QTest::newRow("0X hex") << "0X10" << 16;
        QTest::newRow("0x hex") << "0xff" << 255;
        QTest::newRow("negative hex") << "-$10" << -16;
        QTest::newRow("blank, sign, 0x") << " +0x0A" << 10;
        QTest::newRow("hex max") << "$7FFFFFFF" << std::numeric_limits<int32_t>::max();
        QTest::newRow("hex min") << "-$80000000" << std::numeric_limits<int32_t>::min();
        QTest::newRow("hex past max") << "$80000000" << 0;
        QTest::newRow("hex 32 bits set") << "$FFFFFFFF" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("blanks only") << "   " << 0;
        QTest::newRow("trailing blank") << "7 " << 0;
        QTest::newRow("fraction") << "1.5" << 0;
        QTest::newRow("whole with point") << "2." << 0;
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("hex letters without prefix") << "1F" << 0;
        QTest::newRow("digits then letters") << "12a" << 0;
        QTest::newRow("too large") << "99999999999" << 0;
        QTest::newRow("0x without digits") << "0x" << 0;
        QTest::newRow("dollar without digits") << "$" << 0;
        QTest::newRow("x without digits") << "x" << 0;
        QTest::newRow("sign without digits") << "-" << 0;
        QTest::newRow("int32 min") << "-2147483648" << std::numeric_limits<int32_t>::min();
        QTest::newRow("int32 max") << "2147483647" << std::numeric_limits<int32_t>::max();
        QTest::newRow("past int32 max") << "2147483648" << 0;
        QTest::newRow("past int32 min") << "-2147483649" << 0;
        QTest::newRow("two signs") << "+-3" << 0;
        QTest::newRow("blank after sign") << "- 3" << 0;
        QTest::newRow("sign after prefix") << "$-1" << 0;
        QTest::newRow("hex digit beyond f") << "$1G" << 0;
        QTest::newRow("tab is no blank") << "\t7" << 0;
        QTest::newRow("exponent") << "1e3" << 0;
        QTest::newRow("full-width digit") << QString::fromUtf8("\uFF17") << 0;
        QTest::newRow("embedded nul") << QString::fromLatin1("7\0" "1", 3) << 0;
    }
    void series_number_key()
    {
        QFETCH(QString, text);
        QFETCH(int, key);
        QCOMPARE(zv::series_number_key(text), int32_t(key));
    }

    void sort_series_data()
    {
        QTest::addColumn<QStringList>("numbers");  // of series A, B, C ... in that order
        QTest::addColumn<QString>("order");

        QTest::newRow("by value, not text") << QStringList{"10", "2", "1"} << "CBA";
        QTest::newRow("empty before 1") << QStringList{"1", "", "3"} << "BAC";
        QTest::newRow("fraction before 1") << QStringList{"2", "1.5", "1"} << "BCA";
        QTest::newRow("negative before non-number") << QStringList{"abc", "-1", "1"} << "BAC";
        QTest::newRow("hex among decimals") << QStringList{"$10", "15", "x11"} << "BAC";
        QTest::newRow("5, 5, 7") << QStringList{"5", "5", "7"} << "BAC";
        // No key is less than another, so no exchange ever happens.
        QTest::newRow("all equal") << QStringList{"4", "4", "4", "4"} << "ABCD";
        QTest::newRow("all non-numbers") << QStringList{"", "x", "abc"} << "ABC";
        QTest::newRow("equal values, different texts") << QStringList{"7", " 7", "$7", "+7"} << "ABCD";
        // Keys 1 1 0. i=0: none. i=1: none. i=2: j=0 0<1, swap 2,0 -> C B A (keys 0 1 1);
        // j=1 1<1 no. Result C B A: the equal pair ends reversed.
        QTest::newRow("1, 1, 0") << QStringList{"1", "1", "0"} << "CBA";
        // Keys 10 10 9 spelt differently: same exchanges as 1 1 0.
        QTest::newRow("$A, 10, 9") << QStringList{"$A", "10", "9"} << "CBA";
        // Keys 2 1 1. i=0: none. i=1: j=0 1<2, swap -> B A C (1 2 1). i=2: j=0 1<1 no;
        // j=1 1<2, swap 2,1 -> B C A (1 1 2). Result B C A: the equal pair keeps its order.
        QTest::newRow("2, 1, 1") << QStringList{"2", "1", "1"} << "BCA";
        // Keys 1 2 1. i=0: j=1 1<2, swap -> B A C (2 1 1); j=2 2<1 no. i=1: j=0 1<2, swap
        // -> A B C (1 2 1). i=2: j=0 1<1 no; j=1 1<2, swap 2,1 -> A C B. Result A C B.
        QTest::newRow("1, 2, 1") << QStringList{"1", "2", "1"} << "ACB";
        // Keys 5 5 5 1. i=0..2: 5<5 and 5<1 never hold, no swap. i=3: j=0 1<5, swap 3,0
        // -> D B C A (1 5 5 5); j=1..3 5<5 no. Result D B C A.
        QTest::newRow("5, 5, 5, 1") << QStringList{"5", "5", "5", "1"} << "DBCA";
        // Keys 2 2 1 1. i=0, i=1: none. i=2: j=0 1<2, swap 2,0 -> C B A D (1 2 2 1);
        // j=1 2<2 no; j=3 2<1 no. i=3: j=0 1<1 no; j=1 1<2, swap 3,1 -> C D A B (1 1 2 2);
        // j=2 2<2 no. Result C D A B.
        QTest::newRow("2, 2, 1, 1") << QStringList{"2", "2", "1", "1"} << "CDAB";
        // Keys 0 1 0 ("abc" and "" both 0). i=0: j=1 0<1, swap -> B A C (1 0 0); j=2 1<0 no.
        // i=1: j=0 0<1, swap -> A B C (0 1 0). i=2: j=0 0<0 no; j=1 0<1, swap 2,1 -> A C B.
        QTest::newRow("abc, 1, empty") << QStringList{"abc", "1", ""} << "ACB";
        QTest::newRow("one series") << QStringList{"3"} << "A";
    }
    void sort_series()
    {
        QFETCH(QStringList, numbers);
        QFETCH(QString, order);
        Array_Patient_Record records = study_with_series(numbers);
        QCOMPARE(series_order(records), QString("ABCDEFGH").left(numbers.size()));
        Sort_Series_By_Number(records);
        QCOMPARE(series_order(records), order);
        // Each series moved with its image.
        for (const _Series_Record& series : records[0].studies[0].series)
            QCOMPARE(series.images[0].file_name, series.series_instance_uid + ".dcm");
    }

    void sort_images_data()
    {
        QTest::addColumn<QList<int>>("instances");  // of images A, B, C ... in that order
        QTest::addColumn<QString>("order");

        QTest::newRow("3, 1, 2") << QList<int>{3, 1, 2} << "BCA";
        QTest::newRow("already ascending") << QList<int>{1, 2, 3} << "ABC";
        QTest::newRow("all equal") << QList<int>{0, 0, 0} << "ABC";
        QTest::newRow("extremes")
            << QList<int>{-5, 0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}
            << "CABD";
        // Keys 2 2 1: the exchanges of the series case 1 1 0 -> C B A.
        QTest::newRow("2, 2, 1") << QList<int>{2, 2, 1} << "CBA";
        // Keys 3 2 1. i=0: none. i=1: j=0 2<3, swap -> B A C (2 3 1). i=2: j=0 1<2, swap
        // -> C A B (1 3 2); j=1 2<3, swap -> C B A. Result C B A.
        QTest::newRow("3, 2, 1") << QList<int>{3, 2, 1} << "CBA";
        // Keys 3 1 3 2. i=0: 3<1, 3<3, 3<2 never. i=1: j=0 1<3, swap -> B A C D (1 3 3 2);
        // j=2 3<3 no; j=3 3<2 no. i=2: 3<1, 3<3, 3<2 never. i=3: j=0 2<1 no; j=1 2<3,
        // swap 3,1 -> B D C A (1 2 3 3); j=2 3<3 no. Result B D C A: the 3s end reversed.
        QTest::newRow("3, 1, 3, 2") << QList<int>{3, 1, 3, 2} << "BDCA";
        QTest::newRow("one image") << QList<int>{7} << "A";
    }
    void sort_images()
    {
        QFETCH(QList<int>, instances);
        QFETCH(QString, order);
        Array_Patient_Record records = series_with_images(instances);
        Sort_Images_By_Instance(records);
        QCOMPARE(image_order(records), order);
    }

    // Every study's series and then every series' images are sorted; patients
    // and studies keep the order of their creation.
    void sort_series_sorts_images_everywhere()
    {
        Array_Patient_Record records;
        const QStringList patients{"p2", "p1"};
        const QStringList studies{"st9", "st3"};
        for (const QString& patient : patients) {
            for (const QString& study : studies) {
                for (int series = 3; series >= 1; --series) {
                    for (int instance = 2; instance >= 1; --instance) {
                        dicom_var attributes;
                        attributes.patient_id = patient;
                        attributes.study_instance_uid = study;
                        attributes.series_instance_uid = QString("se%1").arg(series);
                        attributes.series_number = QString::number(series);
                        attributes.instance_number = instance;
                        Add_To_Catalogue(records, attributes,
                                         QString("%1i%2").arg(series).arg(instance), QString());
                    }
                }
            }
        }
        const QString study_before = "{se3:3i2,3i1 se2:2i2,2i1 se1:1i2,1i1}";
        const QString study_after = "{se1:1i1,1i2 se2:2i1,2i2 se3:3i1,3i2}";
        const auto whole = [](const QString& study) {
            return "p2/{st9" + study + " st3" + study + "} ; p1/{st9" + study + " st3" + study + "}";
        };
        QCOMPARE(Dump(records), whole(study_before));

        Array_Patient_Record images_only = records;
        Sort_Images_By_Instance(images_only);
        QCOMPARE(Dump(images_only), whole("{se3:3i1,3i2 se2:2i1,2i2 se1:1i1,1i2}"));

        const Array_Patient_Record shared_copy = records;
        Sort_Series_By_Number(records);
        QCOMPARE(Dump(records), whole(study_after));
        // Sorting one catalogue leaves an implicitly shared copy untouched.
        QCOMPARE(Dump(shared_copy), whole(study_before));
    }

    void empty_catalogue()
    {
        QVERIFY(patient_records.isEmpty());
        Array_Patient_Record records;
        Sort_Series_By_Number(records);
        Sort_Images_By_Instance(records);
        QVERIFY(records.isEmpty());

        dicom_var attributes;
        QVERIFY(Add_To_Catalogue(patient_records, attributes, "only.bmp", QString()));
        QCOMPARE(Dump(patient_records), QString("/{{:only.bmp}}"));
        patient_records.clear();
    }

    void one_image_catalogue()
    {
        Array_Patient_Record records;
        dicom_var attributes;
        attributes.patient_id = "p";
        attributes.study_instance_uid = "st";
        attributes.series_instance_uid = "se";
        attributes.series_number = "junk";
        attributes.instance_number = -9;
        QVERIFY(Add_To_Catalogue(records, attributes, "f", "t"));
        Sort_Series_By_Number(records);
        QCOMPARE(Dump(records), QString("p/{st{se:f}}"));
        QCOMPARE(records[0].studies[0].series[0].images[0].instance_number, -9);
        QCOMPARE(records[0].studies[0].series[0].images[0].thumbnail_file, QString("t"));
    }

    // Many random keys, with plenty of duplicates: the result is ascending and
    // holds every series (with its own images) exactly once.
    void large_random_arrays()
    {
        QRandomGenerator random(20080101);
        const int count = 2500;
        Array_Patient_Record records;
        QList<int32_t> series_keys;
        QList<int> image_keys;
        for (int k = 0; k < count; ++k) {
            dicom_var attributes;
            attributes.patient_id = "p";
            attributes.study_instance_uid = "st";
            attributes.series_instance_uid = QString::number(k);
            const int kind = random.bounded(10);
            if (kind == 0)
                attributes.series_number = "n/a";
            else if (kind == 1)
                attributes.series_number = QString("$%1").arg(random.bounded(200), 0, 16);
            else
                attributes.series_number = QString::number(random.bounded(-50, 200));
            series_keys << zv::series_number_key(attributes.series_number);
            attributes.instance_number = random.bounded(-100, 100);
            image_keys << attributes.instance_number;
            Add_To_Catalogue(records, attributes, "s" + QString::number(k), QString());
            // The first series also collects many images of its own.
            if (k > 0) {
                attributes.series_instance_uid = "0";
                Add_To_Catalogue(records, attributes, "i" + QString::number(k), QString());
            }
        }
        // Image keys of series "0": its first image, then one per later series.
        const QList<int> first_series_keys = image_keys;

        Sort_Series_By_Number(records);

        const QVector<_Series_Record>& series = records[0].studies[0].series;
        QCOMPARE(series.size(), count);
        QList<int32_t> got_series_keys;
        QList<int> seen(count, 0);
        for (const _Series_Record& one : series) {
            got_series_keys << zv::series_number_key(one.series_number);
            const int index = one.series_instance_uid.toInt();
            ++seen[index];
            QCOMPARE(series_keys[index], got_series_keys.last());
            if (index > 0) {
                QCOMPARE(one.images.size(), 1);
                QCOMPARE(one.images[0].file_name, "s" + one.series_instance_uid);
            }
        }
        QVERIFY(std::is_sorted(got_series_keys.begin(), got_series_keys.end()));
        QVERIFY(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));

        const auto first = std::find_if(series.begin(), series.end(), [](const _Series_Record& s) {
            return s.series_instance_uid == "0";
        });
        QVERIFY(first != series.end());
        QCOMPARE(first->images.size(), count);
        QList<int> got_image_keys;
        QStringList files;
        for (const _Image_Record& image : first->images) {
            got_image_keys << image.instance_number;
            files << image.file_name;
        }
        QVERIFY(std::is_sorted(got_image_keys.begin(), got_image_keys.end()));
        QList<int> expected_keys = first_series_keys;
        std::sort(expected_keys.begin(), expected_keys.end());
        QCOMPARE(got_image_keys, expected_keys);
        files.sort();
        files.removeDuplicates();
        QCOMPARE(files.size(), count);
    }

    // A folder import of two patients' files, the first of which also carries
    // the second's Patient ID (in Other Patient IDs Sequence) and study UID and
    // accession number (in Request Attributes Sequence): each image goes under
    // the patient and study its own file names, and the tree says so.
    void import_files_images_under_their_own_patient_and_study()
    {
        zv_test::ViewerForm v;
        Tvtools_message message;
        vtools_message = &message;
        patient_records.clear();
        const QString dir = v.env->root() + "/case";
        QVERIFY(QDir().mkpath(dir));
        auto write = [&](const QString& name, const char* patient_name, const char* patient_id, const char* study,
                         const char* accession, const char* series, bool other_ids) {
            zv_test::GreyImageSpec spec;
            spec.bits_stored = 12;
            spec.extra = [=](DcmDataset& ds) {
                ds.putAndInsertString(DCM_PatientName, patient_name);
                ds.putAndInsertString(DCM_PatientID, patient_id);
                ds.putAndInsertString(DCM_StudyInstanceUID, study);
                ds.putAndInsertString(DCM_AccessionNumber, accession);
                ds.putAndInsertString(DCM_SeriesInstanceUID, series);
                if (!other_ids)
                    return;
                DcmItem* other = nullptr;
                ds.findOrCreateSequenceItem(DCM_OtherPatientIDsSequence, other, -2);
                other->putAndInsertString(DCM_PatientID, "PB");
                DcmItem* request = nullptr;
                ds.findOrCreateSequenceItem(DCM_RequestAttributesSequence, request, -2);
                request->putAndInsertString(DCM_StudyInstanceUID, "2.2");
                request->putAndInsertString(DCM_AccessionNumber, "ACC-B");
                request->putAndInsertString(DCM_RequestedProcedureID, "RP-B");
            };
            return zv_test::write_grey_dicom(dir + "/" + name, spec);
        };
        QVERIFY(write("a.dcm", "Alpha^Ann", "PA", "1.1", "ACC-A", "1.1.1", true));
        QVERIFY(write("b.dcm", "Beta^Bob", "PB", "2.2", "ACC-B", "2.2.1", false));

        v.f().Load_Folder(dir);
        vtools_message = nullptr;

        QStringList patients;
        for (const _Patient_Record& p : std::as_const(patient_records))
            patients << p.patient_id;
        patients.sort();
        QCOMPARE(patients, QStringList({"PA", "PB"}));
        for (const _Patient_Record& p : std::as_const(patient_records)) {
            const bool alpha = p.patient_id == "PA";
            QCOMPARE(p.patient_name, alpha ? QString("Ann  Alpha") : QString("Bob  Beta"));
            QCOMPARE(p.studies.size(), 1);
            QCOMPARE(p.studies[0].study_instance_uid, alpha ? QString("1.1") : QString("2.2"));
            QCOMPARE(p.studies[0].accession_number, alpha ? QString("ACC-A") : QString("ACC-B"));
            QCOMPARE(p.studies[0].series.size(), 1);
            QCOMPARE(p.studies[0].series[0].images.size(), 1);
            QCOMPARE(QFileInfo(p.studies[0].series[0].images[0].file_name).fileName(),
                     alpha ? QString("a.dcm") : QString("b.dcm"));
        }
        QStringList tree;
        for (int i = 0; i < v.f().fcTreeView1->topLevelItemCount(); ++i)
            tree << v.f().fcTreeView1->topLevelItem(i)->text(0);
        tree.sort();
        QCOMPARE(tree, QStringList({"Ann  Alpha, ID: PA, ", "Bob  Beta, ID: PB, "}));
        patient_records.clear();
    }

    // A series keeps a thumbnail that shows whichever image a sort puts
    // first: an own thumbnail that exists is shared with the images whose
    // own does not; a series with none gets the one made of its first image
    // (lowest instance number, the first of them on a tie).
    void complete_series_thumbnails_data()
    {
        QTest::addColumn<QStringList>("own");        // per image: its thumbnail file
        QTest::addColumn<QList<int>>("instances");   // per image: its instance number
        QTest::addColumn<QStringList>("existing");   // files that exist
        QTest::addColumn<QString>("made");           // what making gives ("" for nothing)
        QTest::addColumn<QStringList>("expected");   // per image afterwards
        QTest::addColumn<QString>("made_from");      // the image making was asked for ("" none)
        QTest::newRow("every icon there") << QStringList{"i1", "i2"} << QList<int>{1, 2} << QStringList{"i1", "i2"}
                                          << "t" << QStringList{"i1", "i2"} << "";
        QTest::newRow("icon of the image that opened the series")
            << QStringList{"i1", "i2", "i3"} << QList<int>{2, 3, 1} << QStringList{"i1"} << "t"
            << QStringList{"i1", "i1", "i1"} << "";
        QTest::newRow("no icon: made of the first image")
            << QStringList{"i1", "i2", "i3"} << QList<int>{5, 2, 9} << QStringList{} << "t"
            << QStringList{"t", "t", "t"} << "f2";
        QTest::newRow("no icon, a tie: the first of them")
            << QStringList{"", "", ""} << QList<int>{4, 3, 3} << QStringList{} << "t" << QStringList{"t", "t", "t"}
            << "f2";
        QTest::newRow("none can be made: names kept") << QStringList{"i1", ""} << QList<int>{1, 2} << QStringList{}
                                                     << "" << QStringList{"i1", ""} << "f1";
    }
    void complete_series_thumbnails()
    {
        QFETCH(QStringList, own);
        QFETCH(QList<int>, instances);
        QFETCH(QStringList, existing);
        QFETCH(QString, made);
        QFETCH(QStringList, expected);
        QFETCH(QString, made_from);
        Array_Patient_Record records;
        for (qsizetype i = 0; i < own.size(); ++i) {
            dicom_var dv;
            dv.patient_id = QStringLiteral("P");
            dv.study_instance_uid = QStringLiteral("1.2");
            dv.series_instance_uid = QStringLiteral("1.2.3");
            dv.instance_number = instances[i];
            Add_To_Catalogue(records, dv, QStringLiteral("f%1").arg(i + 1), own[i]);
        }
        QCOMPARE(records.size(), 1);
        QStringList asked;
        zv::complete_series_thumbnails(
            records,
            [&](const _Series_Record& series) {
                asked << zv::first_image_of_series(series)->file_name;
                return made;
            },
            [&](const QString& file) { return existing.contains(file); });
        QCOMPARE(asked, made_from.isEmpty() ? QStringList{} : QStringList{made_from});
        QStringList now;
        for (const _Image_Record& image : records[0].studies[0].series[0].images)
            now << image.thumbnail_file;
        QCOMPARE(now, expected);
    }
};

QTEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
