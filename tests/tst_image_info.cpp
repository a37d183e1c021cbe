// The image information text: its fixed layout for a 512 x 512 12-bit file
// the test writes (values checked against DCMTK's reading of the same file),
// and the box of the viewport menu: empty for an empty viewport, the image
// read last after a first load, after a cine load and under a picture.
#include "tests/grey_dicom_fixture.h"
#include "tests/viewer_test_form.h"
#include "viewer/image_info_text.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <QImage>
#include <QtTest>

using zv_test::ViewerForm;

namespace {

// What the information box showed: its icon, title and text.
struct ShownBox {
    int count = 0;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    bool ok_only = false;
};

void watch_boxes(ShownBox& box)
{
    zv::DialogSeam::set_modal_hook([&box](QDialog& d) {
        if (auto* m = qobject_cast<QMessageBox*>(&d)) {
            ++box.count;
            box.icon = m->icon();
            box.title = m->windowTitle();
            box.text = m->text();
            box.ok_only = m->standardButtons() == QMessageBox::StandardButtons(QMessageBox::Ok);
        }
        return int(QMessageBox::Ok);
    });
}

QString write_grey(const QString& folder, const QString& name, int size, int frames)
{
    zv_test::GreyImageSpec spec;
    spec.rows = size;
    spec.columns = size;
    spec.bits_stored = 12;
    spec.frames = frames;
    spec.sample = [](int f, int x, int y) { return (x * 7 + y * 3 + f * 100) % 4096; };
    spec.extra = [](DcmDataset& ds) {
        ds.putAndInsertUint16(DCM_SmallestImagePixelValue, 0);
        ds.putAndInsertUint16(DCM_LargestImagePixelValue, 4095);
    };
    const QString path = folder + "/" + name;
    return zv_test::write_grey_dicom(path, spec) ? path : QString();
}

// The lines the Image Pixel attributes of the file give, as DCMTK reads them.
QStringList attribute_lines(const QString& path)
{
    DcmFileFormat file;
    if (file.loadFile(QFile::encodeName(path).constData()).bad())
        return {"unreadable"};
    DcmDataset* ds = file.getDataset();
    auto us = [ds](const DcmTagKey& key) {
        Uint16 v = 0;
        ds->findAndGetUint16(key, v);
        return QString::number(v);
    };
    // Without Number of Frames an image has one frame.
    Sint32 frames = 0;
    if (ds->findAndGetSint32(DCM_NumberOfFrames, frames).bad())
        frames = 1;
    OFString photometric;
    ds->findAndGetOFString(DCM_PhotometricInterpretation, photometric);
    return {"Rows x Columns: " + us(DCM_Rows) + " x " + us(DCM_Columns),
            "Bits Allocated: " + us(DCM_BitsAllocated),
            "Bits Stored: " + us(DCM_BitsStored),
            "High Bit: " + us(DCM_HighBit),
            "Pixel Representation: " + us(DCM_PixelRepresentation),
            "SmallestImagePixelValue: " + us(DCM_SmallestImagePixelValue),
            "LargestImagePixelValue: " + us(DCM_LargestImagePixelValue),
            "Frames: " + QString::number(frames),
            "photometric " + QString::fromLatin1(photometric.c_str())};
}

}  // namespace

