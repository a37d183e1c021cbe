// Packed DIBs: the file header put before a block (colour entries and pixel
// offset by depth and biClrUsed), blocks made by hand read back pixel by
// pixel, round trips at odd widths keeping depth, table and pixels, blocks
// whose header claims more than they hold, and BMP files that another
// decoder (Pillow) reads the same.
#include "imaging/image_document.h"
#include "imaging/image_error.h"
#include "imaging/packed_dib.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cstring>
#include <functional>

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t stride_of(int width, int bits) { return uint32_t((width * bits + 31) / 32 * 4); }

// Colour table entry i of the hand-made blocks: distinct for every i.
QRgb entry_colour(int i) { return qRgb(i, 255 - i, (i * 37) % 256); }

// A block made by hand: header, table of `entries` colours, rows bottom
// first where row r (from the top) holds index(x, y) or, at 24 bits, the
// colour rgb(x, y). size_image 0 writes the rows' length.
Bytes hand_made_dib(int width, int height, int bits, uint32_t clr_used, int entries,
                    const std::function<int(int, int)>& index, const std::function<QRgb(int, int)>& rgb)
{
    const uint32_t stride = stride_of(width, bits);
    const uint32_t pixels = stride * uint32_t(height);
    Bytes d(40 + 4 * size_t(entries) + pixels, 0);
    qToLittleEndian<quint32>(40, d.data());
    qToLittleEndian<qint32>(width, d.data() + 4);
    qToLittleEndian<qint32>(height, d.data() + 8);
    qToLittleEndian<quint16>(1, d.data() + 12);
    qToLittleEndian<quint16>(quint16(bits), d.data() + 14);
    qToLittleEndian<quint32>(pixels, d.data() + 20);
    qToLittleEndian<quint32>(clr_used, d.data() + 32);
    uint8_t* t = d.data() + 40;
    for (int i = 0; i < entries; ++i) {
        const QRgb c = entry_colour(i);
        t[4 * i] = uint8_t(qBlue(c));
        t[4 * i + 1] = uint8_t(qGreen(c));
        t[4 * i + 2] = uint8_t(qRed(c));
    }
    uint8_t* rows = t + 4 * entries;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rows + size_t(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            if (bits == 24) {
                const QRgb c = rgb(x, y);
                row[3 * x] = uint8_t(qBlue(c));
                row[3 * x + 1] = uint8_t(qGreen(c));
                row[3 * x + 2] = uint8_t(qRed(c));
            } else if (bits == 8) {
                row[x] = uint8_t(index(x, y));
            } else if (bits == 1) {
                if (index(x, y))
                    row[x / 8] |= uint8_t(0x80 >> (x % 8));
            }
        }
    }
    return d;
}

uint16_t bit_count(const zv::PackedDib& d) { return qFromLittleEndian<quint16>(d.data() + 14); }
uint32_t size_image(const zv::PackedDib& d) { return qFromLittleEndian<quint32>(d.data() + 20); }
uint32_t clr_used(const zv::PackedDib& d) { return qFromLittleEndian<quint32>(d.data() + 32); }

// A picture of the given kind whose every pixel differs from its neighbours.
QImage test_picture(const QString& kind, int w, int h)
{
    if (kind == "1-bit") {
        QImage img(w, h, QImage::Format_Mono);
        img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, uint((x * 3 + y) % 5 < 2));
        return img;
    }
    if (kind.startsWith("8-bit")) {
        const int n = kind.endsWith("16 colours") ? 16 : 256;
        QImage img(w, h, QImage::Format_Indexed8);
        QVector<QRgb> table;
        for (int i = 0; i < n; ++i)
            table << entry_colour(i * 255 / (n - 1));
        img.setColorTable(table);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, uint((x * 7 + y * 13) % n));
        return img;
    }
    if (kind == "grey") {
        QImage img(w, h, QImage::Format_Grayscale8);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.scanLine(y)[x] = uchar((x * 11 + y * 5) % 256);
        return img;
    }
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 17) % 256, (y * 29) % 256, (x * y) % 256));
    return img;
}

}  // namespace

