// Clips (AVI, MPEG) and multi-page pictures as frame sources, and the thread
// that decodes frames ahead of the play position. The clips are made here by
// the ffmpeg tool, frame k flat grey at 8 * k, so a frame tells which it is.
// Plain logic: this program links the core library only.
#include "imaging/bitmap_io.h"
#include "imaging/image_error.h"
#include "media/ffmpeg_frame_source.h"
#include "media/frame_prefetcher.h"
#include "media/frame_source.h"
#include "tests/address_space_limit.h"
#include "tests/clip_fixtures.h"
#include "tests/fake_frame_source.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <numeric>
#include <random>

namespace {

using zv_test::middle_grey;

// Encoders as the clips on a disc come: intra only, with B pictures in open
// groups, and the kinds whose showing order is learnt by decoding.
struct ClipKind {
    const char* name;
    const char* file;
    QStringList args;
    bool grey;  // decodes to a grey pixel format
};

const std::vector<ClipKind>& clip_kinds()
{
    static const std::vector<ClipKind> kinds = {
        {"AVI, MPEG-4 with B pictures", "mpeg4.avi", {"-c:v", "mpeg4", "-bf", "2", "-g", "10", "-q:v", "2"}, false},
        {"AVI, Motion JPEG", "mjpeg.avi", {"-c:v", "mjpeg", "-q:v", "2"}, false},
        {"AVI, H.264 with B pictures", "h264.avi",
         {"-c:v", "libx264", "-bf", "2", "-g", "10", "-pix_fmt", "yuv420p", "-qp", "4"}, false},
        {"AVI, FFV1 grey", "ffv1.avi", {"-c:v", "ffv1", "-pix_fmt", "gray"}, true},
        {"MPEG-1 program stream", "mpeg1.mpg",
         {"-c:v", "mpeg1video", "-bf", "2", "-g", "10", "-q:v", "2", "-f", "mpeg"}, false},
        {"MPEG-1 elementary stream", "mpeg1.mpv",
         {"-c:v", "mpeg1video", "-bf", "2", "-g", "10", "-q:v", "2", "-f", "mpeg1video"}, false},
        {"MPEG-2 program stream", "mpeg2.mpeg",
         {"-c:v", "mpeg2video", "-bf", "2", "-g", "12", "-q:v", "2", "-f", "vob"}, false},
    };
    return kinds;
}


// Frames 8 grey levels apart: within 3 a frame is the one meant.
constexpr int kGreyTolerance = 3;

bool shows_frame(const zv::BitmapPtr& b, int k, QString* why)
{
    if (!b) {
        *why = QStringLiteral("frame %1 did not decode").arg(k);
        return false;
    }
    const int grey = middle_grey(*b);
    if (std::abs(grey - zv_test::clip_grey(k)) > kGreyTolerance) {
        *why = QStringLiteral("frame %1 shows grey %2, frame %1 is %3").arg(k).arg(grey).arg(zv_test::clip_grey(k));
        return false;
    }
    return true;
}

QByteArray read_all(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool write_all(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

zv::ClipSourceOptions small_cache()
{
    zv::ClipSourceOptions o;
    o.cache_bytes = 1;  // no frame kept: every frame asked again is found by decoding
    return o;
}

// The offset of the matrix coefficients in an MPEG-2 stream's sequence
// display extension that carries a colour description; -1 without one.
int matrix_coefficients_at(const QByteArray& stream)
{
    for (int i = stream.indexOf(QByteArray("\0\0\1\xB5", 4)); i >= 0 && i + 7 < stream.size();
         i = stream.indexOf(QByteArray("\0\0\1\xB5", 4), i + 4)) {
        const uint8_t id = uint8_t(stream[i + 4]);
        if ((id >> 4) == 2 && (id & 1))  // display extension, colour description present
            return i + 7;                // after the primaries and the transfer
    }
    return -1;
}

// Frames of any size: frame k is `bytes` bytes of value k. Counts the frames
// alive, so a test sees how many a reader holds.
class LargeFrames : public zv::FrameSource {
public:
    LargeFrames(int count, size_t bytes, std::shared_ptr<std::atomic<int>> alive)
        : count_(count), bytes_(bytes), alive_(std::move(alive))
    {
    }
    int frame_count() const override { return count_; }
    double frame_rate() const override { return 25.0; }
    zv::BitmapPtr frame(int k) override
    {
        ++*alive_;
        auto alive = alive_;
        zv::BitmapPtr b(new zv::Bitmap, [alive](zv::Bitmap* p) {
            --*alive;
            delete p;
        });
        b->width = int(bytes_);
        b->height = 1;
        b->format = zv::Bitmap::Format::Gray8;
        b->data.assign(bytes_, uint8_t(k));
        return b;
    }

private:
    int count_;
    size_t bytes_;
    std::shared_ptr<std::atomic<int>> alive_;
};

}  // namespace

class TestClipSources : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString path(const QString& file) const { return dir_.path() + "/" + file; }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        for (const ClipKind& kind : clip_kinds()) {
            QString log;
            QVERIFY2(zv_test::make_grey_clip(path(kind.file), kind.args, 30, zv_test::kClipWidth,
                                             zv_test::kClipHeight, &log),
                     qPrintable(QStringLiteral("%1: %2").arg(kind.file, log)));
        }
    }

