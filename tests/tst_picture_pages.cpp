// Multi-page pictures read page by page: a file's pages are listed in one
// pass without decoding any and each read when asked for, so files of
// thousands of pages open at once and take the memory of a page or two; a
// picture too large is refused with its size against the limit.
#include "imaging/bitmap_io.h"
#include "imaging/image_error.h"
#include "imaging/picture_pages.h"
#include "media/frame_prefetcher.h"
#include "media/frame_source.h"
#include "tests/address_space_limit.h"
#include "tests/clip_fixtures.h"
#include "tests/huge_png_fixture.h"

#include <QElapsedTimer>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <functional>

namespace {

constexpr uint64_t kMegabyte = uint64_t(1) << 20;

// What a child that read the pages tells.
enum : int { kRead = 0, kNotOpened = 10, kWrongCount, kPageWrong, kTooSlow, kFirstPageNotLoaded };

// Opens the file as the play control does, then reads the pages `order` in
// that order, each of which must show grey_of(k); then reads its first page
// as the picture loader does. All within `milliseconds`.
int open_and_read(const QString& file, int pages, const QList<int>& order, const std::function<int(int)>& grey_of,
                  qint64 milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    QString error;
    const std::unique_ptr<zv::FrameSource> source = zv::open_picture_frame_source(file, &error);
    if (!source) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return kNotOpened;
    }
    if (source->frame_count() != pages) {
        std::fprintf(stderr, "%d pages\n", source->frame_count());
        return kWrongCount;
    }
    for (const int k : order) {
        const zv::BitmapPtr b = source->frame(k);
        const int grey = b ? b->sample(b->width / 2, b->height / 2) : -1;
        if (grey != grey_of(k)) {
            std::fprintf(stderr, "page %d: grey %d\n", k, grey);
            return kPageWrong;
        }
    }
    zv::BitmapList first;
    if (zv::load_picture_file(file, 0, 1, first) != zv::kSuccess || first.size() != 1)
        return kFirstPageNotLoaded;
    if (clock.elapsed() > milliseconds) {
        std::fprintf(stderr, "%lld ms\n", clock.elapsed());
        return kTooSlow;
    }
    return kRead;
}

}  // namespace

