#pragma once
// What the hand-run benchmarks share: the median of the runs, timing a piece
// of work, resident memory, the ffmpeg tool, a CT slice to show, a private
// home for settings, data and temporary files, a main window ready for work
// and drawing objects of many kinds to paint; a tally of the frames a cine
// showed and dropped, and a count of a widget's paints.
#include "app/global.h"
#include "app/tform1.h"
#include "dicom/dicom_dataset.h"
#include "tests/clip_fixtures.h"
#include "viewer/operation_codes.h"
#include "widgets/dialog_seam.h"
#include "widgets/image_control.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QLayout>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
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

// The value nine runs in ten stay under: how often a step is slow.
inline double ninetieth(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * 9 / 10)];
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
// time it took, its own start-up included. Long encodes get ten minutes.
inline bool ffmpeg(const QStringList& args, double* ms = nullptr)
{
    QElapsedTimer t;
    t.start();
    QString log;
    if (!zv_test::run_ffmpeg(args, {}, &log, 600000)) {
        std::fprintf(stderr, "ffmpeg %s failed: %s\n", qPrintable(args.join(' ')), qPrintable(log));
        return false;
    }
    if (ms)
        *ms = double(t.nsecsElapsed()) / 1e6;
    return true;
}

// Frames a cine showed, and those it skipped: a frame number passed over
// between two frames shown counts as dropped, across the wrap from the last
// frame to the first too.
struct CineTally {
    long long shown = 0, dropped = 0;
    int last = -1;
    // Frame k of count was shown.
    void seen(int k, int count)
    {
        if (last >= 0) {
            const int step = (k - last + count) % count;
            dropped += step > 1 ? step - 1 : 0;
        }
        last = k;
        ++shown;
    }
};

// Counts the paint events of the widgets it is installed on as an event filter.
class PaintCounter : public QObject {
public:
    long long paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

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

// Viewport n shows ct_slice(n) as a signed 16-bit CT picture (rescale
// intercept -1024, slope 1) at window 400 and level 40, not yet repainted.
inline void put_ct_slice(TForm1& form, int n)
{
    zv::ImageControl* im = form.viewport_image(n);
    im->SetBitmap(ct_slice(n));
    const size_t i = size_t(n);
    dicom_var& dv = form.image_forms.dicom[i];
    dv.bits_stored = 16;
    dv.signed_pixels = 1;
    dv.rescale_intercept = -1024.0;
    dv.rescale_slope = 1.0;
    form.image_forms.rescale_intercept[i] = -1024.0;
    form.image_forms.rescale_slope[i] = 1.0;
    form.Apply_Window_Level(im, 400, 40, -1024.0, 1.0, true, false);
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

// count drawing objects spread over area, laid out as on a 512 x 512 picture
// and scaled to the area: distances, area and CT-number measurements and
// angles with their value texts, lines, shapes, arrows and text annotations
// of three lines. The angles have their third point placed; every fourth
// object has a back colour, every fifth is selected.
inline QVector<TDrawing_Objects> mixed_objects(int count, QRect area)
{
    namespace tool = zv::tool;
    const int32_t kinds[] = {tool::kDistance, tool::kRectangleMeasure, tool::kEllipseMeasure, tool::kAngle,
                             tool::kRegionCtNumber, tool::kLine, tool::kRectangle, tool::kEllipse,
                             tool::kArrow, tool::kText};
    const auto at_x = [&](int x) { return area.left() + x * area.width() / 512; };
    const auto at_y = [&](int y) { return area.top() + y * area.height() / 512; };
    QVector<TDrawing_Objects> list;
    for (int i = 0; i < count; ++i) {
        const int x1 = 20 + (i * 37) % 400, y1 = 20 + (i * 53) % 400;
        const int x2 = x1 + 40 + (i % 5) * 10, y2 = y1 + 30 + (i % 3) * 10;
        TDrawing_Objects o;
        o.kind = kinds[i % 10];
        o.x1 = at_x(x1);
        o.y1 = at_y(y1);
        o.x2 = at_x(x2);
        o.y2 = at_y(y2);
        o.text_x = at_x(x2 + 4);
        o.text_y = at_y(y2 + 4);
        o.font_color = 0x00FFFF;
        o.back_color = i % 4 == 0 ? 0x202020 : -1;
        o.selected = i % 5 == 0 ? 1 : 0;
        switch (o.kind) {
        case tool::kDistance:
            o.text = QStringLiteral("38.27 mm");
            break;
        case tool::kRectangleMeasure:
        case tool::kEllipseMeasure:
            o.text = QStringLiteral("A: 1234.5 mm2");
            o.suffix = QStringLiteral(", L: 140.2 mm");
            break;
        case tool::kAngle:
            o.x3 = o.x1;
            o.y3 = at_y(y2 + 30);
            o.text = QStringLiteral("47.3");
            o.suffix = QStringLiteral("\u00B0");
            break;
        case tool::kRegionCtNumber:
            o.text = QStringLiteral("-12");
            o.suffix = QStringLiteral(" HU");
            break;
        case tool::kText:
            o.text_x = o.x1;
            o.text_y = o.y1;
            o.lines = QStringList{QStringLiteral("Lesion 12 mm"), QStringLiteral("compare prior"),
                                  QStringLiteral("see series 4")};
            o.text = o.lines->join(QLatin1Char('\n')) + QLatin1Char('\n');
            break;
        default:
            break;
        }
        list << o;
    }
    return list;
}

}  // namespace bench
