// The picture-file loader on an image document: the first page at its own
// depth, no report of a failure, and the caller's viewport reset whether the
// picture loaded or not. Plain logic: this program links the core library only.
#include "catalogue/image_file_loader.h"
#include "imaging/image_document.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

class TestImageFileLoader : public QObject {
    Q_OBJECT

private slots:
    void loads_and_resets_data();
    void loads_and_resets();
    void works_without_a_reset();
};

void TestImageFileLoader::loads_and_resets_data()
{
    QTest::addColumn<QString>("file");  // "picture", "garbage" or "missing"
    QTest::addColumn<bool>("method_errors");
    QTest::addColumn<bool>("loads");
    QTest::newRow("picture") << "picture" << false << true;
    QTest::newRow("picture, method errors on") << "picture" << true << true;
    QTest::newRow("garbage") << "garbage" << false << false;
    QTest::newRow("garbage, method errors on") << "garbage" << true << false;
    QTest::newRow("missing") << "missing" << false << false;
    QTest::newRow("missing, method errors on") << "missing" << true << false;
}

void TestImageFileLoader::loads_and_resets()
{
    QFETCH(QString, file);
    QFETCH(bool, method_errors);
    QFETCH(bool, loads);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("scan.ins");
    if (file == "picture") {
        QImage pic(40, 30, QImage::Format_RGB32);
        pic.fill(Qt::red);
        QVERIFY(pic.save(path, "PNG"));
    } else if (file == "garbage") {
        QFile bad(path);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("garbage");
    }

    zv::ImageDocument doc;
    doc.SetEnableMethodErrors(method_errors);
    int resets = 0;
    bool loaded = !loads;
    try {
        loaded = Load_Image_File(doc, path, [&resets] { ++resets; });
    } catch (...) {
        QFAIL("the loader let an exception escape");
    }
    QCOMPARE(loaded, loads);
    // The reset happens once, also when the picture did not load.
    QCOMPARE(resets, 1);
    if (loads) {
        QVERIFY(doc.Bitmap());
        QCOMPARE(doc.ImageWidth(), 40);
        QCOMPARE(doc.ImageHeight(), 30);
    } else {
        QVERIFY(!doc.Bitmap());
    }
}

void TestImageFileLoader::works_without_a_reset()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("photo.png");
    QImage pic(8, 6, QImage::Format_RGB32);
    pic.fill(Qt::green);
    QVERIFY(pic.save(path, "PNG"));
    zv::ImageDocument doc;
    QVERIFY(Load_Image_File(doc, path, {}));
    QCOMPARE(doc.ImageWidth(), 8);
    QVERIFY(!Load_Image_File(doc, dir.filePath("none.png"), {}));
    // A failed single-page load leaves the document as it was.
    QCOMPARE(doc.ImageWidth(), 8);
}

QTEST_GUILESS_MAIN(TestImageFileLoader)
#include "tst_image_file_loader.moc"