class TestPicturePages : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString path(const QString& file) const { return dir_.path() + "/" + file; }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // Hostile pictures of many pages, each written here in a few megabytes:
    // they open at once, any page shows at once, and the whole takes a few
    // pages' memory. A TIFF's pages are found by one walk of its directory
    // chain, not from its start for each page; a GIF's frames are counted
    // without decoding and read on from the last frame that covers the picture.
    void long_pictures_open_at_once_in_bounded_memory_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("side");
        QTest::newRow("TIFF of 4,000 pages of 1 x 1") << "small4000.tif" << 4000 << 1;
        QTest::newRow("TIFF of 65,535 pages of 1 x 1") << "small65535.tif" << 65535 << 1;
        QTest::newRow("TIFF of 65,535 pages of 2000 x 2000") << "large.tif" << 65535 << 2000;
        QTest::newRow("GIF of 5,000 frames of 1024 x 1024") << "large.gif" << 5000 << 1024;
    }
    void long_pictures_open_at_once_in_bounded_memory()
    {
        QFETCH(QString, file);
        QFETCH(int, pages);
        QFETCH(int, side);
        const QString p = path(file);
        const bool gif = file.endsWith(".gif");
        // One-pixel pages tell many pages apart; large ones two.
        const int greys = side == 1 ? 251 : 2;
        QVERIFY(gif ? zv_test::write_flat_gif(p, pages, side, side)
                    : zv_test::write_tiff_of_many_pages(p, pages, side, side, greys));
        QVERIFY(QFileInfo(p).size() < qint64(32 * kMegabyte));
        const auto grey_of = [&](int k) { return gif ? zv_test::gif_frame_grey(k) : zv_test::many_page_grey(k, greys); };
        const QList<int> order{pages - 1, 0, pages / 2, 1, pages / 2 - 1, pages - 2};
        const int code = zv_test::run_with_address_limit(
            1024 * kMegabyte, [&] { return open_and_read(p, pages, order, grey_of, 1500); }, 60);
        QCOMPARE(code, int(kRead));
    }

    // Frames read in any order are those Qt's reader gives reading the file
    // in order: from a GIF of full frames, and from one whose frames draw
    // only what changed, over the frames before, with transparency.
    void gif_frames_read_in_any_order_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("full frames") << "full.gif";
        QTest::newRow("frames of what changed") << "changes.gif";
    }
    void gif_frames_read_in_any_order()
    {
        QFETCH(QString, file);
        const QString p = path(file);
        constexpr int kFrames = 12;
        if (file == "full.gif") {
            QVERIFY(zv_test::write_flat_gif(p, kFrames, 40, 30));
        } else {
            QString log;
            QVERIFY2(zv_test::run_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1.2", "-vf",
                                          "split[a][b];[a]palettegen[p];[b][p]paletteuse", "-gifflags", "+transdiff",
                                          p},
                                         {}, &log),
                     qPrintable(log));
        }
        QList<QImage> in_order;
        QImageReader reader(p);
        for (QImage frame; reader.read(&frame);)
            in_order << frame.convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(in_order.size(), kFrames);

        const std::shared_ptr<const zv::PictureList> list = zv::list_picture_pages(p);
        QCOMPARE(list->count, kFrames);
        // Reading on from a frame before: the file holds frames drawn over others.
        const auto& frames = list->gif.frames;
        const bool all_key = std::all_of(frames.begin(), frames.end(), [](const auto& f) { return f.key; });
        QCOMPARE(all_key, file == "full.gif");
        zv::PicturePageReader pages(list);
        for (const int k : {11, 3, 0, 7, 6, 11, 1, 9, 10, 2, 8, 5, 4}) {
            QImage page;
            QVERIFY2(pages.read(k, &page), qPrintable(QStringLiteral("frame %1").arg(k)));
            QVERIFY2(page.convertToFormat(QImage::Format_ARGB32) == in_order[k],
                     qPrintable(QStringLiteral("frame %1 differs").arg(k)));
        }
        QImage past_the_end;
        QVERIFY(!pages.read(kFrames, &past_the_end));
    }

    // Files that are no pictures, though a reader takes them for one, open
    // as none; the reader is asked nothing it cannot tell.
    void files_that_are_no_pictures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a JPEG start marker alone") << QByteArray("\xff\xd8", 2);
        QTest::newRow("a TIFF header alone") << QByteArray("II*\0\x08\0\0\0", 8);
        QTest::newRow("a GIF header alone") << QByteArray("GIF89a\x10\0\x10\0\0\0\0", 13);
    }
    void files_that_are_no_pictures()
    {
        QFETCH(QByteArray, bytes);
        const QString p = path(QStringLiteral("not_a_picture_%1").arg(QTest::currentDataTag()));
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        f.close();
        QString error;
        QVERIFY(!zv::open_picture_frame_source(p, &error));
        QVERIFY(!error.isEmpty());
        zv::BitmapList pages;
        QCOMPARE(zv::load_picture_file(p, 0, 1, pages), int(zv::kErrorFileFormat));
        QVERIFY(pages.empty());
    }

    // A GIF whose frames are each drawn over the frame before reads frame k
    // after all the frames before it; letting its source go meanwhile, as a
    // viewport does when it loads another file, does not wait for them.
    void letting_go_of_a_long_read_does_not_wait_for_it()
    {
        const QString p = path("drawn_over.gif");
        QVERIFY(zv_test::write_flat_gif(p, 3000, 512, 512, false));
        std::unique_ptr<zv::FrameSource> source = zv::open_picture_frame_source(p);
        QVERIFY(source);
        std::atomic<int> ready{-1};
        auto frames = std::make_unique<zv::FramePrefetcher>(std::move(source), [&](int k) { ready = k; }, 0);
        frames->set_window(2999, false);
        QTest::qWait(200);
        QCOMPARE(ready.load(), -1);  // the frames before it are still being read
        QElapsedTimer clock;
        clock.start();
        frames.reset();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
    }

    // A picture too large to hold is refused before it is decoded, and the
    // refusal says its size against the limit.
    void too_large_pictures_are_refused_with_their_size_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("30000 x 30000") << 30000 << 30000;
        QTest::newRow("17000 x 16000") << 17000 << 16000;
    }
    void too_large_pictures_are_refused_with_their_size()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        const QString p = path(QStringLiteral("huge%1.png").arg(width));
        QVERIFY(zv_test::write_black_grey_png(p, width, height));
        const QString size = QStringLiteral("%1 x %2 pixels").arg(width).arg(height);
        const QString limit = QStringLiteral("%1 MB").arg(zv::picture_megabytes_limit());
        QString error;
        QVERIFY(!zv::open_picture_frame_source(p, &error));
        QVERIFY2(error.contains(size) && error.contains(limit), qPrintable(error));
        zv::BitmapList pages;
        QCOMPARE(zv::load_picture_file(p, 0, 1, pages), int(zv::kErrorNoMemory));
        QVERIFY(pages.empty());
    }
};

QTEST_GUILESS_MAIN(TestPicturePages)
#include "tst_picture_pages.moc"
