// Image control against DCMTK's grey rendering, on a 4096 x 4096 16-bit picture:
//  - a window/level change until the picture is ready to paint, through the
//    control's level table steps (the viewer's window/level sequence), against
//    DicomImage::setWindow(c, w) + getOutputData(8) on the same pixels;
//  - the memory the control holds for the picture against its raw size;
//  - painting the picture fitted into a 1024 x 1024 control;
//  - a 512 x 512 16-bit picture from bitmap to ready to paint.
// Every time is the median of several runs.
//
//   build/bench/bench_image_control [runs]
#include "bench/bench_support.h"
#include "viewer/window_stage.h"
#include "widgets/image_control.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int kSide = 4096;

double time_ms(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// A picture that uses the whole 16-bit range: two gradients and some texture.
std::vector<uint16_t> make_pixels(int side)
{
    std::vector<uint16_t> px(size_t(side) * size_t(side));
    uint32_t seed = 12345;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const uint32_t v = uint32_t(x) * 65535u / uint32_t(side - 1) / 2 + uint32_t(y) * 65535u / uint32_t(side - 1) / 2;
            px[size_t(y) * size_t(side) + size_t(x)] = uint16_t(std::min<uint32_t>(65535u, v + (seed >> 28)));
        }
    return px;
}

zv::BitmapPtr make_bitmap(const std::vector<uint16_t>& px, int side)
{
    auto b = std::make_shared<zv::Bitmap>();
    b->format = zv::Bitmap::Format::Gray16;
    b->width = side;
    b->height = side;
    b->bits_stored = 16;
    b->data.resize(px.size() * 2);
    std::memcpy(b->data.data(), px.data(), b->data.size());
    return b;
}

// The viewer's window/level step on an unsigned picture (slope 1, intercept
// 0), through the window stage every viewport, inset and export uses.
void window_level(zv::ImageControl& c, double centre, double width)
{
    const bool was = c.AutoRepaint();
    c.SetAutoRepaint(false);
    zv::apply_document_window(c.document(), int32_t(std::lround(width)), int32_t(std::lround(centre)), 0.0, 1.0,
                              0x000000, 0xFFFFFF);
    c.SetAutoRepaint(was);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = std::max(9, argc > 1 ? std::atoi(argv[1]) : 11);

    const std::vector<uint16_t> px = make_pixels(kSide);
    const size_t raw_bytes = px.size() * 2;

    // --- DCMTK: a DicomImage built from a data set in memory.
    DcmDataset ds;
    ds.putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    ds.putAndInsertUint16(DCM_SamplesPerPixel, 1);
    ds.putAndInsertUint16(DCM_Rows, kSide);
    ds.putAndInsertUint16(DCM_Columns, kSide);
    ds.putAndInsertUint16(DCM_BitsAllocated, 16);
    ds.putAndInsertUint16(DCM_BitsStored, 16);
    ds.putAndInsertUint16(DCM_HighBit, 15);
    ds.putAndInsertUint16(DCM_PixelRepresentation, 0);
    ds.putAndInsertUint16Array(DCM_PixelData, px.data(), static_cast<unsigned long>(px.size()));
    DicomImage dcm(&ds, EXS_LittleEndianExplicit);
    if (dcm.getStatus() != EIS_Normal) {
        std::fprintf(stderr, "DCMTK could not build the image: %s\n", DicomImage::getString(dcm.getStatus()));
        return 1;
    }
    auto windows = [](int i) { return std::pair<double, double>{30000.0 + 97.0 * i, 20000.0 + 53.0 * i}; };
    dcm.setWindow(32768, 65536);
    dcm.getOutputData(8);  // warm-up
    std::vector<double> dcm_ms;
    for (int i = 0; i < runs; ++i) {
        const auto [c, w] = windows(i);
        dcm_ms.push_back(time_ms([&] {
            dcm.setWindow(c, w);
            if (!dcm.getOutputData(8))
                std::abort();
        }));
    }

    // --- The control.
    zv::ImageControl ctl;
    ctl.resize(1024, 1024);
    ctl.SetBitmap(make_bitmap(px, kSide));
    ctl.SetPaintSizeMode(zv::smFit);
    ctl.SetPaintScaling(zv::psResample);
    window_level(ctl, 32768, 65536);
    ctl.display_image();  // warm-up: the picture's range is read once here
    std::vector<double> ctl_ms;
    for (int i = 0; i < runs; ++i) {
        const auto [c, w] = windows(i);
        ctl_ms.push_back(time_ms([&] {
            window_level(ctl, c, w);
            if (ctl.display_image().isNull())
                std::abort();
        }));
    }

    const size_t bitmap_bytes = ctl.Bitmap()->data.capacity();
    const size_t display_bytes = size_t(ctl.display_image().sizeInBytes());

    // Paint: the whole control (picture fitted, smoothed) into an image.
    QImage target(ctl.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> paint_ms;
    for (int i = 0; i < runs; ++i) {
        paint_ms.push_back(time_ms([&] {
            ctl.RepaintAll();
            ctl.render(&target);
        }));
    }
    const size_t held = ctl.held_bytes();

    // --- 512 x 512: a new 16-bit bitmap until its display image is ready.
    const std::vector<uint16_t> small = make_pixels(512);
    zv::ImageControl ctl2;
    ctl2.resize(512, 512);
    std::vector<double> load_ms;
    for (int i = 0; i < runs + 1; ++i) {
        const double t = time_ms([&] {
            ctl2.SetBitmap(make_bitmap(small, 512));
            ctl2.SetPaintSizeMode(zv::smFit);
            window_level(ctl2, 2000 + i, 4000);
            if (ctl2.display_image().isNull())
                std::abort();
        });
        if (i > 0)  // the first run warms the allocator
            load_ms.push_back(t);
    }

    const double d = bench::median(dcm_ms), c = bench::median(ctl_ms);
    std::printf("picture: %d x %d, 16 bits stored, unsigned; %d runs each (median)\n", kSide, kSide, runs);
    std::printf("window/level change, ready to paint:\n");
    std::printf("  DCMTK setWindow + getOutputData(8): %8.2f ms\n", d);
    std::printf("  image control:                      %8.2f ms   ratio %.3f (target <= 0.5) %s\n", c, c / d,
                c <= 0.5 * d ? "OK" : "OVER");
    std::printf("memory for the picture:\n");
    std::printf("  raw pixels:                         %8.1f MiB\n", raw_bytes / 1048576.0);
    std::printf("  native bitmap + display image:      %8.1f MiB   ratio %.2f (target <= 3) %s\n",
                (bitmap_bytes + display_bytes) / 1048576.0, double(bitmap_bytes + display_bytes) / raw_bytes,
                bitmap_bytes + display_bytes <= 3 * raw_bytes ? "OK" : "OVER");
    std::printf("  everything the control holds:       %8.1f MiB   ratio %.2f (tables and screen copy included)\n",
                held / 1048576.0, double(held) / raw_bytes);
    std::printf("paint, %d x %d fitted into 1024 x 1024, smoothed: %8.2f ms\n", kSide, kSide, bench::median(paint_ms));
    std::printf("512 x 512 16-bit, bitmap to ready to paint:       %8.2f ms\n", bench::median(load_ms));
    return 0;
}
