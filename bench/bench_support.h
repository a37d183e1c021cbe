#pragma once
// What the hand-run benchmarks share: the median of the runs, timing a piece
// of work, resident memory, the ffmpeg tool, a CT slice to show, a private
// home for settings, data and temporary files, and a main window ready for work.
#include "app/tform1.h"
#include "platform/dialog_seam.h"
#include "platform/dicom_dataset.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QLayout>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace bench {

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median in milliseconds of timing work runs times.
template <typename F>
double median_ms(int runs, F&& work)
{
    std::vector<double> t;
    t.reserve(size_t(runs));
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        t.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(std::move(t));
}

// The resident memory of this process in KiB; -1 when it cannot be read.
inline long resident_kib()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Runs the ffmpeg tool quietly; on failure says why on stderr. With ms, the
// time it took, its own start-up included.
inline bool ffmpeg(const QStringList& args, double* ms = nullptr)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-v", "error", "-y"} + args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg %s failed: %s\n", qPrintable(args.join(' ')),
                     qPrintable(QString::fromLocal8Bit(p.readAllStandardError())));
        return false;
    }
    if (ms)
        *ms = double(t.nsecsElapsed()) / 1e6;
    return true;
}

// A signed 16-bit 512 x 512 CT slice: a round body of soft tissue in air;
// seed shifts the samples so that slices differ.
inline zv::BitmapPtr ct_slice(int seed = 0)
{
    auto b = std::make_shared<zv::Bitmap>();
    b->format = zv::Bitmap::Format::Gray16;
    b->width = b->height = 512;
    b->bits_stored = 16;
    b->is_signed = true;
    b->data.resize(512 * 512 * 2);
    auto* px = reinterpret_cast<int16_t*>(b->data.data());
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            const int dx = x - 256, dy = y - 256;
            px[y * 512 + x] = int16_t(dx * dx + dy * dy < 200 * 200 ? 1000 + (x * 7 + y * 3 + seed) % 400
                                                                      : (x + y + seed) % 50);
        }
    return b;
}

// Settings, data and temporary files of the run go to a fresh folder.
class Home {
public:
    Home()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path() + "/c"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.path() + "/d"));
        qputenv("TMPDIR", QFile::encodeName(dir_.path()));
    }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// The main window created as the program creates it, every dialog answered,
// 1280 x 1000. Shown, or only laid out: then what a benchmark times is the
// work up to pictures that are ready to paint, not the painting itself.
inline void prepare_form(TForm1& form, bool shown)
{
    zv::register_codecs();
    zv::DialogSeam::set_modal_hook([](QDialog&) { return 1; });
    Form1 = &form;
    form.FormCreate(&form);
    form.resize(1280, 1000);
    if (shown) {
        form.show();
        QCoreApplication::processEvents();
    } else {
        form.centralWidget()->layout()->activate();
        form.Panel_imagesResize(form.Panel_images);
    }
}

}  // namespace bench