    void counts_frames_and_seeks_to_any_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("grey");
        QTest::addColumn<bool>("demuxer_seeks");
        for (const ClipKind& kind : clip_kinds()) {
            QTest::addRow("%s", kind.name) << QString::fromLatin1(kind.file) << kind.grey << true;
            QTest::addRow("%s, read again from the start", kind.name) << QString::fromLatin1(kind.file) << kind.grey
                                                                        << false;
        }
    }
    // The frame count is exact on opening; every frame asked for, in any
    // order and with every other one found by decoding again, is itself, at
    // the clip's size, grey for a grey clip and colour otherwise.
    void counts_frames_and_seeks_to_any()
    {
        QFETCH(QString, file);
        QFETCH(bool, grey);
        QFETCH(bool, demuxer_seeks);
        zv::ClipSourceOptions options = small_cache();
        options.demuxer_seeks = demuxer_seeks;
        QString error;
        auto source = zv::ClipFrameSource::open(path(file), &error, options);
        QVERIFY2(source, qPrintable(error));
        QCOMPARE(source->frame_count(), 30);
        QCOMPARE(source->frame_rate(), 25.0);
        std::vector<int> order(30);
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), std::mt19937(12));
        for (int k = 29; k >= 0; --k)
            order.push_back(k);  // and a walk back
        for (int k : order) {
            const zv::BitmapPtr b = source->frame(k);
            QString why;
            QVERIFY2(shows_frame(b, k, &why), qPrintable(why));
            QCOMPARE(b->width, zv_test::kClipWidth);
            QCOMPARE(b->height, zv_test::kClipHeight);
            QCOMPARE(b->format, grey ? zv::Bitmap::Format::Gray8 : zv::Bitmap::Format::Rgb24);
        }
        QVERIFY(!source->frame(-1));
        QVERIFY(!source->frame(30));
        // The demuxer's own seeks found their key frames: the file was not
        // read again from its start.
        QVERIFY(source->repositionings() > 10);
        QCOMPARE(source->rereadings(), demuxer_seeks ? 0LL : source->repositionings());
    }

    void steps_back_across_a_key_frame_data()
    {
        QTest::addColumn<QString>("file");
        for (const ClipKind& kind : clip_kinds())
            if (kind.args.contains("-bf"))
                QTest::newRow(kind.name) << QString::fromLatin1(kind.file);
    }
    // From just after a key frame back to the frames before it: those start
    // from the key frame before, also the pictures that are stored after the
    // key frame but show before it.
    void steps_back_across_a_key_frame()
    {
        QFETCH(QString, file);
        QString error;
        auto source = zv::ClipFrameSource::open(path(file), &error, small_cache());
        QVERIFY2(source, qPrintable(error));
        int key = -1;
        for (int k = 1; k < source->frame_count() && key < 0; ++k)
            if (source->start_frame_for(k) == k)
                key = k;
        QVERIFY2(key > 2, "the clip has a key frame after its first");
        QVERIFY(source->start_frame_for(key - 1) < key);
        for (int k : {key + 1, key, key - 1, key - 2, key + 2, key - 1}) {
            QString why;
            QVERIFY2(shows_frame(source->frame(k), k, &why), qPrintable(why));
        }
    }

    // Frames decoded on the way to a frame stay at hand: stepping back to
    // the key frame decodes nothing again.
    void stepping_back_is_cheap()
    {
        auto source = zv::ClipFrameSource::open(path("mpeg1.mpg"));
        QVERIFY(source);
        const int k = 28;
        QVERIFY(source->frame(k));
        const long long decoded = source->pictures_decoded();
        const long long moves = source->repositionings();
        for (int j = k - 1; j >= source->start_frame_for(k); --j) {
            QString why;
            QVERIFY2(shows_frame(source->frame(j), j, &why), qPrintable(why));
        }
        QCOMPARE(source->pictures_decoded(), decoded);
        QCOMPARE(source->repositionings(), moves);
    }

    void playing_forward_decodes_each_picture_once_data()
    {
        QTest::addColumn<QString>("file");
        for (const ClipKind& kind : clip_kinds())
            QTest::newRow(kind.name) << QString::fromLatin1(kind.file);
    }
    // Frame after frame the decoding runs on: one move to the start, each
    // picture decoded once, whatever the cache holds.
    void playing_forward_decodes_each_picture_once()
    {
        QFETCH(QString, file);
        auto source = zv::ClipFrameSource::open(path(file), nullptr, small_cache());
        QVERIFY(source);
        const long long before = source->pictures_decoded();
        for (int k = 0; k < 30; ++k) {
            QString why;
            QVERIFY2(shows_frame(source->frame(k), k, &why), qPrintable(why));
        }
        QCOMPARE(source->pictures_decoded() - before, 30LL);
        QCOMPARE(source->repositionings(), 1LL);
    }

    void bad_input_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");  // words of the reason; empty: frames may play
        QTest::newRow("text named .avi") << "text" << "cannot be read";
        QTest::newRow("empty .mpg") << "empty" << "cannot be read";
        QTest::newRow("missing file") << "missing" << "does not exist";
        QTest::newRow("zero frames") << "zero" << "no frames";
        QTest::newRow("codec nothing decodes") << "fourcc" << "FourCC ZVQ0";
        QTest::newRow("truncated AVI, Motion JPEG") << "truncated mjpeg" << "";
        QTest::newRow("truncated AVI, MPEG-4") << "truncated mpeg4" << "";
        QTest::newRow("MPEG with a damaged frame") << "damaged" << "";
        QTest::newRow("random bytes .mpg") << "random" << "";
    }
    // A clear reason, or the frames that decode and only the right ones;
    // never a hang.
    void bad_input()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QString file;
        int right_from = 0, right_to = -1;  // frames that must decode right
        if (kind == "text") {
            file = path("text.avi");
            QVERIFY(write_all(file, "RIFF? no, this is a note about a clip\n"));
        } else if (kind == "empty") {
            file = path("empty.mpg");
            QVERIFY(write_all(file, {}));
        } else if (kind == "missing") {
            file = path("missing.avi");
        } else if (kind == "zero") {
            file = path("zero.avi");
            QString log;
            QVERIFY2(zv_test::run_ffmpeg({"-f", "lavfi", "-i", "color=c=gray:s=64x48", "-frames:v", "0", "-c:v",
                                          "mjpeg", file},
                                         {}, &log),
                     qPrintable(log));
        } else if (kind == "fourcc") {
            // The Motion JPEG clip with a FourCC that no decoder knows.
            QByteArray bytes = read_all(path("mjpeg.avi"));
            const int header = bytes.indexOf("movi");
            QVERIFY(header > 0);
            QByteArray head = bytes.left(header);
            QVERIFY(head.count("MJPG") >= 1);
            head.replace("MJPG", "ZVQ0");
            file = path("fourcc.avi");
            QVERIFY(write_all(file, head + bytes.mid(header)));
        } else if (kind.startsWith("truncated")) {
            const QByteArray bytes = read_all(path(kind.endsWith("mjpeg") ? "mjpeg.avi" : "mpeg4.avi"));
            file = path(kind.endsWith("mjpeg") ? "cut-mjpeg.avi" : "cut-mpeg4.avi");
            // Cut after 60 % of the frames' data: the header and some frames stay.
            const int frames_at = bytes.indexOf("movi");
            QVERIFY(frames_at > 0);
            QVERIFY(write_all(file, bytes.left(frames_at + (bytes.size() - frames_at) * 6 / 10)));
            right_to = 9;
        } else if (kind == "damaged") {
            QByteArray bytes = read_all(path("mpeg1.mpg"));
            // Garbage over the middle of the stream, where frame 15 or so lies.
            const int at = bytes.size() / 2;
            for (int i = 0; i < 48; ++i)
                bytes[at + i] = char(0xA5 ^ i);
            file = path("damaged.mpg");
            QVERIFY(write_all(file, bytes));
            right_to = 9;
        } else if (kind == "random") {
            QByteArray bytes(64 * 1024, 0);
            std::mt19937 g(7);
            for (char& c : bytes)
                c = char(g());
            file = path("random.mpg");
            QVERIFY(write_all(file, bytes));
        }
        QElapsedTimer clock;
        clock.start();
        QString error;
        auto source = zv::ClipFrameSource::open(file, &error, small_cache());
        if (!message.isEmpty()) {
            QVERIFY(!source);
            QVERIFY2(error.contains(message, Qt::CaseInsensitive), qPrintable(error));
        } else if (!source) {
            QVERIFY2(!error.isEmpty(), "a reason for a clip that does not play");
            QCOMPARE(right_to, -1);
        } else {
            const int count = source->frame_count();
            QVERIFY(count >= 1);
            int decoded = 0;
            for (int k = 0; k < count; ++k)
                decoded += source->frame(k) != nullptr;
            for (int k = count - 1; k >= 0; --k)
                source->frame(k);
            if (right_to >= 0) {
                QVERIFY2(count > right_to, qPrintable(QString::number(count)));
                QVERIFY2(count <= 31, qPrintable(QString::number(count)));
                QVERIFY(decoded > right_to);
                for (int k = right_from; k <= right_to; ++k) {
                    QString why;
                    QVERIFY2(shows_frame(source->frame(k), k, &why), qPrintable(why));
                }
            }
        }
        QVERIFY2(clock.elapsed() < 30000, "bad input is dealt with in bounded time");
    }

    void oversized_frames_are_refused_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<int>("detail_from");  // the first frame with detail; -1: all flat
        QTest::addColumn<QString>("refusal");  // words of the reason; empty: the frames play
        QTest::newRow("15360 x 15360, six frames") << 15360 << 15360 << "ultrafast" << -1 << "too large to play";
        QTest::newRow("4096 x 4096, 4 KB a frame") << 4096 << 4096 << "veryfast" << -1 << "too large for the data";
        QTest::newRow("4096 x 4096, 50 KB a frame") << 4096 << 4096 << "ultrafast" << -1 << "";
        QTest::newRow("4096 x 4096, flat 4 KB first, then detail") << 4096 << 4096 << "veryfast" << 3 << "";
        QTest::newRow("3840 x 2160, 2 KB a frame") << 3840 << 2160 << "veryfast" << -1 << "";
        QTest::newRow("1920 x 1080") << 1920 << 1080 << "veryfast" << -1 << "";
    }
    // A clip whose frames are too large to hold, or claim a size their data
    // cannot describe, is refused on opening with the reason, before a frame
    // is decoded: in a process whose memory may grow by 1 GiB, as on a small
    // machine. Clips up to 4K UHD play, every frame at its size, and larger
    // ones whose pictures carry data for their size, also when the first
    // picture is flat.
    void oversized_frames_are_refused()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, preset);
        QFETCH(int, detail_from);
        QFETCH(QString, refusal);
        const QString file =
            path(QStringLiteral("flat%1x%2%3%4.avi").arg(width).arg(height).arg(preset).arg(detail_from));
        QString log;
        QVERIFY2(zv_test::make_flat_h264(file, width, height, 6, preset, &log, detail_from), qPrintable(log));
        enum : int { kRefused = 10, kRefusedOtherwise, kOpenedLarge, kPlays = 20, kFrameWrong };
        const int code = zv_test::run_with_address_limit(uint64_t(1) << 30, [&] {
            QString error;
            bool too_large = false;
            auto source = zv::ClipFrameSource::open(file, &error, {}, &too_large);
            std::fprintf(stderr, "%s\n", qPrintable(error));
            if (!source)
                return refusal.isEmpty() || !too_large || !error.contains(refusal) ? int(kRefusedOtherwise)
                                                                                    : int(kRefused);
            if (too_large)
                return int(kOpenedLarge);
            for (int k = 0; k < source->frame_count(); ++k) {
                const zv::BitmapPtr b = source->frame(k);
                if (!b || b->width != width || b->height != height)
                    return int(kFrameWrong);
            }
            return source->frame_count() == 6 ? int(kPlays) : int(kFrameWrong);
        });
        QCOMPARE(code, refusal.isEmpty() ? int(kPlays) : int(kRefused));
    }

    void rows_of_any_width_convert_whole_data()
    {
        QTest::addColumn<QStringList>("codec");
        QTest::addColumn<int>("width");
        QTest::newRow("33 x 17 colour, rows of 99 bytes") << QStringList{"-c:v", "ffv1", "-pix_fmt", "yuv444p"} << 33;
        QTest::newRow("37 x 17 grey") << QStringList{"-c:v", "ffv1", "-pix_fmt", "gray"} << 37;
        QTest::newRow("66 x 17 colour, rows of 198 bytes") << QStringList{"-c:v", "ffv1", "-pix_fmt", "yuv444p"} << 66;
    }
    // Frames are converted straight into bitmaps whose rows have no padding:
    // every pixel of every row, the last one too, is the frame's own.
    void rows_of_any_width_convert_whole()
    {
        QFETCH(QStringList, codec);
        QFETCH(int, width);
        const QString file = path(QStringLiteral("rows%1-%2.avi").arg(width).arg(codec.last()));
        QString log;
        QVERIFY2(zv_test::make_grey_clip(file, codec, 4, width, 17, &log), qPrintable(log));
        auto source = zv::ClipFrameSource::open(file);
        QVERIFY(source);
        for (int k : {3, 0, 2, 1}) {
            const zv::BitmapPtr b = source->frame(k);
            QVERIFY(b);
            QCOMPARE(b->width, width);
            QCOMPARE(b->height, 17);
            QCOMPARE(b->data.size(), size_t(width) * 17 * size_t(b->bytes_per_pixel()));
            for (int y = 0; y < b->height; ++y)
                for (int x = 0; x < b->width; ++x)
                    QVERIFY2(std::abs(b->sample(x, y) - zv_test::clip_grey(k)) <= kGreyTolerance,
                             qPrintable(QStringLiteral("frame %1, pixel %2,%3: %4").arg(k).arg(x).arg(y).arg(b->sample(x, y))));
        }
    }

    // The cache holds no more bytes than it is given: a budget below two
    // frames keeps one, and one below a frame keeps none; every frame is
    // still itself.
    void the_cache_counts_bytes_data()
    {
        QTest::addColumn<int>("budget");
        QTest::addColumn<int>("frames_kept");  // at most
        const int frame = zv_test::kClipWidth * zv_test::kClipHeight * 3;
        QTest::newRow("one and a half frames") << frame * 3 / 2 << 1;
        QTest::newRow("half a frame") << frame / 2 << 0;
        QTest::newRow("ten frames") << frame * 10 << 10;
    }
    void the_cache_counts_bytes()
    {
        QFETCH(int, budget);
        QFETCH(int, frames_kept);
        zv::ClipSourceOptions options;
        options.cache_bytes = size_t(budget);
        auto source = zv::ClipFrameSource::open(path("mpeg4.avi"), nullptr, options);
        QVERIFY(source);
        const size_t frame = size_t(zv_test::kClipWidth) * zv_test::kClipHeight * 3;
        size_t most = 0;
        for (int k : {0, 1, 2, 3, 12, 11, 10, 29, 5, 4, 28}) {
            QString why;
            QVERIFY2(shows_frame(source->frame(k), k, &why), qPrintable(why));
            QVERIFY2(source->cached_bytes() <= size_t(budget), qPrintable(QString::number(source->cached_bytes())));
            most = std::max(most, source->cached_bytes());
        }
        QCOMPARE(most, frame * size_t(frames_kept));
    }

    // The frames read ahead of the play position are counted in bytes: of
    // frames of 40 MB, one after the current one is held, not three; of
    // small frames, three; of frames larger than the budget still one, so
    // that playing goes on.
    void read_ahead_counts_bytes_data()
    {
        QTest::addColumn<qulonglong>("frame_bytes");
        QTest::addColumn<int>("held");
        QTest::newRow("70 MB frames") << qulonglong(70) * 1024 * 1024 << 2;
        QTest::newRow("40 MB frames") << qulonglong(40) * 1024 * 1024 << 2;
        QTest::newRow("20 MB frames") << qulonglong(20) * 1024 * 1024 << 4;
        QTest::newRow("1 KB frames") << qulonglong(1024) << 4;
    }
    void read_ahead_counts_bytes()
    {
        QFETCH(qulonglong, frame_bytes);
        QFETCH(int, held);
        auto alive = std::make_shared<std::atomic<int>>(0);
        zv::FramePrefetcher frames(std::make_unique<LargeFrames>(12, size_t(frame_bytes), alive), nullptr, 3);
        for (int k : {0, 1, 2, 5}) {
            frames.set_window(k, false);
            QVERIFY(frames.wait_for(k, 5000));
            QTRY_VERIFY(frames.has(k + held - 1));
            QTest::qWait(20);
            QCOMPARE(alive->load(), held);
            QVERIFY(!frames.has(k + held));
        }
    }

    void colour_values_outside_ffmpegs_lists_data()
    {
        QTest::addColumn<int>("matrix");
        QTest::newRow("matrix coefficients 62") << 62;
        QTest::newRow("matrix coefficients 255") << 255;
        QTest::newRow("matrix coefficients 1 (BT.709), as written") << 1;
    }
    // An MPEG-2 stream may declare any byte as its matrix coefficients;
    // values FFmpeg has no name for are unknown ones: the frames show as
    // with the default colours (no undefined behaviour on the way, which
    // the sanitizer build of this test checks).
    void colour_values_outside_ffmpegs_lists()
    {
        QFETCH(int, matrix);
        const QString written = path("colour.mpv");
        QString log;
        QVERIFY2(zv_test::make_grey_clip(written,
                                         {"-c:v", "mpeg2video", "-colorspace", "bt709", "-color_primaries", "bt709",
                                          "-color_trc", "bt709", "-f", "mpeg2video"},
                                         3, zv_test::kClipWidth, zv_test::kClipHeight, &log),
                 qPrintable(log));
        QByteArray bytes = read_all(written);
        const int at = matrix_coefficients_at(bytes);
        QVERIFY2(at > 0, "the stream carries a colour description");
        QCOMPARE(int(uint8_t(bytes[at])), 1);
        bytes[at] = char(matrix);
        const QString file = path(QStringLiteral("colour%1.mpv").arg(matrix));
        QVERIFY(write_all(file, bytes));
        QString error;
        auto source = zv::ClipFrameSource::open(file, &error);
        QVERIFY2(source, qPrintable(error));
        QCOMPARE(source->frame_count(), 3);
        for (int k : {0, 1, 2, 0}) {
            QString why;
            QVERIFY2(shows_frame(source->frame(k), k, &why), qPrintable(why));
        }
    }

    void picture_pages_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("multi-page TIFF") << "pages.tif";
        QTest::newRow("animated GIF") << "pages.gif";
    }
    // Pages play in order and are read when asked for, forward and back, at
    // the pictures' nominal rate.
    void picture_pages()
    {
        QFETCH(QString, file);
        const QString p = path(file);
        if (file.endsWith(".tif")) {
            QVERIFY(zv_test::write_grey_tiff(p, 6));
        } else {
            QString log;
            QVERIFY2(zv_test::run_ffmpeg({"-f", "rawvideo", "-pix_fmt", "gray", "-s", "16x12", "-framerate", "10",
                                          "-i", "-", p},
                                         zv_test::grey_frames(6, 16, 12), &log),
                     qPrintable(log));
        }
        QString error;
        auto source = zv::open_frame_source(p, &error);
        QVERIFY2(source, qPrintable(error));
        QCOMPARE(source->frame_count(), 6);
        QCOMPARE(source->frame_rate(), zv::kPictureFrameRate);
        for (int k : {0, 1, 2, 3, 4, 5, 3, 0, 5, 2, 1}) {
            const zv::BitmapPtr b = source->frame(k);
            QVERIFY(b);
            QCOMPARE(b->width, 16);
            // GIF's palette of greys is close, not exact.
            QVERIFY2(std::abs(middle_grey(*b) - zv_test::clip_grey(k)) <= 2,
                     qPrintable(QStringLiteral("page %1: grey %2").arg(k).arg(middle_grey(*b))));
        }
        QVERIFY(!source->frame(6));
    }

    // A page that does not decode gives no frame, asked for again and again
    // in any order, and is never read twice; the pages before it play, read
    // again and again. The pages are those the file lists, known before any
    // is decoded.
    void picture_with_a_broken_page()
    {
        const QString p = path("broken.tif");
        QVERIFY(zv_test::write_grey_tiff(p, 3, 16, 12, 2));
        QString error;
        auto source = zv::open_frame_source(p, &error);
        QVERIFY2(source, qPrintable(error));
        for (int k : {0, 1, 2, 1, 2, 0, 3, 1, 0}) {
            const zv::BitmapPtr b = source->frame(k);
            if (k >= 2) {
                QVERIFY(!b);
                continue;
            }
            QVERIFY2(b, qPrintable(QStringLiteral("page %1").arg(k)));
            QCOMPARE(zv_test::middle_grey(*b), zv_test::clip_grey(k));
        }
        QCOMPARE(source->frame_count(), 3);
        // The picture loader reads the pages up to it.
        zv::BitmapList pages;
        QCOMPARE(zv::load_picture_file(p, 0, -1, pages), zv::kSuccess);
        QCOMPARE(int(pages.size()), 2);
    }

    // Clips are chosen by their names; a clip's name on a picture is no picture.
    void open_frame_source_chooses_clips_by_name()
    {
        QString error;
        auto clip = zv::open_frame_source(path("mpeg1.mpv"), &error);
        QVERIFY2(dynamic_cast<zv::ClipFrameSource*>(clip.get()), qPrintable(error));
        QVERIFY(zv_test::write_grey_tiff(path("named.avi"), 2));
        QVERIFY(!zv::open_frame_source(path("named.avi"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(zv::is_clip_file_name("/a/B.MPEG"));
        QVERIFY(zv::is_clip_file_name("c.Mpv"));
        QVERIFY(!zv::is_clip_file_name("c.mp4"));
        QVERIFY(!zv::is_clip_file_name("avi"));
    }

    // The prefetcher decodes on a thread of its own, the frame the position
    // stands on and the few after it, and keeps only those.
    void prefetcher_decodes_ahead_on_its_own_thread()
    {
        auto state = std::make_shared<zv_test::FakeFrames>();
        std::vector<int> ready;
        std::mutex ready_mutex;
        zv::FramePrefetcher frames(std::make_unique<zv_test::FakeFrameSource>(10, state),
                                   [&](int k) {
                                       std::lock_guard lock(ready_mutex);
                                       ready.push_back(k);
                                   },
                                   3);
        // Nothing is decoded before the first window.
        QTest::qWait(20);
        QCOMPARE(state->decodes.load(), 0);
        frames.set_window(8, true);
        QTRY_COMPARE(state->decodes.load(), 4);
        QTRY_VERIFY(frames.has(1));
        for (int k : {8, 9, 0, 1}) {
            zv::BitmapPtr b;
            QVERIFY(frames.has(k, &b));
            QCOMPARE(int(b->data[0]), k);
        }
        QVERIFY(!frames.has(2));
        QVERIFY(!state->decoded_on(std::this_thread::get_id()));
        {
            std::lock_guard lock(ready_mutex);
            QCOMPARE(ready, (std::vector<int>{8, 9, 0, 1}));
        }
        // Without wrapping the window ends at the last frame.
        frames.set_window(8, false);
        QTRY_COMPARE(state->alive.load(), 2);
        QVERIFY(!frames.has(0));
        // Moving along lets go of the frames behind: memory stays flat.
        for (int k = 0; k < 10; ++k) {
            frames.set_window(k, false);
            QVERIFY(frames.wait_for(k, 5000));
            QVERIFY(state->alive.load() <= 4);
        }
        QCOMPARE(frames.frame_count(), 10);
    }

    // A frame still decoding is waited for no longer than asked; the
    // prefetcher ends while a decode is held, once it is let go.
    void prefetcher_waits_at_most_its_timeout()
    {
        auto state = std::make_shared<zv_test::FakeFrames>();
        state->close_gate();
        auto frames = std::make_unique<zv::FramePrefetcher>(std::make_unique<zv_test::FakeFrameSource>(5, state),
                                                            nullptr, 1);
        frames->set_window(2, false);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!frames->wait_for(2, 50));
        QVERIFY(clock.elapsed() >= 40);
        QVERIFY(clock.elapsed() < 5000);
        // Not in the window: no wait at all.
        clock.restart();
        QVERIFY(!frames->wait_for(0, 5000));
        QVERIFY(clock.elapsed() < 1000);
        std::thread release([state] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            state->open_gate();
        });
        frames.reset();
        release.join();
        QCOMPARE(state->alive.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestClipSources)
#include "tst_clip_sources.moc"
