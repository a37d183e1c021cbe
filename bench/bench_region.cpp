// What a region inset adds to a viewport's paint: a 512 x 512 viewport
// showing a 512 x 512 16-bit CT slice, painted with no inset and with one,
// the inset painted as the main window paints it (its own picture through
// the viewport's view transform, after everything else):
//  - at 100 %, an inset of 128 x 128 pixels with its own window;
//  - at 200 % with smoothing, an inset of 128 x 128 pixels (256 x 256 on screen);
//  - at 100 %, an inset over the whole viewport;
//  - one step of a right drag on the 128 x 128 inset: its new window and the
//    repaint that shows it.
// Prints the median of the runs of each and what the inset adds.
//
//   build/bench/bench_region [runs]
#include "app/global.h"
#include "app/tform1.h"
#include "bench/bench_support.h"
#include "viewer/region_inset.h"
#include "widgets/image_control.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    bench::Home home;
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;

    TForm1 form;
    bench::prepare_form(form, true);

    zv::ImageControl viewport;
    viewport.SetTag(0);
    viewport.resize(512, 512);
    viewport.SetBitmap(bench::ct_slice());
    form.Apply_Window_Level(&viewport, 400, 40, -1024.0, 1.0, false, false);
    zv::RegionInset& inset = form.image_forms.region[0];
    QObject::connect(&viewport, &zv::ImageControl::OnPaint, &form,
                     [&](QPainter* canvas) { form.paint_region_inset(&viewport, canvas); });
    viewport.show();
    QCoreApplication::processEvents();

    auto make_inset = [&](const QRect& crop) {
        inset.make(viewport.PaintZoomFactor(), 400, 40, 0, 0);
        inset.take_pixels(viewport.document(), crop);
        inset.ww = 350;
        inset.wl = 60;
        inset.apply_window(-1024.0, 1.0, 0, 0xFFFFFF);
        inset.show();
    };
    auto paint = [&] { viewport.RepaintAll(); };
    auto warm = [&] {
        for (int i = 0; i < 20; ++i)
            paint();
    };

    // 100 %
    viewport.SetPaintScaling(zv::psNormal);
    warm();
    inset.free();
    const double bare100 = bench::median_ms(runs, paint);
    make_inset(QRect(192, 192, 128, 128));
    warm();
    const double inset100 = bench::median_ms(runs, paint);
    make_inset(QRect(0, 0, 512, 512));
    warm();
    const double whole100 = bench::median_ms(runs, paint);

    // 200 %, smoothed as a viewport is after a drag
    inset.free();
    form.Set_Zoom(&viewport, 200, false);
    viewport.SetPaintScaling(zv::psResample);
    warm();
    const double bare200 = bench::median_ms(runs, paint);
    make_inset(QRect(192, 192, 128, 128));
    warm();
    const double inset200 = bench::median_ms(runs, paint);

    // One right-drag step on the inset at 100 %: a new window, then the repaint.
    form.Set_Zoom(&viewport, 100, false);
    viewport.SetPaintScaling(zv::psNormal);
    make_inset(QRect(192, 192, 128, 128));
    warm();
    int step = 0;
    const double drag_step = bench::median_ms(runs, [&] {
        const zv::InsetWindow w = zv::region_window_step(inset.ww, inset.wl, QPoint((step++ & 1) ? 1 : -1, 0));
        inset.ww = w.width;
        inset.wl = w.level;
        inset.apply_window(-1024.0, 1.0, 0, 0xFFFFFF);
        viewport.RepaintAll();
    });
    inset.free();

    std::printf("viewport 512 x 512, 16-bit CT 512 x 512, median of %d paints\n", runs);
    std::printf("  100 %%, no inset:                         %.3f ms\n", bare100);
    std::printf("  100 %%, inset 128 x 128 (own window):     %.3f ms   adds %.3f ms\n", inset100, inset100 - bare100);
    std::printf("  100 %%, inset over the whole viewport:    %.3f ms   adds %.3f ms\n", whole100, whole100 - bare100);
    std::printf("  200 %% smoothed, no inset:                %.3f ms\n", bare200);
    std::printf("  200 %% smoothed, inset 128 x 128:         %.3f ms   adds %.3f ms\n", inset200, inset200 - bare200);
    std::printf("  right-drag step on the inset (window + repaint): %.3f ms\n", drag_step);
    std::printf("  aim: the inset adds under 1 ms\n");
    return 0;
}