class TestImageInfo : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { zv::DialogSeam::clear_hooks(); }

    // The whole text of a 512 x 512 image, 16 bits allocated and 12 stored.
    void text_for_a_512_12_bit_file()
    {
        zv_test::IsolatedEnv env;
        QDir().mkpath(env.tmp());
        const QString path = write_grey(env.tmp(), "grey512.dcm", 512, 1);
        QVERIFY(!path.isEmpty());
        const QStringList from_dcmtk = attribute_lines(path);
        QCOMPARE(from_dcmtk.first(), QStringLiteral("Rows x Columns: 512 x 512"));

        zv::DicomDataSet ds;
        QCOMPARE(ds.LoadDS(path), zv::DicomStatus::Success);
        QCOMPARE(ds.FindFirstElement(zv::kTagPixelData), zv::DicomStatus::Success);
        QCOMPARE(ds.GetImageInformation(0), zv::DicomStatus::Success);
        const QString text = zv::image_information_text(ds.ImageInformation());

        QVERIFY(!text.contains(QChar(10)));
        QVERIFY(!text.endsWith(QChar(13)));
        const QStringList lines = text.split(QChar(13));
        const QStringList expected = {
            "....... Image Information .......",
            "=================================",
            "Compression: " + QString::number(zv::kCompressionNone),
            "Photometric: " + QString::number(zv::kPhotometricMonochrome2) + " - MONOCHROME2",
            from_dcmtk[0],
            from_dcmtk[1],
            from_dcmtk[2],
            from_dcmtk[3],
            from_dcmtk[4],
            "Planar Configuration: 0",
            "ResolutionX: 0",  // no pixel spacing
            "ResolutionY: 0",
            from_dcmtk[5],
            "SmallestImagePixelValueFlag: 1",
            from_dcmtk[6],
            "LargestImagePixelValueFlag: 1",
            "RedEntries: 0", "RedFirst: 0", "RedBits: 0",
            "GreenEntries: 0", "GreenFirst: 0", "GreenBits: 0",
            "BlueEntries: 0", "BlueFirst: 0", "BlueBits: 0",
            "PaletteEntries: 0", "PaletteFirst: 0",
            "BitsPerPixel: 16",  // the 16-bit grey bitmap a frame decodes to
            "Gray: 1",
            from_dcmtk[7],
        };
        QCOMPARE(lines.size(), 30);
        for (int i = 0; i < 30; ++i)
            QCOMPARE(lines[i], expected[i]);
        QCOMPARE(from_dcmtk[8], QStringLiteral("photometric MONOCHROME2"));
        QCOMPARE(lines[5], QStringLiteral("Bits Allocated: 16"));
        QCOMPARE(lines[6], QStringLiteral("Bits Stored: 12"));
        QCOMPARE(lines[29], QStringLiteral("Frames: 1"));
    }

    void long_photometric_name_is_cut()
    {
        zv::DicomImageInfo info;
        info.photometric = 99;
        info.photometric_name = QString(40, QLatin1Char('X'));
        const QStringList lines = zv::image_information_text(info).split(QChar(13));
        QCOMPARE(lines[3], "Photometric: 99 - " + QString(30, QLatin1Char('X')));
        QCOMPARE(lines[4], QStringLiteral("Rows x Columns: 0 x 0"));
    }

    void empty_viewport_shows_an_empty_box()
    {
        ViewerForm v;
        ShownBox box;
        watch_boxes(box);
        v.f().ImageInformation1->trigger();
        QCOMPARE(box.count, 1);
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.text, QString());
    }

    // The first file loaded into the empty first viewport: the box tells that
    // file, although its data set is let go at the end of the load.
    void box_after_the_first_load()
    {
        ViewerForm v;
        const QString path = write_grey(v.env->tmp(), "first.dcm", 512, 1);
        QVERIFY(!path.isEmpty());
        v.load(0, path);
        QVERIFY(v.image(0)->Bitmap());
        ShownBox box;
        watch_boxes(box);
        v.f().ImageInformation1->trigger();
        QCOMPARE(box.count, 1);
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.title, QStringLiteral("Information"));
        QVERIFY(box.ok_only);
        const QStringList lines = box.text.split(QChar(10));
        QCOMPARE(lines.size(), 30);
        QCOMPARE(lines[4], QStringLiteral("Rows x Columns: 512 x 512"));
        QCOMPARE(lines[5], QStringLiteral("Bits Allocated: 16"));
        QCOMPARE(lines[6], QStringLiteral("Bits Stored: 12"));
        QCOMPARE(lines[29], QStringLiteral("Frames: 1"));
    }

    // A cine takes the data set over at its load; the box still tells its
    // frames, whether the viewport was empty or showed a picture before.
    void box_after_a_cine_load_data()
    {
        QTest::addColumn<bool>("still_first");
        QTest::newRow("into an empty viewport") << false;
        QTest::newRow("over a still picture") << true;
    }
    void box_after_a_cine_load()
    {
        QFETCH(bool, still_first);
        ViewerForm v;
        const QString still = write_grey(v.env->tmp(), "still.dcm", 32, 1);
        const QString cine = write_grey(v.env->tmp(), "cine.dcm", 64, 3);
        QVERIFY(!still.isEmpty() && !cine.isEmpty());
        if (still_first)
            v.load(0, still);
        v.load(0, cine);
        QTRY_VERIFY(v.image(0)->Bitmap());
        ShownBox box;
        watch_boxes(box);
        v.f().ImageInformation1->trigger();
        const QStringList lines = box.text.split(QChar(10));
        QCOMPARE(lines.size(), 30);
        QCOMPARE(lines[4], QStringLiteral("Rows x Columns: 64 x 64"));
        QCOMPARE(lines[29], QStringLiteral("Frames: 3"));
        // Over a picture the loader kept the same text, with its own line breaks.
        if (still_first)
            QCOMPARE(v.f().image_info_text.split(QChar(13)), lines);
        v.f().Pause_Cine();
    }

    // A load keeps the text of the file it loads, whatever the active
    // viewport showed meanwhile: at the first load into the empty viewport,
    // and after a disc removal emptied the viewport that showed another file.
    void load_keeps_its_own_text_data()
    {
        QTest::addColumn<bool>("another_file_before");
        QTest::newRow("first load") << false;
        QTest::newRow("after another file, viewport emptied") << true;
    }
    void load_keeps_its_own_text()
    {
        QFETCH(bool, another_file_before);
        ViewerForm v;
        const QString other = write_grey(v.env->tmp(), "other.dcm", 48, 1);
        const QString own = write_grey(v.env->tmp(), "own.dcm", 32, 1);
        QVERIFY(!other.isEmpty() && !own.isEmpty());
        if (another_file_before) {
            v.load(0, other);
            v.load(0, other);
            QCOMPARE(v.f().image_info_text.split(QChar(13)).value(4), QStringLiteral("Rows x Columns: 48 x 48"));
            v.f().CDEvents1AfterRemove(nullptr, QString());
            QVERIFY(!v.image(0)->Bitmap());
        }
        v.load(0, own);
        QVERIFY(v.image(0)->Bitmap());
        const QStringList lines = v.f().image_info_text.split(QChar(13));
        QCOMPARE(lines.size(), 30);
        QCOMPARE(lines.mid(4, 5), attribute_lines(own).mid(0, 5));

        ShownBox box;
        watch_boxes(box);
        v.f().file_name1DblClick(nullptr);
        QCOMPARE(box.count, 1);
        QCOMPARE(box.text.split(QChar(10)), lines);
    }

    // Under a picture the box tells the DICOM image read last; the kept text
    // is emptied, so the double click shows nothing.
    void picture_shows_the_dicom_image_read_last()
    {
        ViewerForm v;
        const QString path = write_grey(v.env->tmp(), "grey.dcm", 48, 1);
        QVERIFY(!path.isEmpty());
        // The loader keeps the text when the active viewport already shows a
        // picture as it describes the file: from the second load on.
        v.load(0, path);
        v.load(0, path);
        QVERIFY(!v.f().image_info_text.isEmpty());

        ShownBox box;
        watch_boxes(box);
        v.f().file_name1DblClick(nullptr);
        QCOMPARE(box.count, 1);
        QCOMPARE(box.text.split(QChar(10))[4], QStringLiteral("Rows x Columns: 48 x 48"));

        QImage picture(20, 10, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        const QString png = v.env->tmp() + "/picture.png";
        QVERIFY(picture.save(png));
        v.load_picture(0, png);
        QVERIFY(v.f().image_info_text.isEmpty());
        v.f().ImageInformation1->trigger();
        QCOMPARE(box.count, 2);
        QCOMPARE(box.text.split(QChar(10))[4], QStringLiteral("Rows x Columns: 48 x 48"));
        v.f().file_name1DblClick(nullptr);
        QCOMPARE(box.count, 2);
    }
};

QTEST_MAIN(TestImageInfo)
#include "tst_image_info.moc"
