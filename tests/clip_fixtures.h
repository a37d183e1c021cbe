#pragma once
// Clips and multi-page pictures the tests make themselves: frame k is flat
// grey at kClipStep * k, so a frame shown tells which one it is. Clips are
// written by the ffmpeg tool from raw grey frames on its input.
#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace zv_test {

constexpr int kClipStep = 8;
constexpr int kClipWidth = 64;
constexpr int kClipHeight = 48;

inline int clip_grey(int k)
{
    return std::min(255, kClipStep * k);
}

inline QByteArray grey_frames(int frames, int width = kClipWidth, int height = kClipHeight)
{
    QByteArray raw;
    raw.reserve(frames * width * height);
    for (int k = 0; k < frames; ++k)
        raw.append(QByteArray(width * height, char(clip_grey(k))));
    return raw;
}

// Runs the ffmpeg tool on `input` (raw frames in input_format, or nothing);
// true when it wrote `out`. Encoder choices go in `args`; scene cuts never
// force a key frame, so every encoder keeps the picture kinds it is given.
// A run longer than timeout_ms counts as failed.
inline bool run_ffmpeg(const QStringList& args, const QByteArray& input, QString* log = nullptr,
                       int timeout_ms = 120000)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-v", "error", "-y"} + args);
    if (!p.waitForStarted(10000)) {
        if (log)
            *log = QStringLiteral("the ffmpeg tool does not start (scripts/install-deps.sh installs it)");
        return false;
    }
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    const bool done = p.waitForFinished(timeout_ms);
    if (log)
        *log = QString::fromLocal8Bit(p.readAllStandardError());
    return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A clip of `frames` grey frames: frame k at clip_grey(k), `rate` frames a
// second (a number or a fraction such as "30000/1001").
inline bool make_grey_clip(const QString& out, const QStringList& codec_args, int frames = 30,
                           int width = kClipWidth, int height = kClipHeight, QString* log = nullptr,
                           const QString& rate = QStringLiteral("25"))
{
    const QStringList input{"-f",          "rawvideo", "-pix_fmt", "gray",
                            "-s",          QStringLiteral("%1x%2").arg(width).arg(height),
                            "-framerate",  rate,       "-i",       "-"};
    return run_ffmpeg(input + codec_args + QStringList{"-sc_threshold", "1000000000", out}, grey_frames(frames, width, height),
                      log) &&
           QFile::exists(out);
}

// A clip of flat grey frames of any size, as x264 writes them: a picture of
// any size compresses to almost nothing (six frames of 15360 x 15360 to
// 82 KB with the preset "veryfast", to 700 KB with "ultrafast", which takes
// less memory and time to write them). From frame detail_from on, when it is
// given, the frames are noise, from a key frame there: a clip that opens on
// a flat picture and goes on with real ones.
inline bool make_flat_h264(const QString& out, int width, int height, int frames, const QString& preset, QString* log,
                           int detail_from = -1)
{
    QString source = QStringLiteral("color=c=gray:s=%1x%2:r=25,format=yuv420p").arg(width).arg(height);
    QStringList keys;
    if (detail_from >= 0) {
        source += QStringLiteral(",noise=alls=40:allf=t:enable='gte(n\\,%1)'").arg(detail_from);
        keys = {"-g", QString::number(detail_from), "-keyint_min", QString::number(detail_from)};
    }
    return run_ffmpeg(QStringList{"-f", "lavfi", "-i", source, "-frames:v", QString::number(frames), "-c:v", "libx264",
                                  "-preset", preset, "-tune", "zerolatency", "-threads", "1"} +
                          keys + QStringList{out},
                      {}, log);
}

// A multi-page TIFF of 8-bit grey pages, uncompressed: page k at clip_grey(k).
// Page broken_page, when given, has its strip placed beyond the end of the file.
inline bool write_grey_tiff(const QString& path, int pages, int width = 16, int height = 12, int broken_page = -1)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QDataStream s(&f);
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeRawData("II", 2);
    s << quint16(42);
    const quint32 page_bytes = quint32(width * height);
    constexpr quint16 kEntries = 9;
    const quint32 ifd_bytes = 2 + kEntries * 12 + 4;
    // Each page: its pixels, then its directory (at an even offset).
    if (page_bytes % 2)
        return false;
    quint32 at = 8;
    s << quint32(at + page_bytes);
    for (int k = 0; k < pages; ++k) {
        const quint32 pixels = at;
        const quint32 ifd = pixels + page_bytes;
        s.writeRawData(QByteArray(int(page_bytes), char(clip_grey(k))).constData(), int(page_bytes));
        const quint32 next = k + 1 < pages ? ifd + ifd_bytes + page_bytes : 0;
        s << kEntries;
        auto entry = [&](quint16 tag, quint16 type, quint32 value) {
            s << tag << type << quint32(1);
            if (type == 3)
                s << quint16(value) << quint16(0);
            else
                s << value;
        };
        entry(256, 4, quint32(width));   // ImageWidth
        entry(257, 4, quint32(height));  // ImageLength
        entry(258, 3, 8);                // BitsPerSample
        entry(259, 3, 1);                // Compression: none
        entry(262, 3, 1);                // Photometric: black is zero
        entry(273, 4, k == broken_page ? 0x100000u : pixels);  // StripOffsets
        entry(277, 3, 1);                // SamplesPerPixel
        entry(278, 4, quint32(height));  // RowsPerStrip
        entry(279, 4, page_bytes);       // StripByteCounts
        s << next;
        at = ifd + ifd_bytes;
    }
    return s.status() == QDataStream::Ok;
}

// Mean grey of the middle of a frame (the mean of R, G and B for colour).
inline int middle_grey(const zv::Bitmap& b)
{
    long long sum = 0;
    int n = 0;
    for (int y = b.height / 4; y < 3 * b.height / 4; ++y)
        for (int x = b.width / 4; x < 3 * b.width / 4; ++x, ++n)
            sum += b.sample(x, y);
    return n ? int((sum + n / 2) / n) : -1;
}

}  // namespace zv_test
