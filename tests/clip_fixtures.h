#pragma once
// Clips and multi-page pictures the tests make themselves: frame k is flat
// grey at kClipStep * k, so a frame shown tells which one it is. Clips are
// written by the ffmpeg tool from raw grey frames on its input.
#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QHash>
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

// The directory of a TIFF page of width x height, 8-bit grey, uncompressed,
// in one strip of the file at `strip`; `next` is the next page's directory
// (0 for none).
constexpr quint16 kTiffEntries = 9;
constexpr quint32 kTiffDirectoryBytes = 2 + kTiffEntries * 12 + 4;
inline void write_grey_tiff_directory(QDataStream& s, int width, int height, quint32 strip, quint32 next)
{
    s << kTiffEntries;
    auto entry = [&](quint16 tag, quint16 type, quint32 value) {
        s << tag << type << quint32(1);
        if (type == 3)
            s << quint16(value) << quint16(0);
        else
            s << value;
    };
    entry(256, 4, quint32(width));                    // ImageWidth
    entry(257, 4, quint32(height));                   // ImageLength
    entry(258, 3, 8);                                 // BitsPerSample
    entry(259, 3, 1);                                 // Compression: none
    entry(262, 3, 1);                                 // Photometric: black is zero
    entry(273, 4, strip);                             // StripOffsets
    entry(277, 3, 1);                                 // SamplesPerPixel
    entry(278, 4, quint32(height));                   // RowsPerStrip
    entry(279, 4, quint32(width) * quint32(height));  // StripByteCounts
    s << next;
}

// The start of a little-endian TIFF: its byte order and its magic number; the
// first directory's offset comes next.
inline void start_tiff(QDataStream& s)
{
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeRawData("II", 2);
    s << quint16(42);
}

// A multi-page TIFF of 8-bit grey pages, uncompressed: page k at clip_grey(k).
// Page broken_page, when given, has its strip placed beyond the end of the file.
inline bool write_grey_tiff(const QString& path, int pages, int width = 16, int height = 12, int broken_page = -1)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QDataStream s(&f);
    start_tiff(s);
    const quint32 page_bytes = quint32(width * height);
    // Each page: its pixels, then its directory (at an even offset).
    if (page_bytes % 2)
        return false;
    quint32 at = 8;
    s << quint32(at + page_bytes);
    for (int k = 0; k < pages; ++k) {
        const quint32 pixels = at;
        const quint32 ifd = pixels + page_bytes;
        s.writeRawData(QByteArray(int(page_bytes), char(clip_grey(k))).constData(), int(page_bytes));
        const quint32 next = k + 1 < pages ? ifd + kTiffDirectoryBytes + page_bytes : 0;
        write_grey_tiff_directory(s, width, height, k == broken_page ? 0x100000u : pixels, next);
        at = ifd + kTiffDirectoryBytes;
    }
    return s.status() == QDataStream::Ok;
}

// A TIFF of many pages of width x height, 8-bit grey, uncompressed, each page
// a directory of its own: page k is flat at many_page_grey(k, greys), its
// strip one of `greys` strips that the pages share, so the file stays small
// whatever its pages.
inline int many_page_grey(int k, int greys)
{
    return greys > 1 ? (k % greys) * 255 / (greys - 1) : 128;
}
inline bool write_tiff_of_many_pages(const QString& path, int pages, int width, int height, int greys)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QDataStream s(&f);
    start_tiff(s);
    const quint32 strip_bytes = quint32(width) * quint32(height);
    const quint32 padded = strip_bytes + (strip_bytes % 2);  // directories start at even offsets
    const quint32 first_ifd = 8 + quint32(greys) * padded;
    s << first_ifd;
    for (int g = 0; g < greys; ++g)
        s.writeRawData(QByteArray(int(padded), char(many_page_grey(g, greys))).constData(), int(padded));
    for (int k = 0; k < pages; ++k) {
        const quint32 at = first_ifd + quint32(k) * kTiffDirectoryBytes;
        write_grey_tiff_directory(s, width, height, 8 + quint32(k % greys) * padded,
                                  k + 1 < pages ? at + kTiffDirectoryBytes : 0u);
    }
    return s.status() == QDataStream::Ok && f.flush();
}

// GIF's LZW coding of 8-bit indexes into colour codes of min_bits, codes
// packed from the lowest bit; the table starts again when full.
inline QByteArray gif_lzw(const QByteArray& indexes, int min_bits)
{
    QByteArray out;
    quint32 acc = 0;
    int bits = 0;
    const int clear = 1 << min_bits, end = clear + 1;
    int width = min_bits + 1, next = end + 1;
    QHash<quint32, int> table;
    const auto put = [&](int code) {
        acc |= quint32(code) << bits;
        for (bits += width; bits >= 8; bits -= 8, acc >>= 8)
            out.append(char(acc & 0xff));
    };
    put(clear);
    int prefix = uchar(indexes[0]);
    for (qsizetype i = 1; i < indexes.size(); ++i) {
        const int c = uchar(indexes[i]);
        const quint32 key = quint32(prefix) << 8 | quint32(c);
        if (const auto it = table.constFind(key); it != table.constEnd()) {
            prefix = *it;
            continue;
        }
        put(prefix);
        if (next < 4096) {
            if (next == (1 << width))
                ++width;
            table.insert(key, next++);
        } else {
            put(clear);
            table.clear();
            width = min_bits + 1;
            next = end + 1;
        }
        prefix = c;
    }
    put(prefix);
    put(end);
    if (bits > 0)
        out.append(char(acc & 0xff));
    return out;
}

// An animated GIF of `frames` frames of width x height, each covering the
// whole picture: frame k flat at gif_frame_grey(k). Flat frames compress to
// a few kilobytes, so thousands of large frames make a small file. Unless
// key_frames is set, each frame is to be taken back after it is shown, so
// that none shows the same whatever came before it and a reader reaches
// frame k only through the frames before it.
inline int gif_frame_grey(int k)
{
    static constexpr int kGreys[] = {0, 80, 160, 255};
    return kGreys[k % 4];
}
inline bool write_flat_gif(const QString& path, int frames, int width, int height, bool key_frames = true)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const auto u16 = [](QByteArray& b, int v) {
        b.append(char(v & 0xff));
        b.append(char((v >> 8) & 0xff));
    };
    QByteArray head("GIF89a");
    u16(head, width);
    u16(head, height);
    head.append(char(0xF1));  // a colour table of 4 entries
    head.append(2, '\0');     // background, aspect
    for (int g = 0; g < 4; ++g)
        head.append(3, char(gif_frame_grey(g)));
    f.write(head);
    QByteArray frame[4];
    for (int k = 0; k < frames; ++k) {
        QByteArray& body = frame[k % 4];
        if (body.isEmpty()) {
            body.append("\x21\xF9\x04", 3);  // control: no transparency, and
            body.append(key_frames ? '\x00' : '\x0C');  // nothing to take back, or the frame
            u16(body, 10);                            // 1/10 s
            body.append(2, '\0');
            body.append(char(0x2C));
            u16(body, 0);
            u16(body, 0);
            u16(body, width);
            u16(body, height);
            body.append('\0');
            body.append(char(2));  // code size
            const QByteArray data = gif_lzw(QByteArray(qsizetype(width) * height, char(k % 4)), 2);
            for (qsizetype at = 0; at < data.size(); at += 255) {
                const int n = int(std::min<qsizetype>(255, data.size() - at));
                body.append(char(n));
                body.append(data.mid(at, n));
            }
            body.append('\0');
        }
        if (f.write(body) != body.size())
            return false;
    }
    return f.write(";") == 1 && f.flush();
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
