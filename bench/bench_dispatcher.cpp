// The operation dispatcher and the layouts on four 512 x 512 16-bit CT
// viewports: one window/level change through the dispatcher until all four
// pictures are ready to paint, and a switch from one to four viewports.
//
//   build/bench/bench_dispatcher [runs]   (DISPLAY=:N for a real X server, e.g. Xvfb at 1920x1080)
#include "app/global.h"
#include "app/tform1.h"
#include "bench/bench_support.h"
#include "dicom/dicom_dataset.h"
#include "viewer/operation_codes.h"
#include "widgets/dialog_seam.h"
#include "widgets/image_control.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QGuiApplication>
#include <QLayout>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    // Offscreen unless a real X server is asked for (DISPLAY set and no platform named).
    if (!qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 41;
    bench::Home home;
    TForm1 form;
    bench::prepare_form(form, false);

    form.View_Four_Images_ActExecute(nullptr);
    for (int n = 0; n < 4; ++n) {
        bench::put_ct_slice(form, n);
        form.viewport_image(n)->display_image();
    }

    // A window drag step: the value changes each time, so every table is new.
    std::vector<double> window;
    for (int i = 0; i < runs; ++i) {
        form.locked_ww = 400 + 10 * (i % 7);
        form.locked_wl = 40 + 5 * (i % 5);
        QElapsedTimer t;
        t.start();
        form.Apply_Viewport_Operation(zv::op::kWindowLevel);
        for (int n = 0; n < 4; ++n)
            if (form.viewport_image(n)->display_image().isNull())
                return 1;
        window.push_back(t.nsecsElapsed() / 1e6);
        if (form.image_forms.ww[3] != form.locked_ww)
            return 1;
    }

    std::vector<double> layout;
    for (int i = 0; i < runs; ++i) {
        form.View_One_Image_ActExecute(nullptr);
        for (int n = 0; n < 4; ++n)
            form.viewport_image(n)->display_image();
        QElapsedTimer t;
        t.start();
        form.View_Four_Images_ActExecute(nullptr);
        for (int n = 0; n < 4; ++n)
            if (form.viewport_image(n)->display_image().isNull())
                return 1;
        layout.push_back(t.nsecsElapsed() / 1e6);
        if (form.image_forms.images_count != 4)
            return 1;
    }

    // The same two steps with the window shown, the viewports painted before
    // the clock stops. Showing runs the start-up load, which switches to one
    // viewport: the four are laid out, filled and selected again after it.
    // Each viewport is 707 x 450, as on a 1920 x 1080 screen; under a real X
    // server (DISPLAY set, QT_QPA_PLATFORM unset) the paints reach it.
    form.show();
    QCoreApplication::processEvents();
    form.View_Four_Images_ActExecute(nullptr);
    QCoreApplication::processEvents();
    const QSize panel = form.Panel_images->size();
    form.resize(form.size() + QSize(2 * 707, 2 * 450) - panel);
    QCoreApplication::processEvents();
    for (int n = 0; n < 4; ++n)
        bench::put_ct_slice(form, n);
    form.Select_Viewport_Frames(-1);
    form.Panel_images->repaint();
    QCoreApplication::processEvents();
    bench::PaintCounter painted;
    for (int n = 0; n < 4; ++n)
        form.viewport_image(n)->installEventFilter(&painted);
    std::vector<double> window_shown, layout_shown;
    for (int i = 0; i < runs; ++i) {
        form.locked_ww = 400 + 10 * (i % 7);
        form.locked_wl = 40 + 5 * (i % 5);
        QElapsedTimer t;
        t.start();
        form.Apply_Viewport_Operation(zv::op::kWindowLevel);  // repaints each viewport at once
        window_shown.push_back(t.nsecsElapsed() / 1e6);
    }
    const long long window_paints = painted.paints;
    const QSize viewport_size = form.viewport_image(3)->size();
    if (form.operation_targets().size() != 4)
        return 1;
    for (int i = 0; i < runs; ++i) {
        form.View_One_Image_ActExecute(nullptr);
        form.Panel_images->repaint();
        QElapsedTimer t;
        t.start();
        form.View_Four_Images_ActExecute(nullptr);
        form.Panel_images->repaint();
        layout_shown.push_back(t.nsecsElapsed() / 1e6);
    }

    std::printf("window/level through the dispatcher, four 512x512 16-bit viewports ready to paint: median %.3f ms "
                "(aim: under 2 ms)\n",
                bench::median(window));
    std::printf("layout switch from one to four viewports, refitted and ready to paint: median %.3f ms "
                "(aim: under 50 ms)\n",
                bench::median(layout));
    std::printf("window shown (%s, viewports %dx%d): window/level over four selected viewports with their repaints: "
                "median %.3f ms, 90th percentile %.3f, min %.3f, max %.3f (%lld paints over %d steps; aim: under 1.5 ms); layout switch "
                "painted: median %.3f ms\n",
                qPrintable(QGuiApplication::platformName()), viewport_size.width(), viewport_size.height(),
                bench::median(window_shown), bench::ninetieth(window_shown), *std::min_element(window_shown.begin(), window_shown.end()),
                *std::max_element(window_shown.begin(), window_shown.end()), window_paints, runs,
                bench::median(layout_shown));
    form.close();
    return 0;
}