class TestPackedDib : public QObject {
    Q_OBJECT

private slots:
    // The file header that reading puts before a block, by depth and
    // biClrUsed, and the block read through it: every pixel has the colour
    // of its table entry (or its own at 24 bits), so the pixels were found
    // where the header says.
    void header_table_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("clr_used");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("offset");
        QTest::newRow("8-bit, biClrUsed 0") << 8 << 0 << 5 << 256 << 1078;
        QTest::newRow("8-bit, biClrUsed 16") << 8 << 16 << 7 << 16 << 118;
        QTest::newRow("1-bit, biClrUsed 0") << 1 << 0 << 13 << 2 << 62;
        QTest::newRow("24-bit") << 24 << 0 << 3 << 0 << 54;
    }
    void header_table()
    {
        QFETCH(int, bits);
        QFETCH(int, clr_used);
        QFETCH(int, width);
        QFETCH(int, entries);
        QFETCH(int, offset);
        const int height = 4;
        const auto index = [&](int x, int y) { return (x + 3 * y) % entries; };
        const auto rgb = [](int x, int y) { return qRgb(40 * x, 50 * y, 200 - 10 * x); };
        zv::PackedDib dib(hand_made_dib(width, height, bits, uint32_t(clr_used), entries, index, rgb));

        const auto layout = zv::dib_layout(dib);
        QVERIFY(layout);
        QCOMPARE(int(layout->colour_entries), entries);
        QCOMPARE(int(layout->pixel_offset), offset);
        const uint32_t pixels = stride_of(width, bits) * height;
        QCOMPARE(layout->file_size, pixels + 54 + 4 * uint32_t(entries));

        const QImage img = zv::DIB_To_Bitmap(std::move(dib));
        QVERIFY(dib.empty());
        QCOMPARE(img.size(), QSize(width, height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                QCOMPARE(img.pixel(x, y), bits == 24 ? rgb(x, y) : entry_colour(index(x, y)));
    }

    // A picture through Graphic_To_DIB and DIB_To_Bitmap comes back with its
    // size, depth, colour table and pixels, at widths whose rows need
    // padding; the block states its pixel bytes, and making it again from
    // what came back gives the same bytes.
    void round_trip_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("table");  // colour entries written
        for (int w : {1, 3, 5, 7, 101}) {
            QTest::addRow("1-bit, %d wide", w) << "1-bit" << w << 1 << 2;
            QTest::addRow("8-bit, 16 colours, %d wide", w) << "8-bit, 16 colours" << w << 8 << 16;
            QTest::addRow("8-bit, 256 colours, %d wide", w) << "8-bit, 256 colours" << w << 8 << 256;
            QTest::addRow("grey, %d wide", w) << "grey" << w << 8 << 256;
            QTest::addRow("24-bit, %d wide", w) << "24-bit" << w << 24 << 0;
        }
    }
    void round_trip()
    {
        QFETCH(QString, kind);
        QFETCH(int, width);
        QFETCH(int, bits);
        QFETCH(int, table);
        const int height = 75;
        const QImage picture = test_picture(kind, width, height);

        zv::PackedDib dib = zv::Graphic_To_DIB(picture);
        QCOMPARE(int(bit_count(dib)), bits);
        QCOMPARE(size_image(dib), stride_of(width, bits) * height);
        QCOMPARE(dib.size(), size_t(40 + 4 * table) + size_image(dib));
        QCOMPARE(int(clr_used(dib)), table == 16 ? 16 : 0);
        const QByteArray bytes = dib.to_byte_array();

        const QImage back = zv::DIB_To_Bitmap(std::move(dib));
        QVERIFY(dib.empty());
        QCOMPARE(back.size(), picture.size());
        if (bits <= 8) {
            QCOMPARE(back.colorCount(), table);
            if (kind != "grey")
                QCOMPARE(back.colorTable(), picture.colorTable());
        }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                QCOMPARE(back.pixel(x, y), picture.pixel(x, y));
        QCOMPARE(zv::Graphic_To_DIB(back).to_byte_array(), bytes);
    }

    // A header that claims more than the block holds (or one that is not a
    // bitmap info header) is refused without reading past the block: an
    // error from DIB_To_Bitmap, which still frees the block, a null picture
    // from the reader and a format error from the image document.
    void header_claiming_more_than_its_block_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("why");
        QTest::newRow("last pixel byte missing") << "cut 1" << "claims";
        QTest::newRow("half the rows missing") << "cut half" << "claims";
        QTest::newRow("biSizeImage past the end") << "size image +4" << "claims";
        QTest::newRow("biClrUsed past the end") << "clr used 250" << "claims";
        QTest::newRow("only the info header") << "header only" << "claims";
        QTest::newRow("shorter than a header") << "39 bytes" << "shorter";
        QTest::newRow("biSizeImage less than the rows") << "size image -4" << "less than";
        QTest::newRow("108-byte header") << "header 108" << "header of 108";
        QTest::newRow("colour masks") << "bitfields" << "Compression 3";
        QTest::newRow("depth 7") << "bits 7" << "no bitmap depth";
    }
    void header_claiming_more_than_its_block()
    {
        QFETCH(QString, damage);
        QFETCH(QString, why);
        Bytes d = hand_made_dib(9, 6, 8, 16, 16, [](int x, int y) { return (x + y) % 16; }, {});
        const size_t whole = d.size();
        if (damage == "cut 1")
            d.resize(whole - 1);
        else if (damage == "cut half")
            d.resize(40 + 64 + (whole - 40 - 64) / 2);
        else if (damage == "size image +4")
            qToLittleEndian<quint32>(quint32(whole - 40 - 64 + 4), d.data() + 20);
        else if (damage == "clr used 250")
            qToLittleEndian<quint32>(250, d.data() + 32);
        else if (damage == "header only")
            d.resize(40);
        else if (damage == "39 bytes")
            d.resize(39);
        else if (damage == "size image -4")
            qToLittleEndian<quint32>(quint32(whole - 40 - 64 - 4), d.data() + 20);
        else if (damage == "header 108")
            qToLittleEndian<quint32>(108, d.data());
        else if (damage == "bitfields")
            qToLittleEndian<quint32>(3, d.data() + 16);
        else if (damage == "bits 7")
            qToLittleEndian<quint16>(7, d.data() + 14);

        QString reason;
        QVERIFY(zv::read_packed_dib(zv::PackedDib(d), &reason).isNull());
        QVERIFY2(reason.contains(why), qPrintable(reason));

        zv::PackedDib dib(d);
        bool thrown = false;
        try {
            (void)zv::DIB_To_Bitmap(std::move(dib));
        } catch (const zv::DibError& e) {
            thrown = true;
            QCOMPARE(QString::fromStdString(e.what()), reason);
        }
        QVERIFY(thrown);
        QVERIFY(dib.empty());

        zv::ImageDocument doc;
        QCOMPARE(doc.SetDIB(zv::PackedDib(d)), int(zv::kErrorFileFormat));
        QVERIFY(!doc.Bitmap());
    }

    // biSizeImage 0 is allowed to an uncompressed block (the rows say how
    // long they are); the project's blocks always fill it in.
    void uncompressed_block_without_size_image()
    {
        Bytes d = hand_made_dib(5, 3, 24, 0, 0, {}, [](int x, int y) { return qRgb(x * 50, y * 80, 7); });
        qToLittleEndian<quint32>(0, d.data() + 20);
        const QImage img = zv::DIB_To_Bitmap(zv::PackedDib(d));
        QCOMPARE(img.size(), QSize(5, 3));
        QCOMPARE(img.pixel(4, 2), qRgb(200, 160, 7));
        QCOMPARE(size_image(zv::Graphic_To_DIB(img)), stride_of(5, 24) * 3);
    }

    void moving_hands_the_block_over()
    {
        zv::PackedDib a = zv::Graphic_To_DIB(test_picture("24-bit", 3, 2));
        const size_t n = a.size();
        zv::PackedDib b(std::move(a));
        QVERIFY(a.empty());
        QCOMPARE(b.size(), n);
        zv::PackedDib c;
        c = std::move(b);
        QVERIFY(b.empty());
        QCOMPARE(c.size(), n);
        c.reset();
        QVERIFY(c.empty());
        QVERIFY_THROWS_EXCEPTION(zv::DibError, zv::Graphic_To_DIB(QImage()));
    }

    // BMP files of the writer at each depth, read by Pillow: the same mode,
    // size and pixels; the file header's size is the file's size.
    void bmp_files_read_by_pillow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("mode");
        QTest::newRow("1-bit") << "1-bit" << "1";
        QTest::newRow("8-bit, 16 colours") << "8-bit, 16 colours" << "P";
        QTest::newRow("grey") << "grey" << "L";
        QTest::newRow("24-bit") << "24-bit" << "RGB";
    }
    void bmp_files_read_by_pillow()
    {
        QFETCH(QString, kind);
        QFETCH(QString, mode);
        QTemporaryDir dir;
        const QString path = dir.path() + "/pic.bmp";
        const QImage picture = test_picture(kind, 13, 7);
        QString why;
        QVERIFY2(zv::write_bmp_file(path, picture, &why), qPrintable(why));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray file = f.readAll();
        QCOMPARE(file.left(2), QByteArray("BM"));
        QCOMPARE(qFromLittleEndian<quint32>(file.constData() + 2), quint32(file.size()));

        QProcess py;
        py.start("/usr/bin/python3",
                 {"-c",
                  "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\nprint(im.mode, im.size[0], "
                  "im.size[1])\nprint(' '.join('%d,%d,%d' % p for p in im.convert('RGB').getdata()))",
                  path});
        QVERIFY(py.waitForFinished(30000));
        const QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() == 2, qPrintable(QString::fromUtf8(py.readAllStandardError())));
        QCOMPARE(lines[0], QStringLiteral("%1 13 7").arg(mode));
        const QStringList pixels = lines[1].split(' ');
        QCOMPARE(pixels.size(), 13 * 7);
        for (int i = 0; i < pixels.size(); ++i) {
            const QRgb c = picture.pixel(i % 13, i / 13);
            QCOMPARE(pixels[i], QStringLiteral("%1,%2,%3").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)));
        }
    }

    // A BMP file that cannot be written leaves nothing behind.
    void unwritable_bmp_leaves_no_file()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/no such folder/pic.bmp";
        QString why;
        QVERIFY(!zv::write_bmp_file(path, test_picture("24-bit", 4, 4), &why));
        QVERIFY(!why.isEmpty());
        QVERIFY(!QFile::exists(path));
        QVERIFY(!zv::write_bmp_file(dir.path() + "/null.bmp", QImage(), &why));
        QVERIFY(!QFile::exists(dir.path() + "/null.bmp"));
    }
};

QTEST_GUILESS_MAIN(TestPackedDib)
#include "tst_packed_dib.moc"
